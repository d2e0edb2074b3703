// The real telnet program as the terminal: two of them are found by short
// name, and a client connects one to the Telnet server on loopback, waits
// for its prompt, types, reads, searches and captures, then disconnects and
// closes it.
#include "telnetprocess.h"

#include "peers.h"

#include <tvtest/foreignhost.h>

#include <tvasciiapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks `done` about every 50 ms and returns at the first success; the default 20000 ms allows
// 400 rounds. The count adds up just the sleeps, so time spent inside `done` or in dispatching
// comes on top of `ms`. A condition that turns true during the last sleep still counts, through
// the final check.
bool Poll(const std::function<bool()>& done, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        // Windows made by this thread get their messages only when the thread fetches them, so the
        // queue is emptied in each round. Without this, another process that sends to the client
        // window could block until its call times out.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

TEST(TelnetEndToEnd, AClientDrivesTheProgramBySessionName) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    const std::string login = tntest::WriteLoginProgram();
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(login));
    // Both programs read this one file, which they open as C:\SESSION.CFG, so it has to exist
    // before the first start.
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG", "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n");

    tntest::TelnetProcess first, second;
    ASSERT_TRUE(first.Start({"-F", "C:\\SESSION.CFG"}));
    ASSERT_NE(first.Remote().WaitForMainWindow(), nullptr);
    // Session names go out in order of arrival. Waiting until AA is held before starting the
    // second program fixes which process is AA; started together, either could take it and the
    // comparison with the first program's main window would be a matter of luck.
    ASSERT_TRUE(Poll([] { return ATAPISNAMEGetWindow("AA") != nullptr; }));
    ASSERT_TRUE(second.Start({"-F", "C:\\SESSION.CFG"}));
    ASSERT_NE(second.Remote().WaitForMainWindow(), nullptr);
    ASSERT_TRUE(Poll([] { return ATAPISNAMEGetWindow("AB") != nullptr; }));
    HWND frame = ATAPISNAMEGetWindow("AA");
    EXPECT_EQ(frame, first.Remote().MainWindow());
    // Two letters and the terminating NUL. With AA and AB held, the next free name is AC.
    char free[3] = {};
    ASSERT_NE(ATAPISNAMEGetFirstFreeSName(free), nullptr);
    EXPECT_STREQ(free, "AC");

    // The client needs a window merely as the identity its tap is registered under. It handles no
    // message of its own, so the default procedure is enough.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AtapiE2EClient";
    RegisterClassA(&wc);
    HWND client = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    int columns = 0, rows = 0;
    EXPECT_EQ(ATAPIScriptScreenSize(frame, &columns, &rows), ATAPI_ERR_NO_CLIENT) << "no client holds it yet";
    // The wait, its tap and its target are all set up before the connection is made. The prompt
    // may arrive right after connecting, and a target added later could miss it.
    const int wait = ATAPIWaitCreate(frame);
    ASSERT_GT(wait, 0);
    ASSERT_EQ(ATAPITelnetDataRegister(frame, client, 0, 0, 0, wait), 0);
    ASSERT_EQ(ATAPIWaitAddLine(wait, "login:", 0), 0);

    ATAPI_CONNECTBLOCK connect{};
    std::strcpy(connect.name, "AA");
    connect.kind = ATAPI_KIND_TELNET;
    std::strcpy(connect.host, "127.0.0.1");
    // The port is taken from the running server, not fixed here.
    connect.telnetPort = server.port();
    ASSERT_EQ(ATAPIConnect(frame, &connect), 0);
    // The answer is the index of the target that was seen, not a plain success code: "login:" was
    // added first, so it is 0, and -1 means nothing yet.
    EXPECT_TRUE(Poll([&] { return ATAPIWaitForText(wait) == 0; })) << first.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "alice\r", 6), 0);
    ASSERT_TRUE(first.Remote().WaitForText(frame, "Password:")) << first.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "secret\r", 7), 0);
    // Capture begins after the login and before the command, so that the command's output falls
    // inside the file.
    ASSERT_EQ(ATAPIScriptCapture(frame, "C:\\E2E.CAP", 1), 0);
    // The shell drops the empty pair of quotes and prints "hi", while the typed line shows as
    // h''i. A search for "hi" therefore finds the command's output and not the echo of the
    // keystrokes.
    ASSERT_EQ(ATAPIScriptSendKey(frame, "echo h''i\r", 10), 0);
    int column = 1, row = 1;
    EXPECT_TRUE(Poll([&] {
        // Both variables go in as the place to start from and come back as the place of the match,
        // so every try sets them to the top left corner again.
        column = 1, row = 1;
        return ATAPIScriptSearchScreen(frame, &column, &row, "hi ", 3) == 0;
    })) << first.Remote().Text(frame);
    char text[2];
    // Exactly two cells are read into two bytes. There is no room for a NUL, which is why the
    // string below is built with an explicit length.
    ASSERT_EQ(ATAPIScriptReadScreen(frame, column, row, text, 2), 0);
    EXPECT_EQ(std::string(text, 2), "hi");
    // Capture is switched off before the file is read, so the check does not run against a file
    // still being written.
    ASSERT_EQ(ATAPIScriptCapture(frame, "", 0), 0);
    EXPECT_NE(tvtest::ReadHostFile(tvtest::DriveC() + "/E2E.CAP").find("hi"), std::string::npos);

    EXPECT_EQ(ATAPIWaitEnd(wait), 0);
    EXPECT_EQ(ATAPITelnetDataUnregister(client, wait), 0);
    // Nothing else asks the first program to end: the session file has no exit setting, so the
    // exit awaited next has to follow from this call.
    EXPECT_EQ(ATAPIDisconnect(frame, "AA", 1), 0);
    EXPECT_EQ(first.WaitExit(), 0);
    // The name must be free again once its program has gone. The second program was needed just to
    // hold AB and is not disconnected here.
    EXPECT_EQ(ATAPISNAMEGetWindow("AA"), nullptr);
    DestroyWindow(client);
}

// What a command prints, and its exit status.
std::string Output(const std::string& command, int* status) {
    // The status stays -1 if the command can't be started, so a failed popen does not look like
    // success. Otherwise it is pclose's wait status and not the bare exit code: on Linux, exit 1
    // gives 256, so compare it with 0 only.
    std::string out;
    *status = -1;
    // The pipe carries standard output alone; a caller that wants error messages too adds 2>&1 to
    // its command.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        *status = ::pclose(p);
    }
    return out;
}

// The Telnet server on loopback with the login program, and the telnet
// program started on a session file of `config`, found as session "AA".
::testing::AssertionResult StartSession(peers::TelnetServer& server, tntest::TelnetProcess& telnet,
                                        const std::string& config) {
    if (!server.Start(tntest::WriteLoginProgram())) return ::testing::AssertionFailure() << "telnetd did not start";
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG", config);
    // The main window is waited for only if the start succeeded, since `||` stops at the first
    // failure.
    if (!telnet.Start({"-F", "C:\\SESSION.CFG"}) || !telnet.Remote().WaitForMainWindow())
        return ::testing::AssertionFailure() << "the telnet program did not start";
    // A visible main window does not prove that the session name is registered yet, so that is
    // polled for separately. Success means a named but still unconnected session; connecting is
    // left to the caller.
    if (!Poll([] { return ATAPISNAMEGetWindow("AA") != nullptr; }))
        return ::testing::AssertionFailure() << "no session AA";
    return ::testing::AssertionSuccess();
}

// A script in another language, loading the library late through ctypes
// as any program may: it finds the running telnet program by its session
// name, connects it to the Telnet server, logs in, types and reads the
// screen back.
constexpr char kPythonClient[] = R"(import ctypes, sys, time
api = ctypes.CDLL(sys.argv[1])
port = int(sys.argv[2])
class ConnectBlock(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("kind", ctypes.c_uint32), ("name", ctypes.c_char * 8),
                ("keepSettings", ctypes.c_uint32), ("host", ctypes.c_char * 80), ("telnetPort", ctypes.c_uint32)]
assert ctypes.sizeof(ConnectBlock) == 104
api.ATAPISNAMEGetFirstActiveSName.restype = ctypes.c_char_p
api.ATAPISNAMEGetFirstActiveSName.argtypes = [ctypes.c_char_p]
api.ATAPISNAMEGetWindow.restype = ctypes.c_void_p
api.ATAPISNAMEGetWindow.argtypes = [ctypes.c_char_p]
api.ATAPIConnect.argtypes = [ctypes.c_void_p, ctypes.POINTER(ConnectBlock)]
api.ATAPIScriptSendKey.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
api.ATAPIScriptReadScreen.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
api.ATAPIScriptSearchScreen.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.c_char_p, ctypes.c_int]
name = ctypes.create_string_buffer(3)
if not api.ATAPISNAMEGetFirstActiveSName(name): sys.exit("no running session")
window = api.ATAPISNAMEGetWindow(name.value)
if not window: sys.exit("no window for session " + repr(name.value))
block = ConnectBlock(104, 101, name.value, 0, b"127.0.0.1", port)
if api.ATAPIConnect(window, ctypes.byref(block)) != 0: sys.exit("connect failed")
def find(text):
    for _ in range(400):
        column, row = ctypes.c_int(1), ctypes.c_int(1)
        if api.ATAPIScriptSearchScreen(window, ctypes.byref(column), ctypes.byref(row), text, len(text)) == 0:
            return column.value, row.value
        time.sleep(0.05)
    sys.exit("never on the screen: " + repr(text))
def send(text):
    if api.ATAPIScriptSendKey(window, text, len(text)) != 0: sys.exit("send failed: " + repr(text))
find(b"login:")
send(b"alice\r")
find(b"Password:")
send(b"secret\r")
send(b"echo fr''om python\r")
column, row = find(b"from python")
text = ctypes.create_string_buffer(12)
if api.ATAPIScriptReadScreen(window, column, row, text, 11) != 0: sys.exit("read failed")
print("read:", text.raw[:11].decode())
)";

TEST(TelnetEndToEnd, APythonScriptDrivesTheRunningProgramThroughCtypes) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(StartSession(server, telnet, "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n"));

    // The script takes the library's path and the server's port as its two arguments, in that
    // order.
    const tvtest::HostRun run =
        tvtest::RunPythonHost("client.py", kPythonClient, {TN_ASCIIAPI_LIBRARY, std::to_string(server.port())});
    // The script leaves through sys.exit with a message when a step fails, which gives a nonzero
    // status. The program's screen is printed as well, because the cause may lie on either side.
    EXPECT_EQ(run.status, 0) << run.output << "\n" << telnet.Remote().Text(telnet.Remote().MainWindow());
    // The script types fr''om, so "from python" on the screen is the shell's output. The prefix
    // shows that the text went through the screen read and not just the search.
    EXPECT_NE(run.output.find("read: from python"), std::string::npos) << run.output;
    // The script exits without disconnecting, so the session is closed from this process.
    EXPECT_EQ(ATAPIDisconnect(ATAPISNAMEGetWindow("AA"), "AA", 1), 0);
}

// The screen's rows as the terminal API reads them, trailing blanks removed.
std::vector<std::string> ScreenRows(HWND frame) {
    int columns = 0, rows = 0;
    // A failed call gives an empty list, which a caller can tell from a blank screen: that one
    // gives `rows` empty strings.
    if (ATAPIScriptScreenSize(frame, &columns, &rows) != 0 || columns <= 0 || rows <= 0) return {};
    // Positions in this API count from 1, and the text comes back without row separators. An 80 by
    // 24 screen is one run of 1920 characters, in which index 2, the third row, starts at 160.
    std::string text(static_cast<size_t>(columns * rows), ' ');
    if (ATAPIScriptReadScreen(frame, 1, 1, text.data(), columns * rows) != 0) return {};
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::string row = text.substr(static_cast<size_t>(r * columns), static_cast<size_t>(columns));
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out.push_back(row);
    }
    return out;
}

// The rows of an emu-pty snapshot ("=== NAME", the rows, "cursor R C").
std::vector<std::string> SnapshotRows(const std::string& snapshot) {
    std::vector<std::string> out;
    std::istringstream in(snapshot);
    std::string line;
    bool inside = false;
    // Lines before the first header are skipped, and the first cursor line ends the reading, so
    // just one snapshot is returned.
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // test for a prefix.
        if (line.rfind("=== ", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("cursor ", 0) == 0) break;
        out.push_back(line);
    }
    return out;
}

// A newline follows each row, the last one too, so blank rows at the bottom still count: {"a", ""}
// gives "a\n\n" and {"a"} gives "a\n".
std::string Joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

bool HaveDialog() {
    int status = -1;
    // Either terminfo directory will do, as systems differ in where they keep the entry.
    Output("command -v dialog >/dev/null 2>&1 && test -e /usr/share/terminfo/v/vt320 -o -e /lib/terminfo/v/vt320",
           &status);
    return status == 0;
}

// A curses program run by the real telnet program (its default emulation,
// the VT320) on a host reached through telnetd, read back through the
// terminal API, shows the screen that the same program gives through
// emu-pty's VT320.
TEST(TelnetEndToEnd, ACursesProgramOnTheHostReadsBackAsInTheEmulationTool) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    if (!HaveDialog()) GTEST_SKIP() << "dialog or the vt320 terminfo entry is not installed (tools/setup installs them)";
    // One string serves both runs, so the terminal is what differs between them.
    const std::string command = "LC_ALL=C dialog --msgbox 'hello there' 7 30";

    const std::string script = tvtest::SandboxDir() + "/dialog.script";
    // The tool waits for the message, lets the output settle, takes the snapshot, then presses
    // Enter to close the box. The doubled backslashes put \r into the file as two characters for
    // the tool to interpret.
    tvtest::WriteHostFile(script, "wait \"hello there\"\nquiet\nsnap box\nsend \"\\r\"\nend\n");
    int status = -1;
    // The command starts with a variable assignment, which a shell accepts only in front of a
    // command. Here it follows other arguments, so `env` is put before it to apply the assignment.
    const std::string tool = Output(std::string(TN_EMU_PTY) + " --type VT320 --timeout 20 --script " + script +
                                        " -- env " + command + " 2>&1",
                                    &status);
    ASSERT_EQ(status, 0) << tool;
    const std::vector<std::string> expected = SnapshotRows(tool);
    // The reference is checked before use: an empty one would equal the empty list that ScreenRows
    // gives on failure.
    ASSERT_EQ(expected.size(), 24u) << tool;
    // In the DEC line drawing set the letter x stands for a vertical bar, so this is the box's
    // left side and then the message.
    ASSERT_NE(Joined(expected).find("x hello there"), std::string::npos) << tool;

    peers::TelnetServer server;
    tntest::TelnetProcess telnet;
    // No emulation named: the program's default.
    ASSERT_TRUE(StartSession(server, telnet, "[TELNET]\nExitOnDisconnect=Yes\n"));
    HWND frame = ATAPISNAMEGetWindow("AA");

    ATAPI_CONNECTBLOCK connect{};
    std::strcpy(connect.name, "AA");
    connect.kind = ATAPI_KIND_TELNET;
    std::strcpy(connect.host, "127.0.0.1");
    connect.telnetPort = server.port();
    ASSERT_EQ(ATAPIConnect(frame, &connect), 0);
    // Searches the whole screen until the text appears or Poll gives up. Text left from an earlier
    // step matches too, so pick one that the step before could not have shown.
    auto shows = [&](const char* text) {
        return Poll([&] {
            int column = 1, row = 1;
            return ATAPIScriptSearchScreen(frame, &column, &row, text, static_cast<int>(std::strlen(text))) == 0;
        });
    };
    ASSERT_TRUE(shows("login:")) << telnet.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "alice\r", 6), 0);
    ASSERT_TRUE(shows("Password:")) << telnet.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "secret\r", 7), 0);
    ASSERT_TRUE(shows("$ ")) << telnet.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "echo $TERM\r", 11), 0);
    // The typed line shows $TERM and not its value, so this text is the shell's answer and tells
    // which terminal type reached the host.
    ASSERT_TRUE(shows("vt320")) << telnet.Remote().Text(frame);
    const std::string line = command + "\r";
    ASSERT_EQ(ATAPIScriptSendKey(frame, line.c_str(), static_cast<int>(line.size())), 0);
    // The button is waited for and not the message, because "hello there" is already on the screen
    // in the typed command.
    ASSERT_TRUE(shows("<  OK  >")) << telnet.Remote().Text(frame);
    // Read once the screen has stayed the same for a moment.
    std::vector<std::string> rows = ScreenRows(frame), last;
    // Two equal reads 300 ms apart end the loop, and 100 rounds limit it to about 30 seconds of
    // sleeping.
    for (int i = 0; i < 100 && rows != last; ++i) {
        last = rows;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rows = ScreenRows(frame);
    }
    // Joined text is compared so that a failure prints both screens in full.
    EXPECT_EQ(Joined(rows), Joined(expected));

    // Enter closes the box and brings the shell back before the session is disconnected.
    ASSERT_EQ(ATAPIScriptSendKey(frame, "\r", 1), 0);
    ASSERT_TRUE(shows("$ ")) << telnet.Remote().Text(frame);
    EXPECT_EQ(ATAPIDisconnect(frame, "AA", 1), 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
}

}  // namespace
