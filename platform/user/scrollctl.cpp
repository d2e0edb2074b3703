// The "SCROLLBAR" class: a scroll bar as a control of its own, reporting
// to its parent with WM_HSCROLL/WM_VSCROLL.
#include "controls.h"

#include "state.h"

#include <platform/gdi.h>

#include <algorithm>
#include <unordered_map>

namespace platform::user::controls {

namespace {

// Runs a scroll bar that is a window of its own. ScrollBarProc keeps one state per handle in
// States(), made by the first message and erased at WM_NCDESTROY; SBM_ messages read and change
// it, and painting draws from it. Mouse and keys only send reports to the parent and do not move
// pos, so the parent must answer by setting the new position.
struct BarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabledArrows = 0;
    bool tracking = false;
    // The SB_ code of the pressed part; it counts only while tracking is true.
    int trackCode = -1;
};

// The map is not freed, so it stays usable while the program exits. Adding other bars leaves
// references to an entry valid; erasing that entry does not.
std::unordered_map<HWND, BarState>& States() {
    static auto* m = new std::unordered_map<HWND, BarState>;
    return *m;
}

bool Vertical(HWND sb) { return (GetWindowLongA(sb, GWL_STYLE) & SBS_VERT) != 0; }

// With 0..100 and page 11 the last position is 100 - 10 = 90. It is kept at min or above so that
// Clamp has ordered bounds.
int MaxPos(const BarState& s) {
    int m = s.max - std::max(0, static_cast<int>(s.page) - 1);
    return std::max(s.min, m);
}

int Clamp(const BarState& s, int pos) { return std::clamp(pos, s.min, MaxPos(s)); }

// The message holds only 16 bits of the position; a parent with a larger range reads it through
// SBM_GETSCROLLINFO. The handle in lParam tells this control from the parent's own bars, which
// send 0.
void Report(HWND sb, WORD code, int pos = 0) {
    HWND parent = GetParent(sb);
    if (!parent) return;
    SendMessageA(parent, Vertical(sb) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(sb));
}

ScrollBarLayout GeometryOf(HWND sb, const BarState& s) {
    RECT r;
    GetClientRect(sb, &r);
    const bool v = Vertical(sb);
    return MeasureScrollBar(v, v ? r.bottom : r.right, s.min, s.max, s.page, s.pos);
}

// Which part of the bar a client point is on: an arrow, the page areas or
// the thumb.
int PartAt(HWND sb, const BarState& s, POINT p) {
    const ScrollBarLayout g = GeometryOf(sb, s);
    const int at = Vertical(sb) ? p.y : p.x;
    if (at < g.arrow) return SB_LINEUP;
    if (at >= g.length - g.arrow) return SB_LINEDOWN;
    if (at < g.thumbAt) return SB_PAGEUP;
    if (at >= g.thumbAt + g.thumb) return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

void PaintBar(HWND sb, const BarState& s, HDC dc, const RECT& client) {
    DrawScrollBar(dc, client, Vertical(sb), GeometryOf(sb, s), IsWindowEnabled(sb) != FALSE, s.disabledArrows, nullptr);
}

int PosFromPoint(HWND sb, const BarState& s, POINT p) {
    RECT r;
    GetClientRect(sb, &r);
    bool v = Vertical(sb);
    int len = v ? r.bottom : r.right;
    int arrow = std::min(v ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), len / 2);
    // At least 1, because a very short bar has no track left and the value is a divisor.
    int track = std::max(1, len - 2 * arrow);
    int at = (v ? p.y : p.x) - arrow;
    // With length 200, arrows of 16 and positions 0..100, point 100 is 84 along a track of 168 and
    // gives 50. Points beyond the ends are clamped.
    return Clamp(s, s.min + (MaxPos(s) - s.min) * at / track);
}

LRESULT CALLBACK ScrollBarProc(HWND sb, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    BarState& s = States()[sb];
    switch (msg) {
    case WM_NCDESTROY:
        // From here s refers to an erased entry and must not be used.
        States().erase(sb);
        return DefWindowProcA(sb, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // Claims the background is already erased, so none is painted before WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
        PaintControl(sb, WM_CTLCOLORSCROLLBAR, true,
                     [&](HDC dc, const RECT& client, HBRUSH) { PaintBar(sb, States()[sb], dc, client); });
        return 0;
    case SBM_SETPOS: {
        int old = s.pos;
        s.pos = Clamp(s, static_cast<int>(wParam));
        // lParam is the redraw flag; an unchanged position needs no painting.
        if (lParam && old != s.pos) InvalidateRect(sb, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s.pos;
        s.min = static_cast<int>(wParam);
        s.max = static_cast<int>(lParam);
        s.pos = Clamp(s, s.pos);
        if (msg == SBM_SETRANGEREDRAW) InvalidateRect(sb, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<LPINT>(wParam) = s.min;
        if (lParam) *reinterpret_cast<LPINT>(lParam) = s.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        s.disabledArrows = static_cast<UINT>(wParam);
        InvalidateRect(sb, nullptr, TRUE);
        return TRUE;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si) return s.pos;
        if (si->fMask & SIF_RANGE) {
            s.min = si->nMin;
            s.max = si->nMax;
        }
        // The page is at most the number of positions in the range, and a reversed range gives 0
        // instead of a huge unsigned value.
        if (si->fMask & SIF_PAGE) s.page = std::min<UINT>(si->nPage, static_cast<UINT>(std::max(0, s.max - s.min + 1)));
        if (si->fMask & SIF_POS) s.pos = si->nPos;
        s.pos = Clamp(s, s.pos);
        if (wParam) InvalidateRect(sb, nullptr, TRUE);
        return s.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si) return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = s.min;
            si->nMax = s.max;
        }
        if (si->fMask & SIF_PAGE) si->nPage = s.page;
        if (si->fMask & SIF_POS) si->nPos = s.pos;
        // Outside a drag the tracking position is simply the current one.
        if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.trackPos : s.pos;
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        int part = PartAt(sb, s, p);
        if (GetWindowLongA(sb, GWL_STYLE) & WS_TABSTOP) SetFocus(sb);
        SetCapture(sb);
        // Looked up again and filled in only now, since SetFocus and SetCapture can send messages,
        // and a WM_CAPTURECHANGED among them would clear tracking.
        BarState& st = States()[sb];
        st.tracking = true;
        st.trackCode = part;
        st.trackPos = st.pos;
        // Arrows and page areas report at once; the thumb reports when it moves.
        if (part != SB_THUMBTRACK) Report(sb, static_cast<WORD>(part));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.tracking && s.trackCode == SB_THUMBTRACK) {
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            s.trackPos = PosFromPoint(sb, s, p);
            Report(sb, SB_THUMBTRACK, s.trackPos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking) {
            bool thumb = s.trackCode == SB_THUMBTRACK;
            int pos = s.trackPos;
            // Cleared before the capture is released, with the needed values already copied, so
            // messages caused by the release or by the parent cannot disturb the final reports.
            s.tracking = false;
            if (GetCapture() == sb) ReleaseCapture();
            if (thumb) Report(sb, SB_THUMBPOSITION, pos);
            Report(sb, SB_ENDSCROLL);
        }
        return 0;
    // Losing the capture ends the drag without a report. After a normal release tracking is
    // already false.
    case WM_CAPTURECHANGED: s.tracking = false; return 0;
    // Both arrow key pairs work whatever the direction of the bar, and each key press is a
    // complete step closed by SB_ENDSCROLL.
    case WM_KEYDOWN: {
        WORD code;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        Report(sb, code);
        Report(sb, SB_ENDSCROLL);
        return 0;
    }
    default: return DefWindowProcA(sb, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterScrollBarClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // With CS_DBLCLKS the second of two quick presses arrives as WM_LBUTTONDBLCLK, which the
    // procedure treats as another press. The redraw styles repaint the whole bar on resizing, as
    // its layout depends on its length.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
    wc.lpfnWndProc = ScrollBarProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "ScrollBar";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
