// The desktop clipboard read when the program reads its own: text another
// program (xclip) put on a private Xvfb's clipboard is what the clipboard
// gives, without any window gaining focus, also when it is too large to come
// in one piece; the program's own newer contents stay its own, and another
// program reads them.
#include <platform/internal/loop.h>
#include <platform/present.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include "xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using presenttest::FindProgram;
using presenttest::PumpUntil;
using presenttest::Xvfb;

using XOpenDisplayFn = Display* (*)(const char*);
using XCloseDisplayFn = int (*)(Display*);
using XInternAtomFn = Atom (*)(Display*, const char*, Bool);
using XGetSelectionOwnerFn = Window (*)(Display*, Atom);

// Who owns the desktop clipboard, asked on a connection of its own.
Window ClipboardOwner() {
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return None;
    auto open = reinterpret_cast<XOpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<XCloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto intern = reinterpret_cast<XInternAtomFn>(dlsym(x11, "XInternAtom"));
    auto owner = reinterpret_cast<XGetSelectionOwnerFn>(dlsym(x11, "XGetSelectionOwner"));
    if (!open || !close || !intern || !owner) return None;
    Display* dpy = open(nullptr);
    if (!dpy) return None;
    Window w = owner(dpy, intern(dpy, "CLIPBOARD", False));
    close(dpy);
    return w;
}

// xclip takes the text and keeps the selection from the background, where
// it takes the selection a moment after it was given the text.
bool DesktopCopy(const std::string& xclip, const std::string& utf8) {
    const Window before = ClipboardOwner();
    std::string command = xclip + " -i -selection clipboard";
    FILE* p = ::popen(command.c_str(), "w");
    if (!p) return false;
    bool written = std::fwrite(utf8.data(), 1, utf8.size(), p) == utf8.size();
    if (::pclose(p) != 0 || !written) return false;
    return PumpUntil([&] {
        const Window now = ClipboardOwner();
        return now != None && now != before;
    }, 5000);
}

// What another program (xclip) reads from the desktop clipboard, while the
// loop runs so that we can answer it.
std::string DesktopPaste(const std::string& xclip) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "<no pipe>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        execl(xclip.c_str(), xclip.c_str(), "-o", "-selection", "clipboard", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    bool ended = false;
    PumpUntil([&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<size_t>(n));
                continue;
            }
            ended = n == 0;
            return ended;
        }
    }, 5000);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "<no answer>";
}

// The clipboard's CF_TEXT, or "<none>" when it has none.
std::string ClipboardText() {
    if (!IsClipboardFormatAvailable(CF_TEXT)) return "<none>";
    if (!OpenClipboard(nullptr)) return "<not opened>";
    std::string out = "<none>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) out = p;
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

bool SetText(const std::string& cp1252) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, cp1252.size() + 1);
    std::memcpy(GlobalLock(h), cp1252.c_str(), cp1252.size() + 1);
    GlobalUnlock(h);
    bool set = SetClipboardData(CF_TEXT, h) != nullptr;
    return CloseClipboard() && set;
}

int Scenario(const std::string& display, const std::string& xclip) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    if (!platform::present::Start()) return 10;
    HWND w = CreateWindowExA(0, "STATIC", "Clipboard test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    if (!w) return 11;
    if (!PumpUntil([&] { return platform::present::DesktopWindowId(w) != 0; }, 5000)) return 12;

    // 1300 characters in lines, one of them outside ASCII: whole, in the
    // program's code page, its lines ending in CR LF.
    std::string utf8, expected;
    for (int line = 0; utf8.size() < 1290; ++line) {
        std::string text = "line " + std::to_string(line) + " of the paste, ";
        utf8 += text + "caf\xC3\xA9\n";
        expected += text + "caf\xE9\r\n";
    }
    if (!DesktopCopy(xclip, utf8)) return 13;
    if (ClipboardText() != expected) return 14;

    // Too large for one piece: the owner sends it in pieces.
    std::string large, expectedLarge;
    while (large.size() < (6u << 20)) {
        large += "a long line of a very large paste, caf\xC3\xA9\n";
        expectedLarge += "a long line of a very large paste, caf\xE9\r\n";
    }
    if (!DesktopCopy(xclip, large)) return 24;
    if (ClipboardText() != expectedLarge) return 25;

    // The program copies: its text is what it reads back, and what another
    // program pastes, in UTF-8 with the desktop's line ends.
    if (!SetText("ours, caf\xE9\r\nsecond line")) return 15;
    if (ClipboardText() != "ours, caf\xE9\r\nsecond line") return 16;
    if (DesktopPaste(xclip) != "ours, caf\xC3\xA9\nsecond line") return 27;

    // Newer desktop text comes in again, also through OpenClipboard alone.
    if (!DesktopCopy(xclip, "second\n")) return 17;
    if (!OpenClipboard(nullptr)) return 18;
    HANDLE h = GetClipboardData(CF_TEXT);
    const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
    std::string second = p ? p : "";
    if (h) GlobalUnlock(h);
    CloseClipboard();
    if (second != "second\r\n") return 19;

    // Contents the program set after the desktop's text stay, though they
    // are no text: the older desktop text does not replace them.
    if (!DesktopCopy(xclip, "older\n")) return 20;
    const UINT mine = RegisterClipboardFormatA("Clipboard test private");
    if (!OpenClipboard(nullptr)) return 21;
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 4);
    SetClipboardData(mine, g);
    CloseClipboard();
    if (IsClipboardFormatAvailable(CF_TEXT)) return 22;
    if (!IsClipboardFormatAvailable(mine)) return 23;

    DestroyWindow(w);
    platform::present::Stop();
    return 0;
}

}  // namespace

TEST(PresenterClipboard, DesktopTextReachesTheClipboardWhenItIsRead) {
    std::string program = FindProgram("Xvfb"), xclip = FindProgram("xclip");
    if (program.empty() || xclip.empty()) GTEST_SKIP() << "Xvfb or xclip is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    int code = tvtest::RunInChild([&] { return Scenario(server.Display(), xclip); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
}
