// Window geometry: frames and client areas, SetWindowPos, ShowWindow,
// coordinate mapping and hit testing.
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>

namespace platform::user {

namespace {

// Computes where a window and its client area lie, and carries out every move, resize, show and
// hide requested here through SetPos. SetPos lets the window adjust the request, has it compute
// its client area, updates z-order, visibility and painting, and then sends WM_WINDOWPOSCHANGED,
// from which SizeAndMoveFromPos derives WM_SIZE and WM_MOVE. A window's rect is relative to its
// parent, while its client rectangle is relative to the window's own corner. The public functions
// that touch window state take the lock first. Messages can destroy the window, so pointers are
// looked up again before they are used after a send.
constexpr UINT kNoClientSize = 0x0800;
// Both private flags travel in WINDOWPOS::flags beside the SWP_ bits: SetPos sets them when the
// client area kept its size or place, and SizeAndMoveFromPos then leaves out WM_SIZE or WM_MOVE.
constexpr UINT kNoClientMove = 0x1000;

struct Frame {
    int x = 0;
    int y = 0;
};

// Returns the total border thickness per side. Exactly one base border is chosen, the thick frame
// winning over the dialog frame and that over the thin border; the client and static edges are
// then added to it. A captioned window without WS_THICKFRAME gets the dialog frame, because
// WS_CAPTION includes WS_DLGFRAME.
Frame FrameOf(DWORD style, DWORD exStyle) {
    Frame f;
    if (style & WS_THICKFRAME) {
        f = {Metric(SM_CXFRAME), Metric(SM_CYFRAME)};
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        f = {Metric(SM_CXDLGFRAME), Metric(SM_CYDLGFRAME)};
    } else if (style & WS_BORDER) {
        f = {Metric(SM_CXBORDER), Metric(SM_CYBORDER)};
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        f.x += Metric(SM_CXEDGE);
        f.y += Metric(SM_CYEDGE);
    }
    if (exStyle & WS_EX_STATICEDGE) {
        f.x += Metric(SM_CXBORDER);
        f.y += Metric(SM_CYBORDER);
    }
    return f;
}

int CaptionHeight(DWORD style, DWORD exStyle) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a test for
    // nonzero would give every bordered window a caption.
    if ((style & WS_CAPTION) != WS_CAPTION) return 0;
    return (exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
}

// The height can depend on the width available to the bar, so callers pass the width inside the
// outer frame. Without a bridge function the bar counts as one standard menu line.
int MenuHeight(const Window* w, int width) {
    if ((w->style & WS_CHILD) || !w->menu) return 0;
    const MenuBridge* m = Menus();
    if (m && m->barHeight) return m->barHeight(w->hwnd, w->menu, width);
    return Metric(SM_CYMENU);
}

// Works from the outside in: outer frame, caption, menu, then the edges. With a sizing frame of 4,
// a client edge of 2, a caption of 18 and no menu, a 100 by 80 window has f = 6 and outer = 4. The
// rectangle starts as {4, 22, 96, 76} and ends as {6, 24, 94, 74}.
RECT InnerRect(const Window* w, const RECT& windowRect) {
    // Window-relative rectangle inside the frame, caption and menu bar.
    int width = windowRect.right - windowRect.left, height = windowRect.bottom - windowRect.top;
    Frame f = FrameOf(w->style, w->exStyle);
    int caption = CaptionHeight(w->style, w->exStyle);
    // The client edge sits inside the caption and menu bar.
    Frame outer = f;
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        outer.x -= Metric(SM_CXEDGE);
        outer.y -= Metric(SM_CYEDGE);
    }
    if (w->exStyle & WS_EX_STATICEDGE) {
        outer.x -= Metric(SM_CXBORDER);
        outer.y -= Metric(SM_CYBORDER);
    }
    RECT r{outer.x, outer.y + caption, width - outer.x, height - outer.y};
    r.top += MenuHeight(w, width - 2 * outer.x);
    // f minus outer is the thickness of the edges alone. They are applied after the menu so that
    // they surround the client area and not the caption.
    r.left += f.x - outer.x;
    r.top += f.y - outer.y;
    r.right -= f.x - outer.x;
    r.bottom -= f.y - outer.y;
    // A window smaller than its own decorations gets an empty rectangle instead of an inverted
    // one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

int ShowCommandSize(const Window* w) {
    if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

}  // namespace

// Only the size of windowRect matters; the result is relative to the window's corner, so a caller
// that needs parent coordinates has to add the position. A minimized or unknown window has an
// empty client area.
RECT DefaultClientRect(HWND hwnd, const RECT& windowRect) {
    Window* w = Find(hwnd);
    if (!w) return {};
    if (w->style & WS_MINIMIZE) return {0, 0, 0, 0};
    RECT r = InnerRect(w, windowRect);
    // A scroll bar takes room only when it is both marked as shown and present in the style.
    // DefaultHitTest uses the same pair of conditions, and the two must agree.
    if (w->vbar.shown && (w->style & WS_VSCROLL)) {
        r.right -= Metric(SM_CXVSCROLL);
        if (r.right < r.left) r.right = r.left;
    }
    if (w->hbar.shown && (w->style & WS_HSCROLL)) {
        r.bottom -= Metric(SM_CYHSCROLL);
        if (r.bottom < r.top) r.bottom = r.top;
    }
    return r;
}

// The bars lie directly outside the stored client rectangle, in the strip that DefaultClientRect
// cut off, so the result is in window coordinates and is right only while w->client is up to date.
RECT ScrollBarRect(const Window* w, int bar) {
    if (bar == SB_VERT) return {w->client.right, w->client.top, w->client.right + Metric(SM_CXVSCROLL), w->client.bottom};
    return {w->client.left, w->client.bottom, w->client.right, w->client.bottom + Metric(SM_CYHSCROLL)};
}

// Sends WM_NCCALCSIZE(FALSE) and stores the client rectangle.
void ApplyClientRect(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    RECT r = w->rect;
    Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    // The window procedure may have destroyed the window while handling the message, so the old
    // pointer must not be used.
    if (!(w = Find(hwnd))) return;
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    // The message works in the coordinates of w->rect, while the client rectangle is kept relative
    // to the window. A later move then leaves it valid.
    w->client = {r.left - w->rect.left, r.top - w->rect.top, r.right - w->rect.left, r.bottom - w->rect.top};
}

// Tests from the most specific area to the least: client, sizing frame, border, caption, menu,
// scroll bars. Since the client rectangle goes first, a window whose procedure claimed the whole
// area as client reports HTCLIENT even along its frame.
LRESULT DefaultHitTest(Window* w, POINT screen) {
    RECT wr = ScreenRectOf(w);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    // A minimized window has no other parts, so all of it acts as its caption.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    POINT p{screen.x - wr.left, screen.y - wr.top};  // window coordinates
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    if (PtInRect(&w->client, p)) return HTCLIENT;
    if (w->style & WS_THICKFRAME) {
        int fx = Metric(SM_CXFRAME), fy = Metric(SM_CYFRAME);
        // Corners reach further along the edge than the frame is thick, which makes them easier to
        // grab. With a frame of 4 and a corner of 18, the point (2, 10) gives HTTOPLEFT, while (2,
        // 50) in a tall window gives HTLEFT.
        int corner = Metric(SM_CXSIZE);
        bool left = p.x < fx, right = p.x >= width - fx, top = p.y < fy, bottom = p.y >= height - fy;
        if (left || right || top || bottom) {
            bool nearTop = p.y < corner, nearBottom = p.y >= height - corner;
            bool nearLeft = p.x < corner, nearRight = p.x >= width - corner;
            if (left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
            if (right) return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
            if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
            return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
        }
    }
    Frame f = FrameOf(w->style, w->exStyle);
    // Menu and caption lie inside the outer frame but outside the client edge, so the edge is
    // taken off again here, as in InnerRect.
    Frame outer = f;
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        outer.x -= Metric(SM_CXEDGE);
        outer.y -= Metric(SM_CYEDGE);
    }
    if (p.x < outer.x || p.x >= width - outer.x || p.y < outer.y || p.y >= height - outer.y) return HTBORDER;
    int caption = CaptionHeight(w->style, w->exStyle);
    if (caption && p.y < outer.y + caption) {
        int button = Metric(SM_CXSIZE);
        int x = p.x - outer.x;
        // Buttons are counted from the right inner edge. With width 200, outer frame 4 and buttons
        // 18 wide, x = 190 leaves 6 and hits close; x = 170 leaves 26, then 8, and hits maximize;
        // x = 150 leaves 46, 28, then 10, and hits minimize.
        int fromRight = width - outer.x - p.x;
        if ((w->style & WS_SYSMENU) && !(w->exStyle & WS_EX_TOOLWINDOW) && x < button) return HTSYSMENU;
        if (w->style & WS_SYSMENU) {
            if (fromRight <= button) return HTCLOSE;
            fromRight -= button;
            // Either box reserves the places of both buttons, so a window with only one of them
            // still answers for the other's place.
            if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
                if (fromRight <= button) return HTMAXBUTTON;
                fromRight -= button;
                if (fromRight <= button) return HTMINBUTTON;
            }
        }
        return HTCAPTION;
    }
    int menu = MenuHeight(w, width - 2 * outer.x);
    if (menu && p.y < outer.y + caption + menu) return HTMENU;
    if (w->vbar.shown && (w->style & WS_VSCROLL)) {
        RECT r = ScrollBarRect(w, SB_VERT);
        if (PtInRect(&r, p)) return HTVSCROLL;
    }
    if (w->hbar.shown && (w->style & WS_HSCROLL)) {
        RECT r = ScrollBarRect(w, SB_HORZ);
        if (PtInRect(&r, p)) return HTHSCROLL;
        // The square where the two bars meet belongs to neither. It works as a size grip only when
        // the window can be resized.
        if (w->vbar.shown && (w->style & WS_VSCROLL) && p.y >= r.top && p.y < r.bottom && p.x >= r.right)
            return (w->style & WS_THICKFRAME) ? HTSIZE : HTNOWHERE;
    }
    return HTBORDER;
}

// Moves, sizes, restacks, shows or hides one window in a fixed order of messages and state
// changes. Returns false when the window is unknown, is the desktop, or disappears before the
// change is complete; once WM_WINDOWPOSCHANGED has been sent the result is true even if the window
// is gone.
bool SetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Need(hwnd);
    if (!w) return false;
    if (hwnd == DesktopHandle()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // These copies are the basis for every later comparison; w->rect and w->client are overwritten
    // on the way.
    RECT old = w->rect;
    RECT oldClient = w->client;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    // The handler of WM_WINDOWPOSCHANGING should see the real position and size, not the arbitrary
    // numbers a caller passes along with SWP_NOMOVE or SWP_NOSIZE.
    if (flags & SWP_NOMOVE) {
        wp.x = old.left;
        wp.y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = old.right - old.left;
        wp.cy = old.bottom - old.top;
    }
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    // Showing a visible window or hiding a hidden one is dropped from the flags, so from here on
    // either flag means a real change unless the window sets it itself.
    if ((wp.flags & SWP_SHOWWINDOW) && wasVisible) wp.flags &= ~SWP_SHOWWINDOW;
    if ((wp.flags & SWP_HIDEWINDOW) && !wasVisible) wp.flags &= ~SWP_HIDEWINDOW;
    // A window can't be placed behind itself, so such a request leaves the order alone.
    if (after != HWND_TOPMOST && after != HWND_NOTOPMOST && after == hwnd) wp.flags |= SWP_NOZORDER;

    // An unchanged place or size is noted only after the window had its say:
    // a window that places itself in WM_WINDOWPOSCHANGING must not find its
    // move ruled out by a flag the caller never gave.
    if (!(wp.flags & SWP_NOSENDCHANGING)) {
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(w = Find(hwnd))) return false;
    }
    // Flags are only added here. If SWP_NOMOVE or SWP_NOSIZE is still set after the message, new
    // numbers written by the handler have no effect.
    if (wp.x == old.left && wp.y == old.top) wp.flags |= SWP_NOMOVE;
    if (wp.cx == old.right - old.left && wp.cy == old.bottom - old.top) wp.flags |= SWP_NOSIZE;
    RECT nr = old;
    if (!(wp.flags & SWP_NOMOVE)) OffsetRect(&nr, wp.x - old.left, wp.y - old.top);
    if (!(wp.flags & SWP_NOSIZE)) {
        nr.right = nr.left + std::max(wp.cx, 0);
        nr.bottom = nr.top + std::max(wp.cy, 0);
    }
    w->rect = nr;
    bool sized = (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
    bool moved = nr.left != old.left || nr.top != old.top;
    // A pure move skips this step because the client rectangle is relative to the window.
    // SWP_FRAMECHANGED forces it, since new style bits can change the frame while the size stays
    // the same.
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        // The message carries the new window rectangle, the old one and the old client area, all
        // in parent coordinates. The handler replaces the first with the new client area.
        params.rgrc[0] = nr;
        params.rgrc[1] = old;
        params.rgrc[2] = {old.left + oldClient.left, old.top + oldClient.top, old.left + oldClient.right,
                          old.top + oldClient.bottom};
        // The handler gets a copy, so whatever it writes through lppos doesn't alter the flags and
        // numbers used below.
        WINDOWPOS copy = wp;
        params.lppos = &copy;
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!(w = Find(hwnd))) return false;
        RECT c = params.rgrc[0];
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        w->client = {c.left - nr.left, c.top - nr.top, c.right - nr.left, c.bottom - nr.top};
    }
    // Compares client sizes, not window sizes: a frame change alone can resize the client area,
    // and a window that grew may have kept its client area.
    if (w->client.right - w->client.left == oldClient.right - oldClient.left &&
        w->client.bottom - w->client.top == oldClient.bottom - oldClient.top)
        wp.flags |= kNoClientSize;
    if (!moved && w->client.left == oldClient.left && w->client.top == oldClient.top) wp.flags |= kNoClientMove;

    Window* parent = Find(w->parent);
    if (!(wp.flags & SWP_NOZORDER) && parent) {
        // Only top-level windows take on or lose WS_EX_TOPMOST here; for a child these two special
        // values reach ZOrderInsert without touching the style.
        if (IsTopLevel(w)) {
            if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
        ZOrderInsert(parent, hwnd, after);
    }
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    bool visible = (w->style & WS_VISIBLE) != 0;
    bool topLevel = IsTopLevel(w);
    if (topLevel && sized) ResizeSurface(w);
    if (topLevel && visible != wasVisible) TopLevelShownOrHidden(hwnd);

    if (!(wp.flags & SWP_NOREDRAW)) {
        if (wasVisible && !visible) {
            // A child that vanishes uncovers part of its parent, so the area it used to occupy has
            // to be painted there.
            if (!topLevel) InvalidateParentArea(hwnd, old);
        } else if (!wasVisible && visible) {
            InvalidateWindowArea(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        } else if (visible && (sized || moved || (wp.flags & SWP_FRAMECHANGED))) {
            if (!topLevel) {
                if (moved || sized) InvalidateParentArea(hwnd, old);
                InvalidateWindowArea(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            } else {
                // A top-level window that only moved needs no repaint. It is repainted in full
                // when its frame changed, when its client area shifted inside the window, or when
                // its class asks for it on a change of width or height.
                UINT clsStyle = w->cls ? w->cls->style : 0;
                int ow = oldClient.right - oldClient.left, oh = oldClient.bottom - oldClient.top;
                int nw = w->client.right - w->client.left, nh = w->client.bottom - w->client.top;
                bool whole = (wp.flags & SWP_FRAMECHANGED) || w->client.left != oldClient.left ||
                             w->client.top != oldClient.top || ((clsStyle & CS_HREDRAW) && nw != ow) ||
                             ((clsStyle & CS_VREDRAW) && nh != oh);
                if (whole) {
                    InvalidateWindowArea(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
                } else if (sized) {
                    // Only newly exposed strips are painted. Growing from 100 by 80 to 120 by 90
                    // invalidates {100, 0, 120, 90} and {0, 80, 120, 90}; shrinking invalidates
                    // neither.
                    RECT right{ow, 0, nw, nh}, bottom{0, oh, nw, nh};
                    if (nw > ow) InvalidateWindowArea(hwnd, &right, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                    if (nh > oh) InvalidateWindowArea(hwnd, &bottom, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                    // The frame has moved with the window's edges, so it needs drawing even when
                    // no client strip was exposed.
                    w->ncPaint = true;
                }
            }
        }
    }

    if (wp.flags & SWP_HIDEWINDOW) {
        HWND cap = GetCapture();
        // A hidden window must not go on receiving all mouse input, and neither may a descendant
        // that disappears along with it.
        if (cap && (cap == hwnd || IsDescendant(hwnd, cap))) ReleaseCapture();
    }
    if (topLevel && (moved || sized || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) ||
                     !(wp.flags & SWP_NOZORDER)))
        NotifySurface(hwnd);
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // The move has already taken place, so a window destroyed by its own handler still counts as
    // success; only the activation step is left out.
    if (!(w = Find(hwnd))) return true;
    if (topLevel && !(w->style & WS_CHILD)) {
        // Hiding the active window passes activation on to another one. Otherwise a visible
        // top-level window is activated unless the caller gave SWP_NOACTIVATE, which makes
        // activation the default even for a plain move.
        if ((wp.flags & SWP_HIDEWINDOW) && GetActiveWindow() == hwnd) {
            ActivateOther(hwnd);
        } else if (visible && !(wp.flags & SWP_NOACTIVATE) && GetActiveWindow() != hwnd) {
            ActivateWindow(hwnd, WA_ACTIVE);
        }
    }
    return true;
}

// Sent by DefWindowProc on WM_WINDOWPOSCHANGED.
void SizeAndMoveFromPos(HWND hwnd, const WINDOWPOS* wp) {
    Window* w = Find(hwnd);
    if (!w || !wp) return;
    // WM_SIZE is sent when the client size changed, and also when a frame change came with a new
    // window size although the client area happened to stay equal.
    if (!(wp->flags & kNoClientSize) || (wp->flags & SWP_FRAMECHANGED && !(wp->flags & SWP_NOSIZE))) {
        int width = w->client.right - w->client.left, height = w->client.bottom - w->client.top;
        Send(hwnd, WM_SIZE, static_cast<WPARAM>(ShowCommandSize(w)), MAKELPARAM(width, height));
        if (!(w = Find(hwnd))) return;
    }
    if (!(wp->flags & kNoClientMove)) {
        // WM_MOVE reports the client area's corner in parent coordinates, not the window's: a
        // rect.left of 100 with a client.left of 4 gives 104.
        int ox = w->rect.left + w->client.left, oy = w->rect.top + w->client.top;
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(ox, oy));
    }
}

}  // namespace platform::user

using namespace platform::user;

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    Locked lock;
    return SetPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    Locked lock;
    // The null insert position is ignored because of SWP_NOZORDER; a move made this way neither
    // restacks nor activates the window.
    return SetPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                  SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)))
               ? TRUE
               : FALSE;
}

namespace {

struct Deferred {
    std::vector<WINDOWPOS> moves;
};

struct DeferTable {
    // A handle is valid exactly while it has an entry here. EndDeferWindowPos removes the entry,
    // and so does a bad window given to DeferWindowPos.
    std::map<HDWP, Deferred> live;
    std::uint32_t next = 1;
};

DeferTable& Defers() {
    // Allocated once and not destroyed, so the table stays usable while other static objects are
    // torn down at exit.
    static DeferTable* t = new DeferTable;
    return *t;
}

}  // namespace

HDWP BeginDeferWindowPos(int nNumWindows) {
    Locked lock;
    if (nNumWindows < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& t = Defers();
    // The low 16 bits come from the counter, so the first handle is 0x00DE0001. The fixed upper
    // part keeps a handle from being null.
    auto h = reinterpret_cast<HDWP>(static_cast<std::uintptr_t>(0x00DE0000u | (t.next++ & 0xffff)));
    // Creates the entry. The count only reserves room: 0 is accepted, and more windows than
    // announced may be added.
    t.live[h].moves.reserve(static_cast<std::size_t>(nNumWindows));
    return h;
}

// Only records the request; nothing moves and no message is sent until EndDeferWindowPos. The
// returned handle is the one passed in, and null means the set can't be used further.
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
    Locked lock;
    auto& t = Defers();
    auto it = t.live.find(hWinPosInfo);
    if (it == t.live.end()) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return nullptr;
    }
    if (!Need(hWnd)) {
        // A bad window spoils the whole set, as on Windows.
        t.live.erase(it);
        return nullptr;
    }
    auto& moves = it->second.moves;
    // A window given twice keeps its last position.
    std::erase_if(moves, [&](const WINDOWPOS& p) { return p.hwnd == hWnd; });
    moves.push_back({hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
    return hWinPosInfo;
}

BOOL EndDeferWindowPos(HDWP hWinPosInfo) {
    Locked lock;
    auto& t = Defers();
    auto it = t.live.find(hWinPosInfo);
    if (it == t.live.end()) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return FALSE;
    }
    // The moves are taken out and the entry erased before any window is touched, because SetPos
    // runs window procedures that may themselves begin, extend or end deferred sets.
    std::vector<WINDOWPOS> moves = std::move(it->second.moves);
    t.live.erase(it);
    BOOL ok = TRUE;
    // A window destroyed since it was recorded, perhaps by an earlier move of the same set, is
    // skipped without counting as a failure. A failed move makes the result FALSE, but the
    // remaining ones are still carried out.
    for (auto& p : moves)
        if (Find(p.hwnd) && !SetPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
    return ok;
}

BOOL BringWindowToTop(HWND hWnd) {
    Locked lock;
    // SWP_NOACTIVATE is left out, so a visible top-level window is activated as well as raised.
    return SetPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) ? TRUE : FALSE;
}

namespace {

// Computes the maximized rectangle without applying it. The message sent for a top-level window
// can destroy it, so the caller must look the window up again. If a child's parent isn't found, r
// keeps the caller's value.
void MaximizedRect(Window* w, RECT& r) {
    if (IsTopLevel(w)) {
        MINMAXINFO mmi{};
        int fx = Metric(SM_CXFRAME), fy = Metric(SM_CYFRAME);
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // The size exceeds the work area by one frame on each side, which pushes the frame off the
        // edges. A work area of 1024 by 740 at the origin with a frame of 4 gives 1032 by 748 at
        // (-4, -4). The window may then change these values in WM_GETMINMAXINFO.
        mmi.ptMaxSize = {work.right - work.left + 2 * fx, work.bottom - work.top + 2 * fy};
        mmi.ptMaxPosition = {work.left - fx, work.top - fy};
        mmi.ptMinTrackSize = {Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
        HWND h = w->hwnd;
        Send(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        r = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
             mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    } else if (Window* p = Find(w->parent)) {
        // A maximized child fills its parent's client area, with its frame outside only if it has
        // a sizing frame.
        int fx = (w->style & WS_THICKFRAME) ? Metric(SM_CXFRAME) : 0;
        int fy = (w->style & WS_THICKFRAME) ? Metric(SM_CYFRAME) : 0;
        r = {-fx, -fy, p->client.right - p->client.left + fx, p->client.bottom - p->client.top + fy};
    }
}

}  // namespace

// Returns whether the window was visible before the call, not whether the call succeeded.
// WM_SHOWWINDOW goes out only when visibility is about to change; the rest is left to SetPos.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool child = (w->style & WS_CHILD) != 0;
    // Showing, minimizing or restoring a child leaves its place among its siblings alone.
    UINT zflags = child ? SWP_NOZORDER : 0;
    switch (nCmdShow) {
    case SW_HIDE:
        if (!wasVisible) return FALSE;
        Send(hWnd, WM_SHOWWINDOW, FALSE, 0);
        if (!Find(hWnd)) return TRUE;
        SetPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
        // Of the four minimizing commands only this one activates the window.
        bool activate = nCmdShow == SW_SHOWMINIMIZED;
        if (!wasVisible) {
            Send(hWnd, WM_SHOWWINDOW, TRUE, 0);
            if (!(w = Find(hWnd))) return FALSE;
        }
        if (!(w->style & WS_MINIMIZE)) {
            // The rectangle to restore is saved only when leaving the normal state. Going from
            // maximized to minimized keeps the earlier one, which would otherwise be replaced by
            // the maximized size.
            if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
            // The style has to change before SetPos runs, because the default client area and the
            // size code of WM_SIZE are both read from these bits.
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            RECT r;
            if (IsTopLevel(w)) {
                // A minimized top-level window is parked far off the screen, while a child becomes
                // a small box in the bottom left corner of its parent's client area.
                r = {-32000, -32000, -32000 + Metric(SM_CXMINIMIZED), -32000 + Metric(SM_CYMINIMIZED)};
            } else {
                Window* p = Find(w->parent);
                int ph = p ? p->client.bottom - p->client.top : 0;
                r = {0, ph - Metric(SM_CYMINIMIZED), Metric(SM_CXMINIMIZED), ph};
            }
            SetPos(hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_FRAMECHANGED | SWP_SHOWWINDOW | (activate ? 0u : static_cast<UINT>(SWP_NOACTIVATE)) | zflags);
        } else if (!wasVisible) {
            SetPos(hWnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | zflags);
        }
        // SWP_NOACTIVATE only prevents new activation; a window that was already active has to
        // hand it on explicitly.
        if (nCmdShow == SW_MINIMIZE && GetActiveWindow() == hWnd) ActivateOther(hWnd);
        return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
        if (!wasVisible) {
            Send(hWnd, WM_SHOWWINDOW, TRUE, 0);
            if (!(w = Find(hWnd))) return FALSE;
        }
        if (!(w->style & WS_MAXIMIZE)) {
            if (!(w->style & WS_MINIMIZE)) w->normalRect = w->rect;
            RECT r{};
            // This sends WM_GETMINMAXINFO while the style is still the old one; the window is
            // looked up again afterwards before its style is changed.
            MaximizedRect(w, r);
            if (!(w = Find(hWnd))) return FALSE;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            SetPos(hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_FRAMECHANGED | SWP_SHOWWINDOW | zflags);
        } else if (!wasVisible) {
            SetPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | zflags);
        }
        return wasVisible;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case SW_SHOWNA: {
        bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
        // SW_SHOW and SW_SHOWNA are not in this list: they make the window visible but leave it
        // minimized or maximized if it was.
        bool restore = nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWDEFAULT ||
                       nCmdShow == SW_SHOWNOACTIVATE;
        if (!wasVisible) {
            Send(hWnd, WM_SHOWWINDOW, TRUE, 0);
            if (!(w = Find(hWnd))) return FALSE;
        }
        UINT act = activate ? 0u : static_cast<UINT>(SWP_NOACTIVATE);
        if (restore && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            // Both state bits are cleared, so a window that was minimized from the maximized state
            // returns to its normal rectangle in one step.
            RECT r = w->normalRect;
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            SetPos(hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_FRAMECHANGED | SWP_SHOWWINDOW | act | zflags);
        } else if (!wasVisible) {
            // Only a top-level window that is being activated also comes to the top. The command
            // has no effect on a window that is already visible and needs no restoring.
            UINT z = (activate && !child) ? 0u : static_cast<UINT>(SWP_NOZORDER);
            SetPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | act | z);
        }
        return wasVisible;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

BOOL ShowOwnedPopups(HWND hWnd, BOOL fShow) {
    Locked lock;
    if (!Need(hWnd)) return FALSE;
    // The handles are collected first because the messages sent below can create, destroy or
    // reorder top-level windows, which would disturb a walk over the desktop's list.
    std::vector<HWND> owned;
    for (HWND h : Desktop()->children)
        if (Window* w = Find(h); w && w->owner == hWnd) owned.push_back(h);
    for (HWND h : owned) {
        Window* w = Find(h);
        if (!w) continue;
        bool visible = (w->style & WS_VISIBLE) != 0;
        if (fShow && !visible) {
            Send(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
            SetPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (!fShow && visible) {
            Send(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
            SetPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return TRUE;
}

// ShowWindow reports the earlier visibility, so it returns FALSE for a window that was hidden;
// IsIconic then tells whether the window did get minimized.
BOOL CloseWindow(HWND hWnd) { return ShowWindow(hWnd, SW_MINIMIZE) || IsIconic(hWnd); }

BOOL OpenIcon(HWND hWnd) {
    ShowWindow(hWnd, SW_RESTORE);
    // The result of ShowWindow says nothing about success here, so the answer is whether the
    // window still exists.
    return IsWindow(hWnd);
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpwndpl) return FALSE;
    lpwndpl->flags = 0;
    // The states are tested in order of precedence, so a hidden window that is minimized reports
    // SW_SHOWMINIMIZED and not SW_HIDE.
    lpwndpl->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                       : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                  : SW_HIDE;
    lpwndpl->ptMinPosition = {-1, -1};
    lpwndpl->ptMaxPosition = {-1, -1};
    // normalRect is kept up to date only on leaving the normal state; in the normal state the
    // current rectangle is the right answer.
    lpwndpl->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpwndpl) return FALSE;
    const RECT& r = lpwndpl->rcNormalPosition;
    // A minimized or maximized window only has its restore rectangle replaced. A normal one moves
    // first, so that a showCmd that minimizes or maximizes it saves the new rectangle as the one
    // to restore.
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        w->normalRect = r;
    } else {
        SetPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
    return TRUE;
}

// ---- Rectangles and coordinates ---------------------------------------------------------

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = ScreenRectOf(w);
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpPoint) return FALSE;
    // The desktop's client coordinates are screen coordinates, so its offset is zero.
    POINT o = hWnd == DesktopHandle() ? POINT{0, 0} : ClientOriginScreen(w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpPoint) return FALSE;
    POINT o = hWnd == DesktopHandle() ? POINT{0, 0} : ClientOriginScreen(w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

// Null and the desktop both stand for screen coordinates. With client origins at (100, 50) and
// (30, 20) the shift is (70, 30), so the point (5, 5) becomes (75, 35).
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    Locked lock;
    POINT from{0, 0}, to{0, 0};
    if (hWndFrom && hWndFrom != DesktopHandle()) {
        Window* w = Need(hWndFrom);
        if (!w) return 0;
        from = ClientOriginScreen(w);
    }
    if (hWndTo && hWndTo != DesktopHandle()) {
        Window* w = Need(hWndTo);
        if (!w) return 0;
        to = ClientOriginScreen(w);
    }
    int dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // A result of 0 is also correct when both origins coincide. Clearing the last error lets the
    // caller tell that from a bad window.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Goes the opposite way to InnerRect, from a wanted client area to the window around it. With a
// frame of 4 and a caption of 18, {0, 0, 100, 80} becomes {-4, -22, 104, 84}. Scroll bars are not
// counted.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect) return FALSE;
    Frame f = FrameOf(dwStyle, dwExStyle);
    int caption = CaptionHeight(dwStyle, dwExStyle);
    lpRect->left -= f.x;
    lpRect->right += f.x;
    lpRect->top -= f.y + caption;
    lpRect->bottom += f.y;
    // There is no window to ask, so the menu counts as a single line; a bar that wraps needs more
    // height than this.
    if (bMenu && !(dwStyle & WS_CHILD)) lpRect->top -= Metric(SM_CYMENU);
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

namespace {

// Looks at direct children only, and the first match in the parent's list wins. The point must be
// in the parent's client coordinates, the same system the children's rectangles use.
HWND ChildAt(Window* parent, POINT clientPt, UINT flags) {
    for (HWND h : parent->children) {
        Window* c = Find(h);
        if (!c) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        if (PtInRect(&c->rect, clientPt)) return h;
    }
    return nullptr;
}

}  // namespace

HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
    Locked lock;
    Window* w = Need(hwnd);
    if (!w) return nullptr;
    RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    // A point outside the client area gives null, but a point inside it that hits no child gives
    // the window itself. The desktop is exempt from the bounds check.
    if (hwnd != DesktopHandle() && !PtInRect(&client, pt)) return nullptr;
    HWND c = ChildAt(w, pt, flags);
    return c ? c : hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) { return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL); }

HWND WindowFromPoint(POINT Point) {
    Locked lock;
    LRESULT hit = 0;
    // Uses the same search that finds the target of mouse input; the hit-test code it also yields
    // is not needed here.
    return MouseTarget(Point, hit);
}
