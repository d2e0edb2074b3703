// Real transfers over the connection library to lrzsz behind telnetd on
// loopback, binary mode on; files compared by SHA-256.
#include <tvasciixfer.h>

#include <connapi/connapi.h>
#include <peer/peers.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr UINT kOwnerMsg = 1047;

std::string Sha256(const std::string& path) {
    std::string command = "/usr/bin/sha256sum '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    char buf[128] = {};
    size_t n = fread(buf, 1, 64, p);
    pclose(p);
    return std::string(buf, n);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void MakeFile(const std::string& path, size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(size, 0);
    for (char& c : data) c = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Children of this process running `program`.
int ChildrenNamed(const std::string& program) {
    int count = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string pid, comm, state;
        long ppid = 0;
        if (stat >> pid >> comm >> state >> ppid && ppid == getpid() && comm == "(" + program + ")") ++count;
    }
    if (d) closedir(d);
    return count;
}

class AftTelnetd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peers::IsExecutable(peers::TelnetServer::kProgram) || !peers::IsExecutable("/usr/bin/sz"))
            GTEST_SKIP() << "telnetd or lrzsz missing (tools/setup installs them)";
        ASSERT_EQ(CONNStartup(&wsa), 1);
        WNDCLASSA wc{};
        // Like the Telnet program: a host that closes ends the connection.
        wc.lpfnWndProc = [](HWND w, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (msg == kOwnerMsg && wParam == CONN_NOTIFY_HOST_CLOSED) {
                WORD gone = static_cast<WORD>(lParam);
                CONNDisconnect(&gone);
                return 0;
            }
            return DefWindowProcA(w, msg, wParam, lParam);
        };
        wc.lpszClassName = "AftTestOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "AftTestOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // A folder of the test's own, as a process of its own would have: a
        // file an earlier test left in the receive folder would meet the
        // next transfer of its name. A test that starts over keeps it.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = tvtest::SandboxDir() + "/" + name;
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/in").c_str(), 0755);
        mkdir((dir + "/out").c_str(), 0755);
        h = AFT_Create(nullptr);
        AFT_ReadConfig(h, (dir + "/p.ini").c_str(), 1);
    }
    void TearDown() override {
        if (h) AFT_Destroy(h);
        if (id && CONNIsValidID(id)) CONNDisconnect(&id);
        if (owner) DestroyWindow(owner);
        CONNShutdown(&wsa);
    }

    void Pump(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            platform::loop::PollDescriptors(20);
        }
    }

    // Pumps and reads what the host sends, as the session does once a
    // transfer has ended: a host program still writing (a sender that has not
    // yet seen the cancel) would otherwise block on a full line and never
    // read it.
    void PumpReading(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Pump(20);
            char buffer[4096];
            for (int n = sizeof buffer; id && CONNIsValidID(id) && CONNRead(id, buffer, &n) > 0 && n > 0;)
                n = sizeof buffer;
        }
    }

    // telnetd runs `command` once the client says "go": by then binary mode
    // is agreed both ways.
    // `sendSize` is the connection's send ring (the program's is 512).
    void Connect(const std::string& command, DWORD sendSize = 512) {
        std::string login = dir + "/login.sh";
        // The program runs under the shell, which stays a moment after it:
        // telnetd ends the session as soon as its child ends and drops what
        // the program wrote last (lrzsz's closing "OO").
        tvtest::WriteHostFile(login, "#!/bin/sh\nstty raw -echo\nhead -c 3 >/dev/null\n" + command + "\nsleep 2\n");
        ASSERT_EQ(chmod(login.c_str(), 0755), 0);
        ASSERT_TRUE(server.Start(login));
        CONNConnectionData b;
        CONNInitConnectionData(1, &b);
        std::strcpy(b.host, "127.0.0.1");
        b.port = server.port();
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = kOwnerMsg;
        b.socketFlags = CONNS_TELNET | CONNS_BINARY;
        b.sendSize = sendSize;
        ASSERT_EQ(CONNConnect(1, &b), 1);
        id = b.id;
        CONNTelnetCmdTransmitBinary(id, 1, 1);
        CONNTelnetCmdTransmitBinary(id, 0, 1);
        Pump(700);
        int n = 3;
        ASSERT_EQ(CONNWrite(id, "go\r", &n), 1);
    }

    HANDLE wsa = nullptr;
    HWND owner = nullptr;
    WORD id = 0;
    std::string dir;
    AFT_INSTANCE* h = nullptr;
    peers::TelnetServer server;
};

struct Proto {
    const char* name;
    int protocol;
    const char* hostSend;     // the host's sender, file name appended
    const char* hostReceive;  // the host's receiver, run in its folder
    size_t largest = 200000;  // the largest file of the run
};

// At its end the host's program flushes its terminal, and telnetd then drops
// what it has not sent yet: with Ymodem and Xmodem that is the receiver's
// last acknowledgement, which the sender then waits for in vain.
constexpr Proto kProtocols[] = {
    {"zmodem", AFT_PROTO_ZMODEM, "/usr/bin/sz -b --", "/usr/bin/rz -b", 50 * 1024 * 1024},
    // lrzsz's Ymodem sends 128-byte blocks, one round trip each: some
    // 500 of them stay well inside the test's time on a loaded machine.
    {"ymodem", AFT_PROTO_YMODEM, "/usr/bin/sb -b --", "/usr/bin/rb -b", 64 * 1024},
    {"kermit", AFT_PROTO_KERMIT, "/usr/bin/kermit -i -s", "/usr/bin/kermit -i -r", 50 * 1024 * 1024},
};

// telnetd throws away output it has not sent yet whenever the program on its
// terminal flushes, which sz does as it ends: its closing "OO" may never come
// and rz would wait out its time-outs. The host says it again now and then
// for a few seconds (rz clears what came before its own closing header).
std::string Shielded(const std::string& command) {
    return command + "; for i in 1 2 3 4 5 6; do sleep 0.5; printf OO; done";
}

// One suite per protocol, so that each stays well inside the test time-out:
// telnetd throws away output it has not sent yet whenever the program on its
// terminal flushes its input, which lrzsz does before its closing exchange,
// so a run may wait out the protocol's own time-outs (10 s each) at its end.
class AftTelnetdProtocol : public AftTelnetd, public ::testing::WithParamInterface<Proto> {};

TEST_P(AftTelnetdProtocol, ReceiveFromTheHost) {
    const Proto& p = GetParam();
    {
        for (size_t size : {size_t{0}, size_t{1024}, p.largest}) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(size));
            TearDown();
            SetUp();
            std::string name = std::string(p.name) + "-host" + std::to_string(size) + ".bin";
            MakeFile(dir + "/out/" + name, size, static_cast<unsigned>(size));
            Connect(std::string("cd '") + dir + "/out' && " + Shielded(std::string(p.hostSend) + " " + name));
            std::strcpy(h->Blocks[p.protocol]->RFile, (dir + "/in").c_str());
            h->RProtocol = p.protocol;
            EXPECT_EQ(AFT_ReceiveFiles(h, id), 0);
            EXPECT_EQ(Sha256(dir + "/in/" + name), Sha256(dir + "/out/" + name));
            EXPECT_EQ(h->TransferRing, nullptr);
            EXPECT_EQ(h->Port, nullptr);
        }
    }
}

TEST_P(AftTelnetdProtocol, SendToTheHost) {
    const Proto& p = GetParam();
    {
        for (size_t size : {size_t{0}, size_t{1024}, p.largest}) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(size));
            TearDown();
            SetUp();
            std::string name = std::string(p.name) + "-ours" + std::to_string(size) + ".bin";
            MakeFile(dir + "/out/" + name, size, static_cast<unsigned>(size) + 1);
            Connect(std::string("cd '") + dir + "/in' && " + p.hostReceive);
            std::strcpy(h->Blocks[p.protocol]->SFile, (dir + "/out/" + name).c_str());
            h->SProtocol = p.protocol;
            EXPECT_EQ(AFT_SendFiles(h, id), 0);
            // The host's receiver writes its last block as it ends.
            for (int i = 0; i < 50 && Sha256(dir + "/in/" + name) != Sha256(dir + "/out/" + name); ++i) Pump(100);
            EXPECT_EQ(Sha256(dir + "/in/" + name), Sha256(dir + "/out/" + name));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, AftTelnetdProtocol, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Proto>& info) { return std::string(info.param.name); });

// Xmodem names no file and pads the last block to 128 bytes with 0x1A.
class AftTelnetdXmodem : public AftTelnetd, public ::testing::WithParamInterface<Proto> {
protected:
    void Transfer(bool toHost);
    static std::string Padded(const std::string& path) {
        std::string data = Slurp(path);
        if (data.size() % 128) data.append(128 - data.size() % 128, '\x1a');
        return data;
    }
};

constexpr Proto kXmodems[] = {
    {"xmodem", AFT_PROTO_XMODEM, "/usr/bin/sx -b --", "/usr/bin/rx -b -c --"},
    {"xmodem1k", AFT_PROTO_XMODEM1K, "/usr/bin/sx -b -k --", "/usr/bin/rx -b -c --"},
};

// Sizes of a run: each block sent to the host is a round trip through
// telnetd, the host's terminal and its receiver, which on a loaded machine
// takes up to a tenth of a second (8000 of them for 1 MB in 128-byte
// blocks), so sends stop at 64 KB and 256 KB; receives carry the 1 MB.
size_t LargestXmodem(int protocol, bool toHost) {
    if (!toHost) return 1000000;
    return protocol == AFT_PROTO_XMODEM ? 64 * 1024 : 256 * 1024;
}

// One direction at a time: a 1 MB Xmodem run is some 8000 round trips.
void AftTelnetdXmodem::Transfer(bool toHost) {
    const Proto& p = GetParam();
    for (size_t size : {size_t{0}, size_t{1024}, LargestXmodem(p.protocol, toHost)}) {
        SCOPED_TRACE(std::string(p.name) + (toHost ? " send " : " receive ") + std::to_string(size));
        TearDown();
        SetUp();
        std::string name = std::string(p.name) + std::to_string(size) + ".bin";
        MakeFile(dir + "/out/" + name, size, static_cast<unsigned>(size) + 7);
        std::string host = dir + (toHost ? "/in/" : "/out/");
        std::string command = toHost ? p.hostReceive : p.hostSend;
        // The program's 512-byte send ring: a 1 KB block goes out in
        // pieces, all in one turn and none held for the host's
        // acknowledgement of the one before.
        Connect("cd '" + host + "' && " + command + " " + name);
        if (toHost) {
            std::strcpy(h->Blocks[p.protocol]->SFile, (dir + "/out/" + name).c_str());
            h->SProtocol = p.protocol;
            EXPECT_EQ(AFT_SendFiles(h, id), 0);
            for (int i = 0; i < 50 && Slurp(dir + "/in/" + name) != Padded(dir + "/out/" + name); ++i) Pump(100);
        } else {
            std::strcpy(h->Blocks[p.protocol]->RFile, (dir + "/in/" + name).c_str());
            h->RProtocol = p.protocol;
            EXPECT_EQ(AFT_ReceiveFiles(h, id), 0);
        }
        EXPECT_TRUE(Slurp(dir + "/in/" + name) == Padded(dir + "/out/" + name))
            << Slurp(dir + "/in/" + name).size() << " bytes came";
    }
}

TEST_P(AftTelnetdXmodem, ReceiveFromTheHost) { Transfer(false); }
TEST_P(AftTelnetdXmodem, SendToTheHost) { Transfer(true); }

INSTANTIATE_TEST_SUITE_P(Peers, AftTelnetdXmodem, ::testing::ValuesIn(kXmodems),
                         [](const ::testing::TestParamInfo<Proto>& info) { return std::string(info.param.name); });

TEST_F(AftTelnetd, HostileKermitNamesStayInTheReceiveFolder) {
    for (const char* as : {"../../x", "/tmp/aft-kermit-abs-x"}) {
        SCOPED_TRACE(as);
        TearDown();
        SetUp();
        mkdir((dir + "/in/deep").c_str(), 0755);
        MakeFile(dir + "/out/x", 100, 3);
        Connect(std::string("cd '") + dir + "/out' && /usr/bin/kermit -i -s x -a " + as);
        std::strcpy(h->Kermit.RFile, (dir + "/in/deep").c_str());
        h->Kermit.UseFullPathName = 1;
        h->RProtocol = AFT_PROTO_KERMIT;
        EXPECT_EQ(AFT_ReceiveFiles(h, id), 0);
        struct stat sb {};
        EXPECT_NE(stat((dir + "/x").c_str(), &sb), 0);
        EXPECT_NE(stat((dir + "/in/x").c_str(), &sb), 0);
        EXPECT_NE(stat(as, &sb), 0);
        EXPECT_EQ(Sha256(dir + "/in/deep/x"), Sha256(dir + "/out/x"));
    }
}

// The run raises the abort once the file at `gWatched` holds `gLimit` bytes
// (a timer of the thread, dispatched by the engine between its steps).
AFT_INSTANCE* gAbortHandle;
std::string gWatched;
off_t gLimit;

// Answers the watching timer's id: the caller kills it once the transfer
// ends, before the instance it flags goes away.
UINT_PTR AbortAtSize(AFT_INSTANCE* h, const std::string& path, off_t limit) {
    gAbortHandle = h;
    gWatched = path;
    gLimit = limit;
    return SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        struct stat sb {};
        if (stat(gWatched.c_str(), &sb) == 0 && sb.st_size >= gLimit) gAbortHandle->AbortFlag = 1;
    });
}

TEST_F(AftTelnetd, AbortedSendsStopTheHostsProgram) {
    const struct {
        int protocol;
        const char* receiver;
        const char* program;
    } cases[] = {{AFT_PROTO_ZMODEM, "/usr/bin/rz -b", "sz"}, {AFT_PROTO_KERMIT, "/usr/bin/kermit -i -r", "kermit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        TearDown();
        SetUp();
        constexpr off_t kSize = 20 * 1024 * 1024;
        MakeFile(dir + "/out/big.bin", kSize, 5);
        std::string ended = dir + "/ended";
        Connect("cd '" + dir + "/in' && " + c.receiver + "; echo $? > '" + ended + "'");
        std::strcpy(h->Blocks[c.protocol]->SFile, (dir + "/out/big.bin").c_str());
        h->SProtocol = c.protocol;
        const UINT_PTR watch = AbortAtSize(h, dir + "/in/big.bin", kSize / 5);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(AFT_SendFiles(h, id), AFT_STATUS_ABORTED);
        KillTimer(nullptr, watch);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(ChildrenNamed(c.program), 0);
        // The host's receiver gives up at once, not after its time-outs.
        auto stopped = std::chrono::steady_clock::now();
        struct stat sb {};
        while (stat(ended.c_str(), &sb) != 0 && std::chrono::steady_clock::now() - stopped < std::chrono::seconds(10))
            Pump(100);
        EXPECT_EQ(stat(ended.c_str(), &sb), 0) << "the host's receiver is still running";
        // What the receiver kept of the file (if anything) is not all of it.
        if (stat((dir + "/in/big.bin").c_str(), &sb) == 0) {
            EXPECT_LT(sb.st_size, kSize);
        }
    }
}

// The host goes away in the middle of a send (its program ends, telnetd
// closes): the run stops with -605 and leaves no program behind.
TEST_F(AftTelnetd, AClosedConnectionStopsTheRun) {
    const struct {
        int protocol;
        const char* receiver;
    } cases[] = {{AFT_PROTO_ZMODEM, "/usr/bin/rz -b"}, {AFT_PROTO_KERMIT, "/usr/bin/kermit -i -r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receiver);
        TearDown();
        SetUp();
        MakeFile(dir + "/out/big.bin", 50 * 1024 * 1024, 4);
        // The receiver dies without a word a second in; the session ends
        // after the script's closing sleep.
        Connect("cd '" + dir + "/in' && /usr/bin/timeout -s KILL 1 " + c.receiver);
        std::strcpy(h->Blocks[c.protocol]->SFile, (dir + "/out/big.bin").c_str());
        h->SProtocol = c.protocol;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(AFT_SendFiles(h, id), AFT_STATUS_ABORTED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(ChildrenNamed("sz") + ChildrenNamed("kermit"), 0);
    }
}

TEST_F(AftTelnetd, HostileSenderNamesStayInTheReceiveFolder) {
    // One name per process: several checkouts may run this test at once.
    const std::string absolute = "/tmp/aft-abs-x-" + std::to_string(getpid());
    const struct {
        const char* name;
        const char* program;  // the host's sender with its "full path" flag
        int protocol;
        bool fullPath;
        bool resume;
    } cases[] = {
        {"zmodem", "/usr/bin/sz -b -f --", AFT_PROTO_ZMODEM, false, false},
        {"zmodem full path", "/usr/bin/sz -b -f --", AFT_PROTO_ZMODEM, true, false},
        {"zmodem resume", "/usr/bin/sz -b -f --", AFT_PROTO_ZMODEM, false, true},
        {"ymodem", "/usr/bin/sb -b -f --", AFT_PROTO_YMODEM, false, false},
        {"ymodem full path", "/usr/bin/sb -b -f --", AFT_PROTO_YMODEM, true, false},
    };
    for (const auto& c : cases) {
        for (bool relative : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (relative ? " ../../x" : " " + absolute));
            TearDown();
            SetUp();
            mkdir((dir + "/in/deep").c_str(), 0755);
            mkdir((dir + "/out/a").c_str(), 0755);
            mkdir((dir + "/out/a/b").c_str(), 0755);
            MakeFile(dir + "/out/x", 100, 3);
            struct stat before {};
            if (!relative) {
                MakeFile(absolute, 100, 3);
                stat(absolute.c_str(), &before);
            }
            // -f sends the name exactly as given.
            Connect("cd '" + dir + "/out/a/b' && " + c.program + " " + (relative ? "../../x" : absolute));
            AFT_PROTOCOL_BLOCK* b = h->Blocks[c.protocol];
            std::strcpy(b->RFile, (dir + "/in/deep").c_str());
            h->Zmodem.UseFullPathName = h->Ymodem.UseFullPathName = c.fullPath;
            h->Zmodem.CrashRecovery = c.resume;
            h->RProtocol = c.protocol;
            AFT_ReceiveFiles(h, id);
            struct stat sb {};
            // "../../x" from in/deep would be in/x's neighbour or above.
            EXPECT_NE(stat((dir + "/x").c_str(), &sb), 0);
            EXPECT_NE(stat((dir + "/in/x").c_str(), &sb), 0);
            if (!relative) {
                // Nothing wrote to where the absolute name points (a write, or
                // the time a receiver sets, would change its status time).
                struct stat after {};
                EXPECT_EQ(stat(absolute.c_str(), &after), 0);
                EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
                EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
                std::remove(absolute.c_str());
            }
        }
    }
}

// The overwrite method of a Zmodem send, against a host's rz that already
// has an older, shorter file of the name.
TEST_F(AftTelnetd, OverwriteMethodsAgainstTheHostsReceiver) {
    const struct {
        int method;
        const char* name;
        const char* expected;
    } cases[] = {
        {0, "append", "oldnew data"},   {1, "overwrite", "new data"},       {2, "no overwrite", "old"},
        {3, "newer", "new data"},       {4, "newer or longer", "new data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string name = "f" + std::to_string(c.method) + ".txt";
        tvtest::WriteHostFile(dir + "/in/" + name, "old");
        // The host's copy is from long ago.
        timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, (dir + "/in/" + name).c_str(), old, 0);
        tvtest::WriteHostFile(dir + "/out/" + name, "new data");
        Connect("cd '" + dir + "/in' && /usr/bin/rz -b");
        std::strcpy(h->Zmodem.SFile, (dir + "/out/" + name).c_str());
        h->Zmodem.OverwriteMethod = c.method;
        h->SProtocol = AFT_PROTO_ZMODEM;
        EXPECT_EQ(AFT_SendFiles(h, id), 0);
        for (int i = 0; i < 30 && Slurp(dir + "/in/" + name) != c.expected; ++i) Pump(100);
        EXPECT_EQ(Slurp(dir + "/in/" + name), c.expected);
    }
}

// Abort at a fifth of a 50 MB Zmodem receive, then crash recovery resumes
// the partial file where it ended.
TEST_F(AftTelnetd, AbortStopsTheHostAndCrashRecoveryResumes) {
    constexpr int64_t kSize = 50 * 1024 * 1024;
    MakeFile(dir + "/out/big.bin", kSize, 9);
    std::string ended = dir + "/ended";
    Connect(std::string("cd '") + dir + "/out' && /usr/bin/sz -b -- big.bin; echo $? > '" + ended + "'");
    std::strcpy(h->Zmodem.RFile, (dir + "/in").c_str());
    h->RProtocol = AFT_PROTO_ZMODEM;
    // A recording idle routine raises the abort once a fifth has come, and
    // keeps the first count a run reports.
    static AFT_INSTANCE* gH;
    static int64_t gFirstBytes;
    static std::chrono::steady_clock::time_point gRaised;
    gH = h;
    AFT_ENGINES engines = *AFT_SetEngines(nullptr);
    static decltype(engines.ZmodemReceiveWithOptions) gReal;
    gReal = engines.ZmodemReceiveWithOptions;
    engines.ZmodemReceiveWithOptions = [](XFER_PORT* port, XFER_MESSAGE_ROUTINE m, XFER_IDLE_ROUTINE,
                                          const int32_t* o) {
        return gReal(port, m,
                     [](XFER_STATUS* s) {
                         if (gFirstBytes < 0 && s->Bytes > 0) gFirstBytes = s->Bytes;
                         if (!gH->Zmodem.CrashRecovery && s->Size > 0 && s->Bytes * 5 >= s->Size && !gH->AbortFlag) {
                             gH->AbortFlag = 1;
                             gRaised = std::chrono::steady_clock::now();
                         }
                         return AFT_xfer_idle_function(s);
                     },
                     o);
    };
    AFT_SetEngines(&engines);
    gFirstBytes = -1;
    EXPECT_EQ(AFT_ReceiveFiles(h, id), AFT_STATUS_ABORTED);
    EXPECT_LT(std::chrono::steady_clock::now() - gRaised, std::chrono::seconds(10));
    EXPECT_EQ(ChildrenNamed("rz"), 0);
    struct stat sb {};
    for (int i = 0; i < 100 && stat(ended.c_str(), &sb) != 0; ++i) PumpReading(100);
    EXPECT_EQ(stat(ended.c_str(), &sb), 0) << "the host's sz is still running";
    ASSERT_EQ(stat((dir + "/in/big.bin").c_str(), &sb), 0);  // rz keeps its partial file
    const int64_t partial = sb.st_size;
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, kSize);

    TearDown();
    SetUp();
    Connect(std::string("cd '") + dir + "/out' && " + Shielded("/usr/bin/sz -b -- big.bin"));
    std::strcpy(h->Zmodem.RFile, (dir + "/in").c_str());
    h->RProtocol = AFT_PROTO_ZMODEM;
    h->Zmodem.CrashRecovery = 1;
    gH = h;
    gFirstBytes = -1;
    EXPECT_EQ(AFT_ReceiveFiles(h, id), 0);
    AFT_SetEngines(nullptr);
    EXPECT_GE(gFirstBytes, partial) << "the run started over";
    EXPECT_EQ(Sha256(dir + "/in/big.bin"), Sha256(dir + "/out/big.bin"));
}

}  // namespace

namespace {


TEST_F(AftTelnetd, AsciiSendToCatOnTheHost) {
    const struct {
        int stripLF;
        const char* expected;
    } cases[] = {{0, "one\r\ntwo\r\nlast"}, {1, "one\rtwo\rlast"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stripLF);
        TearDown();
        SetUp();
        tvtest::WriteHostFile(dir + "/out/a.txt", "one\r\ntwo\r\nlast");
        std::string target = dir + "/in/a" + std::to_string(c.stripLF) + ".txt";
        Connect("/usr/bin/cat > '" + target + "'");
        std::strcpy(h->Ascii.SFile, (dir + "/out/a.txt").c_str());
        h->Ascii.StripLF = c.stripLF;
        h->Ascii.LineDelay = 20;
        h->SProtocol = AFT_PROTO_ASCII;
        EXPECT_EQ(AFT_SendFiles(h, id), 0);
        for (int i = 0; i < 50 && Slurp(target) != c.expected; ++i) Pump(100);
        EXPECT_EQ(Slurp(target), c.expected);
    }
}

TEST_F(AftTelnetd, AsciiReceiveFromCatOnTheHost) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
    tvtest::WriteHostFile(dir + "/out/text.txt", text);
    Connect("/usr/bin/cat '" + dir + "/out/text.txt'; sleep 3");
    std::strcpy(h->Ascii.RFile, (dir + "/in/capture.txt").c_str());
    h->Ascii.TimeOut = 1000;
    h->RProtocol = AFT_PROTO_ASCII;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AFT_ReceiveFiles(h, id), 0);
    // It ends a second after the host went quiet, before the host closes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Slurp(dir + "/in/capture.txt"), text);
}

}  // namespace
