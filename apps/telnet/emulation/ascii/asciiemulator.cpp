// Construction, the root slots and the status-line hooks of the ASCII base.
#include "asciiemulator.h"

#include <algorithm>

#include "asciicharsets.h"
#include "core/charsets.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "statusline.h"

namespace {
// The four ASCII terminals in the emulation masks.
constexpr DWORD kAsciiTerminals = 0x780;
}  // namespace

CAsciiEmulator::CAsciiEmulator() = default;

// The emulator owns its status line. DeleteStatusLine also copes with there being none.
CAsciiEmulator::~CAsciiEmulator() { DeleteStatusLine(); }

DWORD CAsciiEmulator::GetSwitchFlags(int oldType) {
    DWORD flags = SHARE_COPY_SCREEN;
    // The mask 0x780 is bits 7 to 10. Coming from one of those four terminals, modes and rendition
    // are shared as well; from any other type only the screen is.
    if (PREFERIO_GetEmulationMask(oldType) & kAsciiTerminals) flags |= SHARE_MODES | SHARE_RENDITION;
    return flags;
}

void CAsciiEmulator::CreatePrinter() {
    m_pAsciiPrinter = TNPRINT_CreateAsciiTermPrinter(this);
    // Both pointers name one printer object, the second under its derived type, so they have to be
    // replaced together.
    m_pPrinter = m_pAsciiPrinter;
}

void CAsciiEmulator::CreateCharSets() {
    m_pCharSets = new CAsciiCharSets(this);
    m_pCharSets->Reset();
}

void CAsciiEmulator::FlushDisplay() {
    CEmulator::FlushDisplay();
    // Each flush also refreshes the cursor position shown on the status line.
    UpdateStatusLine();
}

void CAsciiEmulator::SetAutoPrint(int on) {
    if (on)
        StartCopyPrint();
    else
        EndPrint();
}

void CAsciiEmulator::SetPrinterController(int on) {
    if (on)
        StartTransparentPrint();
    else
        EndPrint();
}

void CAsciiEmulator::HardReset() {
    CEmulator::HardReset();
    // The word is assigned whole, so protect, monitor, page edit and every other bit outside
    // 0x1480 go off. SoftReset ends up here too.
    m_asciiModes = AMODE_RESET;
    Region()->marginBell = 72;
}

int CAsciiEmulator::FilterHostByte(BYTE b, int flag, BYTE* stateFlags, BYTE heldBit, bool indicators) {
    // This comes before every other stage, so neither the recorder nor the printer sees 0xFF, and
    // an ESC held in monitor mode stays held across it.
    if (b == 0xFF) {
        FlushDisplay();
        return 1;
    }
    if (b != 0 && TN_IsRecorderActive()) REC_Add2Buffer(TN_GetRecorderHandle(), &b, 1);
    BYTE translated = 0;
    if (const BYTE* table = KEYBOARD_GetHostToWinTable()) translated = table[b];
    // The printer gets the raw byte and its translation (0 without a table). A byte it takes goes
    // no further, so ESC X swallowed here does not end monitor mode.
    if (CTermPrinter* printer = Printer())
        if (printer->PrintControllerChar(b, translated)) return 1;
    if (!(m_asciiModes & AMODE_MONITOR)) return -1;
    constexpr BYTE ESC = 0x1B;
    // The previous byte was an ESC not yet shown. ESC A displays both characters now, ESC X
    // displays neither and ends the mode, and ESC ESC displays the first and holds the second.
    if (*stateFlags & heldBit) {
        *stateFlags &= static_cast<BYTE>(~heldBit);
        if (b == 'X' || b == 'u') {
            m_asciiModes &= ~AMODE_MONITOR;
            if (indicators) UpdateStatusIndicators();
            return 1;
        }
        PutDisplayChar(ESC, flag);
    }
    if (b == ESC)
        *stateFlags |= heldBit;
    else
        PutDisplayChar(b, flag);
    return 1;
}

int CAsciiEmulator::ParseHostData(const BYTE* data, int count, int isData) {
    // The terminal outlives every byte of the block; its status line may go
    // (the host removes it once it has the output back), so the loop keeps
    // to the terminal and asks at each byte which of the two takes it.
    CAsciiEmulator* terminal = this;
    // The call may arrive on the terminal or on its status line. Both cases are reduced to the
    // terminal, so a line deleted by one of the bytes is not touched afterwards.
    if (auto* line = dynamic_cast<CStatusLineEmulator*>(this); line && line->Owner()) terminal = line->Owner();
    int result = 0;
    for (int i = 0; i < count;) {
        CEmulator* target = terminal;
        // Read again for each byte, because the byte before may have moved the output. A current
        // emulator that is not this terminal's own status line is ignored.
        if (CEmulator* current = g_pCurrentEmulator; current && current != terminal) {
            auto* line = dynamic_cast<CStatusLineEmulator*>(current);
            if (line && line->Owner() == terminal) target = line;
        }
        CAsciiByteInput* input = terminal->m_pByteInput;
        if (target == terminal && input && input->TakesRuns() && data[i] >= 0x20 && data[i] <= 0x7E) {
            int n = 1;
            while (i + n < count && data[i + n] >= 0x20 && data[i + n] <= 0x7E) ++n;
            // The run may be cut short. With ten printable bytes and room for six, six are written
            // and the loop comes back with four; once the answer is 0, the byte goes to
            // ParseHostChar, which handles the row end. Either way i moves on, so the loop ends.
            const int written = terminal->PutTextRun(data + i, n);
            if (written > 0) {
                i += written;
                continue;
            }
        }
        result |= target->ParseHostChar(data[i], isData);
        ++i;
    }
    return result;
}

int CAsciiEmulator::RunRoom() {
    // Each of these states needs work per character that a run would skip, so the answer is 0 and
    // bytes go one at a time.
    if (ProtectMode() || m_writeProtectMode || (Modes(0) & MODE_IRM)) return 0;
    if (m_asciiModes & (AMODE_MARGIN_BELL | AMODE_MONITOR)) return 0;
    if (TN_IsRecorderActive()) return 0;
    if (m_pPrinter && m_pPrinter->GetJobKind() != PRINTJOB_NONE) return 0;
    const int row = CursorRow();
    const int column = CursorColumn();
    if (row < 0 || row >= m_pPage->m_rows || column < 0) return 0;
    CScreenRow* rw = Ring()->RowAt(row);
    // The cells must exist before m_allocated is read for the limit below.
    rw->AllocCells();
    // The advance from the last column before the row's (or region's) end
    // is one column; the end itself may wrap, scroll or flip the page.
    const int end = std::min({Region()->right - 1, RowWidth(row) - 1, rw->m_allocated - 1});
    // With a right edge, width and allocation of 80, end is 79: a cursor at column 70 has room for
    // 9, filling 70 to 78 and stopping on 79. From column 79 on the answer is 0.
    return std::max(end - column, 0);
}

int CAsciiEmulator::PutFieldRun(const BYTE* text, int count, bool dim, const CScreenCell* reverseFrom) {
    const int room = std::min(RunRoom(), count);
    if (room <= 0) return 0;
    const int row = CursorRow();
    const int column = CursorColumn();
    CScreenRow* rw = Ring()->RowAt(row);
    const BYTE* table = KEYBOARD_GetHostToWinTable();
    const CScreenCell& wp = m_writeProtectAttr;
    *m_pAttrCell = CScreenCell{0, ' ', 0, 0};
    int n = 0;
    for (; n < room; ++n) {
        // A field attribute under a character takes the per-character way.
        const CScreenCell& old = rw->m_pCells[column + n];
        // If the very first cell is a field attribute, n stays 0 and the caller falls back to
        // single characters.
        if (old.ext & EXT_FIELD) break;
        CScreenCell cell{static_cast<WORD>(old.attr & ~ATTR_BLANKED), old.glyph, old.host, old.ext};
        if (dim) {
            cell.attr |= 0x0004;
        } else if (cell.attr & 0x0004) {
            // With the initial write-protect attribute 0x0004, a cell of 0x0005 becomes 0x0001; a
            // cell without the 0x0004 bit is left alone.
            cell.attr &= ~(wp.attr & ATTR_FIELD_MASK);
            cell.ext &= ~(wp.ext & EXT_FLAGS_MASK);
        }
        if (reverseFrom) cell.attr = static_cast<WORD>((cell.attr & ~ATTR_REVERSE) | (reverseFrom->attr & ATTR_REVERSE));
        // The new byte has to be in the cell before MapChar works on it.
        cell.host = RunByte(text[n], table);
        m_pCharSets->MapChar(&cell);
        Ring()->SetCell(cell, row, column + n);
    }
    if (n == 0) return 0;
    m_writtenSinceAttribute = 1;
    EndTextRun(column, n);
    return n;
}

void CAsciiEmulator::EndTextRun(int column, int n) {
    const int row = CursorRow();
    NoteRowWritten(row);
    // For column 10 and n of 5 the dirty run is 10 to 14 and the cursor lands on 15. RunRoom has
    // made sure that column is still on the row.
    AddDirty(column + n - 1, row, column);
    SetCursorPos(row, column + n);
}

int CAsciiEmulator::ParseHostChar(BYTE b, int isData) { return m_pByteInput ? m_pByteInput->PutByte(b, isData) : 0; }

void CAsciiEmulator::GraphicsOn() {
    m_pCharSets->Designate(1, CSET_3);
    m_pCharSets->m_gl = 1;
}

void CAsciiEmulator::GraphicsOff() {
    // The shift stays on set 1 and the set itself goes back to ASCII, so set 0 is not involved in
    // either direction.
    m_pCharSets->Designate(1, CSET_ASCII);
    m_pCharSets->m_gl = 1;
}

void CAsciiEmulator::ClearAllTabs() { m_pPage->m_pTabs->ClearAll(); }

void CAsciiEmulator::ClearDefinedKeys() { KEYBOARD_ClearTermKeys(); }

void CAsciiEmulator::ResetPagesAndModes() {
    ResetPages();
    // Unlike AMODE_RESET, this leaves AMODE_SCROLL_BOTTOM off.
    m_asciiModes = AMODE_ATTR_SPACE | AMODE_ATTR_SPAN;
    Region()->marginBell = 72;
}

// Status line.

void CAsciiEmulator::ShowStatusLine() {
    if (m_pStatusLine) {
        // A second call clears the existing line instead of making another, so there is one line
        // at most.
        m_pStatusLine->ClearLine();
        return;
    }
    CAsciiStatusLine* line = MakeStatusLine();
    m_pStatusLine = line;
    line->Init(m_capacity, 1, m_pWnd, this, STATUSLINE_TOP);
    // Row and column are counted from 0 inside and from 1 on the line: the home position shows as
    // 1, 1.
    line->ShowCursorPosition(m_pPageSet->m_current, CursorRow() + 1, CursorColumn() + 1);
}

CAsciiStatusLine* CAsciiEmulator::MakeStatusLine() { return new CAsciiStatusLine(); }

void CAsciiEmulator::DeleteStatusLine() {
    delete m_pStatusLine;
    // The null pointer is what the other status-line hooks test to know there is nothing to
    // update.
    m_pStatusLine = nullptr;
}

void CAsciiEmulator::UpdateStatusLine() {
    if (!m_pStatusLine) return;
    m_pStatusLine->ShowCursorPosition(m_pPageSet->m_current, CursorRow() + 1, CursorColumn() + 1);
    m_pStatusLine->FlushUpdate();
}

void CAsciiEmulator::UpdateStatusIndicators() {
    CStatusLineEmulator* line = m_pStatusLine;
    if (!line) return;
    // Each indicator is set or hidden from the present state, so one call after any mode change
    // brings the whole line up to date, whatever it showed before.
    if (Modes(0) & MODE_IRM)
        line->ShowInsertMode();
    else
        line->HideInsertMode();
    if (m_asciiModes & AMODE_INDICATOR)
        line->ShowModeIndicator();
    else
        line->HideModeIndicator();
    if (m_asciiModes & AMODE_MONITOR)
        line->ShowMarker();
    else
        line->HideMarker();
    if (ProtectMode())
        line->ShowProtect();
    else
        line->HideProtect();
    if (m_writeProtectMode)
        line->ShowWritePrint();
    else
        line->HideWritePrint();
}

void CAsciiEmulator::SetStatusLeftAttribute(int code, int byte) {
    // Without a status line the attribute is dropped, not kept for a later one.
    if (m_pStatusLine) m_pStatusLine->SetLeftAttribute(code, byte);
}

void CAsciiEmulator::SetStatusRightAttribute(int code, int byte) {
    if (m_pStatusLine) m_pStatusLine->SetRightAttribute(code, byte);
}

void CAsciiEmulator::BeginStatusLineText() {
    if (m_pStatusLine) m_pStatusLine->BeginHostWrite();
}
