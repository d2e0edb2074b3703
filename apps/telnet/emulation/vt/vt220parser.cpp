/*
 * Turns escape, CSI and DCS sequences, in 7-bit or 8-bit form, into calls on the emulator and its
 * character sets. The current state is a member routine in m_pState: it gathers bytes in the
 * inherited buffer, and the completing byte makes it act on them. A control string starts at
 * BeginDcs, has its header checked byte by byte in DoDcs, then passes to a collector that asks
 * StringByte whether the terminator has come. The VT320 class handles the bytes it treats
 * differently and leaves the rest to the VT220 class.
 */
#include "vt220parser.h"

#include <cctype>

#include "core/charsets.h"
#include "core/neighbours/dbcs.h"
#include "core/neighbours/display.h"
#include "core/neighbours/settings.h"
#include "vt220emulator.h"

namespace {
bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }
// Both flags belong to an open control string, so whatever abandons a string must clear them
// together, or the next string would start in a stale state.
constexpr BYTE kStringFlags = PSTATE_DCS | PSTATE_DCS_ESC;
}  // namespace

CVT220Parser::CVT220Parser(CVT220Emulator* emulator) : CTermParser(emulator, emulator), m_pVT220(emulator) {
    m_full8 = EMU_GetIntSetting(EMUSET_FULL_8BIT);
    // Printable bytes take the base's path; only bit 7 is kept outside
    // national replacement mode, which the run path knows of.
    m_takesRuns = true;
    m_runsKeepHighBit = true;
}

void CVT220Parser::Reset() { m_full8 = EMU_GetIntSetting(EMUSET_FULL_8BIT); }

void CVT220Parser::StripHighBit(BYTE* b) {
    // National replacement sets are 7-bit: with the mode on, 0xE9 becomes 0x69; otherwise the byte
    // stays as it came.
    if (m_pEmulator->Modes(0) & MODE_DECNRCM) *b &= 0x7F;
}

int CVT220Parser::ContinueSequence(BYTE b) {
    // An ESC normally abandons the sequence under way. While one of these flags is set it goes to
    // the current state routine instead, since inside a string it may begin ST.
    if (b == 0x1B && !(m_stateFlags & (PSTATE_DCS | PSTATE_JIS_REVISION))) {
        m_pEmulator->Dirty()->Flush(false);
        m_stateFlags &= static_cast<BYTE>(~kStringFlags);
        AbandonSequence();
        return 1;
    }
    if (b != 0x1B) return CTermParser::ContinueSequence(b);
    // The ESC inside a control string: the string's routine decides.
    if (!m_pState) return 1;
    CTermParser* self = this;
    const StateRoutine state = m_pState;
    (self->*state)(b);
    return 0;
}

void CVT220Parser::BeginDcs() { BeginString(static_cast<StateRoutine>(&CVT220Parser::DoDcs)); }

int CVT220Parser::DoControl(BYTE b) {
    // CAN (24) and SUB (26) cancel a control string; the base does the rest of their work.
    if (b == 24 || b == 26) m_stateFlags &= static_cast<BYTE>(~kStringFlags);
    if (b >= 0x80 && b < 0xA0 && C1Accepted()) {
        BYTE escape = 0;
        switch (b) {
        case 0x84: escape = 'D'; break;
        case 0x85: escape = 'E'; break;
        case 0x88: escape = 'H'; break;
        case 0x8D: escape = 'M'; break;
        case 0x8E: escape = 'N'; break;
        case 0x8F: escape = 'O'; break;
        case 0x90:
            BeginDcs();
            return 1;
        case 0x9B:
            m_pEmulator->Dirty()->Flush(false);
            BeginSequence(&CTermParser::DoCsi);
            return 1;
        default:
            break;
        }
        // A C1 control equals ESC and the byte 0x40 lower, so 0x84 becomes ESC D. DoEscape is
        // virtual, so the 8-bit form gets the same treatment as the 7-bit one in derived parsers
        // too.
        if (escape) {
            m_pEmulator->Dirty()->Flush(false);
            BeginSequence(&CTermParser::DoEscape);
            DoEscape(escape);
            return 1;
        }
    }
    return CTermParser::DoControl(b);
}

void CVT220Parser::DoEscape(BYTE b) {
    CCharSets* sets = m_pEmulator->CharSets();
    switch (b) {
    case ' ':
        m_pState = static_cast<StateRoutine>(&CVT220Parser::DoEscSpace);
        return;
    case '(':
        if (DBCS_IsJapaneseSystem()) {
            m_pState = &CTermParser::DoJisSingleByte;
            return;
        }
        [[fallthrough]];
    case ')':
    case '*':
    case '+':
        // The intermediate stays as the first byte of the buffer, where DoDesignate reads it to
        // tell G0 to G3 apart.
        Empty();
        Collect(b);
        m_pState = &CTermParser::DoDesignate;
        return;
    case 'P':
        BeginDcs();
        return;
    case 'n':
    case 'o':
        if (sets) sets->m_gl = b == 'n' ? 2 : 3;
        break;
    case '|':
    case '}':
    case '~':
        if (sets) sets->m_gr = b == '|' ? 3 : b == '}' ? 2 : 1;
        break;
    default:
        CTermParser::DoEscape(b);
        return;
    }
    EndSequence();
}

void CVT220Parser::DoEscSpace(BYTE) { EndSequence(); }

void CVT220Parser::DoCsi(BYTE b) {
    if (b != 'p' && b != 'q') {
        CTermParser::DoCsi(b);
        return;
    }
    Terminate();
    EndSequence();
    // The collected bytes are still there after EndSequence, and the last one tells the commands
    // apart: CSI 1 " q leaves the quote, CSI 1 q the digit.
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    if (b == 'p')
        m_pVT220->SoftTerminalReset();
    // Only DECSCA protects: CSI Ps q (LED control) and CSI Ps SP q (cursor
    // style) must leave the following text unprotected.
    else if (last == '"')
        m_pVT220->SelectCharProtectionSeq();
}

void CVT220Parser::DoDesignate(BYTE b) {
    CHARSETCODE code = CSET_UNKNOWN;
    // The soft font is asked first, so its name wins over a built-in set with the same designator.
    // On a match of 3 the state stays open and the next byte comes back here.
    if (CSoftFont* font = m_pEmulator->m_pSoftFont) {
        const int match = font->MatchDesignation(b);
        if (match == 3) return;  // the font's name goes on
        if (match == 2) code = CSET_SOFT_FONT;
    }
    EndSequence();
    CCharSets* sets = m_pEmulator->CharSets();
    if (!sets || Length() == 0) return;
    if (code == CSET_UNKNOWN) {
        const char text[2] = {static_cast<char>(b), 0};
        code = sets->CodeFromDesignator(text, 0);
    }
    if (code == CSET_UNKNOWN) return;
    switch (Data()[0]) {
    case '(': sets->Designate(0, code); break;
    case ')': sets->Designate(1, code); break;
    case '*': sets->Designate(2, code); break;
    case '+': sets->Designate(3, code); break;
    default: break;
    }
}

int CVT220Parser::StringByte(BYTE b) {
    if (m_stateFlags & PSTATE_DCS_ESC) {
        // After an ESC, any byte but the backslash counts as string data. PSTATE_DCS stays clear,
        // so the next ESC makes ContinueSequence abandon the string.
        m_stateFlags &= static_cast<BYTE>(~PSTATE_DCS_ESC);
        return b == '\\' ? STRING_END : STRING_DATA;
    }
    if (b == 0x9C) return STRING_END;
    if (b == 0x1B) {
        // From here a further ESC abandons the string unless this one
        // starts ST.
        m_stateFlags = static_cast<BYTE>((m_stateFlags | PSTATE_DCS_ESC) & ~PSTATE_DCS);
        return STRING_SKIP;
    }
    return STRING_DATA;
}

void CVT220Parser::DoDcs(BYTE b) {
    // The header is checked by position: digit, semicolon, digit, then a fourth byte that picks
    // the kind. So 0;1| leads to the key collector and 0;1{ to the font collector.
    const int n = Length();
    if ((n == 0 || n == 2) && IsDigit(b)) {
        Append(b);
        return;
    }
    if (n == 1 && b == ';') {
        Append(b);
        return;
    }
    if (n == 3) {
        DcsHeaderEnd(b);
        return;
    }
    RefuseHeader(b);
}

void CVT220Parser::RefuseHeader(BYTE b) {
    if (b != 0x1B) {
        EndString();
        return;
    }
    // A string cut short by ST (vttest clears its keys with DCS 0 ST) ends
    // there: its backslash is no text.
    StringByte(b);
    m_pState = static_cast<StateRoutine>(&CVT220Parser::EndAtTerminator);
}

void CVT220Parser::EndAtTerminator(BYTE b) {
    m_stateFlags &= static_cast<BYTE>(~PSTATE_DCS_ESC);
    EndString();
    if (b == '\\') return;
    // Not ST: the ESC starts an escape sequence of its own.
    m_pEmulator->Dirty()->Flush(false);
    // The ESC is already consumed, so the sequence is opened by hand and b passed on as its second
    // byte: DCS 0 ESC [ thus starts a CSI sequence.
    BeginSequence(&CTermParser::DoEscape);
    DoEscape(b);
}

void CVT220Parser::DcsHeaderEnd(BYTE b) {
    // Pfn ; Pcn followed by a further parameter or the '{' of the name is
    // DECDLD; Pc ; Pl followed by the bar is DECUDK.
    if (IsDigit(b) || b == ';' || b == '{') {
        Append(b);
        // The previous soft font is gone from here on, even if the new one later fails to load.
        m_pVT220->CreateSoftFontParser();
        m_pState = static_cast<StateRoutine>(&CVT220Parser::CollectSoftFont);
        return;
    }
    if (b == '|') {
        Append(b);
        m_pState = &CTermParser::CollectUdkString;
        return;
    }
    RefuseHeader(b);
}

void CVT220Parser::CollectSoftFont(BYTE b) {
    const int kind = StringByte(b);
    if (kind == STRING_SKIP) return;
    if (kind == STRING_DATA) {
        // StringByte has to see the byte first, because 0x9C in this range is the terminator.
        if (b >= 0x80 && b < 0xA0) return;
        if (!Append(b)) {
            // Too long to be a font: the half-made one goes.
            m_pVT220->DeleteSoftFont();
            EndString();
        }
        return;
    }
    Terminate();
    if (CSoftFont* font = m_pEmulator->m_pSoftFont) {
        CSoftFontParser* parser = m_pVT220->GetSoftFontParser();
        if (!parser || !parser->Load(this, font)) m_pVT220->DeleteSoftFont();
    }
    EndString();
}

// --- VT320 ----------------------------------------------------------------

CVT320Parser::CVT320Parser(CVT320Emulator* emulator) : CVT220Parser(emulator), m_pVT320(emulator) {}

int CVT320Parser::DoControl(BYTE b) {
    if (b >= 0x9D && b <= 0x9F && C1Accepted()) return 0;  // OSC, PM, APC
    return CVT220Parser::DoControl(b);
}

void CVT320Parser::DoEscape(BYTE b) {
    if (b == '-' || b == '.' || b == '/') {
        Empty();
        Collect(b);
        m_pState = &CTermParser::DoDesignate;
        return;
    }
    CVT220Parser::DoEscape(b);
}

void CVT320Parser::DoCsi(BYTE b) {
    // Parameters, markers and intermediates share one buffer, so a final byte can look at what
    // came before it: CSI ? 7 $ p arrives with ?7$.
    if (b >= 32 && b <= 63) {
        Collect(b);
        return;
    }
    if (b != 'p' && b != 'u' && b != 'w') {
        CVT220Parser::DoCsi(b);
        return;
    }
    Terminate();
    EndSequence();
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    // Several commands end in p. A last $ asks for a mode and a lone ! resets; other forms, such
    // as CSI 62 " p, do nothing.
    if (b != 'p')
        m_pVT320->DeviceReportSeq(b);
    else if (last == '$')
        m_pVT320->DeviceReportSeq(b);  // DECRQM
    else if (Length() == 1 && last == '!')
        m_pVT320->SoftTerminalReset();
}

void CVT320Parser::DoDesignate(BYTE b) {
    CCharSets* sets = m_pEmulator->CharSets();
    if (!sets || Length() == 0) {
        AbandonSequence();
        return;
    }
    int g = 0;
    switch (Data()[0]) {
    case ')': case '-': g = 1; break;
    case '*': case '.': g = 2; break;
    case '+': case '/': g = 3; break;
    default: break;
    }
    if (CSoftFont* font = m_pEmulator->m_pSoftFont) {
        const int match = font->MatchDesignation(b);
        if (match == 3) return;
        if (match == 2) {
            EndSequence();
            sets->Designate(g, CSET_SOFT_FONT);
            return;
        }
    }
    // A percent sign opens a two-character designator: ESC ( % 5 leaves (% in the buffer, and the
    // 5 completes %5, which is read from Data() + 1, past the intermediate. A second percent sign
    // abandons the sequence.
    if (b == '%') {
        if (Length() == 1)
            Collect(b);
        else
            AbandonSequence();
        return;
    }
    EndSequence();
    if (!Append(b)) return;
    Terminate();
    CHARSETCODE code = sets->CodeFromDesignator(reinterpret_cast<const char*>(Data() + 1), g);
    if (code == CSET_UNKNOWN) return;
    if (code == CSET_ASCII && (m_pEmulator->Modes(0) & MODE_DECNRCM)) code = CCharSets::GetDefaultNationalSet();
    sets->Designate(g, code);
}

void CVT320Parser::DoDcs(BYTE b) {
    const int n = Length();
    // The first bytes separate the strings: $ begins a setting request, a digit and $ a state
    // restore, a digit and ! the supplemental set. A digit and a semicolon reach length 2 and go
    // on in the VT220's header check.
    if (n == 0) {
        if (b == '$') {
            Append(b);
            m_pState = static_cast<StateRoutine>(&CVT320Parser::DoDcsDollar);
        } else if (b >= '0' && b <= '2') {
            Append(b);
        } else {
            RefuseHeader(b);
        }
        return;
    }
    if (n == 1) {
        if (b == '!' && (Data()[0] == '0' || Data()[0] == '1')) {
            Append(b);
            m_pState = static_cast<StateRoutine>(&CVT320Parser::CollectUpss);
        } else if (b == '$') {
            Append(b);
            m_pState = static_cast<StateRoutine>(&CVT320Parser::DoDcsDollar);
        } else if (b == ';') {
            Append(b);
        } else {
            RefuseHeader(b);
        }
        return;
    }
    CVT220Parser::DoDcs(b);
}

void CVT320Parser::DoDcsDollar(BYTE b) {
    // With one byte held the string began with $, so q must follow. With two it began with a
    // digit, as in 1$, and the next byte is not checked here.
    if (Length() == 1 && b != 'q') {
        RefuseHeader(b);
        return;
    }
    const int kind = StringByte(b);
    if (kind != STRING_END) {
        // The ESC of a 7-bit ST is kept: the setting reports look for it.
        if (!Append(b)) EndString();
        return;
    }
    // Past two bytes Data()[1] decides: $qm has q there, 1$t has the $.
    if (Length() > 2) {
        Terminate();
        if (Data()[1] == 'q')
            m_pVT320->ReportSetting();
        else
            m_pVT320->RestorePresentationState();
    }
    EndString();
}

void CVT320Parser::CollectUpss(BYTE b) {
    const int kind = StringByte(b);
    if (kind == STRING_SKIP) return;
    const int n = Length();
    if (kind == STRING_DATA) {
        // The accepted texts are 0!u%5 and 0!uA, with 0 or 1 in front. Any other byte ends the
        // string, and the preferred set changes only below, once the terminator has come.
        const bool fits = (n == 2 && b == 'u') || (n == 3 && (b == '%' || b == 'A')) || (n == 4 && b == '5' && Data()[3] == '%');
        if (fits)
            Append(b);
        else
            EndString();
        return;
    }
    if (CCharSets* sets = m_pEmulator->CharSets()) {
        if (n == 5 && Data()[4] == '5') sets->m_userPreferred = CSET_DEC_SUPPLEMENTAL;
        if (n == 4 && Data()[3] == 'A') sets->m_userPreferred = CSET_3;
    }
    EndString();
}
