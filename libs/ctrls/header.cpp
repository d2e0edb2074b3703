// The header band of "TVListBox": titles in the caption area, resizing and
// moving columns with the mouse, sorting by a double-click.
#include "listbox.h"

#include <algorithm>

namespace tvctrls {

namespace {

// Draws column titles in the list's caption area and turns mouse actions there into resizing,
// swapping and sorting. A press records a drag in the members and captures the mouse, movement
// shifts an inverted marker, and release commits the new width or order. A double-click changes
// the sort key or direction and leaves the sorting to Resort. Widths belong to columns while
// places on screen belong to positions, with m_order translating between them.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

void Line(HDC hdc, int x0, int y0, int x1, int y1) {
    ::MoveToEx(hdc, x0, y0, nullptr);
    ::LineTo(hdc, x1, y1);
}

}  // namespace

int CTVListBox::BandX(int screenX) const {
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    // Subtracts the window's left edge and a one-pixel border, so the result compares directly
    // with LeftOf: a window at 100 and a screen x of 161 give 60.
    return screenX - wr.left - 1;
}

void CTVListBox::PaintHeader() {
    DWORD style = Style();
    if (!HasCaption(style)) return;
    RECT wr{}, cr{};
    ::GetWindowRect(m_hWnd, &wr);
    ::GetClientRect(m_hWnd, &cr);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    // The band reaches from the window's top to the client origin, in window coordinates to match
    // the DCX_WINDOW context below.
    RECT band{0, 0, wr.right - wr.left, origin.y - wr.top};
    // One pixel is taken off each side later, so a height of 2 or less would leave nothing to
    // paint.
    if (band.bottom <= 2) return;
    HDC hdc = ::GetDCEx(m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_CLIPSIBLINGS);
    if (hdc == nullptr) return;
    // Remembered before the two new pens are selected. It must be back in the context before they
    // are deleted, and it also draws the line under the sorted title.
    HGDIOBJ oldPen = ::GetCurrentObject(hdc, OBJ_PEN);
    auto font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? ::SelectObject(hdc, font) : nullptr;
    ::SetTextAlign(hdc, TA_BOTTOM);
    ::InflateRect(&band, -1, -1);
    ::FillRect(hdc, &band, m_faceBrush);
    HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    ::SelectObject(hdc, light);
    ::MoveToEx(hdc, band.left, band.bottom - 1, nullptr);
    ::LineTo(hdc, band.left, band.top);
    ::LineTo(hdc, band.right - 1, band.top);
    ::SelectObject(hdc, shadow);
    ::LineTo(hdc, band.right - 1, band.bottom - 1);
    ::LineTo(hdc, band.left, band.bottom - 1);
    bool tabs = (style & LBS_USETABSTOPS) != 0;
    bool arrow = (m_headerFlags & kArrowShown) != 0;
    int w = ::GetSystemMetrics(SM_CXHTHUMB);
    if (tabs) {
        for (int p = 0; p + 1 < m_nColumns; ++p) {
            // A border lies at the left edge of the next position. The shadow line and the
            // highlight line one pixel to its right form a groove; the last column gets none.
            int x = LeftOf(p + 1);
            ::SelectObject(hdc, shadow);
            Line(hdc, band.left + x, band.top, band.left + x, band.bottom);
            ::SelectObject(hdc, light);
            Line(hdc, band.left + x + 1, band.top, band.left + x + 1, band.bottom);
        }
    }
    ::SetTextColor(hdc, ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkColor(hdc, ::GetSysColor(COLOR_BTNFACE));
    char text[512] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    if (text[0] != '\0') {
        if (tabs) {
            int primary = m_sortKeys.empty() ? 0 : m_sortKeys[0];
            for (int p = 0; p < m_nColumns; ++p) {
                int column = m_order[static_cast<size_t>(p)];
                RECT r{LeftOf(p), band.top + 1, std::min<LONG>(LeftOf(p + 1), band.right), band.bottom - 1};
                // Keeps the title out of the arrow box at the right: with band.right 299 and w 17,
                // a title reaching 299 ends at 282.
                if (arrow && r.right > band.right - w) r.right -= w;
                const std::string& title = m_titles[static_cast<size_t>(column)];
                if (title.empty() || r.right <= r.left) continue;
                ::ExtTextOutA(hdc, r.left + 5, r.bottom - 2, ETO_CLIPPED, &r, title.c_str(),
                              static_cast<UINT>(title.size()), nullptr);
                // The title of the first sort key is underlined over the width of its text,
                // wherever its column stands.
                if (column == primary) {
                    SIZE size{};
                    ::GetTextExtentPoint32A(hdc, title.c_str(), static_cast<int>(title.size()), &size);
                    ::SelectObject(hdc, oldPen);
                    Line(hdc, r.left + 5, r.bottom - 3, r.left + 5 + size.cx, r.bottom - 3);
                }
            }
            if (arrow) {
                ::SelectObject(hdc, shadow);
                Line(hdc, band.right - w + 1, band.top, band.right - w + 1, band.bottom);
                Line(hdc, band.right - 1, band.top, band.right - 1, band.bottom);
                ::SelectObject(hdc, light);
                Line(hdc, band.right - w + 2, band.top, band.right - w + 2, band.bottom);
                // The arrow: up while descending, down while ascending; the
                // icon is loaded for the paint only.
                bool up = (m_headerFlags & kDescending) != 0;
                if (HICON icon = ::LoadIconA(Module(), up ? "UPARROW" : "DOWNARROW")) {
                    // The clip region holds the icon between the borders of the arrow box.
                    HRGN clip = ::CreateRectRgn(band.right - w + 3, band.top, band.right - 1, band.bottom);
                    ::SelectClipRgn(hdc, clip);
                    ::DrawIconEx(hdc, band.right - w + (w - 9) / 2 - 4, (band.bottom - 8) / 2 - 5, icon, 0, 0, 0,
                                 nullptr, DI_NORMAL);
                    ::SelectClipRgn(hdc, nullptr);
                    ::DeleteObject(clip);
                    ::DestroyIcon(icon);
                }
            }
        } else {
            ::ExtTextOutA(hdc, band.left + 5, band.bottom - 2, ETO_CLIPPED, &band, text,
                          static_cast<UINT>(std::strlen(text)), nullptr);
        }
    }
    ::SelectObject(hdc, oldPen);
    if (oldFont) ::SelectObject(hdc, oldFont);
    ::DeleteObject(light);
    ::DeleteObject(shadow);
    ::ReleaseDC(m_hWnd, hdc);
}

LRESULT CTVListBox::OnNcLButtonDown(WPARAM hit, LPARAM lParam) {
    if (hit == HTMINBUTTON || hit == HTMAXBUTTON) return 0;
    if (!(Style() & LBS_USETABSTOPS) || hit != HTCAPTION) return Super(WM_NCLBUTTONDOWN, hit, lParam);
    // The cast to short keeps the sign, since screen coordinates are negative on a monitor left of
    // the primary one.
    int x = BandX(static_cast<short>(LOWORD(lParam)));
    m_grabOffset = 0;
    for (int p = 0; p < m_nColumns; ++p) {
        int r = LeftOf(p + 1);
        // The border can be gripped one pixel to either side: for r = 60, x may be 59, 60 or 61.
        // Borders are tested before column bodies, so resizing wins near an edge.
        if (m_resizable[static_cast<size_t>(p)] && r - 2 < x && x < r + 2) {
            m_resizing = true;
            m_dragX = r;
            // During a resize m_dragged holds a column number; during a move it holds a position.
            // OnLButtonUp and DrawMoveRect rely on this difference.
            m_dragged = m_order[static_cast<size_t>(p)];
            m_leftLimit = LeftOf(p) + 2;
            ::SetCapture(m_hWnd);
            ::SetCursor(::LoadCursorA(Module(), "SZH"));
            return 0;
        }
        // Distance from the pointer to the right edge of the pressed column, taken from the first
        // edge beyond x. With widths 60 and 100 and x = 90, it is 160 - 90 = 70.
        if (x < r && m_grabOffset == 0) m_grabOffset = r - x;
    }
    // Tested only after the borders, so disabling moves leaves resizing available.
    if (m_headerFlags & kMoveDisabled) return 0;
    int w = ::GetSystemMetrics(SM_CXHTHUMB);
    for (int p = 0; p < m_nColumns; ++p) {
        int l = LeftOf(p);
        int wd = m_widths[static_cast<size_t>(m_order[static_cast<size_t>(p)])];
        // The arrow box lies over the last column, so a press there does not begin a move.
        if (p == m_nColumns - 1 && (m_headerFlags & kArrowShown)) wd -= w;
        if (m_movable[static_cast<size_t>(p)] && l < x && x < l + wd) {
            m_moving = true;
            m_dragX = x;
            m_dragged = p;
            ::SetCapture(m_hWnd);
            ::SetCursor(::LoadCursorA(Module(), "SZCOL"));
            return 0;
        }
    }
    return 0;
}

void CTVListBox::DrawResizeLine(int x) {
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    HDC hdc = ::GetDCEx(m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE);
    // XOR drawing makes a second call at the same x undo the first, so a marker can be removed
    // without repainting the rows.
    int old = ::SetROP2(hdc, R2_XORPEN);
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldPen = ::SelectObject(hdc, shadow);
    Line(hdc, x, 1, x, wr.bottom - wr.top - 1);
    ::SelectObject(hdc, light);
    Line(hdc, x + 1, 1, x + 1, wr.bottom - wr.top - 1);
    ::SelectObject(hdc, oldPen);
    ::SetROP2(hdc, old);
    ::DeleteObject(shadow);
    ::DeleteObject(light);
    ::ReleaseDC(m_hWnd, hdc);
}

void CTVListBox::DrawMoveRect(int x) {
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    int width = m_widths[static_cast<size_t>(m_order[static_cast<size_t>(m_dragged)])];
    // The rectangle keeps the pointer at the spot where the column was gripped: width 100, offset
    // 70 and x = 90 give 60 to 160.
    RECT r{x + m_grabOffset - width, 0, x + m_grabOffset, wr.bottom - wr.top};
    HDC hdc = ::GetDCEx(m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE);
    ::DrawFocusRect(hdc, &r);
    ::ReleaseDC(m_hWnd, hdc);
}

void CTVListBox::OnMouseMove(int x) {
    // Positions at or left of the limit are skipped, so the marker stays where it last stood.
    // Otherwise the marker of the previous move is inverted back before the new one is drawn.
    if (m_resizing && x > m_leftLimit) {
        DrawResizeLine(m_dragX);
        DrawResizeLine(x);
        m_dragX = x;
    } else if (m_moving) {
        DrawMoveRect(m_dragX);
        DrawMoveRect(x);
        m_dragX = x;
    }
}

void CTVListBox::OnLButtonUp(int x) {
    if (!m_resizing && !m_moving) return;
    ::ReleaseCapture();
    if (m_resizing) {
        // The limit is the column's left edge plus 2, so the narrowest result is 4: a left edge at
        // 60 gives limit 62, and a release at 10 counts as 64.
        x = std::max(x, m_leftLimit + 2);
        m_resizing = false;
        m_widths[static_cast<size_t>(m_dragged)] = x - LeftOf(PositionOfColumn(m_dragged));
        // A copy, because SetWidths writes m_widths while reading the array it is given.
        std::vector<int> widths(m_widths);
        SetWidths(m_nColumns, widths.data());
        ::SendMessageA(m_hWnd, WM_NCPAINT, 1, 0);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
    } else {
        m_moving = false;
        int target = PositionAt(x);
        if (target < 0) target = m_nColumns - 1;
        // The two positions trade columns and nothing between them shifts: dragging position 0 of
        // {0, 1, 2} to position 2 gives {2, 1, 0}.
        std::swap(m_order[static_cast<size_t>(target)], m_order[static_cast<size_t>(m_dragged)]);
        // Tab stops add up widths in visible order, so they are stale after the swap.
        ApplyTabStops();
        Notify(TVLBN_COLUMNMOVED, reinterpret_cast<WPARAM>(m_hWnd), 0);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
    }
}

LRESULT CTVListBox::OnNcLButtonDblClk(WPARAM hit, LPARAM lParam) {
    if (hit != HTCAPTION && hit != HTMINBUTTON && hit != HTMAXBUTTON) return Super(WM_NCLBUTTONDBLCLK, hit, lParam);
    int screenX = static_cast<short>(LOWORD(lParam));
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    if ((m_headerFlags & kArrowShown) && screenX > wr.right - ::GetSystemMetrics(SM_CXHTHUMB)) {
        // The arrow box flips the direction and keeps the keys. The parent is told before the rows
        // are sorted again.
        m_headerFlags ^= kDescending;
        Notify(TVLBN_SORTDIRECTION, m_headerFlags & kDescending, static_cast<LPARAM>(LOWORD(reinterpret_cast<UINT_PTR>(m_hWnd))));
        // Resort expects a position, so the first key's column number is translated back.
        Resort(PositionOfColumn(m_sortKeys.empty() ? 0 : m_sortKeys[0]));
    } else if (Style() & LBS_USETABSTOPS) {
        int x = BandX(screenX);
        int p = PositionAt(x);
        // PositionAt maps points outside the columns to the first or last position, so the outer
        // limits are checked here as well.
        if (p < 0 || x < 0 || x >= LeftOf(m_nColumns)) return 0;
        Notify(TVLBN_SORTCOLUMN, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(LOWORD(m_order[static_cast<size_t>(p)])));
        Resort(p);
    }
    return 0;
}

}  // namespace tvctrls
