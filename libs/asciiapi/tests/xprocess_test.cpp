// Waits, taps, the lock and the shared tables between processes: the test
// executable started again as a terminal (or as a holder of the lock).
#include "testterminal.h"

#include <tvipc.h>
#include <tvtest/sandbox.h>

#include <platform/internal/loop.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Start creates an event under this name and the helper opens it by the same name, so both
// processes agree on it without passing a handle.
constexpr char kReadyEvent[] = "atapi-test-ready";
constexpr UINT kNotify = WM_USER + 70;

// The event is opened, not created, so a helper started when no such event exists signals nothing
// and carries on.
void SignalReady() {
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, kReadyEvent);
    if (ready) SetEvent(ready);
}

// ATAPI_TEST_HELPER=terminal: a test terminal "AB" serving until killed.
// hold-ms: takes the lock, marks the handle counter 777 after the time, lets go.
// hold-die: takes the lock and waits to be killed.
int RunHelper(const std::string& mode) {
    // The terminal exists before the signal goes out, so Start can look up the window of "AB" as
    // soon as its wait ends. The message loop then keeps the window answering until the process is
    // killed.
    if (mode == "terminal") {
        atapitest::TestTerminal terminal("AB");
        SignalReady();
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
        return 0;
    }
    HANDLE lock = CreateSemaphore(nullptr, 1, 1, ATAPI_SEMAPHORE_NAME);
    // The mapping is opened, not created, so the shared tables must already exist when a holder
    // starts.
    HANDLE section = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, ATAPI_SECTION_NAME);
    auto* shared = static_cast<ATAPI_SHAREDDATA*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ATAPI_SHAREDDATA)));
    // Leaving here skips SignalReady, so the parent's wait in Start runs out and its assertion
    // fails.
    if (!lock || !shared || WaitForSingleObject(lock, 5000) != WAIT_OBJECT_0) return 2;
    // Signalled with the lock already taken, so whatever the test does after Start meets a held
    // lock.
    SignalReady();
    // SIGKILL ends the process inside pause(), so neither the counter write nor the release below
    // is reached.
    if (mode == "hold-die") pause();
    // The offset 5 skips "hold-": "hold-4000" leaves "4000", a hold of 4000 milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(mode.c_str() + 5)));
    // Written at the end of the hold and still under the lock, so a waiter that respects the lock
    // sees 777 as soon as it gets in.
    shared->handleCounter = 777;
    ReleaseSemaphore(lock, 1, nullptr);
    return 0;
}

// The initializer runs the helper while globals are being set up, and _exit ends the process
// before any test starts and without running destructors. RunHelper must not rely on globals
// defined further down that need run-time initialisation.
[[maybe_unused]] const bool g_helperRan = [] {
    if (const char* mode = std::getenv("ATAPI_TEST_HELPER")) _exit(RunHelper(mode));
    return false;
}();

struct Read {
    int answer, count;
    std::string bytes;
};
// Filled by ClientProc and not emptied between tests, so a test clears it before it feeds.
std::vector<Read> g_reads;

LRESULT CALLBACK ClientProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kNotify) {
        // Reads inside the notification until the chunk is used up. The limit of ten keeps a
        // terminal that keeps reporting more data from holding the loop forever.
        for (int i = 0; i < 10; ++i) {
            char buffer[64] = {};
            int count = -1;
            const int r = ATAPITelnetDataGet(h, buffer, 10, &count);
            // A failed read may leave count at -1; the max turns that into an empty string instead
            // of a huge size.
            g_reads.push_back({r, count, std::string(buffer, static_cast<std::size_t>(std::max(count, 0)))});
            // ATAPI_ERR_ARGUMENT is the answer of a read that left bytes behind, so it is the one
            // answer that keeps the loop going.
            if (r != ATAPI_ERR_ARGUMENT) break;
        }
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = "AtapiXClient";
        wc.hInstance = GetModuleHandleA(nullptr);
        // The class stays registered for the life of the process, so a later test's call fails
        // here. The result is ignored because CreateWindowExA then uses the class already there.
        RegisterClassA(&wc);
        client_ = CreateWindowExA(0, "AtapiXClient", "client", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(client_);
        ASSERT_TRUE(RegisterClient(client_));
    }
    void TearDown() override {
        Stop();
        DestroyWindow(client_);
    }

    void Start(const std::string& mode) {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, kReadyEvent);
        ASSERT_TRUE(ready);
        pid_ = tvtest::StartSelf({"ATAPI_TEST_HELPER=" + mode});
        ASSERT_GT(pid_, 0);
        ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
        CloseHandle(ready);
        // The holder modes open no window, so remote_ stays null for them.
        if (mode == "terminal") {
            remote_ = ATAPISNAMEGetWindow("AB");
            ASSERT_TRUE(remote_);
        }
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            // Reaping the child makes sure it is gone when Stop returns. The reset of pid_ then
            // makes the second Stop, from TearDown, do nothing.
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    void Feed(const std::string& chunk) {
        std::vector<char> block(4 + chunk.size());
        // The size word counts itself: the 14 bytes of "host ready\r\nlo" make a block of 18.
        const std::uint32_t size = static_cast<std::uint32_t>(block.size());
        std::memcpy(block.data(), &size, 4);
        std::memcpy(block.data() + 4, chunk.data(), chunk.size());
        LRESULT r = 0;
        ASSERT_TRUE(IPC_SendMessage(remote_, atapitest::kFeed, 0, block.data(), &r));
    }

    HWND client_ = nullptr;
    HWND remote_ = nullptr;
    pid_t pid_ = -1;
};

TEST_F(CrossProcess, WaitInAnotherProcessSeesASplitTarget) {
    Start("terminal");
    const int h = ATAPIWaitCreate(remote_);
    ASSERT_GT(h, 0);
    // The tap must hold the handle before any line is added, since ATAPIWaitAddLine answers
    // ATAPI_ERR_HANDLE for a handle without a tap.
    ASSERT_EQ(ATAPITelnetDataRegister(remote_, client_, 0, 0, 0, h), 0);
    LRESULT taps = 0;
    ASSERT_TRUE(IPC_SendMessage(remote_, atapitest::kTapCount, 0, nullptr, &taps));
    EXPECT_EQ(taps, 1) << "the other process sees this one's tap";
    ASSERT_EQ(ATAPIWaitAddLine(h, "login:", 0), 0);
    ASSERT_EQ(ATAPIWaitAddLine(h, "Password:", 9), 0);
    EXPECT_EQ(ATAPIWaitForText(h), -1);
    // The target is cut after "lo", so a match needs the wait to keep its progress from one chunk
    // to the next.
    Feed("host ready\r\nlo");
    EXPECT_EQ(ATAPIWaitForText(h), -1);
    // The explicit length 5 keeps the NUL as part of the chunk; built from the literal alone, the
    // string would stop at four bytes.
    Feed(std::string("gin:\0", 5));
    EXPECT_EQ(ATAPIWaitForText(h), 0);
    EXPECT_EQ(ATAPIWaitForText(h), -1);
    EXPECT_EQ(ATAPIWaitEnd(h), 0);
    // The first end removed the entry from the wait table, so the second finds none. The tap still
    // lists the handle, which is why the unregister below succeeds.
    EXPECT_EQ(ATAPIWaitEnd(h), ATAPI_ERR_HANDLE);
    EXPECT_EQ(ATAPITelnetDataUnregister(client_, h), 0);
}

// Both terminals number their first wait 1, and the second must get another handle. With
// registerFirst the taken value stands in a tap and in the wait table; without it, in the wait
// table alone.
void TwoEnginesGiveOne(CrossProcess& t, HWND client, HWND remote, bool registerFirst) {
    atapitest::TestTerminal local("AA");
    const int first = ATAPIWaitCreate(local.window());
    EXPECT_EQ(first, 1);
    if (registerFirst) {
        ASSERT_EQ(ATAPITelnetDataRegister(local.window(), client, 0, 0, 0, first), 0);
    }
    const int second = ATAPIWaitCreate(remote);
    // The counter goes from 0 to 1, so the handle is 1 + 1 + 3000 = 3002.
    EXPECT_EQ(second, 3002);
    ASSERT_EQ(ATAPITelnetDataRegister(remote, client, 0, 0, 0, second), 0);
    if (!registerFirst) {
        ASSERT_EQ(ATAPITelnetDataRegister(local.window(), client, 0, 0, 0, first), 0);
    }
    // Each handle reaches its own wait.
    ASSERT_EQ(ATAPIWaitAddLine(first, "here", 0), 0);
    ASSERT_EQ(ATAPIWaitAddLine(second, "there", 0), 0);
    local.Receive("here");
    EXPECT_EQ(ATAPIWaitForText(first), 0);
    EXPECT_EQ(ATAPIWaitForText(second), -1);
    (void)t;
}

TEST_F(CrossProcess, TwoEnginesGivingOneGetTwoHandles) {
    Start("terminal");
    TwoEnginesGiveOne(*this, client_, remote_, true);
}

TEST_F(CrossProcess, TwoEnginesGivingOneGetTwoHandlesBeforeRegistration) {
    Start("terminal");
    TwoEnginesGiveOne(*this, client_, remote_, false);
}

TEST_F(CrossProcess, AClientReadsTheChunkInsideItsNotification) {
    Start("terminal");
    ASSERT_EQ(ATAPITelnetDataRegister(remote_, client_, kNotify, 3, 0, -1), 0);
    g_reads.clear();
    // The 25 bytes are read as 10, 10 and 5. The client's window handles the notification while
    // this thread waits inside its own send, so g_reads is complete when Feed returns.
    Feed("0123456789abcdefghijKLMNO");
    ASSERT_EQ(g_reads.size(), 3u);
    EXPECT_EQ(g_reads[0].answer, -1);
    EXPECT_EQ(g_reads[0].bytes, "0123456789");
    EXPECT_EQ(g_reads[1].answer, -1);
    EXPECT_EQ(g_reads[1].bytes, "abcdefghij");
    EXPECT_EQ(g_reads[2].answer, 0);
    EXPECT_EQ(g_reads[2].bytes, "KLMNO");
}

TEST_F(CrossProcess, AnEndedTerminalIsNoWindowAndTheTopmostProgramWindowIsFound) {
    Start("terminal");
    const HINSTANCE program = GetModuleHandleA(nullptr);
    // The helper's terminal came up last, so it is on top; then this one.
    EXPECT_EQ(ATAPIGetInstanceWindow(program), remote_);
    BringWindowToTop(client_);
    EXPECT_EQ(ATAPIGetInstanceWindow(program), client_);
    Stop();
    // Stop leaves remote_ as it was, so these calls get the handle of a window that no longer
    // exists.
    EXPECT_EQ(ATAPIScriptSendKey(remote_, "x", 1), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIWaitCreate(remote_), ATAPI_ERR_WINDOW);
}

TEST_F(CrossProcess, AKilledLockHolderLeavesTheTablesUsable) {
    Start("hold-die");
    Stop();
    atapitest::TestTerminal terminal("AA");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ATAPITelnetDataRegister(terminal.window(), client_, kNotify, 0, 0, -1), 0);
    // The bound shows that a dead holder's lock is recovered promptly, in contrast to the live
    // holder in the next test, which must be waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
    EXPECT_EQ(ATAPITelnetDataUnregister(client_, -1), 0);
}

TEST_F(CrossProcess, ALiveHolderPastThreeSecondsIsNotOvertaken) {
    Start("hold-4000");
    atapitest::TestTerminal terminal("AA");
    const auto t0 = std::chrono::steady_clock::now();
    const int h = ATAPIWaitCreate(terminal.window());
    // The bound is below the 4000 ms hold because part of the hold passes between the helper's
    // signal and t0.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3500));
    // The holder's write came first; this wait's entry came after it.
    EXPECT_EQ(h, 1);
    ASSERT_EQ(ATAPITelnetDataRegister(terminal.window(), client_, 0, 0, 0, h), 0);
    const int again = ATAPIWaitCreate(terminal.window());
    EXPECT_EQ(again, 2);
    // The terminal is made to answer id 1 again. That handle is taken, so the counter steps from
    // 777 to 778 and the handle becomes 3779; the id 2 before it was free and left the counter
    // alone.
    terminal.Answer(WM_ATAPI_REQUEST, ATAPI_REQ_WAITCREATE, 1);
    EXPECT_EQ(ATAPIWaitCreate(terminal.window()), 1 + 778 + 3000) << "the counter goes on from the holder's 777";
}

}  // namespace
