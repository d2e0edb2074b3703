// The status lines and the owner's operations that show, remove and
// activate them.
#include "vtstatusline.h"

#include <cstdio>

#include "core/neighbours/settings.h"
#include "core/tabstops.h"
#include "vtcharsets.h"

namespace {
// DECSSDT and DECSASD act only while setting 48 allows status lines.
bool StatusLinesAllowed() {
    const int setting = EMU_GetIntSetting(EMUSET_BOT_STATUS_LINE);
    return setting == 1 || setting == 2;
}

int FirstNumber(const BYTE* text, int defaultValue) {
    int n = defaultValue;
    CParamBuffer::ParseInt(text, &n, defaultValue);
    return n;
}
}  // namespace

// --- The owner's side -------------------------------------------------------

bool CVTEmulator::HostLineActive() const {
    // Output belongs to whichever emulator g_pCurrentEmulator points to, so an existing host line
    // is active only while it is that one.
    return m_pHostLine && g_pCurrentEmulator == m_pHostLine.get();
}

// At most one of the two lines exists at a time, so the host line goes first. An indicator line
// already present is redrawn rather than made again.
void CVTEmulator::ShowIndicatorStatusLine() {
    RemoveHostStatusLine();
    if (m_pIndicatorLine) {
        m_pIndicatorLine->Refresh();
    } else {
        auto line = std::make_unique<CVTIndicatorStatusLine>();
        line->Attach(m_capacity, m_pWnd, this, 1);
        m_pIndicatorLine = std::move(line);
    }
    m_statusKind = VTSTATUS_INDICATOR;
}

void CVTEmulator::ShowHostStatusLine() {
    RemoveIndicatorLine();
    // An existing host line is kept with its contents when the host asks for it again.
    if (!m_pHostLine) {
        auto line = std::make_unique<CVTHostStatusLine>();
        line->Attach(m_capacity, m_pWnd, this, 1);
        m_pHostLine = std::move(line);
    }
    m_statusKind = VTSTATUS_HOST;
}

void CVTEmulator::RemoveIndicatorLine() {
    m_pIndicatorLine.reset();
    if (m_statusKind == VTSTATUS_INDICATOR) m_statusKind = VTSTATUS_NONE;
}

void CVTEmulator::RemoveHostStatusLine() {
    if (!m_pHostLine) return;
    // Output never stays with a line that is going.
    if (g_pCurrentEmulator == m_pHostLine.get()) g_pCurrentEmulator = this;
    m_pHostLine.reset();
    if (m_statusKind == VTSTATUS_HOST) m_statusKind = VTSTATUS_NONE;
}

void CVTEmulator::RemoveStatusLines() {
    RemoveHostStatusLine();
    RemoveIndicatorLine();
}

void CVTEmulator::SelectStatusDisplayType() {
    if (!StatusLinesAllowed()) return;
    // An omitted number counts as 1 and shows the indicator line. Numbers above 2 change nothing.
    switch (FirstNumber(Params(), 1)) {
    case 0:
        RemoveStatusLines();
        break;
    case 1:
        ShowIndicatorStatusLine();
        break;
    case 2:
        ShowHostStatusLine();
        break;
    default:
        break;
    }
}

void CVTEmulator::SelectActiveStatusDisplay() {
    if (!StatusLinesAllowed()) return;
    // Only 1 acts here, and only with the host line shown. The way back, number 0, is handled by
    // the host line itself, since it receives the output by then.
    if (FirstNumber(Params(), 0) == 1 && m_statusKind == VTSTATUS_HOST && m_pHostLine) m_pHostLine->Activate();
}

// Brings the display in line with a changed setting: 0 removes whichever line is shown, and 1
// shows the indicator line only if no line is up, so a host line stays. Other values change
// nothing.
void CVTEmulator::SetStatusLineDisplay() {
    const int bottom = EMU_GetIntSetting(EMUSET_BOT_STATUS_LINE);
    if (m_statusKind == VTSTATUS_NONE && bottom == 1) ShowIndicatorStatusLine();
    if (m_statusKind == VTSTATUS_HOST && bottom == 0) RemoveHostStatusLine();
    if (m_statusKind == VTSTATUS_INDICATOR && bottom == 0) RemoveIndicatorLine();
}

void CVTEmulator::RefreshIndicator() {
    // The cast holds because ShowIndicatorStatusLine, which fills m_pIndicatorLine, makes a
    // CVTIndicatorStatusLine.
    if (m_statusKind == VTSTATUS_INDICATOR && m_pIndicatorLine)
        static_cast<CVTIndicatorStatusLine*>(m_pIndicatorLine.get())->ShowPosition();
}

// --- Both lines -----------------------------------------------------------------

CVTStatusLine::~CVTStatusLine() { PostStatusLineOp(DOP_STATUSLINE_BOTTOM_REMOVE, 0); }

void CVTStatusLine::PostStatusLineOp(int bottomCode, int value) {
    // The top bar's codes are the bottom's plus 4.
    PostDisplayOpValue(m_bar ? bottomCode : bottomCode + 4, value);
}

// Makes the line an emulator of its own with one page of one row, as wide as the owner. The owner
// is stored first because the host line's CreateCharSets reads it, and m_bar is set before the
// first PostStatusLineOp, which picks its code by it.
int CVTStatusLine::Attach(int capacity, CDisplayWindow* wnd, CVTEmulator* owner, int bar) {
    m_pOwner = owner;
    InitializeFresh(1, owner->m_columns, 1, capacity, wnd, FALSE, 8, 1, nullptr);
    InitModes();
    Modes(0) |= MODE_SRM;
    m_bar = bar;
    PostStatusLineOp(DOP_STATUSLINE_BOTTOM_SHOW, 1);
    Refresh();
    return 1;
}

void CVTStatusLine::CreateCharSets() {
    m_pCharSets = new CVTCharSets(this);
    m_pCharSets->Reset();
}

void CVTStatusLine::CreateParser() {
    m_pTermParser = new CVTStatusLineParser(this);
    m_pParser = m_pTermParser;
}

// A line has no status line of its own: the root's modes only.
void CVTStatusLine::InitModes() { CEmulator::InitModes(); }

// Goes straight to the root's reset, so the VT layer's own HardReset does not run for a line.
void CVTStatusLine::HardReset() { CEmulator::HardReset(); }

void CVTStatusLine::EraseLine() { EraseInLine(2, 6); }

void CVTStatusLine::LineFeed() {
    const int row = CursorRow();
    const int column = CursorColumn();
    const CScrollRegion* r = Region();
    // The region's bottom is exclusive, so bottom - 1 is its last row. This branch needs a region
    // smaller than the page; a one-row line with its full region falls through to the ring scroll
    // below.
    if (r->bottom - r->top < m_pPage->m_rows && row == r->bottom - 1) {
        ScrollRegion(0);
        return;
    }
    if (row < m_pPage->m_rows - 1) {
        NoteRowWritten(row + 1);
        SetCursorPos(row + 1, column);
        return;
    }
    // The last row: the ring scrolls, which empties it; no history.
    Ring()->ScrollUp(1);
    PostScrollLines(0, 1);
    NoteRowWritten(row);
    SetCursorPos(row, column);
}

void CVTStatusLine::SetCursorPos(int row, int column) {
    // A position outside the line is ignored, not moved to the nearest valid one: on a one-row
    // line a move to row 2 leaves the cursor where it was.
    if (row < 0 || row >= m_pPage->m_rows || column < 0 || column >= m_columns) return;
    CEmulator::SetCursorPos(row, column);
}

// --- Indicator line -------------------------------------------------------------

void CVTIndicatorStatusLine::Refresh() {
    EraseLine();
    ShowPosition();
}

void CVTIndicatorStatusLine::ShowPosition() {
    const CVTEmulator* owner = m_pOwner;
    char text[48];
    // Owner page 0, row 4, column 9 gives " 1(005,010)". The three-digit padding keeps the width
    // steady, so new text covers the old without an erase.
    std::snprintf(text, sizeof text, " %d(%03d,%03d)", owner->m_pPageSet->m_current + 1, owner->CursorRow() + 1,
                  owner->CursorColumn() + 1);
    CEmulator::SetCursorPos(0, 0);
    PutText(text);
}

void CVTIndicatorStatusLine::PutText(const char* text) {
    for (const char* p = text; *p; ++p) PutChar(static_cast<BYTE>(*p));
    // The flush stands between the two focus operations, so the text goes out while the status
    // line has the focus and the main screen has it again afterwards.
    PostStatusLineOp(DOP_FOCUS_BOTTOM_STATUSLINE, 0);
    Dirty()->Flush(false);
    PostStatusLineOp(DOP_FOCUS_MAIN, 0);
}

// --- Host-writable line ---------------------------------------------------------

void CVTHostStatusLine::CreateCharSets() {
    // Designations and shifts are the owner's.
    m_pCharSets = m_pOwner->m_pCharSets;
    // The set is shared with the owner, so the line takes a reference of its own.
    if (m_pCharSets) m_pCharSets->AddRef();
}

void CVTHostStatusLine::CreateParser() {
    m_pTermParser = new CVTHostStatusLineParser(this);
    m_pParser = m_pTermParser;
}

bool CVTHostStatusLine::IsActive() const { return g_pCurrentEmulator == this; }

// Redirects the output to this line. Insert and autowrap modes are copied from the emulator that
// had the output, which must happen before the pointer changes, or the line would read its own
// modes.
void CVTHostStatusLine::Activate() {
    if (g_pCurrentEmulator) {
        constexpr DWORD kTaken = MODE_IRM | MODE_DECAWM;
        Modes(0) = (Modes(0) & ~kTaken) | (g_pCurrentEmulator->Modes(0) & kTaken);
    }
    g_pCurrentEmulator = this;
    PostStatusLineOp(DOP_FOCUS_BOTTOM_STATUSLINE, 0);
}

void CVTHostStatusLine::ReturnToOwner() {
    // The pointer moves only if this line holds the output, so another emulator that has become
    // current is not displaced.
    if (g_pCurrentEmulator == this) g_pCurrentEmulator = m_pOwner;
    PostStatusLineOp(DOP_FOCUS_MAIN, 0);
}

void CVTHostStatusLine::Deactivate() {
    ReturnToOwner();
    m_pOwner->Deactivate();
}

void CVTHostStatusLine::ClearAndReturn() {
    Refresh();
    ReturnToOwner();
}

void CVTHostStatusLine::SelectStatusDisplayType() {
    const int type = FirstNumber(Params(), 1);
    // Both types end in this line's deletion, which must not happen while its parser is still
    // running. The type is only noted here, and ParseHostChar acts on it once the parser has
    // returned. Type 2 asks for the line already shown and is ignored.
    if (type == 0 || type == 1) m_pendingType = type;
}

// Number 0, also the default, gives the output back to the owner. Number 1 changes nothing, as the
// line already has it.
void CVTHostStatusLine::SelectActiveStatusDisplay() {
    if (FirstNumber(Params(), 0) == 0) ReturnToOwner();
}

// Runs one byte through the parser, then carries out a display change that byte may have
// completed. A negative m_pendingType means there is none.
int CVTHostStatusLine::ParseHostChar(BYTE b, int isData) {
    const int result = CVTEmulator::ParseHostChar(b, isData);
    if (m_pendingType < 0) return result;
    const int type = m_pendingType;
    m_pendingType = -1;
    // The owner is copied to a local because it is still needed once the output has been handed
    // back and this line is about to go.
    CVTEmulator* owner = m_pOwner;
    ClearAndReturn();
    // Both delete this line: nothing of it is used from here on.
    if (type == 0)
        owner->RemoveStatusLines();
    else
        owner->ShowIndicatorStatusLine();
    return result;
}

// Works byte by byte because any byte may end the line's turn. If the output leaves after index 3
// of 10 bytes, the owner receives the 6 bytes from index 4, and the results are OR-ed together.
int CVTHostStatusLine::ParseHostData(const BYTE* data, int count, int isData) {
    int result = 0;
    CVTEmulator* owner = m_pOwner;
    const CEmulator* self = this;
    for (int i = 0; i < count; ++i) {
        result |= ParseHostChar(data[i], isData);
        // Output went back to the owner (and this line may be gone): the
        // rest is the owner's.
        if (g_pCurrentEmulator != self) return result | owner->ParseHostData(data + i + 1, count - i - 1, isData);
    }
    return result;
}

// --- Parsers --------------------------------------------------------------------

CVTStatusLineParser::CVTStatusLineParser(CVTStatusLine* line) : CTermParser(line, line), m_pLine(line) {}

// Returns 1 when the byte starts a sequence and 0 when it has been dealt with. Control bytes below
// 32 without a case are dropped.
int CVTStatusLineParser::DispatchByte(BYTE b) {
    CVTStatusLine* e = m_pLine;
    const bool crlf = (e->Modes(1) & LMODE_CR_LF_RECEIVE) != 0;
    switch (b) {
    case 9:
        e->TabForward(1);
        return 0;
    case 13:
        e->CarriageReturn();
        // In this mode a carriage return also feeds a line, and a line feed below also returns the
        // carriage.
        if (crlf) e->LineFeed();
        return 0;
    case 10:
    case 11:
    case 12:
        if (crlf) e->CarriageReturn();
        e->LineFeed();
        return 0;
    case 24:
    case 26:
        AbandonSequence();
        return 0;
    case 27:
        // Pending changes are flushed before the sequence starts, so text already received is
        // shown before the sequence alters anything.
        e->Dirty()->Flush(false);
        BeginSequence(&CTermParser::DoEscape);
        return 1;
    case 0x88:
        e->Page()->m_pTabs->Set(e->CursorColumn());
        return 0;
    case 0x9B:
        e->Dirty()->Flush(false);
        BeginSequence(&CTermParser::DoCsi);
        return 1;
    default:
        if (b >= 32) e->PutChar(b);
        return 0;
    }
}

void CVTStatusLineParser::DoEscape(BYTE b) {
    switch (b) {
    case '#':
        // '#' and '[' only move to the next state and return. The other bytes complete the
        // sequence and reach EndSequence below.
        m_pState = &CTermParser::DoEscHash;
        return;
    case '[':
        m_pState = &CTermParser::DoCsi;
        return;
    case '7':
        m_pLine->SaveCursor();
        break;
    case '8':
        m_pLine->RestoreCursor();
        break;
    case 'H':
        m_pLine->Page()->m_pTabs->Set(m_pLine->CursorColumn());
        break;
    default:
        break;
    }
    EndSequence();
}

void CVTStatusLineParser::DoCsi(BYTE b) {
    if (b >= 33 && b <= 63) {
        Collect(b);
        return;
    }
    Terminate();
    EndSequence();
    CVTStatusLine* e = m_pLine;
    // The last collected byte is the intermediate, if there is one. '}' and '~' act only after a
    // '$'; the same finals without it are swallowed.
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    switch (b) {
    case '@':
        e->InsertCharsSeq();
        break;
    case 'C':
    case 'D':
        e->CursorMoveSeq(b);
        break;
    case 'H':
    case 'f':
        e->CursorPositionSeq();
        break;
    case 'J':
    case 'K':
        e->EraseSeq(b);
        break;
    case 'P':
        e->DeleteCharsSeq();
        break;
    case 'X':
        e->EraseCharsSeq();
        break;
    case 'm':
        e->SelectRendition();
        break;
    case '}':
        // A virtual call: the host line's override is the one that can return the output to the
        // owner.
        if (last == '$') e->SelectActiveStatusDisplay();
        break;
    case '~':
        if (last == '$') e->SelectStatusDisplayType();
        break;
    default:
        break;
    }
}

CVTHostStatusLineParser::CVTHostStatusLineParser(CVTHostStatusLine* line)
    : CVTStatusLineParser(line), m_pHost(line) {}

// ESC c received here clears the line and returns the output; it does not reset the owner. The
// sequence is ended first, so the parser is not left in the middle of it.
void CVTHostStatusLineParser::DoEscape(BYTE b) {
    if (b == 'c') {
        EndSequence();
        m_pHost->ClearAndReturn();
        return;
    }
    CVTStatusLineParser::DoEscape(b);
}

void CVTHostStatusLineParser::DoCsi(BYTE b) {
    if (b != 'p') {
        CVTStatusLineParser::DoCsi(b);
        return;
    }
    Terminate();
    EndSequence();
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    // CSI ! p and CSI " p, the soft reset and the conformance level, also end the line's turn. A p
    // after another byte has no effect.
    if (last == '!' || last == '"') m_pHost->ClearAndReturn();
}
