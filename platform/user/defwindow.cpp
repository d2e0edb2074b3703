// DefWindowProc and CallWindowProc.
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace platform::user {

namespace {

// Gives windows their default behaviour: DefWindowProcA answers the messages a window procedure
// passes on, and CallWindowProcA calls a procedure from its stored value. Mouse presses on the
// frame and menu keys are turned into WM_SYSCOMMAND, which comes back through the window's own
// procedure before OnSysCommand carries it out. Menus and painting are reached through bridges
// that may be absent; g_menus is null until SetMenuBridge is called. Sending a message can run
// code that destroys the window, so a Window pointer has to be looked up again before it is used
// after a send.
const MenuBridge* g_menus = nullptr;
// Set at WM_SYSKEYDOWN and read at WM_SYSKEYUP; per thread, because each thread handles the keys
// of its own windows.
thread_local bool t_altAlone = false;  // Alt went down and nothing else since

LRESULT OnNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!lParam) return 0;
    // With wParam set, lParam points to a structure whose first rectangle is the proposed window;
    // otherwise it points to that rectangle alone. Both are rewritten in place.
    RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    RECT window = *r;
    // This rectangle is relative to the window's corner, so the corner is added back: window
    // {100,50,300,250} with client {4,23,196,196} gives {104,73,296,246}.
    RECT client = DefaultClientRect(hwnd, window);
    *r = {window.left + client.left, window.top + client.top, window.left + client.right, window.top + client.bottom};
    return 0;
}

LRESULT OnSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if ((w->style & WS_CHILD) && w->parent && w->parent != DesktopHandle()) {
        // The parent is asked first, and TRUE from it ends the matter. Through this same function
        // the question climbs to the top-level window.
        if (Send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // The parent's handler may have destroyed this window, so the old pointer cannot be used.
        if (!(w = Find(hwnd))) return FALSE;
    }
    // The sign matters: HTERROR is negative and would not match as an unsigned word.
    auto hit = static_cast<SHORT>(LOWORD(lParam));
    UINT msg = HIWORD(lParam);
    if (hit == HTERROR) {
        if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
    }
    if (hit == HTCLIENT) {
        if (w->cls && w->cls->cursor) SetCursor(w->cls->cursor);
        // FALSE even after setting a cursor, so that a child which asked this window goes on to
        // set its own.
        return FALSE;
    }
    LPCSTR shape = IDC_ARROW;
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: break;
    }
    SetCursor(LoadCursorA(nullptr, shape));
    return FALSE;
}

LRESULT OnNcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
    // Screen coordinates can be negative on a monitor left of or above the main one, hence the
    // signed casts.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (hit) {
    case HTVSCROLL: TrackScrollBar(hwnd, SB_VERT, pt); break;
    case HTHSCROLL: TrackScrollBar(hwnd, SB_HORZ, pt); break;
    // The hit code travels in the low four bits of the command: 0xF090 + 5 is 0xF095. OnSysCommand
    // masks it off to choose the case but hands the full value to the menu bridge.
    case HTMENU: Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam); break;
    case HTSYSMENU:
        if (w->style & WS_SYSMENU) Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
        break;
    case HTCLOSE: Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); break;
    case HTMINBUTTON: Send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam); break;
    case HTMAXBUTTON:
        Send(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        break;
    case HTCAPTION:
        // A press on the caption of an inactive top-level window activates it; a child cannot be
        // the active window.
        if (!(w->style & WS_CHILD) && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
        break;
    default: break;
    }
    return 0;
}

LRESULT OnSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // The low four bits are not part of the command and may hold a hit code.
    switch (wParam & 0xfff0) {
    case SC_CLOSE:
        if (w->cls && (w->cls->style & CS_NOCLOSE)) return 0;
        // Sent as a message so that the window's procedure can refuse or ask first; the default
        // answer to WM_CLOSE destroys the window.
        Send(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
        if (g_menus && g_menus->track) g_menus->track(hwnd, static_cast<UINT>(wParam), lParam);
        break;
    case SC_CONTEXTHELP:
    case SC_TASKLIST:
    case SC_SCREENSAVE:
    default: break;
    }
    return 0;
}

}  // namespace

const MenuBridge* Menus() { return g_menus; }

void SetMenuBridge(const MenuBridge* bridge) {
    Locked lock;
    // The pointer is kept, not the contents, so the bridge must outlive its use here.
    g_menus = bridge;
}

}  // namespace platform::user

using namespace platform::user;

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    // The stored value is resolved before the call, and one that yields no procedure answers 0.
    // The procedure may well call DefWindowProcA, which takes Locked again, so nested scopes on
    // one thread must work.
    WNDPROC proc = ProcFromValue(reinterpret_cast<LONG_PTR>(lpPrevWndFunc));
    if (!proc) return 0;
    return proc(hWnd, Msg, wParam, lParam);
}

// An unknown handle answers 0. Otherwise the cases below work on the Window record directly, and
// the result follows the convention of the message: TRUE, 0 or a handle, as its sender expects.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    Window* w = Find(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A name can be an ordinal packed into the pointer's low word, which must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        w->hbar.shown = (w->style & WS_HSCROLL) != 0;
        w->vbar.shown = (w->style & WS_VSCROLL) != 0;
        // FALSE here would make the creation of the window fail.
        return TRUE;
    }
    case WM_NCCALCSIZE: return OnNcCalcSize(hWnd, wParam, lParam);
    case WM_NCHITTEST: return DefaultHitTest(w, {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    case WM_NCPAINT: {
        const PaintBridge* p = Painting();
        // Decided before the frame is painted; the window is looked up again afterwards, since the
        // bridge may have run other code.
        bool menuBar = g_menus && g_menus->paintBar && w->menu && !(w->style & WS_CHILD);
        if ((p && p->paintNonClient) || menuBar) {
            HDC hdc = GetWindowDC(hWnd);
            if (p && p->paintNonClient) p->paintNonClient(hWnd, hdc);
            if ((w = Find(hWnd)) && menuBar) {
                // A window DC has its origin at the window's corner, so the rectangle starts at
                // 0,0 and window.right is the full width.
                RECT window{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
                RECT inner = DefaultClientRect(hWnd, w->rect);
                int h = g_menus->barHeight ? g_menus->barHeight(hWnd, w->menu, window.right) : Metric(SM_CYMENU);
                // The bar ends where the client area begins: client.top 42 and a height of 19 put
                // it on rows 23 to 41.
                RECT bar{inner.left, w->client.top - h, inner.right, w->client.top};
                g_menus->paintBar(hWnd, hdc, bar);
            }
            ReleaseDC(hWnd, hdc);
        }
        return 0;
    }
    case WM_NCACTIVATE:
        // The caption shows the window's new state: the frame is painted again.
        if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncPaint = true;
        return TRUE;
    case WM_NCDESTROY: {
        w->text.clear();
        w->props.clear();
        return 0;
    }
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(hWnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // On the menu bar and the scroll bars the second press of a quick
        // pair acts as a press: a click soon after a menu closed opens it
        // again, a bar's arrow steps twice.
        if (wParam == HTMENU || wParam == HTVSCROLL || wParam == HTHSCROLL) return OnNcLButtonDown(hWnd, wParam, lParam);
        // A double click on the caption toggles between maximised and restored, if the window has
        // a maximise box.
        if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            Send(hWnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (wParam == HTSYSMENU && (w->style & WS_SYSMENU))
            Send(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncPaint = true;
        // While the window is still being created its text is stored without telling anyone.
        if (w->created) {
            TopLevelChanged(hWnd, true);
            if (!(w->style & WS_CHILD)) NotifySurface(hWnd);
        }
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPSTR>(lParam);
        // A size of 0 must leave here: wParam - 1 below would wrap around to a huge count.
        if (!buf || wParam == 0) return 0;
        // One byte is kept for the terminator, which the result does not count: "Hello" with
        // wParam 4 copies "Hel" and returns 3.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETREDRAW:
        // Windows turns drawing off by clearing the visible bit without
        // hiding; turning it back on repaints nothing by itself.
        if (wParam)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        return 0;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_WINDOWPOSCHANGED: SizeAndMoveFromPos(hWnd, reinterpret_cast<const WINDOWPOS*>(lParam)); return 0;
    case WM_SETCURSOR: return OnSetCursor(hWnd, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent && w->parent != DesktopHandle()) {
            LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // A minimised window has no client area to type into, so activation leaves the focus
        // alone.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hWnd);
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls ? w->cls->background : nullptr;
        // 0 tells the sender that the background has not been erased.
        if (!brush) return 0;
        const PaintBridge* p = Painting();
        if (p && p->fillRect && wParam) {
            RECT r{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
            p->fillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        }
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without the pair WM_PAINT would keep coming
        // back.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ICONERASEBKGND: return 0;
    case WM_SYSCOMMAND: return OnSysCommand(hWnd, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Bit 30 is set when the key was already down, so the auto-repeat of a held Alt clears the
        // flag again.
        t_altAlone = wParam == VK_MENU && !(lParam & (1 << 30));
        // Bit 29 says that Alt is held.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            // Posted, as Windows does: the close may free the module whose
            // code is still handling this key.
            PostMessageA(TopLevelOf(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        return 0;
    case WM_KEYDOWN:
        t_altAlone = false;
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released on its own, or F10, opens the menu bar.
        if (((wParam == VK_MENU && t_altAlone) || wParam == VK_F10) && g_menus && g_menus->track) {
            // Cleared before the send, so that messages handled inside it do not see an old press.
            t_altAlone = false;
            Send(TopLevelOf(hWnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        t_altAlone = false;
        return 0;
    case WM_SYSCHAR:
        if (g_menus && g_menus->track) {
            HWND top = TopLevelOf(hWnd);
            if (wParam == ' ' || wParam == '\r') return 0;
            // The typed character goes along in lParam, for the menu bridge to match against the
            // bar.
            Send(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        } else if (wParam != '\r') {
            MessageBeep(0);
        }
        return 0;
    case WM_KEYUP:
        // F10 opens the menu bar from this message as it does from WM_SYSKEYUP.
        if (wParam == VK_F10) {
            HWND top = TopLevelOf(hWnd);
            if (g_menus && g_menus->track) Send(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        // The button message carries client coordinates, WM_CONTEXTMENU screen coordinates.
        ClientToScreen(hWnd, &pt);
        Send(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_CONTEXTMENU:
        // Climbs from child to parent until a window handles it; wParam keeps naming the window
        // that was clicked.
        if ((w->style & WS_CHILD) && w->parent && w->parent != DesktopHandle())
            Send(w->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hWnd) ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? w->iconSmall : w->iconBig);
    case WM_SETICON: {
        // Sizes other than ICON_SMALL use the big slot. The previous handle is returned, not
        // destroyed, so it remains the sender's to deal with.
        HICON& slot = wParam == ICON_SMALL ? w->iconSmall : w->iconBig;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->cls ? w->cls->icon : nullptr);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        const PaintBridge* p = Painting();
        if (p && p->ctlColor) return reinterpret_cast<LRESULT>(p->ctlColor(reinterpret_cast<HDC>(wParam), Msg));
        return 0;
    }
    case WM_VKEYTOITEM:
    // -1 asks the list box to treat the key in its usual way.
    case WM_CHARTOITEM: return -1;
    case WM_HELP:
        if ((w->style & WS_CHILD) && w->parent && w->parent != DesktopHandle())
            return Send(w->parent, WM_HELP, wParam, lParam);
        return 0;
    case WM_NOTIFYFORMAT: return 1;  // NFR_ANSI
    default: return 0;
    }
}
