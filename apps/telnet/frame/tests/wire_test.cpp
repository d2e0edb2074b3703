// The connection commands on the wire: the frame in this process with the
// real session layer, connected over loopback to a peer that records every
// byte the client sends.
#include "../mainfrm.h"
#include "../resource.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "../commands.h"
#include "../ttvru.h"
#include "telnetprocess.h"
#include "wirepeer.h"

#include "keyboard.h"
#include "keymaps.h"
#include "tnclpbrd.h"
#include "core/emulator.h"
#include "core/emumodes.h"
#include "core/history.h"
#include "aftbind.h"
#include "tnxfer.h"

#include <tvasciixfer.h>

#include "peers.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

// Writes bytes as two-digit hex with single spaces between them, so that a failed comparison is
// readable: the bytes 255 and 246 give "FF F6".
std::string Hex(const std::string& bytes) {
    std::string out;
    // Room for a space, two digits and the closing zero. The loop takes each byte as unsigned
    // char, because a negative char would print as more than two digits.
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, out.empty() ? "%02X" : " %02X", b);
        out += two;
    }
    return out;
}

// Base for tests that compare the bytes a command sends. A test calls Connect first, which starts
// the peer and the frame and waits out the opening negotiation; after that Run sends one command
// and answers just the bytes that command added.
class WireTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    tntest::RecordingPeer peer;
    std::unique_ptr<CTnApp> app;
    CMainFrame* frame = nullptr;
    HWND w = nullptr;
    std::string commandLine;
    // How many of the peer's received bytes are already accounted for. Whatever lies beyond it
    // belongs to the next command, so each step that reads the wire must move it on.
    std::size_t mark = 0;

    void SetUp() override {
        MAINFRM_ResetSessionCalls();
    }
    // Starts the frame on `config` and connects to the peer.
    // `upstream`: the port of a server behind the peer, 0 for none.
    void Connect(const std::string& config, std::uint16_t upstream = 0) {
        // The peer has to listen before the command line is built, because its port number goes
        // into it.
        ASSERT_TRUE(peer.Start(upstream));
        tntest::UseSandboxInstallFolder();
        const std::string cfg = tvtest::DriveC() + "/WIRE.CFG";
        tvtest::WriteHostFile(cfg, "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n" + config);
        // Kept in a member because the application holds a pointer into this text; a local string
        // would be gone when Connect returns.
        commandLine = "-F C:\\WIRE.CFG 127.0.0.1 " + std::to_string(peer.port());
        app = std::make_unique<CTnApp>();
        app->m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(app->InitInstance());
        frame = MAINFRM_GetFrame();
        ASSERT_NE(frame, nullptr);
        w = frame->m_hWnd;
        // Both ends must agree: the peer has accepted the connection and the session has set its
        // connected flag. Either one alone could come before the other, and commands sent then
        // might find a half-open line.
        const bool up = PumpUntil([&] { return peer.Accepted() && TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED); });
        ASSERT_TRUE(up) << "accepted " << peer.Accepted() << ", session state 0x" << std::hex << TN_GetSession()->state;
        // The opening negotiation is the session's; the commands' bytes come after.
        Settle();
        // Drops the negotiation bytes from the account, so that the first Run answers only its own
        // command's bytes.
        mark = peer.Received().size();
    }
    // Also runs after a Connect that failed part way, so frame, window and app are each checked
    // first. A live session is disconnected before its window is destroyed, through the session
    // call rather than the menu command, which can stop to ask in a dialog.
    void TearDown() override {
        if (frame != nullptr && ::IsWindow(w)) {
            if (TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED)) MAINFRM_SessionCalls().Disconnect(w, 0, 1);
            frame->DestroyWindow();
        }
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
    }
    // Pumps this thread's messages in turns of 5 milliseconds until the condition holds or the
    // time runs out. Sleeping alone would not do, because the frame under test lives on this
    // thread and gets its work done only when messages are handled.
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            drive.Idle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last look, so that a condition that came true during the final sleep still counts.
        return done();
    }
    // Pumps until the peer has received nothing new for a while.
    void Settle() {
        std::size_t seen = peer.Received().size();
        // Twenty rounds in a row of at least 10 milliseconds each must pass without a new byte,
        // about a fifth of a second; one new byte starts the count again.
        for (int quiet = 0; quiet < 20;) {
            // The condition is always false, so this simply pumps for the full 10 milliseconds.
            PumpUntil([] { return false; }, 10);
            const std::size_t now = peer.Received().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }
    // What the command put on the wire.
    std::string Run(UINT id, LPARAM lParam = 0) {
        frame->SendMessage(WM_COMMAND, id, lParam);
        Settle();
        const std::string all = peer.Received();
        std::string sent = all.substr(mark);
        mark = all.size();
        return Hex(sent);
    }
    // Changes the connection type the commands see without touching the real connection: the tests
    // use 4 for rlogin, 2 for a serial line and 1 to go back to telnet.
    static void SetType(DWORD type) { PORTING_SetSetting(38, &type); }
};

TEST_F(WireTest, LineModeBinaryAndAreYouThereSendTheirTelnetCommands) {
    // The host's replies matter: answers to them stay held until they came.
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    Connect("", server.port());
    ASSERT_TRUE(TNAPP_EmulatorExists());
    const bool lineMode = PREFERIO_TestOption(TNOPT_LINEMODE) != 0;
    // The steps below toggle, so their expected bytes hold only if line mode starts switched off.
    ASSERT_FALSE(lineMode);
    // Line mode on: the host is to stop echoing and suppressing go-ahead;
    // off again: it is to echo. Each time the settings are modified.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    // In telnet terms FF starts a command and FE is DONT: option 3 is suppress go-ahead and option
    // 1 is echo.
    EXPECT_EQ(Run(IDM_TELNET_OPTION), "FF FE 03 FF FE 01");
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_LINEMODE));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    // FD is DO, so this asks the host to echo again. Nothing is sent for option 3 on the way back.
    EXPECT_EQ(Run(IDM_TELNET_OPTION), "FF FD 01");
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_LINEMODE));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));

    // Binary: both directions of option 0, on and then off. The server
    // asked for our side at the start, so only the host's side is asked for
    // now; before the mend the line-mode hold stayed and nothing went out.
    ASSERT_NE(Hex(peer.Received()).find("FF FB 00"), std::string::npos);
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    EXPECT_EQ(Run(IDM_BINARY_7BIT), "FF FD 00");
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_BINARY));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    // Switching off takes back both sides: FC is WONT for the client's side and FE is DONT for the
    // host's.
    EXPECT_EQ(Run(IDM_BINARY_7BIT), "FF FC 00 FF FE 00");
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_BINARY));

    // An rlogin stream has no negotiation: nothing reaches it, no option moves.
    SetType(4);
    // Setting 5 is read before and after, so that an option changed by either command would show
    // even though no byte went out.
    const DWORD options = PORTING_GetInt(5);
    EXPECT_EQ(Run(IDM_BINARY_7BIT), "");
    EXPECT_EQ(Run(IDM_TELNET_OPTION), "");
    EXPECT_EQ(PORTING_GetInt(5), options);
    // Back to telnet before the next step, since Are You There is expected on the wire as the
    // telnet command FF F6.
    SetType(1);

    EXPECT_EQ(Run(IDM_SEND_AYT), "FF F6");
    EXPECT_FALSE(peer.Closed());
}

TEST_F(WireTest, DisconnectAsksFromTheMenuButNotForASerialLineAskedByAProgram) {
    Connect("");
    bool asked = false;
    // Queues a callback that looks for the dialog and cancels it. It must be called before the
    // command, which may not return while the dialog is open, and once for each command, as each
    // call queues a single look.
    auto answerCancel = [&] {
        drive.Later(50, [&] {
            // The title is matched whole, so the two trailing spaces are part of it.
            if (HWND dialog = ::FindWindowA(nullptr, "Disconnect  ")) {
                asked = true;
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
    };
    // From the menu the Disconnect dialog asks; cancelled, the line stays.
    for (LPARAM lParam : {0, 1}) {
        asked = false;
        answerCancel();
        Run(IDM_DISCONNECT, lParam);
        EXPECT_TRUE(asked) << lParam;
        EXPECT_FALSE(peer.Closed()) << lParam;
        EXPECT_TRUE(TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED)) << lParam;
    }
    // A serial line sent 251 with lParam 1 closes without a question.
    asked = false;
    // Only the type setting changes here; the line underneath is still the loopback connection, so
    // the peer can tell when it closes.
    SetType(2);
    answerCancel();
    frame->SendMessage(WM_COMMAND, IDM_DISCONNECT, 1);
    // The close reaches the peer some time after the command returns, so it is waited for rather
    // than tested at once.
    EXPECT_TRUE(PumpUntil([&] { return peer.Closed(); }));
    EXPECT_FALSE(asked);
    SetType(1);
}

TEST_F(WireTest, DisconnectNeverAsksUnderExitOnDisconnect) {
    Connect("ExitOnDisconnect=Yes\n");
    ASSERT_TRUE(PREFERIO_TestOption(TNOPT_EXITONDISCONNECT));
    bool asked = false;
    // If a dialog did open, this would cancel it, so the test would fail on the asked flag instead
    // of waiting in the dialog.
    drive.Later(50, [&] {
        if (HWND dialog = ::FindWindowA(nullptr, "Disconnect  ")) {
            asked = true;
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    frame->SendMessage(WM_COMMAND, IDM_DISCONNECT, 0);
    EXPECT_TRUE(PumpUntil([&] { return peer.Closed(); }));
    EXPECT_FALSE(asked);
}

TEST_F(WireTest, PastedLinesEndOnceOnTheWireHoweverTheClipboardSplitsThem) {
    // Behind the peer a real host, which echoes: the session sends each
    // character as it is typed.
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    Connect("", server.port());
    // Does for any action what Run does for a command, but answers the raw bytes, so that expected
    // text can be put together from pieces before both sides go through Hex.
    auto wire = [&](const std::function<void()>& act) {
        act();
        Settle();
        const std::string all = peer.Received();
        const std::string sent = all.substr(mark);
        mark = all.size();
        return sent;
    };
    // Only fills the clipboard; the paste command sends the text afterwards.
    auto paste = [&](const std::string& text) {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        // Clipboard text ends with a zero byte, hence the extra one. The block is not freed here,
        // because once SetClipboardData has taken it the system owns it.
        HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(::GlobalLock(mem), text.c_str(), text.size() + 1);
        ::GlobalUnlock(mem);
        ::SetClipboardData(CF_TEXT, mem);
        ::CloseClipboard();
    };
    // Logs in so that a shell is reading afterwards. The 13 is the length of both lines with their
    // returns, 6 and 7 characters.
    wire([&] { KEYBOARD_SendToEmulator(w, "alice\rsecret\r", 13); });
    // What the Return key sends, as the keyboard hands it on.
    const std::string enter = wire([&] { KEYBOARD_SendToEmulator(w, "\r", 1); });
    ASSERT_FALSE(enter.empty());
    // A clipboard line ends in CR LF; the host gets one Return for it, as
    // typed, not a Return and a line feed (two line ends to a shell).
    paste("ls\r\npwd\r\n");
    EXPECT_EQ(Hex(wire([&] { frame->SendMessage(WM_COMMAND, IDM_PASTE, 0); })),
              Hex("ls" + enter + "pwd" + enter));
    // A piece boundary between CR and LF (Line paste's 512 characters, Block
    // paste's 132) loses the LF all the same; a lone LF goes as it is.
    const DWORD fast = 20;
    // Setting 12 is the paste timer's interval. The loop below moves the clock by the same amount,
    // so each turn is one tick.
    PORTING_SetSetting(12, &fast);
    // The 511 letters and the CR fill the first piece of 512 exactly, so the LF begins the second
    // piece and must still be recognised as the tail of the same line end. The LF between b and c
    // has no CR before it and is kept.
    paste(std::string(511, 'a') + "\r\nb\nc\r\n");
    const std::string line = wire([&] {
        frame->SendMessage(WM_COMMAND, IDM_PASTE, 0);
        // The rest goes at the paste timer's next tick.
        for (int tick = 0; tick < 10 && TNCLPBRD_IsPasting(); ++tick) drive.Advance(fast);
        EXPECT_FALSE(TNCLPBRD_IsPasting());
    });
    EXPECT_EQ(Hex(line), Hex(std::string(511, 'a') + enter + "b\nc" + enter));
    const DWORD block = 1;
    // Setting 37 at 1 selects Block paste. With 131 letters and the CR the first piece is exactly
    // 132 long, so the line end is split again.
    PORTING_SetSetting(37, &block);
    paste(std::string(131, 'z') + "\r\nq\r\n");
    EXPECT_EQ(Hex(wire([&] { frame->SendMessage(WM_COMMAND, IDM_PASTE, 0); })),
              Hex(std::string(131, 'z') + enter + "q" + enter));
}

}  // namespace

namespace {

// Every command id the frame's menus, popups, tool-bar buttons, session
// popups and accelerators carry.
void CollectMenuIds(HMENU menu, std::set<UINT>& ids) {
    if (menu == nullptr) return;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            CollectMenuIds(sub, ids);
        } else if (const UINT id = ::GetMenuItemID(menu, i); id != 0 && id != static_cast<UINT>(-1)) {
            ids.insert(id);
        }
    }
}

// Gathers the ids from where the user can reach them, so that the command test notices an item
// added without a row. It is a set because the same command often sits in a menu, on a button and
// on a key.
std::set<UINT> FrameCommandIds(CMainFrame* frame) {
    std::set<UINT> ids;
    CollectMenuIds(::GetMenu(frame->m_hWnd), ids);
    for (UINT resource : {IDR_MAINFRAME, IDR_POPUPMENU, IDR_DROPMENU, IDR_SOFTKEYS}) {
        // These menus are loaded just to be read, so each is destroyed again; the session menus
        // below come from TN_SessionMenu and are left alone. A resource that does not load adds
        // nothing.
        HMENU menu = ::LoadMenuA(TNAPP_GetInstance(), MAKEINTRESOURCE(resource));
        CollectMenuIds(menu, ids);
        if (menu != nullptr) ::DestroyMenu(menu);
    }
    for (int type : {1, 2, 4}) CollectMenuIds(TN_SessionMenu(type), ids);
    // Entries with command 0 are left out, as no command goes with them.
    for (const MAINFRM_BUTTON& b : kDefaultButtons)
        if (b.command != 0) ids.insert(b.command);
    for (const MAINFRM_BUTTON& b : kStockButtons) ids.insert(b.command);
    if (frame->m_hAccelTable != nullptr) {
        // At most 256 keys are copied, and the call answers how many there were, so only filled
        // entries are read.
        ACCEL keys[256];
        const int n = ::CopyAcceleratorTableA(frame->m_hAccelTable, keys, 256);
        for (int i = 0; i < n; ++i) ids.insert(keys[i].cmd);
    }
    return ids;
}

// What one command did while it ran: the windows it opened (each closed
// again by Cancel), the boxes it asked and the bytes it sent.
struct Seen {
    std::vector<std::string> windows;
    std::vector<std::string> boxes;
    std::string sent;
    // Needs the whole title, unlike Asked, for which a part of the box's text is enough.
    bool Opened(const std::string& title) const {
        return std::find(windows.begin(), windows.end(), title) != windows.end();
    }
    bool Asked(const std::string& text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    // Puts everything seen into one line for the failure message, so that a failed row shows what
    // the command did instead.
    std::string Said() const {
        std::string all = "windows:";
        for (const std::string& w : windows) all += " [" + w + "]";
        all += " boxes:";
        for (const std::string& b : boxes) all += " [" + b + "]";
        return all + " sent: " + Hex(sent);
    }
};

// Adds to WireTest a watcher that closes any window a command opens, so that one test can run the
// whole command table without stopping in a dialog. Watch is called once after Connect; from then
// on RunCommand answers what each command opened, asked and sent.
class CommandTableTest : public WireTest {
protected:
    // Closes every window that opens while the test runs (Cancel, then
    // close) and notes its title for the command that runs.
    void Watch() {
        ::EnumWindows(
            [](HWND hwnd, LPARAM l) {
                // Windows that exist before watching starts are noted as known, so the watcher
                // leaves them open and does not count them for a command.
                reinterpret_cast<std::set<HWND>*>(l)->insert(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&known_));
        // Kept in a member because it queues itself again after each look, and so must outlive the
        // call to Watch.
        closer_ = [this] {
            std::vector<HWND> shown;
            ::EnumWindows(
                [](HWND hwnd, LPARAM l) {
                    if (::IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(hwnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&shown));
            for (HWND hwnd : shown) {
                // Each window is dealt with once, so its title is noted a single time even if it
                // takes several looks to go away. The main window is left out by its handle.
                if (known_.count(hwnd) != 0 || hwnd == w) continue;
                known_.insert(hwnd);
                char title[256] = "";
                ::GetWindowTextA(hwnd, title, sizeof title);
                seen_.windows.push_back(title);
                // Compares the beginning of the title, so "Disconnect" also fits the dialog's
                // title with its trailing spaces. The messages are posted, not sent, so that the
                // window handles them in its own message loop after this callback has returned.
                if (!accept_.empty() && std::string(title).rfind(accept_, 0) == 0) {
                    ::PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
                    continue;
                }
                ::PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
                ::PostMessageA(hwnd, WM_CLOSE, 0, 0);
            }
            // Queues the next look. Later looks also run inside a modal dialog's loop, which is
            // what lets a command that opened one come back.
            drive.Later(20, closer_);
        };
        drive.Later(20, closer_);
    }
    // Runs the command as the menu sends it.
    Seen RunCommand(UINT id) {
        seen_ = Seen{};
        const size_t boxes = drive.MessageBoxes().size();
        const size_t start = peer.Received().size();
        frame->SendMessage(WM_COMMAND, id, 0);
        Settle();
        // Windows that stay open (not modal) are closed on the clock.
        drive.Advance(100);
        Settle();
        const auto all = drive.MessageBoxes();
        for (size_t i = boxes; i < all.size(); ++i) seen_.boxes.push_back(all[i].text);
        seen_.sent = peer.Received().substr(start);
        // Keeps the account of WireTest in step, so that Run could follow without answering these
        // bytes again.
        mark = peer.Received().size();
        return seen_;
    }
    std::set<HWND> known_;
    std::string accept_;  // a title whose window is accepted (OK), not cancelled
    std::function<void()> closer_;
    Seen seen_;
};

// Reads the item's present text from the live menu bar, which shows commands that rename their own
// item. An id that is not in the menu gives an empty text.
std::string MenuText(UINT id) {
    char text[64] = "";
    ::GetMenuStringA(::GetMenu(MAINFRM_GetFrame()->m_hWnd), id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

// Takes a path as the program writes it, with a drive letter, where ReadHostFile wants a path of
// the host system. Reads at most the first 4096 bytes, and a file that cannot be opened gives an
// empty text.
std::string WindowsFileText(const std::string& file) {
    HANDLE h = ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    char buffer[4096];
    DWORD read = 0;
    ::ReadFile(h, buffer, sizeof buffer, &read, nullptr);
    ::CloseHandle(h);
    return std::string(buffer, read);
}

// Hands bytes to the emulator as if the host had sent them, without using the connection. The
// flush brings the display up to date, so that the screen can be checked straight away.
void Feed(const std::string& bytes) {
    g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), 1);
    g_pCurrentEmulator->FlushDisplay();
}

// Looks in the terminal's text as the frame gives it out, so a word broken over two screen lines
// may not be found.
bool ScreenHas(CMainFrame* frame, const char* text) {
    char buffer[16384] = "";
    TNAPP_TerminalText(frame, buffer, sizeof buffer);
    return std::strstr(buffer, text) != nullptr;
}

// Runs every row of a table against one live connection and first checks that each command found
// in the menus, bars and keys has a row. A row passes when its command is enabled, reaches a
// handler and leaves the effect its check looks for.
TEST_F(CommandTableTest, EveryCommandOfTheMenusToolBarsAndKeysReachesItsHandler) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    // A host that a Break does not end: it prompts, then reads whatever comes.
    const std::string host = tvtest::SandboxDir() + "/host.sh";
    tvtest::WriteHostFile(host, "#!/bin/sh\ntrap '' INT QUIT\nprintf 'login: '\nexec cat >/dev/null\n");
    ::chmod(host.c_str(), 0700);
    ASSERT_TRUE(server.Start(host));
    // Programs the menus start, standing in as scripts that note their words.
    const std::string started = tvtest::SandboxDir() + "/started";
    for (const char* program : {"EDITOR.SH", "DIAG.SH"}) {
        const std::string path = tvtest::DriveC() + "/" + program;
        // Each script adds its own name and its arguments to one shared file. Started without
        // arguments, the editor leaves "EDITOR.SH" with a space before the line end, which is just
        // what its row looks for.
        tvtest::WriteHostFile(path, "#!/bin/sh\necho \"" + std::string(program) + " $*\" >> '" + started + "'\n");
        ::chmod(path.c_str(), 0700);
    }
    Connect("[Script]\nScriptEditor=C:\\EDITOR.SH\n[Tools]\nDiagnoseTool=C:\\DIAG.SH\n", server.port());
    // The prompt must be on the screen before the rows run: the select, copy and paste rows work
    // with it, and the paste is recognised by "login:" going out.
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(frame, "login:"); })) << "the login program's prompt";
    // No is the standing answer, so that questions about leaving the connection do not end the
    // test. A row that needs OK changes it and puts it back in its check.
    drive.AnswerMessageBoxesWith(IDNO);
    TN_GetSession()->scriptEditorPresent = 1;
    Watch();
    // Nine recent scripts, each sending its own word.
    for (int n = 9; n >= 1; --n) {
        const std::string file = "C:\\RUN" + std::to_string(n) + ".SCR";
        tvtest::WriteHostFile(tvtest::DriveC() + "/RUN" + std::to_string(n) + ".SCR",
                              "send script" + std::to_string(n) + "\\r\n");
        TTVRU_Add(file.c_str());
    }
    const std::string dropped = tvtest::DriveC() + "/DROPPED.TXT";
    tvtest::WriteHostFile(dropped, "dropped file\r\n");

    auto setting = [](UINT id) { return PORTING_GetInt(id); };
    auto history = [&] {
        CHistoryBuffer* h = frame->m_wndSplit.History();
        return h != nullptr ? h->m_count : 0;
    };
    auto state = [&](DWORD bits) { return TN_SessionFlags(w, TNSF_TEST, bits) != 0; };
    auto option = [](DWORD bits) { return PREFERIO_TestOption(bits) != 0; };
    // The set-up of a row stores the old value here and its check compares with it. Sharing them
    // works because each row is finished before the next one begins.
    DWORD before = 0;
    int count = 0;
    std::string recorded;

    // One command with what to prepare and how to judge it. The check answers an empty text for
    // success and otherwise says what was missing, which becomes the failure message.
    struct Row {
        UINT id;
        std::function<void()> setUp;
        std::function<std::string(const Seen&)> check;
    };
    auto opens = [](const char* title) {
        return [title](const Seen& s) { return s.Opened(title) ? "" : "no window \"" + std::string(title) + "\""; };
    };
    auto asks = [](const char* text) {
        return [text](const Seen& s) { return s.Asked(text) ? "" : "no box \"" + std::string(text) + "\""; };
    };
    // Looks for the bytes anywhere in what was sent, so that other traffic, such as an answer to
    // the host, does not spoil the check.
    auto sends = [](const std::string& bytes) {
        return [bytes](const Seen& s) { return s.sent.find(bytes) != std::string::npos ? "" : "not sent: " + Hex(bytes); };
    };
    // For effects that show in the program's state rather than in a window, a box or the wire. The
    // fact is tested after the command has settled, not when the table is built.
    auto holds = [](std::function<bool()> fact, const char* what) {
        return [fact, what](const Seen&) { return fact() ? "" : std::string(what); };
    };
    auto none = [] {};
    // Accepts whatever happened. Such rows still fail if the command is grey or reaches no
    // handler, as the runner checks that for each row.
    auto handled = [](const Seen&) { return std::string(); };
    // The order matters, because rows build on each other. Select all gives Copy its text and Copy
    // gives Paste its text; 292 pauses what 297 resumes; 314 starts a recording, 315 pauses it and
    // the second 314 ends it and reads the file. Disconnect and the new connection stand last,
    // since the rows before them need the line.
    const std::vector<Row> rows = {
        // File.
        {200, none, asks("You are currently connected to")},
        {201, none, asks("You are currently connected to")},
        {202, [] { PREFERIO_SetOption(TNOPT_MODIFIED); },
         holds([&] { return !option(TNOPT_MODIFIED) && tvtest::ReadHostFile(tvtest::DriveC() + "/WIRE.CFG").find("[Window]") != std::string::npos; }, "saved")},
        {203, none, opens("Save Configuration File As...")},
        {205, none, opens("Capture incoming data to file")},
        {206, none, opens("Capture incoming data to file")},
        // What the printer commands print needs a print queue: the printer
        // tests check it; here they reach the printer's handler.
        {207, none, handled},
        {208, none, handled},
        {209, none, handled},
        {210, none, handled},
        {211, none, opens("Send File")},
        {212, none, opens("Receive File")},
        {204, none, asks("You are currently connected to")},
        // Edit.
        {229, none, holds([&] { return TNAPP_HasSelection(frame->m_wndSplit); }, "a selection")},
        {220, none, holds([] { return ::IsClipboardFormatAvailable(CF_TEXT) != 0; }, "text on the clipboard")},
        {221, none, sends("login:")},
        {232, none, opens("Options")},
        {225, [&] { count = history(); }, holds([&] { return history() > count && !ScreenHas(frame, "login:"); }, "the page cleared into the history")},
        {228, [&] { Feed("page line"); count = history(); }, holds([&] { return history() > count && !ScreenHas(frame, "page line"); }, "the screen in the history")},
        {230, none, holds([&] { return TNAPP_HasSelection(frame->m_wndSplit); }, "a selection")},
        {231, none, holds([&] { return TNAPP_HasSelection(frame->m_wndSplit); }, "a selection")},
        {226, [] { Feed("\033[?6h"); }, holds([] { return (g_pCurrentEmulator->Modes(0) & MODE_DECOM) == 0; }, "origin mode reset")},
        {227, [&] { drive.AnswerMessageBoxesWith(IDOK); }, holds([&] { drive.AnswerMessageBoxesWith(IDNO); return history() == 0; }, "the history emptied")},
        {308, [&] { before = setting(24); }, holds([&] { return setting(24) != before; }, "setting 24 toggled")},
        {309, [&] { before = setting(37); }, holds([&] { return setting(37) != before; }, "setting 37 toggled")},
        {340, none, opens("Session Title")},
        // Session popups.
        {290, none, sends("\xFF\xF6")},
        {291, none, sends("\xFF\xF3")},
        {296, none, sends("\xFF\xF3")},
        {292, none, holds([&] { return state(TNS_PAUSED); }, "paused")},
        {297, none, holds([&] { return !state(TNS_PAUSED); }, "resumed")},
        {295, none, holds([&] { return state(TNS_HANGUP); }, "hang-up sent")},
        {401, none, sends("\xFF\xFE\x03")},
        {298, [&] { before = state(TNS_NVTMODE); }, holds([&] { return state(TNS_NVTMODE) != (before != 0); }, "NVT mode toggled")},
        {400, [&] { before = option(TNOPT_BINARY); }, holds([&] { return option(TNOPT_BINARY) != (before != 0); }, "binary toggled")},
        {402, [&] { before = TNAPP_IsOffLine(); }, holds([&] { return TNAPP_IsOffLine() != (before != 0); }, "on line toggled")},
        // Script.
        {310, none, [&](const Seen&) { return PumpUntil([&] { return tvtest::ReadHostFile(started).find("EDITOR.SH \n") != std::string::npos; }, 3000) ? "" : "the editor did not start: " + tvtest::ReadHostFile(started); }},
        {311, none, opens("Open Script File")},
        {312, none, opens("Open Script File")},
        {313, [&] { before = setting(64); }, holds([&] { return setting(64) != before; }, "debug mode toggled")},
        {314, none, holds([&] { return TN_GetSession()->recording != 0; }, "recording")},
        {317, none, handled},
        {315, none, holds([&] { return MenuText(315) == "&Resume"; }, "recording paused")},
        {314, [&] { recorded = TN_GetSession()->recordingFile; },
         [&](const Seen&) { return TN_GetSession()->recording == 0 && WindowsFileText(recorded).find("wait ") != std::string::npos ? "" : "recording " + recorded + ": " + WindowsFileText(recorded); }},
        // View.
        {263, none, opens("Font")},
        {262, none, opens("Colors")},
        {266, [&] { before = option(TNOPT_SMARTBUTTONS); }, holds([&] { return option(TNOPT_SMARTBUTTONS) != (before != 0); }, "smart buttons toggled")},
        {265, [&] { before = option(TNOPT_TOOLBAR); }, holds([&] { return option(TNOPT_TOOLBAR) != (before != 0); }, "tool bar toggled")},
        {267, [&] { before = option(TNOPT_STATUSBAR); }, holds([&] { return option(TNOPT_STATUSBAR) != (before != 0); }, "status bar toggled")},
        {269, [&] { const DWORD off = 0; PORTING_SetSetting(28, &off); frame->SetWindowPos(nullptr, 50, 50, 300, 200, SWP_NOZORDER); },
         holds([&] { CRect r; frame->GetWindowRect(&r); return r.left == 0 && r.top == 0 && r.Width() > 300; }, "fitted to the terminal")},
        {264, none, opens("Log - Telnet")},
        {277, none, opens("Open Log File")},
        // Settings.
        {280, none, opens("Terminal Preferences")},
        {281, none, opens("Asynchronous Communications Settings")},
        {282, none, opens("Modem on COM1")},
        {283, none, opens("History Settings")},
        {284, none, opens("Advanced Printer Settings")},
        {286, none, opens("Telnet")},
        {287, none, opens("Send File")},
        {288, none, opens("Receive File")},
        {275, none, opens("International Settings")},
        {268, none, holds([] { return KEYBOARD_ConfigWindow() == nullptr; }, "the key-map window closed (2601)")},
        {273, none, opens("Button Pad Configuration")},
        {279, none, opens("Menu Customization")},
        {350, none, asks("By restoring the default settings")},
        {351, none, opens("Toolbar Tips")},
        {270, none, opens("Connection Profile")},
        // Help.
        {300, none, asks("cannot be opened")},
        {302, none, holds([&] { return PumpUntil([&] { return tvtest::ReadHostFile(started).find("DIAG.SH 127.0.0.1") != std::string::npos; }, 3000); }, "the diagnose tool started")},
        {304, none, holds([] { return PTRSDEFS_Module(TVLIBID_SERIALDIAG) != nullptr; }, "the diagnosis library bound")},
        {301, none, opens("About")},
        // Soft keys.
        // The soft-key groups, with the bar an emulation shows.
        {701, [&] { frame->ShowSoftKeys(1); }, holds([&] { return (setting(70) & 0xFF) == 1; }, "group 1")},
        {702, none, holds([&] { return (setting(70) & 0xFF) == 2; }, "group 2")},
        {703, none, holds([&] { return (setting(70) & 0xFF) == 3; }, "group 3")},
        {704, none, holds([&] { return (setting(70) & 0xFF) == 4; }, "group 4")},
        {700, none, holds([&] { return (setting(70) & 0xFF) == 0; }, "no group")},
        // Dropped file, then the end of the connection and a new one.
        {600, [&] {
             // The transfer block exists only once the library is bound, so this comes before the
             // protocol is chosen. ASCII is chosen because the check looks for the file name in
             // that protocol's part of the block.
             ASSERT_TRUE(TN_BindTransferLibrary(w));
             TN_GetSession()->transfer->handle->SProtocol = AFT_PROTO_ASCII;
             lstrcpynA(TN_DroppedFile(), "C:\\DROPPED.TXT", 260);
         },
         // The file went into the send protocol's block and Send File took
         // it from there without asking for one.
         [&](const Seen& s) {
             // Four things must hold together: the name reached the protocol's block, the
             // pending-drop flag is off, no file dialog opened and the dropped name was used up.
             return std::string(TN_GetSession()->transfer->handle->Ascii.SFile) == "C:\\DROPPED.TXT" &&
                            !state(TNS_SENDDROPPED) && !s.Opened("Send File") && TN_DroppedFile()[0] == '\0'
                        ? ""
                        : "the dropped file was not sent";
         }},
        {251, [&] { accept_ = "Disconnect"; }, [&](const Seen& s) { accept_.clear(); return s.Opened("Disconnect  ") && !state(TNS_CONNECTED) ? "" : "not disconnected through its dialog"; }},
        {250, [] { PREFERIO_ClearOption(TNOPT_CONNECTNOW); }, opens("Connection Dialog")},
    };
    std::set<UINT> tabled;
    // The nine recent scripts have no rows of their own but are run separately below, so their ids
    // are added by hand.
    for (const Row& r : rows) tabled.insert(r.id);
    for (UINT n = 319; n <= 327; ++n) tabled.insert(n);
    // The links library's own items (10000-20000) are its to answer: each
    // is offered to it before the frame sees it.
    using OfferCount = int(WINAPI*)();
    auto offers = reinterpret_cast<OfferCount>(
        ::GetProcAddress(::GetModuleHandleA("tvzephlo.dll"), "ZEPHLO_GetOfferCount"));
    for (UINT id : FrameCommandIds(frame)) {
        // A links item passes when the library's count of offers goes up while the command is
        // sent. The library is required only if such an item is really in the menus.
        if (id >= 10000 && id <= 20000) {
            ASSERT_NE(offers, nullptr);
            const int offered = offers();
            frame->SendMessage(WM_COMMAND, id, 0);
            EXPECT_GT(offers(), offered) << "links item " << id << " was not offered to the links library";
            continue;
        }
        EXPECT_EQ(tabled.count(id), 1u) << "command " << id << " has no row";
    }

    // Clears the list of unhandled commands first, so that an entry found at the end belongs to
    // this one. The set-up comes before the check for a grey item, because it may change the state
    // that enables the command.
    auto run = [&](UINT id, const std::function<void()>& setUp, const std::function<std::string(const Seen&)>& check) {
        MAINFRM_UnhandledCommands().clear();
        setUp();
        EXPECT_TRUE(MAINFRM_CommandState(id, MAINFRM_GatherUpdateInput()).enabled) << "command " << id << " is grey";
        const Seen seen = RunCommand(id);
        // Called exactly once for each run, as some checks also put things back, such as the
        // standing answer to message boxes or the title to accept.
        const std::string failure = check(seen);
        EXPECT_EQ(failure, "") << "command " << id << ": " << seen.Said();
        EXPECT_TRUE(MAINFRM_UnhandledCommands().empty()) << "command " << id << " reached no handler";
    };
    for (const Row& r : rows) {
        // Disconnect ends the line the scripts send on, so they go just before it. Script command
        // 319 must send "script1" and 327 "script9", which is the id less 318.
        if (r.id == 251) {
            // The recent scripts run while still connected.
            for (UINT n = 319; n <= 327; ++n)
                run(n, none, sends("script" + std::to_string(n - 318)));
        }
        run(r.id, r.setUp, r.check);
    }
}

}  // namespace
