// The scroll window: sizes kept in device units, bars kept consistent with
// the client size, scrolling by bar messages and keys.
#include <foundation/scrollwnd.h>

#include <algorithm>
#include <climits>

IMPLEMENT_DYNCREATE(CTVScrollWnd, CWnd)

BEGIN_MESSAGE_MAP(CTVScrollWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

const SIZE CTVScrollWnd::sizeDefault = {0, 0};

namespace {

// Converts sizes between logical and device units on a screen device
// context in the given mapping mode.
void ToDevice(int mapMode, SIZE* sizes, int count) {
    CClientDC dc(nullptr);
    dc.SetMapMode(mapMode);
    // SIZE and POINT both consist of two LONGs, x before y, so an array of sizes can pass as an
    // array of points.
    dc.LPtoDP(reinterpret_cast<LPPOINT>(sizes), count);
}

void ToLogical(int mapMode, POINT* point) {
    CClientDC dc(nullptr);
    dc.SetMapMode(mapMode);
    dc.DPtoLP(point, 1);
}

}  // namespace

void CTVScrollWnd::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    const int oldMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_totalLog = total;
    SIZE sizes[3] = {total, page, line};
    ToDevice(mapMode, sizes, 3);
    // In the metric and English mapping modes y grows upwards, so a positive logical height
    // converts to a negative device height. The bars need the magnitude.
    for (SIZE& s : sizes) s.cy = std::abs(s.cy);
    m_totalDev = sizes[0];
    m_pageDev = sizes[1];
    m_lineDev = sizes[2];
    // Zero asks for a default: a page is a tenth of the total and a line a tenth of the page. A
    // total of 1000 gives a page of 100 and a line of 10. The page must be settled before the
    // line, which is derived from it.
    if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
    // Before the window exists the sizes are only stored. Afterwards the bars follow at once, and
    // a new mapping mode needs a full repaint because the drawn content changes scale.
    if (m_hWnd != nullptr) {
        UpdateBars();
        if (oldMode != m_nMapMode) Invalidate(TRUE);
    }
}

void CTVScrollWnd::OnPrepareDC(CDC* dc) {
    dc->SetMapMode(m_nMapMode);
    const CPoint pos = GetDeviceScrollPosition();
    // The origin moves against the scroll position: at position 50 the content is drawn 50 device
    // units higher. The viewport origin is in device units, so the position needs no conversion.
    dc->SetViewportOrg(-pos.x, -pos.y);
}

CPoint CTVScrollWnd::GetDeviceScrollPosition() const {
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

CPoint CTVScrollWnd::GetScrollPosition() const {
    CPoint pos = GetDeviceScrollPosition();
    if (m_nMapMode != MM_TEXT) ToLogical(m_nMapMode, &pos);
    return pos;
}

void CTVScrollWnd::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
    mapMode = m_nMapMode;
    total = m_totalDev;
    page = m_pageDev;
    line = m_lineDev;
}

void CTVScrollWnd::ScrollToPosition(POINT logical) {
    CPoint pt = logical;
    if (m_nMapMode != MM_TEXT) {
        SIZE s = {pt.x, pt.y};
        ToDevice(m_nMapMode, &s, 1);
        pt = CPoint(s.cx, std::abs(s.cy));
    }
    int low = 0;
    int high = 0;
    GetScrollRange(SB_HORZ, &low, &high);
    // A range whose upper end is 0 pins the axis to 0.
    pt.x = std::clamp<LONG>(pt.x, 0, std::max(0, high));
    GetScrollRange(SB_VERT, &low, &high);
    pt.y = std::clamp<LONG>(pt.y, 0, std::max(0, high));
    ScrollToDevicePosition(pt);
}

// SetScrollPos returns the previous position, from which the shift follows: going from 30 to 50
// moves the pixels by -20. The position is passed on unclamped, so callers limit it first, as
// ScrollToPosition and GetScrollBarState do.
void CTVScrollWnd::ScrollToDevicePosition(POINT device) {
    const int oldX = SetScrollPos(SB_HORZ, device.x);
    const int oldY = SetScrollPos(SB_VERT, device.y);
    ScrollWindow(oldX - device.x, oldY - device.y);
}

void CTVScrollWnd::GetScrollBarSizes(CSize& bars) const {
    // No scroll-bar controls of its own: the window's own bars count. The
    // horizontal bar's height is taken from the vertical bar's width.
    bars.cx = ::GetSystemMetrics(SM_CXVSCROLL);
    bars.cy = ::GetSystemMetrics(SM_CXHSCROLL);
    if (GetStyle() & WS_BORDER) {
        --bars.cx;
        --bars.cy;
    }
}

// Computes the client size as it would be without bars, by adding back the ones now shown. FALSE
// means that the area is too small to hold the bars.
BOOL CTVScrollWnd::GetTrueClientSize(CSize& client, CSize& scrollBars) const {
    CRect rect;
    GetClientRect(&rect);
    client = CSize(rect.Width(), rect.Height());
    GetScrollBarSizes(scrollBars);
    const DWORD style = GetStyle();
    if (style & WS_VSCROLL) client.cx += scrollBars.cx;
    if (style & WS_HSCROLL) client.cy += scrollBars.cy;
    return scrollBars.cx < client.cx && scrollBars.cy < client.cy;
}

// Decides which bars are needed and how far each axis scrolls. A bar takes room from the other
// axis, so one can force the other. With a total of 200 x 100, a client of 210 x 90 and bars of
// 16, the ranges start at -10 and 10. The vertical bar raises the first to 6, so a horizontal bar
// is needed too, and the second becomes 26.
void CTVScrollWnd::GetScrollBarState(CSize client, CSize& needed, CSize& range, CPoint& move,
                                     BOOL insideClient) const {
    CSize bars;
    GetScrollBarSizes(bars);
    range = CSize(m_totalDev.cx - client.cx, m_totalDev.cy - client.cy);
    move = GetDeviceScrollPosition();
    needed.cx = range.cx > 0;
    if (!needed.cx) {
        move.x = 0;
    } else if (insideClient) {
        range.cy += bars.cy;
    }
    needed.cy = range.cy > 0;
    if (!needed.cy) {
        move.y = 0;
    } else if (insideClient) {
        range.cx += bars.cx;
    }
    // The horizontal axis was judged before the vertical bar was known, so it is judged once more
    // here.
    if (needed.cy && !needed.cx && range.cx > 0) {
        needed.cx = TRUE;
        range.cy += bars.cy;
    }
    if (range.cx > 0 && move.x > range.cx) move.x = range.cx;
    if (range.cy > 0 && move.y > range.cy) move.y = range.cy;
}

void CTVScrollWnd::UpdateBars(BOOL) {
    // Showing or hiding a bar sends WM_SIZE while this method is still running; the flag stops
    // that nested call.
    if (m_bInsideUpdate) return;
    m_bInsideUpdate = TRUE;
    CSize client;
    CSize bars;
    if (!GetTrueClientSize(client, bars)) {
        CRect rect;
        GetClientRect(&rect);
        if (!rect.IsRectEmpty()) ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    } else {
        CSize needed;
        CSize range;
        CPoint move;
        GetScrollBarState(client, needed, range, move, TRUE);
        // The content moves before the ranges change. A shrinking range would otherwise clip the
        // position by itself, and the pixels would not follow.
        ScrollToDevicePosition(move);
        ShowScrollBar(SB_HORZ, needed.cx);
        if (needed.cx) SetScrollRange(SB_HORZ, 0, range.cx, TRUE);
        ShowScrollBar(SB_VERT, needed.cy);
        if (needed.cy) SetScrollRange(SB_VERT, 0, range.cy, TRUE);
    }
    m_bInsideUpdate = FALSE;
}

void CTVScrollWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A bar that UpdateBars shows or hides changes the client size too; that
    // is no resize by the user and keeps the owner's sizes.
    if (type == SIZE_MINIMIZED || m_bInsideUpdate) return;
    m_totalDev = CSize(cx, cy);
    UpdateBars();
}

void CTVScrollWnd::OnHScroll(UINT code, UINT position, HWND) {
    // The 0xFF fills the half of the code for the axis that stays put. Here it makes the value at
    // least 0xFF00, above the 2047 that OnScroll accepts for vertical movement.
    OnScroll(MAKEWORD(code, 0xFF), position, TRUE);
}

void CTVScrollWnd::OnVScroll(UINT code, UINT position, HWND) {
    // SB_LINEDOWN, 1, becomes 0x1FF, and SB_BOTTOM, 7, becomes 0x7FF, which is exactly 2047. The
    // low 0xFF matches no case in NewPosition, so x keeps its value.
    OnScroll(MAKEWORD(0xFF, code), position, TRUE);
}

namespace {

// One axis of a scroll code: the new position, `current` when the code
// does not move.
int NewPosition(BYTE code, int current, int line, int page, UINT position) {
    switch (code) {
        case SB_LINEUP: return current - line;
        case SB_LINEDOWN: return current + line;
        case SB_PAGEUP: return current - page;
        case SB_PAGEDOWN: return current + page;
        case SB_THUMBTRACK: return static_cast<int>(position);
        case SB_TOP: return 0;
        // Stands for "as far as possible"; OnScrollBy cuts it down to the end of the range.
        case SB_BOTTOM: return INT_MAX;
        default: return current;
    }
}

}  // namespace

BOOL CTVScrollWnd::OnScroll(UINT scrollCode, UINT position, BOOL doScroll) {
    const CPoint current = GetDeviceScrollPosition();
    const int x = NewPosition(LOBYTE(scrollCode), current.x, m_lineDev.cx, m_pageDev.cx, position);
    int y = current.y;
    if (scrollCode <= 2047) y = NewPosition(HIBYTE(scrollCode), current.y, m_lineDev.cy, m_pageDev.cy, position);
    // Differences against the extremes stay in range of an int.
    const CSize amount(static_cast<int>(std::clamp<long long>(static_cast<long long>(x) - current.x, INT_MIN, INT_MAX)),
                       static_cast<int>(std::clamp<long long>(static_cast<long long>(y) - current.y, INT_MIN, INT_MAX)));
    const BOOL moved = OnScrollBy(amount, doScroll);
    // Paints the uncovered strip at once. OnPrepareDC reads the bar positions, so this has to wait
    // until OnScrollBy has set them.
    if (moved && doScroll) UpdateWindow();
    return moved;
}

// Moves by a distance, limited to the ranges, and tells whether the position changes. With
// doScroll FALSE it only answers the question. An axis without a bar does not move.
BOOL CTVScrollWnd::OnScrollBy(CSize amount, BOOL doScroll) {
    const DWORD style = GetStyle();
    if (!(style & WS_VSCROLL)) amount.cy = 0;
    if (!(style & WS_HSCROLL)) amount.cx = 0;
    const CPoint current = GetDeviceScrollPosition();
    CPoint target = current;
    int low = 0;
    int high = 0;
    GetScrollRange(SB_HORZ, &low, &high);
    // The sum is formed in 64 bits because a jump to the bottom can bring an amount close to
    // INT_MAX.
    target.x = static_cast<int>(std::clamp<long long>(static_cast<long long>(current.x) + amount.cx, 0, std::max(0, high)));
    GetScrollRange(SB_VERT, &low, &high);
    target.y = static_cast<int>(std::clamp<long long>(static_cast<long long>(current.y) + amount.cy, 0, std::max(0, high)));
    if (target == current) return FALSE;
    if (doScroll) {
        ScrollWindow(current.x - target.x, current.y - target.y);
        if (target.x != current.x) SetScrollPos(SB_HORZ, target.x);
        if (target.y != current.y) SetScrollPos(SB_VERT, target.y);
    }
    return TRUE;
}

void CTVScrollWnd::OnKeyDown(UINT key, UINT, UINT) {
    // The high bit of the key state means that the key is down.
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (key) {
        case VK_PRIOR: SendMessage(WM_VSCROLL, SB_PAGEUP); break;
        case VK_NEXT: SendMessage(WM_VSCROLL, SB_PAGEDOWN); break;
        // Home and End travel along the horizontal axis, and along the vertical one with Ctrl
        // held. The messages run through OnHScroll and OnVScroll, so keys and bars share one path.
        case VK_END: SendMessage(ctrl ? WM_VSCROLL : WM_HSCROLL, SB_BOTTOM); break;
        case VK_HOME: SendMessage(ctrl ? WM_VSCROLL : WM_HSCROLL, SB_TOP); break;
        case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINEUP); break;
        case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP); break;
        case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINEDOWN); break;
        case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN); break;
        default: break;
    }
}
