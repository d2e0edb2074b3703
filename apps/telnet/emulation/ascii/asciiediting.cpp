// Editing of the ASCII base: character insert and delete within the row or
// across row ends, lines around locked rows, columns, erasing with fill
// cells under the protected-field and write-protect rules, the base's
// character write and boxes of line-drawing characters.
#include "asciiemulator.h"

#include <algorithm>

#include "core/charsets.h"

namespace {
constexpr int kMaxColumns = 132;
constexpr WORD kCodeMask = 0x3C00;

// The piece a box puts over an existing one: rows the new piece, columns
// the existing piece 'E' .. 'O'.
constexpr char kJoin[7][12] = {
    "EMIOIMOIMIO",  // E
    "MFNIIMNIMNI",  // F
    "INGLILNLINI",  // G
    "OILHILOLIIO",  // H
    "IIIIIIIIIII",  // I
    "MMLLIJILMII",  // J
    "ONNOIIKIINO",  // K
};

// A letter outside the table's range leaves the new piece as it is. A new 'K' over an existing 'J'
// reads row 6, column 5 and gives 'I'.
BYTE JoinPiece(BYTE piece, BYTE existing) {
    if (piece < 'E' || piece > 'K' || existing < 'E' || existing > 'O') return piece;
    const char joined = kJoin[piece - 'E'][existing - 'E'];
    return joined ? static_cast<BYTE>(joined) : piece;
}
}  // namespace

// Returns the member itself, not a copy; an unknown selector gives null, on which the editing
// methods change no cells.
const CScreenCell* CAsciiEmulator::FillCell(int selector) const {
    switch (selector) {
    case AFILL_NULL:
        return &m_nullFill;
    case AFILL_LINE:
        return &m_lineFill;
    case AFILL_WRITE_PROTECT:
        return &m_writeProtectAttr;
    case AFILL_SPACE:
        return &m_spaceFill;
    case AFILL_PROTECTED_SPACE:
        return &m_protectedSpace;
    default:
        return nullptr;
    }
}

void CAsciiEmulator::ShiftCharsAcrossRows(int kind, int row0, int col0, int row1, int col1, int count,
                                          const CScreenCell& fill) {
    // No more shifts than the range holds cells.
    const int cells = (row1 - row0 + 1) * kMaxColumns;
    count = std::clamp(count, 0, std::max(cells, 0));
    for (int i = 0; i < count; ++i) {
        if (kind == 3)
            Ring()->InsertCharAcrossRows(row0, col0, row1, col1, fill);
        else
            Ring()->DeleteCharAcrossRows(row0, col0, row1, col1, fill);
    }
    PostDisplayOpRect(0, row0, col1 + 1, row1 + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

static void InsertOrDelete(CAsciiEmulator* e, int kind, int selector, int count);

void CAsciiEmulator::InsertChars(int selector, int count) { InsertOrDelete(this, 3, selector, count); }
void CAsciiEmulator::DeleteChars(int selector, int count) { InsertOrDelete(this, 2, selector, count); }

// Shifts from the cursor to the end of its row, or to the end of the page's last row in page-edit
// mode, and repairs the field attributes afterwards. Under protection the range stops before the
// first protected cell found in its last row from the cursor's column on: one at column 40 makes
// 39 the last column.
static void InsertOrDelete(CAsciiEmulator* e, int kind, int selector, int count) {
    const CScreenCell* fill = e->FillCell(selector);
    if (!fill) return;
    const int r = e->CursorRow();
    const int c = e->CursorColumn();
    const int lastRow = (e->m_asciiModes & AMODE_PAGE_EDIT) ? e->m_pPage->m_rows - 1 : r;
    int lastColumn = e->RowWidth(lastRow) - 1;
    if (e->m_asciiModes & AMODE_PROTECT) {
        const int p = e->FindProtectedInRow(lastRow, c);
        if (p >= 0) lastColumn = p - 1;
    }
    if (lastColumn < 0 || (lastRow == r && lastColumn < c)) return;
    e->ShiftCharsAcrossRows(kind, r, c, lastRow, lastColumn, count, *fill);
    CScreenCell a;
    if (!e->GetPrecedingCell(&a, r, c)) a = *fill;
    e->PropagateFieldAttribute(r, c, a);
    if (kind == 2) {
        // Deleting opens a gap at the end of the range, so attributes are renewed a second time
        // from count columns before the last one: column 79 and count 5 give 74.
        const int c2 = lastRow == r ? std::max(lastColumn - count, c) : std::max(lastColumn - count, 0);
        if (!e->GetPrecedingCell(&a, r, c2)) a = *fill;
        e->PropagateFieldAttribute(r, c2, a);
    }
}

void CAsciiEmulator::InsertDeleteLines(int kind, int row, int count) {
    const int rows = m_pPage->m_rows;
    count = std::clamp(count, 0, rows);
    const bool toHistory = (Modes(1) & LMODE_LINES_TO_HISTORY) != 0;
    if (kind == 0) {
        // The rows are copied to the history while they still hold their text; afterwards the ring
        // has replaced them.
        if (toHistory) RowsToHistory(row, count);
        Ring()->DeleteLinesKeepLocked(row, count);
    } else {
        if (toHistory) {
            int falling = count - (rows - m_pPage->m_highestRow - 1);
            for (int r = rows - 1; r >= 0 && falling > 0; --r) {
                if (RowLocked(r)) continue;
                PostToHistoryEx(r, 1, 0);
                --falling;
            }
        }
        Ring()->InsertLinesKeepLocked(row, count);
        NoteRowWritten(std::min(rows, m_pPage->m_highestRow + count));
    }
    PostDisplayOpRect(0, m_firstShownRow, m_columns, m_lastShownRow + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// Opens lines at the cursor's row and fills them from the top down, so each takes the field
// attribute of the line above after that one is finished. Locked rows are skipped without using up
// the count. Under protection or with an unknown fill only the cursor moves, to column 0.
void CAsciiEmulator::InsertLines(int count, int selector) {
    const int row = CursorRow();
    const CScreenCell* fill = FillCell(selector);
    count = std::clamp(count, 0, m_pPage->m_rows);
    if (!ProtectMode() && fill) {
        InsertDeleteLines(1, row, count);
        CURSORPOS p{row, 0};
        if (RowLocked(row)) p = RowStepDown(row, 0);
        for (int i = 0; i < count && p.row >= 0; ++i) {
            Ring()->FillCells(0, p.row, m_columns - 1, p.row, fill);
            CScreenCell a;
            if (GetPrecedingCell(&a, p.row, 0)) PropagateFieldAttribute(p.row, 0, a);
            p = RowStepDown(p.row, 0);
        }
    }
    SetCursorPos(row, 0);
}

void CAsciiEmulator::DeleteLines(int count, int selector) {
    const int row = CursorRow();
    const CScreenCell* fill = FillCell(selector);
    count = std::clamp(count, 0, m_pPage->m_rows);
    if (!ProtectMode() && fill) {
        InsertDeleteLines(0, row, count);
        // The lines opened by the deletion are at the bottom, so filling starts at the last
        // unlocked row and goes up, ending at the cursor's row or, through kNoPos, when no
        // unlocked row is left.
        CURSORPOS p = RowStepUp(m_pPage->m_rows, 0);
        for (int i = 0; i < count && p.row >= row; ++i) {
            Ring()->FillCells(0, p.row, m_columns - 1, p.row, fill);
            CScreenCell a;
            if (GetPrecedingCell(&a, p.row, 0)) PropagateFieldAttribute(p.row, 0, a);
            p = RowStepUp(p.row, 0);
        }
        // A different line now follows the one above the cursor, so the field running into it is
        // carried on again.
        CScreenCell a;
        if (GetPrecedingCell(&a, row, 0)) PropagateFieldAttribute(row, 0, a);
    }
    SetCursorPos(row, 0);
}

// Works on each row in turn, with protection bounding the shift; any locked row, or an insert
// without a fill, cancels the whole edit.
static void ColumnEdit(CAsciiEmulator* e, bool insert, const CScreenCell* fill) {
    if (e->Ring()->m_lockedCount != 0 || (insert && !fill)) return;
    const int c = e->CursorColumn();
    for (int r = 0; r < e->m_pPage->m_rows; ++r) {
        CScreenRow* row = e->Ring()->RowAt(r);
        int end = row->m_width;
        int start = c;
        if (e->m_asciiModes & AMODE_PROTECT) {
            const int p = e->FindProtectedInRow(r, c);
            if (p >= 0) end = p;
            start = e->FindUnprotectedInRow(r, c);
        }
        // Skipped are rows whose cell at the cursor's column is protected, empty rows and rows too
        // short to reach that column.
        if (start != c || row->m_used <= 0 || c >= end) continue;
        row->m_used = row->m_width;
        if (insert) {
            // The new cell joins the field it is pushed into by taking over the field bits of the
            // cell it displaces.
            CScreenCell f = *fill;
            if (const CScreenCell* here = row->CellAt(c)) {
                f.attr |= here->attr & ATTR_FIELD_MASK;
                f.ext |= here->ext & EXT_FLAGS_MASK;
            }
            e->Ring()->InsertChars(r, c, 1, end, &f);
        } else {
            const CScreenCell blank{};
            e->Ring()->DeleteChars(r, c, 1, end, &blank);
        }
    }
    e->PostDisplayOpRect(0, e->m_firstShownRow, e->m_columns, e->m_lastShownRow + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CAsciiEmulator::InsertColumn(int selector) { ColumnEdit(this, true, FillCell(selector)); }
void CAsciiEmulator::DeleteColumn() { ColumnEdit(this, false, nullptr); }

// Erases the columns from "from" up to but not including "to". The field in force is read before
// the cells change, the cells are then overwritten one by one, and at the end the attribute may be
// carried on from the first erased column.
void CAsciiEmulator::EraseCells(int row, int from, int to, int selector, int flags) {
    const CScreenCell* fill = FillCell(selector);
    if (!fill || row < 0 || row >= m_pPage->m_rows) return;
    CScreenRow* rw = Ring()->RowAt(row);
    rw->AllocCells();
    from = std::clamp(from, 0, kMaxColumns);
    to = std::clamp(to, from, std::min(rw->m_allocated, kMaxColumns));
    rw->m_used = std::max(rw->m_used, to);
    // Only an erase that starts at column 0 and reaches the last used cell returns the row to
    // single size. m_used was just raised to the erase's end if it was smaller, so a row with 60
    // used cells erased up to 80 passes the test, while one with 100 does not.
    if ((flags & AERASE_LINESIZE) && from == 0 && rw->m_used == to) {
        rw->SetLineSize(LINESIZE_SINGLE);
        rw->m_width = ScreenContext()->rowWidth;
    }
    CURSORPOS fp;
    CScreenCell fa;
    FindFieldStart(&fp, &fa, row, from - 1);
    const bool reverseField = fp.row >= 0 && (fa.attr & ATTR_REVERSE);
    const bool locked = rw->IsLocked();
    for (int c = from; c < to; ++c) {
        CScreenCell& cell = rw->m_pCells[c];
        const bool kept = (flags & AERASE_PROTECT) && (cell.ext & EXT_PROTECTED) && ProtectMode();
        if (kept) {
            if (flags & AERASE_ATTRS) cell.attr |= m_writeProtectAttr.attr & kCodeMask;
            continue;
        }
        if (flags & AERASE_ATTRS) {
            cell.attr = static_cast<WORD>((cell.attr & ~ATTR_FIELD_MASK) | (fill->attr & ATTR_FIELD_MASK));
            cell.ext = static_cast<WORD>((cell.ext & ~EXT_FLAGS_MASK) | (fill->ext & EXT_FLAGS_MASK));
        }
        // A locked row keeps its characters but can still take new attributes.
        if (!locked) {
            cell.glyph = fill->glyph;
            cell.host = fill->host;
        }
        if (m_writeProtectMode) {
            cell.attr |= m_writeProtectAttr.attr & ATTR_FIELD_MASK;
            cell.ext |= m_writeProtectAttr.ext & EXT_FLAGS_MASK;
            // Reverse inside a reverse field cancels out, so the write-protected cells still stand
            // apart from it.
            if (reverseField && (m_writeProtectAttr.attr & ATTR_REVERSE)) cell.attr &= ~ATTR_REVERSE;
        }
    }
    if (Ring()->m_fieldNote) {
        FindFieldStart(&fp, &fa, row, from);
        if (fp.row < 0) {
            fa.ext &= ~EXT_FLAGS_MASK;
            fa.attr &= ~ATTR_FIELD_MASK;
        } else if (!m_writeProtectMode && !(fa.attr & ATTR_REVERSE)) {
            m_pAttrCell->attr &= ~ATTR_REVERSE;
        }
        if (!(m_asciiModes & AMODE_DIM) && (fa.attr & m_writeProtectAttr.attr & ATTR_RENDITION)) {
            fa.attr &= ~(m_writeProtectAttr.attr & ATTR_FIELD_MASK);
            fa.ext &= ~(m_writeProtectAttr.ext & EXT_FLAGS_MASK);
        }
        PropagateFieldAttribute(row, from, fa);
    }
    NoteRowWritten(row);
}

// A cursor beyond the normal width widens the erase to the stored cells: at 80 columns and
// capacity 132, column 100 gives 132.
static int EraseWidth(CAsciiEmulator* e) {
    return e->CursorColumn() > e->m_columns ? std::min(e->m_capacity, kMaxColumns) : e->m_columns;
}

void CAsciiEmulator::EraseToEndOfRow(int selector, int flags) {
    const int w = EraseWidth(this);
    EraseCells(CursorRow(), CursorColumn(), w, selector, flags);
    PostDisplayOpRect(CursorColumn(), CursorRow(), w, m_pPage->m_rows, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// Kind 0 erases from the cursor to the page's end, 1 from the start up to the cell before the
// cursor, 2 the whole page; other kinds do nothing. On locked rows EraseCells leaves the
// characters alone.
void CAsciiEmulator::EraseInPage(int selector, int flags, int kind) {
    const int w = EraseWidth(this);
    const int r = CursorRow();
    const int c = CursorColumn();
    const int rows = m_pPage->m_rows;
    int first = 0;
    int last = rows - 1;
    switch (kind) {
    case 0:
        first = r;
        EraseCells(r, c, w, selector, flags);
        for (int i = r + 1; i < rows; ++i) EraseCells(i, 0, w, selector, flags);
        break;
    case 1:
        last = r;
        for (int i = 0; i < r; ++i) EraseCells(i, 0, w, selector, flags);
        EraseCells(r, 0, c, selector, flags);
        break;
    case 2:
        for (int i = 0; i < rows; ++i) EraseCells(i, 0, w, selector, flags);
        break;
    default:
        return;
    }
    NoteRowWritten(last);
    PostDisplayOpRect(0, first, w, last + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CAsciiEmulator::EraseColumn(int selector, int flags, int kind) {
    const int r = CursorRow();
    const int c = CursorColumn();
    int first = 0;
    int last = m_pPage->m_rows - 1;
    if (kind == 0) first = r;
    else if (kind == 1) last = r;
    else if (kind != 2) return;
    for (int i = first; i <= last; ++i)
        if (!RowLocked(i)) EraseCells(i, c, c + 1, selector, flags);
    PaintRectNow(c, 0, c + 1, m_pPage->m_rows);
}

// The bounds are inclusive. The locks are checked over the whole rectangle before the first erase,
// so one locked row cancels it instead of leaving it half done.
void CAsciiEmulator::EraseRect(int left, int top, int right, int bottom, int selector, int flags) {
    top = std::max(top, 0);
    bottom = std::min(bottom, m_pPage->m_rows - 1);
    left = std::max(left, 0);
    right = std::min(right, kMaxColumns - 1);
    if (top > bottom || left > right) return;
    for (int r = top; r <= bottom; ++r)
        if (RowLocked(r)) return;
    for (int r = top; r <= bottom; ++r) EraseCells(r, left, right + 1, selector, flags);
    PostDisplayOpRect(left, top, right + 1, bottom + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CAsciiEmulator::EraseFieldToEnd() {
    const int r = CursorRow();
    const int c = CursorColumn();
    const int width = std::min(RowWidth(r), kMaxColumns);
    // Starting one short of the cursor lets the final test tell whether any cell was erased: a
    // protected cell at once under the cursor leaves this at c - 1, and nothing is marked dirty.
    int last = c - 1;
    for (int i = c; i < width; ++i) {
        CScreenCell* cell = CellAt(r, i);
        if (!cell || (ProtectMode() && (cell->ext & EXT_PROTECTED))) break;
        *cell = CScreenCell{0, ' ', 0, 0};
        last = i;
    }
    if (last >= c) AddDirty(last, r, c);
}

void CAsciiEmulator::FillToEndOfPage(int) {
    for (int r = CursorRow(); r < m_pPage->m_rows; ++r) AddDirty(RowWidth(r) - 1, r, 0);
}

// Finds the place for the next character. If the cell under the cursor is protected, the cursor
// moves first and advanceAfter tells the caller not to move it again after the write.
CURSORPOS CAsciiEmulator::BeginCharacterWrite(bool* advanceAfter) {
    *m_pAttrCell = CScreenCell{0, ' ', 0, 0};
    CScreenRow* rw = Ring()->RowAt(CursorRow());
    rw->AllocCells();
    const CScreenCell* under = rw->CellAt(CursorColumn());
    *advanceAfter = true;
    if (under && (under->ext & EXT_PROTECTED) && ProtectMode()) {
        AdvanceCursorSlot();
        *advanceAfter = false;
    }
    Ring()->RowAt(CursorRow())->AllocCells();
    return {CursorRow(), CursorColumn()};
}

// Moves the cursor before writing, having noted the old position for the character. If the move
// changed row or page, the character goes to the new position instead and the cursor advances once
// more.
void CAsciiEmulator::PutDisplayChar(BYTE ch, int) {
    *m_pAttrCell = CScreenCell{0, ' ', 0, 0};
    int row = CursorRow();
    int column = CursorColumn();
    if (AdvanceCursor(false)) {
        row = CursorRow();
        column = CursorColumn();
        AdvanceCursor(false);
    }
    CScreenRow* rw = Ring()->RowAt(row);
    rw->AllocCells();
    int lastChanged = column;
    if (Modes(0) & MODE_IRM) {
        rw->ShiftCells(column, 1, -1, false);
        // Insertion shifts the rest of the row, so the repaint has to reach its last used cell.
        lastChanged = std::max(rw->m_used - 1, column);
    }
    CScreenCell* existing = rw->CellAt(column);
    if (!existing) return;
    CScreenCell cell = *existing;
    // Overwriting a cell that carries a field removes that field, so the cells after it take the
    // attribute in force before it.
    if ((existing->ext & EXT_FIELD) && ProtectMode()) {
        CScreenCell a{};
        GetPrecedingCell(&a, row, column);
        PropagateFieldAttribute(row, column + 1, a);
        cell.attr = a.attr;
    }
    cell.host = ch;
    cell.ext = 0;
    m_pCharSets->MapChar(&cell);
    if (column < rw->m_width) Ring()->SetCell(cell, row, column);
    if (cell.attr & ATTR_BLINK) {
        rw->m_flags |= ROW_BLINK;
        if (!Ring()->m_blinkNote) {
            Ring()->m_blinkNote = 1;
            PostDisplayOp(DOP_BLINK_ON);
        }
    }
    m_pPage->m_erased = 0;
    AddDirty(lastChanged, row, column);
    if (Modes(0) & MODE_IRM) Dirty()->Flush(false);
    NoteRowWritten(row);
}

// Draws only the outline. Edges are judged by the unclipped corners, so a box from column 70 to 89
// on an 80-wide row simply stops at 79 without a right side. Callers set GL to 1 first, since
// MapChar turns the piece letters into line graphics through the character sets.
static void DrawBorder(CAsciiEmulator* e, int left, int top, int right, int bottom, bool join, bool flushRows) {
    const int rows = e->m_pPage->m_rows;
    const int capacity = std::min(e->m_capacity, kMaxColumns);
    for (int r = std::max(top, 0); r <= bottom && r < rows; ++r) {
        // A box wider than the row is clipped to it.
        const int end = std::min(capacity, e->RowWidth(r));
        for (int c = std::max(left, 0); c <= right && c < end; ++c) {
            const bool topEdge = r == top, bottomEdge = r == bottom, leftEdge = c == left, rightEdge = c == right;
            if (!topEdge && !bottomEdge && !leftEdge && !rightEdge) continue;
            CScreenRow* rw = e->Ring()->RowAt(r);
            rw->AllocCells();
            const CScreenCell* here = rw->CellAt(c);
            if (!here) continue;
            CScreenCell cell = *here;
            // Corners are tested before sides, and left before right, so a box one column wide
            // gets 'F' at the top and 'E' at the bottom.
            BYTE piece = 'K';
            if (topEdge && leftEdge) piece = 'F';
            else if (topEdge && rightEdge) piece = 'G';
            else if (bottomEdge && leftEdge) piece = 'E';
            else if (bottomEdge && rightEdge) piece = 'H';
            else if (leftEdge || rightEdge) piece = 'J';
            // Joining applies only to cells with font number 1; elsewhere an ordinary letter such
            // as 'F' would be taken for a box piece.
            if (join && ((cell.attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT) == 1) piece = JoinPiece(piece, cell.host);
            cell.host = piece;
            cell.ext |= EXT_PROTECTED;
            e->CharSets()->MapChar(&cell);
            e->Ring()->SetCell(cell, r, c);
        }
        e->AddDirty(e->RowWidth(r) - 1, r, 0);
        if (flushRows) e->Dirty()->Flush(false);
    }
}

// The sets are switched only for the drawing and restored at the end. With the cursor on row 5, a
// height of 3 gives rows 5 to 7.
void CAsciiEmulator::DrawBox(int height, int width, bool join) {
    if (ProtectMode()) {
        Bell();
        return;
    }
    if (height <= 0 || width <= 0) return;
    const int top = CursorRow();
    const int left = CursorColumn();
    const int bottom = top + std::min(height, m_pPage->m_rows) - 1;
    const int right = left + std::min(width, kMaxColumns) - 1;
    NoteRowWritten(bottom);
    CCharSets* sets = m_pCharSets;
    const CHARSETCODE savedG1 = sets->m_g[1];
    const int savedGl = sets->m_gl;
    sets->m_g[1] = CSET_3;
    sets->m_gl = 1;
    DrawBorder(this, left, top, right, bottom, join, true);
    Dirty()->Flush(false);
    sets->m_g[1] = savedG1;
    sets->m_gl = savedGl;
}

// Takes inclusive page corners instead of the cursor, and draws with whatever set G1 holds,
// switching only GL. One repaint covers the whole box.
void CAsciiEmulator::DrawBoxRect(int left, int top, int right, int bottom, bool join) {
    if (ProtectMode()) {
        Bell();
        return;
    }
    if (left > right || top > bottom) return;
    NoteRowWritten(bottom);
    CCharSets* sets = m_pCharSets;
    const CHARSETCODE savedG1 = sets->m_g[1];
    const int savedGl = sets->m_gl;
    sets->m_gl = 1;
    DrawBorder(this, left, top, right, bottom, join, false);
    PostDisplayOpRect(std::max(left, 0), std::max(top, 0), std::min(right, kMaxColumns - 1) + 1,
                      std::min(bottom, m_pPage->m_rows - 1) + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
    sets->m_g[1] = savedG1;
    sets->m_gl = savedGl;
}
