// The printer program as a real process, headless, against tools/tnhost's
// printer session, with a connection-manager client in a helper process of
// its own (this test program started again) that records what it is told.
#include "installprogram.h"
#include "hostprint.h"
#include "lowport.h"

#include <tnhostproc.h>
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Posted by the test process to the helper's window, so that the close request comes from the
// attached client and not from the test itself.
constexpr UINT kAskClose = WM_USER + 1;  // test to helper: send 4525 now
// Stays null in the test process. RunHelper opens it before the window exists, because HelperLine
// writes to it without checking.
std::FILE* gHelperLog = nullptr;

// The flush matters: the test polls this file from another process while the helper still runs,
// and a buffered line would stay unseen until the end.
void HelperLine(const std::string& line) {
    std::fprintf(gHelperLog, "%s\n", line.c_str());
    std::fflush(gHelperLog);
}

// Turns each manager message into one log line, such as "state 2", "info 9 1700000001" or "close
// 1". The test matches these by prefix, so a changed wording here has to be changed there too.
LRESULT CALLBACK HelperProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CMGR_STATE) {
        std::string line = "state " + std::to_string(wParam);
        // A nonzero low word is a global atom carrying text. The text is copied first and the atom
        // deleted after, since global atoms are counted and outlive the message. With no atom the
        // line is just "state 0", without a trailing space.
        if (ATOM atom = LOWORD(lParam)) {
            char text[300] = "";
            GlobalGetAtomName(atom, text, sizeof text);
            GlobalDeleteAtom(atom);
            line += std::string(" ") + text;
        }
        HelperLine(line);
        // State 4 ends the message loop, which lets RunHelper write "end" and return 0. The line
        // is logged before that, so the test can still find it.
        if (wParam == 4) PostQuitMessage(0);
        return 0;
    }
    if (msg == WM_CMGR_INFO) {
        HelperLine("info " + std::to_string(wParam) + " " + std::to_string(static_cast<long long>(lParam)));
        return 0;
    }
    if (msg == kAskClose) {
        HWND frame = FindWindowA("hostprint_WINDOW", nullptr);
        // SendMessage waits for the program's answer, so the "close" line is written only once it
        // has replied; -1 means no frame was found. State messages sent meanwhile can be handled
        // inside this call, so "state 4" may stand before "close 1" in the log.
        HelperLine("close " + std::to_string(frame ? SendMessageA(frame, WM_CMGR_CLOSE, 0, 0) : -1));
        return 0;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

// HP_CMGR_HELPER=FILE: attach to the printer's frame as client 9 and write
// every message to FILE until the program says it closes.
int RunHelper(const char* file) {
    // The return value becomes the helper's exit code: 2 when the log cannot be opened, 3 when no
    // printer frame turns up within about ten seconds, 0 after a normal quit.
    gHelperLog = std::fopen(file, "w");
    if (!gHelperLog) return 2;
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HpCmgrHelper";
    RegisterClassA(&wc);
    // Never shown; it exists to receive messages. The test finds it from its own process by this
    // class name.
    HWND me = CreateWindowA("HpCmgrHelper", "cmgr", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                            nullptr);
    HWND frame = nullptr;
    for (int i = 0; i < 500 && !frame; ++i) {
        frame = FindWindowA("hostprint_WINDOW", nullptr);
        if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!frame) return 3;
    // The answer to the attach is itself an atom, read and deleted here in the same way as those
    // in HelperProc.
    ATOM atom = static_cast<ATOM>(SendMessageA(frame, WM_CMGR_ATTACH, reinterpret_cast<WPARAM>(me), 9));
    char text[300] = "";
    GlobalGetAtomName(atom, text, sizeof text);
    GlobalDeleteAtom(atom);
    HelperLine(std::string("attach ") + text);
    // GetMessage gives 0 on WM_QUIT and -1 on an error, so testing for more than 0 leaves the loop
    // in both cases.
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    HelperLine("end");
    std::fclose(gHelperLog);
    return 0;
}

// Runs during static initialisation, before main and so before any test. With the variable set,
// the process does the helper's work and leaves through _exit, never reaching the tests or the
// static destructors. Since _exit does not flush stdio, RunHelper closes its log itself.
[[maybe_unused]] const bool gHelperRan = [] {
    if (const char* file = std::getenv("HP_CMGR_HELPER")) _exit(RunHelper(file));
    return false;
}();

// Opens the file afresh on each call. A file that does not exist yet gives no lines, so polling
// may start before the helper has created it.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Looks through the whole log on every pass, for about 20 seconds at most, so a line written
// before the call counts and the first match wins. The prefix must stand at the line's start:
// "state 1 " with its space asks for a state line with text. On a timeout `found` is left as it
// was.
bool WaitLine(const std::string& path, const std::string& prefix, std::string* found = nullptr) {
    for (int i = 0; i < 1000; ++i) {
        for (const std::string& l : Lines(path))
            if (l.rfind(prefix, 0) == 0) {
                if (found) *found = l;
                return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

using hptest::InstallProgram;

// Gives back the text itself when some child window has exactly that title, otherwise an empty
// string, so callers use empty() to ask whether it is absent.
std::string ControlText(tvtest::ProgramProcess& program, const std::string& text) {
    for (const auto& w : program.Remote().ListWindows())
        if (w.parent && w.title == text) return w.title;
    return "";
}

// Three processes work with the test: the scripted host, the program and the helper. The test
// steers with posted messages and reads the results from the helper's log, the host's log and the
// program's window list.
TEST(HostPrintSession, ConnectsPrintsTellsTheManagerAndClosesOnItsRequest) {
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs \"HELLO\" 0D 25\nresponse\n", {"--once", "--port", FreeDialogPort()}));
    tvtest::WriteHostFile(tvtest::DriveC() + "/HP/E2E.CFG",
                          "[Version]\nId=470\nProduct=HOSTPRINT\n[Connection]\nConnection Type=term3270\n"
                          "Host=127.0.0.1\nPort=" +
                              std::to_string(host.Port()) + "\nDevice Name=PRT1\nUse term3270E=Yes\n");
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    ASSERT_TRUE(program.Start({"-FC:\\HP\\E2E.CFG"}));
    HWND dialog = program.Remote().WaitForMainWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(program.Remote().WaitIdle());

    const std::string log = tvtest::DriveC() + "/cmgr.log";
    // Starts this same binary with the variable that gHelperRan looks for, so the child becomes
    // the helper.
    pid_t helper = tvtest::StartSelf({"HP_CMGR_HELPER=" + log});
    ASSERT_GT(helper, 0);
    std::string line;
    ASSERT_TRUE(WaitLine(log, "attach ", &line));
    EXPECT_EQ(line, "attach CMGR:#3270 Printer#C:\\HP\\E2E.CFG# 127.0.0.1#IBM3287# #");
    ASSERT_TRUE(WaitLine(log, "state 0"));

    // Connect asks first: "Connect To" shows the file's host and port, and
    // its OK connects.
    ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, CMD_CONNECT, 0));
    HWND connectTo = WaitConnectTo(program);
    ASSERT_NE(connectTo, nullptr);
    EXPECT_FALSE(ControlText(program, "127.0.0.1").empty());
    EXPECT_FALSE(ControlText(program, std::to_string(host.Port())).empty());
    ASSERT_TRUE(PostMessageA(connectTo, WM_COMMAND, IDOK, 0));
    ASSERT_TRUE(WaitLine(log, "state 1 ", &line));
    EXPECT_EQ(line, "state 1 CMGR:#3270 Printer#C:\\HP\\E2E.CFG# 127.0.0.1#IBM3287# #");
    ASSERT_TRUE(WaitLine(log, "state 2"));
    ASSERT_TRUE(WaitLine(log, "info 9 ", &line));
    // Skips the seven characters of "info 9 ": from "info 9 1700000001" it reads 1700000001, which
    // is then checked as seconds since the epoch and not later than now.
    long long connectTime = std::atoll(line.c_str() + 7);
    EXPECT_GT(connectTime, 1700000000);
    EXPECT_LE(connectTime, static_cast<long long>(std::time(nullptr)));
    for (int i = 0; i < 500 && ControlText(program, "Ready").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ControlText(program, "Ready"), "Ready");
    for (int i = 0; i < 500 && !host.LogHas("response positive 0001"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(host.LogHas("response positive 0001")) << host.LogPath();

    // The manager closes the program: it disconnects first, then ends.
    HWND client = nullptr;
    for (int i = 0; i < 100 && !client; ++i) client = FindWindowA("HpCmgrHelper", nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(PostMessageA(client, kAskClose, 0, 0));
    EXPECT_EQ(program.WaitExit(), 0);
    EXPECT_TRUE(WaitLine(log, "close 1"));
    EXPECT_TRUE(WaitLine(log, "state 4"));
    // The helper ends by itself after state 4; a code of 2 or 3 would mean it never attached.
    EXPECT_EQ(hosttest::WaitPeer(helper, 10000), 0);
}

int CountLines(const hosttest::TnHost& host, const std::string& line) {
    int n = 0;
    for (const std::string& l : host.Log()) n += l == line;
    return n;
}

// The count covers the host's whole log, not just what is new. After a second connect a caller
// must therefore ask for 2, as 1 is already met by the first.
bool WaitCount(const hosttest::TnHost& host, const std::string& line, int count) {
    for (int i = 0; i < 1000 && CountLines(host, line) < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return CountLines(host, line) >= count;
}

// The button or other control of a top-level window of the program.
HWND ChildTitled(tvtest::ProgramProcess& program, HWND parent, const std::string& title) {
    // Direct children only, and the title is compared with its mnemonic mark, as in "&Disconnect".
    for (const auto& w : program.Remote().ListWindows())
        if (w.parent == parent && w.title == title) return w.hwnd;
    return nullptr;
}

// Dialogs, whose window class is "#32770", are accepted even when they have a parent; other
// windows must have none. Gives null after about ten seconds.
HWND WaitTopTitled(tvtest::ProgramProcess& program, const std::string& title) {
    for (int i = 0; i < 500; ++i) {
        for (const auto& w : program.Remote().ListWindows())
            if ((!w.parent || w.className == "#32770") && w.visible && w.title == title) return w.hwnd;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

bool WaitControlText(tvtest::ProgramProcess& program, const std::string& text) {
    for (int i = 0; i < 500 && ControlText(program, text).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !ControlText(program, text).empty();
}

// A host on a port above 32000, given on the command line: "Connect To"
// shows that port and its OK connects to it again; a refused connect says
// so in the window.
TEST(HostPrintSession, APortAbove32000IsKeptByConnectToAndARefusalIsShown) {
    const std::string port = FreePortFrom(40000);
    hosttest::TnHost host;
    // Started without "--once", unlike the host of the test above, because this test connects to
    // it twice.
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\n", {"--port", port}));
    ASSERT_EQ(std::to_string(host.Port()), port);
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    // Host, port and device come as arguments, and the session is bound without a connect command
    // being posted.
    ASSERT_TRUE(program.Start({"127.0.0.1", port, "PRT1"}));
    HWND dialog = program.Remote().WaitForMainWindow();
    ASSERT_NE(dialog, nullptr);
    const std::string bound = "negotiated TN3270E printer";
    ASSERT_TRUE(WaitCount(host, bound, 1)) << host.LogPath();
    ASSERT_TRUE(WaitControlText(program, "Ready"));

    // While connected, the same CMD_CONNECT brings up the "Disconnect" question. The ASSERT macros
    // need a function returning void, and a failure in here leaves only the lambda.
    auto disconnect = [&] {
        ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, CMD_CONNECT, 0));
        HWND ask = WaitTopTitled(program, "Disconnect");
        ASSERT_NE(ask, nullptr);
        HWND button = ChildTitled(program, ask, "&Disconnect");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(program.Remote().Click(button));
        // "Ready" goes with the unbind
        for (int i = 0; i < 500 && !ControlText(program, "Ready").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // "Ready" has to be gone before the next connect, or the later wait for it would be met by
        // the old session's text.
        ASSERT_TRUE(ControlText(program, "Ready").empty());
        ASSERT_TRUE(program.Remote().WaitIdle());
    };
    disconnect();
    ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, CMD_CONNECT, 0));
    HWND connectTo = WaitConnectTo(program);
    ASSERT_NE(connectTo, nullptr);
    EXPECT_EQ(ControlText(program, port), port);
    ASSERT_TRUE(PostMessageA(connectTo, WM_COMMAND, IDOK, 0));
    EXPECT_TRUE(WaitCount(host, bound, 2)) << host.LogPath();
    ASSERT_TRUE(WaitControlText(program, "Ready"));

    // The host is gone: the library's reason stays in the status bar.
    disconnect();
    host.Stop();
    ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, CMD_CONNECT, 0));
    ASSERT_NE(AnswerConnectTo(program), nullptr);
    EXPECT_TRUE(WaitControlText(program, "Cannot connect to 127.0.0.1 " + port));
    // Checked again once the program is idle, so that a reason shown briefly and then overwritten
    // fails the test.
    ASSERT_TRUE(program.Remote().WaitIdle());
    EXPECT_FALSE(ControlText(program, "Cannot connect to 127.0.0.1 " + port).empty());
}

}  // namespace

namespace {

TEST(HostPrintDesktop, TheDialogKeepsItsSizeAndEscapeIsCancel) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (tvtest::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    ASSERT_TRUE(program.Start({}, x.Display()));
    HWND dialog = program.Remote().WaitForMainWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(program.Remote().WaitIdle());
    RECT rect{};
    for (const auto& w : program.Remote().ListWindows())
        if (w.hwnd == dialog) rect = w.rect;
    // Written in xdotool's form: a rectangle from 10,10 to 410,310 gives "400x300", to be found
    // after "Geometry: ".
    const std::string size = std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);

    const std::string env = "DISPLAY=" + x.Display() + " ";
    const std::string id = tvtest::DesktopWindowOf(x.Display(), program.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    std::string geometry = tvtest::CommandOutput(env + "xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: " + size), std::string::npos) << geometry << " want " << size;
    ASSERT_EQ(std::system((env + "xdotool windowsize " + id + " 600 500").c_str()), 0);
    ::usleep(300000);
    ASSERT_TRUE(program.Remote().WaitIdle());
    // The panel refuses the new size: its window stays as it was, and its
    // desktop window is put back to the dialog's size.
    RECT after{};
    for (const auto& w : program.Remote().ListWindows())
        if (w.hwnd == dialog) after = w.rect;
    EXPECT_EQ(after.right - after.left, rect.right - rect.left);
    EXPECT_EQ(after.bottom - after.top, rect.bottom - rect.top);
    // The desktop window may be put back a little later, so its geometry is polled for about five
    // seconds.
    for (int i = 0; i < 50; ++i) {
        geometry = tvtest::CommandOutput(env + "xdotool getwindowgeometry " + id);
        if (geometry.find("Geometry: " + size) != std::string::npos) break;
        ::usleep(100000);
    }
    EXPECT_NE(geometry.find("Geometry: " + size), std::string::npos) << geometry << " want " << size;

    // Escape is the Cancel button, which does not close the panel.
    const std::string at = std::to_string(rect.left + 20) + " " + std::to_string(rect.top + 40);
    // Without a window manager, X by default sends keys to the window under the pointer, so the
    // pointer is moved into the panel before Escape is pressed.
    ASSERT_EQ(std::system((env + "xdotool mousemove " + at).c_str()), 0);
    ASSERT_EQ(std::system((env + "xdotool key Escape").c_str()), 0);
    ::usleep(300000);
    ASSERT_TRUE(program.Remote().WaitIdle());
    // -1 is wanted here: the program must still be running after 200 ms, and only the WM_CLOSE
    // below ends it, with code 0.
    EXPECT_EQ(program.WaitExit(200), -1);
    ASSERT_TRUE(PostMessageA(dialog, WM_CLOSE, 0, 0));
    EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace
