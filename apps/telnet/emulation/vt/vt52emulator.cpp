/*
 * Runs the VT52 on the common VT layer: its own parser acts on controls and printable bytes one at
 * a time, and an ESC sends the next byte to DoEscape. ESC Y alone stays open, for two address
 * bytes. Finished sequences become calls on the emulator, so cursor, erase and scroll work is the
 * shared code. The identify answer sits in one buffer shared by all instances and is reloaded on
 * each setup.
 */
#include "vt52emulator.h"

#include <cstring>

#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"

namespace {
char g_identify[10] = "\033/Z";
}  // namespace

CVT52Parser::CVT52Parser(CVT52Emulator* emulator) : CTermParser(emulator, emulator), m_pVT52(emulator) {}

int CVT52Parser::DispatchByte(BYTE b) {
    CEmulator* e = m_pEmulator;
    const bool crlf = (e->Modes(1) & LMODE_CR_LF_RECEIVE) != 0;
    switch (b) {
    case 7:
        e->PostDisplayOp(DOP_BELL);
        return 0;
    case 8:
        e->Backspace();
        return 0;
    case 9:
        e->TabForward(1);
        return 0;
    case 10:
        if (crlf) e->SetCursorPos(e->CursorRow(), 0);
        e->LineFeed();
        return 1;
    case 12:
        if (crlf) e->SetCursorPos(e->CursorRow(), 0);
        m_pVT52->LineFeedWithCapture();
        return 0;
    case 13:
        e->CarriageReturn();
        if (crlf) m_pVT52->LineFeedWithCapture();
        return 0;
    case 27:
        e->Dirty()->Flush(false);
        BeginSequence(&CTermParser::DoEscape);
        return 1;
    default:
        // Written as it came: no double-byte assembly, no translation.
        if (b >= 0x20 && b < 0x7F) e->PutChar(b);
        return 0;
    }
}

void CVT52Parser::DoEscape(BYTE b) {
    CVT52Emulator* e = m_pVT52;
    if (b == 'Y') {
        Empty();
        // The sequence stays open here; Empty() has cleared the buffer, so Length() counts address
        // bytes alone.
        m_pState = static_cast<StateRoutine>(&CVT52Parser::CursorAddressByte);
        return;
    }
    // Any other byte completes the sequence, so an unknown one is swallowed without effect.
    EndSequence();
    switch (b) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        // An empty parameter text: the count is 1.
        Empty();
        Terminate();
        e->CursorMoveSeq(b);
        break;
    case 'H':
        e->SetCursorPos(0, 0);
        break;
    case 'I':
        e->ReverseIndex();
        break;
    case 'J':
        e->EraseInDisplay(0, 1);
        break;
    case 'K':
        e->EraseInLine(0, 1);
        break;
    case 'Z':
        e->Identify();
        break;
    case '=':
        e->Modes(0) |= MODE_DECKPAM;
        break;
    case '>':
        e->Modes(0) &= ~MODE_DECKPAM;
        break;
    default:
        break;
    }
}

void CVT52Parser::CursorAddressByte(BYTE b) {
    // ESC Y % * collects 37 - 32 = 5 and 42 - 32 = 10: row 5, column 10, counted from 0. A space
    // collects 0, so the pair is counted by length, not ended by a zero.
    Collect(static_cast<BYTE>(b - 32));
    if (Length() < 2) return;
    EndSequence();
    m_pVT52->SetCursorPos(Data()[0], Data()[1]);
}

void CVT52Emulator::LoadIdentify() {
    char text[sizeof g_identify] = {};
    PREFERIO_LoadAppString(IDS_VT52_IDENTIFY, text, sizeof text);
    // An empty load keeps the answer already in the buffer.
    if (text[0]) std::memcpy(g_identify, text, sizeof text);
}

int CVT52Emulator::Create(CDisplayWindow* wnd) {
    const int result = CVTEmulator::Create(wnd);
    LoadIdentify();
    return result;
}

int CVT52Emulator::CreateFromCurrent(DWORD flags) {
    const int result = CVTEmulator::CreateFromCurrent(flags);
    LoadIdentify();
    return result;
}

void CVT52Emulator::CreateParser() {
    m_pVT52Parser = new CVT52Parser(this);
    // Params() reads through m_pTermParser, so CursorMoveSeq sees the text this parser collected.
    m_pTermParser = m_pVT52Parser;
    m_pParser = m_pVT52Parser;
}

void CVT52Emulator::Identify() { TN_SendText(g_identify, 0); }
