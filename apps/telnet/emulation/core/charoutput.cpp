// Character output and cursor movement of the root emulator.
#include <algorithm>

#include "blocksend.h"
#include "charsets.h"
#include "emulator.h"
#include "neighbours/dbcs.h"
#include "neighbours/session.h"

// Stores one host byte at the cursor. The cursor is advanced before the cell is written, so the
// target position is taken first and taken again if the advance wrapped. With 80 columns, a byte
// at column 79 is stored there and only marks a pending wrap; the next byte moves to column 0 of
// the next row, is stored there, and leaves the cursor at column 1.
void CEmulator::PutChar(BYTE c) {
    int r = CursorRow();
    int k = CursorColumn();
    const bool lead = (Modes(0) & MODE_DBCS_HOST) && DBCS_IsLeadByte(c);
    *m_pAttrCell = CScreenCell();
    const int a = AdvanceCursor(lead);
    // A result of 1 means the line wrapped before this byte, so the byte belongs at the new
    // position and the cursor must advance once more past it.
    if (a == 1) {
        r = CursorRow();
        k = CursorColumn();
        AdvanceCursor(false);
    }
    CScreenRow* row = Ring()->RowAt(r);
    r = std::clamp(r, 0, m_pPage->m_rows - 1);
    // Last column of the run to repaint. Overwriting changes one cell, while an insert also moves
    // the tail, so the run then reaches the last used cell of the row.
    int lastChanged = k;
    const bool insert = (Modes(0) & MODE_IRM) != 0;
    if (insert) {
        // In block mode a row for which protected cells are reported from this column is not
        // shifted; the byte then overwrites the cell even though insert mode is on.
        const bool guarded = IsBlockMode() && m_pBlockSend && m_pBlockSend->RowHasProtected(r, k);
        if (!guarded) row->ShiftCells(k, 1, -1, false);
        lastChanged = std::max(row->m_used - 1, k);
    }
    // This replaces the attribute and extension words as a whole, so it has to come before MapChar
    // and SetDbcsHalf, which each set a few bits in them.
    ApplyRendition(r, k);
    m_pAttrCell->host = c;
    if (m_pCharSets) m_pCharSets->MapChar(m_pAttrCell);
    if (Modes(0) & MODE_DBCS_HOST) {
        // Both halves of a double-byte character are a code of the system's
        // double-byte code page, which the view draws as one character: no
        // single-byte set maps them (they would come out as blanks, or as
        // another character where a set replaces the byte).
        if (lead || m_dbcsHalf == 1) m_pAttrCell->glyph = c;
        // Comes after the glyph test above, because it clears m_dbcsHalf when the byte is a trail
        // half.
        SetDbcsHalf(c);
    }
    if (k >= 0 && k < row->m_width) {
        row->AllocCells();
        // Tested again after the allocation: the cell is stored only if the row really has room
        // for this column. m_used is a count, so column k makes it at least k + 1.
        if (k < row->m_allocated) {
            row->m_pCells[k] = *m_pAttrCell;
            row->m_used = std::max(row->m_used, k + 1);
        }
    }
    if (m_pAttrCell->attr & ATTR_BLINK) {
        row->m_flags |= ROW_BLINK;
        // The note keeps the display operation from being posted again for each further blinking
        // cell.
        if (!Ring()->m_blinkNote) {
            Ring()->m_blinkNote = 1;
            PostDisplayOp(DOP_BLINK_ON);
        }
    }
    if (m_pAttrCell->ext & EXT_FIELD) Ring()->m_fieldNote = 1;
    m_pPage->m_erased = 0;
    NoteRowWritten(r);
    AddDirty(lastChanged, r, k);
    // After an insert the run is posted at once instead of waiting to be widened by the next
    // character.
    if (insert) m_pDirty->Flush(false);
    if (a == 2) {
        CarriageReturn();
        LineFeed();
    }
}

// Moves the cursor for one byte and returns 1 if it wrapped first, else 0. In the last column the
// first call only sets the pending flag; the wrap happens on the next call. Without MODE_DECAWM
// the cursor stays there and later bytes overwrite that column.
int CEmulator::AdvanceCursor(bool lead) {
    const int width = RowWidth(CursorRow());
    int limit = InsideRegion() ? std::min(Region()->right, width) : width;
    DWORD& local = Modes(1);
    if (CursorColumn() < limit - 1) {
        SetCursorPos(CursorRow(), CursorColumn() + 1);
        local &= ~LMODE_PENDING_WRAP;
        return 0;
    }
    const bool wrap = (Modes(0) & MODE_DECAWM) != 0;
    // A lead byte in the last column wraps at once when wrapping is on, since its trail half would
    // otherwise land on the next row.
    if (!(local & LMODE_PENDING_WRAP) && !(lead && wrap)) {
        local |= LMODE_PENDING_WRAP;
        return 0;
    }
    if (wrap) {
        CarriageReturn();
        LineFeed();
        local &= ~LMODE_PENDING_WRAP;
        return 1;
    }
    return 0;
}

// Copies the current rendition into the work cell. In colour mode the ATTR_RENDITION bits give way
// to the colour byte, both nibbles unchanged: 0x2E is stored as 0x2E together with ATTR_COLOR.
void CEmulator::ApplyRendition(int, int) {
    m_pAttrCell->attr = m_pRendition->current.attr;
    m_pAttrCell->ext = m_pRendition->current.ext;
    if (Modes(0) & MODE_COLOR) {
        const BYTE colors = m_pRendition->color[0];
        m_pAttrCell->attr = static_cast<WORD>((m_pAttrCell->attr & ~ATTR_RENDITION) | ATTR_COLOR | (colors & 0x0F) |
                                              (colors & 0xF0));
    }
}

// Tracks double-byte pairs across calls through m_dbcsHalf. The byte after a lead is taken as the
// trail even if its own value is in the lead range. The half is written to the extension word and
// also over the font selector bits, where SetCursorPos reads it.
void CEmulator::SetDbcsHalf(BYTE c) {
    auto setHalf = [this](int half) {
        m_pAttrCell->ext = static_cast<WORD>((m_pAttrCell->ext & ~EXT_DBCS_MASK) | (half << EXT_DBCS_SHIFT));
        m_pAttrCell->attr = static_cast<WORD>((m_pAttrCell->attr & ~ATTR_FONT_MASK) | (half << ATTR_FONT_SHIFT));
    };
    if (m_dbcsHalf == 1) {
        setHalf(DBCS_HALF_TRAIL);
        m_dbcsHalf = 0;
    } else if (DBCS_IsLeadByte(c)) {
        setHalf(DBCS_HALF_LEAD);
        m_dbcsHalf = 1;
    } else {
        setHalf(DBCS_HALF_NONE);
    }
}

// Common end point of the cursor moves. The column is cut to the width of the target row; a row
// outside the page or a negative column leaves the cursor where it is. The pending wrap is dropped
// in either case, so code that wants it set must set it after this call.
void CEmulator::SetCursorPos(int row, int column) {
    if (row >= 0 && row < m_pPage->m_rows) {
        CScreenRow* target = Ring()->RowAt(row);
        if (column > target->m_width - 1) column = target->m_width - 1;
        if ((Modes(0) & MODE_DBCS_HOST) && column > 0 && column < target->m_used) {
            const CScreenCell* cell = target->CellAt(column);
            // The cursor may not rest on the second half of a double-byte character, so it steps
            // back to the lead.
            if (cell && ((cell->attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT) == DBCS_HALF_TRAIL) --column;
        }
        if (column >= 0 && column < m_columns) {
            m_pPage->m_cursor = {row, column};
            NotifyView();
        }
    }
    Modes(1) &= ~LMODE_PENDING_WRAP;
}

void CEmulator::CarriageReturn() {
    const CScrollRegion* region = Region();
    const int row = CursorRow();
    int column = 0;
    // The left margin applies only inside the region's rows and at or right of that margin;
    // elsewhere the return goes to column 0.
    if (row >= region->top && row < region->bottom && CursorColumn() >= region->left) column = region->left;
    SetCursorPos(row, column);
    RequestScrollToCursor();
}

void CEmulator::LineFeed() {
    if (!TN_SessionFlags(TN_GetMainWindow(), 2, TNSTATE_CAPTURE_ALL))
        TNOTHERS_SessionLog(TN_GetMainWindow(), 1, 0, nullptr, 0);
    const CScrollRegion* region = Region();
    const int newColumn = (Modes(0) & MODE_DECOM) ? region->left : 0;
    int newRow = CursorRow() + 1;
    const int lastRow = m_pPage->m_rows - 1;
    const bool partial = region->top > 0 || region->bottom < m_pPage->m_rows || region->left > 0 ||
                         region->right < m_pPage->m_columns;
    // Region bottom is exclusive. With top 2 and bottom 10, a line feed on row 9 gives newRow 10,
    // so the region scrolls and the cursor stays on row 9. The pending run is flushed first
    // because it names its row by number, and scrolling moves the text.
    if (newRow == region->bottom && InsideRegion() && partial) {
        m_pDirty->Flush(false);
        ScrollRegion(0);
        newRow = region->bottom - 1;
    } else if (newRow > lastRow) {
        newRow = lastRow;
        // On the last page row the page scrolls only if the region reaches it; otherwise the
        // cursor just stays there.
        if (RegionReachesBottom()) {
            // Paint the pending run before its row moves up, or the text
            // written last on the bottom row would never be painted.
            m_pDirty->Flush(false);
            ScrollPage(0, 1);
            CScreenRow* row = Ring()->RowAt(lastRow);
            // The row now at the bottom must not keep the line size or reduced width of an earlier
            // row.
            row->SetLineSize(LINESIZE_SINGLE);
            row->m_width = m_columns;
        }
    } else {
        m_pDirty->Flush(false);
    }
    NoteRowWritten(newRow);
    SetCursorPos(newRow, (Modes(0) & MODE_LNM) ? newColumn : CursorColumn());
}

void CEmulator::TabForward(int n) {
    int column = m_pPage->m_pTabs->NextStop(CursorColumn(), n);
    // A cursor inside the region does not tab out of it; right is exclusive, so the last column
    // reached is right - 1.
    if (InsideRegion() && column >= Region()->right) column = Region()->right - 1;
    SetCursorPos(CursorRow(), column);
}

void CEmulator::TabBackward(int n) {
    int column = m_pPage->m_pTabs->PrevStop(CursorColumn(), n);
    if (InsideRegion() && column < Region()->left) column = Region()->left;
    SetCursorPos(CursorRow(), column);
}

// At column 0 nothing moves, but a pending wrap is still cancelled, as SetCursorPos does in the
// other branch.
void CEmulator::Backspace() {
    if (CursorColumn() > 0)
        SetCursorPos(CursorRow(), CursorColumn() - 1);
    else
        Modes(1) &= ~LMODE_PENDING_WRAP;
}

namespace {
bool VerticallyPartial(const CScrollRegion* r, int rows) { return r->top > 0 || r->bottom < rows; }
bool HorizontallyPartial(const CScrollRegion* r, int columns) { return r->left > 0 || r->right < columns; }
}  // namespace

// Stops at the region's top if the cursor starts at or below it, else at row 0. With top 5, row 8
// and n 10, n becomes 3. A negative column keeps the current one, and a count below 1 still
// applies the column.
void CEmulator::CursorUp(int n, int column) {
    const CScrollRegion* r = Region();
    int row = CursorRow();
    if (row >= r->top && VerticallyPartial(r, m_pPage->m_rows) &&
        (!HorizontallyPartial(r, m_pPage->m_columns) ||
         (CursorColumn() >= r->left && CursorColumn() < r->right)))
        n = std::min(n, row - r->top);
    row = std::max(row - std::max(n, 0), 0);
    if (column < 0) column = CursorColumn();
    column = std::min(column, RowWidth(row) - 1);
    SetCursorPos(row, column);
}

// Stops at the last region row when starting above the bottom: with bottom 20, row 18 and n 5, n
// becomes 1. Unlike CursorUp, a count below 1 returns without applying the column.
void CEmulator::CursorDown(int n, int column) {
    const CScrollRegion* r = Region();
    int row = CursorRow();
    if (row < r->bottom && VerticallyPartial(r, m_pPage->m_rows) &&
        (!HorizontallyPartial(r, m_pPage->m_columns) ||
         (CursorColumn() >= r->left && CursorColumn() < r->right)))
        n = std::min(n, r->bottom - 1 - row);
    if (n < 1) return;
    // Capping n at the row count keeps the addition from overflowing on a huge count.
    row = std::min(row + std::min(n, m_pPage->m_rows), m_pPage->m_rows - 1);
    if (column < 0) column = CursorColumn();
    column = std::min(column, RowWidth(row) - 1);
    SetCursorPos(row, column);
}

void CEmulator::CursorRight(int n) {
    const CScrollRegion* r = Region();
    const int width = RowWidth(CursorRow());
    int limit = width;
    if (CursorColumn() < r->right && HorizontallyPartial(r, m_pPage->m_columns) &&
        (!VerticallyPartial(r, m_pPage->m_rows) || (CursorRow() >= r->top && CursorRow() < r->bottom)))
        limit = r->right;
    limit = std::min(limit, width);
    // With right 40, column 35 and n 10, only 4 columns are left, ending on column 39. When none
    // are left the method returns early and a pending wrap survives.
    n = std::min(n, limit - 1 - CursorColumn());
    if (n <= 0) return;
    SetCursorPos(CursorRow(), CursorColumn() + n);
}

void CEmulator::CursorLeft(int n) {
    const CScrollRegion* r = Region();
    int floor = 0;
    if (CursorColumn() >= r->left && HorizontallyPartial(r, m_pPage->m_columns) &&
        (!VerticallyPartial(r, m_pPage->m_rows) || (CursorRow() >= r->top && CursorRow() < r->bottom)))
        floor = r->left;
    // With left 10, column 12 and n 5, the floor holds the result at 10 instead of 7.
    const int column = std::max(CursorColumn() - std::max(n, 0), floor);
    SetCursorPos(CursorRow(), column);
}
