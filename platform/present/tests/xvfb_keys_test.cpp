// Keys pressed on a real X server (xdotool through the test extension)
// reach a window with the key data a Windows keyboard gives, in the
// desktop's layout.
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include "xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

using presenttest::FindProgram;
using presenttest::PumpUntil;
using presenttest::Xvfb;

// One message as KeyProc saw it. The vk field holds the raw wParam, so it is a virtual key for the
// key messages and a character for WM_CHAR. The defaulted comparison takes in all four fields, so
// an expected value must also name the right scan code and extended flag.
struct KeyMessage {
    UINT message;
    WPARAM vk;
    UINT scan;
    bool extended;
    bool operator==(const KeyMessage&) const = default;
};
// Filled by KeyProc while messages are pumped and emptied by Keys before a press, so a check does
// not see the messages of an earlier key.
std::vector<KeyMessage> g_keys;

LRESULT CALLBACK KeyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
            // Bits 16 to 23 of lParam carry the scan code and bit 24 the extended flag. Repeat
            // count and the up/down bits are dropped, so a test compares what identifies the key.
            g_keys.push_back({msg, wp, static_cast<UINT>((lp >> 16) & 0xFF), ((lp >> 24) & 1) != 0});
            return 0;
        default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

std::string g_display;

bool Run(const std::string& command) {
    const std::string line = "DISPLAY=" + g_display + " " + command + " >/dev/null 2>&1";
    // A shell status other than 0 counts as failure, so a command that is not found and one that
    // fails look the same to the caller.
    return std::system(line.c_str()) == 0;
}

// Presses keys with xdotool and gives back the key messages they made.
std::vector<KeyMessage> Keys(const std::string& keys, size_t atLeast) {
    g_keys.clear();
    // An empty list makes the caller's check fail with that step's own code.
    if (!Run("xdotool key --delay 20 " + keys)) return {};
    // A timeout is not reported here; the expected message is then absent from the list.
    PumpUntil([atLeast] { return g_keys.size() >= atLeast; }, 5000);
    // The predicate stays false, so this pumps for the full 100 ms and picks up late messages. The
    // exact comparison for Print depends on it: a stray extra message has to be in the list to be
    // noticed.
    PumpUntil([] { return false; }, 100);
    return g_keys;
}

// Looks for the message anywhere in the list, so neither order nor extra messages matter.
bool Has(const std::vector<KeyMessage>& got, const KeyMessage& want) {
    for (const KeyMessage& k : got)
        if (k == want) return true;
    return false;
}

using XOpenDisplayFn = Display* (*)(const char*);
using XCloseDisplayFn = int (*)(Display*);
using XSetInputFocusFn = int (*)(Display*, Window, int, Time);
using XSyncFn = int (*)(Display*, Bool);

int Scenario(const std::string& display) {
    g_display = display;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    // Num Lock is on before the program starts.
    if (!Run("xdotool key Num_Lock")) return 9;
    if (!platform::present::Start()) return 10;
    WNDCLASSA wc{};
    wc.lpfnWndProc = KeyProc;
    wc.lpszClassName = "PresenterKeys";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "PresenterKeys", "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 320, 200, nullptr,
                             nullptr, nullptr, nullptr);
    if (!w) return 11;
    SetFocus(w);
    if (!PumpUntil([&] { return platform::present::DesktopWindowId(w) != 0; }, 5000)) return 12;
    PumpUntil([] { return false; }, 300);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return 13;
    auto open = reinterpret_cast<XOpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<XCloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto focus = reinterpret_cast<XSetInputFocusFn>(dlsym(x11, "XSetInputFocus"));
    auto sync = reinterpret_cast<XSyncFn>(dlsym(x11, "XSync"));
    if (!open || !close || !focus || !sync) return 14;
    Display* dpy = open(display.c_str());
    if (!dpy) return 15;
    // xdotool key is run without a window, so its keys go to whichever window has the X focus;
    // that is set here by hand.
    focus(dpy, platform::present::DesktopWindowId(w), RevertToParent, CurrentTime);
    // Waits until the server has handled the focus request before the connection is closed.
    sync(dpy, False);
    close(dpy);
    PumpUntil([] { return false; }, 300);
    // The low bit of GetKeyState is the toggle. Num Lock went on before the window existed, so no
    // key message could have told the program.
    if (!(GetKeyState(VK_NUMLOCK) & 1)) return 20;

    // Keypad 1 by the toggle: VK_NUMPAD1 with Num Lock, VK_END without.
    if (!Has(Keys("KP_End", 2), {WM_KEYDOWN, VK_NUMPAD1, 0x4F, false})) return 21;
    // This press switches the toggle off, which turns the same keypad key into VK_END two steps
    // below.
    if (!Has(Keys("Num_Lock", 2), {WM_KEYDOWN, VK_NUMLOCK, 0x45, true})) return 22;
    if (GetKeyState(VK_NUMLOCK) & 1) return 23;
    if (!Has(Keys("KP_End", 2), {WM_KEYDOWN, VK_END, 0x4F, false})) return 24;
    // Pause and Num Lock share scan code 0x45; the extended flag tells them apart, set for Num
    // Lock and clear for Pause.
    if (!Has(Keys("Pause", 2), {WM_KEYDOWN, VK_PAUSE, 0x45, false})) return 25;
    // Print Screen: only its release.
    const std::vector<KeyMessage> print = Keys("Print", 1);
    // The whole list is compared, so a key-down or a second message fails the step too.
    if (print != std::vector<KeyMessage>{{WM_KEYUP, VK_SNAPSHOT, 1, false}}) return 26;

    // A German layout: the key labelled Y types 'y'; AltGr+Q is left
    // Control, right Alt and '@'.
    if (!Run("setxkbmap de")) return 30;
    PumpUntil([] { return false; }, 300);
    const std::vector<KeyMessage> y = Keys("y", 3);
    // 0x2C is the key's place on the keyboard, where a US layout has Z. A character message with
    // scan code 0 is accepted as well.
    if (!Has(y, {WM_CHAR, 'y', 0x2C, false}) && !Has(y, {WM_CHAR, 'y', 0, false})) return 31;
    const std::vector<KeyMessage> at = Keys("ISO_Level3_Shift+q", 4);
    if (!Has(at, {WM_KEYDOWN, VK_CONTROL, 0x1D, false})) return 32;
    if (!Has(at, {WM_KEYDOWN, VK_MENU, 0x38, true})) return 33;
    bool sawAt = false;
    // The character must come as WM_CHAR; a WM_SYSCHAR, which a plain Alt combination gives, does
    // not count.
    for (const KeyMessage& k : at) sawAt |= k.message == WM_CHAR && k.vk == '@';
    if (!sawAt) return 34;
    DestroyWindow(w);
    platform::present::Stop();
    return 0;
}

}  // namespace

TEST(PresenterKeys, DesktopKeysUnderXvfb) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xdotool").empty() || FindProgram("setxkbmap").empty())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    const int code = tvtest::RunInChild([&] { return Scenario(server.Display()); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
}
