// tvctlhost as a program: the probe control by its ProgID in a window of its
// own, headless and on a private Xvfb, where the X server's shot of the
// window is the program's own picture.
#include <platform/testing/remote.h>
#include <signal.h>
#include <sys/wait.h>
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "comtest.h"
#include "probe_res.h"

using namespace comtest;

namespace {

class HostProcess : public tvtest::ProgramProcess {
public:
    HostProcess() : ProgramProcess(TVCTLHOST_PROGRAM) {}
};

// The control's window: the frame's child of the control's size.
const platform::testing::RemoteProgram::Window* ControlOf(
    const std::vector<platform::testing::RemoteProgram::Window>& windows, HWND frame) {
    for (const auto& w : windows) {
        if (w.parent == frame) {
            return &w;
        }
    }
    return nullptr;
}

// A dialog template of the probe module measured in pixels: its dialog
// units in its own font.
SIZE TemplatePixels(int id, int cx, int cy) {
    HMODULE probe = LoadLibraryA("TVCOMPROBE.DLL");
    SIZE size{0, 0};
    // The page is a child dialog: it needs a parent to be made.
    HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND dialog = probe == nullptr ? nullptr
                                   : CreateDialogParamA(probe, MAKEINTRESOURCE(id), holder,
                                                        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    if (dialog != nullptr) {
        RECT r{0, 0, cx, cy};
        MapDialogRect(dialog, &r);
        size = {r.right, r.bottom};
        DestroyWindow(dialog);
    }
    if (holder != nullptr) DestroyWindow(holder);
    if (probe != nullptr) FreeLibrary(probe);
    return size;
}

void Register() {
    ASSERT_EQ(S_OK, OleInitialize(nullptr));
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    OleUninitialize();
}

}  // namespace

TEST(TvCtlHost, HostsTheControlAtItsPlaceAndClosesCleanly) {
    Register();
    HostProcess host;
    ASSERT_TRUE(host.Start({PROBE_HOST_PROGID, "Caption=hello", "Count=4", "--rect", "20,30,220,130"}));
    HWND frame = host.Remote().WaitForMainWindow();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(host.Remote().WaitIdle());
    auto windows = host.Remote().ListWindows();
    const auto* control = ControlOf(windows, frame);
    ASSERT_NE(nullptr, control);
    EXPECT_TRUE(control->visible);
    EXPECT_EQ(200, control->rect.right - control->rect.left);
    EXPECT_EQ(100, control->rect.bottom - control->rect.top);
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, host.WaitExit());
}

TEST(TvCtlHost, ShowsTheControlsPagesInAFrame) {
    Register();
    HostProcess host;
    ASSERT_TRUE(host.Start({PROBE_HOST_PROGID, "Count=6", "--pages"}));
    HWND frame = host.Remote().WaitForMainWindow();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(host.Remote().WaitIdle());
    HWND pages = host.Remote().FindWindow("TvComTestHost", "Properties");
    ASSERT_NE(nullptr, pages);
    auto windows = host.Remote().ListWindows();
    const auto* page = ControlOf(windows, pages);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(page->visible);
    // The page is as large as its template's dialog units in its own font,
    // so nothing on it is cut off; the frame holds it.
    const SIZE want = TemplatePixels(IDD_PROBE_PAGE, 160, 60);
    ASSERT_GT(want.cx, 0);
    EXPECT_EQ(want.cx, page->rect.right - page->rect.left);
    EXPECT_EQ(want.cy, page->rect.bottom - page->rect.top);
    const auto* frameOf = [&]() -> const platform::testing::RemoteProgram::Window* {
        for (const auto& w : windows) {
            if (w.hwnd == pages) return &w;
        }
        return nullptr;
    }();
    ASSERT_NE(nullptr, frameOf);
    EXPECT_GE(frameOf->rect.right, page->rect.right + 8);
    EXPECT_GE(frameOf->rect.bottom, page->rect.bottom + 8);
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, host.WaitExit());
}

TEST(TvCtlHost, AnUnknownProgIDIsReported) {
    Register();
    HostProcess host;
    ASSERT_TRUE(host.Start({"No.Such.Control"}));
    EXPECT_EQ(1, host.WaitExit());
}

TEST(TvCtlHost, OnXvfbTheShotIsTheProgramsOwnPicture) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
        if (tvtest::FindProgram(tool).empty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    Register();
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    HostProcess host;
    ASSERT_TRUE(host.Start({PROBE_HOST_PROGID, "Caption=on the desktop", "--rect", "16,16,276,136", "--backcolor",
                            "0x00C08040"},
                           x.Display()));
    HWND frame = host.Remote().WaitForMainWindow();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(host.Remote().WaitIdle());
    const auto windows = host.Remote().ListWindows();
    const auto* control = ControlOf(windows, frame);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(260, control->rect.right - control->rect.left);

    const std::string id = tvtest::DesktopWindowOf(x.Display(), host.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    ::usleep(300000);
    ASSERT_TRUE(host.Remote().WaitIdle());
    const std::string dir = tvtest::SandboxDir();
    const std::string own = dir + "/own.png", shot = dir + "/shot.png";
    ASSERT_TRUE(host.Remote().Png(frame, own, false));
    EXPECT_EQ(0, tvtest::ShotDifference(x.Display(), id, own, shot));
    // The control's face is in the shot: its back colour where it stands.
    const std::string pixel = tvtest::CommandOutput("convert " + shot + " -format '%[pixel:p{" +
                                     std::to_string(16 + 8 + 40) + "," + std::to_string(16 + 30 + 60) + "}]' info:");
    EXPECT_NE(std::string::npos, pixel.find("(64,128,192)")) << pixel;
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system(("cp " + shot + " " + std::string(keep) + "/tvctlhost.png").c_str());
    }
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, host.WaitExit());
}
