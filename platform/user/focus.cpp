// Keyboard focus, activation of top-level windows, enabling.
#include "state.h"

#include <platform/kernel.h>

namespace platform::user {

namespace {

// Shared by the whole process, whereas active and focus are kept in each thread's queue.
HWND g_foreground = nullptr;

// Handles are copied first because a WM_ACTIVATEAPP handler may create, destroy or reorder
// top-level windows, which would upset a loop over the live child list. Each handle is looked up
// again just before its send.
void SendActivateApp(ThreadQueue& q, BOOL active, DWORD otherThread) {
    std::vector<HWND> list;
    for (HWND h : Desktop()->children)
        if (Window* w = Find(h); w && w->thread == q.thread) list.push_back(h);
    for (HWND h : list)
        if (Find(h)) Send(h, WM_ACTIVATEAPP, active, otherThread);
}

bool CanActivate(const Window* w) {
    return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !(w->style & WS_CHILD) && !w->destroying;
}

}  // namespace

// Reports no result, so a caller that needs to know compares q.active afterwards. Each hook or
// Send may run window code that destroys a window or activates another, hence the repeated Find
// calls and the early returns.
void ActivateWindow(HWND hwnd, int how) {
    auto& q = MyQueue();
    Window* w = Find(hwnd);
    if (!w || hwnd == q.active || (w->style & WS_CHILD) || w->destroying) return;
    HWND old = q.active && Find(q.active) ? q.active : nullptr;
    if (HasHooks(WH_CBT)) {
        CBTACTIVATESTRUCT cbt{how == WA_CLICKACTIVE, old};
        // A nonzero hook result refuses the activation while nothing has been changed yet.
        if (RunHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), nullptr))
            return;
        if (!Find(hwnd)) return;
    }
    auto& top = Desktop()->children;
    if (!top.empty() && top.front() != hwnd)
        SetPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!Find(hwnd)) return;
    // Set before any message goes out, so handlers already see the new active window and a nested
    // activation shows up as a mismatch below.
    q.active = hwnd;
    if (Window* nw = Find(hwnd); nw && nw->owner)
        if (Window* ow = Find(nw->owner)) ow->lastActivePopup = hwnd;
    if (old) {
        Send(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
        if (Find(old)) Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (q.active != hwnd || !Find(hwnd)) return;
    // Must be worked out before g_foreground is overwritten. Moving between two windows of one
    // thread gives false, so no WM_ACTIVATEAPP is sent.
    bool appWasInactive = g_foreground == nullptr || ThreadOfWindow(g_foreground) != q.thread;
    g_foreground = hwnd;
    if (appWasInactive) SendActivateApp(q, TRUE, 0);
    if (q.active != hwnd || !Find(hwnd)) return;
    Send(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    if (!Find(hwnd)) return;
    // The low word says how, the high word whether the window is minimized: WA_ACTIVE on a
    // minimized window gives 0x00010001.
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    // The focus never stays in a window that is no longer active.
    if (q.focus && q.active == hwnd && q.focus != hwnd && !IsDescendant(hwnd, q.focus)) {
        HWND lost = q.focus;
        q.focus = nullptr;
        if (Find(lost)) Send(lost, WM_KILLFOCUS, 0, 0);
    }
}

// Picks a successor when the active window gives up activation: its owner if that can be
// activated, otherwise the first suitable window of this thread in desktop order. Windows owned by
// the leaving one are passed over.
void ActivateOther(HWND leaving) {
    auto& q = MyQueue();
    if (q.active != leaving) return;
    Window* w = Find(leaving);
    HWND next = nullptr;
    if (w && w->owner && CanActivate(Find(w->owner))) next = w->owner;
    if (!next)
        for (HWND h : Desktop()->children) {
            Window* c = Find(h);
            if (h == leaving || !CanActivate(c) || c->thread != q.thread || c->owner == leaving) continue;
            next = h;
            break;
        }
    if (next) {
        ActivateWindow(next, WA_ACTIVE);
        return;
    }
    // With no successor ActivateWindow never runs, so the deactivation messages and the loss of
    // focus are handled from here on.
    q.active = nullptr;
    if (Find(leaving)) {
        Send(leaving, WM_NCACTIVATE, FALSE, 0);
        if (Find(leaving)) Send(leaving, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    }
    if (q.focus) {
        HWND lost = q.focus;
        q.focus = nullptr;
        if (Find(lost)) Send(lost, WM_KILLFOCUS, 0, 0);
    }
    if (g_foreground == leaving || !Find(g_foreground)) {
        g_foreground = nullptr;
        if (Find(leaving)) Send(leaving, WM_ACTIVATEAPP, FALSE, 0);
    }
}

// Only drops references and sends no messages. The handle is cleared from the calling thread's
// queue, so this has to run on the thread whose queue holds it.
void WindowGoingAway(HWND hwnd) {
    auto& q = MyQueue();
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.active == hwnd) q.active = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
    if (g_foreground == hwnd) g_foreground = nullptr;
    if (q.lastClick.hwnd == hwnd) q.lastClick.hwnd = nullptr;
    for (HWND h : Desktop()->children)
        if (Window* w = Find(h); w && w->lastActivePopup == hwnd) w->lastActivePopup = nullptr;
    // What was posted to the window goes with it.
    std::lock_guard lk(q.mu);
    // Events not yet cooked are kept whatever their msg.hwnd holds.
    std::erase_if(q.input, [&](const RawInput& ev) { return ev.cooked && ev.msg.hwnd == hwnd; });
    std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
}

}  // namespace platform::user

using namespace platform::user;

HWND SetFocus(HWND hWnd) {
    Locked lock;
    auto& q = MyQueue();
    HWND old = q.focus && Find(q.focus) ? q.focus : nullptr;
    if (!hWnd) {
        q.focus = nullptr;
        if (old) Send(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = Need(hWnd);
    if (!w) return nullptr;
    if (w->thread != q.thread) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (hWnd == old) return old;
    // A window inside a minimized or disabled ancestor cannot take the focus.
    for (Window* a = w; a && a->parent; a = Find(a->parent)) {
        if ((a->style & WS_MINIMIZE) && a != w) return nullptr;
        if (!(a->style & WS_CHILD)) break;
    }
    if (HasHooks(WH_CBT)) {
        if (RunHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(old), nullptr))
            return nullptr;
        if (!Find(hWnd)) return nullptr;
    }
    HWND top = TopLevelOf(hWnd);
    if (top && top != q.active) {
        ActivateWindow(top, WA_ACTIVE);
        if (!Find(hWnd)) return nullptr;
        if (q.active != top) return nullptr;
        if (q.focus == hWnd) return old;
        // Read again because activation may have cleared or moved the focus; the earlier value
        // could get a second WM_KILLFOCUS.
        old = q.focus && Find(q.focus) ? q.focus : nullptr;
    }
    q.focus = hWnd;
    if (old) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed the window, in which case
    // WM_SETFOCUS is skipped.
    if (q.focus == hWnd && Find(hWnd)) Send(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus(void) {
    Locked lock;
    auto& q = MyQueue();
    // A handle whose window is gone is cleared when next asked for, so callers get null instead.
    if (q.focus && !Find(q.focus)) q.focus = nullptr;
    return q.focus;
}

HWND SetActiveWindow(HWND hWnd) {
    Locked lock;
    auto& q = MyQueue();
    // Read first, since activation overwrites it.
    HWND old = q.active;
    if (!hWnd) {
        if (old) ActivateOther(old);
        return old;
    }
    Window* w = Need(hWnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ActivateWindow(hWnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow(void) {
    Locked lock;
    auto& q = MyQueue();
    if (q.active && !Find(q.active)) q.active = nullptr;
    return q.active;
}

BOOL SetForegroundWindow(HWND hWnd) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    // A child handle is accepted and stands for its top-level window.
    HWND top = TopLevelOf(hWnd);
    ActivateWindow(top, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow(void) {
    Locked lock;
    return GetActiveWindow();
}

// Returns the previous state, not success: enabling a disabled window gives TRUE, enabling it
// again gives FALSE and sends nothing.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Send(hWnd, WM_ENABLE, TRUE, 0);
    } else if (!bEnable && !wasDisabled) {
        // Sent while the window is still enabled, so it can end modes such as capture itself. The
        // handler may destroy the window, so w is fetched again.
        Send(hWnd, WM_CANCELMODE, 0, 0);
        if (!(w = Find(hWnd))) return FALSE;
        w->style |= WS_DISABLED;
        auto& q = MyQueue();
        // Focus on a descendant counts too. SetFocus takes the lock again, so Locked must allow
        // nesting on one thread.
        if (q.focus && (q.focus == hWnd || IsDescendant(hWnd, q.focus))) SetFocus(nullptr);
        if (q.capture && (q.capture == hWnd || IsDescendant(hWnd, q.capture))) ReleaseCapture();
        if (Find(hWnd)) Send(hWnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    Locked lock;
    Window* w = Find(hWnd);
    // Looks at the window's own style only; a disabled ancestor makes no difference, and an
    // unknown handle gives FALSE.
    return w && !(w->style & WS_DISABLED);
}
