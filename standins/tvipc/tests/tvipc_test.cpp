// tvipc between two processes: the test executable started again as a helper
// with two windows (the first registered), and the test's own registered
// window; and the ipc-helper program started through IPC_ExecuteProcess.
#include <tvipc.h>
#include <tvtest/sandbox.h>

#include <platform/internal/loop.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kRemoteClass[] = "TvIpcTestRemote";
constexpr char kLocalClass[] = "TvIpcTestLocal";
constexpr char kReadyEvent[] = "tvipc-test-ready";

constexpr UINT kModify = WM_USER + 50;   // checks the 7024-byte pattern, writes its own, answers 77
constexpr UINT kNested = WM_USER + 51;   // wParam: depth and the window to ask next
constexpr UINT kZeros = WM_USER + 52;    // reads 7024 bytes: how many past the first 12 are not zero
constexpr UINT kDestroy = WM_USER + 53;  // destroys the helper's second window
constexpr UINT kDie = WM_USER + 54;      // the helper is killed while handling it
constexpr UINT kPointer = WM_USER + 55;  // answers lParam

// Less than TVIPC_MIN_COPY (16384), so kZeros can read this many bytes of the private copy even
// when the block sent was only 12 bytes long.
constexpr std::uint32_t kBig = 7024;

// The test fills with salt 1 and the handler answers with salt 2. At i = 4 that gives 29 and 30,
// and the two differ at every index, so a byte that came back unchanged cannot pass for a changed
// one.
std::uint8_t Pattern(std::size_t i, int salt) { return static_cast<std::uint8_t>((i * 7 + salt) & 0xff); }

HWND g_self = nullptr;  // this process's registered window

// Depth d asks the window in the high bits with depth d - 1; depth 0 answers 1.
LRESULT Nested(WPARAM wp) {
    // The low byte of wParam is the depth, so a depth can be at most 255; the window handle sits
    // above it.
    const int depth = static_cast<int>(wp & 0xff);
    if (depth == 0) return 1;
    HWND next = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(wp >> 8));
    std::uint32_t block[4] = {sizeof block, 0, 0, 0};
    LRESULT inner = -1;
    // The next handler is told to ask this process's own window, which makes the requests
    // alternate between the two processes.
    const WPARAM ask = (static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(g_self)) << 8) | (depth - 1);
    if (!IPC_SendMessage(next, kNested, ask, block, &inner)) return -1;
    // Each level appends its depth as a decimal digit, so the result records who answered: depth 0
    // gives 1, then 11, 112 and 1123 for a start at depth 3. A failure further in arrives as -1
    // and changes the digits.
    return inner * 10 + depth;
}

// Shared by the windows of both processes, so either side can be the target. The block cases read
// lParam without a null check: kModify needs at least the size word, and kZeros needs 7024
// readable bytes, which only the copy made for another process guarantees for a short block.
LRESULT Handle(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* block = reinterpret_cast<std::uint8_t*>(lp);
    switch (msg) {
    case kModify: {
        std::uint32_t size;
        std::memcpy(&size, block, 4);
        if (size != kBig) return -2;
        for (std::size_t i = 4; i < kBig; ++i)
            if (block[i] != Pattern(i, 1)) return -3;
        // Starts at 4 to leave the size word as it came.
        for (std::size_t i = 4; i < kBig; ++i) block[i] = Pattern(i, 2);
        return 77;
    }
    case kNested:
        return Nested(wp);
    case kZeros: {
        int n = 0;
        for (std::size_t i = 12; i < kBig; ++i) n += block[i] != 0;
        return n;
    }
    case kPointer:
        return lp;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- The helper process ---------------------------------------------------------------

HWND g_second = nullptr;

// Adds to Handle the two messages that only the helper must obey, since they destroy a window or
// end the process.
LRESULT CALLBACK RemoteProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kDestroy:
        DestroyWindow(g_second);
        return 1;
    case kDie:
        // The process ends inside the handler, before the agent can send a reply, so the caller's
        // request is never marked done.
        raise(SIGKILL);
        return 0;
    default:
        return Handle(h, msg, wp, lp);
    }
}

// Runs the child's side until it is killed or its message loop ends. The nonzero exit codes tell
// which step of the setup failed.
int RunHelper() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RemoteProc;
    wc.lpszClassName = kRemoteClass;
    if (!RegisterClassA(&wc)) return 1;
    g_self = CreateWindowExA(0, kRemoteClass, "first", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    g_second = CreateWindowExA(0, kRemoteClass, "second", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    // Only the first window is registered; the second stays out so that the test has a live window
    // that must be refused.
    if (!g_self || !g_second || !RegisterClient(g_self)) return 2;
    // Opens the event and does not create it, so the parent must have made it first. It is set
    // only after registration, so a parent that has seen it finds both windows and the agent in
    // place.
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, kReadyEvent);
    if (!ready || !SetEvent(ready)) return 3;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
}

// Runs while statics are initialised, before main, so a process started with TV_IPC_HELPER set
// becomes the helper and never runs the tests. _exit also skips exit handlers and static
// destructors.
[[maybe_unused]] const bool g_helperRan = [] {
    if (std::getenv("TV_IPC_HELPER")) _exit(RunHelper());
    return false;
}();

// ---- The test's side ------------------------------------------------------------------

UINT g_lastCommand = 0;

LRESULT CALLBACK LocalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        // The command number is the low word of wParam; 25213 fits in it.
        g_lastCommand = LOWORD(wp);
        return 0;
    }
    return Handle(h, msg, wp, lp);
}

// The directory of the running executable, where ipc-helper is expected too. readlink writes no
// terminator, so its count sets the length; on failure the result is empty.
std::string BinDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return self.substr(0, self.rfind('/'));
}

// Gives each test a registered window in this process; tests that need a second process call
// StartRemote themselves. pid_ stays -1 while there is no child to end.
class Ipc : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = LocalProc;
        wc.lpszClassName = kLocalClass;
        // The class outlives the test, so a later SetUp in the same process finds it already
        // registered. The result is therefore ignored, and the window check below decides.
        RegisterClassA(&wc);
        g_self = local_ = CreateWindowExA(0, kLocalClass, "local", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                          nullptr, nullptr, nullptr);
        ASSERT_TRUE(local_);
        ASSERT_TRUE(RegisterClient(local_));
        g_lastCommand = 0;
    }

    void StartRemote() {
        // Manual-reset and unset, and made before the child starts, because the child only opens
        // it.
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, kReadyEvent);
        ASSERT_TRUE(ready);
        pid_ = tvtest::StartSelf({"TV_IPC_HELPER=1"});
        ASSERT_GT(pid_, 0);
        ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
        CloseHandle(ready);
        remote_ = FindWindowA(kRemoteClass, "first");
        second_ = FindWindowA(kRemoteClass, "second");
        ASSERT_TRUE(remote_);
        ASSERT_TRUE(second_);
    }

    void TearDown() override {
        // The guard matters: kill with -1 would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // Unregistered before it is destroyed, so no dead handle stays in the list. A test may
        // already have unregistered it; the second call then just returns FALSE.
        UnRegisterClient(local_);
        DestroyWindow(local_);
    }

    // Makes up to 1000 rounds, emptying the queue before it asks done(). PeekMessageA also runs
    // the handlers of messages sent from other processes, which is how WM_COMMAND reaches
    // LocalProc.
    static bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (done()) return true;
            platform::loop::PollDescriptors(10);
        }
        return done();
    }

    HWND local_ = nullptr;
    HWND remote_ = nullptr;
    HWND second_ = nullptr;
    pid_t pid_ = -1;
};

TEST_F(Ipc, BlockReachesAnotherProcessAndComesBackChanged) {
    StartRemote();
    std::vector<std::uint8_t> block(kBig);
    std::memcpy(block.data(), &kBig, 4);
    for (std::size_t i = 4; i < kBig; ++i) block[i] = Pattern(i, 1);
    LRESULT result = 0;
    ASSERT_TRUE(IPC_SendMessage(remote_, kModify, 3, block.data(), &result));
    EXPECT_EQ(result, 77);
    for (std::size_t i = 4; i < kBig; ++i) ASSERT_EQ(block[i], Pattern(i, 2)) << i;
}

// The worker has an agent window of its own, and the reply goes there. Were it sent to the main
// thread's agent, the helper would wait for a thread that is blocked in join.
TEST_F(Ipc, AnotherThreadGetsItsAnswerWhileTheMainThreadIsBusy) {
    StartRemote();
    bool ok = false;
    LRESULT result = 0;
    std::vector<std::uint8_t> block(kBig);
    std::memcpy(block.data(), &kBig, 4);
    for (std::size_t i = 4; i < kBig; ++i) block[i] = Pattern(i, 1);
    std::thread worker([&] { ok = IPC_SendMessage(remote_, kModify, 0, block.data(), &result); });
    worker.join();  // this thread serves nothing meanwhile
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(block[100], Pattern(100, 2));
}

TEST_F(Ipc, NestedRequestsBetweenTwoProcessesAllAnswer) {
    StartRemote();
    std::uint32_t block[4] = {sizeof block, 0, 0, 0};
    LRESULT result = 0;
    const WPARAM ask = (static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(local_)) << 8) | 3;
    ASSERT_TRUE(IPC_SendMessage(remote_, kNested, ask, block, &result));
    EXPECT_EQ(result, 1123);  // B3 asked A2 asked B1 asked A0
}

TEST_F(Ipc, ShortBlockReadsAsZerosBeyondItsSize) {
    StartRemote();
    // The two filled words cover bytes 4 to 11, so kZeros starts counting at 12, the first byte
    // that was not sent.
    std::uint32_t block[3] = {12, 0xFFFFFFFF, 0xFFFFFFFF};
    LRESULT result = -1;
    ASSERT_TRUE(IPC_SendMessage(remote_, kZeros, 0, block, &result));
    EXPECT_EQ(result, 0);
}

TEST_F(Ipc, UndeliverableRequestsFailAtOnce) {
    StartRemote();
    std::uint32_t small[2] = {8, 0};
    // A marker: a refused call must leave *result alone, so it still has to be 5 after all the
    // cases.
    LRESULT result = 5;
    struct Case {
        const char* what;
        std::function<bool()> call;
    };
    std::vector<std::uint8_t> huge((2u << 20) + 8);
    const std::uint32_t hugeSize = 2u << 20;
    std::memcpy(huge.data(), &hugeSize, 4);
    std::uint32_t two[2] = {2, 0};
    // The order counts: "destroyed" removes second_, so "unregistered" has to run before it. Bad
    // size words are refused on the caller's side, while messages below WM_USER travel to the
    // helper and are refused by its agent.
    const Case cases[] = {
        {"unregistered", [&] { return IPC_SendMessage(second_, kPointer, 0, small, &result); }},
        // The window system's own messages take pointers and handles the
        // receiver would follow: another process may not send them.
        {"creation", [&] { return IPC_SendMessage(remote_, WM_NCCREATE, 0, nullptr, &result); }},
        {"text", [&] { return IPC_SendMessage(remote_, WM_SETTEXT, 0, small, &result); }},
        {"closing", [&] { return IPC_SendMessage(remote_, WM_CLOSE, 0, nullptr, &result); }},
        {"size word 2", [&] { return IPC_SendMessage(remote_, kPointer, 0, two, &result); }},
        {"size word 2 MiB", [&] { return IPC_SendMessage(remote_, kPointer, 0, huge.data(), &result); }},
        {"destroyed",
         [&] {
             // A separate result, because this request may be delivered and would overwrite the 5
             // in `result`.
             LRESULT r;
             SendMessageA(remote_, kDestroy, 0, 0);
             IPC_SendMessage(remote_, kDestroy, 0, nullptr, &r);
             return IPC_SendMessage(second_, kPointer, 0, small, &result);
         }},
        {"not a window", [&] { return IPC_SendMessage(reinterpret_cast<HWND>(0x12345), kPointer, 0, small, &result); }},
    };
    for (const Case& c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << c.what;
    }
    EXPECT_EQ(result, 5);

    // Killed while handling a request, then gone.
    LRESULT r = 0;
    EXPECT_FALSE(IPC_SendMessage(remote_, kDie, 0, small, &r));
    waitpid(pid_, nullptr, 0);
    // The child is already reaped, so TearDown must not signal or wait for a pid that may since
    // belong to another process.
    pid_ = -1;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(IPC_SendMessage(remote_, kPointer, 0, small, &r));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST_F(Ipc, WithinOneProcessTheHandlerGetsTheCallersBlock) {
    std::uint32_t block[2] = {8, 0};
    LRESULT result = 0;
    ASSERT_TRUE(IPC_SendMessage(local_, kPointer, 0, block, &result));
    // The same address shows that no copy was made.
    EXPECT_EQ(result, reinterpret_cast<LRESULT>(block));
    UnRegisterClient(local_);
    EXPECT_FALSE(IPC_SendMessage(local_, kPointer, 0, block, &result));
    HWND other = CreateWindowExA(0, kLocalClass, "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(IPC_SendMessage(other, kPointer, 0, block, &result));
    DestroyWindow(other);
}

TEST_F(Ipc, ExecuteProcessPassesArgumentsAndFindsTheWindow) {
    const std::string args = tvtest::SandboxDir() + "/args.txt";
    // Set before the start, since the child inherits the environment as it is then.
    setenv("IPC_HELPER_ARGS", args.c_str(), 1);
    const std::string hwnd = std::to_string(reinterpret_cast<std::uintptr_t>(local_));
    // "a b" must arrive as one argument, and $(x);y unchanged, because no shell reads the line.
    const std::string line = "\"" + BinDir() + "/ipc-helper\" -W" + hwnd + " -M25213 \"a b\" \"$(x);y\"";
    HWND started = IPC_ExecuteProcess(line.c_str(), SW_SHOWNORMAL);
    ASSERT_TRUE(started);
    char cls[64] = {};
    GetClassNameA(started, cls, sizeof cls);
    EXPECT_STREQ(cls, "IpcHelperWindow");
    // The helper writes this file before it creates its window, so it is complete once a window
    // has been found.
    EXPECT_EQ(tvtest::ReadHostFile(args), "-W" + hwnd + "\n-M25213\na b\n$(x);y\n");
    // Posted, so this thread is free to serve the WM_COMMAND that the helper sends back while
    // handling it.
    ASSERT_TRUE(PostMessageA(started, 1274, 1, reinterpret_cast<LPARAM>(local_)));
    EXPECT_TRUE(PumpUntil([] { return g_lastCommand == 25213; }));
    PostMessageA(started, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(started); }));
}

TEST_F(Ipc, ExecuteProcessSettlesForAVisibleWindowWhenNoneIsRegistered) {
    // -T5000 makes the helper end by itself even if the test stops before closing it.
    const std::string line = "\"" + BinDir() + "/ipc-helper\" -U -T5000";
    HWND started = IPC_ExecuteProcess(line.c_str(), SW_SHOWNORMAL);
    ASSERT_TRUE(started);
    char cls[64] = {};
    GetClassNameA(started, cls, sizeof cls);
    EXPECT_STREQ(cls, "IpcHelperWindow");
    LRESULT r;
    std::uint32_t block[2] = {8, 0};
    EXPECT_FALSE(IPC_SendMessage(started, kPointer, 0, block, &r));  // shown, not registered
    PostMessageA(started, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(started); }));
}

TEST_F(Ipc, ExecuteProcessOfAProgramWithoutWindowGivesNull) {
    // 5600 ms outlasts the 5 s search, so the call ends by its own limit and not because the
    // program exited; the 7 s bound leaves some slack.
    const std::string line = "\"" + BinDir() + "/ipc-helper\" -N -T5600";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(IPC_ExecuteProcess(line.c_str(), SW_SHOWNORMAL), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(7));
    EXPECT_EQ(IPC_ExecuteProcess("no-such-program-here", SW_SHOWNORMAL), nullptr);
}

}  // namespace
