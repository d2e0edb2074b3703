/*
 * Sorts host bytes for the ANSI-style emulations into controls, printable characters and sequence
 * bytes. While a sequence is open, m_pState names the member that receives its next byte; once a
 * final arrives, the sequence is closed first and the emulator then reads the parameters still
 * held in the buffer. What the family does not treat specially falls through to CTermParser. C1
 * controls are turned into their ESC letters, so both forms share one handler. The key string
 * keeps its text apart from the parameter buffer, in m_keyString, whose count is zeroed when ESC Q
 * opens one.
 */
#include "ansiparser.h"

#include "ansiemulator.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/settings.h"

namespace {
bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }
}  // namespace

CAnsiParser::CAnsiParser(CAnsiBaseEmulator* emulator) : CTermParser(emulator, emulator), m_pAnsi(emulator) {}

void CAnsiParser::BeginDcsHeader() {
    m_pEmulator->Dirty()->Flush(false);
    BeginSequence(static_cast<StateRoutine>(&CAnsiParser::CollectDcsHeader));
}

int CAnsiParser::DispatchByte(BYTE b) {
    // Caught ahead of the control test because DoControl has no case for 0x90 and would pass it on
    // to PutPrintable as a character.
    if (b == 0x90) {
        BeginDcsHeader();
        return 1;
    }
    // DEL is a fill character: it takes no cell.
    if (IsControl(b) || b == 127) return DoControl(b);
    PutPrintable(b);
    return 0;
}

int CAnsiParser::DoControl(BYTE b) {
    if (b == 14 || b == 15) {
        // The family decides what the shifts do; the PC consoles have none.
        if (b == 14)
            m_pAnsi->ShiftOut();
        else
            m_pAnsi->ShiftIn();
        return 0;
    }
    if (b < 0x80) {
        // CAN and SUB cancel whatever is open. The base clears only the open mark and the
        // parameter buffer, so the key string and the string flags are dropped here.
        if (b == 24 || b == 26) {
            m_keyString.count = 0;
            m_stateFlags &= static_cast<BYTE>(~(PSTATE_DCS | PSTATE_DCS_ESC));
        }
        return CTermParser::DoControl(b);
    }
    // A C1 control is its ESC letter plus 0x40: 0x84 - 0x40 = 0x44, 'D'. N and O have no case in
    // DoEscape, so those two are consumed without effect.
    BYTE escape = 0;
    switch (b) {
    case 0x84: escape = 'D'; break;
    case 0x85: escape = 'E'; break;
    case 0x88: escape = 'H'; break;
    case 0x8D: escape = 'M'; break;
    case 0x8E: escape = 'N'; break;
    case 0x8F: escape = 'O'; break;
    case 0x9B:
        m_pEmulator->Dirty()->Flush(false);
        BeginSequence(&CTermParser::DoCsi);
        return 1;
    default:
        return CTermParser::DoControl(b);
    }
    m_pEmulator->Dirty()->Flush(false);
    // Sets up the state an ESC would have left, then feeds the letter. All six letters end the
    // sequence within that call, so nothing stays open.
    BeginSequence(&CTermParser::DoEscape);
    DoEscape(escape);
    return 1;
}

void CAnsiParser::DoEscape(BYTE b) {
    switch (b) {
    case 'P':
        m_pState = static_cast<StateRoutine>(&CAnsiParser::CollectDcsHeader);
        return;
    case 'Q':
        m_keyString.count = 0;
        m_pState = static_cast<StateRoutine>(&CAnsiParser::CollectKeyString);
        return;
    case 'Z':
        EndSequence();
        m_pAnsi->SendDeviceAttributes();
        return;
    default:
        CTermParser::DoEscape(b);
        return;
    }
}

int CAnsiParser::ContinueSequence(BYTE b) {
    // Returning 1 makes the caller dispatch the ESC, which then opens a new sequence; returning 0
    // would swallow it.
    if (b != 0x1B) return CTermParser::ContinueSequence(b);
    // Inside a key text or a DECUDK string an ESC is data.
    const StateRoutine state = m_pState;
    if (state == static_cast<StateRoutine>(&CAnsiParser::CollectKeyString) || state == &CTermParser::CollectUdkString) {
        CTermParser* self = this;
        (self->*state)(b);
        return 0;
    }
    m_pEmulator->Dirty()->Flush(false);
    m_stateFlags &= static_cast<BYTE>(~(PSTATE_DCS | PSTATE_DCS_ESC));
    m_keyString.count = 0;
    AbandonSequence();
    return 1;
}

void CAnsiParser::PutPrintable(BYTE b) {
    const int mode = m_pAnsi->m_fontMode;
    // Control bytes without a handler arrive here through the base's DoControl and show only in
    // this one font mode.
    if (b < 0x20 && mode != ANSIFONT_CONTROLS) return;
    // Bit 7 goes on before the lookup, so 0x41 is translated as 0xC1. A zero table entry means the
    // byte stays as it is.
    if (mode == ANSIFONT_HIGH) b |= 0x80;
    if (const BYTE* table = KEYBOARD_GetHostToWinTable(); table && table[b]) b = table[b];
    m_pEmulator->PutChar(b);
}

void CAnsiParser::DoCsi(BYTE b) {
    if (b >= 0x21 && b <= 0x3F) {
        Collect(b);
        return;
    }
    Terminate();
    EndSequence();
    const int n = Length();
    // The "=" form gives a final another meaning: CSI 4 F moves the cursor up four lines, CSI = 4
    // F sets the foreground to colour 4.
    const bool leadingEq = n > 0 && Data()[0] == '=';
    const bool trailingEq = n > 0 && Data()[n - 1] == '=';
    CAnsiBaseEmulator* e = m_pAnsi;
    switch (b) {
    case 'C':
        if (!leadingEq) CTermParser::DoCsi(b);
        return;
    case 'E':
    case 'F':
        if (leadingEq)
            e->SetColorSeq(b);
        else
            e->CursorMoveSeq(b);
        return;
    case 'G':
    case 'I':
        if (leadingEq) e->SetColorSeq(b);
        return;
    case 'H':
        if (leadingEq)
            e->SetColorSeq(b);
        else
            e->CursorPositionSeq();
        return;
    case 'J':
    case 'K':
        if (leadingEq)
            e->SetColorSeq(b);
        else
            e->EraseSeq(b);
        return;
    case 'S':
    case 'T':
        e->ScrollSeq(b);
        return;
    case 'Z':
    case 'a':
    case 'e':
        if (!trailingEq) e->CursorMoveSeq(b);
        return;
    case '`':
        e->ColumnPositionSeq();
        return;
    case 'd':
        e->RowPositionSeq();
        return;
    case 's':
        e->SaveCursor();
        return;
    case 'u':
        e->RestoreCursor();
        return;
    default:
        CTermParser::DoCsi(b);
        return;
    }
}

void CAnsiParser::AbandonKeyString() {
    m_keyString.count = 0;
    AbandonSequence();
}

// The count is the position in the string: 0 expects the key digit, 1 the opening quote, later
// bytes are text. For 0'dir' the key is '0' - '0' + 1 = 1 and the text "dir". A bad digit does not
// stop collection, so the text is still kept off the screen, but no key is defined.
void CAnsiParser::CollectKeyString(BYTE b) {
    ANSIKEYSTRING& k = m_keyString;
    if (k.count == 0) {
        k.length = 0;
        k.invalid = !IsDigit(b);
        k.key = k.invalid ? 0 : b - '0' + 1;
    } else if (k.count == 1) {
        if (b != '\'') {
            AbandonKeyString();
            return;
        }
    } else if (b == '\'') {
        k.text[k.length] = 0;
        const bool define = !k.invalid;
        k.invalid = false;
        k.count = 0;
        EndSequence();
        if (define) KEYBOARD_DefineFunctionKey(k.key, k.text);
        return;
    } else {
        // At most 254 characters are stored, so the closing zero lands at index 254 or below,
        // inside text[256].
        if (k.length >= kKeyTextLimit) {
            // The text is too long: the string goes and what follows is
            // shown.
            AbandonKeyString();
            return;
        }
        k.text[k.length++] = static_cast<char>(b);
    }
    ++k.count;
}

void CAnsiParser::CollectDcsHeader(BYTE b) {
    const int n = Length();
    const bool expected = ((n == 0 || n == 2) && IsDigit(b)) || (n == 1 && b == ';') || (n == 3 && b == '|');
    if (!expected) {
        EndString();
        return;
    }
    // The header, such as 0;1|, stays at the front of the buffer because CollectUdkString checks
    // for '|' at index 3 before loading keys.
    Append(b);
    if (n == 3) {
        // The key definitions follow up to ST, collected as a control string.
        m_stateFlags |= PSTATE_DCS;
        SetLimit(PARAM_LIMIT_STRING);
        m_pState = &CTermParser::CollectUdkString;
    }
}

CPcAnsiParser::CPcAnsiParser(CPcAnsiEmulator* emulator)
    : CAnsiParser(emulator), m_pPcAnsi(emulator), m_full8(EMU_GetIntSetting(EMUSET_FULL_8BIT)) {}

void CPcAnsiParser::Reset() { m_full8 = EMU_GetIntSetting(EMUSET_FULL_8BIT); }

int CPcAnsiParser::DispatchByte(BYTE b) {
    if (b == 0x90 && m_full8 == 0) {
        BeginDcsHeader();
        return 1;
    }
    if (IsControl(b) || b == 127) return DoControl(b);
    PutPrintable(b);
    return 0;
}

bool CPcAnsiParser::IsControl(BYTE b) {
    if (b == 0) return false;
    return b < 0x20 || (m_full8 == 0 && b >= 0x80 && b < 0xA0);
}

void CPcAnsiParser::StripHighBit(BYTE* b) {
    // PutByte calls this before classifying the byte, so in this mode 0x9B becomes 0x1B and opens
    // an escape sequence.
    if (m_pEmulator->Modes(0) & MODE_DECNRCM) *b &= 0x7F;
}

void CPcAnsiParser::DoCsi(BYTE b) {
    // Here 'g' shows the PC character of the given number, where the base would clear tabs.
    if (b != 'g') {
        CAnsiParser::DoCsi(b);
        return;
    }
    Terminate();
    EndSequence();
    m_pAnsi->ShowPcCharSeq();
}
