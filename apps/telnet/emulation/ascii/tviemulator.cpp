// The TeleVideo emulators: start-up, reset, modes, status lines, cursor
// moves and the character write.
#include "tviemulator.h"

#include <algorithm>
#include <cstring>

#include "core/charsets.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/settings.h"
#include "tviparser.h"

namespace {
// Builds the parts of the TeleVideo emulations that differ from the ASCII base. Creation,
// take-over from the current emulation and reset follow one order: the page set first, then the
// start modes, the printer end strings and the status lines from the settings. Two status lines
// share the base's single m_pStatusLine pointer, so a slot is selected before the base works on
// it. Cursor moves work out a target first, then either place the cursor or scroll the shown
// window. A character write merges dim and write-protect attributes into the cell it replaces.
constexpr int kTvi955 = 11;
}  // namespace

void CTviStatusLine::CreateParser() {
    auto* parser = new CTviStatusLineParser(this);
    UseParser(parser, parser);
}

// The base's m_pStatusLine names one line at a time, so both slots are deleted here, one after the
// other.
CTviEmulator::~CTviEmulator() {
    for (int which = 0; which < 2; ++which) DeleteHostStatusLine(which);
}

// Touches four bits and leaves the rest of m_asciiModes alone, so modes carried over from another
// emulation survive.
void CTviEmulator::AsciiStartModes() {
    m_asciiModes |= AMODE_ATTR_SPACE;
    m_asciiModes &= ~(AMODE_CHAR_ATTRS | AMODE_ATTR_ROW_END);
    m_asciiModes |= AMODE_ATTR_SPAN;
}

int CTviEmulator::Create(CDisplayWindow* wnd) {
    const int columns = PREFERIO_TestOption(TNOPT_132_COLUMNS) ? 132 : 80;
    InitializeFresh(24, columns, 1, 132, wnd, TRUE, 8, 24, nullptr);
    // Must run before InitModes, which on a TVI955 may clear AMODE_ATTR_SPACE again from the
    // setting; the other order would lose that choice.
    AsciiStartModes();
    Region()->marginBell = 72;
    InitPrinterEndStrings();
    InitModes();
    m_asciiModes |= AMODE_SCROLL_BOTTOM | AMODE_PRINT_ADVANCES;
    return 1;
}

// Takes over the size of the running emulation. Returns 0, with none of the TeleVideo setup done,
// when there is no current emulator or Initialize fails.
int CTviEmulator::CreateFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    // Bit 0 of flags forces 24 rows; without it a 48-row screen stays at 48.
    const int rows = (flags & 1) ? 24 : current->m_rows;
    if (!Initialize(flags, rows, current->m_columns, 1, current->m_capacity, 8, 24, nullptr)) return 0;
    AsciiStartModes();
    Region()->marginBell = 72;
    InitPrinterEndStrings();
    // Mode words shared with a TeleVideo or Wyse emulation are its modes
    // carried over; only words of its own start from the initial modes.
    if (flags & SHARE_MODES)
        StatusLinesFromSettings();
    else
        InitModes();
    m_asciiModes |= AMODE_SCROLL_BOTTOM | AMODE_PRINT_ADVANCES;
    return 1;
}

void CTviEmulator::HardReset() {
    CAsciiEmulator::HardReset();
    const int columns = PREFERIO_TestOption(TNOPT_132_COLUMNS) ? 132 : 80;
    m_columns = columns;
    m_rows = 24;
    m_shownRows = 24;
    // The page count is read after the base reset, so whatever that left is kept while the rows go
    // back to 24.
    SetPageSet(m_pBlank, 24, columns, m_pPageSet->m_count, m_capacity, m_tabInterval, 24);
    AsciiStartModes();
    InitPrinterEndStrings();
    StatusLinesFromSettings();
    m_asciiModes |= AMODE_SCROLL_BOTTOM | AMODE_PRINT_ADVANCES;
}

// Kind 2 is recorded but neither creates nor removes a line; the host opens that one itself. Kind
// 1 goes through ShowHostStatusLine even when the line exists, which clears it.
void CTviEmulator::StatusLinesFromSettings() {
    const int settings[2] = {EMUSET_TOP_STATUS_LINE, EMUSET_BOT_STATUS_LINE};
    for (int which : {1, 0}) {
        // The low byte holds the kind: a setting of 0x0101 gives kind 1.
        const int kind = EMU_GetIntSetting(settings[which]) & 0xFF;
        m_kinds[which] = static_cast<BYTE>(kind);
        if (kind == 0) {
            DeleteHostStatusLine(which);
        } else if (kind == 1) {
            ShowHostStatusLine(which, 0);
            m_showsCursor[which] = 1;
        }
    }
}

void CTviEmulator::InitModes() {
    CEmulator::InitModes();
    Modes(0) |= MODE_DECAWM;
    StatusLinesFromSettings();
    if (EMU_GetIntSetting(EMUSET_EMULATION) == kTvi955) {
        // Values other than 0 and 1 leave the bits as AsciiStartModes set them.
        const int attrSpace = EMU_GetIntSetting(EMUSET_ATTR_SPACE);
        if (attrSpace == 1) m_asciiModes |= AMODE_ATTR_SPACE;
        if (attrSpace == 0) m_asciiModes &= ~AMODE_ATTR_SPACE;
        if (attrSpace == 0 || attrSpace == 1) m_asciiModes &= ~AMODE_CHAR_ATTRS;
    }
}

void CTviEmulator::ApplyRendition(int row, int column) {
    CAsciiEmulator::ApplyRendition(row, column);
    // Outside colour mode dim is carried in attr bit 0x0004, added after the base has filled in
    // the cell.
    if (!(Modes(0) & MODE_COLOR) && (m_asciiModes & AMODE_DIM)) m_pAttrCell->attr |= 0x0004;
}

void CTviEmulator::SetStatusLineDisplay() {
    SetStatusLineKinds(EMU_GetIntSetting(EMUSET_BOT_STATUS_LINE), EMU_GetIntSetting(EMUSET_TOP_STATUS_LINE));
}

// Changes just what differs: an indicator line that is already up keeps its contents, unlike in
// StatusLinesFromSettings. Kind 2 removes the line until the host asks for one.
void CTviEmulator::SetStatusLineKinds(int bottom, int top) {
    // The arguments come bottom first, but slot 0 is the top line.
    const int kinds[2] = {top, bottom};
    for (int which : {1, 0}) {
        m_kinds[which] = static_cast<BYTE>(kinds[which]);
        if (m_pLines[which] && (kinds[which] == 0 || kinds[which] == 2)) {
            DeleteHostStatusLine(which);
        } else if (!m_pLines[which] && kinds[which] == 1) {
            ShowHostStatusLine(which, 0);
            m_showsCursor[which] = 1;
        }
    }
}

void CTviEmulator::ShowHostStatusLine(int which, int hostWritable) {
    which = which ? 1 : 0;
    SelectLine(which);
    // A repeated request clears the existing line and leaves m_showsCursor as it was.
    if (m_pLines[which]) {
        m_pLines[which]->ClearLine();
        return;
    }
    auto* line = new CTviStatusLine();
    m_pLines[which] = line;
    m_pStatusLine = line;
    line->Init(m_capacity, 1, m_pWnd, this, which ? STATUSLINE_BOTTOM : STATUSLINE_TOP);
    // Turning m_showsCursor off keeps UpdateStatusLine from writing over the host's text.
    // Otherwise the position goes in at once, counted from 1: a cursor at 0,0 shows as 1 and 1.
    if (hostWritable && m_kinds[which])
        m_showsCursor[which] = 0;
    else
        line->ShowCursorPosition(m_pPageSet->m_current, CursorRow() + 1, CursorColumn() + 1);
}

// The slot is selected first because DeleteStatusLine takes no argument, and nulled afterwards
// because UpdateStatusLine and ShowHostStatusLine test it.
void CTviEmulator::DeleteHostStatusLine(int which) {
    which = which ? 1 : 0;
    SelectLine(which);
    DeleteStatusLine();
    m_pLines[which] = nullptr;
}

// Ends with the bottom slot selected in m_pStatusLine, even when that slot is null.
void CTviEmulator::UpdateStatusLine() {
    for (int which : {0, 1}) {
        SelectLine(which);
        CTviStatusLine* line = m_pLines[which];
        if (line && m_showsCursor[which]) {
            line->ShowCursorPosition(m_pPageSet->m_current, CursorRow() + 1, CursorColumn() + 1);
            line->FlushUpdate();
        }
    }
}

void CTviEmulator::InitPrinterEndStrings() {
    // Three bytes are ESC, the letter and the closing NUL.
    std::memcpy(m_copyEnd, "\033A", 3);
    std::memcpy(m_transparentEnd, "\033a", 3);
}

void CTviEmulator::SetKeyGroup2(int on) { KEYBOARD_SetGroup2(on ? 1 : 0); }

// Shifts GL to G3 for a single character and then restores it. G3 itself stays designated to
// CSET_5.
void CTviEmulator::PutGraphicChar(BYTE c) {
    CCharSets* sets = CharSets();
    const int savedGl = sets->m_gl;
    sets->Designate(3, CSET_5);
    sets->m_gl = 3;
    PutDisplayChar(c, 1);
    sets->m_gl = savedGl;
}

// Steps row by row so that RowStepUp and RowStepDown can pass over rows; a negative row means no
// further step, and the last row reached stands. A count of zero or less takes no step.
void CTviEmulator::CursorVertical(int count, bool up) {
    const int oldRow = CursorRow();
    CURSORPOS p{oldRow, CursorColumn()};
    count = std::min(count, m_pPage->m_rows);
    for (int i = 0; i < count; ++i) {
        const CURSORPOS next = up ? RowStepUp(p.row, p.column) : RowStepDown(p.row, p.column);
        if (next.row < 0) break;
        p = next;
    }
    // Region bottom is exclusive. With bottom 24 on a 48-row page, one step down from row 23 gives
    // row 24, so the window scrolls by the unlocked rows between them.
    if (p.row >= Region()->top && p.row < Region()->bottom) {
        Dirty()->Flush(false);
        SetCursorPos(p.row, p.column);
        return;
    }
    ScrollShownWindow(up ? 1 : 0, CountUnlockedRows(oldRow, p.row), false);
}

void CTviEmulator::CursorLeftN(int count) {
    const int oldRow = CursorRow();
    CURSORPOS p{oldRow, CursorColumn()};
    bool ranOut = false;
    count = std::min(count, m_pPage->m_rows * 132);
    for (int i = 0; i < count; ++i) {
        CURSORPOS next;
        if (ProtectMode()) {
            // From column 5 the search starts at 4; from column 0 it starts at column 131 of the
            // row above, the last a 132-column row can have.
            next = p.column > 0 ? FindPrevUnprotected(p.row, p.column - 1) : FindPrevUnprotected(p.row - 1, 131);
            if (p.column == 0 && p.row == 0) next = kNoPos;
        } else if (p.column - 1 >= Region()->left) {
            next = {p.row, p.column - 1};
        } else {
            // The column is then corrected to the row's own width: 79 on an 80-column row.
            next = RowStepUp(p.row, 131);
            if (next.row >= 0) next.column = RowWidth(next.row) - 1;
        }
        if (next.row < 0) {
            ranOut = true;
            break;
        }
        p = next;
    }
    // Running off the start of the page wraps to its last usable cell. RowStepUp starts one past
    // the last row, so that row is itself a candidate. If nothing is found, p stays where the
    // steps ended.
    if (ranOut && (m_asciiModes & AMODE_PAGE_WRAP)) {
        ScrollShownWindow(0, m_pPage->m_rows, false);
        const int lastRow = m_pPage->m_rows - 1;
        CURSORPOS q = ProtectMode() ? FindPrevUnprotected(lastRow, RowWidth(lastRow) - 1)
                                    : RowStepUp(m_pPage->m_rows, 131);
        if (q.row >= 0) {
            if (!ProtectMode()) q.column = RowWidth(q.row) - 1;
            p = q;
        }
    }
    if (p.row >= Region()->top && p.row < Region()->bottom) {
        SetCursorPos(p.row, p.column);
        return;
    }
    ScrollShownWindow(p.row < oldRow ? 1 : 0, CountUnlockedRows(oldRow, p.row), false);
}

void CTviEmulator::PutDisplayChar(BYTE ch, int) {
    bool advanceAfter;
    const CURSORPOS at = BeginCharacterWrite(&advanceAfter);
    const int row = at.row;
    const int column = at.column;
    CScreenRow* rw = Ring()->RowAt(row);
    int lastChanged = column;
    if (Modes(0) & MODE_IRM) {
        InsertCharacter();
        lastChanged = std::max(rw->m_used - 1, column);
    }
    // Fetched after the insertion, so this is the cell that now stands at the column.
    CScreenCell* old = rw->CellAt(column);
    if (!old) return;
    // Overwriting an attribute cell ends its field: the cells after it take the attribute of the
    // field before, or the old cell's own when there is none. Straight after an attribute is set,
    // m_writtenSinceAttribute protects the new cell from this.
    if ((old->ext & EXT_FIELD) && !ProtectMode() && m_writtenSinceAttribute) {
        old->ext &= ~(EXT_PROTECTED | EXT_FIELD);
        if (Ring()->m_fieldNote) {
            CURSORPOS fp;
            CScreenCell fa;
            FindFieldStart(&fp, &fa, row, column);
            PropagateFieldAttribute(row, column, fp.row >= 0 && fp.column >= 0 ? fa : *old);
        }
    }
    m_writtenSinceAttribute = 1;
    CScreenCell cell{static_cast<WORD>(old->attr & ~ATTR_BLANKED), old->glyph, old->host, old->ext};
    if (m_asciiModes & AMODE_DIM) cell.attr |= 0x0004;
    const CScreenCell& wp = m_writeProtectAttr;
    if (m_writeProtectMode) {
        cell.attr |= wp.attr & ATTR_FIELD_MASK;
        cell.ext |= wp.ext & EXT_FLAGS_MASK;
        if (cell.attr & wp.attr & ATTR_REVERSE) cell.attr &= ~ATTR_REVERSE;
    } else if (!(m_asciiModes & AMODE_DIM) && (cell.attr & 0x0004)) {
        cell.attr &= ~(wp.attr & ATTR_FIELD_MASK);
        cell.ext &= ~(wp.ext & EXT_FLAGS_MASK);
    }
    cell.host = ch;
    CharSets()->MapChar(&cell);
    Ring()->SetCell(cell, row, column);
    NoteRowWritten(row);
    // marginBell counts from 1: the value 72 rings when column index 71 is written.
    if ((m_asciiModes & AMODE_MARGIN_BELL) && Region()->marginBell == column + 1) PostDisplayOp(DOP_BELL);
    AddDirty(lastChanged, row, column);
    if (Modes(0) & MODE_IRM) Dirty()->Flush(false);
    if (advanceAfter) AdvanceCursor(false);
}

int CTviEmulator::PutTextRun(const BYTE* text, int count) {
    return PutFieldRun(text, count, (m_asciiModes & AMODE_DIM) != 0, nullptr);
}

void CTvi950Emulator::CreateParser() {
    auto* parser = new CTvi950Parser(this);
    UseParser(parser, parser);
}

void CTvi955Emulator::CreateParser() {
    auto* parser = new CTvi955Parser(this);
    UseParser(parser, parser);
}

void CTvi955Emulator::LineFeed() {
    // On the last row with scrolling at the bottom the TVI955 scrolls; it
    // never takes page wrap's way back to the top.
    const bool lastRow = CursorRow() >= m_pPage->m_rows - 1;
    if (lastRow && (m_asciiModes & AMODE_SCROLL_BOTTOM) && !ProtectMode() && (m_asciiModes & AMODE_PAGE_WRAP)) {
        // The bit is lifted just for the base call and must be put back before returning, or page
        // wrap would stay off.
        m_asciiModes &= ~AMODE_PAGE_WRAP;
        CAsciiEmulator::LineFeed();
        m_asciiModes |= AMODE_PAGE_WRAP;
        return;
    }
    CAsciiEmulator::LineFeed();
}
