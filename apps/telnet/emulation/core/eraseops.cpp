// Erase, fill, scroll, line and page operations and the resets of the root
// emulator.
#include <algorithm>

#include "charsets.h"
#include "emulator.h"
#include "neighbours/dbcs.h"
#include "neighbours/keyboard.h"
#include "neighbours/session.h"
#include "neighbours/settings.h"

// Both start and end are inclusive. Without ERASE_BEYOND_USED the loop stops at m_used, so a
// caller may pass an end past the row, as EraseInLine does with m_columns; with the flag, end is
// cut to the row's capacity. A row number out of range is clamped, not rejected, and so lands on
// the ring's first or last row.
void CEmulator::EraseChars(int row, int start, int end, int flags) {
    CRowRing* ring = Ring();
    row = std::clamp(row, 0, ring->m_rowCount - 1);
    CScreenRow* r = ring->RowAt(row);
    start = std::max(start, 0);
    int limit;
    if (flags & ERASE_BEYOND_USED) {
        end = std::min(end, r->Capacity() - 1);
        limit = end + 1;
    } else {
        limit = r->m_used;
    }
    for (int c = start; c <= end && c < limit; ++c) r->EraseCell(c, flags);
    if (flags & ERASE_BEYOND_USED) r->m_used = std::max(end + 1, 0);
    // ERASE_FULL drops an erased tail from the used length. Without ERASE_BEYOND_USED, m_used 50,
    // start 10 and end 80 erase cells 10 to 49 and, as 50 <= 81, m_used becomes 10; with end 20
    // the text from column 21 on must survive, so m_used stays 50.
    if ((flags & ERASE_FULL) && r->m_used <= end + 1) r->m_used = std::min(start, r->Capacity());
    if (flags & ERASE_LINESIZE) {
        r->SetLineSize(LINESIZE_SINGLE);
        r->m_width = m_columns;
    }
}

// Kinds 0 and 1 both include the cursor's own cell. The repaint rectangle has its right and bottom
// one past the last cell, unlike the inclusive end given to EraseChars.
void CEmulator::EraseInLine(int kind, int flags) {
    const int row = CursorRow();
    int start;
    switch (kind) {
    case 0:
        start = CursorColumn();
        EraseChars(row, start, m_columns, flags);
        break;
    case 1:
        start = 0;
        EraseChars(row, 0, CursorColumn(), flags);
        break;
    case 2:
        start = 0;
        EraseChars(row, 0, m_columns, flags);
        break;
    default:
        return;
    }
    PostDisplayOpRect(start, row, m_columns, row + 1, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
}

void CEmulator::EraseInDisplay(int kind, int flags) {
    const int rows = m_pPage->m_rows;
    const int row = CursorRow();
    const int column = CursorColumn();
    switch (kind) {
    case 0: {
        // The line size goes back to single just on rows that are erased whole. With the cursor at
        // column 5 the first five cells stay, so their row keeps its size.
        const int rowFlags = column == 0 ? flags | ERASE_LINESIZE : flags;
        EraseChars(row, column, m_columns, rowFlags);
        for (int r = row + 1; r < rows; ++r) EraseChars(r, 0, m_columns, flags | ERASE_LINESIZE);
        PostDisplayOpRect(column, row, m_columns, rows, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
        break;
    }
    case 1: {
        for (int r = 0; r < row; ++r) EraseChars(r, 0, m_columns, flags | ERASE_LINESIZE);
        // Erasing up to the cursor covers the whole row when the cursor is on its last column.
        // RowWidth is asked because SetLineSize can make a row narrower than m_columns.
        const int rowFlags = column == RowWidth(row) - 1 ? flags | ERASE_LINESIZE : flags;
        EraseChars(row, 0, column, rowFlags);
        PostDisplayOpRect(0, 0, m_columns, row + 1, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
        break;
    }
    case 2:
        for (int r = 0; r < rows; ++r) EraseChars(r, 0, m_columns, flags | ERASE_LINESIZE);
        PostDisplayOpRect(0, 0, m_columns, rows, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
        break;
    default:
        return;
    }
    m_pPage->m_erased = 1;
}

void CEmulator::EraseRect(int left, int top, int right, int bottom, int flags) {
    // Rows are clipped here because EraseChars clamps a bad row instead of skipping it: a
    // rectangle wholly below the page would otherwise wipe the ring's last row.
    top = std::max(top, 0);
    bottom = std::min(bottom, m_pPage->m_rows - 1);
    for (int r = top; r <= bottom; ++r) EraseChars(r, left, right, flags);
    PostDisplayOpRect(left, top, right + 1, bottom + 1, DOP_ERASE_RECT, DOP_SHAPE_STREAM);
}

// The clear goes to the current emulator when there is one, which need not be the object called.
// Erase, cursor and caret update share one target so that they stay in step.
void CEmulator::ClearScreenAndHome() {
    CEmulator* target = g_pCurrentEmulator ? g_pCurrentEmulator : this;
    target->EraseInDisplay(2, ERASE_FULL | ERASE_LINESIZE);
    target->SetCursorPos(0, 0);
    target->PostDisplayOp(DOP_CARET_UPDATE);
}

// The cell at m_pAttrCell serves as the template and loses its former content. It starts as a copy
// of the blank cell, so the fill takes over the blank's rendition.
void CEmulator::FillScreen(BYTE c) {
    *m_pAttrCell = *m_pBlank;
    m_pAttrCell->glyph = c;
    m_pAttrCell->host = c;
    Ring()->FillCells(0, 0, m_columns - 1, m_pPage->m_rows - 1, m_pAttrCell);
    // The last row now holds text and is reported as written; RescanBlink and ScrollView both go
    // no further than the page's m_highestRow.
    NoteRowWritten(m_pPage->m_rows - 1);
    PostDisplayOpRect(0, 0, m_columns, m_pPage->m_rows, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
}

// The template is a default-constructed cell, so neither m_pAttrCell nor the blank's rendition
// plays a part. The right and bottom edges are inclusive.
void CEmulator::FillRect(int left, int top, int right, int bottom, BYTE c) {
    CScreenCell cell;
    cell.glyph = c;
    cell.host = c;
    Ring()->FillCells(left, top, right, bottom, &cell);
    PostDisplayOpRect(left, top, m_columns, bottom + 1, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
}

void CEmulator::ShiftChars(int row, int column, int count, int kind, int right, const CScreenCell* fill) {
    // A right of -1 asks for the region's edge; if that comes back as 0, nothing is moved or
    // repainted.
    if (right == -1) {
        right = GetRegionRight();
        if (right == 0) return;
    }
    // A host count never exceeds what one row can hold.
    count = std::clamp(count, 0, m_capacity);
    if (kind == 2)
        Ring()->DeleteChars(row, column, count, right, fill);
    else if (kind == 3)
        Ring()->InsertChars(row, column, count, right, fill);
    PostDisplayOpRect(0, row, right, row + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CEmulator::ShiftLines(int row, int lines, int bottom, int kind) {
    lines = std::clamp(lines, 0, m_pPage->m_rows);
    if (kind == 0) {
        Ring()->DeleteLines(row, lines, bottom);
    } else {
        // Inserted lines push text down, so the highest written row moves by the same number: with
        // text down to row 9 and 3 new lines, row 12 is noted.
        NoteRowWritten(m_pPage->m_highestRow + lines);
        Ring()->InsertLines(row, lines, bottom);
    }
    PostDisplayOpRect(0, row, m_columns, m_pPage->m_rows, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// The history gets its row before the ring moves anything; afterwards row 0 would already hold the
// next line.
void CEmulator::ScrollRegion(int kind) {
    const CScrollRegion* r = Region();
    // Only a line scrolled off the top of a region that starts at row 0
    // leaves the screen; scrolling down pushes nothing into the history.
    if (r->top == 0 && kind == 0) PostToHistoryEx(0, 1, 0);
    // The region's right and bottom are one past its last cell, hence the minus ones for
    // ScrollRect. A full-width region can move whole rows, while a narrower one must leave the
    // columns beside it in place.
    const bool fullWidth = r->left == 0 && r->right >= m_pPage->m_columns;
    if (fullWidth) {
        if (kind == 0)
            Ring()->DeleteLines(r->top, 1, r->bottom);
        else
            Ring()->InsertLines(r->top, 1, r->bottom);
    } else {
        Ring()->ScrollRect(r->left, r->top, r->right - 1, r->bottom - 1, kind, 1, m_pBlank);
    }
    PostScrollRect(r->left, r->top, r->right, r->bottom, kind, 1);
}

void CEmulator::ScrollPage(int direction, int count) {
    count = std::clamp(count, 0, m_pPage->m_rows);
    PostToHistoryEx(0, count, 0);
    if (direction == 0)
        Ring()->ScrollUp(count);
    else
        Ring()->ScrollDown(count);
    PostScrollLines(direction, 1);
}

// Moves the window of shown rows over the page, keeping its height. Going down, it stops at the
// highest written row and at the page's end: with 24 rows written, rows 0 to 19 shown and n 10,
// the second limit gives 23 - 19 = 4, so rows 4 to 23 are shown. Going up, it stops at row 0.
void CEmulator::ScrollView(int kind, int n) {
    int move = 0;
    n = std::clamp(n, 0, m_pPage->m_rows);
    if (kind == 0) {
        move = std::min(n, m_pPage->m_highestRow - m_firstShownRow);
        move = std::min(move, m_pPage->m_rows - 1 - m_lastShownRow);
        move = std::max(move, 0);
        m_firstShownRow += move;
        m_lastShownRow += move;
    } else {
        move = std::min(n, m_firstShownRow);
        m_firstShownRow -= move;
        m_lastShownRow -= move;
    }
    if (move == 0) return;
    PostViewMoved(kind, move);
}

void CEmulator::SetLineSize(int finalChar) {
    struct LineSizeFinal {
        char final;
        int code;
        bool half;
    };
    static constexpr LineSizeFinal kSizes[] = {
        {'3', LINESIZE_DOUBLE_TOP, true}, {'4', LINESIZE_DOUBLE_BOTTOM, true}, {'5', LINESIZE_SINGLE, false},
        {'6', LINESIZE_DOUBLE_WIDTH, true}, {'7', LINESIZE_4, false},          {'8', LINESIZE_5, false},
    };
    CScreenRow* row = Ring()->RowAt(CursorRow());
    // A final that is not in the table leaves the row's size and width as they were.
    for (const auto& s : kSizes) {
        if (s.final == finalChar) {
            row->SetLineSize(s.code);
            row->m_width = s.half ? m_columns / 2 : m_columns;
        }
    }
    // This needs the new width. In a row cut from 80 to 40 columns, text past column 39 leaves the
    // used length and a cursor at column 50 moves to 39.
    row->m_used = std::min(row->m_used, row->m_width);
    if (CursorColumn() >= row->m_width) SetCursorPos(CursorRow(), row->m_width - 1);
    PostDisplayOpRect(0, CursorRow(), m_columns, CursorRow() + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// Restores the full width along with the size, since SetLineSize may have halved it. The used
// length that was cut then is not brought back.
void CEmulator::ResetLineSizes() {
    for (int r = 0; r < m_pPage->m_rows; ++r) {
        CScreenRow* row = Ring()->RowAt(r);
        row->SetLineSize(LINESIZE_SINGLE);
        row->m_width = m_columns;
    }
}

// The emulator, ring, page and scroll region each hold the width and must change together;
// ScrollRegion, for one, compares the region's right with the page's columns. The row capacity
// caps the result, so a capacity of 100 turns 132 into 100.
void CEmulator::ApplyColumnMode() {
    m_columns = std::min((Modes(0) & MODE_DECCOLM) ? 132 : 80, m_capacity);
    Ring()->SetColumns(m_columns, true);
    m_pPage->m_columns = m_columns;
    Region()->right = m_columns;
    Region()->fullRight = m_columns;
}

// ApplyColumnMode must run first, because the region's right edge and the tab stop width are taken
// from the m_columns it sets.
void CEmulator::ResetScreen() {
    ApplyColumnMode();
    SetCursorPos(0, 0);
    CScrollRegion* r = Region();
    r->top = 0;
    r->bottom = m_pPage->m_rows;
    r->left = 0;
    r->right = m_columns;
    m_pPage->m_pTabs->m_width = std::min(m_columns, TABSTOP_COLUMNS);
    PostScreenFormat(1);
    PostBlankCell(m_pBlank);
}

void CEmulator::ResetPages() {
    m_pPageSet->ResetAll();
    // m_pPage repeats the set's current page, so it has to be fetched again whenever the set
    // changes, as in SelectPage.
    m_pPage = m_pPageSet->Current();
}

// Page numbers count from 1: 3 selects index 2, while 0 and negative numbers select the first
// page. A number above m_count changes nothing.
void CEmulator::SelectPage(int n) {
    if (n > m_pPageSet->m_count) return;
    m_pPageSet->m_current = n <= 0 ? 0 : n - 1;
    m_pPage = m_pPageSet->Current();
    PostDisplayOp(DOP_PAGE_CHANGED);
}

// The range runs like text, not as a rectangle: from row 2, column 10 to row 4, column 5 it covers
// the end of row 2, all of row 3 and columns 0 to 5 of row 4. A null from means the page's first
// cell, a null to its last. Bits outside EXT_FLAGS_MASK are ignored.
void CEmulator::SetExtAttrRange(const CURSORPOS* from, const CURSORPOS* to, int bits, bool set) {
    const WORD mask = static_cast<WORD>(bits & EXT_FLAGS_MASK);
    const CURSORPOS a = from ? *from : CURSORPOS{0, 0};
    const CURSORPOS b = to ? *to : CURSORPOS{m_pPage->m_rows - 1, m_columns - 1};
    auto apply = [&](CScreenRow* row, int first, int last) {
        // A row may have no cells yet, so they are allocated before the bits are written.
        row->AllocCells();
        last = std::min(last, row->m_allocated - 1);
        for (int c = std::max(first, 0); c <= last; ++c) {
            WORD& ext = row->m_pCells[c].ext;
            ext = set ? static_cast<WORD>(ext | mask) : static_cast<WORD>(ext & ~mask);
        }
    };
    const int lastRow = std::min(b.row, m_pPage->m_rows - 1);
    for (int r = std::max(a.row, 0); r < lastRow; ++r) {
        CScreenRow* row = Ring()->RowAt(r);
        apply(row, r == a.row ? a.column : 0, m_columns - 1);
        row->m_used = m_columns;
    }
    if (lastRow >= 0) {
        CScreenRow* row = Ring()->RowAt(lastRow);
        apply(row, a.row == lastRow ? a.column : 0, b.column);
        // The used length grows to take in the last marked cell but never shrinks below what fits
        // the allocation: 10 becomes 20 when column 19 is marked.
        row->m_used = std::min(std::max(row->m_used, b.column + 1), row->m_allocated);
    }
}

// Derives each written row's ROW_BLINK anew from its used cells. CHistoryBuffer::AddRow copies
// these flags, and HasBlinkInRange later relies on them.
void CEmulator::RescanBlink() {
    CRowRing* ring = Ring();
    bool anyBlink = false;
    for (int r = 0; r <= m_pPage->m_highestRow && r < ring->m_rowCount; ++r) {
        CScreenRow* row = ring->RowAt(r);
        bool blink = false;
        for (int c = 0; row->m_pCells && c < std::min(row->m_used, row->m_allocated); ++c)
            if (row->m_pCells[c].attr & ATTR_BLINK) blink = true;
        if (blink) {
            row->m_flags |= ROW_BLINK;
            ring->m_blinkNote = 1;
            anyBlink = true;
        } else {
            row->m_flags &= static_cast<BYTE>(~ROW_BLINK);
        }
    }
    if (!anyBlink) {
        PostDisplayOp(DOP_BLINK_OFF);
        ring->m_blinkNote = 0;
    }
    bool anyField = false;
    for (int r = 0; r < ring->m_rowCount && !anyField; ++r) {
        CScreenRow* row = ring->RowAt(r);
        for (int c = 0; row->m_pCells && c < std::min(row->m_width, row->m_allocated); ++c)
            if (row->m_pCells[c].ext & EXT_FIELD) anyField = true;
    }
    // The field note is cleared when no row of the ring has a field cell, but a field that is
    // found does not set it.
    if (!anyField) ring->m_fieldNote = 0;
}

void CEmulator::SoftReset() {
    ResetPages();
    if (m_pCharSets) m_pCharSets->Reset();
    m_pRendition->current.attr = 0;
    m_pRendition->current.ext = 0;
    PostDisplayOp(DOP_CARET_UPDATE);
}

void CEmulator::HardReset() {
    // The screen goes to the history before ResetPages resets the pages that hold it.
    PostToHistory(0);
    ResetPages();
    m_pRendition->current.attr = 0;
    m_pRendition->current.ext = 0;
    if (m_pCharSets) m_pCharSets->Reset();
    DeleteSoftFont();
    KEYBOARD_ClearTermKeys();
    PREFERIO_ReadOptionBits();
    DWORD& w0 = Modes(0);
    DWORD& w1 = Modes(1);
    // Modes returns references, so these lines change the live words. The bits cleared here are
    // those the settings below decide; the others keep their state.
    w0 &= ~(MODE_DECCKM | MODE_DECCOLM | MODE_DECAWM | MODE_DECKPAM | MODE_DECNRCM);
    w1 &= ~(LMODE_CR_LF_RECEIVE | LMODE_CR_LF_TRANSMIT | LMODE_LOCAL_ECHO);
    if (PREFERIO_TestOption(TNOPT_132_COLUMNS)) w0 |= MODE_DECCOLM;
    if (PREFERIO_TestOption(TNOPT_LINE_WRAP)) w0 |= MODE_DECAWM;
    if (PREFERIO_TestOption(TNOPT_NRC)) w0 |= MODE_DECNRCM;
    const int keypad = EMU_GetIntSetting(EMUSET_KEYPAD_MODE);
    const int cursor = EMU_GetIntSetting(EMUSET_CURSOR_MODE);
    if (keypad == 0) w0 |= MODE_DECKPAM;
    if (cursor == 0) w0 |= MODE_DECCKM;
    if (PREFERIO_TestOption(TNOPT_ECHO)) w1 |= LMODE_LOCAL_ECHO;
    if (PREFERIO_TestOption(TNOPT_CRLF_RECEIVE)) w1 |= LMODE_CR_LF_RECEIVE;
    if (PREFERIO_TestOption(TNOPT_CRLF_TRANSMIT)) w1 |= LMODE_CR_LF_TRANSMIT;
    KEYBOARD_SetBackspaceGroup(EMU_GetIntSetting(EMUSET_BACKSPACE_MODE));
    KEYBOARD_SetKeypadGroup(keypad);
    // A cursor setting of 0 gives both MODE_DECCKM and key group 1, whereas the keypad setting is
    // passed on as it is.
    KEYBOARD_SetCursorKeyGroup(cursor == 0 ? 1 : 0);
}

// Builds word 0 from nothing and replaces it whole, unlike HardReset, which edits chosen bits.
void CEmulator::InitModes() {
    DWORD w0 = MODE_SRM | MODE_DECTCEM | MODE_DECPEX | MODE_DECANM;
    if (PREFERIO_TestOption(TNOPT_132_COLUMNS)) w0 |= MODE_DECCOLM;
    if (PREFERIO_TestOption(TNOPT_LINE_WRAP)) w0 |= MODE_DECAWM;
    if (PREFERIO_TestOption(TNOPT_NRC)) w0 |= MODE_DECNRCM;
    if (EMU_GetIntSetting(EMUSET_KEYPAD_MODE) == 0) w0 |= MODE_DECKPAM;
    if (EMU_GetIntSetting(EMUSET_CURSOR_MODE) == 0) w0 |= MODE_DECCKM;
    const DBCSSTATE* dbcs = DBCS_GetState();
    if (dbcs && dbcs->enabled &&
        (dbcs->language == DBCSLANG_JAPANESE || dbcs->language == DBCSLANG_KOREAN ||
         dbcs->language == DBCSLANG_CHINESE_SIMPLIFIED || dbcs->language == DBCSLANG_CHINESE_TRADITIONAL)) {
        w0 |= MODE_DBCS_HOST;
        // State 1 is the one in which CJisSender sends ASCII without a shift sequence first.
        DBCS_SetSendShiftState(1);
    }
    Modes(0) = w0;
    KEYBOARD_ApplyKeyModes(TN_GetMainWindow());
}
