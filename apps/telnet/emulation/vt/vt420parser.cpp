/*
 * Recognises the VT420's own escape, CSI and device-control sequences, calls the matching
 * operation of CVT420Emulator, and leaves other sequences to the parser classes below. A CSI
 * sequence is collected byte by byte, and its final byte together with the last collected one
 * picks the operation. A macro definition moves m_pState from DoDcs through CollectMacroHeader to
 * CollectMacroBody. Its body gathers in the parser's buffer and reaches the macro store only when
 * the string ends, as plain bytes or decoded from hexadecimal.
 */
#include "vt420parser.h"

#include "core/charsets.h"
#include "vt420emulator.h"

namespace {
bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }

// NUL gives -1 too, which is how DecodeHex notices a text that ends inside a pair.
int HexValue(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a decimal number; false when there is none.
bool ReadNumber(const BYTE*& p, int* value) {
    if (!IsDigit(*p)) return false;
    long long n = 0;
    while (IsDigit(*p)) {
        // Growth stops at six digits, so the value stays below a million and fits an int. Later
        // digits are read past but not counted: 1234567 gives 123456.
        if (n < 100000) n = n * 10 + (*p - '0');
        ++p;
    }
    *value = static_cast<int>(n);
    return true;
}

// Decodes the hexadecimal text of a macro into the store: pairs of digits,
// and the repeat form ! Pn ; D...D ; (up to the next ; or the end).
void DecodeHex(const BYTE* p, CVT420MacroStore* store) {
    // For example, !3;4142;43 stores ABABABC. A bad or half pair ends the decoding, and the bytes
    // stored before it stay.
    while (*p) {
        if (*p == '!') {
            ++p;
            int count = 0;
            // A ! with no number after it is skipped alone, and decoding goes on with the next
            // byte.
            if (!ReadNumber(p, &count)) continue;
            if (*p != ';') return;
            ++p;
            const BYTE* run = p;
            while (*p && *p != ';') ++p;
            const BYTE* runEnd = p;
            if (*p == ';') ++p;
            // Repeating stops once the area is full: a count of 2^31 is no
            // loop of 2^31 turns.
            if (run == runEnd) continue;
            for (int i = 0; i < count; ++i) {
                for (const BYTE* q = run; q < runEnd; q += 2) {
                    const int hi = HexValue(q[0]);
                    const int lo = q + 1 < runEnd ? HexValue(q[1]) : -1;
                    if (hi < 0 || lo < 0) return;
                    if (!store->AppendByte(static_cast<BYTE>(hi * 16 + lo))) return;
                }
            }
            continue;
        }
        const int hi = HexValue(p[0]);
        // p[1] is read only after a valid first digit, so the read does not pass the closing NUL.
        const int lo = hi >= 0 ? HexValue(p[1]) : -1;
        if (hi < 0 || lo < 0) return;
        if (!store->AppendByte(static_cast<BYTE>(hi * 16 + lo))) return;
        p += 2;
    }
}
}  // namespace

CVT420Parser::CVT420Parser(CVT420Emulator* emulator) : CVTMultiPageParser(emulator), m_pVT420(emulator) {}

void CVT420Parser::DoEscape(BYTE b) {
    if (b == '6' || b == '9') {
        EndSequence();
        if (b == '6')
            m_pVT420->BackIndex();
        else
            m_pVT420->ForwardIndex();
        return;
    }
    CVT320Parser::DoEscape(b);
}

void CVT420Parser::DoEscHash(BYTE b) {
    if (b != '8') {
        CTermParser::DoEscHash(b);
        return;
    }
    EndSequence();
    m_pVT420->AlignmentTest();
}

// L and M set up G0 and G1 and select both halves; N sets only G0 and the left half, leaving G1
// and the right half as they were.
void CVT420Parser::DoEscSpace(BYTE b) {
    EndSequence();
    CCharSets* sets = m_pEmulator->CharSets();
    if (!sets) return;
    if (b == 'L' || b == 'M') {
        sets->Designate(0, CSET_ASCII);
        sets->Designate(1, CSET_3);
        sets->m_gl = 0;
        sets->m_gr = 1;
    } else if (b == 'N') {
        sets->Designate(0, CSET_ASCII);
        sets->m_gl = 0;
    }
}

void CVT420Parser::DoCsi(BYTE b) {
    if (b >= 32 && b <= 63) {
        Collect(b);
        return;
    }
    // Finals listed here are settled in this method, even when their intermediate matches no case;
    // others go to the base class.
    static constexpr char kFinals[] = "prstvxz{|}~";
    bool listed = false;
    for (const char* f = kFinals; *f; ++f) listed = listed || *f == static_cast<char>(b);
    if (!listed) {
        CVTMultiPageParser::DoCsi(b);
        return;
    }
    Terminate();
    // The sequence ends before its operation runs, because InvokeMacroSeq feeds more bytes to this
    // same parser before it returns, and ending it afterwards would disturb their state. The
    // collected bytes have to outlast this call, since last is read from them below.
    EndSequence();
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    CVT420Emulator* e = m_pVT420;
    switch (b) {
    case 'p':
        if (last == '!') e->SoftTerminalReset();
        if (last == '$') e->DeviceReportSeq('p');
        if (last == '+') e->SecureResetSeq();
        break;
    case 'r':
        if (last == '$')
            e->ChangeAttributesSeq();
        else
            e->SetMarginsSeq();
        break;
    case 's':
        if (e->Modes(0) & MODE_DECLRMM) e->SetLeftRightMarginsSeq();
        break;
    case 't':
        if (last == '$')
            e->ReverseAttributesSeq();
        else
            e->SetLinesPerPageSeq();
        break;
    case 'v':
        if (last == '"') e->ReportDisplayedExtent();
        if (last == '$') e->CopyRectSeq();
        break;
    case 'x':
        if (last == '$') e->FillRectSeq();
        if (last == '*') e->SelectChangeExtentSeq();
        break;
    case 'z':
        if (last == '$') e->EraseRectSeq();
        if (last == '*') e->InvokeMacroSeq();
        break;
    case '{':
        if (last == '$') e->SelectiveEraseRectSeq();
        break;
    case '|':
        if (last == '$') e->SetColumnsPerPageSeq();
        break;
    case '}':
        if (last == '$') e->SelectActiveStatusDisplay();
        if (last == '\'') e->InsertColumnsSeq();
        break;
    case '~':
        if (last == '$') e->SelectStatusDisplayType();
        if (last == '\'') e->DeleteColumnsSeq();
        break;
    default:
        break;
    }
}

void CVT420Parser::DoDcs(BYTE b) {
    if (IsDigit(b) || b == ';') {
        if (!Append(b)) EndString();
        return;
    }
    switch (b) {
    case '!':
        Append(b);
        // The length includes the ! itself: 1! is 2 long and goes to CollectUpss, while 5;0;1!
        // goes to the macro header.
        if (Length() == 2)
            m_pState = static_cast<StateRoutine>(&CVT320Parser::CollectUpss);
        else
            m_pState = static_cast<StateRoutine>(&CVT420Parser::CollectMacroHeader);
        return;
    case '$':
        Append(b);
        m_pState = static_cast<StateRoutine>(&CVT320Parser::DoDcsDollar);
        return;
    case '{':
        Append(b);
        m_pVT220->CreateSoftFontParser();
        m_pState = static_cast<StateRoutine>(&CVT220Parser::CollectSoftFont);
        return;
    case '|':
        Append(b);
        m_pState = &CTermParser::CollectUdkString;
        return;
    default:
        RefuseHeader(b);
        return;
    }
}

void CVT420Parser::CollectMacroHeader(BYTE b) {
    if (b != 'z') {
        RefuseHeader(b);
        return;
    }
    // Pid ; Pdt ; Pen ! exactly.
    const BYTE* p = Data();
    int id = 0, deletion = 0, encoding = 0;
    const bool valid = ReadNumber(p, &id) && *p++ == ';' && ReadNumber(p, &deletion) && *p++ == ';' &&
                       ReadNumber(p, &encoding) && *p++ == '!' && *p == 0 && id <= 63 && deletion <= 1 &&
                       encoding <= 1;
    if (!valid) {
        // A refused definition is dropped whole, not shown as text.
        m_pState = static_cast<StateRoutine>(&CVTMultiPageParser::DiscardString);
        return;
    }
    CVT420MacroStore* store = m_pVT420->Macros();
    // The old text goes now, before the new one has arrived, so a definition that breaks off
    // leaves the macro empty.
    store->Delete(deletion == 1 ? -1 : id);
    store->BeginDefinition(id);
    store->m_encoding = encoding;
    // The header is cleared out because the body is stored from index 0 of the same buffer.
    Empty();
    m_pState = static_cast<StateRoutine>(&CVT420Parser::CollectMacroBody);
}

void CVT420Parser::CollectMacroBody(BYTE b) {
    const int kind = StringByte(b);
    if (kind == STRING_SKIP) return;
    if (kind == STRING_DATA) {
        // A body too long for the buffer ends the string without FinishDefinition, so none of it
        // is stored.
        if (!Append(b)) EndString();
        return;
    }
    Terminate();
    CVT420MacroStore* store = m_pVT420->Macros();
    if (store->m_encoding == 0) {
        for (int i = 0; i < Length(); ++i)
            if (!store->AppendByte(Data()[i])) break;
    } else {
        DecodeHex(Data(), store);
    }
    // Whatever was decoded before a bad pair is still stored as the macro.
    store->FinishDefinition();
    EndString();
}
