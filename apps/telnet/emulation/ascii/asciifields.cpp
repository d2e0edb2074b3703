// Protected cells and field attributes: the searches the cursor, edits and
// sends use, and placing, propagating and recomputing field attributes.
#include "asciiemulator.h"

#include <algorithm>

namespace {
// Every row search stays inside the cells a row can hold.
constexpr int kMaxColumns = 132;
// The four bits where an attribute code lands after a shift by 10: code 4 becomes 0x1000, and code
// bits above the fourth are masked off.
constexpr WORD kCodeMask = 0x3C00;
// The exact complement of ATTR_FIELD_MASK (0x3CFF), so a field attribute replaces one part of the
// word and leaves the other.
constexpr WORD kKeepMask = 0xC300;  // font selector, drawn-graphics and colour bits
}  // namespace

// Answers null for a row off the page, which callers must test. Looking at a cell allocates its
// row, so even the searches below can allocate.
CScreenCell* CAsciiEmulator::CellAt(int row, int column) {
    if (row < 0 || row >= m_pPage->m_rows) return nullptr;
    CScreenRow* r = Ring()->RowAt(row);
    r->AllocCells();
    return r->CellAt(column);
}

// Code bits simply add up: 0x1000 in the field and 0x0400 in the write-protect attribute give
// 0x1400. Bits outside the code and rendition masks are dropped.
WORD CAsciiEmulator::ProtectedRendition(WORD fieldBits) const {
    const WORD both = static_cast<WORD>(fieldBits | m_writeProtectAttr.attr);
    WORD byte = both & ATTR_RENDITION;
    if (fieldBits & m_writeProtectAttr.attr & ATTR_REVERSE) byte &= ~ATTR_REVERSE;
    return static_cast<WORD>((both & kCodeMask) | byte);
}

// Without force, cells count as protected in protect mode alone, so outside that mode the answer
// is -1 whatever the row holds.
int CAsciiEmulator::FindProtectedInRow(int row, int start, bool force) {
    const int width = std::min(RowWidth(row), kMaxColumns);
    for (int c = std::max(start, 0); c < width; ++c)
        if (InForce(CellAt(row, c), force)) return c;
    return -1;
}

// The result can lie to the left of start. With the region's right edge at 40 and cells 38 to 45
// protected in protect mode, a start at 38 first reaches 46, past the limit, then retries from 37
// and answers 37 if that cell is free.
int CAsciiEmulator::FindUnprotectedInRow(int row, int start, bool force) {
    const bool inside = Region()->Contains(row, start);
    const int limit = inside ? Region()->right : kMaxColumns;
    // A start past the lowest position the limit allows searches again one
    // column further left, without force, down to column 0.
    for (int s = start; s >= 0; --s) {
        const int end = s >= 80 ? std::min(m_capacity, kMaxColumns) : std::min(RowWidth(row), kMaxColumns);
        int c = s;
        while (c < end && InForce(CellAt(row, c), force)) ++c;
        // Protected up to the end of the row: this gives up at once, without trying further left.
        if (c >= end) return -1;
        if (c <= limit) return c;
        force = false;
    }
    return -1;
}

// Walks left over protected cells. If that leaves the region the start was in, it turns round:
// with the left edge at 10 and cells 8 to 12 protected in protect mode, a start at 12 runs down to
// 7, then searches right from 8 and answers 13.
int CAsciiEmulator::FindUnprotectedBackInRow(int row, int start, bool force) {
    const int lower = Region()->Contains(row, start) ? Region()->left : 0;
    int c = std::min(start, kMaxColumns - 1);
    while (c >= 0 && InForce(CellAt(row, c), force)) --c;
    if (c < 0) return -1;
    if (c < lower) return FindUnprotectedInRow(row, c + 1, false);
    return c;
}

CURSORPOS CAsciiEmulator::FindNextUnprotected(int row, int column, bool force) {
    int col = column;
    for (int r = std::max(row, 0); r < m_pPage->m_rows; ++r) {
        // Locked rows are passed over, so the result is a cell on an unlocked row or kNoPos, which
        // callers recognise by its negative row.
        if (RowLocked(r)) continue;
        const int c = FindUnprotectedInRow(r, col, force);
        if (c >= 0) return {r, c};
        col = 0;
    }
    return kNoPos;
}

CURSORPOS CAsciiEmulator::FindNextProtected(int row, int column, bool force) {
    int col = column;
    for (int r = std::max(row, 0); r < m_pPage->m_rows; ++r) {
        if (RowLocked(r)) continue;
        const int c = FindProtectedInRow(r, col, force);
        if (c >= 0) return {r, c};
        col = 0;
    }
    return kNoPos;
}

CURSORPOS CAsciiEmulator::FindPrevUnprotected(int row, int column, bool force) {
    for (int r = std::min(row, m_pPage->m_rows - 1); r >= 0; --r) {
        if (RowLocked(r)) continue;
        // The given row is searched from column, rows above it from their last column. A row below
        // the page is clamped to the last row, which is then also searched from its end.
        const int c = FindUnprotectedBackInRow(r, r == row ? column : RowWidth(r) - 1, force);
        if (c >= 0) return {r, c};
    }
    return kNoPos;
}

// The starting cell itself counts, so a caller that wants the next one passes column + 1. Locked
// rows are searched here, unlike in the protection searches.
CURSORPOS CAsciiEmulator::FindNextFieldCell(int row, int column) {
    for (int r = std::max(row, 0); r < m_pPage->m_rows; ++r) {
        const int width = std::min(RowWidth(r), kMaxColumns);
        for (int c = r == row ? std::max(column, 0) : 0; c < width; ++c) {
            const CScreenCell* cell = CellAt(r, c);
            if (cell && (cell->ext & EXT_FIELD)) return {r, c};
        }
    }
    return kNoPos;
}

bool CAsciiEmulator::FindFirstFieldCellInRow(int row, CScreenCell* out, int* column) {
    const CScreenRow* r = Ring()->RowAt(row);
    // Cells beyond m_used are not looked at. When nothing is found, out and column keep their old
    // contents.
    const int end = std::min({r->m_used, r->m_width, kMaxColumns});
    for (int c = 0; c < end; ++c) {
        const CScreenCell* cell = CellAt(row, c);
        if (cell && (cell->ext & EXT_FIELD)) {
            if (out) *out = *cell;
            if (column) *column = c;
            return true;
        }
    }
    return false;
}

bool CAsciiEmulator::GetPrecedingCell(CScreenCell* out, int row, int column) {
    // When attributes belong to characters, the current rendition stands in for the neighbour and
    // the position does not matter.
    if (m_asciiModes & AMODE_CHAR_ATTRS) {
        *out = m_pRendition->current;
        return true;
    }
    if (row < 0 || (row == 0 && column <= 0) || row >= m_pPage->m_rows) return false;
    const CScreenCell* cell;
    if (column <= 0) {
        const CScreenRow* prev = Ring()->RowAt(row - 1);
        // At column 0 the neighbour is the last used cell of the row above, or its column 0 if
        // nothing there is used.
        const int last = std::min(prev->m_used, prev->m_width) - 1;
        cell = CellAt(row - 1, std::max(last, 0));
    } else {
        cell = CellAt(row, column - 1);
    }
    if (!cell) return false;
    *out = *cell;
    return true;
}

// Looks backwards from the cell before the position, so an attribute at the position itself is not
// found. With no field in reach the answers are kNoPos and the current rendition, which callers
// use as the attribute in force.
void CAsciiEmulator::FindFieldStart(CURSORPOS* pos, CScreenCell* out, int row, int column) {
    *pos = kNoPos;
    *out = m_pRendition->current;
    if (m_asciiModes & AMODE_CHAR_ATTRS) return;
    if (row < 0 || row >= m_pPage->m_rows) return;
    for (int r = row; r >= 0; --r) {
        // Attributes reach into later rows in span mode only; otherwise the search ends with its
        // own row.
        if (r != row && !(m_asciiModes & AMODE_ATTR_SPAN)) break;
        if (r != row && RowLocked(r)) continue;
        const int from = r == row ? std::min(column - 1, kMaxColumns - 1) : std::min(RowWidth(r), kMaxColumns) - 1;
        for (int c = from; c >= 0; --c) {
            const CScreenCell* cell = CellAt(r, c);
            if (cell && (cell->ext & EXT_FIELD)) {
                *pos = {r, c};
                *out = *cell;
                return;
            }
        }
    }
}

// Spreads the field bits of attr from the position up to the next field-attribute cell, the end of
// the row or, in span mode, the end of the page.
void CAsciiEmulator::PropagateFieldAttribute(int row, int column, const CScreenCell& attr) {
    if (row < 0 || row >= m_pPage->m_rows) return;
    int start = std::max(column, 0);
    int last = row;
    for (int r = row; r < m_pPage->m_rows; ++r) {
        last = r;
        CScreenRow* rw = Ring()->RowAt(r);
        // A start equal to the width is allowed. After an attribute in the last column of an
        // 80-column row, start is 80: no cell of that row changes, but start returns to 0 for the
        // next.
        if (!rw->IsLocked() && rw->m_width >= start) {
            rw->AllocCells();
            const int end = std::min({rw->m_width, rw->m_allocated, kMaxColumns});
            for (int c = start; c < end; ++c) {
                CScreenCell& cell = rw->m_pCells[c];
                // The next field begins here and its cells keep their own attribute, so only the
                // rows reached so far are repainted.
                if (cell.ext & EXT_FIELD) {
                    PostDisplayOpRect(0, row, m_columns, r + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
                    return;
                }
                const WORD keep = cell.attr & kKeepMask;
                if (cell.ext & EXT_PROTECTED)
                    cell.attr = static_cast<WORD>(keep | ProtectedRendition(attr.attr & ATTR_FIELD_MASK));
                else
                    cell.attr = static_cast<WORD>(keep | (attr.attr & ATTR_FIELD_MASK));
                // Blanking hides the attribute cell itself and must not spread to the text after
                // it.
                cell.attr &= ~ATTR_BLANKED;
            }
            // Every cell up to the row's end now carries the attribute, so the used length grows
            // to cover them.
            rw->m_used = std::max(rw->m_used, std::min(rw->m_width, rw->m_allocated));
            start = 0;
        }
        if (!(m_asciiModes & AMODE_ATTR_SPAN)) break;
    }
    NoteRowWritten(last + 1);
    PostDisplayOpRect(0, row, m_columns, last + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// In attribute-space mode the attribute takes a cell of its own and the cursor moves past it;
// otherwise the cell under the cursor is marked and keeps its character. Both ways then spread the
// attribute from the column after the cursor.
void CAsciiEmulator::SetVideoAttribute(int code, int byte) {
    const int row = CursorRow();
    CScreenCell* c = CellAt(row, CursorColumn());
    if (!c) return;
    if (code & 0x4) {
        PostDisplayOp(DOP_BLINK_ON);
        Ring()->m_blinkNote = 1;
    }
    Ring()->m_fieldNote = 1;
    // Must be worked out before the cell is overwritten below.
    const bool writtenProtected = (c->ext & m_writeProtectAttr.ext & EXT_FLAGS_MASK) &&
                                  (c->attr & m_writeProtectAttr.attr & ATTR_RENDITION);
    const WORD bits = static_cast<WORD>(((code << 10) & kCodeMask) | (byte & ATTR_RENDITION));
    CScreenCell* target = c;
    if (m_asciiModes & AMODE_ATTR_SPACE) {
        *c = CScreenCell{static_cast<WORD>(ATTR_BLANKED | bits), ' ', 0, EXT_PROTECTED | EXT_FIELD};
        AdvanceCursor(false);
        // The advance may have changed the row as well, so the target is looked up from the new
        // cursor position.
        target = CellAt(CursorRow(), CursorColumn());
        if (!target) return;
    } else {
        m_writtenSinceAttribute = 0;
        c->ext |= EXT_FIELD;
    }
    target->attr = static_cast<WORD>((target->attr & ~ATTR_FIELD_MASK) | bits);
    // Taken before the half-intensity bit is added, so that bit stays on this one cell and is not
    // spread.
    const CScreenCell copy = *target;
    if (writtenProtected) target->attr |= 0x0004;
    PropagateFieldAttribute(CursorRow(), CursorColumn() + 1, copy);
}

void CAsciiEmulator::ApplyNormalAttribute() {
    if (m_asciiModes & (AMODE_CHAR_ATTRS | AMODE_ATTR_ROW_END)) return;
    CScreenCell cell;
    if (GetPrecedingCell(&cell, 0, 0)) PropagateFieldAttribute(0, 0, cell);
}

// Splits the protected cells into runs, each under a single field attribute, and gives each run
// that attribute combined with the write-protect one. The searches are forced, so it works whether
// or not protect mode is on.
void CAsciiEmulator::ApplyProtectAttribute() {
    const int rows = m_pPage->m_rows;
    auto before = [&](CURSORPOS p) -> CURSORPOS {
        if (p.column > 0) return {p.row, p.column - 1};
        if (p.row <= 0) return {0, 0};
        return {p.row - 1, RowWidth(p.row - 1) - 1};
    };
    auto later = [](CURSORPOS a, CURSORPOS b) {
        return a.row != b.row ? a.row > b.row : a.column > b.column;
    };
    auto nextProtected = [&](int row, int column) {
        CURSORPOS p = FindNextProtected(row, column, true);
        // Field-attribute cells may be protected too, but they define a field and are not text in
        // it, so a run cannot start on one.
        while (p.row >= 0) {
            const CURSORPOS f = FindNextFieldCell(p.row, p.column);
            if (f.row != p.row || f.column != p.column) break;
            p = FindNextProtected(p.row, p.column + 1, true);
        }
        return p;
    };
    const CURSORPOS pageEnd{rows - 1, RowWidth(rows - 1) - 1};
    CURSORPOS p = nextProtected(0, 0);
    while (p.row >= 0) {
        CURSORPOS end = pageEnd;
        // The run stops at the nearest boundary. With cells 10 to 30 of a row protected and a
        // field attribute at 20, the first run is 10 to 19 and the next 21 to 30.
        const CURSORPOS u = FindNextUnprotected(p.row, p.column + 1, true);
        if (u.row >= 0) end = before(u);
        const CURSORPOS f = FindNextFieldCell(p.row, p.column + 1);
        if (f.row >= 0 && later(end, before(f))) end = before(f);
        // In protect mode a run is cut at its row's end and the rest is picked up by the next
        // search.
        if (ProtectMode() && end.row > p.row) end = {p.row, RowWidth(p.row) - 1};
        // FindNextUnprotected can step back and answer a cell left of where it began, which would
        // put the end before the start. The run then covers one cell, and the walk still moves
        // forward.
        if (later(p, end)) end = p;
        CURSORPOS fp;
        CScreenCell fa;
        FindFieldStart(&fp, &fa, p.row, p.column);
        const CScreenCell mask{ATTR_FIELD_MASK, 0, 0, 0};
        const CScreenCell value{ProtectedRendition(fa.attr & ATTR_FIELD_MASK & ~ATTR_BLANKED), 0, 0, 0};
        Ring()->ChangeAttributes(mask, value, false, p.column, p.row, end.column, end.row, true);
        if (end.column + 1 < RowWidth(end.row))
            p = nextProtected(end.row, end.column + 1);
        else
            p = nextProtected(end.row + 1, 0);
        if (p.row >= rows) break;
    }
    PostDisplayOpRect(0, m_firstShownRow, m_columns, m_lastShownRow + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// Rebuilds the field bits in one pass from the top: running holds those of the last attribute cell
// passed and is 0 until the first one, so text before any attribute loses its field bits.
void CAsciiEmulator::RecomputeFieldAttributes() {
    WORD running = 0;
    for (int r = 0; r < m_pPage->m_rows; ++r) {
        // When attributes end with the row, nothing carries over from the row above.
        if (!(m_asciiModes & AMODE_CHAR_ATTRS) && (m_asciiModes & AMODE_ATTR_ROW_END)) running = 0;
        CScreenRow* rw = Ring()->RowAt(r);
        rw->AllocCells();
        const int end = std::min({rw->m_width, rw->m_allocated, kMaxColumns});
        for (int c = 0; c < end; ++c) {
            CScreenCell& cell = rw->m_pCells[c];
            if (cell.ext & EXT_FIELD) {
                running = cell.attr & ATTR_FIELD_MASK;
                continue;
            }
            WORD a = cell.attr & ~ATTR_FIELD_MASK;
            if (cell.ext & EXT_PROTECTED) a |= m_writeProtectAttr.attr & ATTR_FIELD_MASK;
            a |= running;
            cell.attr = a & ~ATTR_BLANKED;
        }
    }
    PostDisplayOpRect(0, 0, m_columns, m_pPage->m_rows, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CAsciiEmulator::ShowAttributeCells() {
    const bool blank = (m_asciiModes & AMODE_ATTR_SPACE) != 0;
    for (int r = 0; r < m_pPage->m_rows; ++r) {
        CScreenRow* rw = Ring()->RowAt(r);
        // A row without cells has no attribute to show or hide, so it is skipped rather than
        // allocated.
        if (!rw->m_pCells) continue;
        const int end = std::min({rw->m_width, rw->m_allocated, kMaxColumns});
        for (int c = 0; c < end; ++c) {
            CScreenCell& cell = rw->m_pCells[c];
            if (!(cell.ext & EXT_FIELD)) continue;
            if (blank)
                cell.attr |= ATTR_BLANKED;
            else
                cell.attr &= ~ATTR_BLANKED;
        }
    }
    PostDisplayOpRect(0, 0, m_columns, m_pPage->m_rows, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CAsciiEmulator::SetWriteProtectAttribute(int code, int byte, bool reset) {
    if (reset) m_writeProtectAttr = CScreenCell{0, ' ', 0, 0};
    // A reset has just cleared the flag, and this attribute has to carry it in either case.
    m_writeProtectAttr.ext |= EXT_PROTECTED;
    // Bits are added, not replaced: code 1 and then code 2 without a reset give 0x0C00. Only a
    // reset takes bits away.
    m_writeProtectAttr.attr |= static_cast<WORD>(((code << 10) & kCodeMask) | (byte & ATTR_RENDITION));
}

void CAsciiEmulator::SetNormalAttribute(int code, int byte, bool reset) {
    if (reset) m_normalAttr = CScreenCell{0, ' ', 0, 0};
    m_normalAttr.attr |= static_cast<WORD>(((code << 10) & kCodeMask) | (byte & ATTR_RENDITION));
}

// Changes the line fill cell and nothing on the screen; the attribute shows once an operation
// fills with that cell.
void CAsciiEmulator::SetFieldAttribute(WORD extBits, int code, int byte, bool blanked, bool reset) {
    if (reset) m_lineFill = CScreenCell{0, ' ', 0, 0};
    if (blanked) m_lineFill.attr |= ATTR_BLANKED;
    m_lineFill.ext |= extBits;
    m_lineFill.attr |= static_cast<WORD>(((code << 10) & kCodeMask) | (byte & ATTR_RENDITION));
}

void CAsciiEmulator::ApplyRendition(int, int) {
    m_pAttrCell->attr = m_pRendition->current.attr;
    m_pAttrCell->ext = m_pRendition->current.ext;
    if (Modes(0) & MODE_COLOR)
        m_pAttrCell->attr = static_cast<WORD>((m_pAttrCell->attr & ~ATTR_RENDITION) | ATTR_COLOR | m_pRendition->color[0]);
}
