// On a desktop a message box is a real window the user answers: it appears
// on the X server and a key pressed there chooses its button.
#include <platform/internal/user_internal.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include "xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using presenttest::FindProgram;
using presenttest::PumpUntil;
using presenttest::Xvfb;

std::string g_display;
int g_step = 0;  // how far the user got while the box was up

void CALLBACK AnswerWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowA("#32770", "Question");
    if (!box || platform::present::DesktopWindowId(box) == 0) return;
    g_step = 1;
    HWND owner = GetWindow(box, GW_OWNER);
    if (owner && !IsWindowEnabled(owner)) g_step = 2;
    KillTimer(nullptr, id);
    // The user presses N on the box's desktop window.
    const std::string command = "DISPLAY=" + g_display + " xdotool windowfocus --sync " +
                                std::to_string(platform::present::DesktopWindowId(box)) + " key n";
    if (std::system(command.c_str()) == 0) g_step = 3;
}

int Scenario(const std::string& display) {
    g_display = display;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    if (!platform::present::Start()) return 10;
    HWND w = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    if (!w) return 11;
    if (!PumpUntil([&] { return platform::present::DesktopWindowId(w) != 0; }, 5000)) return 12;
    SetTimer(nullptr, 0, 100, AnswerWhenShown);
    const int answer = MessageBoxA(w, "Save the changes?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (g_step < 1) return 20;  // never shown on the desktop
    if (g_step < 2) return 21;  // the owner stayed usable
    if (g_step < 3) return 22;  // xdotool failed
    if (answer != IDNO) return 23;
    if (!IsWindowEnabled(w)) return 24;
    const auto boxes = platform::user::RecordedMessageBoxes();
    if (boxes.size() != 1 || boxes[0].result != IDNO || boxes[0].text != "Save the changes?") return 25;
    DestroyWindow(w);
    platform::present::Stop();
    return 0;
}

TEST(PresenterMessageBox, TheUserAnswersARealBoxWithAKey) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    const int code = tvtest::RunInChild([&] { return Scenario(server.Display()); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
}

}  // namespace
