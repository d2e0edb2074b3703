// Transfers the host starts: the session watches what telnetd's shell
// prints for a Zmodem or Kermit start and runs the real transfer library
// against lrzsz and C-Kermit on the host; files compared by SHA-256.
#include "testframe.h"

#include "aftbind.h"
#include "tnconnlib.h"
#include "tnxfer.h"

#include "peer/peers.h"

#include <tvasciiapi.h>
#include <tvipc.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace {

// Keeps the first 64 characters of sha256sum's output, the digest in hex, and drops the file name
// after it. A missing file gives an empty string, as its error text is discarded. The path is put
// in single quotes for the shell, so it must not contain one.
std::string Sha256(const std::string& path) {
    FILE* p = popen(("/usr/bin/sha256sum '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return {};
    char buf[65] = {};
    const size_t n = fread(buf, 1, 64, p);
    pclose(p);
    return std::string(buf, n);
}

// The same size and seed give the same bytes. They run over the full byte range, so control
// characters have to survive the transfer too.
void MakeFile(const std::string& path, size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(size, 0);
    for (char& c : data) c = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A missing file gives -1, which equals no expected size, so a test can poll this before the file
// exists.
long long SizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct HostStart {
    const char* name;
    const char* program;  // the host's program, run in its folder
    bool hostSends;       // the host sends (we receive), else it receives
    const char* prefix;   // the transfer library's key prefix
    WORD maskBit;         // the session's host-initiated mask
};

// Tests pick these rows by position, so the order matters: 0 and 2 send from the host, 1 and 3
// receive there. Each row has a mask bit of its own.
constexpr HostStart kStarts[] = {
    {"zmodem-host-sends", "/usr/bin/sz -b --", true, "Zmodem", 0x2},
    {"zmodem-host-receives", "/usr/bin/rz -b", false, "Zmodem", 0x1},
    {"kermit-host-sends", "/usr/bin/kermit -i -s", true, "Kermit", 0x8},
    {"kermit-host-receives", "/usr/bin/kermit -i -r", false, "Kermit", 0x4},
};

class HostTransfer : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (!peers::IsExecutable(peers::TelnetServer::kProgram) || !peers::IsExecutable("/usr/bin/sz") ||
            !peers::IsExecutable("/usr/bin/kermit"))
            GTEST_SKIP() << "telnetd, lrzsz or ckermit missing (tools/setup installs them)";
        // The counter gives each set-up a fresh folder, so a file left by an earlier test cannot
        // pass for a result. "in" is the session's side and "out" the host's.
        dir = tvtest::SandboxDir() + "/xfer" + std::to_string(++run);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/in").c_str(), 0755);
        mkdir((dir + "/out").c_str(), 0755);
    }

    // The host waits for our "go" line, then runs `command` in its folder
    // and says lrzsz's closing word again a few times, as telnetd drops
    // what a program wrote just before it flushed its terminal.
    void Connect(const HostStart& start, const std::string& file, bool allowed, const std::string& folder_ = "") {
        const std::string login = dir + "/login.sh";
        const std::string folder = folder_.empty() ? dir + "/out" : folder_;
        // Only a sender is given the file's name; a receiver learns it from the protocol.
        const std::string command = std::string(start.program) + (start.hostSends ? " " + file : "");
        // head takes exactly the three bytes of "go" and its carriage return, and raw mode hands
        // them over unchanged without waiting for a line feed. The `&&` keeps the transfer program
        // from running in the wrong folder if the cd fails.
        tvtest::WriteHostFile(login, "#!/bin/sh\nstty raw -echo\nhead -c 3 >/dev/null\ncd '" + folder + "' && " +
                                         command + "; for i in 1 2 3 4 5 6; do sleep 0.5; printf OO; done\nsleep 2\n");
        ASSERT_EQ(chmod(login.c_str(), 0755), 0);
        ASSERT_TRUE(server.Start(login));
        const std::string yesNo = allowed ? "Yes" : "No";
        const std::string p = start.prefix;
        const std::string kermitHost = std::string(start.prefix) == "Kermit" ? "Kermit" : "ZModem";
        // Directions in the keys are the session's, not the host's. For the first row this writes
        // ZmodemRFile, ZmodemSFile and ZModemRHostInitiated, with a capital M in the last only,
        // which is why that prefix is worked out separately.
        UseConfigFile("XFER.CFG", ("[Connection]\r\nWSAAsyncConnection=no\r\n[FileTransfer]\r\n" + p + "RFile=" +
                                   dir + "/in\r\n" + p + "SFile=" + dir + "/in/" + file + "\r\n" + kermitHost +
                                   (start.hostSends ? "R" : "S") + "HostInitiated=" + yesNo + "\r\n")
                                      .c_str());
        SetInt(TNSET_CONNECTIONTYPE, 1);
        SetText(TNSET_HOST, "127.0.0.1");
        SetInt(TNSET_PORT, server.port());
        SetInt(TNSET_HOSTXFERAVAIL, 1);
        // The mask goes straight into the session as well; a refused start has 0 here and "No" in
        // the configuration.
        session->hostProtocols = allowed ? start.maskBit : 0;
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
        ASSERT_EQ(TN_Connect(window, 0), 1);
        ASSERT_TRUE(Connected());
        EXPECT_EQ(session->transferWatch, 1) << "the watch is armed on connect";
        // Sent only after the watch has been seen armed, so the host's start text cannot come
        // before the session looks for it.
        const std::string go = "go\r";
        TN_SendToHost(window, reinterpret_cast<const BYTE*>(go.data()), static_cast<int>(go.size()));
    }

    // Counts the commands the frame has logged under one id: the tests look for 212 when the host
    // sends and 211 when it receives.
    int Commands(WPARAM id) {
        int n = 0;
        for (WPARAM c : TheFrameLog().commands) n += c == id;
        return n;
    }

    bool Transferring() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRANSFER) == 1; }

    peers::TelnetServer server;
    std::string dir;
    static inline int run = 0;
};

TEST_F(HostTransfer, AZmodemSenderOnTheHostLandsItsFileInTheReceiveFolderWithoutADialog) {
    const std::string name = "from-host.bin";
    MakeFile(dir + "/out/" + name, 1 << 20, 7);
    Connect(kStarts[0], name, true);
    // The size alone is not enough: the last byte can be on disk while the protocol is still
    // closing, so the transfer flag has to be clear too. The file is 1048576 bytes, and 60 is the
    // limit for the wait.
    ASSERT_TRUE(Pump([&] { return SizeOf(dir + "/in/" + name) == (1 << 20) && !Transferring(); }, 60));
    EXPECT_EQ(Sha256(dir + "/in/" + name), Sha256(dir + "/out/" + name));
    EXPECT_EQ(Commands(212), 1);
    EXPECT_TRUE(frame.questions.empty()) << "a receive the host starts asks nothing";
    ASSERT_NE(session->transfer, nullptr);
    EXPECT_EQ(session->transfer->handle->RProtocol, AFT_PROTO_ZMODEM);
    // Arming again may come a little after the transfer flag clears, so this is waited for and not
    // read once.
    EXPECT_TRUE(Pump([&] { return session->transferWatch == 1; }, 5)) << "the watch is armed again";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_HOSTXFER), 0u);
}

TEST_F(HostTransfer, AHostStartThatIsNotAllowedStartsNothing) {
    const std::string name = "refused.bin";
    MakeFile(dir + "/out/" + name, 4096, 8);
    Connect(kStarts[0], name, false);
    // The request shows up as text on the screen, and nothing follows it.
    ASSERT_TRUE(Pump([&] { return ScreenHas("B00000000"); }, 20)) << TNEMU_ScreenText();
    // The condition is never true, so this runs for its full time and gives an unwanted transfer
    // the chance to show itself.
    Pump([] { return false; }, 2);
    EXPECT_EQ(Commands(212), 0);
    EXPECT_FALSE(Exists(dir + "/in/" + name));
    EXPECT_EQ(session->transfer, nullptr) << "the library was never needed";
    EXPECT_EQ(session->transferWatch, 1);
}

TEST_F(HostTransfer, ANameReachingOutOfTheReceiveFolderNeverLandsOutsideIt) {
    // The host sends "../../x.bin" from two folders down; followed from the
    // receive folder that name would land beside the test's folder.
    const std::string deep = dir + "/out/a/b";
    ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
    MakeFile(dir + "/out/x.bin", 4096, 11);
    // -f makes sz send the name with its path; without it only "x.bin" would go out and the test
    // would prove nothing.
    const HostStart hostile{"zmodem-hostile", "/usr/bin/sz -b -f --", true, "Zmodem", 0x2};
    Connect(hostile, "../../x.bin", true, deep);
    // Waits for one receive command and for its end, without asking whether the transfer
    // succeeded.
    ASSERT_TRUE(Pump([&] { return Commands(212) == 1 && !Transferring() && session->transferWatch == 1; }, 60));
    // Cuts the last part off `dir`: from dir/in, one ".." leads to dir and the second to its
    // parent. The check on dir/x.bin covers a name that climbs just one level.
    const std::string outside = dir.substr(0, dir.rfind('/')) + "/x.bin";
    EXPECT_FALSE(Exists(outside));
    EXPECT_FALSE(Exists(dir + "/x.bin"));
    // Both outcomes are accepted, a refused file or one stored under its bare name, but a stored
    // one must be complete.
    if (Exists(dir + "/in/x.bin")) {
        EXPECT_EQ(Sha256(dir + "/in/x.bin"), Sha256(dir + "/out/x.bin"));
    }
}

// A receiver on the host asks for a file: the user is asked first, the
// answer defaults to No, and No sends nothing and leaves the watch armed.
class HostReceiver : public HostTransfer, public ::testing::WithParamInterface<std::tuple<HostStart, bool>> {};

TEST_P(HostReceiver, AsksBeforeSendingTheConfiguredFile) {
    const auto& [start, yes] = GetParam();
    const std::string name = std::string("to-host-") + start.prefix + ".bin";
    MakeFile(dir + "/in/" + name, 300000, 9);
    // Set before Connect, because the question can come up as soon as the host has had its "go".
    frame.questionAnswer = yes ? IDYES : IDNO;
    Connect(start, name, true);
    ASSERT_TRUE(Pump([&] { return !frame.questions.empty(); }, 30)) << TNEMU_ScreenText();
    const std::string& asked = frame.questions.front();
    EXPECT_NE(asked.find(std::string(start.prefix)), std::string::npos) << asked;
    EXPECT_NE(asked.find(name), std::string::npos) << asked;
    if (yes) {
        ASSERT_TRUE(Pump([&] { return SizeOf(dir + "/out/" + name) == 300000 && !Transferring(); }, 60));
        EXPECT_EQ(Sha256(dir + "/out/" + name), Sha256(dir + "/in/" + name));
    } else {
        // Absence can only be shown by waiting: the full time passes before the checks that
        // nothing was sent.
        Pump([] { return false; }, 3);
        EXPECT_FALSE(Exists(dir + "/out/" + name));
        EXPECT_FALSE(Transferring());
        EXPECT_EQ(session->transferWatch, 1) << "No leaves the watch armed";
    }
    // Compared with the number of questions and not with 1, so a request that the host repeats is
    // fine as long as each send command asks once.
    EXPECT_EQ(Commands(211), static_cast<int>(frame.questions.size()));
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_HOSTXFER), 0u);
}

INSTANTIATE_TEST_SUITE_P(Receivers, HostReceiver,
                         ::testing::Combine(::testing::Values(kStarts[1], kStarts[3]), ::testing::Bool()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "zmodem-host-receives" with true becomes
                             // "zmodem_host_receives_yes". The two rows and two answers make four
                             // tests.
                             std::string name = std::get<0>(info.param).name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name + (std::get<1>(info.param) ? "_yes" : "_no");
                         });

TEST_F(HostTransfer, AKermitSenderOnTheHostIsReceivedWithKermit) {
    const std::string name = "kermit-from-host.bin";
    MakeFile(dir + "/out/" + name, 200000, 10);
    Connect(kStarts[2], name, true);
    // As with Zmodem, the full size and a cleared transfer flag are both needed before the digests
    // are compared.
    ASSERT_TRUE(Pump([&] { return SizeOf(dir + "/in/" + name) == 200000 && !Transferring(); }, 60))
        << TNEMU_ScreenText();
    EXPECT_EQ(Sha256(dir + "/in/" + name), Sha256(dir + "/out/" + name));
    EXPECT_TRUE(frame.questions.empty());
    ASSERT_NE(session->transfer, nullptr);
    EXPECT_EQ(session->transfer->handle->RProtocol, AFT_PROTO_KERMIT);
}

// A program's transfer request (message 1374) runs with its own options and
// leaves the user's as they were, so none of them reach the configuration.
TEST_F(HostTransfer, AClientsSendRunsWithItsOptionsAndPutsTheUsersBack) {
    const std::string name = "from-client.bin";
    MakeFile(dir + "/in/" + name, 300000, 13);
    // rz waits on the host while the session's mask is 0, so its start text sets nothing off and
    // the only transfer is the one the program asks for.
    Connect(kStarts[1], "", false);
    // Bound by hand so that session->transfer exists and the user's options can be planted before
    // the request arrives.
    ASSERT_EQ(TN_BindTransferLibrary(window), 1);
    AFT_INSTANCE* h = session->transfer->handle;
    lstrcpynA(h->Zmodem.SFile, "/the/users/own.bin", sizeof h->Zmodem.SFile);
    h->Zmodem.OverwriteMethod = 2;
    h->Kermit.IsTextMode = 1;
    char mode[] = "/zmodem";
    // Programs reach the session through the message library, as in the frame.
    ASSERT_TRUE(RegisterClient(window));
    EXPECT_EQ(ATAPISendFile(window, name.c_str(), (dir + "/in/" + name).c_str(), mode), 0);
    UnRegisterClient(window);
    // The source exists, so its digest is not empty and a destination still missing or half
    // written cannot match it.
    ASSERT_TRUE(Pump([&] { return Sha256(dir + "/out/" + name) == Sha256(dir + "/in/" + name); }, 30));
    EXPECT_STREQ(h->Zmodem.SFile, "/the/users/own.bin");
    EXPECT_EQ(h->Zmodem.OverwriteMethod, 2);
    EXPECT_EQ(h->Kermit.IsTextMode, 1);
    EXPECT_TRUE(frame.questions.empty()) << "a program's request asks nothing";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRANSFER), 0u);
}

// The user's own transfers: binary transmission around the library's run,
// seen from inside it (the dialogs and the run are the test's).
DWORD gStateInRun = 0;
// The replaced exports are plain functions that cannot capture a test's variables, so they report
// through these globals, which each case sets again before its run.
int gRuns = 0;

// Dispatches waiting messages and polls the descriptors in steps of 10 ms, so that socket traffic
// is handled while a run blocks its caller. It does not end early.
void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        platform::loop::PollDescriptors(10);
    }
}

// Takes the place of both dialogs; the 1 lets the send or receive go on to the run.
int DialogSaysOk(HWND, AFT_INSTANCE*) { return 1; }
// Takes the place of both the send and the receive run. It moves no file and only notes the
// connection's Telnet state while the session believes a transfer is under way.
int RunSeesBinary(AFT_INSTANCE*, DWORD id) {
    ++gRuns;
    PumpFor(600);  // the host's answers to what was asked before the run
    gStateInRun = tnconn::TelnetState(id);
    return 0;
}

TEST_F(HostTransfer, BinaryIsAskedForAroundARunButNotForAnAsciiSend) {
    struct Case {
        const char* name;
        bool send;
        int protocol;
        bool keepBinary;  // "Binary Connection"
        bool untouched;   // binary stays as the host left it
        DWORD after;      // else: both directions binary is 0xC0
    };
    // For "zmodem send" both binary bits must be set during the run and clear after it. With
    // "receive, binary connection" they are set during the run and stay at 0xC0, as the user's
    // option wants binary anyway.
    const Case cases[] = {
        {"ascii send", true, AFT_PROTO_ASCII, false, true, 0},
        {"zmodem send", true, AFT_PROTO_ZMODEM, false, false, 0},
        {"ascii receive", false, AFT_PROTO_ASCII, false, false, 0},
        {"receive, binary connection", false, AFT_PROTO_ASCII, true, false, 0xC0},
    };
    host.replacedExports["AFT_SendDlg"] = reinterpret_cast<void*>(&DialogSaysOk);
    host.replacedExports["AFT_ReceiveDlg"] = reinterpret_cast<void*>(&DialogSaysOk);
    host.replacedExports["AFT_SendFiles"] = reinterpret_cast<void*>(&RunSeesBinary);
    host.replacedExports["AFT_ReceiveFiles"] = reinterpret_cast<void*>(&RunSeesBinary);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already set the fixture up once, so each case first ends the previous
        // state and then starts afresh; the framework's own TearDown ends the last one.
        TearDown();
        SetUp();
        // sleep prints nothing that could look like a transfer start, and keeps the connection
        // open while the case runs.
        const HostStart quiet{"quiet", "/bin/sleep 20", false, "Zmodem", 0};
        Connect(quiet, "", false);
        if (c.keepBinary) {
            PREFERIO_SetOption(TNOPT_BINARY);
            // The option alone is not relied on here: binary is asked for explicitly, with one
            // call for each direction.
            tnconn::TelnetCmdTransmitBinary(TN_ConnectionId(), 1, 1);
            tnconn::TelnetCmdTransmitBinary(TN_ConnectionId(), 0, 1);
        } else {
            PREFERIO_ClearOption(TNOPT_BINARY);
        }
        // Leaves time for the host's answers, so that the state read into `before` is settled.
        Pump([] { return false; }, 1);
        ASSERT_EQ(TN_BindTransferLibrary(window), 1);
        AFT_INSTANCE* h = session->transfer->handle;
        (c.send ? h->SProtocol : h->RProtocol) = c.protocol;
        gRuns = 0;
        // Masked with 0xC0 this start value looks like binary both ways, so the check that gRuns
        // is 1 is what shows the state was really read in the run.
        gStateInRun = 0xFFFF;
        const DWORD before = tnconn::TelnetState(TN_ConnectionId()) & 0xC0;
        c.send ? TN_SendFile(window) : TN_ReceiveFile(window);
        EXPECT_EQ(gRuns, 1);
        // An ASCII send must show the same bits as before the run; the other cases must show both.
        EXPECT_EQ(gStateInRun & 0xC0, c.untouched ? before : 0xC0u);
        // Going back is negotiated with the host too, so its answers are awaited before the state
        // is read again.
        Pump([] { return false; }, 1);
        EXPECT_EQ(tnconn::TelnetState(TN_ConnectionId()) & 0xC0, c.untouched ? before : c.after);
        EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRANSFER), 0u);
        // Cleared so that the option does not carry over into what runs next.
        if (c.keepBinary) PREFERIO_ClearOption(TNOPT_BINARY);
    }
}

}  // namespace
