// Creating and destroying windows, the window tree, window longs, text and
// properties.
#include "state.h"
#include "windowdir.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace platform::user {

namespace {

// Counts windows that asked for a default position, in CreateWindowExA. The position uses the
// count modulo 8, so windows 1 to 8 step down the diagonal and the ninth starts again at 0,0.
int g_cascade = 0;

// Climbs from the child towards its top-level window and tells each parent on the way. For a
// button in a panel in a frame, the panel hears first, then the frame, and both get the button's
// handle and id. The climb ends at a window that is not WS_CHILD or that carries
// WS_EX_NOPARENTNOTIFY.
void SendParentNotify(HWND child, UINT event) {
    Window* w = Find(child);
    if (!w) return;
    // Read once up front, because a parent's handler may destroy the child while the climb goes
    // on. The message carries just the low 16 bits of the id: 0x10005 arrives as 5.
    LONG_PTR id = w->id;
    HWND current = child;
    while (true) {
        Window* c = Find(current);
        if (!c || !(c->style & WS_CHILD) || (c->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        HWND parent = c->parent;
        if (!parent || parent == DesktopHandle()) break;
        Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(id)), reinterpret_cast<LPARAM>(child));
        current = parent;
    }
}

// Takes the window out of its parent's child list but leaves w->parent as it was, so callers must
// free or re-parent the window afterwards.
void UnlinkFromParent(Window* w) {
    if (!w->parent) return;
    if (Window* p = Find(w->parent)) std::erase(p->children, w->hwnd);
}

// Flags the whole subtree before a destroy message goes out. A handler that then calls
// DestroyWindow on one of these windows gets TRUE at once instead of starting a second teardown.
void MarkDestroying(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    w->destroying = true;
    for (HWND c : std::vector<HWND>(w->children)) MarkDestroying(c);
}

// Sends WM_DESTROY to the parent before its children, so a parent can still reach live children in
// its handler. Each level walks a copy of the child list, since handlers may add or remove
// windows, and looks the handle up again after Send because the old pointer may be dead.
void SendDestroyTree(HWND hwnd) {
    if (!Find(hwnd)) return;
    Send(hwnd, WM_DESTROY, 0, 0);
    Window* w = Find(hwnd);
    if (!w) return;
    for (HWND c : std::vector<HWND>(w->children)) SendDestroyTree(c);
}

// Second pass of the teardown, run after SendDestroyTree. It works from the leaves up: children
// are finished and freed before their parent gets WM_NCDESTROY, and per-window resources go after
// that message so the handler can still use them.
void FinishTree(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    for (HWND c : std::vector<HWND>(w->children)) FinishTree(c);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    w = Find(hwnd);
    if (!w) return;
    KillWindowTimers(hwnd);
    DestroyCaretOf(hwnd);
    ClipboardWindowDestroyed(hwnd);
    DropDcsOf(hwnd);
    // Child windows are left out because their hMenu argument was stored as an id, not as a menu.
    if (auto* m = Menus(); m && m->windowDestroyed && !(w->style & WS_CHILD)) m->windowDestroyed(hwnd, w->menu);
    WindowGoingAway(hwnd);
    w = Find(hwnd);
    if (!w) return;
    UnlinkFromParent(w);
    // Children still listed here, such as ones a handler created during the teardown, lose their
    // parent link so that it does not name a freed handle.
    for (HWND c : std::vector<HWND>(w->children))
        if (Window* cw = Find(c)) cw->parent = nullptr;
    // Balances the increment in CreateWindowExA. It has to come before FreeHandle, which ends the
    // life of the Window that w points to.
    if (w->cls) --w->cls->windows;
    FreeHandle(hwnd);
}

// Gathers the handles first and destroys them afterwards, because each DestroyWindow changes the
// desktop's child list and would upset a loop running over it. Windows already being destroyed are
// skipped.
void DestroyOwned(HWND owner) {
    std::vector<HWND> owned;
    for (HWND h : Desktop()->children)
        if (Window* w = Find(h); w && w->owner == owner && !w->destroying) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);
}

}  // namespace

// Moves or inserts child in its parent's list, where the front is the top. Among the desktop's
// children, HWND_TOP and HWND_BOTTOM keep topmost windows in a band ahead of the ordinary ones.
// With T1 and T2 topmost in [T1, T2, A, B], an ordinary C goes to [T1, T2, C, A, B] for HWND_TOP
// and to the very end for HWND_BOTTOM.
void ZOrderInsert(Window* parent, HWND child, HWND after) {
    auto& list = parent->children;
    // The child leaves the list first, so a move cannot produce a duplicate and the positions
    // found below are those without it.
    std::erase(list, child);
    Window* c = Find(child);
    bool topLevel = parent->hwnd == DesktopHandle();
    bool topmost = c && (c->exStyle & WS_EX_TOPMOST);
    // End of the topmost band. A handle that no longer resolves also ends it.
    auto firstNonTopmost = [&] {
        return std::find_if(list.begin(), list.end(), [](HWND h) {
            Window* w = Find(h);
            return !w || !(w->exStyle & WS_EX_TOPMOST);
        });
    };
    if (after == HWND_TOP || after == HWND_TOPMOST || (after == HWND_NOTOPMOST && !topLevel)) {
        if (topLevel && !topmost)
            list.insert(firstNonTopmost(), child);
        else
            list.insert(list.begin(), child);
    } else if (after == HWND_BOTTOM) {
        // The lowest place for a topmost window is the end of its band, still above the ordinary
        // windows.
        if (topLevel && topmost)
            list.insert(firstNonTopmost(), child);
        else
            list.push_back(child);
    } else if (after == HWND_NOTOPMOST) {
        list.insert(firstNonTopmost(), child);
    } else {
        // The list runs from top to bottom, so going behind `after` means the slot following it.
        // If `after` is not a sibling, the child goes to the front.
        auto it = std::find(list.begin(), list.end(), after);
        if (it == list.end())
            list.insert(list.begin(), child);
        else
            list.insert(it + 1, child);
    }
    if (topLevel && c) {
        // The stamp orders this window among other processes' windows: a
        // window that went in above every ordinary one was raised, one that
        // went last was lowered; a place in between keeps its stamp.
        const auto pos = std::find(list.begin(), list.end(), child);
        // An empty range counts as raised, so a window at the very front is always stamped as
        // raised. This is tested before the last-place check: a lone window is both first and
        // last, and it gets the raised stamp.
        const bool raised = std::all_of(list.begin(), pos, [](HWND h) {
            Window* w = Find(h);
            return w && (w->exStyle & WS_EX_TOPMOST);
        });
        if (raised) c->raised = StampZOrder(child, true);
        else if (pos + 1 == list.end()) c->raised = StampZOrder(child, false);
    }
}

}  // namespace platform::user

using namespace platform::user;

// Builds the Window, links it into the tree, then runs the creation messages in order:
// WM_GETMINMAXINFO (not for children), WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, and showing comes
// last. Handlers run inside each Send and may destroy the window, so pointers are looked up again
// by handle after each step, and null is returned once the handle is gone.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    Locked lock;
    auto cls = FindClass(lpClassName, hInstance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    HWND desktop = DesktopHandle();
    HWND parent = desktop;
    HWND owner = nullptr;
    if (dwStyle & WS_CHILD) {
        if (!hWndParent || hWndParent == HWND_MESSAGE || !Find(hWndParent)) {
            // A missing parent and a bad one give different errors. HWND_MESSAGE is not accepted
            // as the parent of a WS_CHILD window.
            SetLastError(hWndParent ? ERROR_INVALID_WINDOW_HANDLE : 1406L /* ERROR_TLW_WITH_WSCHILD */);
            return nullptr;
        }
        parent = hWndParent;
    } else if (hWndParent && hWndParent != HWND_MESSAGE) {
        if (!Find(hWndParent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Owners are top-level windows: if the caller passes a button inside a dialog, the dialog
        // becomes the owner.
        owner = TopLevelOf(hWndParent);
    }
    bool messageOnly = hWndParent == HWND_MESSAGE;

    DWORD style = dwStyle;
    DWORD exStyle = dwExStyle;
    // Neither WS_CHILD nor WS_POPUP means an overlapped window, which gets a caption even when the
    // caller did not ask for one.
    if (!(style & (WS_CHILD | WS_POPUP))) {
        style |= WS_CLIPSIBLINGS | WS_CAPTION;
        exStyle |= WS_EX_WINDOWEDGE;
    }
    if ((exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_CHILD)) ||
        (style & WS_THICKFRAME))
        exStyle |= WS_EX_WINDOWEDGE;

    // Default positions and sizes only apply to overlapped windows.
    int x = X, y = Y, cx = nWidth, cy = nHeight;
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    if (overlapped && X == CW_USEDEFAULT) {
        int step = Metric(SM_CYCAPTION) + Metric(SM_CYFRAME);
        // A default X also sets y and ignores the Y argument. With a step of 23, the third such
        // window opens at 46,46.
        x = y = step * (g_cascade++ % 8);
    } else if (X == CW_USEDEFAULT) {
        x = y = 0;
    }
    if (overlapped && nWidth == CW_USEDEFAULT) {
        // A default width sets the height too, whatever nHeight says. On a 1024 by 768 screen the
        // window becomes 768 by 576.
        cx = Metric(SM_CXSCREEN) * 3 / 4;
        cy = Metric(SM_CYSCREEN) * 3 / 4;
    } else if (nWidth == CW_USEDEFAULT) {
        cx = cy = 0;
    }
    // Keeps the rectangle built below from ending before it starts.
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;

    HMENU cs_menu = hMenu;
    auto w = std::make_unique<Window>();
    w->cls = cls;
    w->thread = GetCurrentThreadId();
    w->proc = cls->proc;
    // The window starts hidden even if WS_VISIBLE was requested. The local `style` keeps the bit,
    // and ShowWindow at the end acts on it once the creation messages have succeeded.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = hInstance;
    w->parent = parent;
    w->owner = owner;
    if (style & WS_CHILD) {
        // hMenu has two meanings: for a child it is the control id, otherwise a menu handle. The
        // style decides which field takes it, and later readers must make the same choice.
        w->id = reinterpret_cast<LONG_PTR>(hMenu);
    } else {
        w->menu = hMenu;
        LPCSTR menuName = cls->menuNameText.empty() ? cls->menuName : cls->menuNameText.c_str();
        // The class menu is a fallback for a caller who passed none. cs_menu then picks up the
        // result, so WM_NCCREATE and WM_CREATE handlers see the menu that is really attached.
        if (!hMenu && menuName && Menus() && Menus()->loadClassMenu)
            w->menu = Menus()->loadClassMenu(hInstance, menuName);
        cs_menu = w->menu;
    }
    // Zero-filled, so window longs read before they are first set give 0.
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    w->rect = {x, y, x + cx, y + cy};
    w->normalRect = w->rect;
    w->hbar.shown = (style & WS_HSCROLL) != 0;
    w->vbar.shown = (style & WS_VSCROLL) != 0;
    HWND hwnd = AllocHandle(std::move(w));
    if (!hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Counted once the handle exists. From here on each way out must undo it, through `fail` or
    // through FinishTree.
    ++cls->windows;
    MyQueue();
    Window* pw = Find(parent);
    // New children go behind their existing siblings, while new top-level windows go in front.
    // Message-only windows are not linked into a child list, so walks over the desktop's children
    // do not meet them.
    if (!messageOnly) ZOrderInsert(pw, hwnd, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
    if (owner)
        if (Window* ow = Find(owner)) ow->lastActivePopup = hwnd;

    CREATESTRUCTA cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = cs_menu;
    cs.hwndParent = messageOnly ? HWND_MESSAGE : ((style & WS_CHILD) ? parent : owner);
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = exStyle;

    // Undoes a creation refused before WM_CREATE: unlink, drop the class count, free the handle.
    // It sends no messages itself, so the WM_NCCREATE path sends WM_NCDESTROY before calling it.
    // If a handler already destroyed the window, there is nothing left to undo.
    auto fail = [&]() -> HWND {
        if (Find(hwnd)) {
            Window* fw = Find(hwnd);
            fw->destroying = true;
            UnlinkFromParent(fw);
            --cls->windows;
            FreeHandle(hwnd);
        }
        return nullptr;
    };

    if (HasHooks(WH_CBT)) {
        CBT_CREATEWNDA cbt{&cs, HWND_TOP};
        bool handled = false;
        // A nonzero hook result vetoes the creation before the window has received a message.
        if (RunHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt),
                     &handled))
            return fail();
    }

    if (!(style & WS_CHILD)) {
        MINMAXINFO mmi{};
        int fx = Metric(SM_CXFRAME), fy = Metric(SM_CYFRAME);
        // A maximized window overhangs the screen by its frame on each side. With an 800 by 600
        // screen and a 4 pixel frame, the default is 808 by 608 at -4,-4.
        mmi.ptMaxSize = {Metric(SM_CXSCREEN) + 2 * fx, Metric(SM_CYSCREEN) + 2 * fy};
        mmi.ptMaxPosition = {-fx, -fy};
        mmi.ptMinTrackSize = {Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
        Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // Just windows with a sizing frame are forced into the track limits; others keep the size
        // they asked for, though they receive the message too.
        if (Window* cw = Find(hwnd); cw && (style & WS_THICKFRAME)) {
            // std::clamp needs its low bound not to exceed its high one, and a handler can write
            // any values. If it returns min 112 and max 50, the upper bound becomes 112 and the
            // width is 112.
            int width = std::clamp<int>(cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            int height =
                std::clamp<int>(cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
            cw->rect.right = cw->rect.left + width;
            cw->rect.bottom = cw->rect.top + height;
            cs.cx = width;
            cs.cy = height;
        }
    }

    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Find(hwnd)) Send(hwnd, WM_NCDESTROY, 0, 0);
        return fail();
    }
    if (!Find(hwnd)) return nullptr;
    // The client area is computed after WM_NCCREATE has accepted the window and before WM_CREATE,
    // so that handler can already rely on it.
    ApplyClientRect(hwnd);
    if (Window* cw = Find(hwnd); cw && !(cw->style & WS_CHILD)) ResizeSurface(cw);
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // Past WM_CREATE a full DestroyWindow is needed, since the handler may have made children
        // or timers. `created` is still false, so parents get no WM_PARENTNOTIFY for a window they
        // were never told about. The error is set afterwards so the teardown cannot overwrite it.
        if (Find(hwnd)) DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Window* cw = Find(hwnd);
    if (!cw) return nullptr;
    {
        int width = cw->client.right - cw->client.left, height = cw->client.bottom - cw->client.top;
        Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
    if ((cw = Find(hwnd)) == nullptr) return nullptr;
    {
        // WM_MOVE reports the client area's origin, not the frame's: a window at left 100 with
        // client.left 4 sends 104.
        POINT o{cw->rect.left + cw->client.left, cw->rect.top + cw->client.top};
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if ((cw = Find(hwnd)) == nullptr) return nullptr;
    // From here on, DestroyWindow tells a child's parents about its end, matching the WM_CREATE
    // notice sent just below.
    cw->created = true;
    if (!messageOnly) TopLevelChanged(hwnd, true);
    if (style & WS_CHILD) SendParentNotify(hwnd, WM_CREATE);
    if (!Find(hwnd)) return nullptr;
    if (style & WS_VISIBLE) {
        int cmd = SW_SHOW;
        if (style & WS_MAXIMIZE)
            cmd = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            cmd = SW_SHOWMINIMIZED;
        // The state bits are cleared first so that ShowWindow starts from a normal window and
        // makes the change itself. If both bits were given, maximized wins.
        if (Window* vw = Find(hwnd)) vw->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        ShowWindow(hwnd, cmd);
    }
    return Find(hwnd) ? hwnd : nullptr;
}

// Tears a window down in a fixed order: hook, parent notice, owned windows, hiding, activation,
// then WM_DESTROY and WM_NCDESTROY over the tree. Only the creating thread may do it, and the
// desktop is refused. Most steps run foreign handlers, so the handle is checked again between
// them; finding it gone counts as success.
BOOL DestroyWindow(HWND hWnd) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || hWnd == DesktopHandle()) {
        if (w) SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A handler may call DestroyWindow on a window already being torn down. That call succeeds
    // without doing anything, which stops the recursion.
    if (w->destroying) return TRUE;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (HasHooks(WH_CBT)) {
        bool handled = false;
        if (RunHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0, &handled)) return FALSE;
        if (!(w = Find(hWnd))) return TRUE;
    }
    bool child = (w->style & WS_CHILD) != 0;
    if (child && w->created) SendParentNotify(hWnd, WM_DESTROY);
    if (!(w = Find(hWnd)) || w->destroying) return TRUE;
    // Set before the owned windows go, because their handlers may try to destroy this owner again.
    w->destroying = true;
    if (!child) DestroyOwned(hWnd);
    if (!(w = Find(hWnd))) return TRUE;
    if (w->style & WS_VISIBLE) {
        // Hide first so the window disappears before it is torn down.
        SetPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Activation moves on while the window still exists, before its WM_DESTROY.
    if (!child) ActivateOther(hWnd);
    TopLevelChanged(hWnd, false);
    MarkDestroying(hWnd);
    SendDestroyTree(hWnd);
    FinishTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    Locked lock;
    if (IsRemoteHandle(hWnd)) return Directory() && Directory()->isWindow && Directory()->isWindow(hWnd);
    Window* w = Find(hWnd);
    return w != nullptr;
}

// Climbs parent links for as long as the window is WS_CHILD. A window is not its own child, and a
// popup is not a child of its owner, because the climb stops at the first window without that
// style.
BOOL IsChild(HWND hWndParent, HWND hWnd) {
    Locked lock;
    Window* w = Find(hWnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == hWndParent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
    Locked lock;
    // Other processes' windows are answered from their published description; local handles fall
    // through to the window table.
    if (RemoteWindowInfo info; DescribeRemote(hWnd, info)) return info.visible;
    Window* w = Find(hWnd);
    return w && IsReallyVisible(w);
}

BOOL IsIconic(HWND hWnd) {
    Locked lock;
    Window* w = Find(hWnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hWnd) {
    Locked lock;
    Window* w = Find(hWnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL IsWindowUnicode(HWND) { return FALSE; }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    Locked lock;
    if (RemoteWindowInfo info; DescribeRemote(hWnd, info)) {
        if (lpdwProcessId) *lpdwProcessId = info.processId;
        return info.threadId;
    }
    Window* w = Need(hWnd);
    if (!w) return 0;
    if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
    // A window with no recorded thread is reported as belonging to the caller's thread.
    return w->thread ? w->thread : GetCurrentThreadId();
}

// ---- Window longs -------------------------------------------------------------------

namespace {

// Checks that `size` bytes starting at byte offset `index` lie inside the extra memory. With 8
// extra bytes, a 4-byte value fits at offset 4 but not at 5. The negative test must come first,
// since the cast would turn a negative index into a huge one.
bool ExtraBytes(Window* w, int index, std::size_t size) {
    if (index < 0 || static_cast<std::size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

// Handlers of WM_STYLECHANGING get a pointer to ss and may rewrite styleNew, so the value stored
// is what they leave there, not necessarily `value`. The scroll bar flags follow the style bits.
// Nothing here recomputes the client area.
void ChangeStyle(HWND hwnd, int index, DWORD value) {
    Window* w = Find(hwnd);
    STYLESTRUCT ss{index == GWL_STYLE ? w->style : w->exStyle, value};
    Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    if (!(w = Find(hwnd))) return;
    if (index == GWL_STYLE) {
        w->style = ss.styleNew;
        w->hbar.shown = (w->style & WS_HSCROLL) != 0;
        w->vbar.shown = (w->style & WS_VSCROLL) != 0;
    } else {
        w->exStyle = ss.styleNew;
    }
    Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
}

// The one implementation of Get/SetWindowLong(Ptr); `wide` is the Ptr form.
bool WindowLong(HWND hWnd, int nIndex, bool set, LONG_PTR value, bool wide, LONG_PTR& old) {
    Locked lock;
    RemoteWindowInfo remote;
    if (!Find(hWnd) && DescribeRemote(hWnd, remote)) {
        // Another process's window: its instance can be read, nothing set.
        if (set || nIndex != GWL_HINSTANCE) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        old = static_cast<LONG_PTR>(remote.instance);
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    Window* w = Need(hWnd);
    if (!w) return false;
    // Replacing the window procedure is reserved for the window's own thread; the other indexes
    // can be set from another thread.
    if (set && w->thread != GetCurrentThreadId() && nIndex == GWL_WNDPROC) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (nIndex >= 0) {
        std::size_t size = wide ? sizeof(LONG_PTR) : sizeof(LONG);
        if (!ExtraBytes(w, nIndex, size)) return false;
        if (wide) {
            // Non-negative indexes are byte offsets and need not be aligned, hence memcpy instead
            // of a cast pointer.
            std::memcpy(&old, &w->extra[nIndex], size);
            if (set) std::memcpy(&w->extra[nIndex], &value, size);
        } else {
            LONG v;
            std::memcpy(&v, &w->extra[nIndex], size);
            old = v;
            LONG nv = static_cast<LONG>(value);
            if (set) std::memcpy(&w->extra[nIndex], &nv, size);
        }
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    // Cleared before the switch rather than after it, so an error raised inside a case is not
    // wiped out.
    SetLastError(ERROR_SUCCESS);
    switch (nIndex) {
    case GWL_WNDPROC:
        // A LONG is too small for a 64-bit procedure address, so the narrow form hands out a token
        // from ProcToken. ProcFromValue resolves the value on the way back in, for both forms; if
        // it yields null, the current procedure stays.
        old = wide ? reinterpret_cast<LONG_PTR>(w->proc) : ProcToken(w->proc);
        if (set) {
            WNDPROC p = ProcFromValue(value);
            if (!p) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            w->proc = p;
        }
        return true;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        if (set) w->instance = reinterpret_cast<HINSTANCE>(value);
        return true;
    case GWL_HWNDPARENT:
        if (w->style & WS_CHILD)
            old = reinterpret_cast<LONG_PTR>(w->parent);
        else
            old = reinterpret_cast<LONG_PTR>(w->owner);
        if (set) {
            // Undoes the sign extension of a value that came through a LONG: 0xFFFFFFFF80000010
            // becomes 0x80000010 again. Handles must therefore fit in 32 bits.
            auto h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<DWORD>(value)));
            if (w->style & WS_CHILD) {
                // A child goes through SetParent so that the child lists, z-order and surface stay
                // in step. For other windows this index names the owner, which is just a field.
                SetParent(hWnd, h);
            } else {
                w->owner = h ? TopLevelOf(h) : nullptr;
            }
        }
        return true;
    case GWL_ID:
        // One index, two fields: the id of a child or the menu of another window, as at creation.
        old = (w->style & WS_CHILD) ? w->id : reinterpret_cast<LONG_PTR>(w->menu);
        if (set) {
            if (w->style & WS_CHILD)
                w->id = value;
            else
                w->menu = reinterpret_cast<HMENU>(value);
        }
        return true;
    case GWL_STYLE:
        // The cast makes the result signed, so a style with WS_POPUP (0x80000000) reads as
        // negative, even in the Ptr form.
        old = static_cast<LONG>(w->style);
        if (set) ChangeStyle(hWnd, GWL_STYLE, static_cast<DWORD>(value));
        return true;
    case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        if (set) ChangeStyle(hWnd, GWL_EXSTYLE, static_cast<DWORD>(value));
        return true;
    case GWL_USERDATA:
        old = wide ? w->userData : static_cast<LONG>(w->userData);
        // A narrow write replaces the whole field with the sign-extended LONG; the old upper half
        // is not kept.
        if (set) w->userData = wide ? value : static_cast<LONG>(value);
        return true;
    default: SetLastError(ERROR_INVALID_INDEX); return false;
    }
}

}  // namespace

LONG GetWindowLongA(HWND hWnd, int nIndex) {
    LONG_PTR old = 0;
    return WindowLong(hWnd, nIndex, false, 0, false, old) ? static_cast<LONG>(old) : 0;
}

// Returns the previous value, or 0 on failure. A previous value of 0 looks the same, so callers
// have to check the last error.
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    LONG_PTR old = 0;
    return WindowLong(hWnd, nIndex, true, dwNewLong, false, old) ? static_cast<LONG>(old) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
    LONG_PTR old = 0;
    return WindowLong(hWnd, nIndex, false, 0, true, old) ? old : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    LONG_PTR old = 0;
    return WindowLong(hWnd, nIndex, true, dwNewLong, true, old) ? old : 0;
}

WORD GetWindowWord(HWND hWnd, int nIndex) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return 0;
    // The id is the one negative index handled here; ExtraBytes rejects the others.
    if (nIndex == GWL_ID) return static_cast<WORD>(w->id);
    if (!ExtraBytes(w, nIndex, 2)) return 0;
    WORD v;
    std::memcpy(&v, &w->extra[nIndex], 2);
    return v;
}

WORD SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !ExtraBytes(w, nIndex, 2)) return 0;
    WORD v;
    std::memcpy(&v, &w->extra[nIndex], 2);
    std::memcpy(&w->extra[nIndex], &wNewWord, 2);
    return v;
}

// ---- Tree ------------------------------------------------------------------------------

HWND GetDesktopWindow(void) {
    Locked lock;
    return DesktopHandle();
}

// The answer depends on the style: a child gives its parent, a popup its owner. An overlapped
// window gives null even when it has an owner, which GetWindow with GW_OWNER still reports.
HWND GetParent(HWND hWnd) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

// Returns the previous parent. The style bits are left alone, so a caller turning a child into a
// top-level window, or the reverse, has to change WS_CHILD itself. A null new parent means the
// desktop.
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    Locked lock;
    Window* w = Need(hWndChild);
    if (!w) return nullptr;
    HWND newParent = hWndNewParent ? hWndNewParent : DesktopHandle();
    Window* np = Need(newParent);
    if (!np) return nullptr;
    // Prevents a cycle: if A contains B and B contains C, moving A under C is refused. Without
    // this, the climbs and recursive walks over the tree would not end.
    if (newParent == hWndChild || IsDescendant(hWndChild, newParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND old = w->parent;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // A visible window is hidden in its old place and shown again in the new one. The hiding can
    // run handlers, so the window is looked up again before the links change.
    if (visible)
        SetPos(hWndChild, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(w = Find(hWndChild))) return nullptr;
    if (Window* op = Find(old)) std::erase(op->children, hWndChild);
    w->parent = newParent;
    if (newParent == DesktopHandle()) {
        ZOrderInsert(Find(newParent), hWndChild, HWND_TOP);
        ResizeSurface(w);
    } else {
        ZOrderInsert(Find(newParent), hWndChild, HWND_TOP);
        // Being under another window, it gives up its own surface; the desktop branch above sizes
        // one instead.
        w->surface.reset();
    }
    if (visible)
        SetPos(hWndChild, nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return old;
}

namespace platform::user {

// Every top-level window of every process, topmost first: this process's in
// their own order, other processes' by their z-order stamps between them.
std::vector<HWND> TopLevelZOrder() {
    std::vector<HWND> local;
    for (HWND h : Desktop()->children)
        if (Find(h)) local.push_back(h);
    // Other processes' windows are merged in only while the shared directory is the one installed.
    if (Directory() != &SharedDirectory()) return local;
    std::vector<ListedWindow> foreign = OtherProcessesWindows();
    if (foreign.empty()) return local;
    std::stable_sort(foreign.begin(), foreign.end(),
                     [](const ListedWindow& a, const ListedWindow& b) { return a.raised > b.raised; });
    std::vector<HWND> out;
    out.reserve(local.size() + foreign.size());
    std::size_t j = 0;
    // Merges by stamp. Local T (topmost), A (5) and B (2) with foreign X (7) and Y (3) give T, X,
    // A, Y, B. Foreign windows never go directly ahead of a local topmost one, and on equal stamps
    // the local window comes first.
    for (HWND h : local) {
        Window* w = Find(h);
        const bool topmost = w->exStyle & WS_EX_TOPMOST;
        while (!topmost && j < foreign.size() && foreign[j].raised > w->raised) out.push_back(foreign[j++].hwnd);
        out.push_back(h);
    }
    for (; j < foreign.size(); ++j) out.push_back(foreign[j].hwnd);
    return out;
}

}  // namespace platform::user

HWND GetWindow(HWND hWnd, UINT uCmd) {
    Locked lock;
    if (hWnd == DesktopHandle() && uCmd == GW_CHILD) {  // the topmost window of any process
        std::vector<HWND> all = TopLevelZOrder();
        return all.empty() ? nullptr : all.front();
    }
    // True for a window that exists but belongs to another process.
    const bool foreign = !Find(hWnd) && IsWindow(hWnd);
    if (foreign || (Find(hWnd) && IsTopLevel(Find(hWnd)))) {
        // The four sibling commands have the values 0 to 3, so one comparison selects them.
        // Top-level windows are answered from the merged order and never reach the sibling list
        // below.
        if (uCmd <= GW_HWNDPREV) {  // first, last, next, previous among every process's top-level windows
            std::vector<HWND> all = TopLevelZOrder();
            auto it = std::find(all.begin(), all.end(), hWnd);
            if (it == all.end() || all.empty()) return nullptr;
            switch (uCmd) {
            case GW_HWNDFIRST: return all.front();
            case GW_HWNDLAST: return all.back();
            case GW_HWNDNEXT: return it + 1 == all.end() ? nullptr : *(it + 1);
            default: return it == all.begin() ? nullptr : *(it - 1);
            }
        }
        if (foreign) {
            // These relations are not known for another process's window, so the answer is null
            // without an error; an unknown command does set one.
            if (uCmd == GW_OWNER || uCmd == GW_CHILD || uCmd == GW_ENABLEDPOPUP) return nullptr;
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    Window* w = Need(hWnd);
    if (!w) return nullptr;
    auto siblings = [&]() -> const std::vector<HWND>* {
        Window* p = w->parent ? Find(w->parent) : nullptr;
        return p ? &p->children : nullptr;
    };
    switch (uCmd) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
        auto* list = siblings();
        if (!list || list->empty()) return nullptr;
        return uCmd == GW_HWNDFIRST ? list->front() : list->back();
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        auto* list = siblings();
        if (!list) return nullptr;
        auto it = std::find(list->begin(), list->end(), hWnd);
        if (it == list->end()) return nullptr;
        if (uCmd == GW_HWNDNEXT) return (it + 1 == list->end()) ? nullptr : *(it + 1);
        return it == list->begin() ? nullptr : *(it - 1);
    }
    case GW_OWNER: return (w->style & WS_CHILD) ? nullptr : w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
        // Walks in z-order, so the topmost visible and enabled popup owned directly by hWnd wins.
        for (HWND h : Desktop()->children)
            if (Window* o = Find(h); o && o->owner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return h;
        return nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetTopWindow(HWND hWnd) {
    Locked lock;
    if (!hWnd || hWnd == DesktopHandle()) {
        std::vector<HWND> all = TopLevelZOrder();
        return all.empty() ? nullptr : all.front();
    }
    Window* w = Need(hWnd);
    if (!w || w->children.empty()) return nullptr;
    return w->children.front();
}

// For a button in a dialog owned by a frame, GA_PARENT and GA_ROOT give the dialog, and
// GA_ROOTOWNER follows the owner links to the frame. That walk stops at an owner that no longer
// exists.
HWND GetAncestor(HWND hwnd, UINT gaFlags) {
    Locked lock;
    Window* w = Need(hwnd);
    if (!w || hwnd == DesktopHandle()) return nullptr;
    switch (gaFlags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return TopLevelOf(hwnd);
    case GA_ROOTOWNER: {
        HWND h = TopLevelOf(hwnd);
        while (Window* t = Find(h)) {
            if (!t->owner || !Find(t->owner)) break;
            h = t->owner;
        }
        return h;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

// Falls back to hWnd itself when no popup was recorded, or when the recorded one is gone, hidden
// or disabled.
HWND GetLastActivePopup(HWND hWnd) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return nullptr;
    if (w->lastActivePopup) {
        Window* p = Find(w->lastActivePopup);
        if (p && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED)) return w->lastActivePopup;
    }
    return hWnd;
}

namespace {

// Lists each child directly before its own descendants: with A holding A1, and B next to A, the
// order is A, A1, B. No handler runs during the walk, so the live child list can be used without a
// copy.
void CollectDescendants(HWND parent, std::vector<HWND>& out) {
    Window* w = Find(parent);
    if (!w) return;
    for (HWND c : w->children) {
        out.push_back(c);
        CollectDescendants(c, out);
    }
}

}  // namespace

// Runs over a snapshot, since the callback may create or destroy windows. Windows that died
// meanwhile are skipped, and ones created during the run are not seen. A callback returning FALSE
// ends the run and makes the result FALSE.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    Locked lock;
    if (!lpEnumFunc) return FALSE;
    std::vector<HWND> list = TopLevelZOrder();
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!lpEnumFunc(h, lParam)) return FALSE;
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    Locked lock;
    if (!lpEnumFunc) return FALSE;
    if (!hWndParent) return EnumWindows(lpEnumFunc, lParam);
    if (!Need(hWndParent)) return FALSE;
    std::vector<HWND> list;
    CollectDescendants(hWndParent, list);
    for (HWND h : list) {
        if (!Find(h)) continue;
        if (!lpEnumFunc(h, lParam)) return FALSE;
    }
    return TRUE;
}

// Covers this process's top-level windows. A thread without windows yields TRUE, because only a
// callback can stop the run.
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    Locked lock;
    if (!lpfn) return FALSE;
    std::vector<HWND> list;
    for (HWND h : Desktop()->children)
        if (Window* w = Find(h); w && w->thread == dwThreadId) list.push_back(h);
    for (HWND h : list) {
        if (!Find(h)) continue;
        if (!lpfn(h, lParam)) return FALSE;
    }
    return TRUE;
}

// Looks through the direct children, topmost first, comparing class atoms and the stored text; no
// WM_GETTEXT is sent. Null class or text matches everything. Other processes are asked last, and
// just for a search with neither a parent nor a starting child.
HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
    Locked lock;
    Window* parent = hWndParent ? Need(hWndParent) : Desktop();
    if (!parent) return nullptr;
    std::shared_ptr<WindowClass> wanted;
    ATOM wantedAtom = 0;
    if (lpszClass) {
        if (IS_INTRESOURCE(lpszClass))
            wantedAtom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(lpszClass));
        else
            wantedAtom = FindUserAtom(lpszClass);
        if (!wantedAtom && !IS_INTRESOURCE(lpszClass)) {
            // A system class registered later still answers to its name.
            EnsureSystemClasses();
            wantedAtom = FindUserAtom(lpszClass);
        }
    }
    bool started = hWndChildAfter == nullptr;
    // A class name with no atom cannot match a local window, so the local loop gets an empty list.
    // The directory search further down still runs with the name.
    bool unknownClass = lpszClass && !wantedAtom;
    for (HWND h : unknownClass ? std::vector<HWND>{} : std::vector<HWND>(parent->children)) {
        if (!started) {
            // The search resumes after hWndChildAfter, which is itself skipped. If it is not a
            // child of this parent, nothing matches.
            started = h == hWndChildAfter;
            continue;
        }
        Window* w = Find(h);
        if (!w) continue;
        if (wantedAtom && (!w->cls || w->cls->atom != wantedAtom)) continue;
        if (lpszWindow && !SameText(w->text.c_str(), lpszWindow)) continue;
        return h;
    }
    if (!hWndParent && Directory() && Directory()->find && !hWndChildAfter) {
        // An atom is not passed on to the directory, so a search by atom stays within this
        // process.
        const char* cls = lpszClass && !IS_INTRESOURCE(lpszClass) ? lpszClass : nullptr;
        if (!lpszClass || cls)
            if (HWND remote = Directory()->find(cls, lpszWindow)) return remote;
    }
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

// ---- Text ---------------------------------------------------------------------------------

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    Locked lock;
    if (!Need(hWnd)) return FALSE;
    // The window's own procedure stores the text, so a control can react to it or refuse. Null is
    // sent as an empty string.
    return Send(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    Locked lock;
    if (!lpString || nMaxCount <= 0) return 0;
    // Leaves the caller with a valid empty string if the window turns out not to exist.
    lpString[0] = 0;
    if (RemoteWindowInfo info; DescribeRemote(hWnd, info)) return CopyText(info.title, lpString, nMaxCount);
    if (!Need(hWnd)) return 0;
    return static_cast<int>(Send(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthA(HWND hWnd) {
    Locked lock;
    if (RemoteWindowInfo info; DescribeRemote(hWnd, info)) return static_cast<int>(info.title.size());
    if (!Need(hWnd)) return 0;
    return static_cast<int>(Send(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Properties ------------------------------------------------------------------------------

namespace {

// Set, get and remove all build their key here, so that the same name leads to the same entry.
std::string PropKey(LPCSTR name) { return ClassNameOf(name); }

}  // namespace

// Replaces the value when the name is already present, so a name occurs once per window. The
// handle is merely stored; an overwritten one is not closed and remains the caller's concern.
BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpString) return FALSE;
    std::string key = PropKey(lpString);
    for (auto& [k, v] : w->props)
        if (SameText(k.c_str(), key.c_str())) {
            v = hData;
            return TRUE;
        }
    w->props.emplace_back(key, hData);
    return TRUE;
}

HANDLE GetPropA(HWND hWnd, LPCSTR lpString) {
    Locked lock;
    Window* w = Find(hWnd);
    if (!w || !lpString) return nullptr;
    std::string key = PropKey(lpString);
    for (auto& [k, v] : w->props)
        if (SameText(k.c_str(), key.c_str())) return v;
    return nullptr;
}

// Hands the stored handle back to the caller, who has to release whatever it stands for.
HANDLE RemovePropA(HWND hWnd, LPCSTR lpString) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpString) return nullptr;
    std::string key = PropKey(lpString);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (SameText(it->first.c_str(), key.c_str())) {
            HANDLE v = it->second;
            w->props.erase(it);
            return v;
        }
    return nullptr;
}

int EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpEnumFunc) return -1;
    // A copy, so the callback may set or remove properties on this window. The result is the
    // callback's last return value, or -1 if it never ran; a return of 0 stops the loop.
    auto props = w->props;
    int last = -1;
    for (auto& [k, v] : props) {
        last = lpEnumFunc(hWnd, k.c_str(), v);
        if (!last) break;
    }
    return last;
}

// ---- Fields used by the controls and menus ----------------------------------------------------

namespace platform::user {

HFONT GetWindowFontField(HWND hwnd) {
    Locked lock;
    Window* w = Find(hwnd);
    return w ? w->font : nullptr;
}

void SetWindowFontField(HWND hwnd, HFONT font) {
    Locked lock;
    if (Window* w = Find(hwnd)) w->font = font;
}

HMENU GetWindowMenuField(HWND hwnd) {
    Locked lock;
    Window* w = Find(hwnd);
    // A child's hMenu argument went into its id, so children report no menu.
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// Swaps the stored handle and nothing else: the old menu is not destroyed and the frame is not
// redrawn.
bool SetWindowMenuField(HWND hwnd, HMENU menu) {
    Locked lock;
    Window* w = Need(hwnd);
    if (!w || (w->style & WS_CHILD)) return false;
    w->menu = menu;
    return true;
}

}  // namespace platform::user

// Toggles the flash state when bInvert is set, otherwise ends it, and returns the state before the
// call. While flashed, the caption is drawn as active; when the flash ends, it goes back to
// whether the window really is active.
BOOL FlashWindow(HWND hWnd, BOOL bInvert) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    BOOL was = w->flashed;
    w->flashed = bInvert ? !w->flashed : FALSE;
    Send(hWnd, WM_NCACTIVATE, w->flashed ? TRUE : (GetActiveWindow() == hWnd), 0);
    return was;
}
