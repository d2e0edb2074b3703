// The presenter on a real X server: a private Xvfb on a display number it
// picks itself, a window with a button and text, a real click through the
// X server's test extension, and a screenshot of the window.
#include <platform/internal/gdi_support.h>
#include <platform/internal/loop.h>
#include <platform/present.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include "xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using presenttest::FindProgram;
using presenttest::PumpUntil;
using presenttest::Xvfb;

// Raised by ButtonProc and polled by Scenario, both in the child process.
int g_clicks = 0;

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // The release is the last event the scenario sends, so a count means that the click has
        // come through to its end.
        case WM_LBUTTONUP: ++g_clicks; return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            // 192 is 0xC0 in each channel, the value the screen check in Scenario compares with.
            // Change both together.
            HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
            FillRect(hdc, &r, face);
            DeleteObject(face);
            DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
            SetBkMode(hdc, TRANSPARENT);
            DrawText(hdc, "&Press", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        SetBkMode(hdc, TRANSPARENT);
        // The count is the text's length without its terminator, 24 characters here, and has to
        // follow a change of the text.
        TextOut(hdc, 10, 10, "Hello from the presenter", 24);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

using XOpenDisplayFn = Display* (*)(const char*);
using XCloseDisplayFn = int (*)(Display*);
using XFlushFn = int (*)(Display*);
using XSyncFn = int (*)(Display*, Bool);
using FakeMotionFn = int (*)(Display*, int, int, int, unsigned long);
using FakeButtonFn = int (*)(Display*, unsigned int, Bool, unsigned long);
using XGetImageFn = XImage* (*)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
using XDestroyImageFn = int (*)(XImage*);
using XDefaultRootFn = Window (*)(Display*);

// The steps, each with its own exit code so a failure says where it was.
int Scenario(const std::string& display, const std::string& shot) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    if (!platform::present::Start()) return 10;
    WNDCLASSA frame{};
    frame.lpfnWndProc = FrameProc;
    frame.lpszClassName = "PresenterFrame";
    // A class background may be a system colour index plus one; the added one keeps colour index 0
    // from looking like a null brush.
    frame.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    RegisterClassA(&frame);
    WNDCLASSA button{};
    button.lpfnWndProc = ButtonProc;
    button.lpszClassName = "PresenterButton";
    RegisterClassA(&button);
    HWND w = CreateWindowExA(0, "PresenterFrame", "Presenter test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 320,
                             200, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "PresenterButton", "Press", WS_CHILD | WS_VISIBLE, 20, 60, 100, 30, w, nullptr,
                             nullptr, nullptr);
    if (!w || !b) return 11;
    // Paints now instead of waiting for the message loop to reach WM_PAINT.
    UpdateWindow(w);
    // The id stays 0 until the window has its counterpart on the X server, and the steps below
    // need that counterpart.
    if (!PumpUntil([&] { return platform::present::DesktopWindowId(w) != 0; }, 5000)) return 12;
    PumpUntil([] { return false; }, 300);  // let the server map and draw it

    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    // The fake input calls live in the X test extension's own library, apart from libX11.
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return 13;
    auto open = reinterpret_cast<XOpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<XCloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto sync = reinterpret_cast<XSyncFn>(dlsym(x11, "XSync"));
    auto getImage = reinterpret_cast<XGetImageFn>(dlsym(x11, "XGetImage"));
    auto destroyImage = reinterpret_cast<XDestroyImageFn>(dlsym(x11, "XDestroyImage"));
    auto root = reinterpret_cast<XDefaultRootFn>(dlsym(x11, "XDefaultRootWindow"));
    auto motion = reinterpret_cast<FakeMotionFn>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto press = reinterpret_cast<FakeButtonFn>(dlsym(xtst, "XTestFakeButtonEvent"));
    // Checked in one place, so that the function pointers can be called below without further
    // tests.
    if (!open || !close || !sync || !motion || !press || !getImage || !destroyImage || !root) return 14;
    Display* dpy = open(display.c_str());
    if (!dpy) return 15;

    // The server shows the window's own pixels where the window is.
    RECT br;
    GetWindowRect(b, &br);
    // Three pixels below the top edge is plain face colour: the raised edge takes the first two
    // rows, and the caption is centred in a height of 30. The middle of the button could hit a
    // letter instead.
    int cx = (br.left + br.right) / 2, cy = br.top + 3;
    // Reads one pixel from the root window, so it shows what is really on the screen there. It
    // also proves the position, since the program's screen coordinates are used as the server's.
    XImage* img = getImage(dpy, root(dpy), cx, cy, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 16;
    // XGetPixel is a macro over this function pointer, so there is no symbol to look up. The value
    // must be taken before the image is destroyed.
    unsigned long pixel = img->f.get_pixel(img, 0, 0);
    destroyImage(img);
    // The mask leaves the 24 colour bits and drops whatever the server puts above them.
    if ((pixel & 0xFFFFFF) != 0xC0C0C0) return 17;

    // The pointer has to move first, because a button event goes to the window under it. Screen -1
    // means the screen the pointer is on.
    motion(dpy, -1, cx, (br.top + br.bottom) / 2, 0);
    press(dpy, 1, True, 0);
    press(dpy, 1, False, 0);
    // Xlib buffers requests; without this the click could stay in the buffer while the loop below
    // waits for it.
    sync(dpy, False);
    bool clicked = PumpUntil([] { return g_clicks > 0; }, 5000);
    // Closed before the result is looked at, so both outcomes release the connection.
    close(dpy);
    if (!clicked) return 18;

    platform::gdi::Pixels px;
    // The picture is taken through the program's window handle, as the test's own X connection is
    // closed by now. It must come before DestroyWindow.
    if (!platform::gdi::WindowPixels(w, px) || !platform::gdi::WritePng(px, shot)) return 19;
    DestroyWindow(w);
    platform::present::Stop();
    return 0;
}

}  // namespace

TEST(Presenter, WindowWithButtonUnderXvfb) {
    std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xvfb-run").empty()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    // Chosen in the parent, because the child writes the picture to this path and the parent reads
    // it back after the child has ended.
    std::string shot = tvtest::SandboxDir() + "/presenter.png";
    // In a child: the desktop libraries keep caches for the process's life.
    int code = tvtest::RunInChild([&] { return Scenario(server.Display(), shot); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
    std::string png = tvtest::ReadHostFile(shot);
    // This has to stop the test on an empty file, since substr(1, 3) on an empty string throws.
    ASSERT_GT(png.size(), 100u);
    // A PNG file starts with the byte 0x89 followed by these three letters.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // When TV_SCREENSHOT_DIR is set, a copy is written there for a person to look at.
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        tvtest::WriteHostFile(std::string(keep) + "/presenter.png", png);
    }
}

// Codes 1 and 2 mean that Start succeeded where it must refuse, and 3 that the presenter calls
// itself active after both refusals. It runs in a child so that the changed environment stays out
// of the other tests.
TEST(Presenter, HeadlessWithoutADisplayOrWhenSwitchedOff) {
    int code = tvtest::RunInChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (platform::present::Start()) return 1;
        // DISPLAY is set again so that its absence cannot be the reason for the second refusal.
        setenv("DISPLAY", ":99", 1);
        setenv("TARVIC_PRESENTER", "off", 1);
        if (platform::present::Start()) return 2;
        return platform::present::Active() ? 3 : 0;
    });
    EXPECT_EQ(code, 0);
}

// A program with a window on the desktop ends on SIGTERM as it does headless.
TEST(Presenter, TerminationSignalStillEndsTheProgram) {
    std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    const int code = tvtest::RunInChild([&] {
        setenv("DISPLAY", server.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("TARVIC_PRESENTER");
        if (!platform::present::Start()) return 10;
        WNDCLASSA frame{};
        frame.lpfnWndProc = FrameProc;
        frame.lpszClassName = "PresenterSignalFrame";
        RegisterClassA(&frame);
        HWND w = CreateWindowExA(0, "PresenterSignalFrame", "Signal test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
                                 200, 100, nullptr, nullptr, nullptr, nullptr);
        if (!w || !PumpUntil([&] { return platform::present::DesktopWindowId(w) != 0; }, 5000)) return 11;
        ::kill(::getpid(), SIGTERM);
        // Gives the program two seconds to act on the signal while its messages are handled.
        PumpUntil([] { return false; }, 2000);
        return 0;  // still running: the signal was swallowed
    });
    // A process ended by a signal is reported as 128 plus the signal number, so 143 for SIGTERM.
    EXPECT_EQ(code, 128 + SIGTERM);
}

// Counts the x characters that reach a window of the class below.
int g_typed = 0;
LRESULT CALLBACK TypedProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Main window and dialog share this procedure. The x is typed after the dialog is destroyed,
    // so a count can come from the main window alone.
    if (msg == WM_CHAR && wp == 'x') ++g_typed;
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Without a window manager: when the desktop window that had the keyboard
// goes (a dialog ends), the window the program made active gets it, so
// typed characters reach the program again.
TEST(Presenter, TheActiveWindowGetsTheKeyboardBackWhenADialogGoes) {
    std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    const std::string display = server.Display();
    const int code = tvtest::RunInChild([&] {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("TARVIC_PRESENTER");
        if (!platform::present::Start()) return 10;
        WNDCLASSA cls{};
        cls.lpfnWndProc = TypedProc;
        cls.lpszClassName = "PresenterTyped";
        RegisterClassA(&cls);
        HWND main = CreateWindowExA(0, "PresenterTyped", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
        if (!main || !PumpUntil([&] { return platform::present::DesktopWindowId(main) != 0; }, 5000)) return 11;
        // Passing main as the parent of a popup makes it the dialog's owner.
        HWND dialog = CreateWindowExA(0, "PresenterTyped", "Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 60, 150,
                                      100, main, nullptr, nullptr, nullptr);
        if (!dialog || !PumpUntil([&] { return platform::present::DesktopWindowId(dialog) != 0; }, 5000)) return 12;
        const std::string focus = "DISPLAY=" + display + " xdotool windowfocus --sync " +
                                  std::to_string(platform::present::DesktopWindowId(dialog));
        // With --sync xdotool waits for the focus to arrive, so the dialog really holds the X
        // keyboard focus when it is destroyed.
        if (std::system(focus.c_str()) != 0) return 13;
        PumpUntil([] { return false; }, 200);
        // The dialog ends: its owner is made active and the dialog goes.
        SetActiveWindow(main);
        SetFocus(main);
        // Takes away the window that has the X focus. From here the presenter has to move the
        // focus to main, as the test does not do it on the X side.
        DestroyWindow(dialog);
        PumpUntil([] { return false; }, 300);
        // No window is named, so the character goes wherever the X focus is now.
        if (std::system(("DISPLAY=" + display + " xdotool type x").c_str()) != 0) return 14;
        // Code 20 means that no x arrived within three seconds, so the focus did not come back.
        return PumpUntil([] { return g_typed > 0; }, 3000) ? 0 : 20;
    });
    EXPECT_EQ(code, 0);
}
