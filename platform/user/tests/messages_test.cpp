/*
 * Checks how messages travel: sent, posted, filtered, timed, hooked, and passed between threads. A
 * test gives a window its behaviour by storing a lambda in Handlers(), which returns true once it
 * has dealt with a message and put the answer in r, and false to let normal handling go on. Posted
 * messages move only when the test pumps them, through drive or with its own PeekMessage or
 * GetMessage calls, and an early drive.Idle() clears what creating the windows left behind. Timer
 * tests move a simulated clock instead of waiting. Where another thread sends and waits for an
 * answer, this thread must pump until the message is handled and only then join, or both would
 * wait forever.
 */
#include "msglog.h"

#include <platform/internal/loop.h>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace usertest;

namespace {

class Messages : public UserTest {};

TEST_F(Messages, SendMessageIsReentrant) {
    HWND a = Top("A", WS_POPUP);
    HWND b = Top("B", WS_POPUP);
    std::vector<std::string> trace;
    // Follow the value: a gets 1 and sends 2 to b, b sends 3 back to a, and the inner call answers
    // 30. b adds 1 for 31 and a adds 1 for 32. The trace shows a being entered again before its
    // first call has finished.
    Handlers()[a] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg == WM_USER) {
            trace.push_back("a:start");
            r = SendMessageA(b, WM_USER + 1, wp + 1, 0) + 1;
            trace.push_back("a:end");
            return true;
        }
        if (msg == WM_USER + 2) {
            trace.push_back("a:inner");
            r = static_cast<LRESULT>(wp) * 10;
            return true;
        }
        return false;
    };
    Handlers()[b] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_USER + 1) return false;
        trace.push_back("b");
        r = SendMessageA(a, WM_USER + 2, wp + 1, 0) + 1;
        return true;
    };
    EXPECT_EQ(SendMessageA(a, WM_USER, 1, 0), 32);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "b", "a:inner", "a:end"}));
    EXPECT_FALSE(InSendMessage());
}

TEST_F(Messages, PeekFiltersByWindowAndRangeAndKeepsWithNoRemove) {
    HWND a = Top("A", WS_POPUP);
    HWND b = Top("B", WS_POPUP);
    HWND ac = Child(a, 1, {0, 0, 5, 5}, WS_CHILD);
    drive.Idle();
    // Four posts with different numbers, so each Peek below shows by the number alone which one it
    // took.
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(ac, WM_USER + 3, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 0, 0);
    MSG m;
    // PM_NOREMOVE leaves the message in place, so the next call finds the same one. The third
    // finds nothing for b although other windows' messages still wait.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    // A window filter takes its children's messages too.
    ASSERT_TRUE(PeekMessageA(&m, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.hwnd, ac);
    // A window of -1 picks only messages posted to the thread itself, which have no window.
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
}

TEST_F(Messages, MessagesPostedToADestroyedWindowAreDropped) {
    HWND a = Top("A", WS_POPUP);
    HWND b = Top("B", WS_POPUP);
    drive.Idle();
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER + 1, 0, 0);
    // The post to a is first in the queue, yet it goes with the window, and b's message behind it
    // is still delivered.
    DestroyWindow(a);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
}

// The thread's own posts and other threads' (which wait apart until the
// thread looks) come out in the order they were posted, whichever filter
// takes them; another thread's post to a window that is then destroyed
// goes with the window.
TEST_F(Messages, PostsOfEveryThreadKeepTheirOrder) {
    HWND a = Top("A", WS_POPUP);
    HWND b = Top("B", WS_POPUP);
    drive.Idle();
    // Taken here because inside the lambda GetCurrentThreadId would name the other thread.
    const DWORD me = GetCurrentThreadId();
    // Joining at once finishes that thread's posts before the next line, so the order of all posts
    // is fixed.
    auto fromAnother = [](const std::function<void()>& post) { std::thread(post).join(); };
    PostMessageA(a, WM_USER + 1, 0, 0);
    fromAnother([&] {
        PostMessageA(a, WM_USER + 2, 0, 0);
        PostThreadMessageA(me, WM_USER + 3, 0, 0);
        PostMessageA(b, WM_USER + 9, 0, 0);
    });
    PostMessageA(a, WM_USER + 4, 0, 0);
    fromAnother([&] { PostMessageA(a, WM_USER + 5, 0, 0); });
    PostMessageA(a, WM_USER + 6, 0, 0);
    DestroyWindow(b);
    MSG m;
    // The queue holds 1, 2, 3, 4, 5, 6, as 9 went with b. Taking 5 from the middle first must not
    // disturb the rest, so 1, 2, 3, 4, 6 remain.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    std::vector<UINT> order;
    while (PeekMessageA(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE)) order.push_back(m.message - WM_USER);
    EXPECT_EQ(order, (std::vector<UINT>{1, 2, 3, 4, 6}));
}

// The tick count that stamps posts is the boot clock's millisecond: never
// behind a read of the clock before it nor ahead of one after, and it moves
// on with the clock.
TEST(TickCount, IsTheMillisecondOfTheBootClock) {
    auto bootMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        // The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days, as a
        // DWORD tick count does.
        return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
    };
    // Turns the simulated clock off for this test. The member initializer saves the old setting
    // before the constructor changes it, and the destructor restores it even when an ASSERT leaves
    // the test early.
    struct RealClock {
        const bool simulated = platform::loop::IsClockSimulated();
        RealClock() { platform::loop::SetSimulatedClock(false); }
        ~RealClock() { platform::loop::SetSimulatedClock(simulated); }
    } real;
    const DWORD start = bootMs();
    DWORD last = 0;
    for (long i = 0; bootMs() - start < 150; ++i) {
        const DWORD before = bootMs();
        const DWORD tick = platform::loop::TickCount();
        const DWORD after = bootMs();
        // The signed difference keeps the comparison right across a wrap: with before at
        // 0xFFFFFFFF and tick at 0 it is -1, so before still counts as earlier.
        ASSERT_LE(static_cast<LONG>(before - tick), 0) << i;
        ASSERT_LE(static_cast<LONG>(tick - after), 0) << i;
        last = tick;
    }
    // The loop ended with the clock 150 ms on, so a read after it is too,
    // however the thread was held up inside it.
    EXPECT_GE(platform::loop::TickCount() - start, 150u) << "the last tick in the loop was " << last - start;
}

TEST_F(Messages, QuitEndsGetMessageAfterPostedMessages) {
    HWND a = Top("A", WS_POPUP);
    drive.Idle();
    // The quit is asked for first but handed out last: it waits until no posted message is left.
    // GetMessageA returns 0 for it, and once read it is gone, so the final Peek finds nothing.
    PostQuitMessage(3);
    PostMessageA(a, WM_USER, 0, 0);
    MSG m;
    EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, TimersFireInOrderUnderTheSimulatedClock) {
    HWND w = Top("T", WS_POPUP);
    std::vector<std::pair<UINT_PTR, DWORD>> fired;
    // Times are recorded relative to this tick, so the expected values do not depend on where the
    // clock stands.
    DWORD start = platform::loop::TickCount();
    Handlers()[w] = [&](HWND, UINT msg, WPARAM id, LPARAM, LRESULT&) {
        if (msg == WM_TIMER) fired.emplace_back(id, platform::loop::TickCount() - start);
        return false;
    };
    EXPECT_EQ(SetTimer(w, 1, 100, nullptr), 1u);
    EXPECT_EQ(SetTimer(w, 2, 250, nullptr), 2u);
    drive.Advance(520);
    // Timer 1 is due every 100 ms and timer 2 at 250 and 500; 520 ms covers five of the first and
    // two of the second.
    std::vector<std::pair<UINT_PTR, DWORD>> want = {{1, 100}, {1, 200}, {2, 250}, {1, 300}, {1, 400}, {1, 500}, {2, 500}};
    // Timers due at the same moment fire in the order they were set.
    EXPECT_EQ(fired, want);
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    fired.clear();
    drive.Advance(300);
    // The clock goes from 520 to 820. Timer 1 is gone, and timer 2 is due at 750 and then only at
    // 1000.
    EXPECT_EQ(fired, (std::vector<std::pair<UINT_PTR, DWORD>>{{2, 750}}));
}

TEST_F(Messages, MissedTimerPeriodsCollapseIntoOneMessage) {
    HWND w = Top("T", WS_POPUP);
    drive.Idle();
    SetTimer(w, 5, 100, nullptr);
    // Ten periods pass while no message is taken. A due timer is a single pending state, not a
    // count, so one WM_TIMER comes out.
    platform::loop::AdvanceClock(1000);
    MSG m;
    int timers = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_TIMER) ++timers;
    EXPECT_EQ(timers, 1);
}

// A timer callback is a plain function that cannot capture, so it reports through this global,
// which the test clears first.
std::vector<UINT_PTR> g_callbackTimers;
void CALLBACK TimerCallback(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(hwnd, nullptr);
    g_callbackTimers.push_back(id);
}

TEST_F(Messages, CallbackTimersGetTheirOwnIds) {
    g_callbackTimers.clear();
    // Without a window the id passed in is ignored and a new one is returned, which is the id
    // KillTimer needs later.
    UINT_PTR t1 = SetTimer(nullptr, 0, 50, TimerCallback);
    UINT_PTR t2 = SetTimer(nullptr, 0, 80, TimerCallback);
    EXPECT_NE(t1, 0u);
    EXPECT_NE(t1, t2);
    drive.Advance(100);
    // t1 is due at 50 and 100 and t2 at 80, so 100 ms gives t1, t2, t1.
    EXPECT_EQ(g_callbackTimers, (std::vector<UINT_PTR>{t1, t2, t1}));
    KillTimer(nullptr, t1);
    KillTimer(nullptr, t2);
}

TEST_F(Messages, PostedTimerMessageCannotCallAnArbitraryAddress) {
    HWND w = Top("T", WS_POPUP);
    drive.Idle();
    // WM_TIMER carries a callback address in lParam. No timer was set with this one, so
    // dispatching the message must not call it.
    MSG m{w, WM_TIMER, 1, static_cast<LPARAM>(0x41414141), 0, {}};
    EXPECT_EQ(DispatchMessageA(&m), 0);
}

TEST_F(Messages, PaintAndTimersWaitForAnEmptyQueue) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    drive.Idle();
    SetTimer(w, 1, 10, nullptr);
    // The timer due at 10 ms is ready before the posts are made, so their coming out first is due
    // to priority and not to time. Paint comes next and the timer last.
    platform::loop::AdvanceClock(20);
    InvalidateRect(w, nullptr, TRUE);
    PostMessageA(w, WM_USER, 0, 0);
    PostMessageA(w, WM_USER + 1, 0, 0);
    std::vector<UINT> order;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        DispatchMessageA(&m);
        // A window that stays invalid gets WM_PAINT again and again, so this limit makes a failure
        // end instead of looping forever.
        if (order.size() > 10) break;
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
    KillTimer(w, 1);
}

TEST_F(Messages, SendFromAnotherThreadRunsOnTheWindowsThread) {
    HWND w = Top("X", WS_POPUP);
    drive.Idle();
    DWORD mine = GetCurrentThreadId();
    DWORD ranOn = 0;
    BOOL inSend = FALSE;
    bool handled = false;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_USER) return false;
        ranOn = GetCurrentThreadId();
        inSend = InSendMessage();
        handled = true;
        r = static_cast<LRESULT>(wp) + 1;
        return true;
    };
    std::atomic<LRESULT> result{0};
    std::thread other([&] { result = SendMessageA(w, WM_USER, 41, 0); });
    MSG m;
    // The loop wakes for the send and runs it.
    while (!handled) {
        WaitMessage();
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    }
    other.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(ranOn, mine);
    EXPECT_TRUE(inSend);
}

TEST_F(Messages, PostFromAnotherThreadWakesGetMessage) {
    HWND w = Top("X", WS_POPUP);
    drive.Idle();
    std::thread other([&] { PostMessageA(w, WM_USER + 7, 1, 2); });
    MSG m;
    // The filter lets only this message end the wait, and it works whether the post comes before
    // or after the wait begins.
    ASSERT_TRUE(GetMessageA(&m, nullptr, WM_USER + 7, WM_USER + 7));
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.lParam, 2);
    other.join();
}

TEST_F(Messages, RegisteredDescriptorCallbackRunsFromTheLoop) {
    HWND w = Top("F", WS_POPUP);
    drive.Idle();
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    int calls = 0;
    int id = platform::loop::RegisterFd(fds[0], POLLIN, [&](int fd, short revents) {
        char buf[16];
        EXPECT_TRUE(revents & POLLIN);
        // The byte has to be read: data left in the pipe keeps the descriptor readable, and the
        // callback would be due again.
        EXPECT_GT(read(fd, buf, sizeof buf), 0);
        ++calls;
        PostMessageA(w, WM_USER + 9, 0, 0);
    });
    ASSERT_GT(id, 0);
    EXPECT_EQ(write(fds[1], "x", 1), 1);
    std::vector<UINT> got;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_USER + 9) got.push_back(msg);
        return false;
    };
    MSG m;
    // The wait itself notices the readable pipe and runs the callback, and the message posted
    // there is what ends the wait.
    ASSERT_TRUE(GetMessageA(&m, nullptr, WM_USER + 9, WM_USER + 9));
    DispatchMessageA(&m);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.size(), 1u);
    // Unregistered before the descriptors are closed, so the loop is not left holding a closed
    // number. The second write then shows that readable data no longer reaches the callback.
    EXPECT_TRUE(platform::loop::UnregisterFd(id));
    EXPECT_EQ(write(fds[1], "y", 1), 1);
    drive.Idle();
    EXPECT_EQ(calls, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Messages, ScheduledWorkRunsInsideAModalLoop) {
    HWND w = Top("M", WS_POPUP);
    drive.Idle();
    // A modal loop of the kind dialogs run: it only ends when the scheduled
    // action posts the message it waits for.
    drive.Later(5000, [&] { PostMessageA(w, WM_USER + 3, 0, 0); });
    MSG m;
    int seen = 0;
    while (GetMessageA(&m, nullptr, 0, 0)) {
        DispatchMessageA(&m);
        if (m.message == WM_USER + 3) {
            seen = 1;
            break;
        }
    }
    EXPECT_EQ(seen, 1);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    // The hook gets a pointer to the message, so the caller sees the change. The filter has
    // already matched WM_USER + 5 by then, and the Peek in the test returns WM_USER + 6.
    if (code == HC_ACTION && m->message == WM_USER + 5) m->message = WM_USER + 6;
    return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wp, LPARAM lp) {
    // A nonzero answer drops the key before the window sees it. Other codes and keys go on to the
    // next hook.
    if (code == HC_ACTION && wp == 'Q') return 1;  // eaten
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(Messages, HooksSeeAndChangeMessages) {
    HWND w = Top("H");
    drive.Idle();
    HHOOK h = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(h);
    PostMessageA(w, WM_USER + 5, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 6));
    EXPECT_TRUE(UnhookWindowsHookEx(h));
    EXPECT_FALSE(UnhookWindowsHookEx(h));

    HHOOK k = SetWindowsHookExA(WH_KEYBOARD, KeyboardHook, nullptr, 0);
    SetFocus(w);
    Log().clear();
    drive.Key('Q');
    drive.Key('W');
    // Two keys were pressed, but only W gets through, so the list holds one WM_KEYDOWN.
    EXPECT_EQ(MessagesOf(w, {WM_KEYDOWN}), (std::vector<UINT>{WM_KEYDOWN}));
    UnhookWindowsHookEx(k);
}

}  // namespace

namespace {

class CrossThread : public UserTest {};

TEST_F(CrossThread, ReplyMessageReleasesTheSenderEarly) {
    HWND w = Top("R", WS_POPUP);
    drive.Idle();
    bool handled = false;
    // Starts as TRUE so that the FALSE expected below can only come from the second ReplyMessage.
    BOOL secondReply = TRUE;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_USER) return false;
        EXPECT_TRUE(ReplyMessage(7));
        // The handler is still inside the send after replying; the added flag says that the sender
        // has already been let go.
        EXPECT_EQ(InSendMessageEx(nullptr), static_cast<DWORD>(ISMEX_SEND | ISMEX_REPLIED));
        secondReply = ReplyMessage(8);
        handled = true;
        r = 9;  // too late: the sender has its answer
        return true;
    };
    std::atomic<LRESULT> result{0};
    std::thread other([&] { result = SendMessageA(w, WM_USER, 0, 0); });
    MSG m;
    while (!handled) {
        WaitMessage();
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    }
    other.join();
    EXPECT_EQ(result.load(), 7);
    EXPECT_FALSE(secondReply);
    EXPECT_FALSE(ReplyMessage(1)) << "not inside a send";
}

TEST_F(CrossThread, NotifyMessagesDoNotWait) {
    HWND w = Top("N", WS_POPUP);
    drive.Idle();
    std::atomic<int> got{0};
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_USER) got = static_cast<int>(wp);
        return false;
    };
    // SendNotifyMessageA to another thread's window does not wait for it, so joining before any
    // pumping works here. With SendMessageA the join would never end.
    std::thread other([&] { SendNotifyMessageA(w, WM_USER, 5, 0); });
    other.join();  // returned without the window's thread running anything
    EXPECT_EQ(got.load(), 0);
    drive.Idle();
    EXPECT_EQ(got.load(), 5);
}

// Nonzero tells the caller of CallMsgFilterA that the message was taken. It answers so only for
// WM_USER coming from a dialog's loop.
LRESULT CALLBACK MsgFilter(int code, WPARAM, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    return code == MSGF_DIALOGBOX && m->message == WM_USER;
}

TEST_F(CrossThread, MessageFilterHooksAnswerCallMsgFilter) {
    HHOOK h = SetWindowsHookExA(WH_MSGFILTER, MsgFilter, nullptr, GetCurrentThreadId());
    MSG m{nullptr, WM_USER, 0, 0, 0, {}};
    EXPECT_TRUE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
    m.message = WM_USER + 1;
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
    UnhookWindowsHookEx(h);
    // Set back to the message the hook accepted, so the FALSE comes from the hook being gone and
    // not from a different message.
    m.message = WM_USER;
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
}

}  // namespace
