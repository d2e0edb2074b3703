/*
 * Turns the host's byte stream into calls on the emulator. PutBytes takes whole buffers: it
 * handles printable runs, parameters and common sequence bytes by short cuts and gives the rest to
 * PutByte, the full path through recorder, bit stripping, printer, open sequence and dispatch. The
 * short cuts stand in for PutByte, so a change to one path has to be matched in the other. An open
 * sequence is the PSTATE_OPEN flag plus m_pState, the member that takes the next byte. Parameters
 * gather in the inherited buffer and outlive EndSequence, which is how the emulator's handlers
 * still find them.
 */
#include "termparser.h"

#include "core/charsets.h"
#include "core/emulator.h"
#include "core/neighbours/dbcs.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "vtemulator.h"
#include "vtsequences.h"

namespace {
BYTE Translated(BYTE b) {
    const BYTE* table = KEYBOARD_GetHostToWinTable();
    return table ? table[b] : 0;
}
}  // namespace

// The sequences pointer may be null. Controls then use the emulator's plain line feed, and control
// sequences are read to their final and dropped.
CTermParser::CTermParser(CEmulator* emulator, CVTSequences* sequences)
    : CParamBuffer(512), m_pEmulator(emulator), m_pSequences(sequences) {}

// The buffer starts empty, so a state function can take Length() as its position in the sequence.
void CTermParser::BeginSequence(StateRoutine state) {
    m_stateFlags |= PSTATE_OPEN;
    Empty();
    SetLimit(PARAM_LIMIT_SEQUENCE);
    m_pState = state;
}

// Leaves the buffer alone on purpose: DoCsi and DoDesignate close the sequence first and read the
// collected bytes afterwards.
void CTermParser::EndSequence() {
    m_stateFlags &= static_cast<BYTE>(~PSTATE_OPEN);
    m_pState = nullptr;
}

void CTermParser::AbandonSequence() {
    EndSequence();
    Empty();
}

// When the limit is reached the parameters are thrown away and the state changes to one that eats
// the rest up to the final, so an overlong sequence is neither carried out nor shown as text.
bool CTermParser::Collect(BYTE b) {
    if (Append(b)) return true;
    Empty();
    m_pState = &CTermParser::SwallowToFinal;
    return false;
}

void CTermParser::SwallowToFinal(BYTE b) {
    // 0x20-0x3F are parameter and intermediate bytes; the first byte outside that range is the
    // final, which is consumed too.
    if (b < 0x20 || b > 0x3F) AbandonSequence();
}

int CTermParser::PutByte(BYTE b, int isData) {
    CTermPrinter* printer = m_pEmulator->Printer();
    // 255 is not recorded, parsed or shown. It flushes the display, and reaches the printer only
    // in raw mode with isData set.
    if (b == 255) {
        if (printer && (printer->GetModeWord() & PRINTMODE_RAW) && isData) printer->PrintControllerChar(255, Translated(255));
        m_pEmulator->FlushDisplay();
        return 1;
    }
    // The recorder comes before the stripping, so it gets the byte as received, while the printer
    // below gets the stripped one.
    if (b != 0 && TN_IsRecorderActive()) REC_Add2Buffer(TN_GetRecorderHandle(), &b, 1);
    if (!(m_pEmulator->Modes(0) & MODE_DBCS_HOST)) StripHighBit(&b);
    // A nonzero answer means the printer has taken the byte, and the screen does not see it. Zeros
    // are dropped only after this, so the printer is offered them as well.
    if (printer && printer->PrintControllerChar(b, Translated(b))) return 1;
    if (b == 0) return 0;
    // A zero from ContinueSequence means the byte was used up. Otherwise it goes on to dispatch,
    // as a line feed inside a CSI does: it is carried out and the sequence stays open.
    if (IsSequenceOpen() && ContinueSequence(b) == 0) return 0;
    return DispatchByte(b);
}

namespace {
// A byte that, taken to 7 bits, is printable text (neither a control, DEL,
// nor a byte the filters drop).
inline bool IsRunByte(BYTE b) {
    // 0xC1 gives 0x41 and counts as text; 0x9B gives 0x1B and does not.
    const BYTE c = b & 0x7F;
    return c >= 0x20 && c < 0x7F;
}
}  // namespace

// The recorder and an active printer need each byte in turn, which only PutByte gives them. With
// both idle, the short cuts in PutBytes can pass them by.
bool CTermParser::FiltersIdle() const {
    if (TN_IsRecorderActive()) return false;
    const CTermPrinter* printer = m_pEmulator->Printer();
    return !printer || (printer->GetJobKind() == PRINTJOB_NONE && !printer->IsOpen());
}

// True when bytes from 0x80 up keep their high bit. PutBytes then ends a run before such a byte
// and sends it through PutByte.
bool CTermParser::SevenBitRuns() const {
    return m_runsKeepHighBit && !(m_pEmulator->Modes(0) & MODE_DECNRCM);
}

bool CTermParser::RunsPossible() const {
    if (IsSequenceOpen() || (m_pEmulator->Modes(0) & MODE_DBCS_HOST)) return false;
    if (DBCS_IsJapaneseSystem()) return false;
    return FiltersIdle();
}

int CTermParser::PutBytes(const BYTE* data, int count, int isData) {
    int result = 0;
    int runEnd = 0;  // end of the printable run found last
    // Whether the recorder and the printer leave bytes alone, asked again
    // after every byte that may have changed it: one that went through
    // PutByte, or the final of a media-copy sequence (which starts and ends
    // printer jobs).
    int idle = -1;
    auto filtersIdle = [&] {
        if (idle < 0) idle = FiltersIdle() ? 1 : 0;
        return idle == 1;
    };
    CEmulator* const e = m_pEmulator;
    // The glyph table is trusted only within one call: the mark is cleared on entry, on exit and
    // after whatever may change character sets, settings or font.
    e->m_glyphsValid = false;
    for (int i = 0; i < count;) {
        const BYTE b = data[i];
        if ((b == 0x1B || b == 0x9B) && m_takesRuns && filtersIdle()) {
            // ESC and CSI, as PutByte takes them when no filter wants them:
            // the open sequence or string decides, else they begin one.
            BYTE c = b;
            // From here c decides, not b: where bit 7 is stripped, 0x9B has become 0x1B and opens
            // an escape sequence instead of a control sequence.
            if (!(e->Modes(0) & MODE_DBCS_HOST)) StripHighBit(&c);
            const bool wasOpen = IsSequenceOpen();
            // The qualified call bypasses any override of DoControl, so m_baseRenditionPath suits
            // only a parser that leaves ESC to the base.
            if (c == 0x1B && !wasOpen && m_baseRenditionPath)
                result |= CTermParser::DoControl(c);
            else if (!wasOpen || ContinueSequence(c) != 0)
                result |= DispatchByte(c);
            // Beginning a sequence leaves the glyph table valid; whatever an
            // open one does with the ESC may not.
            if (wasOpen) e->m_glyphsValid = false;
            ++i;
            continue;
        }
        if (m_takesRuns && IsRunByte(b)) {
            if (IsSequenceOpen()) {
                // The parameter bytes of a control sequence, collected in one
                // loop: every family's DoCsi collects them as the base's does.
                if (m_pState == &CTermParser::DoCsi && b >= 33 && b <= 63 && filtersIdle()) {
                    int end = i + 1;
                    while (end < count && data[end] >= 33 && data[end] <= 63) ++end;
                    // AppendSpan tells how many bytes it took, and i moves on by that many. For
                    // "1;31" that is all four, and i reaches end; if the limit cuts the span
                    // short, i stands on the first byte left over.
                    i += AppendSpan(data + i, end - i);
                    // A byte past the cap abandons the sequence as Collect does.
                    if (i < end) Collect(data[i++]);
                    continue;
                }
                if (m_baseRenditionPath && filtersIdle()) {
                    // The opener of a control sequence and the final of a
                    // rendition, as the base's DoEscape and DoCsi take them.
                    if (b == '[' && m_pState == &CTermParser::DoEscape) {
                        m_pState = &CTermParser::DoCsi;
                        ++i;
                        continue;
                    }
                    if (b == 'm' && m_pState == &CTermParser::DoCsi) {
                        Terminate();
                        EndSequence();
                        if (m_pSequences) m_pSequences->SelectRendition();
                        ++i;
                        continue;
                    }
                }
                // A 7-bit printable byte of an open sequence: what PutByte
                // does with it when no filter wants it.
                if (b < 0x7F && filtersIdle()) {
                    // A byte that leaves the sequence open carries nothing
                    // out, and a rendition (CSI ... m) leaves the character
                    // sets, settings and font alone (one that designates a
                    // set clears the mark itself); any other sequence that
                    // ends may change what the glyph table holds.
                    const bool rendition = b == 'm' && m_pState == &CTermParser::DoCsi;
                    if (ContinueSequence(b) != 0) result |= DispatchByte(b);
                    if (!IsSequenceOpen()) {
                        if (b == 'i') idle = -1;
                        if (!rendition) e->m_glyphsValid = false;
                    }
                    ++i;
                    continue;
                }
            } else if (!(m_pEmulator->Modes(0) & MODE_DBCS_HOST) && !DBCS_IsJapaneseSystem() && filtersIdle() &&
                       !(b >= 0x80 && SevenBitRuns())) {
                // When PutRun takes only part of a run, runEnd still lies ahead and the rest is
                // not scanned again: after 4 of 10 bytes the next call gets the other 6.
                if (runEnd <= i) {
                    const bool sevenBit = SevenBitRuns();
                    runEnd = i + 1;
                    while (runEnd < count && IsRunByte(data[runEnd]) && !(sevenBit && data[runEnd] >= 0x80)) ++runEnd;
                }
                // If nothing is taken, the byte falls through to PutByte below, so the loop moves
                // forward either way.
                const int taken = m_pEmulator->PutRun(data + i, runEnd - i);
                if (taken > 0) {
                    i += taken;
                    continue;
                }
            }
        }
        result |= PutByte(b, isData);
        idle = -1;
        e->m_glyphsValid = false;
        ++i;
    }
    e->m_glyphsValid = false;
    return result;
}

int CTermParser::DispatchByte(BYTE b) {
    // DEL is a fill character the terminal ignores; it must not take a cell.
    if (IsControl(b) || b == 127) return DoControl(b);
    PutPrintable(b);
    return 0;
}

bool CTermParser::IsControl(BYTE b) {
    if (b == 0) return false;
    // With a double-byte host, 0x80-0x9F can be halves of characters, so only the bytes below 32
    // count as controls.
    if (m_pEmulator->Modes(0) & MODE_DBCS_HOST) return b < 32;
    return b < 32 || (b >= 128 && b < 160);
}

void CTermParser::StripHighBit(BYTE* b) { *b &= 0x7F; }

// Returns 0 when the open sequence used the byte and 1 when the caller must dispatch it. A parser
// that accepts ESC as data inside a string has to catch it before calling this, as CAnsiParser
// does.
int CTermParser::ContinueSequence(BYTE b) {
    if (b == 0x1B && !(m_stateFlags & PSTATE_JIS_REVISION)) {
        m_pEmulator->Dirty()->Flush(false);
        AbandonSequence();
        return 1;
    }
    // Control bytes do not go to the state function; they are dispatched while the sequence waits
    // for its next byte.
    if (m_pState && b >= 32) {
        (this->*m_pState)(b);
        return 0;
    }
    return 1;
}

int CTermParser::DoControl(BYTE b) {
    CEmulator* e = m_pEmulator;
    const bool crlf = (e->Modes(1) & LMODE_CR_LF_RECEIVE) != 0;
    switch (b) {
    case 5:
        TN_SendAnswerback();
        return 0;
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
    case 11:
        if (crlf) e->SetCursorPos(e->CursorRow(), 0);
        e->LineFeed();
        return 1;
    case 12:
        if (crlf) e->SetCursorPos(e->CursorRow(), 0);
        if (m_pSequences)
            m_pSequences->LineFeedWithCapture();
        else
            e->LineFeed();
        // Unlike a line feed, a form feed clears the open mark, so a sequence it interrupts is not
        // resumed.
        m_stateFlags &= static_cast<BYTE>(~PSTATE_OPEN);
        return 0;
    case 13:
        e->CarriageReturn();
        if (crlf) {
            if (m_pSequences)
                m_pSequences->LineFeedWithCapture();
            else
                e->LineFeed();
            m_stateFlags &= static_cast<BYTE>(~PSTATE_OPEN);
        }
        return 0;
    case 14:
        // Selects G1, the set ESC ) designates; 15 goes back to G0, the set of ESC (.
        if (e->CharSets()) e->CharSets()->m_gl = 1;
        return 0;
    case 15:
        if (e->CharSets()) e->CharSets()->m_gl = 0;
        return 0;
    case 24:
    case 26:
        AbandonSequence();
        return 0;
    case 27:
        e->Dirty()->Flush(false);
        BeginSequence(&CTermParser::DoEscape);
        return 1;
    case 127:
        return 0;
    default:
        // PutPrintable drops what is below 32, so unhandled C0 controls vanish while bytes from
        // 0x80 up are put on the screen.
        PutPrintable(b);
        return 0;
    }
}

void CTermParser::DoEscPercent(BYTE b) {
    if (b == 'e') m_pEmulator->Modes(1) &= ~LMODE_SEND_NO_ECHO;
    if (b == 's') m_pEmulator->Modes(1) |= LMODE_SEND_NO_ECHO;
    EndSequence();
}

void CTermParser::DoEscape(BYTE b) {
    CEmulator* e = m_pEmulator;
    CVTSequences* s = m_pSequences;
    // Asked only of the bytes whose meaning it changes (not of every CSI).
    auto japanese = [] { return DBCS_IsJapaneseSystem(); };
    // A case that needs more bytes sets the next state and returns with the sequence open. A
    // finished case breaks to the EndSequence below, and so does an unknown byte, which therefore
    // disappears.
    switch (b) {
    case '#':
        m_pState = &CTermParser::DoEscHash;
        return;
    case '$':
        if (japanese()) {
            m_pState = &CTermParser::DoJisDesignate;
            return;
        }
        break;
    case '&':
        if (japanese()) {
            m_stateFlags |= PSTATE_JIS_REVISION;
            m_pState = &CTermParser::DoJisRevision;
            return;
        }
        break;
    case '(':
        if (japanese()) {
            m_pState = &CTermParser::DoJisSingleByte;
            return;
        }
        // The bracket is kept because DoDesignate reads it back to choose between G0 and G1.
        Collect(b);
        m_pState = &CTermParser::DoDesignate;
        return;
    case ')':
        Collect(b);
        m_pState = &CTermParser::DoDesignate;
        return;
    case '%':
        m_pState = &CTermParser::DoEscPercent;
        return;
    case '[':
        m_pState = &CTermParser::DoCsi;
        return;
    case '7':
        if (s) s->SaveCursor();
        break;
    case '8':
        if (s) s->RestoreCursor();
        break;
    case '=':
    case '>':
        if (s) s->KeypadModeSeq(b);
        break;
    case 'D':
        if (s) s->IndexOrNextLine(true);
        break;
    case 'E':
        if (s) s->IndexOrNextLine(false);
        break;
    case 'H':
        e->Page()->m_pTabs->Set(e->CursorColumn());
        break;
    case 'M':
        if (s) s->ReverseIndex();
        break;
    case 'c':
        // Closed before the reset, and the return keeps the code below from touching the parser
        // state once the reset is done.
        EndSequence();
        e->HardReset();
        return;
    default:
        break;
    }
    EndSequence();
}

void CTermParser::DoCsi(BYTE b) {
    if (b >= 33 && b <= 63) {
        Collect(b);
        return;
    }
    Terminate();
    EndSequence();
    CVTSequences* s = m_pSequences;
    if (!s) return;
    // An intermediate such as '$' is collected with the parameters and so stands last: CSI 1 $ ~
    // selects a status display type, CSI 1 ~ does nothing.
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    switch (b) {
    case '@':
        s->InsertCharsSeq();
        break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        s->CursorMoveSeq(b);
        break;
    case 'H':
    case 'f':
        s->CursorPositionSeq();
        break;
    case 'J':
    case 'K':
        s->EraseSeq(b);
        break;
    case 'L':
    case 'M':
        s->InsertDeleteLinesSeq(b);
        break;
    case 'P':
        s->DeleteCharsSeq();
        break;
    case 'X':
        s->EraseCharsSeq();
        break;
    case 'c':
    case 'n':
        s->DeviceReportSeq(b);
        break;
    case 'g':
        s->ClearTabsSeq();
        break;
    case 'h':
    case 'l':
        s->SetResetModeSeq(b);
        break;
    case 'i':
        s->MediaCopy();
        break;
    case 'm':
        s->SelectRendition();
        break;
    case 'r':
        s->SetMarginsSeq();
        break;
    case '}':
        if (last == '$') s->SelectActiveStatusDisplay();
        break;
    case '~':
        if (last == '$') s->SelectStatusDisplayType();
        break;
    default:
        break;
    }
}

void CTermParser::BeginString(StateRoutine state) {
    m_stateFlags |= PSTATE_OPEN | PSTATE_DCS;
    Empty();
    SetLimit(PARAM_LIMIT_STRING);
    m_pState = state;
}

// Goes further than EndSequence: the buffer is emptied and the string flags are cleared, so the
// text must be used before this call.
void CTermParser::EndString() {
    Empty();
    m_stateFlags &= static_cast<BYTE>(~(PSTATE_OPEN | PSTATE_DCS | PSTATE_DCS_ESC));
    m_pState = nullptr;
}

void CTermParser::CollectUdkString(BYTE b) {
    // A backslash ends the string only straight after an ESC; otherwise it is text. 0x9C ends it
    // alone.
    const bool terminator = b == 0x9C || (b == '\\' && (m_stateFlags & PSTATE_DCS_ESC));
    if (!terminator) {
        // After an ESC that does not start ST a further ESC abandons the
        // string, so the string flag goes with it.
        if (b == 0x1B)
            m_stateFlags = static_cast<BYTE>((m_stateFlags | PSTATE_DCS_ESC) & ~PSTATE_DCS);
        else
            m_stateFlags &= static_cast<BYTE>(~PSTATE_DCS_ESC);
        // A string that outgrows the limit is dropped whole, and the bytes that follow are treated
        // as ordinary input.
        if (!Append(b)) EndString();
        return;
    }
    // The ESC of an ESC \ terminator was collected; it is not part of the text.
    if (b == '\\' && m_length > 0) --m_length;
    Terminate();
    // Keys are loaded only if the digit ; digit | header put its bar at index 3; other strings are
    // discarded.
    if (m_length >= 4 && Data()[3] == '|') {
        if (auto* vt = dynamic_cast<CVTEmulator*>(m_pEmulator)) vt->LoadUserDefinedKeys();
    }
    EndString();
}

void CTermParser::DoDesignate(BYTE b) {
    EndSequence();
    CCharSets* sets = m_pEmulator->CharSets();
    if (!sets || Length() == 0) return;
    const char text[2] = {static_cast<char>(b), 0};
    const CHARSETCODE code = sets->CodeFromDesignator(text, 0);
    // An unknown designator leaves both sets as they were.
    if (code == CSET_UNKNOWN) return;
    if (Data()[0] == '(') sets->Designate(0, code);
    if (Data()[0] == ')') sets->Designate(1, code);
}

void CTermParser::DoEscHash(BYTE b) {
    EndSequence();
    if (b >= '3' && b <= '6') m_pEmulator->SetLineSize(b);
    if (b == '8') m_pEmulator->FillScreen('E');
}

void CTermParser::DoJisDesignate(BYTE b) {
    if (Length() == 0 && b == '(') {
        Collect(b);
        return;
    }
    EndSequence();
    // Shift state 0 is the one in which PutPrintable pairs bytes into double-byte characters.
    if (b == '@' || b == 'B') DBCS_SetHostShiftState(0);
    if (b == 'D' && Length() > 0 && Data()[0] == '(') DBCS_SetHostShiftState(0);
}

void CTermParser::DoJisRevision(BYTE b) {
    static constexpr BYTE kExpected[3] = {'@', 0x1B, '$'};
    const int n = Length();
    if (n < 3 && b == kExpected[n]) {
        Collect(b);
        return;
    }
    if (n == 3 && b == 'B') DBCS_SetHostShiftState(0);
    m_stateFlags &= static_cast<BYTE>(~PSTATE_JIS_REVISION);
    EndSequence();
}

void CTermParser::DoJisSingleByte(BYTE b) {
    EndSequence();
    // The states set here are nonzero, so PutPrintable stops pairing bytes; other finals leave the
    // shift state alone.
    if (b == 'B') DBCS_SetHostShiftState(1);
    if (b == 'J' || b == 'H') DBCS_SetHostShiftState(3);
    if (b == 'I') DBCS_SetHostShiftState(2);
}

void CTermParser::PutPrintable(BYTE b) {
    if (b < 32) return;
    if (const BYTE* table = KEYBOARD_GetHostToWinTable(); table && table[b]) b = table[b];
    CEmulator* e = m_pEmulator;
    if (!DBCS_IsJapaneseSystem()) {
        e->PutChar(b);
        return;
    }
    const int encoding = EMU_GetIntSetting(EMUSET_HOST_ENCODING);
    const bool jis = encoding >= 1 && encoding <= 4;
    // In the JIS encodings the shift state alone makes a byte a lead; in the others its value
    // does. A byte that follows a waiting lead is its second half, whatever its value.
    const bool lead = e->m_dbcsHalf != 1 && ((jis && DBCS_GetHostShiftState() == 0) || (!jis && DBCS_IsHostLeadByte(b)));
    if (lead) {
        e->m_dbcsHalf = 1;
        Empty();
        // The lead byte waits in the parameter buffer for the next call, where m_dbcsHalf being 1
        // keeps it from being emptied before the second byte is added.
        Append(b);
        return;
    }
    if (e->m_dbcsHalf == 1)
        e->m_dbcsHalf = 0;
    else
        Empty();
    Append(b);
    Terminate();
    // Room for two converted bytes and a zero. The loop below skips zeros, so a one-byte result
    // takes a single PutChar.
    char out[3] = {0, 0, 0};
    DBCS_ConvertString(reinterpret_cast<const char*>(Data()), out, sizeof out, 1);
    Empty();
    for (char c : out)
        if (c) e->PutChar(static_cast<BYTE>(c));
}
