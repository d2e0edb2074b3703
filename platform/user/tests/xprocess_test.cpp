// Windows of two processes: the test executable started again as a helper
// that owns a window of class kRemoteClass, and the test's own window.
#include <platform/internal/loop.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {

constexpr char kRemoteClass[] = "TvRemoteClass";
constexpr char kRemoteTitle[] = "Remote_Title";
constexpr char kLocalClass[] = "TvLocalClass";
// The test creates this event and the helper opens it by name; setting it tells the test that the
// helper's window exists.
constexpr char kReadyEvent[] = "tv-xprocess-ready";
constexpr char kBroadcastName[] = "tv-xprocess-test-broadcast";

// What the helper's window answers.
constexpr UINT kEcho = WM_USER + 1;        // posted: posts kEchoed(lParam + 1) to the window in wParam
constexpr UINT kEchoed = WM_USER + 2;
constexpr UINT kMultiply = WM_USER + 3;    // sent: wParam * 3 + lParam
constexpr UINT kRename = WM_USER + 4;      // sent: its title becomes "Renamed"
constexpr UINT kCallBack = WM_USER + 5;    // posted: sends kAsk to the window in wParam, posts kAnswer(result)
// Sent by the helper to LocalProc with its own window in wParam, so that the receiver knows where
// to send kInner.
constexpr UINT kAsk = WM_USER + 6;
constexpr UINT kAnswer = WM_USER + 7;
constexpr UINT kInner = WM_USER + 8;       // sent: 80
constexpr UINT kDie = WM_USER + 9;         // sent: the helper is killed while handling it
constexpr UINT kExit = WM_USER + 10;       // posted: the helper ends, its window still there
constexpr UINT kRegistered = WM_USER + 11; // sent: RegisterWindowMessage(kBroadcastName) there
constexpr UINT kBlock = WM_USER + 12;      // sent: never answered
constexpr UINT kThread = WM_USER + 13;     // sent: the thread it runs on
constexpr UINT kHide = WM_USER + 14;       // sent: hides the window

// ---- The helper process ---------------------------------------------------------------

LRESULT CALLBACK HelperProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The number is only known at run time, so it cannot be a case label and is compared ahead of
    // the switch.
    static const UINT broadcast = RegisterWindowMessageA(kBroadcastName);
    if (msg == broadcast) {
        // Unlike kEcho this returns lParam unchanged: a broadcast of 5 comes back as 5, not 6.
        PostMessageA(reinterpret_cast<HWND>(wp), kEchoed, 0, lp);
        return 0;
    }
    switch (msg) {
    case kEcho:
        PostMessageA(reinterpret_cast<HWND>(wp), kEchoed, 0, lp + 1);
        return 0;
    case kMultiply:
        return static_cast<LRESULT>(wp) * 3 + lp;
    case kRename:
        return SetWindowTextA(h, "Renamed");
    case kCallBack: {
        // Blocks until LocalProc replies, and LocalProc first sends kInner back to this window.
        // HelperProc is therefore entered again during this wait.
        LRESULT r = SendMessageA(reinterpret_cast<HWND>(wp), kAsk, reinterpret_cast<WPARAM>(h), 0);
        PostMessageA(reinterpret_cast<HWND>(wp), kAnswer, 0, r);
        return 0;
    }
    case kInner:
        return 80;
    case kDie:
        raise(SIGKILL);
        return 0;
    case kExit:
        std::exit(0);
    case kRegistered:
        return broadcast;
    case kBlock:
        // pause returns after a handled signal, so the loop goes back to sleep and the sender
        // never gets a reply.
        for (;;) pause();
    case kThread:
        return static_cast<LRESULT>(GetCurrentThreadId());
    case kHide:
        return ShowWindow(h, SW_HIDE);
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // The length comes from cbData, since the data need not end in a null byte.
        std::string text(static_cast<const char*>(cds->lpData), cds->cbData);
        std::string reversed(text.rbegin(), text.rend());
        // Points into the local string, which works because the send below returns only after the
        // receiver is done with the data. A dwData of 7 goes back as 8.
        COPYDATASTRUCT back{cds->dwData + 1, static_cast<DWORD>(reversed.size()), reversed.data()};
        SendMessageA(reinterpret_cast<HWND>(wp), WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                     reinterpret_cast<LPARAM>(&back));
        // Packs length and tag into one reply, so the sender can check both: 5 bytes tagged 7 give
        // 507.
        return static_cast<LRESULT>(cds->cbData * 100 + cds->dwData);
    }
    case WM_DESTROY:
        // WM_CLOSE ends up here through DefWindowProcA, which destroys the window. The quit
        // message then makes GetMessageA return 0 and RunHelper finish normally.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// The result becomes the helper's exit code: 1 if the class cannot be registered, 2 if the window
// or the event is not available, 0 after a quit message.
int RunHelper() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = kRemoteClass;
    if (!RegisterClassA(&wc)) return 1;
    HWND h = CreateWindowExA(0, kRemoteClass, kRemoteTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    // Opening does not create the event, so the test must have created it before it starts the
    // helper. It is set only once the window exists, which lets the test look the window up right
    // after its wait.
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, kReadyEvent);
    if (!h || !ready || !SetEvent(ready)) return 2;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
}

// Runs before main when the executable was started as the helper; the
// helper inherits the test's namespace.
[[maybe_unused]] const bool g_helperRan = [] {
    // Only the presence of the variable counts, not its value. _exit ends the process before main,
    // so the helper never runs the tests. Globals defined further down that need run-time
    // initialization are not set up yet at this point, so the helper code must not use them.
    if (std::getenv("TV_XPROCESS_HELPER")) _exit(RunHelper());
    return false;
}();

pid_t StartHelper() { return tvtest::StartSelf({"TV_XPROCESS_HELPER=1"}); }

// ---- The test's side ----------------------------------------------------------------------

struct LocalLog {
    std::vector<LPARAM> echoes;
    std::vector<LPARAM> answers;
    std::vector<std::pair<ULONG_PTR, std::string>> copies;
};
// Filled by LocalProc while the test's thread pumps messages or waits in a send, and read by the
// tests on that same thread, so it needs no lock.
LocalLog g_log;

LRESULT CALLBACK LocalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kEchoed:
        g_log.echoes.push_back(lp);
        return 0;
    case kAnswer:
        g_log.answers.push_back(lp);
        return 0;
    case kAsk:
        // The helper waits for this reply while we send to it.
        return SendMessageA(reinterpret_cast<HWND>(wp), kInner, 0, 0) + 7;
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // The bytes are copied out because the sender's data is valid only while this message is
        // being handled.
        g_log.copies.emplace_back(cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData));
        return 1;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// Gives each test an empty log, a local window and a helper process of its own. The tests use
// remote_ for the helper's window and pid_ for its process; a pid_ of -1 means there is no helper
// left to reap.
class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = {};
        WNDCLASSA wc{};
        wc.lpfnWndProc = LocalProc;
        wc.lpszClassName = kLocalClass;
        // The result is not checked because the class is still registered when a later test runs
        // in the same process. The assertion on the window below catches a class that is really
        // missing.
        RegisterClassA(&wc);
        local_ = CreateWindowExA(0, kLocalClass, "Local", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(local_);
        // Manual reset and initially not set: it stays set after a wait until StartRemote resets
        // it.
        ready_ = CreateEvent(nullptr, TRUE, FALSE, kReadyEvent);
        ASSERT_TRUE(ready_);
        StartRemote();
    }

    // Starts the helper and finds its window.
    void StartRemote() {
        // When a test starts a second helper, the event is still set from the first. Without the
        // reset the wait would return at once and the lookup could come before the new window
        // exists.
        ResetEvent(ready_);
        pid_ = StartHelper();
        ASSERT_GT(pid_, 0);
        ASSERT_EQ(WaitForSingleObject(ready_, 20000), WAIT_OBJECT_0);
        remote_ = FindWindowA(kRemoteClass, nullptr);
        ASSERT_TRUE(remote_);
    }

    void TearDown() override {
        // The guard matters: kill with -1 would signal every process this user may signal. SIGKILL
        // also ends a helper stuck in kBlock, and waitpid keeps it from staying behind as a
        // zombie.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (local_) DestroyWindow(local_);
        if (ready_) CloseHandle(ready_);
    }

    // Handles what arrives until `done`, for a bounded time.
    static bool PumpUntil(const std::function<bool()>& done) {
        // Posted replies reach LocalProc only when this thread dispatches them, so each round
        // empties the queue before asking `done`.
        for (int i = 0; i < 2000; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (done()) return true;
            platform::loop::PollDescriptors(10);
        }
        return done();
    }

    // Waits for the helper to end; its wait status.
    int Reap() {
        int status = 0;
        EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
        // Stops TearDown from killing or waiting for a process id that is no longer ours, and
        // tells a looping test that it needs a new helper.
        pid_ = -1;
        return status;
    }

    HWND local_ = nullptr;
    HWND remote_ = nullptr;
    HANDLE ready_ = nullptr;
    pid_t pid_ = -1;
};

std::string TextOf(HWND h) {
    // The starting text makes a call that writes nothing show up as "unchanged" instead of passing
    // for an empty title.
    char buf[64] = "unchanged";
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

TEST_F(CrossProcess, FindsTheOtherProcessesWindowByClassAndTitle) {
    EXPECT_EQ(FindWindowA(nullptr, kRemoteTitle), remote_);
    // Class and title are both matched without regard to case.
    EXPECT_EQ(FindWindowA("tvremoteclass", "REMOTE_TITLE"), remote_);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, kRemoteClass, kRemoteTitle), remote_);
    EXPECT_EQ(FindWindowA(kRemoteClass, "Other"), nullptr);
    EXPECT_EQ(FindWindowA(kLocalClass, nullptr), local_);
    EXPECT_TRUE(IsWindow(remote_));
    EXPECT_TRUE(IsWindowVisible(remote_));
    DWORD pid = 0;
    // The thread id seen from here must equal the one the helper reports for itself.
    EXPECT_EQ(static_cast<LRESULT>(GetWindowThreadProcessId(remote_, &pid)), SendMessageA(remote_, kThread, 0, 0));
    EXPECT_EQ(pid, static_cast<DWORD>(pid_));
    char cls[64] = "";
    EXPECT_EQ(GetClassNameA(remote_, cls, sizeof cls), static_cast<int>(std::strlen(kRemoteClass)));
    EXPECT_STREQ(cls, kRemoteClass);
    EXPECT_EQ(TextOf(remote_), kRemoteTitle);
    EXPECT_EQ(GetWindowTextLengthA(remote_), static_cast<int>(std::strlen(kRemoteTitle)));

    // The title the directory lists follows the window's.
    EXPECT_EQ(SendMessageA(remote_, kRename, 0, 0), TRUE);
    EXPECT_EQ(TextOf(remote_), "Renamed");
    EXPECT_EQ(FindWindowA(nullptr, "Renamed"), remote_);
    // The old title must be gone, not merely joined by the new one.
    EXPECT_EQ(FindWindowA(nullptr, kRemoteTitle), nullptr);

    SendMessageA(remote_, kHide, 0, 0);
    EXPECT_FALSE(IsWindowVisible(remote_));
    EXPECT_TRUE(IsWindow(remote_));
}

TEST_F(CrossProcess, TheOtherProcessesHandleIsNoWindowOfOurs) {
    // Both processes made their first windows the same way: without a
    // handle space of each process's own the values would be the same.
    std::vector<HWND> mine{local_};
    for (int i = 0; i < 8; ++i)
        mine.push_back(CreateWindowExA(0, kLocalClass, "More", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                       nullptr, nullptr));
    for (HWND h : mine) EXPECT_NE(h, remote_);
    // Cleared so that the error checked below can only come from the refused call.
    SetLastError(0);
    EXPECT_FALSE(SetWindowTextA(remote_, "Taken"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(TextOf(remote_), kRemoteTitle);
    for (HWND h : mine) EXPECT_EQ(TextOf(h), h == local_ ? "Local" : "More");
    // Starts at 1 because the first entry is local_, which TearDown destroys.
    for (std::size_t i = 1; i < mine.size(); ++i) DestroyWindow(mine[i]);
}

TEST_F(CrossProcess, PostedMessagesArriveInOrderAndSendsReturnTheReply) {
    ASSERT_TRUE(PostMessageA(remote_, kEcho, reinterpret_cast<WPARAM>(local_), 41));
    ASSERT_TRUE(PumpUntil([] { return g_log.echoes.size() == 1; }));
    EXPECT_EQ(g_log.echoes, std::vector<LPARAM>{42});

    g_log.echoes.clear();
    std::vector<LPARAM> want;
    // Sends 0, 10, up to 490 and expects 1, 11, up to 491; comparing whole vectors reveals a lost,
    // repeated or reordered message.
    for (LPARAM i = 0; i < 50; ++i) {
        ASSERT_TRUE(PostMessageA(remote_, kEcho, reinterpret_cast<WPARAM>(local_), i * 10));
        want.push_back(i * 10 + 1);
    }
    ASSERT_TRUE(PumpUntil([&] { return g_log.echoes.size() == want.size(); }));
    EXPECT_EQ(g_log.echoes, want);

    EXPECT_EQ(SendMessageA(remote_, kMultiply, 5, 2), 17);
    DWORD_PTR result = 0;
    // Here the return value only reports success, and the reply arrives through result: 4 * 3 + 1
    // = 13.
    EXPECT_EQ(SendMessageTimeoutA(remote_, kMultiply, 4, 1, SMTO_NORMAL, 10000, &result), 1);
    EXPECT_EQ(result, 13u);
}

TEST_F(CrossProcess, CopyDataIsCopiedBothWays) {
    char text[] = "hello";
    // The size of 5 leaves out the terminating null, so it is not reversed into the front of the
    // answer.
    COPYDATASTRUCT cds{7, 5, text};
    EXPECT_EQ(SendMessageA(remote_, WM_COPYDATA, reinterpret_cast<WPARAM>(local_), reinterpret_cast<LPARAM>(&cds)),
              507);
    // The helper sent its copy back while handling ours.
    ASSERT_EQ(g_log.copies.size(), 1u);
    // No pumping is needed: the helper's nested send was handled by LocalProc while this thread
    // waited for the 507.
    EXPECT_EQ(g_log.copies[0].first, 8u);
    EXPECT_EQ(g_log.copies[0].second, "olleh");
}

TEST_F(CrossProcess, SendsThatCrossDoNotWaitForEachOther) {
    // The helper sends kAsk to us; while it waits for our reply we send
    // kInner to it, and it answers that from inside its own wait.
    ASSERT_TRUE(PostMessageA(remote_, kCallBack, reinterpret_cast<WPARAM>(local_), 0));
    ASSERT_TRUE(PumpUntil([] { return !g_log.answers.empty(); }));
    // kInner gives 80, LocalProc adds 7, and the helper posts the sum back as kAnswer.
    EXPECT_EQ(g_log.answers, std::vector<LPARAM>{87});
}

TEST_F(CrossProcess, AReceiverKilledDuringASendFailsTheSend) {
    SetLastError(0);
    EXPECT_EQ(SendMessageA(remote_, kDie, 0, 0), 0);
    // A reply of 0 could also be a genuine answer, so the error code is what shows that the send
    // failed.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Confirms that the helper died from the signal and did not exit by itself.
    const int status = Reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(IsWindow(remote_));
    EXPECT_FALSE(PostMessageA(remote_, kEcho, 0, 0));
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutA(remote_, kMultiply, 1, 1, SMTO_NORMAL, 10000, &result), 0);
    EXPECT_EQ(SendMessageA(remote_, kMultiply, 1, 1), 0);
}

TEST_F(CrossProcess, ASendThatIsNotAnsweredInTimeTimesOut) {
    // A value no reply would set here, to show that a timed-out send leaves the result untouched.
    DWORD_PTR result = 99;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutA(remote_, kBlock, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 99u);
}

TEST_F(CrossProcess, TheDirectoryForgetsTheWindowsOfAnEndedProcess) {
    struct Case {
        const char* how;
        // Must make the helper process end, because Reap waits for it without a time limit.
        std::function<void(HWND, pid_t)> end;
    };
    const Case cases[] = {
        {"killed", [](HWND, pid_t pid) { kill(pid, SIGKILL); }},
        {"exits with the window open", [](HWND h, pid_t) { PostMessageA(h, kExit, 0, 0); }},
        {"closes its window", [](HWND h, pid_t) { PostMessageA(h, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The first case uses the helper from SetUp; Reap leaves pid_ at -1, so each later case
        // starts a new one.
        if (pid_ < 0) {
            StartRemote();
            // A failed assertion inside StartRemote only returns from StartRemote, so the test has
            // to stop itself here.
            ASSERT_FALSE(HasFatalFailure());
        }
        c.end(remote_, pid_);
        Reap();
        EXPECT_EQ(FindWindowA(kRemoteClass, nullptr), nullptr);
        EXPECT_EQ(FindWindowA(nullptr, kRemoteTitle), nullptr);
        // remote_ still holds the old handle value, which must no longer name a window.
        EXPECT_FALSE(IsWindow(remote_));
        char cls[64];
        EXPECT_EQ(GetClassNameA(remote_, cls, sizeof cls), 0);
    }
}

TEST_F(CrossProcess, RegisteredMessagesAreTheSameInEveryProcessAndBroadcastReachesThem) {
    const UINT mine = RegisterWindowMessageA(kBroadcastName);
    // Registered messages are numbered from 0xC000 up, clear of the WM_USER range used above.
    EXPECT_GE(mine, 0xC000u);
    EXPECT_EQ(SendMessageA(remote_, kRegistered, 0, 0), static_cast<LRESULT>(mine));
    // wParam names the window to answer. If the broadcast also reaches local_, LocalProc passes it
    // to DefWindowProcA and logs nothing, so the single 5 comes from the helper.
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, mine, reinterpret_cast<WPARAM>(local_), 5));
    ASSERT_TRUE(PumpUntil([] { return !g_log.echoes.empty(); }));
    EXPECT_EQ(g_log.echoes, std::vector<LPARAM>{5});
}

}  // namespace
