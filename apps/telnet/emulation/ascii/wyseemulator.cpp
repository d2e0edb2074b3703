// The Wyse emulators: start-up, switch-in and reset, page memory, the
// status line, one-step cursor moves, clears, blocks and boxes, the two
// character writes and the Wyse 60's renditions and key programming.
#include "wyseemulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "asciicharsets.h"
#include "core/charsets.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/settings.h"
#include "wyseparser.h"

namespace {
// Rows of page memory that BuildPageList divides into pages. With 24 rows shown and one screen per
// page, 103 gives four pages and leaves 7 rows unused, while the long figure gives seven pages and
// leaves 1.
constexpr int kMemoryLines = 103;
constexpr int kLongMemoryLines = 169;
constexpr int kMaxColumns = 132;
// Room for a four-bit attribute code shifted left by 10, so higher bits of the code are dropped:
// code 0x4 becomes 0x1000, and code 0x1F is cut to 0x3C00.
constexpr WORD kCodeMask = 0x3C00;
// The nibble (underline, invisible, blink) and the rendition byte.
constexpr WORD kVideoMask = 0x1CFF;
// Font selector, drawn-graphics and colour bits: kept by a recolouring.
constexpr WORD kKeepMask = 0xC300;
constexpr BYTE kDc4[] = {0x14, 0};

// Erase flags for the current mode. Bit 0 is what protect mode adds to spare protected cells,
// which is why FillBlockToCursor passes a plain 2 when protected cells are to be filled too.
int PageFlags(const CAsciiEmulator* e) { return (e->m_asciiModes & AMODE_PROTECT) ? 3 : 2; }
}  // namespace

void CWyseStatusLine::CreateParser() {
    auto* parser = new CWyseStatusLineParser(this);
    UseParser(parser, parser);
}

// Start-up, switch-in, page memory.

int CWyseEmulator::StartColumns() { return PREFERIO_TestOption(TNOPT_132_COLUMNS) ? 132 : 80; }

// The window bounds are zero-based and inclusive, so 24 by 80 is stored as last row 23 and last
// column 79. Code that needs the height back computes last + 1 - first.
void CWyseEmulator::StartShownWindow(int rows, int columns) {
    m_firstShownRow = 0;
    m_firstShownColumn = 0;
    m_lastShownRow = rows - 1;
    m_lastShownColumn = columns - 1;
}

// Region bottoms are exclusive, one past the last row, unlike the bounds of the shown window. Only
// the current page and the second page, if there is one, are set here.
void CWyseEmulator::StartRegions() {
    // The regions end at row 24 whatever the row count, inside the page.
    auto start = [](CScreenPage& page) {
        page.m_pRegion->top = 0;
        page.m_pRegion->bottom = std::min(24, page.m_rows);
    };
    start(*m_pPage);
    if (m_pPageSet->m_count > 1) start(m_pPageSet->m_pPages[1]);
    Region()->marginBell = 72;
}

int CWyseEmulator::Create(CDisplayWindow* wnd) {
    const int columns = StartColumns();
    // The page set has to exist before StartRegions, which reaches through m_pPage and m_pPageSet.
    InitializeFresh(24, columns, 1, 132, wnd, TRUE, 8, 24, nullptr);
    StartShownWindow(24, columns);
    StartRegions();
    m_asciiModes |= AMODE_SCROLL_BOTTOM;
    InitPrinterEndStrings();
    Modes(1) |= LMODE_LINES_TO_HISTORY;
    return 1;
}

// Takes over from the current emulator and returns 0 if there is none or if Initialize fails. Bit
// 0 of the flags forces 24 rows; without it the row count is inherited. The column count is
// inherited either way.
int CWyseEmulator::CreateFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    const int rows = (flags & 1) ? 24 : current->m_rows;
    const int columns = current->m_columns;
    if (!Initialize(flags, rows, columns, 1, current->m_capacity, 8, 24, nullptr)) return 0;
    // Mode words shared with a TeleVideo or Wyse emulation are its modes
    // carried over; only words of its own start from the initial modes.
    if (!(flags & SHARE_MODES)) InitModes();
    StartShownWindow(rows, columns);
    StartRegions();
    m_asciiModes |= AMODE_SCROLL_BOTTOM;
    InitPrinterEndStrings();
    Modes(1) |= LMODE_LINES_TO_HISTORY;
    return 1;
}

void CWyseEmulator::CreateCharSets() {
    m_pCharSets = new CWyseCharSets(this);
    m_pCharSets->Reset();
}

void CWyseEmulator::InitModes() {
    // The base sets its initial modes first, so that autowrap is added to them and not
    // overwritten.
    CEmulator::InitModes();
    Modes(0) |= MODE_DECAWM;
}

void CWyseEmulator::InitPrinterEndStrings() {
    // sizeof counts the terminating zero, so both end strings are copied complete with their
    // terminator.
    std::memcpy(m_copyEnd, kDc4, sizeof kDc4);
    std::memcpy(m_transparentEnd, kDc4, sizeof kDc4);
}

// Describes page memory as a linked list. A positive screensPerPage gives equal pages: with 24
// rows shown, 2 makes two pages of 48 rows, and 5 asks for 120 and is cut to a single page of 103.
// Zero or less gives two unequal pages, one screen and the remainder, here 24 and 79 rows.
std::vector<PAGEDESC> CWyseEmulator::BuildPageList(int screensPerPage, int columns) const {
    // At least one row, because the page count below is found by dividing by a multiple of this
    // height.
    const int shown = std::max(m_lastShownRow + 1 - m_firstShownRow, 1);
    const int lines = (m_asciiModes & AMODE_LONG_MEMORY) ? kLongMemoryLines : kMemoryLines;
    std::vector<PAGEDESC> list;
    if (screensPerPage > 0) {
        // A screen taller than the memory still gets one page.
        const int rows = std::min(screensPerPage * shown, lines);
        list.assign(static_cast<size_t>(lines / rows), PAGEDESC{rows, columns, 132, 8, nullptr});
    } else {
        // Leaves at least one row for the second page, however tall the shown window is.
        const int first = std::min(shown, lines - 1);
        list = {PAGEDESC{first, columns, 132, 8, nullptr}, PAGEDESC{lines - first, columns, 132, 8, nullptr}};
    }
    // The links point into the vector's own storage. The list must not grow after this, and it has
    // to stay alive until the page set has been built from it. The last entry keeps its null link.
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i].next = &list[i + 1];
    return list;
}

// Run after a new page set is in place. The shown height is kept but moved to the top of the page,
// and each page gets a region from row 0 to that height, or to its own end if the page is shorter.
// A 79-row page under a 24-row window therefore has its region end at 24.
void CWyseEmulator::ApplyPageList() {
    const int shown = std::max(m_lastShownRow + 1 - m_firstShownRow, 1);
    m_firstShownRow = 0;
    m_firstShownColumn = 0;
    m_lastShownRow = shown - 1;
    m_lastShownColumn = 79;
    for (int i = 0; i < m_pPageSet->m_count; ++i) {
        CScreenPage& page = m_pPageSet->m_pPages[i];
        page.m_pRegion->top = 0;
        page.m_pRegion->bottom = std::min(shown, page.m_rows);
        page.m_pRegion->marginBell = 72;
    }
}

void CWyseEmulator::RebuildPages(int screensPerPage) {
    // The height is read before the page set is replaced and put back afterwards, so a new
    // division of memory leaves the number of shown rows as it was.
    const int shown = m_lastShownRow + 1 - m_firstShownRow;
    const std::vector<PAGEDESC> list = BuildPageList(screensPerPage, m_columns);
    SetPageSetFromList(m_pBlank, list.data());
    StartShownWindow(shown, m_columns);
    ApplyPageList();
    PostDisplayOp(DOP_INVALIDATE2);
}

// Turns memory into one page of the given length that is shown in full: page, region and window
// all end at the same row. The region is set after SetPageSet so that it belongs to the new page.
void CWyseEmulator::SetMemoryRows(int rows) {
    SetPageSet(m_pBlank, rows, 80, 1, 132, 8, 24);
    m_rows = rows;
    Region()->top = 0;
    Region()->bottom = rows;
    StartShownWindow(rows, 80);
    PostScreenFormat(1);
    PostDisplayOp(DOP_INVALIDATE2);
}

// The part of a hard reset that both models share. It sets the counts for a single 24-row screen
// but builds no pages; the caller does that with the column count returned here.
int CWyseEmulator::ResetToOneScreen() {
    CAsciiEmulator::HardReset();
    m_rows = 24;
    m_shownRows = 24;
    m_pages = 1;
    return StartColumns();
}

// Status line.

void CWyseEmulator::StatusLineFromSetting(bool deleteOnZero) {
    // Only the low byte of the setting counts. 1 shows the line, 0 deletes it when the caller
    // allows, and other values leave it alone. Create passes false on a fresh start; switch-in and
    // reset pass true, as a line may already be there.
    const int kind = EMU_GetIntSetting(EMUSET_TOP_STATUS_LINE) & 0xFF;
    if (kind == 1)
        ShowStatusLine();
    else if (kind == 0 && deleteOnZero)
        DeleteStatusLine();
}

void CWyseEmulator::SetStatusLineDisplay() {
    // Differs from StatusLineFromSetting in that 2 removes the line as well. The checks on
    // m_pStatusLine make a repeated call with an unchanged setting do nothing.
    const int kind = EMU_GetIntSetting(EMUSET_TOP_STATUS_LINE) & 0xFF;
    if (m_pStatusLine && (kind == 0 || kind == 2))
        DeleteStatusLine();
    else if (!m_pStatusLine && kind == 1)
        ShowStatusLine();
}

void CWyseEmulator::Set132Columns() {
    CAsciiEmulator::Set132Columns();
    // The status line is a separate object, so a width change of the page has to be passed on to
    // it; the same holds for the switch to 80 columns.
    if (m_pStatusLine) m_pStatusLine->Set132Columns();
}

void CWyseEmulator::Set80Columns() {
    CAsciiEmulator::Set80Columns();
    if (m_pStatusLine) m_pStatusLine->Set80Columns();
}

// Reports.

void CWyseEmulator::ReportCursorPosition(bool decimal, bool withPage) {
    // Positions are held from zero. Row 4, column 9 is reported as 5R10C in decimal form;
    // otherwise each is offset by 32 and sent as one character, giving a dollar sign, a closing
    // parenthesis and a carriage return. The decimal form takes precedence over withPage.
    const int row = CursorRow();
    const int column = CursorColumn();
    char text[40];
    if (decimal)
        std::snprintf(text, sizeof text, "%dR%dC", row + 1, column + 1);
    else if (withPage)
        std::snprintf(text, sizeof text, "%d%c%c\r", m_pPageSet->m_current, row + 32, column + 32);
    else
        std::snprintf(text, sizeof text, "%c%c\r", row + 32, column + 32);
    SendString(text);
}

// Pages and cursor moves.

void CWyseEmulator::NextPage() {
    CAsciiEmulator::NextPage();
    SetCursorPos(CursorRow(), CursorColumn());
    PostDisplayOp(DOP_INVALIDATE2);
}

void CWyseEmulator::PrevPage() {
    CAsciiEmulator::PrevPage();
    SetCursorPos(CursorRow(), CursorColumn());
    PostDisplayOp(DOP_INVALIDATE2);
}

// Last step of the cursor moves. A target inside the region is set directly. One outside it is
// reached by scrolling the window over the unlocked rows between, upwards or downwards as the
// target lies.
void CWyseEmulator::MoveToCandidate(CURSORPOS p, bool flush) {
    if (p.row >= Region()->top && p.row < Region()->bottom) {
        if (flush) Dirty()->Flush(false);
        SetCursorPos(p.row, p.column);
        return;
    }
    const int row = CursorRow();
    ScrollShownWindow(p.row < row ? 1 : 0, CountUnlockedRows(row, p.row), false);
    // The scroll may not have brought the cursor to the target row, for example when it could not
    // go the full distance, so the column is set only if the rows agree.
    if (CursorRow() == p.row) SetCursorPos(p.row, p.column);
}

// Moves one row whatever the argument says. In protect mode the search for an unprotected position
// starts in the row above, with the column clipped to that row's width. If nothing lies above, the
// window goes to the end of the page and the search starts again from the bottom.
void CWyseEmulator::CursorUpN(int) {
    const int rows = m_pPage->m_rows;
    const int r = CursorRow();
    const int c = CursorColumn();
    CURSORPOS p = kNoPos;
    if (ProtectMode()) {
        if (r > 0) p = FindPrevUnprotected(r - 1, std::min(c, RowWidth(r - 1) - 1));
        if (p.row < 0) {
            ScrollShownWindow(0, rows, false);
            p = FindPrevUnprotected(rows - 1, std::min(c, RowWidth(rows - 1) - 1));
        }
    } else {
        p = RowStepUp(r, c);
        if (p.row < 0) {
            ScrollShownWindow(0, rows, false);
            // Starts one past the last row, so that the last row itself is the first candidate: on
            // a 24-row page the step is taken from row 24.
            p = RowStepUp(rows, c);
        }
    }
    if (p.row >= 0) MoveToCandidate(p, true);
}

// Moves one row whatever the argument says. At the end of the page the outcome depends on the
// modes: go to the first row at column 0, scroll by one line, or go back to the top in the same
// column.
void CWyseEmulator::CursorDownN(int) {
    const int rows = m_pPage->m_rows;
    const int r = CursorRow();
    const int c = CursorColumn();
    CURSORPOS p = kNoPos;
    if (ProtectMode()) {
        if (r < rows - 1) p = FindNextUnprotected(r + 1, std::min(c, RowWidth(r + 1) - 1));
    } else {
        p = RowStepDown(r, c);
    }
    if (p.row < 0 && (m_asciiModes & AMODE_SCROLL_BOTTOM)) {
        if (m_asciiModes & AMODE_PAGE_WRAP) {
            // Row -1 lies just above the page, which makes row 0 the first candidate. Page wrap is
            // tested before scrolling, so with both modes set the page does not scroll.
            p = RowStepDown(-1, 0);
        } else if (!ProtectMode()) {
            // The page scrolls by a line and the field attributes carry on
            // into the rows that moved.
            ScrollShownWindow(0, 1, true);
            // Read after the scroll, since that is the row whose cells now need the attribute in
            // force before them. Row 0 is treated the same way because its predecessor may have
            // changed too.
            const int row = CursorRow();
            CScreenCell cell;
            if (GetPrecedingCell(&cell, row, 0)) PropagateFieldAttribute(row, 0, cell);
            if (GetPrecedingCell(&cell, 0, 0)) PropagateFieldAttribute(0, 0, cell);
            return;
        }
    }
    // Reached without scroll mode, or in protect mode without page wrap. The window goes back to
    // the top even when no position is found, and the cursor move is then skipped.
    if (p.row < 0) {
        p = ProtectMode() ? FindNextUnprotected(0, c) : RowStepDown(-1, c);
        ScrollShownWindow(1, rows, false);
        if (p.row < 0) return;
    }
    MoveToCandidate(p, true);
}

// The last position the cursor may take on the current page, with a negative row if there is none.
// Outside protect mode the step asks for column 131 and the result is then cut to the real row, so
// an 80-column row gives 79.
CURSORPOS CWyseEmulator::LastPosition() {
    const int last = m_pPage->m_rows - 1;
    if (ProtectMode()) return FindPrevUnprotected(last, RowWidth(last) - 1);
    CURSORPOS p = RowStepUp(m_pPage->m_rows, kMaxColumns - 1);
    if (p.row >= 0) p.column = RowWidth(p.row) - 1;
    return p;
}

// Moves one position left, and from column 0 to the end of the row above. In protect mode the
// search runs backwards over protected cells and may cross several rows.
void CWyseEmulator::CursorLeftN(int) {
    const int r = CursorRow();
    const int c = CursorColumn();
    CURSORPOS p;
    if (ProtectMode()) {
        p = FindPrevUnprotected(r, c - 1);
    } else if (c > 0) {
        p = {r, c - 1};
    } else {
        p = RowStepUp(r, kMaxColumns - 1);
        if (p.row >= 0) p.column = RowWidth(p.row) - 1;
    }
    if (p.row < 0) {
        // Leaving the first position with page wrap goes to the previous
        // page; the target is the last position of the page then current.
        if (m_asciiModes & AMODE_PAGE_WRAP) PrevPage();
        p = LastPosition();
        ScrollShownWindow(0, m_pPage->m_rows, false);
        if (p.row < 0) return;
    }
    MoveToCandidate(p, false);
}

// The window returns to the top of the page before the cursor is placed. Outside protect mode the
// target is simply the start of the region; in protect mode it is the first unprotected position
// from there on.
void CWyseEmulator::Home() {
    ScrollShownWindow(1, m_pPage->m_rows, false);
    const CScrollRegion* region = Region();
    if (!ProtectMode()) {
        SetCursorPos(region->top, 0);
        return;
    }
    const int last = region->bottom - 1;
    // The cursor waits on the region's last row, so that a target below the region can be reached
    // by scrolling the unlocked rows between the two. If the page has no unprotected position, the
    // cursor stays here.
    SetCursorPos(last, 0);
    const CURSORPOS p = FindNextUnprotected(region->top, 0);
    if (p.row < 0) return;
    if (p.row >= region->top && p.row < region->bottom) {
        SetCursorPos(p.row, p.column);
        return;
    }
    SetCursorPos(last, p.column);
    ScrollShownWindow(0, CountUnlockedRows(last, p.row), false);
}

void CWyseEmulator::NewLine() {
    Dirty()->Flush(false);
    // CursorDownN carries its starting column along, so the return to column 0 has to come first.
    SetCursorPos(CursorRow(), 0);
    CursorDownN(1);
}

void CWyseEmulator::ReverseLineFeed() {
    // A line is inserted only when the window already shows the page's first row. With rows above
    // the window, the step up can bring them into view.
    if (CursorRow() == Region()->top && m_firstShownRow == 0)
        InsertLines(1, AFILL_LINE);
    else
        CursorUpN(1);
}

// Clears, blocks and boxes.

void CWyseEmulator::ClearPage(int fill) {
    // In protect mode the flags spare protected cells; otherwise the whole page is erased. The
    // modes stay as they are, in contrast to ClearPageAndModes.
    EraseInPage(fill, ProtectMode() ? 3 : 6, 2);
    SetCursorPos(Region()->top, 0);
}

void CWyseEmulator::ClearPageAndModes(int fill) {
    // Erases with the unprotected flags whatever the mode, so protected cells go as well. Insert,
    // protect and write-protect modes are then switched off, and the indicators are refreshed only
    // once all three have changed.
    EraseInPage(fill, 6, 2);
    Modes(0) &= ~MODE_IRM;
    m_asciiModes &= ~AMODE_PROTECT;
    m_writeProtectMode = 0;
    UpdateStatusIndicators();
    SetCursorPos(Region()->top, 0);
}

void CWyseEmulator::ClearToEndOfPage(int fill) { EraseInPage(fill, ProtectMode() ? 3 : 6, 0); }

// The same range as ClearToEndOfPage with bit 1 left out of the flags: 1 for 3 and 4 for 6. The
// two clears to the end of the line differ in that bit too.
void CWyseEmulator::ClearCharsToEndOfPage(int fill) { EraseInPage(fill, ProtectMode() ? 1 : 4, 0); }

// Returns the column after the last one to clear. With the cursor at 10 and a protected cell at 40
// in protect mode, the result is 40 and columns 10 to 39 are cleared. Without such a stop it is
// the row width, but at least one past the cursor.
int CWyseEmulator::LineClearEnd(bool stopAtField) {
    const int r = CursorRow();
    const int c = CursorColumn();
    const int field = stopAtField && ProtectMode() ? FindProtectedInRow(r, c) : -1;
    return field >= 0 ? field : std::max(RowWidth(r), c + 1);
}

void CWyseEmulator::ClearToEndOfLine(int fill, bool stopAtField) {
    const int r = CursorRow();
    EraseCells(r, CursorColumn(), LineClearEnd(stopAtField), fill, PageFlags(this));
    // Repaints down to the bottom of the window and not just this row, as ClearCharsToEndOfLine
    // does. The larger bound also covers a cursor row below the shown window.
    PostDisplayOpRect(0, r, m_columns, std::max(m_lastShownRow + 1, r + 1), DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CWyseEmulator::ClearCharsToEndOfLine(int fill, bool stopAtField) {
    const int r = CursorRow();
    EraseCells(r, CursorColumn(), LineClearEnd(stopAtField), fill, ProtectMode() ? 1 : 0);
    PostDisplayOpRect(0, r, m_columns, r + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CWyseEmulator::FillBlockToCursor(int fill, int row, int column, bool protectedToo) {
    const int r = CursorRow();
    const int c = CursorColumn();
    // The given corner may lie on any side of the cursor; taking minimum and maximum puts the
    // edges in order.
    EraseRect(std::min(c, column), std::min(r, row), std::max(c, column), std::max(r, row), fill,
              protectedToo ? 2 : PageFlags(this));
}

void CWyseEmulator::DrawBoxToCursor(int row, int column) {
    // Corners are clipped to the page, so the far edges are drawn.
    row = std::clamp(row, 0, m_pPage->m_rows - 1);
    column = std::clamp(column, 0, std::min(m_capacity, kMaxColumns) - 1);
    const int r = CursorRow();
    const int c = CursorColumn();
    CharSets()->Designate(1, CSET_WYSE_BLOCK);
    DrawBoxRect(std::min(c, column), std::min(r, row), std::max(c, column), std::max(r, row), false);
}

void CWyseEmulator::DrawBoxSized(int width, int height) {
    // The size is an offset to the opposite corner, which DrawBoxToCursor then clips: from row 20
    // of a 24-row page, a height of 10 asks for row 30 and gets row 23.
    DrawBoxToCursor(CursorRow() + height, CursorColumn() + width);
}

// Graphics and characters.

void CWyseEmulator::GraphicsOn() {
    // Graphics work by exchanging the set in G1 while GL points to it. GraphicsOff puts ASCII in
    // the same place and leaves GL on G1.
    m_pCharSets->Designate(1, CSET_WYSE_LINE);
    m_pCharSets->m_gl = 1;
}

void CWyseEmulator::GraphicsOff() {
    m_pCharSets->Designate(1, CSET_ASCII);
    m_pCharSets->m_gl = 1;
}

void CWyseEmulator::PutGraphicsChar(BYTE c) {
    GraphicsOn();
    PutDisplayChar(c, 1);
    GraphicsOff();
}

void CWyseEmulator::SetKeyGroup128(int on) { KEYBOARD_SetGroup128(on ? 1 : 0); }

// Makes room in insert mode and returns the last column that changed, for the dirty range. With 40
// cells used after the shift and a write at 10 that is 39; without insert mode it is the written
// column alone.
int CWyseEmulator::InsertForWrite(CScreenRow* rw, int column) {
    if (!(Modes(0) & MODE_IRM)) return column;
    rw->ShiftCells(column, 1, -1, false);
    return std::max(rw->m_used - 1, column);
}

void CWyseEmulator::EndWrite(int row, int column, int lastChanged, bool advanceAfter) {
    NoteRowWritten(row);
    // The margin counts columns from one, so a setting of 72 rings when column index 71 is
    // written.
    if ((m_asciiModes & AMODE_MARGIN_BELL) && Region()->marginBell == column + 1) PostDisplayOp(DOP_BELL);
    AddDirty(lastChanged, row, column);
    const int wrapped = advanceAfter ? AdvanceCursor(false) : 0;
    // An insert shifts the rest of the row and a wrap leaves it, so pending changes are flushed at
    // once in both cases; plain writes go on collecting.
    if ((Modes(0) & MODE_IRM) || wrapped) Dirty()->Flush(false);
}

void CWyseEmulator::PutDisplayChar(BYTE ch, int) {
    // A protected cell under the cursor in protect mode: the character goes
    // where the advance takes the cursor, and the cursor stays there.
    bool advanceAfter;
    const CURSORPOS at = BeginCharacterWrite(&advanceAfter);
    const int row = at.row;
    const int column = at.column;
    CScreenRow* rw = Ring()->RowAt(row);
    const int lastChanged = InsertForWrite(rw, column);
    CScreenCell* old = rw->CellAt(column);
    if (!old) return;
    // The field start; without field attributes on the page the normal
    // attribute stands for it.
    const bool fields = Ring()->m_fieldNote != 0;
    // Row 0 counts as a field start that was found. On a page without field attributes no search
    // is made, and the tests of fp.row below then use the normal attribute in fa.
    CURSORPOS fp{0, 0};
    CScreenCell fa = m_normalAttr;
    bool searched = false;
    // Writing over a field attribute outside protect mode removes the field, and the cells that
    // follow take the attributes of the field before it. While m_writtenSinceAttribute is still
    // zero the mark is left in place, so the first character after that keeps the field.
    if ((old->ext & EXT_FIELD) && !ProtectMode() && m_writtenSinceAttribute) {
        old->ext &= ~(EXT_PROTECTED | EXT_FIELD);
        if (fields) {
            FindFieldStart(&fp, &fa, row, column);
            searched = true;
            PropagateFieldAttribute(row, column, fp.row >= 0 ? fa : *old);
        }
    }
    m_writtenSinceAttribute = 1;
    if (fields && !searched) FindFieldStart(&fp, &fa, row, column);
    // Starts from the old cell, so the character takes on the attributes already at this position;
    // the Wyse 60 builds its cells from the current rendition instead.
    CScreenCell cell{static_cast<WORD>(old->attr & ~ATTR_BLANKED), old->glyph, old->host, old->ext};
    const CScreenCell& wp = m_writeProtectAttr;
    if (m_writeProtectMode) {
        cell.attr |= wp.attr & ATTR_FIELD_MASK;
        cell.ext |= wp.ext & EXT_FLAGS_MASK;
        // Reverse on reverse cancels out: if both the field and the write-protect attribute are
        // reversed, the character is shown normally and still stands out from its field.
        if (fp.row >= 0 && (fa.attr & ATTR_REVERSE) && (wp.attr & ATTR_REVERSE)) cell.attr &= ~ATTR_REVERSE;
    } else {
        if (cell.attr & 0x0004) {
            cell.attr &= ~(wp.attr & ATTR_FIELD_MASK);
            cell.ext &= ~(wp.ext & EXT_FLAGS_MASK);
        }
        // Outside write-protect mode, reverse comes from the field start alone and not from what
        // the cell held before.
        cell.attr &= ~ATTR_REVERSE;
        if (fp.row >= 0) cell.attr |= fa.attr & ATTR_REVERSE;
    }
    cell.host = ch;
    CharSets()->MapChar(&cell);
    Ring()->SetCell(cell, row, column);
    EndWrite(row, column, lastChanged, advanceAfter);
}

int CWyseEmulator::PutTextRun(const BYTE* text, int count) {
    // Without field attributes on the page the normal attribute stands for
    // the field start of every cell; with them, character by character.
    if (Ring()->m_fieldNote) return 0;
    return PutFieldRun(text, count, false, &m_normalAttr);
}

// The Wyse 50.

void CWyse50Emulator::StartModes() {
    // The two models start with different attribute schemes: here AMODE_ATTR_SPACE is set and
    // AMODE_CHAR_ATTRS cleared, while the Wyse 60 sets the latter.
    m_asciiModes |= AMODE_ATTR_SPACE | AMODE_ATTR_SPAN;
    m_asciiModes &= ~(AMODE_CHAR_ATTRS | AMODE_ATTR_ROW_END | AMODE_ANSWERBACK);
}

int CWyse50Emulator::Create(CDisplayWindow* wnd) {
    CWyseEmulator::Create(wnd);
    StatusLineFromSetting(false);
    InitModes();
    StartModes();
    return 1;
}

int CWyse50Emulator::CreateFromCurrent(DWORD flags) {
    if (!CWyseEmulator::CreateFromCurrent(flags)) return 0;
    StatusLineFromSetting(true);
    StartModes();
    return 1;
}

void CWyse50Emulator::CreateParser() {
    auto* parser = new CWyse50Parser(this);
    UseParser(parser, parser);
}

// The base reset comes first and the page set is rebuilt before the window and regions, which
// describe it. The start-up modes are put back last.
void CWyse50Emulator::HardReset() {
    const int columns = ResetToOneScreen();
    SetPageSet(m_pBlank, 24, columns, 1, m_capacity, m_tabInterval, 24);
    StatusLineFromSetting(true);
    StartShownWindow(24, m_columns);
    StartRegions();
    m_asciiModes |= AMODE_SCROLL_BOTTOM;
    InitPrinterEndStrings();
    StartModes();
}

void CWyse50Emulator::SetWriteProtectAttribute(int code, int byte, bool reset) {
    CAsciiEmulator::SetWriteProtectAttribute(code, byte, reset);
    ApplyProtectAttribute();
}

bool CWyse50Emulator::GetPrecedingCell(CScreenCell* out, int row, int column) {
    // This override has no failing case, so both propagation steps in CursorDownN take place on
    // this model, with the normal attribute where nothing precedes the cell.
    if (CAsciiEmulator::GetPrecedingCell(out, row, column)) return true;
    *out = m_normalAttr;
    return true;
}

void CWyse50Emulator::FindFieldStart(CURSORPOS* pos, CScreenCell* out, int row, int column) {
    // With the fallback below, the row handed back is never negative, so PutDisplayChar finds a
    // governing attribute for every cell on this model.
    CAsciiEmulator::FindFieldStart(pos, out, row, column);
    if (pos->row >= 0) return;
    // No field attribute before the position: the normal attribute governs
    // it, as a field start at the page's origin.
    *pos = {0, 0};
    *out = m_normalAttr;
}

void CWyse50Emulator::FillCursorColumn(int fill, bool force) {
    // Locked rows block the whole fill, not just their own cells, unless it is forced.
    if (LockedRows() && !force) return;
    EraseColumn(fill, PageFlags(this), 0);
    // The erased column may have held field attributes, so the cells they governed have to be
    // worked out again.
    RecomputeFieldAttributes();
}

// The Wyse 60.

int CWyse60Emulator::StartPages(bool fresh, CDisplayWindow* wnd, DWORD flags) {
    // Common path of a fresh start and a switch-in. A switch-in without a current emulator fails
    // here, before anything has been changed.
    CEmulator* current = g_pCurrentEmulator;
    if (!fresh && !current) return 0;
    const int columns = StartColumns();
    // BuildPageList takes the screen height from the shown window, so the window has to be set
    // before the list is made. It is set again after initialization because ApplyPageList reads
    // the height too.
    StartShownWindow(24, columns);
    const std::vector<PAGEDESC> list = BuildPageList(1, columns);
    if (fresh) {
        InitializeFresh(24, columns, 1, 132, wnd, TRUE, 8, 24, list.data());
        InitModes();
    } else if (!Initialize(flags, 24, current->m_columns, 1, current->m_capacity, 8, 24, list.data())) {
        return 0;
    }
    StartShownWindow(24, columns);
    ApplyPageList();
    m_asciiModes |= AMODE_SCROLL_BOTTOM;
    InitPrinterEndStrings();
    StatusLineFromSetting(!fresh);
    Modes(1) |= LMODE_LINES_TO_HISTORY;
    StartSetsAndModes();
    return 1;
}

void CWyse60Emulator::StartSetsAndModes() {
    CCharSets* sets = CharSets();
    sets->Designate(0, CSET_CONTROL_SYMBOLS);
    sets->Designate(1, CSET_ASCII);
    sets->Designate(2, CSET_WYSE_PC_HIGH);
    sets->Designate(3, CSET_ASCII);
    // GL starts on G0 and the secondary set is G2. Both numbers must be stored before
    // InvokePrimarySet, which reads m_primarySet.
    m_primarySet = 0;
    m_secondarySet = 2;
    InvokePrimarySet();
    m_asciiModes &= ~AMODE_ATTR_ROW_END;
    m_asciiModes |= AMODE_ATTR_SPAN | AMODE_CHAR_ATTRS | AMODE_ANSWERBACK;
}

int CWyse60Emulator::Create(CDisplayWindow* wnd) { return StartPages(true, wnd, 0); }

int CWyse60Emulator::CreateFromCurrent(DWORD flags) { return StartPages(false, nullptr, flags); }

void CWyse60Emulator::CreateParser() {
    auto* parser = new CWyse60Parser(this);
    UseParser(parser, parser);
}

void CWyse60Emulator::HardReset() {
    const int columns = ResetToOneScreen();
    // As at start-up, the window comes before the page list that is computed from it, and once
    // more after the page set has been replaced.
    StartShownWindow(24, columns);
    const std::vector<PAGEDESC> list = BuildPageList(1, columns);
    SetPageSetFromList(m_pBlank, list.data());
    StartShownWindow(24, columns);
    ApplyPageList();
    StatusLineFromSetting(true);
    StartSetsAndModes();
}

// The mask keeps the index within the four sets G0 to G3; the secondary set is treated alike.
void CWyse60Emulator::InvokePrimarySet() { CharSets()->m_gl = m_primarySet & 3; }
void CWyse60Emulator::InvokeSecondarySet() { CharSets()->m_gl = m_secondarySet & 3; }

// The base fills the attribute cell, then write-protect mode adds its bits to it. They are only
// ever added, so the current rendition shows through. PutDisplayChar and PutTextRun both get their
// attributes this way.
void CWyse60Emulator::ApplyRendition(int row, int column) {
    CEmulator::ApplyRendition(row, column);
    if (m_writeProtectMode) {
        m_pAttrCell->attr |= m_writeProtectAttr.attr;
        m_pAttrCell->ext |= m_writeProtectAttr.ext;
    }
}

void CWyse60Emulator::GraphicsOn() {
    CCharSets* sets = CharSets();
    // A second call must not save again: the saved state would then be the graphics state itself,
    // and GraphicsOff would restore line drawing.
    if (sets->m_g[sets->m_gl & 3] == CSET_WYSE_LINE) return;
    sets->Save();
    sets->Designate(1, CSET_WYSE_LINE);
    sets->m_gl = 1;
}

void CWyse60Emulator::GraphicsOff() { CharSets()->Restore(); }

void CWyse60Emulator::PutDisplayChar(BYTE ch, int) {
    // As on the Wyse 50: a protected cell under the cursor in protect mode
    // sends the character to the next unprotected position.
    bool advanceAfter;
    const CURSORPOS at = BeginCharacterWrite(&advanceAfter);
    const int row = at.row;
    const int column = at.column;
    const int lastChanged = InsertForWrite(Ring()->RowAt(row), column);
    ApplyRendition(row, column);
    CScreenCell cell = *m_pAttrCell;
    cell.host = ch;
    CharSets()->MapChar(&cell);
    PutRenditionCell(cell, row, column);
    m_pPage->m_erased = 0;
    EndWrite(row, column, lastChanged, advanceAfter);
}

void CWyse60Emulator::PutRenditionCell(const CScreenCell& cell, int row, int column) {
    // The first blinking cell of the page tells the window blinking text
    // exists.
    if ((cell.attr & ATTR_BLINK) && !Ring()->m_blinkNote) {
        Ring()->m_blinkNote = 1;
        PostDisplayOp(DOP_BLINK_ON);
    }
    Ring()->SetCell(cell, row, column);
}

int CWyse60Emulator::PutTextRun(const BYTE* text, int count) {
    // Returns how many bytes were taken, which may be fewer than offered: 100 bytes with room for
    // 30 give 30. With no room it returns 0 and nothing is written.
    const int room = std::min(RunRoom(), count);
    if (room <= 0) return 0;
    const int row = CursorRow();
    const int column = CursorColumn();
    const BYTE* table = KEYBOARD_GetHostToWinTable();
    *m_pAttrCell = CScreenCell{0, ' ', 0, 0};
    // The rendition is worked out once, at the first cell, and copied for each character of the
    // run.
    ApplyRendition(row, column);
    const CScreenCell rendition = *m_pAttrCell;
    for (int n = 0; n < room; ++n) {
        CScreenCell cell = rendition;
        cell.host = RunByte(text[n], table);
        CharSets()->MapChar(&cell);
        PutRenditionCell(cell, row, column + n);
    }
    m_pPage->m_erased = 0;
    EndTextRun(column, room);
    return room;
}

void CWyse60Emulator::SetVideoAttribute(int code, int byte) {
    WORD& attr = m_pRendition->current.attr;
    // Replaces only the field bits of the current rendition. Code 5 contributes 0x1400, and the
    // rendition bits of the second argument are added to it.
    attr = static_cast<WORD>((attr & ~ATTR_FIELD_MASK) | ((code << 10) & kCodeMask) | (byte & ATTR_RENDITION));
    const CScreenCell* under = CellAt(CursorRow(), CursorColumn());
    // With character attributes the change applies only to text written later. Otherwise existing
    // cells are recoloured as well, provided the cursor is on an unprotected cell.
    if (!under || (under->ext & EXT_PROTECTED) || (m_asciiModes & AMODE_CHAR_ATTRS)) return;
    // RecolourRun changes cells directly and not through PutRenditionCell, so the blink notice has
    // to be given here.
    if (code & 0x4) {
        PostDisplayOp(DOP_BLINK_ON);
        Ring()->m_blinkNote = 1;
    }
    if (under->ext & EXT_FIELD) Ring()->m_fieldNote = 1;
    RecolourRun(static_cast<WORD>(code), static_cast<WORD>(byte));
}

// Recolours the run of cells that look like the one under the cursor, from there to the first
// unprotected cell with other video bits. If cells 10 to 19 match and 20 differs, 10 to 19 change.
// The cell under the cursor must exist, which SetVideoAttribute has checked.
void CWyse60Emulator::RecolourRun(WORD code, WORD byte) {
    const int row0 = CursorRow();
    const int column0 = CursorColumn();
    // Taken before the loop, because the first cell recoloured is the one it is read from.
    const WORD match = CellAt(row0, column0)->attr & kVideoMask;
    const WORD bits = static_cast<WORD>(((code << 10) & kCodeMask) | (byte & ATTR_RENDITION));
    int last = row0;
    bool stopped = false;
    for (int r = row0; r < m_pPage->m_rows && !stopped; ++r) {
        // Locked rows are passed over without ending the run; protected cells inside a row are
        // treated in the same way.
        if (r != row0 && RowLocked(r)) continue;
        last = r;
        CScreenRow* rw = Ring()->RowAt(r);
        // A row may not have its cells yet, so they are allocated before m_pCells is used, and the
        // end is also bounded by what was allocated.
        rw->AllocCells();
        const int end = std::min({rw->m_width, rw->m_allocated, kMaxColumns});
        for (int c = r == row0 ? column0 : 0; c < end; ++c) {
            CScreenCell& cell = rw->m_pCells[c];
            if (cell.ext & EXT_PROTECTED) continue;
            if ((cell.attr & kVideoMask) != match) {
                stopped = true;
                break;
            }
            cell.attr = static_cast<WORD>((cell.attr & kKeepMask) | bits);
        }
        // Without spanning attributes the run ends with the cursor's row even if no differing cell
        // was met.
        if (!(m_asciiModes & AMODE_ATTR_SPAN)) break;
    }
    NoteRowWritten(last);
    PostDisplayOpRect(0, row0, m_columns, last + 1, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

// Gives every cell in unlocked rows the normal attribute, with the write-protect bits added for
// protected cells. Bits outside the field mask are kept, as are the characters.
void CWyse60Emulator::ApplyNormalAttribute() {
    const WORD normal = m_normalAttr.attr & ATTR_FIELD_MASK;
    const WORD protectedBits = static_cast<WORD>(normal | (m_writeProtectAttr.attr & ATTR_FIELD_MASK));
    for (int r = 0; r < m_pPage->m_rows; ++r) {
        if (RowLocked(r)) continue;
        CScreenRow* rw = Ring()->RowAt(r);
        rw->AllocCells();
        const int end = std::min({rw->m_width, rw->m_allocated, kMaxColumns});
        for (int c = 0; c < end; ++c) {
            CScreenCell& cell = rw->m_pCells[c];
            const WORD bits = (cell.ext & EXT_PROTECTED) ? protectedBits : normal;
            cell.attr = static_cast<WORD>((cell.attr & ~ATTR_FIELD_MASK) | bits);
        }
    }
    PostDisplayOpRect(0, 0, m_columns, m_pPage->m_rows, DOP_PAINT_RECT, DOP_SHAPE_RECT);
}

void CWyse60Emulator::FillCursorColumn(int fill, bool force) {
    // The same guard as on the Wyse 50, but no recomputation of field attributes follows here.
    if (LockedRows() && !force) return;
    EraseColumn(fill, PageFlags(this), 2);
}

namespace {
// The editing keys a Wyse 60 host may program: either code of a pair names
// the unshifted key when the definition is unshifted, the shifted one
// otherwise.
struct EditKey {
    BYTE unshifted, shifted;
    const char* name;
    const char* shiftedName;
};
constexpr EditKey kEditKeys[] = {
    {' ', '%', "Escape", "ShEscape"}, {'!', '&', "Tab", "BackTab"},      {0x22, 0x27, "BackSpace", "ShBackSpace"},
    {'$', ')', "Enter", "ShEnter"},   {'*', '/', "Home", "ShHome"},      {'+', '0', "Up", "ShUp"},
    {',', '1', "Down", "ShDown"},     {'-', '2', "Left", "ShLeft"},      {'.', '3', "Right", "ShRight"},
    {'s', '4', "KpEnter", "ShKpEnter"}, {'5', '6', "Del", "ShDel"},      {':', ';', "PageNext", "PagePrev"},
    {'R', 'X', "Print", "Send"},      {'q', 'p', "Insert", "Replace"},
};
}  // namespace

void CWyse60Emulator::ProgramKey(int, BYTE keyCode, const char* text, bool shifted, bool functionKey) {
    if (functionKey) {
        // Function keys are handed on by number with a separate shift argument; the table above
        // serves only the editing keys.
        KEYBOARD_DefineShiftedFunctionKey(0, keyCode, text, shifted ? 1 : 0);
        return;
    }
    const char* name = "";
    // The code picks the pair and the shifted argument picks the name: a dollar sign with shifted
    // set gives ShEnter, and a closing parenthesis without it gives Enter. No code occurs twice in
    // the table, so the order of entries does not matter.
    for (const EditKey& k : kEditKeys)
        if (k.unshifted == keyCode || k.shifted == keyCode) name = shifted ? k.shiftedName : k.name;
    KEYBOARD_DefineEditKey(0, name, text);
}
