/*
 * Runs the ASCII base emulator on plain bytes, without the parser of a real terminal type. Both
 * ways of creating the leaf register it as its own byte input, so that PutByte can turn bytes into
 * calls on the base; Feed sends a string that way and flushes once at the end. AsciiSession
 * surrounds a leaf with the global state it needs, the terminal window and the current emulator,
 * and clears that again afterwards. AsciiCall takes the other route and calls the base's
 * operations directly by name, without any bytes.
 */
#include "asciileaf.h"

namespace emutest {

// Rows get a capacity of 132 columns whatever the starting width. The minimum follows the row
// count only up to 24: 10 rows pass 10, 43 rows pass 24.
int CAsciiTestLeaf::Create(CDisplayWindow* wnd) {
    InitializeFresh(m_initRows, m_initColumns, m_initPages, 132, wnd, TRUE, 8, std::min(m_initRows, 24), nullptr);
    InitModes();
    // Added after InitModes, so that the flag goes on top of the start-up modes. A width of 80
    // leaves it alone, 132 sets it.
    if (m_initColumns > 80) Modes(0) |= MODE_DECCOLM;
    m_asciiModes = AMODE_RESET;
    Region()->marginBell = 72;
    SetByteInput(this);
    return 1;
}

// Takes rows, columns and capacity from the current emulator and not from the constructor's
// values, and asks for a single page. Returns 0 when there is no current emulator or Initialize
// fails.
int CAsciiTestLeaf::CreateFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    const int result = Initialize(flags, current->m_rows, current->m_columns, 1, current->m_capacity, 8,
                                  std::min(current->m_rows, 24), nullptr);
    if (!result) return 0;
    // Shared modes must keep the values they have, so they are initialised only when the caller
    // did not ask to share them. The ASCII modes and the margin bell below are set in both cases.
    if (!(flags & SHARE_MODES)) InitModes();
    m_asciiModes = AMODE_RESET;
    Region()->marginBell = 72;
    SetByteInput(this);
    return result;
}

int CAsciiTestLeaf::PutByte(BYTE b, int) {
    switch (b) {
    case '\r':
        CarriageReturn();
        break;
    case '\n':
        LineFeed();
        break;
    case '\b':
        Backspace();
        break;
    default:
        // Other control bytes are dropped, but 0x7F and everything above are written. There is no
        // escape handling: ESC [ A loses the ESC and shows "[A".
        if (b >= 0x20) PutDisplayChar(b, 0);
        break;
    }
    return 0;
}

void CAsciiTestLeaf::Feed(const std::string& bytes) {
    for (char c : bytes) ParseHostChar(static_cast<BYTE>(c), 1);
    FlushDisplay();
}

// The neighbours are reset first and the window is registered before the leaf exists, so Create
// runs with both in place.
AsciiSession::AsciiSession(int rows, int columns, int pages) {
    ResetNeighbours();
    SetTerminalWindow(&window);
    emulator = std::make_unique<CAsciiTestLeaf>(rows, columns, pages);
    emulator->Create(&window);
}

// The leaf goes while its window is still registered. The global pointer is then cleared so that
// it cannot outlive the leaf.
AsciiSession::~AsciiSession() {
    emulator.reset();
    g_pCurrentEmulator = nullptr;
    SetTerminalWindow(nullptr);
}

}  // namespace emutest

namespace emutest {

bool AsciiCall(CEmulator& emulator, const std::string& op, const std::vector<int>& a) {
    auto* ep = dynamic_cast<CAsciiEmulator*>(&emulator);
    if (!ep) return false;
    CAsciiEmulator& e = *ep;
    // This reads the second argument before the name is looked at, so the vector needs at least
    // two entries even for operations without arguments; AsciiEraseRect needs six.
    const bool b1 = a[1] != 0;
    // The plus form sets the given bits and the minus form clears them: with modes 5, a minus call
    // with 4 leaves 1.
    if (op == "AsciiModes+") e.m_asciiModes |= static_cast<DWORD>(a[0]);
    else if (op == "AsciiModes-") e.m_asciiModes &= ~static_cast<DWORD>(a[0]);
    else if (op == "WriteProtectMode") e.m_writeProtectMode = a[0];
    else if (op == "Lock") e.Ring()->LockRows(a[0], a[1]);
    else if (op == "Address") e.AddressCursor(a[0], a[1], a[2]);
    else if (op == "Forward") e.CursorForward(a[0]);
    else if (op == "ScrollShownWindow") e.ScrollShownWindow(a[0], a[1], a[2] != 0);
    else if (op == "RegionLockOutside") e.SetRegionLockOutside(a[0], a[1]);
    else if (op == "LockCursorRow") e.LockCursorRow();
    else if (op == "UnlockAllRows") e.UnlockAllRows();
    else if (op == "NextPage") e.NextPage();
    else if (op == "PrevPage") e.PrevPage();
    else if (op == "Set132Columns") e.Set132Columns();
    else if (op == "Set80Columns") e.Set80Columns();
    else if (op == "AsciiTab") e.TabForwardAscii();
    else if (op == "BackTab") e.BackTab();
    else if (op == "VideoAttribute") e.SetVideoAttribute(a[0], a[1]);
    else if (op == "WriteProtectAttribute") e.SetWriteProtectAttribute(a[0], a[1], a[2] != 0);
    else if (op == "FieldAttribute") e.SetFieldAttribute(static_cast<WORD>(a[0]), a[1], a[2], a[3] != 0, a[4] != 0);
    else if (op == "ApplyProtectAttribute") e.ApplyProtectAttribute();
    else if (op == "RecomputeFieldAttributes") e.RecomputeFieldAttributes();
    else if (op == "ShowAttributeCells") e.ShowAttributeCells();
    else if (op == "InsertChars") e.InsertChars(a[0], a[1]);
    else if (op == "DeleteChars") e.DeleteChars(a[0], a[1]);
    else if (op == "InsertLines") e.InsertLines(a[0], a[1]);
    else if (op == "DeleteLines") e.DeleteLines(a[0], a[1]);
    else if (op == "InsertColumn") e.InsertColumn(a[0]);
    else if (op == "DeleteColumn") e.DeleteColumn();
    else if (op == "EraseToEndOfRow") e.EraseToEndOfRow(a[0], a[1]);
    else if (op == "EraseInPage") e.EraseInPage(a[0], a[1], a[2]);
    else if (op == "EraseColumn") e.EraseColumn(a[0], a[1], a[2]);
    else if (op == "AsciiEraseRect") e.EraseRect(a[0], a[1], a[2], a[3], a[4], a[5]);
    else if (op == "DrawBox") e.DrawBox(a[0], a[1], a[2] != 0);
    else if (op == "DrawBoxRect") e.DrawBoxRect(a[0], a[1], a[2], a[3], a[4] != 0);
    else if (op == "Report") e.ReportCursorPosition(a[0] != 0, b1);
    else if (op == "SendLine") e.SendLine(a[0], b1);
    else if (op == "SendPage") e.SendPage(a[0], b1);
    else if (op == "SendRegion") e.SendRegion(a[0], a[1], a[2], a[3], a[4] != 0);
    else if (op == "SendMessage") e.SendMessage(a[0] != 0);
    else if (op == "SendCursorChar") e.SendCursorChar();
    else if (op == "SendAnswerback") e.SendAnswerback();
    else if (op == "Bell") e.Bell();
    else return false;
    // True says only that the name was known; whatever the operation itself returned is discarded.
    return true;
}

}  // namespace emutest
