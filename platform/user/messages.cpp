// Sending and posting, the message loop (GetMessage, PeekMessage,
// WaitMessage), timers and hooks.
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>

namespace platform::user {

namespace {

// ---- Hooks ----------------------------------------------------------------------------

struct Hook {
    HHOOK handle = nullptr;
    int id = 0;
    HOOKPROC proc = nullptr;
    DWORD thread = 0;  // 0: every thread
    bool removed = false;
};

// Hooks are held by shared pointer because a procedure may unhook itself while it runs: its entry
// leaves the list, but CallHookFrom still holds the object.
struct Hooks {
    std::vector<std::shared_ptr<Hook>> list;  // newest first
    // Source of the low 16 bits of each new handle. It starts at 1, so the first hook gets
    // 0x00480001.
    std::uintptr_t next = 1;
};

// Allocated once and not deleted, so no static destructor can take the list away from code that
// still looks for hooks while the process exits.
Hooks& AllHooks() {
    static Hooks* h = new Hooks;
    return *h;
}

// Walks from index `from` towards older hooks and returns the first with this id that is global or
// bound to the calling thread. `at` is written only on a hit, so it means nothing when the result
// is null.
std::shared_ptr<Hook> NextHook(int id, std::size_t from, std::size_t& at) {
    auto& list = AllHooks().list;
    if (from >= list.size()) return nullptr;
    DWORD me = GetCurrentThreadId();
    for (std::size_t i = from; i < list.size(); ++i) {
        auto& h = list[i];
        if (!h->removed && h->id == id && (h->thread == 0 || h->thread == me)) {
            at = i;
            return h;
        }
    }
    return nullptr;
}

// Calls one hook, not the whole chain: older ones run only if that procedure calls CallNextHookEx.
// A result of 0 can mean "no hook" or "the hook said 0"; `handled` tells them apart. It is only
// ever set to true here, so the caller must start it at false.
LRESULT CallHookFrom(int id, std::size_t from, int code, WPARAM wParam, LPARAM lParam, bool* handled) {
    std::size_t at = 0;
    auto h = NextHook(id, from, at);
    if (!h) return 0;
    if (handled) *handled = true;
    return h->proc(code, wParam, lParam);
}

}  // namespace

// Answers for the calling thread only, since NextHook skips hooks bound to other threads.
bool HasHooks(int idHook) {
    std::size_t at;
    return NextHook(idHook, 0, at) != nullptr;
}

// A forked child's thread has a new id. Without this, hooks bound to the old id would no longer
// match in NextHook.
void RebindHooksAfterFork(DWORD from, DWORD to) {
    for (auto& h : AllHooks().list)
        if (h->thread == from) h->thread = to;
}

LRESULT RunHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* handled) {
    return CallHookFrom(idHook, 0, code, wParam, lParam, handled);
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

// ---- Cross-thread sends ------------------------------------------------------------------

namespace {

// The process whose message this thread's procedure handles now (0: ours),
// and the one the next Send delivers for.
thread_local DWORD t_inboundFrom = 0;
// Holds for one Send only: Send reads and clears it on entry, so messages the procedure sends in
// turn do not inherit the sender.
thread_local DWORD t_nextSendFrom = 0;

// Runs one sent message on the receiving thread and releases its sender. The procedure may
// retrieve messages itself and so end up here again, which is why inSend and t_inboundFrom are
// saved and put back. If the window is gone the result is 0, and the sender is still woken.
void HandleSent(ThreadQueue& q, const std::shared_ptr<SentMessage>& sm) {
    auto saved = q.inSend;
    const DWORD savedFrom = t_inboundFrom;
    q.inSend = sm;
    t_inboundFrom = sm->from;
    LRESULT r = 0;
    if (Window* w = Find(sm->msg.hwnd)) r = CallProc(w->proc, sm->msg.hwnd, sm->msg.message, sm->msg.wParam, sm->msg.lParam);
    q.inSend = saved;
    t_inboundFrom = savedFrom;
    std::lock_guard lk(q.mu);
    // Already done means ReplyMessage answered early or the sender's timeout ran out; the
    // procedure's own return value is then dropped.
    if (!sm->done) {
        sm->result = r;
        sm->done = true;
    }
    sm->cv.notify_all();
}

}  // namespace

// Runs messages other threads sent to this one; returns how many.
int ProcessSentMessages(ThreadQueue& q) {
    int n = 0;
    // Every retrieval passes here: with nothing sent the queue's lock is not
    // taken. A send that lands just after the look wakes the thread, whose
    // next retrieval runs it.
    while (q.sentWaiting.load(std::memory_order_acquire)) {
        std::shared_ptr<SentMessage> sm;
        {
            // The queue's lock covers only taking the message off. HandleSent locks it again, and
            // the procedure may post to this same queue, so it must be free by then.
            std::lock_guard lk(q.mu);
            if (q.sent.empty()) break;
            sm = q.sent.front();
            q.sent.pop_front();
            q.sentWaiting.store(!q.sent.empty(), std::memory_order_relaxed);
        }
        // The message has left the queue before its procedure runs, so a nested retrieval goes on
        // with the next one and does not run this one twice.
        HandleSent(q, sm);
        ++n;
    }
    return n;
}

namespace {

// Queues the message on the target thread, wakes it and waits for `done`. With `notify` it returns
// 0 without waiting; a negative timeoutMs waits without limit. A thread without a queue also gives
// 0.
LRESULT SendToOtherThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD thread, bool notify,
                          int timeoutMs, bool* timedOut, DWORD from = 0) {
    auto q = QueueOf(thread);
    if (!q) return 0;
    // Shared by both sides: after a timeout the sender leaves while the target's queue still holds
    // the message.
    auto sm = std::make_shared<SentMessage>();
    sm->msg = {hwnd, msg, wParam, lParam, platform::loop::TickCount(), {}};
    sm->from = from;
    sm->notify = notify;
    {
        std::lock_guard lk(q->mu);
        q->sent.push_back(sm);
        q->sentWaiting.store(true, std::memory_order_release);
        // WaitForWork compares this count with the one its caller saw, so the arrival is noticed
        // even if it falls between a look at the queue and the wait.
        ++q->changes;
    }
    WakeQueue(*q);
    if (notify) return 0;
    // The target thread needs this lock to run its procedure. Keeping it at any depth during the
    // wait would leave both threads stuck.
    int depth = Big().releaseAll();
    {
        std::unique_lock lk(q->mu);
        if (timeoutMs >= 0) {
            if (!sm->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return sm->done; })) {
                // Only the reply is given up. The message stays queued and its procedure still
                // runs later, but HandleSent then sees `done` and leaves the result alone.
                sm->done = true;  // a late reply is dropped
                if (timedOut) *timedOut = true;
            }
        } else {
            sm->cv.wait(lk, [&] { return sm->done; });
        }
    }
    // The queue's lock is already released here. Other threads take it while they hold the big
    // lock, so waiting for the two in the opposite order could deadlock.
    Big().reacquire(depth);
    return sm->result;
}

}  // namespace

// Must be called on the same thread directly before the Send it is meant for, as the next Send of
// whatever kind uses it up.
void SendNextFrom(DWORD from) { t_nextSendFrom = from; }

// Looks first at a message Send is delivering for another process, then at the cross-thread send
// being handled, then at the last posted message removed. 0 stands for this process.
DWORD MessageSenderProcessId() {
    if (t_inboundFrom) return t_inboundFrom;
    Locked lock;
    auto& q = MyQueue();
    return q.inSend ? q.inSend->from : q.lastFrom;
}

// Delivers and waits for the result by one of three ways: the directory for a window of another
// process, the target's queue for another thread, a direct call otherwise. It takes no lock
// itself, so callers must hold it; the remote path releases it and takes it back.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const DWORD from = t_nextSendFrom;
    // Cleared before anything can return, so a failed send does not leave its sender behind for
    // the next one.
    t_nextSendFrom = 0;
    Window* w = Find(hwnd);
    if (!w && IsRemoteHandle(hwnd) && Directory() && Directory()->send) {
        LRESULT r = 0;
        // Another process may take long to answer, so this process's other threads are let in
        // meanwhile.
        int depth = Big().releaseAll();
        bool ok = Directory()->send(hwnd, msg, wParam, lParam, r);
        Big().reacquire(depth);
        return ok ? r : 0;  // the directory set the reason
    }
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window with thread 0 counts as the caller's own and is called directly.
    if (w->thread && w->thread != GetCurrentThreadId())
        return SendToOtherThread(hwnd, msg, wParam, lParam, w->thread, false, -1, nullptr, from);
    if (HasHooks(WH_CALLWNDPROC)) {
        // The hook gets a copy: what it writes here does not reach the window procedure, which is
        // called with the original arguments.
        CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
        RunHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp), nullptr);
        // The hook may have destroyed the window, so the old pointer cannot be used any more.
        if (!(w = Find(hwnd))) return 0;
    }
    if (!from) return CallProc(w->proc, hwnd, msg, wParam, lParam);
    // Saved and restored, not just cleared, because this delivery may be nested inside another one
    // that has its own sender.
    const DWORD saved = t_inboundFrom;
    t_inboundFrom = from;
    LRESULT r = CallProc(w->proc, hwnd, msg, wParam, lParam);
    t_inboundFrom = saved;
    return r;
}

// ---- Timers -------------------------------------------------------------------------------

namespace {

// Shortest period in milliseconds. With 0 a timer would be due again at the very moment it was
// retrieved.
constexpr UINT kMinElapse = 10;
// Shared by SetTimer for timers without a window and by Schedule, so the two do not hand out the
// same id.
UINT_PTR g_nextTimerId = 1;

// Procedures SetTimer has been given. Entries stay after KillTimer, so a WM_TIMER retrieved before
// the kill still passes the check in DispatchMessageA.
struct TimerProcs {
    std::vector<TIMERPROC> known;
};

TimerProcs& KnownTimerProcs() {
    static TimerProcs* t = new TimerProcs;
    return *t;
}

bool IsKnownTimerProc(TIMERPROC p) {
    auto& k = KnownTimerProcs().known;
    return std::find(k.begin(), k.end(), p) != k.end();
}

// The signed difference keeps this right when the tick count wraps. With due 0xFFFFFFF0 and now
// 0x00000005 the difference is 21, so it is due, though now is the smaller number. It holds while
// the two are less than 2^31 ms (about 24.8 days) apart.
bool Due(DWORD now, DWORD due) { return static_cast<LONG>(now - due) >= 0; }

// The earliest timer that is due, for the filter.
Timer* DueTimer(ThreadQueue& q, HWND filter, UINT low, UINT high, DWORD now, bool scheduled) {
    // The result points into q.timers and lasts only until that vector changes.
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (!Due(now, t.due)) continue;
        // Two kinds share the vector. Internal callbacks must not come out as WM_TIMER, and window
        // timers must not be run by RunScheduled, so a search sees one kind only.
        if (scheduled != static_cast<bool>(t.scheduled)) continue;
        if (!scheduled) {
            if (filter == reinterpret_cast<HWND>(-1)) continue;
            if (filter && t.hwnd != filter && !IsDescendant(filter, t.hwnd)) continue;
            if ((low || high) && (WM_TIMER < low || WM_TIMER > high)) continue;
        }
        // Earliest due time wins; at equal times the one created first, by `order`.
        if (!best || static_cast<LONG>(t.due - best->due) < 0 ||
            (t.due == best->due && t.order < best->order))
            best = &t;
    }
    return best;
}

}  // namespace

// Works on the calling thread's queue, so it must run on the window's thread. That is where its
// timers are, since SetTimer refuses windows of other threads.
void KillWindowTimers(HWND hwnd) {
    auto& q = MyQueue();
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && !t.scheduled; });
}

// The earliest of window timers, scheduled work and the caret's next blink. It may lie in the
// past. `due` is written only when the result is true.
bool NextTimerDue(ThreadQueue& q, DWORD& due) {
    bool any = false;
    for (auto& t : q.timers)
        if (!any || static_cast<LONG>(t.due - due) < 0) {
            due = t.due;
            any = true;
        }
    DWORD caret;
    if (CaretNextDue(q, caret) && (!any || static_cast<LONG>(caret - due) < 0)) {
        due = caret;
        any = true;
    }
    return any;
}

// Runs scheduled internal work that is due; returns whether any ran.
bool RunScheduled(ThreadQueue& q) {
    // Every retrieval passes here: without a timer or a caret there is
    // nothing to time, and the clock is not read.
    if (q.timers.empty() && !q.caret.owner) return false;
    DWORD now = platform::loop::TickCount();
    // A caret blink does not count as work in the return value, so it does not keep Retrieve's
    // loop going.
    CaretBlinkDue(q, now);
    Timer* t = DueTimer(q, nullptr, 0, 0, now, true);
    if (!t) return false;
    // Taken out and erased before it runs: the function may schedule or set timers, which can move
    // the vector's storage, or retrieve messages, which would find the same entry due again.
    auto index = static_cast<std::size_t>(t - q.timers.data());
    auto fn = std::move(q.timers[index].scheduled);
    q.timers.erase(q.timers.begin() + static_cast<std::ptrdiff_t>(index));
    fn();
    return true;
}

// Runs `fn` once, on the calling thread, from a later message retrieval; a thread that stops
// retrieving does not run it. Returns an id for CancelScheduled, or 0 for an empty function.
UINT_PTR Schedule(DWORD delayMs, std::function<void()> fn) {
    Locked lock;
    if (!fn) return 0;
    auto& q = MyQueue();
    Timer t;
    t.id = g_nextTimerId++;
    t.due = platform::loop::TickCount() + delayMs;
    t.scheduled = std::move(fn);
    t.order = q.timerOrder++;
    q.timers.push_back(std::move(t));
    return q.timers.back().id;
}

// Reaches only the calling thread's own work. Once RunScheduled has taken an entry out, even if it
// is still running, this returns false.
bool CancelScheduled(UINT_PTR id) {
    Locked lock;
    auto& q = MyQueue();
    auto n = std::erase_if(q.timers, [&](const Timer& t) { return t.scheduled && t.id == id; });
    return n > 0;
}

// ---- Retrieving messages ------------------------------------------------------------------

namespace {

// A null filter accepts everything, a window accepts itself and its descendants, and -1 only
// messages without a window. The range includes both ends; 0 and 0 together mean no range.
bool Matches(const MSG& m, HWND filter, UINT low, UINT high) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (filter && m.hwnd != filter && !IsDescendant(filter, m.hwnd)) {
        return false;
    }
    if ((low || high) && (m.message < low || m.message > high)) return false;
    return true;
}

void Stamp(MSG& m) {
    m.time = static_cast<DWORD>(platform::loop::TickCount());
    GetCursorPos(&m.pt);
}

// Takes the first match in posting order and leaves the messages before it where they are.
bool TakePosted(ThreadQueue& q, MSG& out, HWND filter, UINT low, UINT high, bool remove) {
    std::lock_guard lk(q.mu);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter, low, high)) continue;
        out = *it;
        if (!remove) return true;
        // Kept for MessageSenderProcessId. A peek leaves it alone, because that message has not
        // been handed over yet.
        q.lastFrom = it->from;
        if (it == q.posted.begin())
            q.posted.pop_front();
        else
            q.posted.erase(it);
        return true;
    }
    return false;
}

// Input events become messages in order; a filtered look skips events that
// do not match and takes the first that does. Cooking sends messages, and
// a procedure may retrieve input itself meanwhile, so events are found again
// by their id afterwards.
bool TakeInput(ThreadQueue& q, MSG& out, HWND filter, UINT low, UINT high, bool remove) {
    // Events with ids up to this one were looked at and did not match; they stay queued for a
    // retrieval with another filter.
    std::uint64_t after = 0;
    auto erase = [&](std::uint64_t id) {
        std::lock_guard lk(q.mu);
        std::erase_if(q.input, [&](const RawInput& e) { return e.id == id; });
    };
    while (true) {
        // A copy, since the lock is dropped before cooking and the queue may change under a
        // reference.
        RawInput ev;
        bool found = false;
        {
            std::lock_guard lk(q.mu);
            for (auto& e : q.input)
                if (e.id > after) {
                    ev = e;
                    found = true;
                    break;
                }
        }
        if (!found) return false;
        if (!ev.cooked) {
            // Called without the queue's lock because it sends messages. The result is stored with
            // the event, so one that was only peeked at is not cooked again.
            bool keep = CookInput(q, ev);
            std::lock_guard lk(q.mu);
            auto it = std::find_if(q.input.begin(), q.input.end(), [&](const RawInput& e) { return e.id == ev.id; });
            // A nested retrieval took the event meanwhile; start over with the next one.
            if (it == q.input.end()) continue;
            if (!keep) {
                KeyStateOnDrop(q, *it);
                q.input.erase(it);
                continue;
            }
            it->cooked = true;
            it->msg = ev.msg;
        }
        // The window may have been destroyed after its event was cooked. The event is dropped,
        // with the key state told so.
        if (ev.msg.hwnd && !Find(ev.msg.hwnd)) {
            KeyStateOnDrop(q, ev);
            erase(ev.id);
            continue;
        }
        if (!Matches(ev.msg, filter, low, high)) {
            after = ev.id;
            continue;
        }
        MSG m = ev.msg;
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST && m.message != WM_CHAR &&
            HasHooks(WH_KEYBOARD)) {
            // The code tells the hook whether the key is really being removed or only looked at. A
            // nonzero answer drops the event in both cases.
            LRESULT skip = RunHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam, nullptr);
            if (skip) {
                erase(ev.id);
                continue;
            }
        }
        if (remove) {
            // Only a real removal changes the key state or feeds scroll tracking. If tracking uses
            // the message up, the caller does not see it and the search goes on.
            erase(ev.id);
            KeyStateOnRetrieve(q, m);
            if (ScrollTrackingInput(m)) continue;
        }
        out = m;
        return true;
    }
}

// A peek leaves the due time alone, so the same timer is found again. With a period of 100, due at
// 1000 and removed at 1350, the caller gets one message and the next is due at 1450, not at 1100.
bool TakeTimer(ThreadQueue& q, MSG& out, HWND filter, UINT low, UINT high, bool remove) {
    if (q.timers.empty()) return false;
    DWORD now = platform::loop::TickCount();
    Timer* t = DueTimer(q, filter, low, high, now, false);
    if (!t) return false;
    // lParam carries the timer procedure, which is how DispatchMessageA knows to call it instead
    // of the window's.
    out = {t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), now, {}};
    GetCursorPos(&out.pt);
    // Missed periods collapse into one message: the next one is due a full
    // period from now.
    if (remove) t->due = now + t->elapse;
    return true;
}

// Looks once, without waiting, in a fixed order: sent messages, scheduled work, posted messages,
// input, quit, paint, timers. The filter does not hold back the first two. A later kind is reached
// only when the earlier ones have nothing that matches.
bool Retrieve(MSG& out, HWND filter, UINT low, UINT high, UINT flags) {
    auto& q = MyQueue();
    bool remove = (flags & PM_REMOVE) != 0;
    ProcessSentMessages(q);
    while (RunScheduled(q)) ProcessSentMessages(q);
    if (TakePosted(q, out, filter, low, high, remove)) return true;
    // Whatever is found from here on was not posted, so the last poster must not be reported as
    // its sender.
    if (remove) q.lastFrom = 0;
    if (TakeInput(q, out, filter, low, high, remove)) return true;
    {
        std::unique_lock lk(q.mu);
        // Quit is a flag, not a queue entry, so WM_QUIT comes only after matching posted messages
        // and input are used up.
        if (q.quit && (!(low || high) || (WM_QUIT >= low && WM_QUIT <= high))) {
            out = {nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, 0, {}};
            if (remove) q.quit = false;
            // Stamp asks for the cursor position, which is done without holding the queue's lock.
            lk.unlock();
            Stamp(out);
            return true;
        }
    }
    if (!(low || high) || (WM_PAINT >= low && WM_PAINT <= high)) {
        HWND pw = nullptr;
        // WM_PAINT is made up from the window's state and `remove` has no effect on it: it comes
        // back until the window no longer needs painting.
        if (FindPaintWindow(q, filter, pw)) {
            out = {pw, WM_PAINT, 0, 0, 0, {}};
            Stamp(out);
            return true;
        }
    }
    if (TakeTimer(q, out, filter, low, high, remove)) return true;
    return false;
}

// Records the message for GetMessageTime and GetMessagePos, then lets the hook see it. The hook
// gets a pointer to `m`, so its changes reach the caller, while q.last keeps the message as it was
// before.
bool AfterRetrieve(MSG& m, UINT flags) {
    auto& q = MyQueue();
    q.last = m;
    if (HasHooks(WH_GETMESSAGE)) {
        RunHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(&m), nullptr);
    }
    return true;
}

// True when the calling thread is the process's only one, so that nothing
// but its own loop could post to it.
bool OnlyThread() {
    // Linux lists one directory entry per thread here. If it cannot be read the answer is false,
    // so WaitForWork does not take the loop for stuck.
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return false;
    int threads = 0;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++threads;
    closedir(dir);
    return threads == 1;
}

// Waits until something may be ready: a post, a send, input, a descriptor,
// a timer. With the simulated clock and nothing else to wait for, the clock
// jumps to the next timer.
void WaitForWork(ThreadQueue& q, std::uint64_t seen) {
    {
        // Anything new since the caller last looked is worth a look; what
        // was already there did not match its filter.
        std::lock_guard lk(q.mu);
        if (q.changes != seen || !q.sent.empty()) return;
    }
    if (platform::loop::IsClockSimulated() && q.timers.empty() && !HasDescriptors()) {
        // Only the caret's blinking would move the clock on, for ever. The
        // queue is looked at again once no other thread is left: the last
        // one may have posted on its way out.
        if (auto stuck = StuckLoopHandler(); stuck && OnlyThread()) {
            // Looked at again after counting threads, and unlocked before the handler is called,
            // so the handler does not run under the queue's lock.
            std::unique_lock lk(q.mu);
            if (q.changes == seen && q.sent.empty()) {
                lk.unlock();
                stuck();
            }
        }
    }
    DWORD due = 0;
    bool timer = NextTimerDue(q, due);
    DWORD now = platform::loop::TickCount();
    int timeout = -1;
    // -1 waits without limit and an overdue timer gives 0. With due 1500 and now 1200 the wait is
    // 300 ms.
    if (timer) timeout = Due(now, due) ? 0 : static_cast<int>(due - now);
    if (platform::loop::IsClockSimulated() && timeout > 0) {
        // Simulated time does not pass by waiting. Descriptors and the queue get a last look
        // first, so that work already there is handled at the current time; only then does the
        // clock jump, by 300 in the example above.
        if (WaitAndRunDescriptors(q, 0) > 0) return;
        {
            std::lock_guard lk(q.mu);
            if (q.changes != seen || !q.sent.empty()) return;
        }
        platform::loop::AdvanceClock(static_cast<DWORD>(timeout));
        return;
    }
    WaitAndRunDescriptors(q, timeout);
}

}  // namespace

// Does not block. If nothing is ready it runs waiting descriptors once and, if any did something,
// looks a second time.
bool RetrieveForDriver(MSG& out) {
    if (!Retrieve(out, nullptr, 0, 0, PM_REMOVE)) {
        auto& q = MyQueue();
        if (WaitAndRunDescriptors(q, 0) == 0) return false;
        if (!Retrieve(out, nullptr, 0, 0, PM_REMOVE)) return false;
    }
    return AfterRetrieve(out, PM_REMOVE);
}

bool NextDueForDriver(DWORD& due) { return NextTimerDue(MyQueue(), due); }

}  // namespace platform::user

using namespace platform::user;

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    if (hWnd == HWND_BROADCAST) {
        // A copy, because the procedures called below may create or destroy top-level windows;
        // each one is looked up again before its turn.
        std::vector<HWND> list = Desktop()->children;
        for (HWND h : list)
            if (Find(h)) Send(h, Msg, wParam, lParam);
        return 0;
    }
    return Send(hWnd, Msg, wParam, lParam);
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT uTimeout,
                            PDWORD_PTR lpdwResult) {
    Locked lock;
    if (!Find(hWnd) && IsRemoteHandle(hWnd)) {
        const WindowDirectoryBridge* d = Directory();
        LRESULT r = 0;
        bool timedOut = false;
        int depth = Big().releaseAll();
        // Without a sendTimeout entry the plain send is used, and the timeout does not apply.
        bool ok = d->sendTimeout ? d->sendTimeout(hWnd, Msg, wParam, lParam, uTimeout, r, timedOut)
                                 : d->send && d->send(hWnd, Msg, wParam, lParam, r);
        Big().reacquire(depth);
        if (!ok) return 0;
        if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(r);
        return 1;
    }
    Window* w = Need(hWnd);
    if (!w) return 0;
    LRESULT r;
    if (w->thread && w->thread != GetCurrentThreadId()) {
        bool timedOut = false;
        // Values above INT_MAX turn negative and so wait without limit: 0xFFFFFFFF becomes -1.
        r = SendToOtherThread(hWnd, Msg, wParam, lParam, w->thread, false, static_cast<int>(uTimeout), &timedOut);
        if (timedOut) {
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    } else {
        // On the caller's own thread the procedure is called directly and the timeout plays no
        // part.
        r = Send(hWnd, Msg, wParam, lParam);
    }
    if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(r);
    return 1;
}

// Does not wait for another thread's window, but a window of the calling thread is handled before
// this returns.
BOOL SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    if (w->thread && w->thread != GetCurrentThreadId())
        SendToOtherThread(hWnd, Msg, wParam, lParam, w->thread, true, -1, nullptr);
    else
        Send(hWnd, Msg, wParam, lParam);
    return TRUE;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
    return PostFrom(hWnd, Msg, wParam, lParam, 0);
}

// `from` is the process the message comes from, 0 for this one; MessageSenderProcessId reports it
// once the message is removed.
bool platform::user::PostFrom(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, DWORD from) {
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> list;
        {
            Locked lock;
            list = Desktop()->children;
        }
        for (HWND h : list) PostMessageA(h, Msg, wParam, lParam);
        if (const WindowDirectoryBridge* d = Directory(); d->broadcast) d->broadcast(Msg, wParam, lParam);
        return TRUE;
    }
    DWORD thread = ThreadOfWindow(hWnd);
    if (!thread && IsRemoteHandle(hWnd)) {
        const WindowDirectoryBridge* d = Directory();
        if (d && d->post) return d->post(hWnd, Msg, wParam, lParam);  // the directory sets the reason
    }
    if (!thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A post to the thread's own queue (socket notices, the connection
    // library's events) needs no reference to keep the queue alive.
    std::shared_ptr<ThreadQueue> other;
    ThreadQueue* q = nullptr;
    if (thread == GetCurrentThreadId()) {
        q = &MyQueue();
    } else {
        other = QueueOf(thread);
        q = other.get();
    }
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG m{hWnd, Msg, wParam, lParam, platform::loop::TickCount(), {}};
    // Time and cursor position are those of posting, not of retrieval.
    GetCursorPos(&m.pt);
    {
        std::lock_guard lk(q->mu);
        // A thread that does not retrieve would let its queue grow without end; from 10000 waiting
        // messages on, posts fail instead.
        if (q->posted.size() >= 10000) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        q->posted.emplace_back(m, from);
        ++q->changes;
    }
    // Woken after the lock is released, so the thread does not run straight into it.
    WakeQueue(*q);
    return TRUE;
}

// The message has no window, so DispatchMessageA drops it; the receiving loop must handle it
// itself.
bool platform::user::PostThreadFrom(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam, DWORD from) {
    auto q = QueueOf(idThread);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    MSG m{nullptr, Msg, wParam, lParam, platform::loop::TickCount(), {}};
    GetCursorPos(&m.pt);
    {
        std::lock_guard lk(q->mu);
        if (q->posted.size() >= 10000) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return false;
        }
        q->posted.emplace_back(m, from);
        ++q->changes;
    }
    WakeQueue(*q);
    return true;
}

BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (QueueOf(idThread)) return PostThreadFrom(idThread, Msg, wParam, lParam, 0);
    // Another process's thread, or a thread without a queue (as on Windows).
    const WindowDirectoryBridge* d = Directory();
    if (d && d->postThread && d->postThread(idThread, Msg, wParam, lParam)) return TRUE;
    // This one reason is kept for the caller; every other failure is reported as an invalid thread
    // id.
    if (GetLastError() != ERROR_MESSAGE_SYNC_ONLY) SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
}

// Only sets a flag, from which Retrieve makes WM_QUIT. A second call before that replaces the exit
// code and still yields one WM_QUIT.
void PostQuitMessage(int nExitCode) {
    auto& q = MyQueue();
    {
        std::lock_guard lk(q.mu);
        q.quit = true;
        ++q.changes;
        q.quitCode = nExitCode;
    }
    WakeQueue(q);
}

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    Locked lock;
    if (!lpMsg) return FALSE;
    // -1 is the "no window" filter, not a handle, so it is not looked up.
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Need(hWnd)) return FALSE;
    auto& q = MyQueue();
    MSG m{};
    if (!Retrieve(m, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg)) {
        // Descriptors are looked at without waiting, so a PeekMessage loop
        // sees socket and presenter events too.
        if (WaitAndRunDescriptors(q, 0) == 0) return FALSE;
        if (!Retrieve(m, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg)) return FALSE;
    }
    AfterRetrieve(m, wRemoveMsg);
    *lpMsg = m;
    return TRUE;
}

BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    Locked lock;
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Need(hWnd)) return -1;
    auto& q = MyQueue();
    MSG m{};
    while (true) {
        std::uint64_t seen;
        {
            std::lock_guard lk(q.mu);
            // Read before looking, so anything that arrives during or after Retrieve makes
            // WaitForWork return at once.
            seen = q.changes;
        }
        if (Retrieve(m, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) break;
        WaitForWork(q, seen);
        // The filter window may be destroyed during the wait; without this check the loop could
        // wait for messages that can no longer come.
        if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Find(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
    }
    AfterRetrieve(m, PM_REMOVE);
    *lpMsg = m;
    // Judged after the hook has run, so a hook that changes the message also decides whether the
    // caller's loop ends.
    return m.message == WM_QUIT ? FALSE : TRUE;
}

// Returns at once if anything is already retrievable. After a wait it does not check what woke it,
// so the caller has to look for itself.
BOOL WaitMessage(void) {
    Locked lock;
    auto& q = MyQueue();
    std::uint64_t seen;
    {
        std::lock_guard lk(q.mu);
        seen = q.changes;
    }
    MSG m{};
    if (Retrieve(m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    WaitForWork(q, seen);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    Locked lock;
    auto& q = MyQueue();
    DWORD status = 0;
    {
        std::lock_guard lk(q.mu);
        if (!q.posted.empty()) status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        if (!q.sent.empty()) status |= QS_SENDMESSAGE;
        // A mouse event with a negative button is a move.
        for (auto& ev : q.input) status |= ev.kind == RawInput::Mouse ? (ev.button < 0 ? QS_MOUSEMOVE : QS_MOUSEBUTTON) : QS_KEY;
    }
    HWND pw;
    if (FindPaintWindow(q, nullptr, pw)) status |= QS_PAINT;
    DWORD now = platform::loop::TickCount();
    for (auto& t : q.timers)
        if (!t.scheduled && static_cast<LONG>(now - t.due) >= 0) status |= QS_TIMER;
    status &= flags;
    // Both words get the same bits, as new and old messages are not told apart: a due timer alone
    // (QS_TIMER, 0x10) gives 0x00100010.
    return MAKELONG(status, status);
}

BOOL GetInputState(void) { return (GetQueueStatus(QS_INPUT) & 0xffff) != 0; }

BOOL TranslateMessage(const MSG* lpMsg);

// Calls the window's procedure directly, without the WH_CALLWNDPROC hook that Send runs. Messages
// without a window are dropped, except timers that carry a procedure.
LRESULT DispatchMessageA(const MSG* lpMsg) {
    Locked lock;
    if (!lpMsg) return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        // Only procedures given to SetTimer are called: a posted WM_TIMER
        // with an arbitrary lParam must not become a jump.
        if (!IsKnownTimerProc(proc)) return 0;
        // The window may have gone between retrieval and dispatch.
        if (lpMsg->hwnd && !Find(lpMsg->hwnd)) return 0;
        proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, static_cast<DWORD>(platform::loop::TickCount()));
        return 0;
    }
    if (!lpMsg->hwnd) return 0;
    Window* w = Need(lpMsg->hwnd);
    if (!w) return 0;
    if (lpMsg->message == WM_PAINT) {
        HWND h = lpMsg->hwnd;
        // Reset before the call; if it is still false afterwards, the procedure did not begin
        // painting and the leftover update area is cleared below.
        w->beganPaint = false;
        LRESULT r = CallProc(w->proc, h, WM_PAINT, lpMsg->wParam, lpMsg->lParam);
        // A window procedure that leaves the update area alone would be
        // sent WM_PAINT for ever; Windows validates what it left. One that
        // painted and invalidated again keeps its new update area.
        if (Window* pw = Find(h); pw && !pw->beganPaint) {
            pw->internalPaint = false;
            if (!pw->update.empty() || pw->ncPaint) {
                if (pw->ncPaint) {
                    // Cleared before the send, which may destroy the window; that is why it is
                    // looked up again after it.
                    pw->ncPaint = false;
                    Send(h, WM_NCPAINT, 1, 0);
                }
                if ((pw = Find(h)) != nullptr && !pw->update.empty() && pw->erase) {
                    pw->erase = false;
                }
                if ((pw = Find(h)) != nullptr) pw->update.clear();
            }
        }
        return r;
    }
    return CallProc(w->proc, lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LONG GetMessageTime(void) {
    Locked lock;
    return static_cast<LONG>(MyQueue().last.time);
}

DWORD GetMessagePos(void) {
    Locked lock;
    auto& m = MyQueue().last;
    // Each coordinate is cut to 16 bits, so -5 is stored as 0xFFFB and has to be sign-extended
    // when read.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y)));
}

LPARAM GetMessageExtraInfo(void) { return 0; }

BOOL InSendMessage(void) {
    // Covers a message Send delivers for another process by direct call, where inSend is not set.
    if (t_inboundFrom) return TRUE;
    Locked lock;
    return MyQueue().inSend != nullptr;
}

DWORD InSendMessageEx(LPVOID) {
    Locked lock;
    auto& s = MyQueue().inSend;
    if (!s) return ISMEX_NOSEND;
    DWORD r = s->notify ? ISMEX_NOTIFY : ISMEX_SEND;
    if (s->done) r |= ISMEX_REPLIED;
    return r;
}

// Releases the waiting sender while the procedure goes on; HandleSent then keeps this result.
// Fails for notifications, which nobody waits for, and when a reply was given or the sender timed
// out.
BOOL ReplyMessage(LRESULT lResult) {
    Locked lock;
    auto& q = MyQueue();
    auto s = q.inSend;
    if (!s || s->notify) return FALSE;
    std::lock_guard lk(q.mu);
    if (s->done) return FALSE;
    s->result = lResult;
    s->done = true;
    s->cv.notify_all();
    return TRUE;
}

UINT RegisterWindowMessageA(LPCSTR lpString) {
    Locked lock;
    if (!lpString || !*lpString || std::strlen(lpString) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return UserAtom(lpString);
}

BOOL CallMsgFilterA(LPMSG lpMsg, int nCode) {
    Locked lock;
    if (!lpMsg) return FALSE;
    bool handled = false;
    LRESULT r = RunHooks(WH_MSGFILTER, nCode, 0, reinterpret_cast<LPARAM>(lpMsg), &handled);
    return handled && r ? TRUE : FALSE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    Locked lock;
    if (hWnd && !Need(hWnd)) return 0;
    // Timers live in the calling thread's queue, so a window of another thread would get its
    // WM_TIMER in the wrong loop.
    if (hWnd && ThreadOfWindow(hWnd) != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    auto& q = MyQueue();
    UINT elapse = std::max(uElapse, kMinElapse);
    if (lpTimerFunc && !IsKnownTimerProc(lpTimerFunc)) KnownTimerProcs().known.push_back(lpTimerFunc);
    DWORD now = platform::loop::TickCount();
    if (hWnd) {
        // The same window and id restart the existing timer with a new period and procedure
        // instead of adding a second one.
        for (auto& t : q.timers)
            if (!t.scheduled && t.hwnd == hWnd && t.id == nIDEvent) {
                t.elapse = elapse;
                t.proc = lpTimerFunc;
                t.due = now + elapse;
                // A window timer may have id 0, but 0 as a result means failure, so 1 is returned;
                // WM_TIMER still carries 0.
                return nIDEvent ? nIDEvent : 1;
            }
    } else {
        for (auto& t : q.timers)
            if (!t.scheduled && !t.hwnd && t.id == nIDEvent && nIDEvent) {
                t.elapse = elapse;
                t.proc = lpTimerFunc;
                t.due = now + elapse;
                return nIDEvent;
            }
    }
    Timer t;
    t.hwnd = hWnd;
    // Without a window the requested id counts only if such a timer exists. Otherwise a new one is
    // given out, and KillTimer needs that returned value.
    t.id = hWnd ? nIDEvent : g_nextTimerId++;
    t.elapse = elapse;
    t.proc = lpTimerFunc;
    t.due = now + elapse;
    t.order = q.timerOrder++;
    q.timers.push_back(t);
    if (hWnd) return nIDEvent ? nIDEvent : 1;
    return t.id;
}

// Looks only in the calling thread's queue. A timer without a window is named by a null handle and
// the id SetTimer returned.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    Locked lock;
    auto& q = MyQueue();
    auto n = std::erase_if(q.timers, [&](const Timer& t) { return !t.scheduled && t.hwnd == hWnd && t.id == uIDEvent; });
    if (n) {
        // A WM_TIMER already posted for it goes too.
        std::lock_guard lk(q.mu);
        std::erase_if(q.posted, [&](const MSG& m) {
            return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == uIDEvent;
        });
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
    Locked lock;
    if (!lpfn || idHook < WH_MSGFILTER || idHook > WH_CALLWNDPROCRET) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto h = std::make_shared<Hook>();
    auto& all = AllHooks();
    // The counter is cut to 16 bits so that handles stay in one range: the third hook gets
    // 0x00480003.
    h->handle = reinterpret_cast<HHOOK>(0x00480000u + (all.next++ & 0xffff));
    h->id = idHook;
    h->proc = lpfn;
    h->thread = dwThreadId;
    // New hooks go to the front, so RunHooks, which starts at index 0, meets the newest first.
    all.list.insert(all.list.begin(), h);
    return h->handle;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
    Locked lock;
    auto& list = AllHooks().list;
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->handle == hhk && !(*it)->removed) {
            (*it)->removed = true;
            // A hook that unhooks itself while running ends its chain there: CallNextHookEx no
            // longer finds its handle and returns 0.
            list.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

// Finds the current hook by handle on each call, since its index shifts as hooks come and go, and
// continues with the next older one of the same id. From index 0 the search goes on at 1.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    auto& list = AllHooks().list;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->handle == hhk) return CallHookFrom(list[i]->id, i + 1, nCode, wParam, lParam, nullptr);
    return 0;
}
