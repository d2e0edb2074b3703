// Resizes and moves from outside (xdotool windowsize and windowmove on a
// private Xvfb): a window that takes the new size or place follows it, and
// one that keeps its size, or must stay where it is, gets its desktop window
// put back.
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

// What the kept window refuses from its WINDOWPOS: SWP_NOSIZE keeps whatever
// size it was created with, as a fixed-size dialog does; SWP_NOMOVE keeps
// its place.
UINT g_refused = 0;

LRESULT CALLBACK KeepingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_WINDOWPOSCHANGING) {
        reinterpret_cast<WINDOWPOS*>(lp)->flags |= g_refused;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

using XOpenDisplayFn = Display* (*)(const char*);
using XCloseDisplayFn = int (*)(Display*);
using XGetWindowAttributesFn = int (*)(Display*, Window, XWindowAttributes*);

// A size or a place, as the desktop or the program has it.
struct Pair {
    int a = -1, b = -1;
    bool operator==(const Pair&) const = default;
};

// The outside change tried: the xdotool verb, what the kept window refuses,
// and which pair of a rectangle it changes.
struct Change {
    const char* verb;
    UINT refused;
    bool size;
    Pair keptAsMade, takenTo, keptTo;
    Pair Of(const RECT& r) const { return size ? Pair{r.right - r.left, r.bottom - r.top} : Pair{r.left, r.top}; }
};

int Scenario(const std::string& display, const Change& change) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    if (!platform::present::Start()) return 10;
    g_refused = change.refused;
    WNDCLASSA keeping{};
    keeping.lpfnWndProc = KeepingProc;
    keeping.lpszClassName = "PresenterKeeping";
    RegisterClassA(&keeping);
    WNDCLASSA free{};
    free.lpfnWndProc = DefWindowProcA;
    free.lpszClassName = "PresenterFree";
    RegisterClassA(&free);
    HWND kept = CreateWindowExA(0, "PresenterKeeping", "Kept", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 30, 320, 200,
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
    // Without a window manager the desktop windows are the root's children.
    auto desktop = [&](HWND h) {
        XWindowAttributes a{};
        if (!attributes(dpy, platform::present::DesktopWindowId(h), &a)) return Pair{};
        return change.Of(RECT{a.x, a.y, a.x + a.width, a.y + a.height});
    };
    auto act = [&](HWND h, Pair to) {
        const std::string line = "DISPLAY=" + display + " xdotool " + change.verb + " " +
                                 std::to_string(platform::present::DesktopWindowId(h)) + " " + std::to_string(to.a) +
                                 " " + std::to_string(to.b) + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    };
    auto program = [&](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return change.Of(r);
    };

    int code = 0;
    if (!(desktop(kept) == change.keptAsMade)) code = 16;
    // The window taking the change follows the desktop's.
    if (!code && !act(taken, change.takenTo)) code = 17;
    if (!code && !PumpUntil([&] { return program(taken) == change.takenTo; }, 5000)) code = 18;
    // The kept one stays, and so does, in the end, its desktop window.
    if (!code && !act(kept, change.keptTo)) code = 19;
    if (!code) {
        PumpUntil([] { return false; }, 300);
        if (!(program(kept) == change.keptAsMade)) code = 20;
    }
    if (!code && !PumpUntil([&] { return desktop(kept) == change.keptAsMade; }, 5000)) code = 21;
    if (!code && !(desktop(taken) == change.takenTo)) code = 22;
    close(dpy);
    DestroyWindow(kept);
    DestroyWindow(taken);
    platform::present::Stop();
    return code;
}

void TryOutsideChange(const Change& change) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    const int code = tvtest::RunInChild([&] { return Scenario(server.Display(), change); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
}

}  // namespace

TEST(PresenterResize, AWindowKeepingItsSizeHasItsDesktopWindowPutBack) {
    TryOutsideChange({"windowsize", SWP_NOSIZE, true, {320, 200}, {500, 400}, {600, 500}});
}

TEST(PresenterMove, AWindowThatMustStayWhereItIsHasItsDesktopWindowPutBack) {
    TryOutsideChange({"windowmove", SWP_NOMOVE, false, {40, 30}, {250, 220}, {300, 300}});
}
