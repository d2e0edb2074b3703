/*
 * Builds the bytes a block-mode terminal sends to its host, and decides which cells count as
 * protected. Send turns the flag word and the cursor into a range, then picks one of six walkers
 * by the SATM, MATM and GATM bits to fill m_buffer. m_blanks runs beside the buffer and counts the
 * trailing blanks that may still be dropped, so the two must change together. Area marks work in
 * pairs: a Mark call stores the cursor, and its Flush call later sets the attribute between that
 * place and the cursor's new one.
 */
#include "blocksend.h"

#include <algorithm>
#include <utility>

#include "emulator.h"
#include "neighbours/session.h"

namespace {
// Static, so Cell can hand out its address for places that have no storage; callers read it like
// any other cell.
const CScreenCell kFreshCell{};

bool Selected(const CScreenCell* cell) { return (cell->ext & EXT_SELECTED) != 0; }
}  // namespace

// Reset asks the owner for its page, so the owner must already be able to answer Page(); a null
// owner or a null page is accepted here.
CBlockSend::CBlockSend(CEmulator* owner) : m_pOwner(owner) {
    m_savedRendition = CScreenCell{};
    m_savedRendition.glyph = ' ';
    Reset();
}

void CBlockSend::Reset() {
    m_guardedStart = {0, 0};
    m_selectedStart = {0, 0};
    m_guardedPending = 0;
    m_selectedPending = 0;
    m_blockTerminator.clear();
    m_rowTerminator = "\r";
    const CScreenPage* page = m_pOwner ? m_pOwner->Page() : nullptr;
    // One row past the page lies below any cursor on it, so the next BLOCK_FROM_LAST range fails
    // both tests in ComputeRange and starts at the top of the scroll region. On a 24-row page this
    // stores row 24, while cursor rows run from 0 to 23.
    m_lastSent = page ? CURSORPOS{page->m_rows, m_pOwner->m_columns} : CURSORPOS{0, 0};
}

// The extended bit protects in every mode. The attribute tests count only in block mode, and only
// for attributes whose mask bit is set: a bold cell is protected there once SetProtectMask(1) has
// run, and stops being so after SetProtectMask(22).
bool CBlockSend::IsProtectedCell(const CScreenCell* cell) const {
    if (!cell) return false;
    if (cell->ext & EXT_PROTECTED) return true;
    if (!m_pOwner || !m_pOwner->IsBlockMode()) return false;
    if (m_flags & BLOCK_PROTECT_ALL) return true;
    const WORD a = cell->attr;
    return ((a & ATTR_REVERSE) && (m_flags & BLOCK_PROTECT_REVERSE)) ||
           ((a & ATTR_UNDERLINE) && (m_flags & BLOCK_PROTECT_UNDERLINE)) ||
           ((a & ATTR_BOLD) && (m_flags & BLOCK_PROTECT_BOLD)) ||
           ((a & ATTR_BLINK) && (m_flags & BLOCK_PROTECT_BLINK)) ||
           ((a & ATTR_INVISIBLE) && (m_flags & BLOCK_PROTECT_INVISIBLE));
}

// Looks from the given column to the end of the used cells; a negative column means the whole row.
// Unlike Cell, it allocates the row's cells first and does not clamp the row, so the caller must
// pass a valid one.
bool CBlockSend::RowHasProtected(int row, int column) const {
    CScreenRow* r = m_pOwner->Ring()->RowAt(row);
    r->AllocCells();
    const int used = std::min(r->m_used, r->m_allocated);
    for (int c = std::max(column, 0); c < used; ++c)
        if (IsProtectedCell(&r->m_pCells[c])) return true;
    return false;
}

// Codes add up over several calls, as each touches only its own bit. Code 254 protects everything
// and is undone only by code 0, which clears the whole mask but leaves the transfer modes in the
// upper bits alone. Unknown codes change nothing.
void CBlockSend::SetProtectMask(unsigned code) {
    switch (code) {
    case 0: m_flags &= ~BLOCK_PROTECT_MASK; break;
    case 1: m_flags |= BLOCK_PROTECT_BOLD; break;
    case 4: m_flags |= BLOCK_PROTECT_UNDERLINE; break;
    case 5: m_flags |= BLOCK_PROTECT_BLINK; break;
    case 7: m_flags |= BLOCK_PROTECT_REVERSE; break;
    case 8: m_flags |= BLOCK_PROTECT_INVISIBLE; break;
    case 22: m_flags &= ~BLOCK_PROTECT_BOLD; break;
    case 24: m_flags &= ~BLOCK_PROTECT_UNDERLINE; break;
    case 25: m_flags &= ~BLOCK_PROTECT_BLINK; break;
    case 27: m_flags &= ~BLOCK_PROTECT_REVERSE; break;
    case 28: m_flags &= ~BLOCK_PROTECT_INVISIBLE; break;
    case 254: m_flags |= BLOCK_PROTECT_ALL; break;
    default: break;
    }
}

// Calls must alternate. Entering twice would save the already cleared rendition over the real one,
// and leaving twice would load the zeros stored by the first leave.
void CBlockSend::SaveRendition(bool enter) {
    CScreenCell& current = m_pOwner->m_pRendition->current;
    if (enter) {
        m_savedRendition.attr = current.attr;
        m_savedRendition.ext = current.ext;
        current.attr = 0;
        current.ext = 0;
    } else {
        current.attr = m_savedRendition.attr;
        current.ext = m_savedRendition.ext;
        m_savedRendition.attr = 0;
        m_savedRendition.ext = 0;
    }
}

void CBlockSend::OrderPositions(CURSORPOS* a, CURSORPOS* b) {
    if (b->row < a->row || (b->row == a->row && b->column < a->column)) std::swap(*a, *b);
}

void CBlockSend::MarkStart() {
    // With SATM set Send ignores the selected bits, so no new start is recorded.
    if (m_flags & BLOCK_SATM) return;
    m_selectedStart = m_pOwner->Page()->m_cursor;
    m_selectedPending = 1;
}

// Clearing the pending flag first makes a second call harmless. The ends are ordered because the
// cursor may have moved to before the start, and copies are used so that the swap leaves
// m_selectedStart as it was.
void CBlockSend::FlushStart() {
    if (!m_selectedPending) return;
    m_selectedPending = 0;
    CURSORPOS a = m_selectedStart;
    CURSORPOS b = m_pOwner->Page()->m_cursor;
    OrderPositions(&a, &b);
    m_pOwner->SetExtAttrRange(&a, &b, EXT_SELECTED, true);
}

// Stores the start of a protected area, not an end; FlushEnd closes it at the cursor. Unlike
// MarkStart, it does not depend on SATM.
void CBlockSend::MarkEnd() {
    m_guardedStart = m_pOwner->Page()->m_cursor;
    m_guardedPending = 1;
}

void CBlockSend::FlushEnd() {
    if (!m_guardedPending) return;
    m_guardedPending = 0;
    CURSORPOS a = m_guardedStart;
    CURSORPOS b = m_pOwner->Page()->m_cursor;
    OrderPositions(&a, &b);
    m_pOwner->SetExtAttrRange(&a, &b, EXT_PROTECTED, true);
}

// --- Cells and the buffer --------------------------------------------------

const CScreenCell* CBlockSend::Cell(int row, int column) const {
    const CScreenPage* page = m_pOwner->Page();
    // The clamp needs a page of at least one row. Columns are not clamped: one outside the
    // allocated cells reads as a fresh cell, so callers may look past the end of a row.
    row = std::clamp(row, 0, page->m_rows - 1);
    const CScreenRow* r = m_pOwner->Ring()->RowAt(row);
    if (!r->m_pCells || column < 0 || column >= r->m_allocated) return &kFreshCell;
    return &r->m_pCells[column];
}

// Counts cells, so the last used column is one less. A row without storage gives 0, and loops that
// run to UsedLength - 1 then do nothing.
int CBlockSend::UsedLength(int row) const {
    const CScreenPage* page = m_pOwner->Page();
    row = std::clamp(row, 0, page->m_rows - 1);
    const CScreenRow* r = m_pOwner->Ring()->RowAt(row);
    return r->m_pCells ? std::min(r->m_used, r->m_allocated) : 0;
}

// A cell with no host byte goes out as a space. Blanks are counted only while compressing, so
// otherwise m_blanks stays 0 and the walkers may call DropTrailingBlanks without a test.
void CBlockSend::AppendCell(const CScreenCell* cell) {
    const char c = cell->host ? static_cast<char>(cell->host) : ' ';
    m_buffer.push_back(c);
    if (!Compressing()) return;
    if (c == ' ')
        ++m_blanks;
    else
        m_blanks = 0;
}

void CBlockSend::AppendMark(const std::string& text) {
    // Blanks before a mark are no longer trailing: a later drop must not
    // take the mark with them.
    m_buffer += text;
    m_blanks = 0;
}

void CBlockSend::DropTrailingBlanks() {
    // The minimum keeps the subtraction from wrapping to a huge size should the count ever exceed
    // the buffer.
    m_buffer.resize(m_buffer.size() - static_cast<size_t>(std::min<int>(m_blanks, static_cast<int>(m_buffer.size()))));
    m_blanks = 0;
}

bool CBlockSend::EndsWithRowTerminator() const {
    const std::string& t = m_rowTerminator;
    // An empty terminator leaves no trace in the buffer, so the answer is then true whatever was
    // sent last.
    if (t.empty()) return true;
    return m_buffer.size() >= t.size() && m_buffer.compare(m_buffer.size() - t.size(), t.size(), t) == 0;
}

void CBlockSend::Beep() { TN_SimpleBeep(); }

// --- Ranges and the cursor -------------------------------------------------

CBlockSend::RANGE CBlockSend::ComputeRange() {
    const CScreenPage* page = m_pOwner->Page();
    const CURSORPOS cursor = page->m_cursor;
    const CScrollRegion* region = page->m_pRegion;
    const int columns = m_pOwner->m_columns;
    if (m_flags & BLOCK_LINE_TRANSMIT) return {0, cursor.row, columns - 1, cursor.row};
    // The region's bottom is one past its last row. With top 0, bottom 24 and 80 columns the range
    // is left 0, top 0, right 79, bottom 23.
    if (m_flags & BLOCK_TTM) return {0, region->top, columns - 1, region->bottom - 1};
    RANGE range{0, region->top, cursor.column, cursor.row};
    // If the last sent position is not before the cursor, neither case applies and the range from
    // the top of the region stands.
    if (m_flags & BLOCK_FROM_LAST) {
        if (m_lastSent.row < cursor.row)
            range = {m_lastSent.column, m_lastSent.row, cursor.column, cursor.row};
        else if (m_lastSent.row == cursor.row && m_lastSent.column < cursor.column)
            range = {m_lastSent.column, cursor.row, cursor.column, cursor.row};
        m_lastSent = cursor;
    }
    return range;
}

// The range is a stretch of the stream, not a rectangle: left counts only on the top row and right
// only on the bottom row. From row 2, column 10 to row 4, column 5, column 70 of row 3 is inside,
// but column 6 of row 4 is not.
bool CBlockSend::IsCursorInRange(const RANGE& range) const {
    const CURSORPOS cursor = m_pOwner->Page()->m_cursor;
    if (range.top == range.bottom)
        return cursor.row == range.top && cursor.column >= range.left && cursor.column <= range.right;
    if (cursor.row > range.top && cursor.row < range.bottom) return true;
    if (cursor.row == range.top) return cursor.column >= range.left;
    if (cursor.row == range.bottom) return cursor.column <= range.right;
    return false;
}

// Puts the cursor on the first cell that is selected and unprotected. Failing that, it takes the
// first unprotected cell met on the way, which is why the search goes on after remembering one.
// The arguments give column before row, the reverse of CURSORPOS.
void CBlockSend::MoveToNextArea(int column, int row, int right, int bottom) {
    const int rows = m_pOwner->Page()->m_rows;
    int r = row, c = column;
    int limit = UsedLength(r) - 1;
    bool remembered = false;
    CURSORPOS found{r, c};
    for (;;) {
        const CScreenCell* cell = Cell(r, c);
        const bool guarded = IsProtectedCell(cell);
        if (Selected(cell) && !guarded) {
            found = {r, c};
            break;
        }
        if (!guarded && !remembered) {
            found = {r, c};
            remembered = true;
        }
        ++c;
        if (c < limit) continue;
        if (r >= bottom || r >= rows - 1) {
            if (!remembered) found = {r, c};
            break;
        }
        ++r;
        c = 0;
        limit = r == bottom ? right : UsedLength(r) - 1;
    }
    m_pOwner->SetCursorPos(found.row, found.column);
    m_pOwner->Dirty()->Flush(false);
}

// --- The transmissions -----------------------------------------------------

int CBlockSend::SendCursorArea(const RANGE& range) {
    // The cursor is copied before any move, so the tests and scans below keep working on the row
    // where the key was pressed.
    const CURSORPOS cursor = m_pOwner->Page()->m_cursor;
    const int limit = range.top == cursor.row ? range.left : 0;
    if (!IsCursorInRange(range)) {
        Beep();
        MoveToNextArea(range.left, range.top, range.right, range.bottom);
        return 0;
    }
    const CScreenCell* here = Cell(cursor.row, cursor.column);
    // Nothing is sent from a protected or unselected cell; the cursor only moves on, so that a
    // later transmit can start from an area. The protected test comes first because only that case
    // beeps.
    if (IsProtectedCell(here)) {
        Beep();
        MoveToNextArea(cursor.column, cursor.row, range.right, range.bottom);
        return 0;
    }
    if (!Selected(here)) {
        MoveToNextArea(cursor.column, cursor.row, range.right, range.bottom);
        return 0;
    }
    auto takes = [&](int c) {
        const CScreenCell* cell = Cell(cursor.row, c);
        return Selected(cell) && !IsProtectedCell(cell);
    };
    // The cursor may stand in the middle of an area, so the scan first walks back to its start.
    // With columns 5 to 12 selected, unprotected and in range, a cursor at column 8 still sends
    // all eight cells.
    int first = cursor.column;
    while (first - 1 >= limit && takes(first - 1)) --first;
    const int last = cursor.row < range.bottom ? UsedLength(cursor.row) - 1 : range.right;
    for (int c = first; c <= last && takes(c); ++c) AppendCell(Cell(cursor.row, c));
    if (Compressing()) DropTrailingBlanks();
    return Length();
}

int CBlockSend::SendCursorAreaGuarded(const RANGE& range) {
    const CURSORPOS cursor = m_pOwner->Page()->m_cursor;
    const int limit = range.top == cursor.row ? range.left : 0;
    if (!IsCursorInRange(range)) {
        Beep();
        MoveToNextArea(range.left, range.top, range.right, range.bottom);
        return 0;
    }
    const CScreenCell* here = Cell(cursor.row, cursor.column);
    if (!Selected(here)) {
        MoveToNextArea(cursor.column, cursor.row, range.right, range.bottom);
        return 0;
    }
    // The cell under the cursor decides what is sent: the run takes selected cells of the same
    // protection and stops at the first of the other kind. Unlike SendCursorArea, a protected cell
    // is therefore sent, without a beep.
    const bool kind = IsProtectedCell(here);
    auto takes = [&](int c) {
        const CScreenCell* cell = Cell(cursor.row, c);
        return Selected(cell) && IsProtectedCell(cell) == kind;
    };
    int first = cursor.column;
    while (first - 1 >= limit && takes(first - 1)) --first;
    const int last = cursor.row < range.bottom ? UsedLength(cursor.row) - 1 : range.right;
    int examined = first;
    for (int c = first; c <= last; ++c) {
        examined = c;
        if (!takes(c)) break;
        AppendCell(Cell(cursor.row, c));
    }
    if (Compressing()) DropTrailingBlanks();
    const int count = Length();
    // examined is the cell that stopped the run, or the last cell taken if the run reached the end
    // of the row. The cursor moves on only after an unprotected run, and only if that cell is
    // selected.
    if (!kind && Selected(Cell(cursor.row, examined)))
        MoveToNextArea(examined + 1, cursor.row, range.right, range.bottom);
    return count;
}

int CBlockSend::SendSelectedAreas(const RANGE& range) {
    // Kept across rows: a protected run that reaches the end of a row is closed by an RS before
    // the next cell sent, even on a later row.
    bool guardedRun = false;
    for (int r = range.top; r <= range.bottom; ++r) {
        const int first = r == range.top ? range.left : 0;
        const int end = r == range.bottom ? range.right : UsedLength(r);
        for (int c = first; c < end; ++c) {
            const CScreenCell* cell = Cell(r, c);
            if (IsProtectedCell(cell)) {
                if (Compressing()) {
                    DropTrailingBlanks();
                    // Compressing brackets a protected run, with one RS here and one before the
                    // next cell sent: AB, a protected run, then CD gives AB RS RS CD. The first is
                    // left out when nothing precedes the run in its row.
                    if (!guardedRun && !m_buffer.empty() && !EndsWithRowTerminator()) AppendMark(std::string(1, BLOCK_RS));
                }
                guardedRun = true;
                continue;
            }
            if (!Selected(cell)) continue;
            if (guardedRun) {
                AppendMark(std::string(1, BLOCK_RS));
                guardedRun = false;
            }
            AppendCell(cell);
        }
        // Blanks must go before the terminator is added, as AppendMark sets the count back to 0
        // and they would then stay.
        DropTrailingBlanks();
        AppendMark(m_rowTerminator);
    }
    AppendMark(m_blockTerminator);
    return Length();
}

int CBlockSend::SendSelectedAreasGuarded(const RANGE& range) {
    // inGuarded and inUnguarded are always opposites. Starting as unguarded keeps a transmission
    // that opens with unprotected text free of a leading RS.
    bool inGuarded = false, inUnguarded = true, skippedGuarded = false;
    const std::string rs(1, BLOCK_RS);
    auto separate = [&] {
        DropTrailingBlanks();
        // Looking at the last byte keeps one RS from following another when a skipped run has
        // already written its mark.
        if (!m_buffer.empty() && m_buffer.back() != static_cast<char>(BLOCK_RS)) AppendMark(rs);
    };
    for (int r = range.top; r <= range.bottom; ++r) {
        const int first = r == range.top ? range.left : 0;
        const int last = r == range.bottom ? range.right : UsedLength(r) - 1;
        for (int c = first; c <= last; ++c) {
            const CScreenCell* cell = Cell(r, c);
            const bool guarded = IsProtectedCell(cell);
            if (!Selected(cell)) {
                if (guarded) skippedGuarded = true;
                else if (inGuarded) {
                    inUnguarded = true;
                    inGuarded = false;
                }
                continue;
            }
            if (Compressing()) {
                // A protected run that is not selected sends no text, so its RS waits for the next
                // selected cell: AB, such a run, then CD gives AB RS CD.
                if (skippedGuarded) {
                    DropTrailingBlanks();
                    if (!inGuarded) AppendMark(rs);
                    skippedGuarded = false;
                }
                if (guarded && !inGuarded) {
                    separate();
                    inGuarded = true;
                    inUnguarded = false;
                } else if (!guarded && !inUnguarded) {
                    separate();
                    inUnguarded = true;
                    inGuarded = false;
                }
            }
            AppendCell(cell);
        }
        DropTrailingBlanks();
        AppendMark(m_rowTerminator);
    }
    AppendMark(m_blockTerminator);
    return Length();
}

int CBlockSend::SendAllUnguarded(const RANGE& range) {
    bool guardedRun = false;
    const std::string rs(1, BLOCK_RS);
    const int columns = m_pOwner->m_columns;
    for (int r = range.top; r <= range.bottom; ++r) {
        const int first = r == range.top ? range.left : 0;
        const int last = r == range.bottom ? range.right : columns - 1;
        const int used = UsedLength(r);
        for (int c = first; c <= last; ++c) {
            // Cells past the used length have no content. Uncompressed rows are padded to the
            // range's end, so a full 80-column row with 10 used, unprotected cells sends 70 blanks
            // more; compressed rows simply stop.
            if (c >= used) {
                if (!Compressing()) AppendBlank();
                continue;
            }
            const CScreenCell* cell = Cell(r, c);
            // Here only the protected bit guards; the protect mask does not.
            if (cell->ext & EXT_PROTECTED) {
                if (Compressing()) {
                    DropTrailingBlanks();
                    if (!guardedRun && !m_buffer.empty() && !EndsWithRowTerminator()) AppendMark(rs);
                }
                guardedRun = true;
                continue;
            }
            if (guardedRun) {
                AppendMark(rs);
                guardedRun = false;
            }
            AppendCell(cell);
        }
        DropTrailingBlanks();
        // A run that reaches the end of the row is closed here, before the terminator, so each row
        // starts with guardedRun false, unlike in SendSelectedAreas.
        if (guardedRun) {
            AppendMark(rs);
            guardedRun = false;
        }
        AppendMark(m_rowTerminator);
    }
    AppendMark(m_blockTerminator);
    return Length();
}

int CBlockSend::SendAll(const RANGE& range) {
    bool inGuarded = false, inUnguarded = true;
    const std::string rs(1, BLOCK_RS);
    const int columns = m_pOwner->m_columns;
    for (int r = range.top; r <= range.bottom; ++r) {
        const int first = r == range.top ? range.left : 0;
        const int last = r == range.bottom ? range.right : columns - 1;
        const int used = UsedLength(r);
        for (int c = first; c <= last; ++c) {
            if (c >= used) {
                if (!Compressing()) AppendBlank();
                continue;
            }
            const CScreenCell* cell = Cell(r, c);
            const bool guarded = IsProtectedCell(cell);
            if (Compressing()) {
                if (guarded && !inGuarded) {
                    // Dropped blanks still get their RS, even if nothing else precedes them in the
                    // row. A row opening with two blanks and a protected X sends RS X, while one
                    // opening with the X sends no RS before it.
                    if (m_blanks > 0) {
                        DropTrailingBlanks();
                        AppendMark(rs);
                    } else if (!m_buffer.empty() && !EndsWithRowTerminator()) {
                        AppendMark(rs);
                    }
                    inGuarded = true;
                    inUnguarded = false;
                } else if (!guarded && !inUnguarded) {
                    DropTrailingBlanks();
                    AppendMark(rs);
                    inUnguarded = true;
                    inGuarded = false;
                }
            }
            AppendCell(cell);
        }
        DropTrailingBlanks();
        AppendMark(m_rowTerminator);
    }
    AppendMark(m_blockTerminator);
    return Length();
}

bool CBlockSend::Send(BYTE key) {
    // Only the request goes out this time. The flag is used up and the range is not computed, so
    // m_lastSent still fits the real transmission that the next call builds.
    if (m_transmitRequest) {
        m_buffer = "\x1bS";
        m_transmitRequest = false;
        return true;
    }
    // The buffer grows to what the transmission needs: 132 columns of
    // rows, separators and terminators do not fit a fixed 3300 bytes.
    m_buffer.clear();
    m_buffer.reserve(3300);
    m_blanks = 0;
    const RANGE range = ComputeRange();
    const bool gatm = (m_flags & BLOCK_GATM) != 0;
    const bool matm = (m_flags & BLOCK_MATM) != 0;
    // SATM takes precedence over MATM, and GATM then chooses whether protected text is included.
    // The returned counts are not needed, as the caller reads Length(), which can be 0 although
    // Send returns true.
    if (m_flags & BLOCK_SATM)
        gatm ? SendAll(range) : SendAllUnguarded(range);
    else if (matm)
        gatm ? SendSelectedAreasGuarded(range) : SendSelectedAreas(range);
    else
        gatm ? SendCursorAreaGuarded(range) : SendCursorArea(range);
    if (m_flags & BLOCK_LINE_TRANSMIT) {
        const CScreenPage* page = m_pOwner->Page();
        // Read afresh, since a cursor-area walker may have moved the cursor.
        const CURSORPOS cursor = page->m_cursor;
        int row = cursor.row, column = cursor.column;
        if (m_pOwner->Modes(0) & MODE_LNM) {
            if (cursor.row != page->m_pRegion->bottom) row = cursor.row + 1;
            // The scan below stops at the last used cell, so a fully protected row leaves the
            // cursor there, and an empty row leaves it at column 0.
            const int used = UsedLength(row);
            column = 0;
            while (IsProtectedCell(Cell(row, column)) && column < used - 1) ++column;
        } else if (key == '\n') {
            column = 0;
        }
        m_pOwner->SetCursorPos(row, column);
        m_pOwner->Dirty()->Flush(false);
    }
    return true;
}
