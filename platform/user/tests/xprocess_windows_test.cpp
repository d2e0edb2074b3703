// Windows of other processes, second part: handles that stay dead when a
// tag gets a new owner, one z-order over every process, thread posts, the
// sender's process, and messages whose parameters point at memory.
// The socket headers go first: the floor defines the WinSock names as macros.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "kernel/objectregistry.h"
#include "kernel/userstate.h"

#include <platform/internal/loop.h>
#include <platform/internal/user_internal.h>
#include <platform/kernel.h>
#include <platform/module.h>
#include <platform/sync.h>
#include <platform/user.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Starts a second copy of the test program as a helper process and checks what each process may
// see of, and do to, the other's windows. The helper registers one class, shows one window,
// signals a named event and then pumps messages; its window procedure answers private messages
// with what it observed. The fixture creates the event before any helper opens it, waits for it,
// and finds the helper's window by class and title. Sent messages bring answers back as results,
// while effects of posted ones are remembered in globals and fetched by a later send.
constexpr char kClass[] = "TvXpWindowsRemote";
constexpr char kLocalClass[] = "TvXpWindowsLocal";
constexpr char kReadyEvent[] = "tv-xpwindows-ready";

constexpr UINT kRaise = WM_USER + 1;       // sent: the window goes to the top
constexpr UINT kInSend = WM_USER + 2;      // sent: InSendMessage()
constexpr UINT kSender = WM_USER + 3;      // sent: MessageSenderProcessId()
constexpr UINT kPosted = WM_USER + 4;      // posted: remembers MessageSenderProcessId()
constexpr UINT kReport = WM_USER + 5;      // sent: what kPosted or the thread message remembered
constexpr UINT kThreadPing = WM_USER + 6;  // posted to the thread: remembers lParam + the sender
constexpr UINT kIdleThread = WM_USER + 7;  // sent: a thread of the helper that has no message queue

// Written when a posted message is handled and read back by kReport. Each process has its own
// copy, so the test can learn the helper's values only by sending kReport.
DWORD g_remembered = 0;
LPARAM g_threadValue = 0;

// ---- The helper process ---------------------------------------------------------------

LRESULT CALLBACK RemoteProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kRaise:
        // SetWindowPos runs in the process that owns the window, so the test exercises a raise
        // made on the other side and not a raise of a foreign window.
        return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    case kInSend:
        return InSendMessage();
    case kSender:
        return static_cast<LRESULT>(platform::user::MessageSenderProcessId());
    case kPosted:
        g_remembered = platform::user::MessageSenderProcessId();
        return 0;
    case kReport:
        // Two values travel in one 64-bit result: the sender's process id in the upper half, the
        // thread message's lParam in the lower. The cast to uint32_t keeps a negative lParam from
        // spreading its sign bits over the id.
        return static_cast<LRESULT>(g_remembered) << 32 | static_cast<std::uint32_t>(g_threadValue);
    case kIdleThread: {
        // Zero means the thread has not been started, so repeated sends reuse one thread. The
        // handler waits until the new thread has stored its id and therefore never returns 0.
        static std::atomic<DWORD> tid{0};
        if (!tid) {
            std::thread([] {
                tid = static_cast<DWORD>(gettid());
                // The thread stays alive without calling any window function, so its id remains
                // valid while it has no queue to post to.
                for (;;) pause();
            }).detach();
            while (!tid) std::this_thread::yield();
        }
        return tid;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// Body of the helper process. The window must exist before the event is set, because the test
// looks it up as soon as its wait ends. Exit codes 1 and 2 tell a failed class registration from a
// failed window or event.
int RunHelper() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RemoteProc;
    wc.lpszClassName = kClass;
    wc.hInstance = GetModuleHandleA(nullptr);
    if (!RegisterClassA(&wc)) return 1;
    // The variable both selects helper mode and carries the window title, which lets several
    // helpers of one class be told apart.
    const char* title = std::getenv("TV_XPWINDOWS_HELPER");
    HWND h = CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, kReadyEvent);
    if (!h || !ready || !SetEvent(ready)) return 2;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // A thread message has no window, so DispatchMessageA could not bring it to RemoteProc; it
        // has to be handled in the loop itself.
        if (!m.hwnd && m.message == kThreadPing) {
            g_threadValue = m.lParam;
            g_remembered = platform::user::MessageSenderProcessId();
            continue;
        }
        DispatchMessageA(&m);
    }
    return 0;
}

// The initializer runs during static initialization, before main, so a helper never gets as far as
// running tests. _exit ends it without running atexit handlers or static destructors.
[[maybe_unused]] const bool g_helperRan = [] {
    if (std::getenv("TV_XPWINDOWS_HELPER")) _exit(RunHelper());
    return false;
}();

// ---- The test's side ------------------------------------------------------------------

LRESULT CALLBACK LocalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Adding 1 makes the expected answer for "no other process" 1 instead of 0, so it can't be
    // confused with the 0 of a message that nobody handled.
    if (msg == kSender) return static_cast<LRESULT>(platform::user::MessageSenderProcessId()) + 1;
    if (msg == kInSend) return InSendMessage();
    return DefWindowProcA(h, msg, wp, lp);
}

// Extracts bits 24 to 30 of a handle, the same field as TagOf in windowdir.h. A handle of the form
// 0x32xxxxxx gives 0x32, which is tag 50.
unsigned Tag(HWND h) { return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(h) >> 24) & 0x7f); }

class OtherProcessWindows : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = LocalProc;
        wc.lpszClassName = kLocalClass;
        RegisterClassA(&wc);
        local_ = CreateWindowExA(0, kLocalClass, "local", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(local_);
        // Manual reset and initially unsignaled. It must exist before a helper starts, since the
        // helper only opens the event and exits with code 2 if it can't.
        ready_ = CreateEvent(nullptr, TRUE, FALSE, kReadyEvent);
        ASSERT_TRUE(ready_);
    }

    void TearDown() override {
        for (pid_t p : pids_) {
            // The helper's message loop has no reason to end by itself, so it is killed; waitpid
            // then reaps it so that no zombie outlives the test.
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        DestroyWindow(local_);
        CloseHandle(ready_);
    }

    // Starts a helper whose window has `title`; its window.
    HWND Start(const std::string& title, const std::string& tag = "") {
        // The event stays signaled after an earlier helper. Without the reset, the wait below
        // would return at once and the search could run before the new window exists.
        ResetEvent(ready_);
        std::vector<std::string> env{"TV_XPWINDOWS_HELPER=" + title};
        if (!tag.empty()) env.push_back("TARVIC_WINDOW_TAG=" + tag);
        pid_t pid = tvtest::StartSelf(env);
        EXPECT_GT(pid, 0);
        pids_.push_back(pid);
        EXPECT_EQ(WaitForSingleObject(ready_, 20000), WAIT_OBJECT_0);
        return FindWindowA(kClass, title.c_str());
    }

    void Kill(std::size_t index) {
        kill(pids_[index], SIGKILL);
        waitpid(pids_[index], nullptr, 0);
        // The pid is forgotten once reaped, so TearDown can't signal an unrelated process that was
        // given the same number. Later helpers move down one index.
        pids_.erase(pids_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    static std::vector<HWND> Enumerated() {
        std::vector<HWND> out;
        EnumWindows(
            [](HWND h, LPARAM lp) {
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&out));
        return out;
    }

    // Pumps this thread's messages between checks, up to 500 rounds, so that traffic for the local
    // window is served while waiting. The condition is tested once more after the last round.
    static bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (done()) return true;
            platform::loop::PollDescriptors(10);
        }
        return done();
    }

    HWND local_ = nullptr;
    HANDLE ready_ = nullptr;
    std::vector<pid_t> pids_;
};

TEST_F(OtherProcessWindows, HandlesOfAnEndedProcessStayDeadUnderTheNextOwnerOfItsTag) {
    // The first owner of tag 50 starts at epoch 1 and leaves 2 as the next epoch. The later owner
    // of the tag therefore builds its handles from another generation, which is what keeps the two
    // first windows apart.
    HWND first = Start("first", "50");
    ASSERT_TRUE(first);
    EXPECT_EQ(Tag(first), 50u);
    Kill(0);
    // A new process takes another tag first: the least recently used.
    HWND other = Start("other");
    ASSERT_TRUE(other);
    // Attach picks the free tag with the lowest lastTaken. Tag 50 has just been stamped, while
    // tags never taken still hold 0 and go first.
    EXPECT_NE(Tag(other), 50u);
    // One that does get the tag makes its first window just as the first
    // process did, yet under another handle.
    HWND second = Start("second", "50");
    ASSERT_TRUE(second);
    EXPECT_EQ(Tag(second), 50u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(first, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(PostMessageA(second, WM_USER, 0, 0));
}

TEST_F(OtherProcessWindows, TopLevelWindowsOfEveryProcessInZOrder) {
    HWND remote = Start("remote");
    ASSERT_TRUE(remote);
    // The helper's window came last, so it is on top.
    std::vector<HWND> all = Enumerated();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], remote);
    EXPECT_EQ(all[1], local_);
    EXPECT_EQ(GetTopWindow(nullptr), remote);
    EXPECT_EQ(GetWindow(remote, GW_HWNDNEXT), local_);
    EXPECT_EQ(GetWindow(local_, GW_HWNDPREV), remote);
    EXPECT_EQ(GetWindow(local_, GW_HWNDFIRST), remote);

    // Raising the local window takes a newer stamp from the shared clock, which puts it above the
    // helper's window without the helper doing anything.
    SetWindowPos(local_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    all = Enumerated();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], local_);
    EXPECT_EQ(GetWindow(local_, GW_HWNDNEXT), remote);

    SendMessageA(remote, kRaise, 0, 0);
    EXPECT_EQ(GetTopWindow(nullptr), remote);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), remote);

    // The instance of a foreign window can be read through both the 32-bit and the pointer-sized
    // call. Writing it is denied, and the style reads as 0 although the window was created with
    // style bits.
    EXPECT_EQ(GetWindowLongA(remote, GWL_HINSTANCE), 0x00400000);
    EXPECT_EQ(GetWindowLongPtrA(remote, GWL_HINSTANCE), 0x00400000);
    SetLastError(0);
    EXPECT_EQ(SetWindowLongA(remote, GWL_HINSTANCE, 0x1234), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetWindowLongA(remote, GWL_STYLE), 0);
}

TEST_F(OtherProcessWindows, ThreadMessagesReachAnotherProcess) {
    HWND remote = Start("remote");
    ASSERT_TRUE(remote);
    const DWORD thread = GetWindowThreadProcessId(remote, nullptr);
    ASSERT_TRUE(PostThreadMessageA(thread, kThreadPing, 0, 1234));
    LRESULT report = 0;
    // A send may be answered before the posted thread message has been taken from the queue, so
    // the report is requested again until 1234 shows up in its lower half.
    EXPECT_TRUE(PumpUntil([&] {
        report = SendMessageA(remote, kReport, 0, 0);
        return (report & 0xffffffff) == 1234;
    }));
    EXPECT_EQ(static_cast<DWORD>(report >> 32), GetCurrentProcessId());

    SetLastError(0);
    // Linux thread ids stay far below this value, so there is no such thread to find.
    EXPECT_FALSE(PostThreadMessageA(0x7ffffff0, kThreadPing, 0, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(PostThreadMessageA(1, kThreadPing, 0, 1));  // a process without a place
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    const DWORD idle = static_cast<DWORD>(SendMessageA(remote, kIdleThread, 0, 0));
    ASSERT_NE(idle, 0u);
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(idle, kThreadPing, 0, 1));  // it never made a queue
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(OtherProcessWindows, HandlersTellWhichProcessSentOrPosted) {
    HWND remote = Start("remote");
    ASSERT_TRUE(remote);
    EXPECT_EQ(SendMessageA(remote, kInSend, 0, 0), TRUE);
    EXPECT_EQ(static_cast<DWORD>(SendMessageA(remote, kSender, 0, 0)), GetCurrentProcessId());
    ASSERT_TRUE(PostMessageA(remote, kPosted, 0, 0));
    // The upper half of the report stays 0 until the helper has handled kPosted, so the send is
    // repeated until this process's id appears.
    EXPECT_TRUE(PumpUntil([&] {
        return static_cast<DWORD>(SendMessageA(remote, kReport, 0, 0) >> 32) == GetCurrentProcessId();
    }));
    // Within this process: no other process, no send from another thread.
    EXPECT_EQ(SendMessageA(local_, kSender, 0, 0), 1);
    EXPECT_EQ(SendMessageA(local_, kInSend, 0, 0), FALSE);
}

TEST_F(OtherProcessWindows, PointerCarryingMessagesFromAnotherProcessAreRefused) {
    HWND remote = Start("remote");
    ASSERT_TRUE(remote);
    SetLastError(0);
    EXPECT_EQ(SendMessageA(remote, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed")), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The post fails with a different error than the send: a message carrying a pointer can't be
    // posted at all, because the memory might be gone by the time it is handled.
    EXPECT_FALSE(PostMessageA(remote, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    char title[32] = "";
    GetWindowTextA(remote, title, sizeof title);
    EXPECT_STREQ(title, "remote");
    // Integers still cross.
    EXPECT_TRUE(PostMessageA(remote, WM_NULL, 0, 0));
    EXPECT_EQ(SendMessageA(remote, kInSend, 0, 0), TRUE);
}

// A process that writes the wire format itself, past the sender's checks:
// the receiver still refuses a pointer-carrying message.
TEST_F(OtherProcessWindows, TheReceiverRefusesPointerMessagesWrittenToItsEndpoint) {
    HWND remote = Start("remote");
    ASSERT_TRUE(remote);
    DWORD pid = 0;
    GetWindowThreadProcessId(remote, &pid);
    // A plain socket is used so that the request skips the checks SendMessageA makes in this
    // process and only the helper's own check can stop it.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un a{};
    // The endpoint name consists of the namespace prefix, "-windows-" and the owner's process id.
    // The returned length must go to connect with the address.
    const socklen_t len = platform::kernel::userstate::SocketAddress(
        platform::kernel::registry::NamespacePrefix() + "-windows-" + std::to_string(pid), a);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
    // Field order and widths must match what the receiver reads. lParam holds a bare number where
    // WM_SETTEXT expects a text pointer, so the helper would read its own memory there if it
    // accepted the message.
    struct {
        std::uint32_t magic, kind, hwnd, msg;
        std::uint64_t wParam;
        std::int64_t lParam;
        std::uint64_t tag;
        std::uint32_t length, hasCopyData;
    } request{0x4D575654, 2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(remote)), WM_SETTEXT, 0,
              0x7fff0000, 0, 0, 0};
    // Four 32-bit fields, three 64-bit ones and two more 32-bit ones make 16 + 24 + 8 = 48 bytes,
    // which proves that no padding slipped into the request.
    static_assert(sizeof request == 48);
    ASSERT_EQ(send(fd, &request, sizeof request, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof request));
    struct {
        std::uint32_t magic, delivered;
        std::int64_t result;
    } reply{};
    std::size_t got = 0;
    // A stream socket may hand over the reply in pieces, so reading goes on until all 16 bytes are
    // in. A timeout, an error or a closed connection ends the loop early and fails the size check
    // below.
    while (got < sizeof reply) {
        pollfd p{fd, POLLIN, 0};
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (poll(&p, 1, 5000) <= 0) break;
        ssize_t n = recv(fd, reinterpret_cast<char*>(&reply) + got, sizeof reply - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    ASSERT_EQ(got, sizeof reply);
    EXPECT_EQ(reply.delivered, 0u);
    char title[32] = "";
    GetWindowTextA(remote, title, sizeof title);
    EXPECT_STREQ(title, "remote");
    EXPECT_EQ(SendMessageA(remote, kInSend, 0, 0), TRUE);  // still alive
}

}  // namespace
