// The list box's column header: painted over its caption bar, with
// dividers to drag, titles to move and double-click, and the arrow box of
// a sorted list. Header x is the client x of the list below it.
#include "listbox_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// The width of the arrow box at the header's right end. Painting, dragging and double-clicks all
// take it from here, so the box drawn and the area tested agree.
int ThumbWidth() { return ::GetSystemMetrics(SM_CXHTHUMB); }

// Leaves the pen position at the second point, which lets OnNcPaint continue the frame with plain
// LineTo calls.
void Line(CDC& dc, int x1, int y1, int x2, int y2) {
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

}  // namespace

// ---- geometry ---------------------------------------------------------------------

int CTVListBox::ClientWidth() const {
    CRect client;
    GetClientRect(&client);
    return client.Width();
}

// Walks the display order but stores by column: widths 50, 30, 20 in the order 2, 0, 1 give column
// 2 the range 0 to 20, column 0 20 to 70 and column 1 70 to 100. It has to follow each change of
// width or order.
void CTVListBox::RebuildPositions() {
    int x = 0;
    for (int p = 0; p < m_nColumns; ++p) {
        const int col = m_nColOrder[p];
        m_colPos[col][0] = x;
        x += m_nColWidth[col];
        m_colPos[col][1] = x;
    }
}

CRect CTVListBox::GetColumnPos(int column) const {
    if (column < 0 || column >= m_nColumns) return CRect();
    // Only left and right carry meaning; top and bottom are 0. An index out of range gives an
    // empty rectangle.
    return CRect(m_colPos[column][0], 0, m_colPos[column][1], 0);
}

// The common path for width changes: SetColumnWidth, OnSize and both header drags send their
// widths here. wParam 0 derives widths from the titles, 1 gives all columns one width, and other
// values take an array, which must hold m_nColumns entries whatever wParam says.
LRESULT CTVListBox::OnSetTabStops(WPARAM wParam, LPARAM lParam) {
    if (!MultiColumn()) return 0;
    const int* given = reinterpret_cast<const int*>(lParam);
    const int clientWidth = ClientWidth();
    if (wParam == 0) {
        if (clientWidth > 0) {
            CClientDC dc(this);
            HFONT font = GetFontHandle();
            HGDIOBJ old = font ? dc.SelectObject(font) : nullptr;
            TEXTMETRICA tm = {};
            dc.GetTextMetrics(&tm);
            if (old) dc.SelectObject(old);
            int total = 0;
            for (int i = 0; i < m_nColumns; ++i) total += m_strTitles[i].GetLength();
            // What the titles leave is shared equally, and it may be negative. A client of 400
            // with titles of 4 and 6 characters at 10 pixels leaves 300, so slack is 150 and the
            // widths are 190 and 210.
            const int slack = (clientWidth - total * tm.tmMaxCharWidth) / m_nColumns;
            for (int i = 0; i < m_nColumns; ++i) m_nColWidth[i] = m_strTitles[i].GetLength() * tm.tmMaxCharWidth + slack;
        }
    } else if (wParam == 1) {
        const int width = given ? given[0] : 0;
        for (int i = 0; i < m_nColumns; ++i) m_nColWidth[i] = width;
    } else if (given != nullptr) {
        int widths[kMaxColumns];
        std::memcpy(widths, given, sizeof(int) * static_cast<std::size_t>(m_nColumns));
        std::memcpy(m_nColWidth, widths, sizeof widths);
        if (clientWidth > 2 * m_nColumns && m_nColumns > 1) {
            // The last column in display order takes what the others leave,
            // and never less than 2 pixels.
            const int last = m_nColOrder[m_nColumns - 1];
            int others = 0;
            for (int p = 0; p < m_nColumns - 1; ++p) others += m_nColWidth[m_nColOrder[p]];
            m_nColWidth[last] = clientWidth - others;
            // The missing pixels come from the column before it: in a client of 200 with 120 and
            // 79 taken, the last would get 1, so the 79 becomes 78 and the last gets 2.
            if (m_nColWidth[last] < 2) {
                m_nColWidth[m_nColOrder[m_nColumns - 2]] -= 2 - m_nColWidth[last];
                m_nColWidth[last] = 2;
            }
        }
    }
    // Goes straight to the control's own procedure, since sending the message again would come
    // back to this handler.
    CWnd::DefWindowProc(LB_SETTABSTOPS, static_cast<WPARAM>(m_nColumns), reinterpret_cast<LPARAM>(m_nColWidth));
    // Run once the widths are final, because OnLButtonUp measures a resized column from m_colPos.
    RebuildPositions();
    // The header's dividers follow the columns.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    return 1;
}

void CTVListBox::GetColumnWidth(int* widths) const {
    if (widths) std::memcpy(widths, m_nColWidth, sizeof(int) * static_cast<std::size_t>(m_nColumns));
}

void CTVListBox::SetColumnWidth(const int* widths) {
    if (!MultiColumn() || widths == nullptr) return;
    // A negative width would put columns on top of each other: refused whole.
    for (int i = 0; i < m_nColumns; ++i) {
        if (widths[i] < 0) return;
    }
    int copy[kMaxColumns] = {};
    std::memcpy(copy, widths, sizeof(int) * static_cast<std::size_t>(m_nColumns));
    // Sent as a message so that the handler's fitting applies: the last column in display order
    // may end up with another width than the one asked for.
    SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(m_nColumns), reinterpret_cast<LPARAM>(copy));
}

void CTVListBox::GetColumnSort(int* order) const {
    if (order) std::memcpy(order, m_nColOrder, sizeof(int) * static_cast<std::size_t>(m_nColumns));
}

// Accepts only a full permutation: 0, 2, 2 is refused because column 2 repeats, and the old order
// stays. Positions are not rebuilt here; OnLButtonUp sends the widths again after changing the
// order for that purpose.
BOOL CTVListBox::SetColumnSort(const int* order) {
    if (order == nullptr) return FALSE;
    bool seen[kMaxColumns] = {};
    for (int i = 0; i < m_nColumns; ++i) {
        if (order[i] < 0 || order[i] >= m_nColumns || seen[order[i]]) return FALSE;
        seen[order[i]] = true;
    }
    std::memcpy(m_nColOrder, order, sizeof(int) * static_cast<std::size_t>(m_nColumns));
    return TRUE;
}

void CTVListBox::EnableColumnResizing(int index, int enable) {
    // Checked against the array's capacity and not the current column count, so a flag can be set
    // for an index that is not in use yet.
    if (index >= 0 && index < kMaxColumns) m_bColResizable[index] = enable;
}

void CTVListBox::EnableColumnMoving(int index, int enable) {
    if (index >= 0 && index < kMaxColumns) m_bColMovable[index] = enable;
}

void CTVListBox::OnSize(UINT, int cx, int cy) {
    // A zero size is skipped, so m_nLastWidth keeps the last real width as the base for the next
    // ratio.
    if (cx != 0 && cy != 0 && MultiColumn()) {
        // The first real size only becomes the base for later scaling. Title-based widths are
        // requested if column 0 has none yet.
        if (m_nLastWidth == 0) {
            m_nLastWidth = cx;
            if (m_nColWidth[0] == 0) SendMessage(LB_SETTABSTOPS, 0, 0);
        } else {
            const double ratio = static_cast<double>(cx) / static_cast<double>(m_nLastWidth);
            if (ratio != 1.0) {
                int widths[kMaxColumns] = {};
                std::memcpy(widths, m_nColWidth, sizeof widths);
                int sum = 0;
                for (int i = 0; i < m_nColumns - 1; ++i) {
                    // Going from 200 to 300 pixels, a resizable 60 becomes 90 and a fixed 40
                    // stays. The last column is then given the rest, 300 - 130 = 170. Scaled
                    // columns never fall below 5.
                    if (m_bColResizable[i]) widths[i] = std::max(5, static_cast<int>(widths[i] * ratio));
                    sum += widths[i];
                }
                widths[m_nColumns - 1] = cx - sum;
                m_nLastWidth = cx;
                SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(m_nColumns), reinterpret_cast<LPARAM>(widths));
            }
        }
    }
    Default();
}

// ---- painting ---------------------------------------------------------------------

CRect CTVListBox::CaptionRect() const {
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // In window coordinates, from the window's top edge down to the client area: a window top of
    // 100 and a client top of 122 give a height of 22.
    return CRect(0, 0, window.Width(), client.top - window.top);
}

int CTVListBox::HeaderX(CPoint screen) const {
    // Non-client mouse messages carry screen coordinates. The result can be negative left of the
    // client area.
    ScreenToClient(&screen);
    return screen.x;
}

namespace {

// Where client x 0 lies in window coordinates.
int ClientLeftInWindow(const CWnd& wnd) {
    CRect window, client;
    wnd.GetWindowRect(&window);
    wnd.GetClientRect(&client);
    wnd.ClientToScreen(&client);
    // The width of the left border. Column positions count from the client edge, while a window
    // context counts from the window edge, so painting adds this.
    return client.left - window.left;
}

}  // namespace

void CTVListBox::OnNcPaint() {
    // The standard frame is painted first, so that the header covers the caption and not the other
    // way round.
    Default();
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so a simple nonzero test would also
    // accept a window with just a border.
    if ((GetStyle() & WS_CAPTION) != WS_CAPTION) return;
    HDC hdc = ::GetDCEx(m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_CLIPSIBLINGS);
    if (hdc == nullptr) return;
    CBorrowedDC dc(hdc);
    HGDIOBJ oldFont = m_pHeaderFont ? dc.SelectObject(m_pHeaderFont->m_hObject) : nullptr;
    // Makes the y of each text call the bottom of the text, which is why the titles are placed at
    // cap.bottom - 2.
    dc.SetTextAlign(TA_BOTTOM);
    CRect cap = CaptionRect();
    cap.DeflateRect(1, 1);
    CBrush face(::GetSysColor(COLOR_BTNFACE));
    dc.FillRect(&cap, &face);
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldPen = dc.SelectObject(light.m_hObject);
    // Runs up the left side, and the following calls continue from there. Light on the left and
    // top with shadow on the right and bottom makes the bar look raised.
    Line(dc, cap.left, cap.bottom - 1, cap.left, cap.top);
    dc.LineTo(cap.right - 1, cap.top);
    dc.SelectObject(shadow.m_hObject);
    dc.LineTo(cap.right - 1, cap.bottom - 1);
    dc.LineTo(cap.left, cap.bottom - 1);
    const int origin = ClientLeftInWindow(*this);
    const BOOL multi = MultiColumn();
    if (multi) {
        int x = origin;
        // One divider fewer than columns, each a shadow line with a light line beside it, which
        // reads as a groove.
        for (int p = 0; p < m_nColumns - 1; ++p) {
            x += m_nColWidth[m_nColOrder[p]];
            dc.SelectObject(shadow.m_hObject);
            Line(dc, x, cap.top, x, cap.bottom);
            dc.SelectObject(light.m_hObject);
            Line(dc, x + 1, cap.top, x + 1, cap.bottom);
        }
    }
    if (IsWindowEnabled()) {
        dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
        dc.SetBkMode(TRANSPARENT);
        const int w = ThumbWidth();
        if (!multi) {
            CString text;
            GetWindowText(text);
            dc.TextOut(cap.left + 5, cap.bottom - 2, text);
        } else {
            int x = 0;
            for (int p = 0; p < m_nColumns; ++p) {
                const int col = m_nColOrder[p];
                const int width = m_nColWidth[col];
                const CString& title = m_strTitles[col];
                if (!title.IsEmpty()) {
                    CRect cell(origin + x, cap.top + 1, std::min<int>(origin + x + width, cap.right), cap.bottom - 1);
                    // The clip rectangle stops at the arrow box, so a long title in the last
                    // column does not run into it.
                    if (cell.right > cap.right - w) cell.right = cap.right - w;
                    dc.ExtTextOut(origin + x + 5, cap.bottom - 2, ETO_CLIPPED, &cell, title, title.GetLength(), nullptr);
                    // The sort column's title is underlined. The test skips a title that is
                    // clipped away completely, and the line ends where the visible text does.
                    if (col == m_nSortColumn && cell.right > origin + x + 5) {
                        const int titleWidth = dc.GetTextExtent(title).cx;
                        dc.SelectObject(oldPen);
                        const int right = std::min<int>(origin + x + 5 + titleWidth, cell.right);
                        Line(dc, origin + x + 5, cap.bottom - 2, right, cap.bottom - 2);
                    }
                }
                x += width;
            }
            // The arrow box at the right end.
            dc.SelectObject(shadow.m_hObject);
            Line(dc, cap.right - w + 1, cap.top, cap.right - w + 1, cap.bottom);
            Line(dc, cap.right - 1, cap.top, cap.right - 1, cap.bottom);
            dc.SelectObject(light.m_hObject);
            Line(dc, cap.right - w + 2, cap.top, cap.right - w + 2, cap.bottom);
            if (GetStyle() & LBS_SORT) {
                HICON arrow = m_nArrowState == 0 ? m_hUpArrow : m_hDownArrow;
                if (arrow) dc.DrawIcon(cap.right - w + ((w - 9) / 2 - 4), (cap.bottom - 8) / 2 - 5, arrow);
            }
        }
    }
    // The pens, the brush and the header font must not stay selected when the context is returned,
    // as the local pens are deleted right after.
    dc.SelectObject(oldPen);
    if (oldFont) dc.SelectObject(oldFont);
    ::ReleaseDC(m_hWnd, hdc);
}

// ---- the mouse ---------------------------------------------------------------------

void CTVListBox::OnNcMouseMove(UINT nHitTest, CPoint point) {
    Default();
    if (!MultiColumn() || nHitTest != HTCAPTION) return;
    const int x = HeaderX(point);
    int right = 0;
    for (int p = 0; p < m_nColumns - 1; ++p) {
        right += m_nColWidth[m_nColOrder[p]];
        // Three pixels count as the divider: for an edge at 100, x from 99 to 101. The flag is
        // looked up by display position, not by column.
        if (m_bColResizable[p] && x > right - 2 && x < right + 2) {
            ::SetCursor(m_hResizeCursor);
            return;
        }
    }
}

// Drawn with XOR, so a second call at the same x removes the line. Each x must therefore be drawn
// exactly twice during a drag, and m_nTrackX remembers the one still showing.
void CTVListBox::DrawResizeLine(int x) {
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (hdc == nullptr) return;
    CBorrowedDC dc(hdc);
    CDC* pDC = &dc;
    const CRect cap = CaptionRect();
    const int wx = x + ClientLeftInWindow(*this);
    const int old = pDC->SetROP2(R2_XORPEN);
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldPen = pDC->SelectObject(shadow.m_hObject);
    Line(*pDC, wx, cap.top, wx, cap.bottom - 1);
    pDC->SelectObject(light.m_hObject);
    Line(*pDC, wx + 1, cap.top, wx + 1, cap.bottom - 1);
    pDC->SelectObject(oldPen);
    pDC->SetROP2(old);
    ::ReleaseDC(m_hWnd, hdc);
}

void CTVListBox::DrawMoveRect(int x) {
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (hdc == nullptr) return;
    CBorrowedDC dc(hdc);
    CDC* pDC = &dc;
    const CRect cap = CaptionRect();
    const int wx = x + ClientLeftInWindow(*this);
    // In a move m_nTrackColumn is a display position, while in a resize it is a column number, so
    // only here does it go through m_nColOrder.
    const int width = m_nColWidth[m_nColOrder[m_nTrackColumn]];
    // The outline keeps its place under the pointer: for a width of 80 and a grab offset of 30 it
    // spans from 50 left of the pointer to 30 right of it. DrawFocusRect is an XOR drawing too, so
    // repeating it erases it.
    CRect r(wx - (width - m_nGrabOffset), cap.top, wx + m_nGrabOffset, cap.bottom);
    pDC->DrawFocusRect(&r);
    ::ReleaseDC(m_hWnd, hdc);
}

void CTVListBox::OnNcLButtonDown(UINT nHitTest, CPoint point) {
    if (nHitTest == HTMINBUTTON || nHitTest == HTMAXBUTTON) return;
    if (!MultiColumn() || nHitTest != HTCAPTION) {
        Default();
        return;
    }
    // Past this point the caption press is not passed to Default, so the control does not start
    // dragging its own window.
    const int x = HeaderX(point);
    m_nGrabOffset = 0;
    int left = 0;
    for (int p = 0; p < m_nColumns; ++p) {
        const int col = m_nColOrder[p];
        const int right = left + m_nColWidth[col];
        if (m_bColResizable[p] && m_nGrabOffset == 0 && right > x) m_nGrabOffset = right - x;
        // Dividers are tested before column bodies, so a press within a pixel of an edge resizes
        // and does not move.
        if (m_bColResizable[p] && right - 2 < x && x < right + 2) {
            m_bResizing = TRUE;
            m_nTrackX = right;
            m_nTrackColumn = col;
            m_nMinX = left + 2;
            // With the capture held, the rest of the drag arrives as client messages in
            // OnMouseMove and OnLButtonUp, even when the pointer is over the header or outside the
            // window.
            SetCapture();
            ::SetCursor(m_hResizeCursor);
            DrawResizeLine(m_nTrackX);
            return;
        }
        left = right;
    }
    if (!m_bColumnSwap) return;
    left = 0;
    for (int p = 0; p < m_nColumns; ++p) {
        const int width = m_nColWidth[m_nColOrder[p]];
        // The last column gives up the arrow box's width, so a press on the box starts no move.
        const int margin = p == m_nColumns - 1 ? ThumbWidth() : 0;
        if (m_bColMovable[p] && left < x && x < left + width - margin) {
            m_bMoving = TRUE;
            m_nTrackX = x;
            m_nTrackColumn = p;
            SetCapture();
            ::SetCursor(m_hMoveCursor);
            DrawMoveRect(m_nTrackX);
            return;
        }
        left += width;
    }
}

void CTVListBox::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_bResizing) {
        // Left of the limit the line stays where it is. Otherwise the new line is drawn and the
        // old one erased before m_nTrackX changes.
        if (point.x > m_nMinX) {
            DrawResizeLine(point.x);
            DrawResizeLine(m_nTrackX);
            m_nTrackX = point.x;
        }
    } else if (m_bMoving) {
        DrawMoveRect(m_nTrackX);
        DrawMoveRect(point.x);
        m_nTrackX = point.x;
    }
    if (DoDragDrop(nFlags, point) == 0) Default();
}

void CTVListBox::OnLButtonUp(UINT, CPoint point) {
    Default();
    // The capture is given back before the new widths are sent and the parent is told.
    if (GetCapture() == this) ::ReleaseCapture();
    if (m_bResizing) {
        m_bResizing = FALSE;
        // m_nMinX is the column's left edge plus 2, so the smallest width that a drag can leave is
        // 4 pixels.
        const int x = std::max<int>(point.x, m_nMinX + 2);
        m_nColWidth[m_nTrackColumn] = x - m_colPos[m_nTrackColumn][0];
        int widths[kMaxColumns] = {};
        std::memcpy(widths, m_nColWidth, sizeof widths);
        // The handler refits the last column and rebuilds the positions, so the parent, told
        // afterwards, reads the final widths.
        SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(m_nColumns), reinterpret_cast<LPARAM>(widths));
        OnColumnsWidthChanged();
        InvalidateAll();
    } else if (m_bMoving) {
        m_bMoving = FALSE;
        // A release to the right of all the columns counts as the last one, and a release left of
        // the client area as the first.
        int target = m_nColumns - 1;
        if (point.x < 0) {
            target = 0;
        } else {
            int left = 0;
            for (int p = 0; p < m_nColumns; ++p) {
                const int right = left + m_nColWidth[m_nColOrder[p]];
                if (left < point.x && point.x < right) {
                    target = p;
                    break;
                }
                left = right;
            }
        }
        if (target != m_nTrackColumn && m_bColMovable[target]) {
            // The two columns change places and those between them stay: dragging position 0 to 2
            // turns 0, 1, 2, 3 into 2, 1, 0, 3. The widths are then sent again because the last
            // display column may be a different one.
            std::swap(m_nColOrder[target], m_nColOrder[m_nTrackColumn]);
            int widths[kMaxColumns] = {};
            std::memcpy(widths, m_nColWidth, sizeof widths);
            SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(m_nColumns), reinterpret_cast<LPARAM>(widths));
            OnColumnsSortChanged();
        }
        InvalidateAll();
    }
}

void CTVListBox::OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
    if (nHitTest == HTMINBUTTON || nHitTest == HTMAXBUTTON) return;
    if (nHitTest != HTCAPTION) {
        Default();
        return;
    }
    m_bResizing = m_bMoving = FALSE;
    CRect window;
    GetWindowRect(&window);
    // Both values are screen coordinates, so no conversion is needed. The arrow box responds only
    // in a list with LBS_SORT.
    if ((GetStyle() & LBS_SORT) && point.x > window.right - ThumbWidth()) {
        // Flipped before the sort and before the parent is told, so both see the new state.
        m_nArrowState = m_nArrowState == 1 ? 0 : 1;
        SortByCol(m_nSortColumn);
        OnArrowStateChanged();
        return;
    }
    if (!MultiColumn()) return;
    const int x = HeaderX(point);
    int left = 0;
    for (int p = 0; p < m_nColumns; ++p) {
        const int col = m_nColOrder[p];
        const int right = left + m_nColWidth[col];
        if (left < x && x < right) {
            // A double-click on the current sort column does not sort again, but the parent is
            // still told.
            if (col != m_nSortColumn) SortByCol(col);
            OnColumnsSelected(col);
            return;
        }
        left = right;
    }
}

// ---- notifications ---------------------------------------------------------------------

namespace {

void TellParent(CWnd& list, UINT message, LPARAM lParam) {
    if (!(list.GetStyle() & LBS_NOTIFY)) return;
    HWND parent = ::GetParent(list.m_hWnd);
    // Sent and not posted: the parent has finished with the message when this returns, so lParam
    // may point into the list's own arrays.
    if (parent != nullptr) ::SendMessageA(parent, message, reinterpret_cast<WPARAM>(list.m_hWnd), lParam);
}

}  // namespace

void CTVListBox::OnColumnsWidthChanged() { TellParent(*this, WM_TVLB_COLWIDTHS, reinterpret_cast<LPARAM>(m_nColWidth)); }
void CTVListBox::OnColumnsSortChanged() { TellParent(*this, WM_TVLB_COLORDER, reinterpret_cast<LPARAM>(m_nColOrder)); }
// The message carries m_nSortColumn and not the argument, so the caller runs SortByCol first.
void CTVListBox::OnColumnsSelected(int) { TellParent(*this, WM_TVLB_COLSELECTED, m_nSortColumn); }
void CTVListBox::OnArrowStateChanged() { TellParent(*this, WM_TVLB_ARROWSTATE, m_nArrowState); }
