// The session connects for real: against the Telnet server on loopback it
// logs in by itself from the profile's prompts, works as a terminal and
// follows the host's close back to the Connect item.
#include "testframe.h"

#include "keyboard.h"
#include "keymaps.h"
#include "tndebug.h"
#include "tnstrings.h"

#include "peer/peers.h"
#include "sessionpeers.h"

#include <sys/stat.h>

#include <tvcore32.h>

namespace {

// Runs the session against a real Telnet server whose login program is a shell script. A test
// calls UseProfile before TN_Connect; Recorded then waits until the script has both user and
// password, which also means that the host's shell comes next. LogInAndWork and ExitTearsDown
// check the working terminal and the state after the host's close. Without the server program the
// tests are skipped.
class TelnetConnect : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (!peers::IsExecutable(peers::TelnetServer::kProgram))
            GTEST_SKIP() << "no Telnet server: " << peers::TelnetServer::kProgram
                         << " is missing (Debian package inetutils-telnetd, tools/setup installs it)";
        // Each test's login program records into a file of its own.
        static int run;
        // The counter is static and goes on from test to test, giving login-input-1, then
        // login-input-2, so no test can take an earlier login's record for its own.
        record = tvtest::SandboxDir() + "/login-input-" + std::to_string(++run);
        const std::string login = tvtest::SandboxDir() + "/login.sh";
        // Prints the prompts the profile waits for, records the two lines it reads, and becomes an
        // interactive shell. Echo is off while the password is read, so the terminal does not send
        // it back. Because exec replaces the script, leaving that shell ends the login program
        // itself.
        tvtest::WriteHostFile(login,
                              "#!/bin/sh\n"
                              "printf 'localhost login: '\n"
                              "read user\n"
                              "stty -echo\n"
                              "printf 'Password: '\n"
                              "read pass\n"
                              "stty echo\n"
                              "printf '\\r\\n'\n"
                              "printf '%s\\n%s\\n' \"$user\" \"$pass\" > " +
                                  record +
                                  "\n"
                                  "PS1='$ ' exec /bin/sh -i\n");
        // The script needs its execute bit before the server can run it as the login program.
        ASSERT_EQ(chmod(login.c_str(), 0755), 0);
        ASSERT_TRUE(server.Start(login));
    }

    // The settings a profile with user, password and prompts leaves.
    void UseProfile(bool async) {
        // With WSAAsyncConnection=no the line is up when TN_Connect returns. Without that key
        // TN_Connect returns while the connect is still pending.
        UseConfigFile("TELNET.CFG", async ? "[Connection]\r\n" : "[Connection]\r\nWSAAsyncConnection=no\r\n");
        SetInt(TNSET_CONNECTIONTYPE, 1);
        SetText(TNSET_HOST, "127.0.0.1");
        SetInt(TNSET_PORT, server.port());
        SetText(TNSET_TERMINALREPLY, "vt100");
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        SetText(TNSET_USER, "tester");
        // The setting takes the password in the form tv_code returns, while the login script must
        // still receive plain s3cret.
        SetText(TNSET_PASSWORD, tv_code(0, "s3cret"));
        TNPROFILETEXTS& texts = PORTING_ProfileTexts();
        // Part of the line is enough: "login:" is found within the script's "localhost login: ".
        lstrcpynA(texts.loginPrompt, "login:", sizeof texts.loginPrompt);
        lstrcpynA(texts.passwordPrompt, "Password:", sizeof texts.passwordPrompt);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
    }

    // Pumps until the record holds two line ends, one behind the user and one behind the password.
    // With no line end yet, find gives npos, npos + 1 wraps to 0, and the second search finds
    // nothing either. If the wait runs out, the incomplete text is returned and a comparison with
    // it fails.
    std::string Recorded() {
        std::string text;
        Pump([&] {
            text = tvtest::ReadHostFile(record);
            return text.find('\n', text.find('\n') + 1) != std::string::npos;
        });
        return text;
    }

    void LogInAndWork() {
        EXPECT_EQ(Recorded(), "tester\ns3cret\n") << "the login program gets the user and the unscrambled password";
        ASSERT_TRUE(Connected());
        // The shell expands $TERM, so the echoed command line can't satisfy the search for
        // T=vt100. stty prints rows before columns; "24 80" shows that the window size reached the
        // host.
        const std::string command = "echo T=$TERM; stty size\r\n";
        ASSERT_EQ(TN_SendToHost(window, reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size())),
                  static_cast<int>(command.size()));
        EXPECT_TRUE(Pump([&] { return ScreenHas("T=vt100") && ScreenHas("24 80"); })) << TNEMU_ScreenText();
    }

    // Ends the shell on the host, so the teardown is set off by the host's close and not by
    // TN_Disconnect.
    void ExitTearsDown() {
        const std::string command = "exit\r\n";
        TN_SendToHost(window, reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()));
        // Waits for both, the line being down and the session holding no connection, before the
        // menus are looked at.
        ASSERT_TRUE(Pump([&] { return !Connected() && session->connection == nullptr; })) << TNEMU_ScreenText();
        EXPECT_TRUE(FileMenuHas(IDM_CONNECT));
        EXPECT_FALSE(FileMenuHas(IDM_DISCONNECT));
        // The session menu sat at index 3, where the synchronous test finds it, so three menus
        // remain without it.
        EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 3) << "the session menu is gone";
        EXPECT_FALSE(TNEMU_Exists());
    }

    peers::TelnetServer server;
    std::string record;
};

TEST_F(TelnetConnect, SynchronousConnectLogsInWorksAndFollowsTheHostsClose) {
    UseProfile(false);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    ASSERT_TRUE(Connected()) << "a synchronous connect is up when it returns";
    EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
    EXPECT_EQ(PopupText(3), "Sessio&n");
    EXPECT_EQ(Items(Popup(3)), (std::vector<UINT>{290, 291, 292, 401, 400, 402}));
    LogInAndWork();
    ExitTearsDown();
}

TEST_F(TelnetConnect, AsynchronousConnectTurnsConnectIntoAbortThenDisconnect) {
    UseProfile(true);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    // No messages are pumped between TN_Connect and these checks, so they see the state in which
    // the call returned.
    EXPECT_TRUE(FileMenuHas(IDM_ABORT)) << "pending: the item is Abort";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTPENDING), 1u);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTPENDING), 0u);
    LogInAndWork();
    ExitTearsDown();
}

// The host writes far more than the connection's rings hold and closes
// while most of it still waits to be read: the session disconnects and
// nothing is left marked as waiting, which would keep the frame's idle
// read re-posting itself for a connection that is gone.
TEST_F(TelnetConnect, HostClosingMidBurstEndsTheSessionWithNoDataLeftWaiting) {
    UseProfile(false);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    // Waits for the login to be over, so that the command goes to the shell and is not read as
    // user or password.
    Recorded();
    ASSERT_TRUE(Connected());
    // head ends the burst at 4,000,000 bytes. The exit stands on the same line, so the shell
    // closes right behind the output without waiting for more input.
    const std::string command = "yes 'a burst of host output 0123456789' | head -c 4000000; exit\r\n";
    TN_SendToHost(window, reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()));
    ASSERT_TRUE(Pump([&] { return !Connected() && session->connection == nullptr; }, 60)) << TNEMU_ScreenText();
    // Gives the idle work one more turn after the close; both flags must be clear after it as
    // well.
    drive.Idle();
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_DATAWAITING), 0u);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_READING), 0u);
    EXPECT_TRUE(FileMenuHas(IDM_CONNECT));
    EXPECT_FALSE(TNEMU_Exists());
}

TEST_F(TelnetConnect, HostCloseUnderExitOnDisconnectPostsExitWithoutQuestions) {
    UseProfile(false);
    PREFERIO_SetOption(TNOPT_EXITONDISCONNECT);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    Recorded();
    const std::string command = "exit\r\n";
    TN_SendToHost(window, reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()));
    // The host's close merely asks for the exit. The test then calls TN_EndSession itself, to see
    // that quietClose keeps the save question away.
    ASSERT_TRUE(Pump([&] { return TheFrameLog().exits > 0; }));
    EXPECT_EQ(session->quietClose, 1);
    EXPECT_EQ(TN_EndSession(window), 1);
    EXPECT_EQ(frame.saveQuestions, 0) << "a quiet close asks nothing";
}

}  // namespace

namespace {

TEST_F(TelnetConnect, TraceToFileHoldsTheConnectAndTheHostsCloseButNeverThePassword) {
    UseProfile(false);
    const std::string traceFile = tvtest::DriveC() + "/TEST/trace.log";
    const std::string connectionLog = tvtest::DriveC() + "/TEST/conn.log";
    // What this test reads back is only what it wrote: a file of the same
    // name in any case would take the trace.
    DeleteFileA("C:\\TEST\\trace.log");
    DeleteFileA("C:\\TEST\\conn.log");
    // Log and trace are set up before TN_Connect. The password is sent during the login, and if
    // that went unrecorded, finding no password in the files would prove nothing.
    lstrcpynA(session->logFile, "C:\\TEST\\conn.log", sizeof session->logFile);
    TNDEBUG_StartTrace(window, "C:\\TEST\\trace.log");
    ASSERT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRACE), 1u);
    ASSERT_NE(session->traceWindow, nullptr);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    // Proves that the password did go over the line, so its absence from the trace can't be due to
    // a login that failed.
    EXPECT_EQ(Recorded(), "tester\ns3cret\n");
    ExitTearsDown();
    // Window and trace are ended before the files are read, so the checks see the finished text.
    DestroyWindow(session->traceWindow);
    TNDEBUG_StopTrace(window);

    const std::string trace = tvtest::ReadHostFile(traceFile);
    EXPECT_NE(trace.find("] Connecting to 127.0.0.1 on port " + std::to_string(server.port())), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("] Host requested disconnection."), std::string::npos) << trace;
    EXPECT_NE(trace.find("] Disconnecting"), std::string::npos) << trace;
    // The connection's own log lines (its packets) come into the trace too.
    EXPECT_NE(trace.find("Packet Length"), std::string::npos) << trace;
    EXPECT_NE(trace.find("tester"), std::string::npos) << "the user is traced as sent";
    EXPECT_EQ(trace.find("s3cret"), std::string::npos) << "the password never reaches the trace";
    EXPECT_EQ(tvtest::ReadHostFile(connectionLog).find("s3cret"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TelnetConnect, DisconnectScriptRunsThePlayerWhoseCommandClosesTheLine) {
    UseProfile(false);
    // The blank in the folder name is deliberate: the script's path must reach the player as one
    // argument.
    const std::string folder = tvtest::SandboxDir() + "/a b";
    const std::string script = folder + "/x.scr";
    tvtest::WriteHostFile(script, "' a script\n");
    lstrcpynA(PORTING_ProfileTexts().logoutScript, script.c_str(), sizeof PORTING_ProfileTexts().logoutScript);
    char program[260] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string helper = program;
    // Keeps the test program's folder up to its last slash or backslash and puts the helper's name
    // behind it. Were there neither, npos + 1 would wrap to 0 and leave the bare name.
    helper = helper.substr(0, helper.find_last_of("\\/") + 1) + "ipc-helper";
    const std::string argsFile = tvtest::SandboxDir() + "/player.args";
    // Tells the helper through its environment where to record its arguments; the file is read
    // back at the end.
    setenv("IPC_HELPER_ARGS", argsFile.c_str(), 1);
    PREFERIO_WriteProfileString(TN_FindString(3229), TN_FindString(3231), (helper + " -T20000").c_str());
    frame.startPrograms = true;
    lstrcpynA(TN_SessionShortName(), "AC", 80);

    ASSERT_EQ(TN_Connect(window, 0), 1);
    EXPECT_EQ(Recorded(), "tester\ns3cret\n");
    // Set once more after the connect, as the -sAC expected among the player's arguments depends
    // on it.
    lstrcpynA(TN_SessionShortName(), "AC", 80);
    // The disconnect takes two steps. This call starts the player, raises TNS_DISCONNECTSCRIPT and
    // returns 0 with the line still up; the command the player sends later closes the line and
    // clears the flag.
    EXPECT_EQ(TN_Disconnect(window, 1, 0), 0) << "the first call only starts the player";
    EXPECT_TRUE(Connected()) << "the line stays up while the script runs";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_DISCONNECTSCRIPT), 1u);
    ASSERT_EQ(frame.started.size(), 1u);

    // The player sends command 25213 when its script has ended.
    ASSERT_TRUE(Pump([&] { return !Connected(); }, 30));
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_DISCONNECTSCRIPT), 0u);
    std::string args = tvtest::ReadHostFile(argsFile);
    // The arguments are recorded one to a line, so a path split at its blank would spoil the last
    // line. The window is expected as the low 32 bits of its handle. Only the end is compared,
    // which leaves the configured arguments in front of it out.
    const std::string tail = "-W" + std::to_string(reinterpret_cast<DWORD_PTR>(window) & 0xFFFFFFFFu) +
                             "\n-M25213\n-sAC\n" + script + "\n";
    // Guards the substr below: with a shorter text the unsigned difference would wrap to a huge
    // position and substr would throw.
    ASSERT_GE(args.size(), tail.size()) << args;
    EXPECT_EQ(args.substr(args.size() - tail.size()), tail) << args;
}

TEST(ScriptRunner, QuotingKeepsEveryWordWhole) {
    EXPECT_EQ(TN_QuoteCommandLine({"TVPLAYER.EXE", "-I", "-eTelnet", "-W12", "C:\\a b\\x.scr"}),
              "TVPLAYER.EXE -I -eTelnet -W12 \"C:\\a b\\x.scr\"");
    EXPECT_EQ(TN_QuoteCommandLine({"say \"hi\"", "end\\ ", "-s"}), "\"say \\\"hi\\\"\" \"end\\ \" -s");
    EXPECT_EQ(TN_QuoteCommandLine({"", "x"}), "\"\" x");
}

}  // namespace

namespace {

TEST_F(TelnetConnect, ResizedTerminalTellsTheHostItsNewSize) {
    UseProfile(false);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    EXPECT_EQ(Recorded(), "tester\ns3cret\n");
    // The host switches the terminal to 132 columns.
    const std::string wide = "\x1b[?3h";
    // Fed straight to the emulation, as if it had come from the host. This bypasses the
    // connection, so the host's own idea of the size is still the old one.
    TNEMU_FeedChunk(reinterpret_cast<const BYTE*>(wide.data()), static_cast<int>(wide.size()));
    ASSERT_EQ(EMINIT_GetColumns(), 132);
    // Reports the new width to the host. The stty that follows asks the host's side and can say
    // 132 only if this report arrived.
    TN_SendWindowSize(window);
    const std::string command = "stty size\r\n";
    TN_SendToHost(window, reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()));
    EXPECT_TRUE(Pump([&] { return ScreenHas("24 132"); })) << TNEMU_ScreenText();
}

}  // namespace

namespace {

TEST_F(TelnetConnect, CommandLineHostAndPortConnectAtOnce) {
    // This profile does not turn asynchronous connecting off, so the line may still be pending
    // when TN_Connect returns; the test therefore pumps until the line is up and the prompt is on
    // the screen.
    UseConfigFile("TELNET.CFG", "[TELNET]\r\nEmulation=VT100\r\n");
    const std::string line = "127.0.0.1 " + std::to_string(server.port());
    ASSERT_EQ(TNINIT_StartSession(window, session, line.c_str()), 1);
    ASSERT_EQ(TN_Connect(window, 0), 1) << "no connection dialog: the host is given";
    ASSERT_TRUE(Pump([&] { return Connected() && ScreenHas("localhost login:"); })) << TNEMU_ScreenText();
    EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
    // No Pump stands between this call and the checks below, so the disconnect must be complete
    // when it returns.
    EXPECT_EQ(TN_Disconnect(window, 0, 1), 1);
    EXPECT_FALSE(Connected());
    EXPECT_TRUE(FileMenuHas(IDM_CONNECT));
}

}  // namespace

namespace {

// No terminal reply configured (a first start without a configuration
// file): the host still learns a terminal type, the emulation's name.
TEST_F(TelnetConnect, AnEmptyTerminalReplyAnswersTheEmulationsName) {
    UseProfile(false);
    SetText(TNSET_TERMINALREPLY, "");
    const int vt220 = EMU_VT220;
    PORTING_SetSetting(TNSET_EMULATION, &vt220);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    EXPECT_EQ(Recorded(), "tester\ns3cret\n");
    // The full stop behind $TERM closes the match: a longer name that merely begins with vt220
    // would not pass.
    const std::string command = "echo T=$TERM.\r\n";
    TN_SendToHost(window, reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()));
    EXPECT_TRUE(Pump([&] { return ScreenHas("T=vt220."); })) << TNEMU_ScreenText();
    // Starts as "x", so an empty text afterwards proves that the read wrote to the buffer.
    char reply[64] = "x";
    PORTING_GetSetting(TNSET_TERMINALREPLY, reply);
    EXPECT_STREQ(reply, "") << "the stored setting stays as configured";
}

}  // namespace

namespace {

// Telnet's command bytes. IAC opens each command, and SB and SE enclose a subnegotiation.
constexpr char kIAC = '\xff', kWILL = '\xfb', kWONT = '\xfc', kDO = '\xfd', kDONT = '\xfe', kSB = '\xfa', kSE = '\xf0';
// Cmd(kWILL, 24) gives the three bytes FF FB 18.
std::string Cmd(char verb, char option) { return std::string{kIAC, verb, option}; }

// Uses a scripted peer in place of a real server, so a test chooses each negotiation byte the
// client gets and can look at the raw bytes it sends back. The connect is synchronous, so the line
// is up before the first Send.
class LineModeRequests : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(host.Start());
        UseConfigFile("TELNET.CFG", "[Connection]\r\nWSAAsyncConnection=no\r\n");
        SetInt(TNSET_CONNECTIONTYPE, 1);
        SetText(TNSET_HOST, "127.0.0.1");
        SetInt(TNSET_PORT, host.port());
        SetText(TNSET_TERMINALREPLY, "vt100");
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        PREFERIO_SetOption(TNOPT_LINEMODE);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
    }

    // True once the client has sent `bytes` after what it had sent before.
    bool Sends(const std::string& bytes, std::size_t after = 0) {
        // Searches all that was received from the offset on. Bytes the client had sent earlier can
        // match as well, so a test waiting for a repeat must pass the size received before it.
        return Pump([&] { return host.Received().find(bytes, after) != std::string::npos; }, 5);
    }

    // Finds the function by name in the loaded library at run time. -1 means that it was not found
    // and stays distinct from 0, a clear flag.
    int Held() {
        using IsFlag = int (*)(DWORD, WORD);
        auto isFlag = reinterpret_cast<IsFlag>(GetProcAddress(GetModuleHandleA("TVCONNAPI.DLL"), "CONNIsFlag"));
        return isFlag ? isFlag(TN_ConnectionId(), CONNF_HOLD_ANSWERS) : -1;
    }

    peers::ScriptedHost host;
};

// With the line-mode option, the terminal-type reply asks the host to stop
// echoing and to send go-aheads again, and the answers to the host's
// replies are held. Once the host has replied to both requests the hold
// ends: later negotiation is answered on the wire again.
TEST_F(LineModeRequests, HoldEndsOnceTheHostRepliedToEachRequest) {
    ASSERT_EQ(TN_Connect(window, 0), 1);
    // Offers echo (1) and suppressed go-aheads (3) and asks for the terminal type (24). The client
    // first accepts the echo with DO 1, which its later DONT 1 takes back.
    host.Send(Cmd(kWILL, 1) + Cmd(kWILL, 3) + Cmd(kDO, 24));
    ASSERT_TRUE(Sends(Cmd(kWILL, 24))) << "the client takes part in terminal types";
    ASSERT_TRUE(Sends(Cmd(kDO, 1)));
    // Subnegotiation of option 24 with code 1, SEND, asks for the terminal's name. The client's
    // reply carries code 0, IS, and then vt100.
    host.Send(std::string{kIAC, kSB, 24, 1, kIAC, kSE});
    // Searched as one string, so DONT 1 must follow DONT 3 directly.
    ASSERT_TRUE(Sends(Cmd(kDONT, 3) + Cmd(kDONT, 1)));
    ASSERT_TRUE(Sends(std::string{kIAC, kSB, 24, 0} + "vt100" + std::string{kIAC, kSE}));
    EXPECT_NE(Held(), 0);
    EXPECT_EQ(*TN_NegotiationCounter(), 2u) << "one count per request sent";

    // The host agrees; the machine's answers to these replies are held.
    std::size_t before = host.Received().size();
    // Each WONT settles one of the two requests, so the counter goes from 2 to 0, and the hold
    // must end with it.
    host.Send(Cmd(kWONT, 3) + Cmd(kWONT, 1));
    EXPECT_TRUE(Pump([&] { return *TN_NegotiationCounter() == 0 && Held() == 0; }, 5))
        << "requests still counted: " << *TN_NegotiationCounter() << ", hold " << Held();
    // Any command would begin with IAC, so finding none behind the offset means that neither WONT
    // was answered.
    EXPECT_EQ(host.Received().find(kIAC, before), std::string::npos) << "the replies were not answered again";

    // The host offers to echo again: the answer goes on the wire.
    before = host.Received().size();
    host.Send(Cmd(kWILL, 1));
    // The client already sent the same DO 1 near the start; the offset keeps that one from
    // satisfying the check.
    EXPECT_TRUE(Sends(Cmd(kDO, 1), before)) << "answers are no longer held";
}

}  // namespace

namespace {

// What the current key map answers for a key code (scan code and modifier
// bits), empty when it names nothing.
std::string KeyText(DWORD code) {
    // The map record is shared with the keyboard code. Its definition pointer is turned to a local
    // buffer for the query and put back before returning, or the record would go on pointing into
    // a dead stack frame.
    KMMAP* map = KEYBOARD_MapRecord();
    char text[KM_DEFINITION_SIZE] = {};
    CHAR* const held = map->definition;
    map->definition = text;
    map->keyCode = code;
    const bool named = KM_QryMapTermKey(map) != 0;
    map->definition = held;
    // Takes the length from the record and not from a terminator, so a definition may hold zero
    // bytes.
    return named ? std::string(text, map->definitionLength) : std::string();
}

// Scan code 0x0E is BackSpace; the left Shift is added as a modifier bit.
constexpr DWORD kShiftBackspace = 0x0E | KMKEY_LSHIFT;

TEST_F(TelnetConnect, KeysAWyseHostProgramsLastOneSessionAndNeverReachTheMapFile) {
    UseProfile(false);
    const int wyse60 = EMU_WYSE60;
    PORTING_SetSetting(TNSET_EMULATION, &wyse60);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    KEYBOARD_Init(window);
    // The map is loaded after the emulation was set to WYSE60, and the next check confirms that
    // its kind follows from that.
    KEYBOARD_LoadMapFile(window);
    char name[12];
    ASSERT_EQ(KEYBOARD_GetMapKind(window, name), KBKIND_WYSE);
    ASSERT_EQ(KeyText(0x0E), "\b");
    // Both keys start out alike, so a difference seen later must come from the host's program.
    ASSERT_EQ(KeyText(kShiftBackspace), "\b");
    // The host's ESC Z redefines the shifted BackSpace.
    const std::string program = "\x1bZ1'rm -rf ~\r\x7f";
    // The 0x7F ends the definition. The carriage return before it belongs to the text, as the
    // expected value shows.
    TNEMU_FeedChunk(reinterpret_cast<const BYTE*>(program.data()), static_cast<int>(program.size()));
    EXPECT_EQ(KeyText(kShiftBackspace), "rm -rf ~\r");
    // Saving the user's map writes the map's own rows only.
    KMMAP* map = KEYBOARD_MapRecord();
    const std::string file = tvtest::SandboxDir() + "/saved.kbd";
    // The save goes to the file named in the record, so that name is turned to the sandbox first.
    lstrcpynA(map->mapFile, file.c_str(), sizeof map->mapFile);
    ASSERT_EQ(KM_SaveMap(map), 1);
    EXPECT_EQ(tvtest::ReadHostFile(file).find("rm -rf"), std::string::npos);
    // The disconnect forgets it.
    EXPECT_EQ(TN_Disconnect(window, 0, 1), 1);
    // Back to the value checked before the host's program, with no map loaded again in between by
    // the test.
    EXPECT_EQ(KeyText(kShiftBackspace), "\b");
}

}  // namespace
