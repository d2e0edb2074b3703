// Resizes from outside (xdotool windowsize on a private Xvfb): a window that
// takes the new size follows it, and one that keeps its size gets its
// desktop window put back to that size.
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include "xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <string>

namespace {

using presenttest::FindProgram;
using presenttest::PumpUntil;
using presenttest::Xvfb;

// Keeps whatever size it was created with, as a fixed-size dialog does.
LRESULT CALLBACK FixedProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_WINDOWPOSCHANGING) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        pos->flags |= SWP_NOSIZE;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

using XOpenDisplayFn = Display* (*)(const char*);
using XCloseDisplayFn = int (*)(Display*);
using XGetWindowAttributesFn = int (*)(Display*, Window, XWindowAttributes*);

struct DesktopSize {
    int width = 0, height = 0;
};

int Scenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    if (!platform::present::Start()) return 10;
    WNDCLASSA fixed{};
    fixed.lpfnWndProc = FixedProc;
    fixed.lpszClassName = "PresenterFixed";
    RegisterClassA(&fixed);
    WNDCLASSA free{};
    free.lpfnWndProc = DefWindowProcA;
    free.lpszClassName = "PresenterFree";
    RegisterClassA(&free);
    HWND kept = CreateWindowExA(0, "PresenterFixed", "Fixed", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, 320, 200,
                                nullptr, nullptr, nullptr, nullptr);
    HWND taken = CreateWindowExA(0, "PresenterFree", "Free", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 30, 300, 180,
                                 nullptr, nullptr, nullptr, nullptr);
    if (!kept || !taken) return 11;
    if (!PumpUntil([&] { return platform::present::DesktopWindowId(kept) && platform::present::DesktopWindowId(taken); },
                   5000))
        return 12;
    PumpUntil([] { return false; }, 300);

    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return 13;
    auto open = reinterpret_cast<XOpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<XCloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto attributes = reinterpret_cast<XGetWindowAttributesFn>(dlsym(x11, "XGetWindowAttributes"));
    if (!open || !close || !attributes) return 14;
    Display* dpy = open(display.c_str());
    if (!dpy) return 15;
    auto desktop = [&](HWND h) {
        XWindowAttributes a{};
        DesktopSize s;
        if (attributes(dpy, platform::present::DesktopWindowId(h), &a)) s = {a.width, a.height};
        return s;
    };
    auto resize = [&](HWND h, int w, int ht) {
        const std::string line = "DISPLAY=" + display + " xdotool windowsize " +
                                 std::to_string(platform::present::DesktopWindowId(h)) + " " + std::to_string(w) +
                                 " " + std::to_string(ht) + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    };
    auto size = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return DesktopSize{r.right - r.left, r.bottom - r.top};
    };

    int code = 0;
    if (desktop(kept).width != 320 || desktop(kept).height != 200) code = 16;
    // The window taking the size follows the desktop's.
    if (!code && !resize(taken, 500, 400)) code = 17;
    if (!code && !PumpUntil([&] { return size(taken).width == 500 && size(taken).height == 400; }, 5000)) code = 18;
    // The fixed one stays, and so does, in the end, its desktop window.
    if (!code && !resize(kept, 600, 500)) code = 19;
    if (!code) {
        PumpUntil([] { return false; }, 300);
        if (size(kept).width != 320 || size(kept).height != 200) code = 20;
    }
    if (!code && !PumpUntil([&] { return desktop(kept).width == 320 && desktop(kept).height == 200; }, 5000))
        code = 21;
    if (!code && (desktop(taken).width != 500 || desktop(taken).height != 400)) code = 22;
    close(dpy);
    DestroyWindow(kept);
    DestroyWindow(taken);
    platform::present::Stop();
    return code;
}

}  // namespace

TEST(PresenterResize, AWindowKeepingItsSizeHasItsDesktopWindowPutBack) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb server;
    if (!server.Start(program)) GTEST_SKIP() << "Xvfb did not start";
    const int code = tvtest::RunInChild([&] { return Scenario(server.Display()); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
}
