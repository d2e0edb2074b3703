// Cursor motion of the ASCII base: the character advance with wrap,
// protected-field skipping, scrolling and page wrap; line feed and carriage
// return; addressing; the shown window over a tall page; locked rows;
// pages, columns and tab stops.
#include "asciiemulator.h"

#include <algorithm>
#include <cstdlib>

#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"

// Looks for the nearest unlocked row below, so a row of -1 starts at the top of the page. The
// column is cut to the new row's last cell, unless it was already past its own row's width: with
// 80 columns and a capacity of 132, column 100 stays 100, while 79 on a 40-wide row becomes 39.
// Callers recognise kNoPos by its negative row.
CURSORPOS CAsciiEmulator::RowStepDown(int row, int column) {
    const int rows = m_pPage->m_rows;
    for (int r = std::max(row + 1, 0); r < rows; ++r) {
        if (RowLocked(r)) continue;
        int lastColumn = RowWidth(r) - 1;
        if (row >= 0 && row < rows && column >= RowWidth(row))
            lastColumn = (RowWidth(r) != m_columns ? m_capacity / 2 : m_capacity) - 1;
        return {r, std::min(column, lastColumn)};
    }
    return kNoPos;
}

CURSORPOS CAsciiEmulator::RowStepUp(int row, int column) {
    const int rows = m_pPage->m_rows;
    for (int r = std::min(row - 1, rows - 1); r >= 0; --r) {
        if (RowLocked(r)) continue;
        int lastColumn = RowWidth(r) - 1;
        if (row >= 0 && row < rows && column >= RowWidth(row))
            lastColumn = (RowWidth(r) != m_columns ? m_capacity / 2 : m_capacity) - 1;
        return {r, std::min(column, lastColumn)};
    }
    return kNoPos;
}

// Walks in either direction, leaving out the start and counting the end. From 5 to 8 with row 7
// locked gives 2; equal rows give 0, and rows outside the page are not counted.
int CAsciiEmulator::CountUnlockedRows(int from, int to) {
    int count = 0;
    const int step = to >= from ? 1 : -1;
    for (int r = from; r != to;) {
        r += step;
        if (r >= 0 && r < m_pPage->m_rows && !RowLocked(r)) ++count;
    }
    return count;
}

void CAsciiEmulator::RowsToHistory(int row, int count) {
    for (int r = std::max(row, 0); r < m_pPage->m_rows && count > 0; ++r) {
        if (RowLocked(r)) continue;
        PostToHistoryEx(r, 1, 0);
        --count;
    }
}

// Direction 0 moves the window down the page and, with force, scrolls the page's own rows for what
// the window could not cover; direction 1 only moves the window back up. The result is the number
// of rows scrolled.
int CAsciiEmulator::ScrollShownWindow(int direction, int count, bool force) {
    count = std::clamp(count, 0, m_pPage->m_rows);
    CRowRing* ring = Ring();
    if (direction == 0) {
        // n is the part the window can still travel. On a 48-row page showing rows 0 to 23, a
        // count of 30 gives n = 24, and force leaves 6 rows to scroll off the top.
        const int n = std::min(count, std::max(m_pPage->m_rows - 1 - m_lastShownRow, 0));
        if (!force) count = n;
        if (count == 0) return 0;
        // The rows must reach the history before the ring moves them.
        if (count - n > 0) RowsToHistory(0, count - n);
        ring->ScrollUpKeepLocked(n, count - n);
        m_firstShownRow += n;
        m_lastShownRow += n;
        if (m_pPage->m_highestRow < m_lastShownRow) m_pPage->m_highestRow = m_lastShownRow;
        if (ring->m_lockedCount == 0) {
            if (GetViewRows() == m_pPage->m_rows)
                PostScrollLines(0, count - n);
            else
                PostViewMoved(0, n);
        } else {
            PostDisplayOp(DOP_INVALIDATE);
        }
        // The cursor and the region are held in page rows, so they move with the window to keep
        // their place on the screen.
        if (n != 0) {
            SetCursorPos(CursorRow() + n, CursorColumn());
            Region()->top += n;
            Region()->bottom += n;
        }
        return count;
    }
    if (direction == 1) {
        const int n = std::min(count, m_firstShownRow);
        if (n == 0) return 0;
        ring->ScrollDownKeepLocked(n);
        m_firstShownRow -= n;
        m_lastShownRow -= n;
        if (ring->m_lockedCount == 0)
            PostViewMoved(1, n);
        else
            PostDisplayOp(DOP_INVALIDATE);
        SetCursorPos(CursorRow() - n, CursorColumn());
        Region()->top -= n;
        Region()->bottom -= n;
        return n;
    }
    return count;
}

// A step that leaves the starting row ends the loop, whatever is left of the count. Without
// protection each step goes to the neighbouring cell or wraps; with protection it jumps to the
// next unprotected position. The steps work on local copies, which are read again after a scroll
// or page change because those can move the real cursor.
void CAsciiEmulator::CursorForward(int count) {
    int r = CursorRow();
    int c = CursorColumn();
    const int startRow = r;
    const CScrollRegion* region = Region();
    const int left = region->left;
    const int lastRow = region->bottom - 1;
    const bool autowrap = (Modes(0) & MODE_DECAWM) != 0;
    for (int step = 0; step < count; ++step) {
        int e = std::min(region->right - 1, RowWidth(r) - 1);
        if (c > e) e = (RowWidth(r) < m_columns ? m_capacity / 2 : m_capacity) - 1;
        if (!ProtectMode()) {
            if (!autowrap && c == e) {
                SetCursorPos(r, c);
                return;
            }
            if (c == e && r == lastRow) {
                const bool scroll = (m_asciiModes & AMODE_SCROLL_BOTTOM) && !(m_asciiModes & AMODE_PAGE_WRAP);
                // A scroll of the text is forced only in bottom-scroll mode without page wrap;
                // otherwise the window just moves. When it cannot move, page wrap selects the next
                // page.
                if (ScrollShownWindow(0, 1, scroll) != 1 && (m_asciiModes & AMODE_PAGE_WRAP)) NextPage();
                r = CursorRow();
                c = left;
                break;
            }
            if (c == e) {
                const CURSORPOS next = RowStepDown(r, left);
                if (next.row >= 0) r = next.row;
                c = left;
                break;
            }
            ++c;
            continue;
        }
        const bool atEnd = c == e;
        if (atEnd && !autowrap) continue;
        CURSORPOS cand = atEnd ? FindNextUnprotected(r + 1, left) : FindNextUnprotected(r, c + 1);
        // Nothing unprotected follows: page wrap takes the next page with the cursor it has,
        // otherwise the search restarts at the top and the window goes back there. A page with no
        // unprotected position ends the move here.
        if (cand.row < 0) {
            if (m_asciiModes & AMODE_PAGE_WRAP) {
                NextPage();
            } else {
                cand = FindNextUnprotected(0, 0);
                if (cand.row < 0) {
                    SetCursorPos(r, c);
                    return;
                }
                ScrollShownWindow(1, m_pPage->m_rows, false);
            }
            r = CursorRow();
            c = CursorColumn();
            if (cand.row < 0) break;
        }
        if (cand.row < region->top || cand.row >= region->bottom) {
            const int before = CursorRow();
            ScrollShownWindow(cand.row > r ? 0 : 1, CountUnlockedRows(r, cand.row), false);
            cand.row += CursorRow() - before;
            r = cand.row;
            c = cand.column;
            break;
        }
        r = cand.row;
        c = cand.column;
        if (r != startRow) break;
    }
    SetCursorPos(r, c);
}

int CAsciiEmulator::AdvanceCursor(bool) {
    const int row = CursorRow();
    const int page = m_pPageSet->m_current;
    CursorForward(1);
    return (CursorRow() != row || m_pPageSet->m_current != page) ? 1 : 0;
}

// Picks a target first, then either moves the cursor there or scrolls. The target is the next
// unlocked row, or the next unprotected position under protection; when there is none, the mode
// bits decide between going on from the top of the page and forcing a scroll by one row.
void CAsciiEmulator::LineFeed() {
    if (!TN_SessionFlags(TN_GetMainWindow(), 2, TNSTATE_CAPTURE_ALL))
        TNOTHERS_SessionLog(TN_GetMainWindow(), 1, 0, nullptr, 0);
    const int r = CursorRow();
    const int c = CursorColumn();
    const int rows = m_pPage->m_rows;
    CURSORPOS target;
    bool forced = false;
    bool scrolled = false;
    if (!ProtectMode()) {
        target = RowStepDown(r, c);
    } else if (r >= rows - 1) {
        target = {rows, c};
    } else {
        target = FindNextUnprotected(r + 1, std::min(c, RowWidth(r + 1) - 1));
    }
    if (target.row < 0 && (m_asciiModes & AMODE_SCROLL_BOTTOM)) {
        if (m_asciiModes & AMODE_PAGE_WRAP) {
            target = RowStepDown(-1, 0);
        } else if (!ProtectMode()) {
            target = {r + 1, c};
            forced = true;
        }
    }
    if (target.row < 0) {
        target = ProtectMode() ? FindNextUnprotected(0, c) : RowStepDown(-1, c);
        if (Ring()->m_lockedCount == 0)
            ScrollPage(1, rows);
        else
            ScrollShownWindow(1, rows, false);
        scrolled = true;
        if (target.row < 0) return;
    }
    const CScrollRegion* region = Region();
    if (target.row < region->top || target.row >= region->bottom) {
        const int n = forced ? 1 : CountUnlockedRows(r, target.row);
        CScreenCell topField;
        int topColumn = 0;
        // Row 0 has to be examined before the scroll, which takes it off the page.
        const bool topHadField = forced && FindFirstFieldCellInRow(0, &topField, &topColumn);
        const int direction = target.row < r ? 1 : 0;
        if (Ring()->m_lockedCount == 0)
            ScrollPage(direction, n);
        else
            ScrollShownWindow(direction, n, forced);
        if (forced) {
            CScreenCell before;
            if (GetPrecedingCell(&before, r, 0) && (before.attr & ATTR_FIELD_MASK)) PropagateFieldAttribute(r, 0, before);
            if (topHadField) PropagateFieldAttribute(0, 0, CScreenCell{});
        }
        return;
    }
    SetCursorPos(target.row, target.column);
    if (!scrolled) Dirty()->Flush(false);
}

// An automatic print job gets the row before the cursor moves. Under protection the cursor goes to
// the row's first unprotected column, and a row without one leaves it in place.
void CAsciiEmulator::CarriageReturn() {
    const int r = CursorRow();
    if (m_pPrinter && m_pPrinter->GetJobKind() == PRINTJOB_AUTO) m_pPrinter->PrintLine(-1, r, 0, -1, 1, 0, nullptr, 0, 1);
    const int column = ProtectMode() ? FindUnprotectedInRow(r, 0) : 0;
    if (column >= 0) SetCursorPos(r, column);
    RequestScrollToCursor();
}

// Ignores a row outside the page or a negative column, yet drops the pending wrap even then. The
// column is cut to the width only when the cursor comes from inside it: at width 80, going from
// column 10 to 100 ends at 79, while going from 90 to 100 ends at 100.
void CAsciiEmulator::SetCursorPos(int row, int column) {
    if (row >= 0 && row < m_pPage->m_rows) {
        const int width = RowWidth(row);
        if (CursorColumn() < width && column >= width) column = width - 1;
        if (column >= 0) {
            m_pPage->m_cursor = {row, column};
            NotifyView();
        }
    }
    Modes(1) &= ~LMODE_PENDING_WRAP;
}

// page counts from 0 while SelectPage counts from 1; -1 or a page that does not exist keeps the
// current one.
void CAsciiEmulator::AddressCursor(int page, int row, int column) {
    if (page != -1 && page != m_pPageSet->m_current && page >= 0 && page < m_pPageSet->m_count) SelectPage(page + 1);
    const int rows = m_pPage->m_rows;
    // Every row at or past the page's end goes to the last row.
    if (row >= rows) row = rows - 1;
    if (row < 0 || column < 0) return;
    const CScrollRegion* region = Region();
    // The scroll is just long enough to make the row the region's edge: with bottom 24, row 30
    // needs 30 - 24 + 1 = 7 rows, which puts the bottom at 31.
    if (!region->Contains(row, column) && (row < region->top || row >= region->bottom)) {
        if (row > CursorRow())
            ScrollShownWindow(0, std::abs(row - region->bottom + 1), false);
        else
            ScrollShownWindow(1, std::abs(region->top - row), false);
    }
    if (RowLocked(row)) {
        CURSORPOS p = RowStepDown(row, column);
        if (p.row < 0) p = RowStepUp(row, column);
        if (p.row < 0) return;
        row = p.row;
        column = p.column;
    }
    if (column >= RowWidth(row)) column = RowWidth(row) - 1;
    SetCursorPos(row, column);
}

void CAsciiEmulator::TabForwardAscii() {
    int column = m_pPage->m_pTabs->NextStop(CursorColumn(), 1);
    if (column < 0) column = CursorColumn();
    const CURSORPOS p = FindNextUnprotected(CursorRow(), column);
    if (p.row >= 0) SetCursorPos(p.row, p.column);
}

void CAsciiEmulator::BackTab() {
    int column = m_pPage->m_pTabs->PrevStop(CursorColumn(), 1);
    if (column < 0) column = CursorColumn();
    const CURSORPOS p = FindPrevUnprotected(CursorRow(), column);
    if (p.row >= 0) SetCursorPos(p.row, p.column);
}

void CAsciiEmulator::SetTabAtCursor() { m_pPage->m_pTabs->Set(CursorColumn()); }
void CAsciiEmulator::ClearTabAtCursor() { m_pPage->m_pTabs->Clear(CursorColumn()); }

// bottom is exclusive. The shown rows on either side of the region are locked: with rows 0 to 23
// shown, a top of 2 and a bottom of 20 lock rows 0 to 1 and 20 to 23.
void CAsciiEmulator::SetRegionLockOutside(int top, int bottom) {
    const int rows = m_pPage->m_rows;
    top = std::clamp(top, 0, rows);
    bottom = std::clamp(bottom, top, rows);
    Region()->top = top;
    Region()->bottom = bottom;
    if (top > m_firstShownRow) Ring()->LockRows(m_firstShownRow, top - m_firstShownRow);
    if (m_lastShownRow >= bottom) Ring()->LockRows(bottom, m_lastShownRow - bottom + 1);
}

void CAsciiEmulator::LockCursorRow() {
    CRowRing* ring = Ring();
    // At least two rows of the window stay free to scroll.
    if (GetViewRows() - ring->m_lockedCount - 1 < 2) return;
    const int r = CursorRow();
    ring->LockRows(r, 1);
    // Locked rows are trimmed from both ends so that the region starts and ends on rows that can
    // scroll; one in the middle stays inside.
    CScrollRegion* region = Region();
    while (region->top < region->bottom && RowLocked(region->top)) ++region->top;
    while (region->bottom > region->top && RowLocked(region->bottom - 1)) --region->bottom;
    // The cursor has to leave the row just locked. If that was the last of the region it goes up,
    // otherwise down.
    CURSORPOS p = r < region->bottom ? RowStepDown(r, CursorColumn()) : RowStepUp(r, CursorColumn());
    if (p.row >= 0) SetCursorPos(p.row, std::min(p.column, RowWidth(p.row) - 1));
}

void CAsciiEmulator::UnlockAllRows() {
    Ring()->UnlockAllRows();
    Region()->top = m_firstShownRow;
    Region()->bottom = m_lastShownRow + 1;
}

void CAsciiEmulator::NextPage() {
    const int count = std::max(m_pPageSet->m_count, 1);
    SelectPage((m_pPageSet->m_current + 1) % count + 1);
}

// % keeps the sign of a negative number, so count is added back: from page 0 of 4, -1 becomes 3,
// and SelectPage gets 4.
void CAsciiEmulator::PrevPage() {
    const int count = std::max(m_pPageSet->m_count, 1);
    SelectPage(((m_pPageSet->m_current - 1) % count + count) % count + 1);
}

void CAsciiEmulator::ApplyColumnMode() {
    m_columns = std::min((Modes(0) & MODE_DECCOLM) ? 132 : 80, m_capacity);
    Ring()->SetColumns(m_columns, false);
    m_pPage->m_columns = m_columns;
    Region()->right = m_columns;
    Region()->fullRight = m_columns;
}

void CAsciiEmulator::ResetScreen() {
    if (m_asciiModes & AMODE_CLEAR_ON_COLUMNS) {
        m_pPage->Clear();
        CEmulator::ResetScreen();
        return;
    }
    ApplyColumnMode();
    PostScreenFormat(1);
}

// Long memory rules out 132 columns. The mode bit has to be set before ResetScreen, because
// ApplyColumnMode reads it.
void CAsciiEmulator::Set132Columns() {
    Region()->marginBell = 124;
    if (!(Modes(0) & MODE_DECCOLM) && !(m_asciiModes & AMODE_LONG_MEMORY)) {
        Modes(0) |= MODE_DECCOLM;
        ResetScreen();
    }
}

void CAsciiEmulator::Set80Columns() {
    Region()->marginBell = 72;
    if (Modes(0) & MODE_DECCOLM) {
        Modes(0) &= ~MODE_DECCOLM;
        ResetScreen();
    }
}

// Either choice empties every page. Set80Columns resets the screen only when 132 columns were on,
// so the repaint is requested here as well.
void CAsciiEmulator::SelectPageMemory(bool longMemory) {
    if (longMemory)
        m_asciiModes |= AMODE_LONG_MEMORY;
    else
        m_asciiModes &= ~AMODE_LONG_MEMORY;
    for (int i = 0; i < m_pPageSet->m_count; ++i) m_pPageSet->m_pPages[i].Clear();
    Set80Columns();
    PostDisplayOpRect(0, m_firstShownRow, m_columns, m_lastShownRow + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
    SetCursorPos(0, 0);
}

void CAsciiEmulator::SetScreenReverse(bool on) {
    if (on)
        Modes(0) |= MODE_DECSCNM;
    else
        Modes(0) &= ~MODE_DECSCNM;
    PostDisplayOp(on ? DOP_INVALIDATE3 : DOP_INVALIDATE4);
    PostDisplayOp(DOP_INVALIDATE);
}
