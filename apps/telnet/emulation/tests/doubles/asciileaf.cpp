#include "asciileaf.h"

namespace emutest {

int CAsciiTestLeaf::Create(CDisplayWindow* wnd) {
    InitializeFresh(m_initRows, m_initColumns, m_initPages, 132, wnd, TRUE, 8, std::min(m_initRows, 24), nullptr);
    InitModes();
    if (m_initColumns > 80) Modes(0) |= MODE_DECCOLM;
    m_asciiModes = AMODE_RESET;
    Region()->marginBell = 72;
    SetByteInput(this);
    return 1;
}

int CAsciiTestLeaf::CreateFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    const int result = Initialize(flags, current->m_rows, current->m_columns, 1, current->m_capacity, 8,
                                  std::min(current->m_rows, 24), nullptr);
    if (!result) return 0;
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
        if (b >= 0x20) PutDisplayChar(b, 0);
        break;
    }
    return 0;
}

void CAsciiTestLeaf::Feed(const std::string& bytes) {
    for (char c : bytes) ParseHostChar(static_cast<BYTE>(c), 1);
    FlushDisplay();
}

AsciiSession::AsciiSession(int rows, int columns, int pages) {
    ResetNeighbours();
    SetTerminalWindow(&window);
    emulator = std::make_unique<CAsciiTestLeaf>(rows, columns, pages);
    emulator->Create(&window);
}

AsciiSession::~AsciiSession() {
    emulator.reset();
    g_pCurrentEmulator = nullptr;
    SetTerminalWindow(nullptr);
}

}  // namespace emutest
