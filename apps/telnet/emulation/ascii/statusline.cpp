// The ASCII status line: its own page set, mode words and rendition, one
// row; display operations bound to the line tell the window which bar.
#include "statusline.h"

#include <cstdio>
#include <cstring>

#include "core/neighbours/display.h"
#include "core/neighbours/settings.h"

CStatusLineEmulator::~CStatusLineEmulator() {
    if (m_pOwner) PostStatusLineOp(m_position ? DOP_STATUSLINE_BOTTOM_REMOVE : DOP_STATUSLINE_TOP_REMOVE, 0);
    // A line being written by the host is the current emulator; output goes
    // back to the owner before the line goes.
    if (g_pCurrentEmulator == this) g_pCurrentEmulator = m_pOwner;
}

int CStatusLineEmulator::Init(int capacity, int rows, CDisplayWindow* wnd, CAsciiEmulator* owner, int position) {
    InitializeFresh(rows, owner->m_columns, 1, capacity, wnd, FALSE, 8, 24, nullptr);
    m_pOwner = owner;
    m_position = position;
    PostStatusLineOp(position ? DOP_STATUSLINE_BOTTOM_SHOW : DOP_STATUSLINE_TOP_SHOW, 1);
    ClearLine();
    return 1;
}

void CStatusLineEmulator::PostStatusLineOp(int code, int value) {
    m_op.code = code;
    m_op.valueB = value;
    m_op.statusValue = value;
    m_op.emulator = this;
    if (m_pWnd) m_pWnd->DoDisplayOp(&m_op);
}

void CStatusLineEmulator::BeginUpdate() {
    g_pCurrentEmulator = this;
    PostStatusLineOp(FocusCode(), 0);
}

void CStatusLineEmulator::EndUpdate() {
    g_pCurrentEmulator = m_pOwner;
    PostStatusLineOp(UnfocusCode(), 0);
}

void CStatusLineEmulator::FlushUpdate() {
    if (!m_changed) return;
    PostStatusLineOp(FocusCode(), 0);
    Dirty()->Flush(false);
    PostStatusLineOp(UnfocusCode(), 0);
    m_changed = 0;
}

void CStatusLineEmulator::WriteText(int row, int column, const char* text) {
    m_pPage->m_cursor = {row, column};
    m_changed = 1;
    for (const char* p = text; *p; ++p) PutDisplayChar(static_cast<BYTE>(*p), 0);
}

void CStatusLineEmulator::ShowCursorPosition(int page, int row, int column) {
    char text[40];
    std::snprintf(text, sizeof text, "%3d %03d %03d", page, row, column);
    WriteText(0, 0, text);
}

void CStatusLineEmulator::WriteIndicator(int column, UINT textId, bool show) {
    char text[100] = {};
    PREFERIO_LoadAppString(textId, text, sizeof text);
    if (!show) std::memset(text, ' ', std::strlen(text));
    WriteText(0, column, text);
}

void CStatusLineEmulator::SetLabelAttribute(int first, int last, int code, int byte) {
    PostStatusLineOp(FocusCode(), 0);
    const CScreenCell mask{ATTR_FIELD_MASK, 0, 0, 0};
    const CScreenCell value{static_cast<WORD>(((code << 10) & 0x3FFF) | (byte & 0xFF)), 0, 0, 0};
    Ring()->ChangeAttributes(mask, value, false, first, 0, last, 0, false);
    PostStatusLineOp(UnfocusCode(), 0);
}

void CAsciiStatusLine::BeginHostWrite() {
    BeginUpdate();
    // The limit follows the owner's page width: host text on a 132-column
    // terminal may use the whole line.
    const CAsciiEmulator* owner = Owner();
    const bool wide = (owner && owner->m_columns > 80) || (m_pModes && (m_pModes->word[0] & MODE_DECCOLM));
    SetWriteRange(HostWriteStart(), wide ? 131 : 79);
    m_pPage->m_cursor = {0, HostWriteStart()};
}
