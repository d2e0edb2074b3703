// The presenter on a real X server: a private Xvfb on a display number it
// picks itself, a window with a button and text, a real click through the
// X server's test extension, and a screenshot of the window.
#include <platform/internal/gdi_support.h>
#include <platform/internal/loop.h>
#include <platform/present.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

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

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// A private X server; the display number is the first free one, as the
// server itself reports it through -displayfd.
class Xvfb {
public:
    bool Start(const std::string& program) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

int g_clicks = 0;

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONUP: ++g_clicks; return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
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
        TextOut(hdc, 10, 10, "Hello from the presenter", 24);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Runs the loop for real until `done` holds or about `ms` pass.
template <class F>
bool PumpUntil(F&& done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        platform::present::Flush();
        if (done()) return true;
        platform::loop::PollDescriptors(10);
    }
    return done();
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
    UpdateWindow(w);
    if (!PumpUntil([&] { return platform::present::DesktopWindowId(w) != 0; }, 5000)) return 12;
    PumpUntil([] { return false; }, 300);  // let the server map and draw it

    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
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
    if (!open || !close || !sync || !motion || !press || !getImage || !destroyImage || !root) return 14;
    Display* dpy = open(display.c_str());
    if (!dpy) return 15;

    // The server shows the window's own pixels where the window is.
    RECT br;
    GetWindowRect(b, &br);
    int cx = (br.left + br.right) / 2, cy = br.top + 3;
    XImage* img = getImage(dpy, root(dpy), cx, cy, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 16;
    unsigned long pixel = img->f.get_pixel(img, 0, 0);
    destroyImage(img);
    if ((pixel & 0xFFFFFF) != 0xC0C0C0) return 17;

    motion(dpy, -1, cx, (br.top + br.bottom) / 2, 0);
    press(dpy, 1, True, 0);
    press(dpy, 1, False, 0);
    sync(dpy, False);
    bool clicked = PumpUntil([] { return g_clicks > 0; }, 5000);
    close(dpy);
    if (!clicked) return 18;

    platform::gdi::Pixels px;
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
    if (!server.Start(program)) GTEST_SKIP() << "Xvfb did not start";
    std::string shot = tvtest::SandboxDir() + "/presenter.png";
    // In a child: the desktop libraries keep caches for the process's life.
    int code = tvtest::RunInChild([&] { return Scenario(server.Display(), shot); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
    std::string png = tvtest::ReadHostFile(shot);
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        tvtest::WriteHostFile(std::string(keep) + "/presenter.png", png);
    }
}

TEST(Presenter, HeadlessWithoutADisplayOrWhenSwitchedOff) {
    int code = tvtest::RunInChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (platform::present::Start()) return 1;
        setenv("DISPLAY", ":99", 1);
        setenv("TARVIC_PRESENTER", "off", 1);
        if (platform::present::Start()) return 2;
        return platform::present::Active() ? 3 : 0;
    });
    EXPECT_EQ(code, 0);
}
