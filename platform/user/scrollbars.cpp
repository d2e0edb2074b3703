// Scroll bars of windows with WS_HSCROLL / WS_VSCROLL, and tracking a click
// on them.
#include "controls.h"
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>

namespace platform::user {

namespace {

// Keeps the range, page and position of a window's own two bars in its hbar and vbar, and turns
// presses on them into WM_HSCROLL and WM_VSCROLL. The API functions read or change that state
// under the lock, or pass the request on as a message when SB_CTL names a control. TrackScrollBar
// starts a press, ScrollTrackingInput follows it and EndTracking finishes it, all through
// t_tracking. Tracking does not move pos: the window's procedure has to set the new position
// itself.
ScrollBarState* BarOf(Window* w, int bar) {
    if (bar == SB_HORZ) return &w->hbar;
    if (bar == SB_VERT) return &w->vbar;
    return nullptr;
}

// The last page ends at max, so the range 0..99 with page 10 stops at 99 - 9 = 90. Pages 0 and 1
// both leave max itself. The result is not below min, which std::clamp needs of its bounds.
int MaxPos(const ScrollBarState& s) {
    int m = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
    return std::max(m, s.min);
}

void Clamp(ScrollBarState& s) {
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    s.trackPos = std::clamp(s.trackPos, s.min, MaxPos(s));
}

// True when there is more than one position: with 0..99 a page of 99 still scrolls to 1, while a
// page of 100 does not. The first test keeps the difference positive before the cast to UINT.
bool Scrollable(const ScrollBarState& s) { return s.max > s.min && s.page <= static_cast<UINT>(s.max - s.min); }

// Shows or hides a bar of the window, measuring the frame again.
void ShowBar(HWND hwnd, int bar, bool show) {
    Window* w = Find(hwnd);
    if (!w) return;
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    ScrollBarState* s = BarOf(w, bar);
    bool now = (w->style & bit) != 0;
    // Style bit and flag must both match already, since PaintScrollBars draws a bar only when both
    // are set.
    if (now == show && s->shown == show) return;
    s->shown = show;
    if (show)
        w->style |= bit;
    else
        w->style &= ~bit;
    // Comes after the style change, as the frame is measured from the new style.
    SetPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only marks the frame for painting; nothing is drawn here.
void Redraw(HWND hwnd) {
    if (Window* w = Find(hwnd)) w->ncPaint = true;
}

controls::ScrollBarLayout Measure(const Window* w, int bar) {
    const ScrollBarState& s = bar == SB_HORZ ? w->hbar : w->vbar;
    RECT r = ScrollBarRect(w, bar);
    const bool vertical = bar != SB_HORZ;
    return controls::MeasureScrollBar(vertical, vertical ? r.bottom - r.top : r.right - r.left, s.min, s.max, s.page,
                                      s.pos);
}

// Turns the wanted start of the thumb, counted from the start of the bar, into a position,
// rounding to the nearest. With length 200, arrows of 16, a thumb of 16 and positions 0..90, the
// thumb can travel 152; offset 93 is 77 along it, and (77 * 90 + 76) / 152 gives 46.
int PosFromOffset(const Window* w, int bar, int offset) {
    const ScrollBarState& s = bar == SB_HORZ ? w->hbar : w->vbar;
    const controls::ScrollBarLayout g = Measure(w, bar);
    int track = g.length - 2 * g.arrow - g.thumb;
    int span = MaxPos(s) - s.min;
    // With no room to travel or a single position there is nothing to divide by, so the answer is
    // min.
    if (track <= 0 || span <= 0) return s.min;
    int at = std::clamp(offset - g.arrow, 0, track);
    return s.min + (at * span + track / 2) / track;
}

}  // namespace

// Tracking a press on a scroll bar. Windows runs a modal loop here; this
// floor keeps the same state between input messages instead, so a test can
// press, move and release at its own pace: while tracking, the capture
// window's mouse messages are handled here and never reach its procedure.
namespace {

struct Tracking {
    // Null means that no press is being tracked; the other fields count only while this is set.
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    // The SB_ code of the pressed part, sent again on each repeat.
    int code = 0;
    // Distance from the start of the thumb to the point pressed.
    int grab = 0;
    // Last position reported, so that a move within the same position sends nothing.
    int trackPos = 0;
    // The scheduled repeat still to come, or 0.
    UINT_PTR repeat = 0;
};

thread_local Tracking t_tracking;

// The first repeat waits longer than the later ones, so a short click makes a single step.
constexpr DWORD kRepeatDelay = 400;
constexpr DWORD kRepeatRate = 100;

UINT ScrollMessage(int bar) { return bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL; }

void ScheduleRepeat(DWORD delay) {
    t_tracking.repeat = Schedule(delay, [] {
        Tracking& t = t_tracking;
        // This call has already fired, so EndTracking must not find its id and cancel it.
        t.repeat = 0;
        if (!t.hwnd || !Find(t.hwnd) || t.code == SB_THUMBTRACK) return;
        Send(t.hwnd, ScrollMessage(t.bar), MAKEWPARAM(t.code, 0), 0);
        // The procedure may have ended the tracking during Send, so the state is looked at again
        // before the next repeat is scheduled.
        if (t.hwnd) ScheduleRepeat(kRepeatRate);
    });
}

void EndTracking() {
    Tracking t = t_tracking;
    if (t.repeat) CancelScheduled(t.repeat);
    // Cleared before the capture is released and messages go out, so code run by those calls finds
    // no tracking in progress. The copy in t serves the rest of the function.
    t_tracking = Tracking{};
    if (GetCapture() == t.hwnd) ReleaseCapture();
    if (!Find(t.hwnd)) return;
    UINT msg = ScrollMessage(t.bar);
    // A drag reports its final position first; SB_ENDSCROLL then closes every kind of press. The
    // window is looked up again in between because the first message may have destroyed it.
    if (t.code == SB_THUMBTRACK) Send(t.hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, t.trackPos), 0);
    if (Find(t.hwnd)) Send(t.hwnd, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

}  // namespace

// Finds the part under a screen point and starts tracking it. The bar must be SB_HORZ or SB_VERT,
// as BarOf has no state for other values. A press during another tracking is ignored.
void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
    Window* w = Find(hwnd);
    if (!w || t_tracking.hwnd) return;
    ScrollBarState* s = BarOf(w, bar);
    if (!Scrollable(*s) || s->arrowsDisabled == ESB_DISABLE_BOTH) return;
    RECT r = ScrollBarRect(w, bar);
    POINT o = WindowOriginScreen(w);
    int along = bar == SB_HORZ ? screen.x - o.x - r.left : screen.y - o.y - r.top;
    const controls::ScrollBarLayout g = Measure(w, bar);
    int code;
    int grab = 0;
    // The ends are tested first, then the areas around the thumb, so the last case can only be the
    // thumb. With length 200, arrows of 16 and a thumb of 16 at 92, point 50 is page up, 100 the
    // thumb with a grab of 8, 150 page down and 190 line down.
    if (along < g.arrow)
        code = SB_LINEUP;
    else if (along >= g.length - g.arrow)
        code = SB_LINEDOWN;
    else if (along < g.thumbAt)
        code = SB_PAGEUP;
    else if (along >= g.thumbAt + g.thumb)
        code = SB_PAGEDOWN;
    else {
        code = SB_THUMBTRACK;
        grab = along - g.thumbAt;
    }
    // A single disabled arrow ignores its press, while the page areas and the thumb still work.
    if ((code == SB_LINEUP && (s->arrowsDisabled & ESB_DISABLE_LTUP)) ||
        (code == SB_LINEDOWN && (s->arrowsDisabled & ESB_DISABLE_RTDN)))
        return;
    // Set before the capture and the first message, so that code run by either already sees the
    // tracking.
    t_tracking = {hwnd, bar, code, grab, s->pos, 0};
    SetCapture(hwnd);
    // Arrows and page areas step at once and then repeat; the thumb reports nothing until it
    // moves.
    if (code != SB_THUMBTRACK) {
        Send(hwnd, ScrollMessage(bar), MAKEWPARAM(code, 0), 0);
        if (t_tracking.hwnd == hwnd) ScheduleRepeat(kRepeatDelay);
    }
}

// Returns true when the message was used up here and must not reach the window's procedure.
bool ScrollTrackingInput(const MSG& m) {
    Tracking& t = t_tracking;
    if (!t.hwnd) return false;
    // The window is gone or has lost the capture: the tracking is dropped without SB_ENDSCROLL and
    // the message takes its normal way.
    if (!Find(t.hwnd) || GetCapture() != t.hwnd) {
        t_tracking = Tracking{};
        return false;
    }
    if (m.hwnd != t.hwnd || m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) return false;
    if (m.message == WM_MOUSEMOVE && t.code == SB_THUMBTRACK) {
        Window* w = Find(t.hwnd);
        // The captured mouse may be left of or above the client area, so the halves are read as
        // signed: 0xFFFB is -5.
        POINT p{static_cast<SHORT>(LOWORD(m.lParam)), static_cast<SHORT>(HIWORD(m.lParam))};
        POINT c = ClientOriginScreen(w);
        POINT wo = WindowOriginScreen(w);
        RECT br = ScrollBarRect(w, t.bar);
        // From client to screen to window to bar, which gives the same measure as along in
        // TrackScrollBar.
        int a = t.bar == SB_HORZ ? p.x + c.x - wo.x - br.left : p.y + c.y - wo.y - br.top;
        int pos = PosFromOffset(w, t.bar, a - t.grab);
        if (pos != t.trackPos) {
            t.trackPos = pos;
            // Stored before the message is sent: MAKEWPARAM keeps only 16 bits of the position,
            // and the procedure can read the full value with SIF_TRACKPOS.
            BarOf(w, t.bar)->trackPos = pos;
            Send(t.hwnd, ScrollMessage(t.bar), MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        }
    } else if (m.message == WM_LBUTTONUP) {
        EndTracking();
    }
    // While tracking, the window's other mouse messages are swallowed too, even those that changed
    // nothing.
    return true;
}

void PaintScrollBars(HWND hwnd, HDC hdc) {
    Locked lock;
    const Window* w = Find(hwnd);
    if (!w || !hdc) return;
    for (int bar : {SB_VERT, SB_HORZ}) {
        const ScrollBarState& s = bar == SB_HORZ ? w->hbar : w->vbar;
        if (!s.shown || !(w->style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) continue;
        const RECT r = ScrollBarRect(w, bar);
        // A bar shown with nothing to scroll (SIF_DISABLENOSCROLL) has grey
        // arrows and no thumb, as has one whose arrows were both disabled.
        const bool enabled = Scrollable(s) && s.arrowsDisabled != ESB_DISABLE_BOTH;
        controls::DrawScrollBar(hdc, r, bar != SB_HORZ, Measure(w, bar), enabled, s.arrowsDisabled,
                                reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1)));
    }
}

}  // namespace platform::user

using namespace platform::user;

namespace {

// With SB_CTL the window itself is the scroll bar. A dead handle fails here and falls through to
// Need, which sets the error.
bool Control(HWND hwnd, int bar) { return bar == SB_CTL && IsWindow(hwnd); }

}  // namespace

// Returns the position after clamping, which may differ from the one asked for.
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    Locked lock;
    if (!lpsi) return 0;
    if (Control(hwnd, nBar)) return static_cast<int>(Send(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    Window* w = Need(hwnd);
    if (!w) return 0;
    ScrollBarState* s = BarOf(w, nBar);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpsi->fMask & SIF_RANGE) {
        s->min = lpsi->nMin;
        s->max = lpsi->nMax;
    }
    // The range is stored first because it limits the page: 0..99 allows at most 100. Clamping
    // follows once range, page and position are all in place.
    if (lpsi->fMask & SIF_PAGE) s->page = std::min<UINT>(lpsi->nPage, static_cast<UINT>(s->max - s->min + 1));
    if (lpsi->fMask & SIF_POS) s->pos = lpsi->nPos;
    Clamp(*s);
    int pos = s->pos;
    // A change of position alone neither shows nor hides the bar.
    if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
        bool scrollable = Scrollable(*s);
        if (lpsi->fMask & SIF_DISABLENOSCROLL) {
            s->arrowsDisabled = scrollable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
            if (!s->shown) ShowBar(hwnd, nBar, true);
        } else {
            ShowBar(hwnd, nBar, scrollable);
        }
    }
    if (redraw) Redraw(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    Locked lock;
    if (!lpsi) return FALSE;
    if (Control(hwnd, nBar)) return static_cast<BOOL>(Send(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    Window* w = Need(hwnd);
    if (!w) return FALSE;
    ScrollBarState* s = BarOf(w, nBar);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the fields named in fMask are written; the caller's other fields stay as they were.
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = s->min;
        lpsi->nMax = s->max;
    }
    if (lpsi->fMask & SIF_PAGE) lpsi->nPage = s->page;
    if (lpsi->fMask & SIF_POS) lpsi->nPos = s->pos;
    if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = s->trackPos;
    return TRUE;
}

// Returns the previous position. The new one is clamped, so 95 becomes 90 for 0..99 with page 10.
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    Locked lock;
    if (Control(hWnd, nBar)) return static_cast<int>(Send(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
    Window* w = Need(hWnd);
    if (!w) return 0;
    ScrollBarState* s = BarOf(w, nBar);
    if (!s) return 0;
    int old = s->pos;
    s->pos = nPos;
    Clamp(*s);
    if (bRedraw) Redraw(hWnd);
    return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
    Locked lock;
    if (Control(hWnd, nBar)) return static_cast<int>(Send(hWnd, SBM_GETPOS, 0, 0));
    Window* w = Need(hWnd);
    if (!w) return 0;
    ScrollBarState* s = BarOf(w, nBar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    Locked lock;
    if (nMaxPos - nMinPos > 0x7fff) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Control(hWnd, nBar)) {
        Send(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
        return TRUE;
    }
    // Going through SetScrollInfo keeps the page, clamps the position and shows or hides the bar;
    // equal limits leave nothing to scroll and hide it.
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return Find(hWnd) != nullptr;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    Locked lock;
    if (!lpMinPos || !lpMaxPos) return FALSE;
    if (Control(hWnd, nBar)) {
        Send(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
        return TRUE;
    }
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    ScrollBarState* s = BarOf(w, nBar);
    if (!s) return FALSE;
    *lpMinPos = s->min;
    *lpMaxPos = s->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    Locked lock;
    // The comma drops ShowWindow's result, which tells the earlier visibility and not success.
    if (Control(hWnd, wBar)) return ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    if (!Need(hWnd)) return FALSE;
    if (wBar == SB_HORZ || wBar == SB_BOTH) ShowBar(hWnd, SB_HORZ, bShow != 0);
    if (wBar == SB_VERT || wBar == SB_BOTH) ShowBar(hWnd, SB_VERT, bShow != 0);
    return TRUE;
}

// For a window's own bars, TRUE means that the arrows of at least one chosen bar changed; setting
// the same state again gives FALSE.
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    Locked lock;
    if (wSBflags == SB_CTL) return static_cast<BOOL>(Send(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    bool changed = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (wSBflags != SB_BOTH && static_cast<int>(wSBflags) != bar) continue;
        ScrollBarState* s = BarOf(w, bar);
        if (s->arrowsDisabled != wArrows) changed = true;
        s->arrowsDisabled = wArrows;
    }
    if (changed) Redraw(hWnd);
    return changed ? TRUE : FALSE;
}
