// The lrzsz engines against the same programs as the host, joined to the
// port by a relay that stamps every chunk it passes and can behave as a
// Telnet server does: throw away the host program's last word.
#include "line_port.h"
#include "child.h"

#include <tvasciixfer.h>
#include <tvxferproto.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The line's registration with the thread's loop: bytes from the host wake
// the transfer at once, as a connection's read events do.
int gWatch = 0;

int WatchedRead(XFER_PORT* port, void* buffer, int count) {
    const int n = bplusline::PortRead(port, buffer, count);
    platform::loop::SetFdEvents(gWatch, POLLIN);
    return n;
}

int Idle(XFER_STATUS*) { return 0; }
void Message(XFER_MESSAGE*) {}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A chunk the relay passed: when, which way, what.
struct Chunk {
    Clock::time_point at;
    bool fromHost;
    std::string bytes;
};

// The host: a program of the system on one end of a socket pair, the other
// end relayed to the line.
class Host {
public:
    // `dropLastWord`: what a Zmodem sender says after the receiver's ZFIN
    // (its closing "OO") never reaches the line, as when a Telnet server
    // throws it away as the program ends.
    bool Start(const std::vector<std::string>& argv, const std::string& folder, int line, bool dropLastWord) {
        int sv[2];
        if (!bplusline::Pair(&sv[0], &sv[1])) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
        posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        char path[] = "PATH=/usr/bin:/bin";
        char* envp[] = {path, nullptr};
        const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        bplusline::Close(sv[1]);
        if (rc != 0) {
            bplusline::Close(sv[0]);
            return false;
        }
        program_ = sv[0];
        relay_ = std::thread([this, line, dropLastWord] { Relay(line, dropLastWord); });
        return true;
    }
    // Ends the relay once the program has ended; its exit status.
    int Finish() {
        int status = -1;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        stop_ = true;
        if (relay_.joinable()) relay_.join();
        bplusline::Close(program_);
        program_ = -1;
        return status;
    }
    ~Host() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        Finish();
    }
    std::vector<Chunk> Chunks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return chunks_;
    }

private:
    void Note(bool fromHost, const char* data, size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        chunks_.push_back({Clock::now(), fromHost, std::string(data, n)});
    }
    void Relay(int line, bool dropLastWord) {
        // Once the receiver has answered the host's ZFIN, all the host has
        // left to say is its closing "OO".
        static const std::string kZfin = "**\x18" "B08";
        std::string fromLine;
        bool closing = false, hostOpen = true;
        char buf[16384];
        while (!stop_) {
            pollfd p[2] = {{program_, static_cast<short>(hostOpen ? POLLIN : 0), 0}, {line, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            if (p[0].revents) {
                const ssize_t n = read(program_, buf, sizeof buf);
                hostOpen = n > 0;
                if (n > 0) {
                    Note(true, buf, static_cast<size_t>(n));
                    if (!(dropLastWord && closing)) bplusline::WriteAll(line, buf, static_cast<size_t>(n));
                }
            }
            if (p[1].revents) {
                const ssize_t n = read(line, buf, sizeof buf);
                if (n > 0) {
                    Note(false, buf, static_cast<size_t>(n));
                    fromLine.append(buf, static_cast<size_t>(n));
                    closing = closing || fromLine.find(kZfin) != std::string::npos;
                    if (hostOpen) bplusline::WriteAll(program_, buf, static_cast<size_t>(n));
                }
            }
        }
    }

    pid_t pid_ = -1;
    int program_ = -1;
    std::thread relay_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Chunk> chunks_;
};

class Lrzsz : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/sz", X_OK) != 0) GTEST_SKIP() << "lrzsz missing (tools/setup installs it)";
        ASSERT_TRUE(bplusline::Pair(&ours, &theirs));
        bplusline::AsPort(&port, ours);
        port.Read = WatchedRead;
        handle = std::make_unique<AFT_INSTANCE>();
        std::memset(handle.get(), 0, sizeof *handle);
        handle->FileName = fileName;
        port.Owner = handle.get();
        dir = tvtest::SandboxDir() + "/lrzsz" + std::to_string(++run);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/in").c_str(), 0755);
        mkdir((dir + "/out").c_str(), 0755);
        SetXferFileOpenFunctionPtr(AFT_file_open_routine);
        SetPortIdleFunctionPtr(nullptr);
        const DWORD thread = GetCurrentThreadId();
        gWatch = platform::loop::RegisterFd(ours, POLLIN, [thread](int, short) {
            platform::loop::SetFdEvents(gWatch, 0);
            PostThreadMessageA(thread, WM_NULL, 0, 0);
        });
    }
    void TearDown() override {
        if (gWatch) platform::loop::UnregisterFd(gWatch);
        gWatch = 0;
        bplusline::Close(ours);
        bplusline::Close(theirs);
    }
    std::string MakeFile(const std::string& name, size_t size) {
        std::mt19937 rng(static_cast<unsigned>(size));
        std::string data(size, 0);
        for (char& c : data) c = static_cast<char>(rng());
        std::ofstream(dir + "/out/" + name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
        return data;
    }

    XFER_PORT port{};
    std::unique_ptr<AFT_INSTANCE> handle;
    char fileName[AFT_FILENAME_SIZE] = "";
    int ours = -1, theirs = -1;
    std::string dir;
    static inline int run = 0;
};

// A Telnet server throws away sz's closing "OO" as sz ends: the receive still
// ends at once, with the file whole, instead of rz waiting out its own
// time-outs for it (10 s each).
TEST_F(Lrzsz, ZmodemReceiveEndsWhenTheHostsClosingWordIsLost) {
    const std::string data = MakeFile("z.bin", 300000);
    std::strcpy(fileName, (dir + "/in").c_str());
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "closing word lost" : "closing word came");
        std::remove((dir + "/in/z.bin").c_str());
        Host host;
        ASSERT_TRUE(host.Start({"/usr/bin/sz", "-b", "--", "z.bin"}, dir + "/out", theirs, lost));
        const int32_t options[] = {0};
        const auto start = Clock::now();
        EXPECT_EQ(ZmodemReceiveWithOptions(&port, Message, Idle, options), XFER_OK);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
        EXPECT_TRUE(Slurp(dir + "/in/z.bin") == data);
        host.Finish();
    }
}

// The stop-and-wait sends against the host's programs, Ymodem in 1 KB blocks.
TEST_F(Lrzsz, StopAndWaitSendsReachTheHostAndYmodemSendsWholeKilobytes) {
    struct Case {
        const char* name;
        std::vector<std::string> host;
        bool ymodem;
    } const cases[] = {
        {"ymodem", {"/usr/bin/rb", "-b"}, true},
        {"xmodem-1k", {"/usr/bin/rx", "-b", "-c", "--", "x.bin"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        const std::string data = MakeFile(name, 64 * 1024);
        std::strcpy(fileName, (dir + "/out/" + name).c_str());
        Host host;
        ASSERT_TRUE(host.Start(c.host, dir + "/in", theirs, false));
        const int result = c.ymodem ? YmodemSendWithOptions(&port, fileName, Message, Idle, nullptr)
                                    : Xmodem1KSendWithOptions(&port, fileName, Message, Idle, nullptr);
        EXPECT_EQ(result, XFER_OK);
        EXPECT_EQ(WEXITSTATUS(host.Finish()), 0);
        EXPECT_TRUE(Slurp(dir + "/in/" + (c.ymodem ? name : std::string("x.bin"))) == data);
        const std::vector<Chunk> chunks = host.Chunks();
        int blocks = 0;
        for (size_t i = 1; i < chunks.size(); ++i)
            if (!chunks[i].fromHost && chunks[i - 1].fromHost && chunks[i].bytes[0] == '\x02') ++blocks;
        EXPECT_GE(blocks, 64) << "1 KB blocks (STX) after the host's answers";
    }
}

// No hold while the host loses nothing; each lost block (an answer that took
// the host's time-out) starts the hold or doubles it, up to its most, and it
// shrinks back only slowly, to none.
TEST(LrzszPacer, LossesStartAndDoubleTheHoldAndLongRunsInTimeEndIt) {
    using std::chrono::microseconds;
    xferproto::Pacer pacer(microseconds(500), microseconds(8000));
    EXPECT_EQ(pacer.Hold(), microseconds(0));
    const std::chrono::milliseconds lost(6000), inTime(2);
    for (int i = 0; i < 3 * 2048; ++i) pacer.Answered(inTime);
    EXPECT_EQ(pacer.Hold(), microseconds(0));
    for (microseconds expected : {microseconds(500), microseconds(1000), microseconds(2000), microseconds(4000),
                                  microseconds(8000), microseconds(8000)}) {
        pacer.Answered(lost);
        EXPECT_EQ(pacer.Hold(), expected);
    }
    for (int i = 0; i < 2047; ++i) pacer.Answered(inTime);
    EXPECT_EQ(pacer.Hold(), microseconds(8000));
    pacer.Answered(inTime);
    EXPECT_EQ(pacer.Hold(), microseconds(4000));
    for (int i = 0; i < 3 * 2048; ++i) pacer.Answered(inTime);
    EXPECT_EQ(pacer.Hold(), microseconds(500));
    // A loss starts the count of answers in time again.
    for (int i = 0; i < 2000; ++i) pacer.Answered(inTime);
    pacer.Answered(lost);
    for (int i = 0; i < 2047; ++i) pacer.Answered(inTime);
    EXPECT_EQ(pacer.Hold(), microseconds(1000));
    for (int i = 0; i < 2 * 2048 + 1; ++i) pacer.Answered(inTime);
    EXPECT_EQ(pacer.Hold(), microseconds(0)) << "half the step is no hold";
}

}  // namespace
