// The Wyse parsers.
#include "wyseparser.h"

#include <functional>
#include <string>
#include <string_view>

#include "asciicharsets.h"
#include "core/charsets.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "statusline.h"
#include "wyseemulator.h"

namespace {
constexpr BYTE ESC = 0x1B;
constexpr BYTE EM = 0x19;
constexpr BYTE DEL = 0x7F;
// Key definitions collect up to this many bytes, answerbacks up to 20.
constexpr int kKeyCollectLimit = 65;
// Two leading bytes, the prefix and the key code, plus this much text add up to the 65 bytes that
// KeyProgram collects, so the two limits have to change together.
constexpr size_t kKeyTextLimit = 63;
constexpr int kAnswerbackLimit = 20;

// Attribute codes '0'-'?' into the nibble of bits 10-13; the two terminals
// differ in '3' and '7' (the Wyse 60 keeps blink with invisible).
constexpr BYTE kNibbles50[16] = {0, 2, 4, 2, 0, 2, 4, 2, 1, 3, 5, 7, 1, 3, 5, 7};
// Indexed by the code's distance from '0', so the table needs exactly 16 entries. DecodeWith
// checks the range before it reads from here.
constexpr BYTE kNibbles60[16] = {0, 2, 4, 6, 0, 2, 4, 6, 1, 3, 5, 7, 1, 3, 5, 7};
// ESC c @ g s: the code s designates.
constexpr CHARSETCODE kSetBySelector[8] = {CSET_CONTROL_SYMBOLS, CSET_WYSE_PC_HIGH, CSET_ASCII,
                                           CSET_WYSE_ENHANCED,   CSET_WYSE_PC_LOW,  CSET_WYSE_BOX,
                                           CSET_WYSE_BLOCK,      CSET_WYSE_CONTROL_GRAPHICS};

bool InRange(BYTE b, BYTE low, BYTE high) { return b >= low && b <= high; }
void SetBits(DWORD& word, DWORD bits, bool on) { word = on ? (word | bits) : (word & ~bits); }
}  // namespace

// For the two terminals both pointers name the same object: m_pEmu for the general ASCII
// operations, m_pWyse for the Wyse ones. The status line parser passes null for wyse, so a routine
// that it can reach must test m_pWyse before using it.
CWyseParser::CWyseParser(CAsciiEmulator* emulator, CWyseEmulator* wyse)
    : CParamBuffer(512), m_pEmu(emulator), m_pWyse(wyse) {}

// An unchecked cast, valid only when the emulator really is a CWyse60Emulator. Its callers are the
// ESC c routines, and only CWyse60Parser::DoEscape enters that command group, so a use from common
// code would break on the Wyse 50.
CWyse60Emulator* CWyseParser::Wyse60() const { return static_cast<CWyse60Emulator*>(m_pWyse); }

// Drops back to plain text: no state routine, the low flag bits cleared and the collected bytes
// discarded. A routine that still needs a collected byte must copy it out before calling this, and
// one that continues the sequence must call Enter after it, not before.
void CWyseParser::EndSequence() {
    m_pState = nullptr;
    m_stateFlags &= ~0x0F;
    Empty();
}

// Starts a state with an empty buffer. The multi-byte routines depend on that, because they tell
// which byte of the sequence they are looking at from Length() alone.
void CWyseParser::Enter(StateRoutine state) {
    m_pState = state;
    Empty();
    m_stateFlags |= kInSequence;
}

int CWyseParser::PutByte(BYTE b, int flag) {
    // NUL never disturbs a sequence.
    if (b == 0) return 0;
    // The emulator sees each non-NUL byte before the parser does. A result of zero or more means
    // that it has dealt with the byte, and a negative one lets parsing go on.
    const int taken = m_pEmu->FilterHostByte(b, flag, &m_stateFlags, kInSequence, true);
    if (taken >= 0) return taken;
    if (m_stateFlags & kInSequence) {
        // Inside a sequence any byte but ESC goes to the state routine, control codes included.
        // ESC H followed by 0x02 or 0x03 relies on this, as Graphic could not see those bytes if
        // they were run as controls.
        if (b != ESC) {
            if (m_pState) std::invoke(m_pState, this, b);
            return 0;
        }
        // An ESC in the middle of a sequence abandons it. The partial sequence is cleared here,
        // then the ESC falls through to DoControl, which begins a new one. No collected text can
        // therefore contain an ESC.
        m_pEmu->Dirty()->Flush(false);
        EndSequence();
    }
    if (b >= 1 && b <= 31) return DoControl(b);
    PutPrintable(b);
    return 0;
}

// Runs one byte as a control or as text directly, without the host byte filter and without looking
// at a sequence in progress.
void CWyseParser::DispatchByte(BYTE b) {
    if (b >= 1 && b <= 31)
        DoControl(b);
    else
        PutPrintable(b);
}

void CWyseParser::PutPrintable(BYTE b) { m_pEmu->PutPrintableByte(b); }

int CWyseParser::DoControl(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    switch (b) {
    case 0x05: e->SendAnswerback(); break;
    case 0x07: e->Bell(); break;
    case 0x08: e->CursorLeftN(1); break;
    case 0x09: e->TabForwardAscii(); break;
    case 0x0A: e->LineFeed(); break;
    case 0x0B: e->CursorUpN(1); break;
    case 0x0C: e->CursorForward(1); break;
    case 0x0D: e->CarriageReturn(); break;
    // 0x0E and 0x0F change the same keyboard mode bit as ESC " and ESC #, so the two pairs must
    // stay in step.
    case 0x0E: e->Modes(0) &= ~MODE_KAM; break;
    case 0x0F: e->Modes(0) |= MODE_KAM; break;
    case 0x12: e->StartCopyPrint(); break;
    case 0x14: e->EndPrint(); break;
    case 0x1A: m_pWyse->ClearPage(AFILL_SPACE); break;
    case ESC:
        // Pending dirty cells are flushed before the sequence starts, since what follows may move
        // the cursor, clear or scroll.
        e->Dirty()->Flush(false);
        // A pointer to the base member reaches the Wyse 50 and 60 versions only through virtual
        // dispatch, so DoEscape has to stay virtual. ESC is also the one control here that answers
        // 1.
        Enter(&CWyseParser::DoEscape);
        return 1;
    case 0x1E: m_pWyse->Home(); break;
    case 0x1F: m_pWyse->NewLine(); break;
    default: break;
    }
    return 0;
}

// The base knows no attribute codes: 0xFF means "not an attribute", and callers then change
// nothing. Each terminal overrides this with its own nibble table.
BYTE CWyseParser::DecodeAttribute(BYTE, int* nibble, int* byte) {
    *nibble = 0;
    *byte = 0;
    return 0xFF;
}

BYTE CWyseParser::DecodeWith(const BYTE* nibbles, BYTE code, int* nibble, int* byte) {
    *nibble = 0;
    *byte = 0;
    // Codes 0x70-0x7F are the same sixteen as '0'-'?' with bit 0x04 added to the byte. For 't'
    // (0x74) the code becomes '4', so i is 4, the nibble is 0 in both tables and the byte is 0x02
    // | 0x04 = 0x06.
    int extra = 0;
    if (InRange(code, 0x70, 0x7F)) {
        code = static_cast<BYTE>(code - 0x40);
        extra = 0x04;
    }
    // On a bad code both outputs are already zero, so a caller never reads an unset value even if
    // it ignores the 0xFF.
    if (!InRange(code, '0', '?')) return 0xFF;
    const int i = code - '0';
    *nibble = nibbles[i];
    *byte = ((i & 4) ? 0x02 : 0) | extra;
    return code;
}

void CWyseParser::DoEscape(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    CWyseEmulator* w = m_pWyse;
    // The sequence is closed before the dispatch, so a one-byte command needs no cleanup of its
    // own and an unknown code is simply swallowed. The cases that need more bytes reopen it with
    // Enter.
    EndSequence();
    // Called after each change to a mode that the indicators reflect. It has to follow the change,
    // or the old state would be shown.
    auto indicators = [e] { e->UpdateStatusIndicators(); };
    switch (b) {
    case '!': Enter(&CWyseParser::FillAttribute); return;
    case '"': e->Modes(0) &= ~MODE_KAM; return;
    case '#': e->Modes(0) |= MODE_KAM; return;
    case '&':
        // Turning protect on turns page edit off in the same step, and ESC e # refuses page edit
        // while protect is on, so these commands never leave both set. Turning protect off again
        // does not bring page edit back.
        e->m_asciiModes = (e->m_asciiModes | AMODE_PROTECT) & ~AMODE_PAGE_EDIT;
        indicators();
        return;
    case '\'':
        e->m_asciiModes &= ~AMODE_PROTECT;
        indicators();
        return;
    case '(':
        e->m_writeProtectMode = 0;
        indicators();
        return;
    case ')':
        e->m_writeProtectMode = 1;
        indicators();
        return;
    case '*': w->ClearPageAndModes(AFILL_NULL); return;
    case '+': w->ClearPageAndModes(AFILL_SPACE); return;
    case ',': w->ClearPageAndModes(AFILL_PROTECTED_SPACE); return;
    case '-': Enter(&CWyseParser::AddressPage); return;
    case '.': Enter(&CWyseParser::FillChar); return;
    case '/': e->ReportCursorPosition(false, true); return;
    case '0': e->ClearAllTabs(); return;
    case '1': e->SetTabAtCursor(); return;
    case '2': e->ClearTabAtCursor(); return;
    case '4': e->SendLine(1, false); return;
    case '5': e->SendPage(1, false); return;
    case '6': e->SendLine(1, true); return;
    case '7': e->SendPage(1, true); return;
    // ESC 8 and ESC 9 put the codes 0x02 and 0x03 into the page as characters. After ESC H the
    // same two codes switch graphics on and off instead.
    case '8': e->PutDisplayChar(0x02, 1); return;
    case '9': e->PutDisplayChar(0x03, 1); return;
    case ':': w->ClearPage(AFILL_NULL); return;
    case ';': w->ClearPage(AFILL_SPACE); return;
    case '=': Enter(&CWyseParser::AddressCursor); return;
    case '?': e->ReportCursorPosition(false, false); return;
    case '@': e->PrintPageFieldsLined(); return;
    case 'A': Enter(&CWyseParser::AttributeArea); return;
    case 'E': e->InsertLines(1, AFILL_LINE); return;
    case 'F': e->BeginStatusLineText(); return;
    case 'G': Enter(&CWyseParser::WriteAttribute); return;
    case 'H': Enter(&CWyseParser::Graphic); return;
    case 'I': e->BackTab(); return;
    case 'L':
    case 'p': e->PrintPagePlain(); return;
    case 'M': e->SendCursorChar(); return;
    case 'N': e->m_asciiModes &= ~AMODE_SCROLL_BOTTOM; return;
    case 'O': e->m_asciiModes |= AMODE_SCROLL_BOTTOM; return;
    case 'P': e->PrintPageLined(); return;
    case 'Q': e->InsertChars(AFILL_SPACE, 1); return;
    case 'R': e->DeleteLines(1, AFILL_LINE); return;
    case 'S': e->SendMessage(false); return;
    // The true asks the clear to stop at a protected column in protect mode. ESC c L and ESC c O
    // pass false and run to the row's end.
    case 'T': w->ClearToEndOfLine(AFILL_SPACE, true); return;
    case 'U':
        e->m_asciiModes |= AMODE_MONITOR;
        indicators();
        return;
    case 'V': w->FillCursorColumn(AFILL_PROTECTED_SPACE, true); return;
    case 'W': e->DeleteChars(AFILL_LINE, 1); return;
    case 'X':
    case 'u':
        e->m_asciiModes &= ~AMODE_MONITOR;
        indicators();
        return;
    case 'Y': w->ClearToEndOfPage(AFILL_SPACE); return;
    case '`': Enter(&CWyseParser::ScreenFeature); return;
    case 'a':
        // Zero in m_row is what tells DecimalAddress that it is still reading the row, so both
        // numbers must be reset before the state is entered.
        m_row = 0;
        m_number = 0;
        Enter(&CWyseParser::DecimalAddress);
        return;
    case 'b': e->ReportCursorPosition(true, false); return;
    case 'i': e->TabForwardAscii(); return;
    case 'q':
        e->InsertModeOn();
        indicators();
        return;
    case 'r':
        e->InsertModeOff();
        indicators();
        return;
    case 's': e->SendMessage(true); return;
    case 't': w->ClearToEndOfLine(AFILL_NULL, true); return;
    case 'y': w->ClearToEndOfPage(AFILL_NULL); return;
    case '{': w->Home(); return;
    default: return;
    }
}

// Common multi-byte sequences.

bool CWyseParser::TakeFirst(BYTE b, BYTE low, BYTE high) {
    // True means that the byte has been used up and the caller must return, whether it was stored
    // or was out of range and ended the sequence. False means that a first byte is already held
    // and b is the next one.
    if (Length() != 0) return false;
    if (InRange(b, low, high))
        Append(b);
    else
        EndSequence();
    return true;
}

void CWyseParser::AttributeArea(BYTE b) {
    // Area '1' is accepted so that its attribute byte is swallowed too, but it changes nothing.
    // Rejecting it here would let that byte appear as text.
    if (TakeFirst(b, '0', '3')) return;
    const int area = Data()[0] - '0';
    EndSequence();
    int nibble, byte;
    if (DecodeAttribute(b, &nibble, &byte) == 0xFF) return;
    CAsciiEmulator* e = m_pEmu;
    if (area == 0) {
        e->SetNormalAttribute(nibble, byte, true);
        e->ApplyNormalAttribute();
    } else if (area == 2) {
        e->SetStatusRightAttribute(nibble, byte);
    } else if (area == 3) {
        e->SetStatusLeftAttribute(nibble, byte);
    }
}

void CWyseParser::WriteAttribute(BYTE b) {
    EndSequence();
    if (InRange(b, '@', 'E')) {
        // '@' to 'E' are line sizes, not attributes, and index this string: '@' gives '5' and 'D'
        // gives '3'. The range test above must match the string's six characters.
        static constexpr char kSizes[] = "567834";
        m_pEmu->SetLineSize(kSizes[b - '@']);
        return;
    }
    int nibble, byte;
    if (DecodeAttribute(b, &nibble, &byte) != 0xFF) m_pEmu->SetVideoAttribute(nibble, byte);
}

void CWyseParser::FillAttribute(BYTE b) {
    EndSequence();
    int nibble, byte;
    if (DecodeAttribute(b, &nibble, &byte) == 0xFF) return;
    // The field attribute is set before the page is cleared, so that the clear runs with the new
    // one in place. The null test is for the parser that was built without a Wyse emulator.
    m_pEmu->SetFieldAttribute(EXT_PROTECTED | EXT_FIELD, nibble, byte, true, true);
    if (m_pWyse) m_pWyse->ClearPage(AFILL_LINE);
}

void CWyseParser::ScreenFeature(BYTE b) {
    EndSequence();
    // Kept as a separate call so that the Wyse 60 can add its own feature codes and pass the rest
    // back to the base.
    DoScreenFeature(b);
}

void CWyseParser::DoScreenFeature(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    switch (b) {
    case '0': e->PostDisplayOp(DOP_CURSOR_HIDE); break;
    case '1': e->PostDisplayOp(DOP_CURSOR_SHOW); break;
    case '2':
    case '5': e->PostDisplayOp(DOP_SETTING7_OFF); break;
    case '3':
    case '4': e->PostDisplayOp(DOP_SETTING7_ON); break;
    case '6': e->SetWriteProtectAttribute(0, ATTR_REVERSE, true); break;
    case '7': e->SetWriteProtectAttribute(0, 0x04, true); break;
    case '8': e->PostDisplayOp(DOP_PAINTFLAG_OFF); break;
    case '9': e->PostDisplayOp(DOP_PAINTFLAG_ON); break;
    case ':': e->Set80Columns(); break;
    case ';': e->Set132Columns(); break;
    case '<':
    case '=':
    case '>':
    case '?': e->PostDisplayOp(DOP_SETTING10_OFF); break;
    case '@': e->PostDisplayOp(DOP_SETTING10_ON); break;
    case 'A': e->SetWriteProtectAttribute(0, 0, true); break;
    default: break;
    }
}

bool CWyseParser::TakeRowColumn(BYTE b, int held) {
    // held is the number of bytes stored before the row byte: 0 for a plain address, 1 when a page
    // digit comes first. The row may be 0x20-0x6F (0 to 79) and the column 0x20-0x7F (0 to 95).
    // True is answered only for a valid column byte, with the row then waiting at Data()[held].
    const bool rowByte = Length() == held;
    if (rowByte ? !InRange(b, 0x20, 0x6F) : !InRange(b, 0x20, 0x7F)) {
        EndSequence();
        return false;
    }
    if (rowByte) {
        Append(b);
        return false;
    }
    return true;
}

void CWyseParser::AddressCursor(BYTE b) {
    // For ESC = % * the first byte is stored and the second completes the address: '%' is 0x25, so
    // row 5, and '*' is 0x2A, so column 10. Page -1 is passed where the sequence names no page.
    if (!TakeRowColumn(b, 0)) return;
    const int row = Data()[0] - 32;
    EndSequence();
    m_pEmu->AddressCursor(-1, row, b - 32);
}

void CWyseParser::AddressPage(BYTE b) {
    if (Length() == 0) {
        // The page digit counts from 0, as the cursor report sends it.
        const int page = b - '0';
        // A page that does not exist ends the sequence at once, so the row and column bytes after
        // it are taken as ordinary text.
        if (page < 0 || page >= m_pEmu->m_pPageSet->m_count) {
            EndSequence();
            return;
        }
        Append(b);
        return;
    }
    if (!TakeRowColumn(b, 1)) return;
    const int page = Data()[0] - '0', row = Data()[1] - 32;
    EndSequence();
    m_pEmu->AddressCursor(page, row, b - 32);
}

void CWyseParser::DecimalAddress(BYTE b) {
    const bool readingRow = m_row == 0;
    // The numbers count from 1, so the limit itself is allowed. ESC a 12R40C ends up at row 11,
    // column 39.
    const int limit = readingRow ? m_pEmu->m_pPage->m_rows : m_pEmu->m_columns;
    if (InRange(b, '0', '9')) {
        m_number = m_number * 10 + (b - '0');
        // Checking after each digit keeps m_number from growing without bound. On 24 rows, "25"
        // ends the sequence at the 5, and the bytes that follow are plain input again.
        if (m_number > limit) EndSequence();
        return;
    }
    // A row of 0 is refused because m_row has to become non-zero to switch to reading the column.
    // Any other byte out of place ends the sequence without moving the cursor.
    if (readingRow && b == 'R' && m_number > 0) {
        m_row = m_number;
        m_number = 0;
        return;
    }
    const int row = m_row, column = m_number;
    EndSequence();
    if (!readingRow && b == 'C' && column >= 1) m_pEmu->AddressCursor(-1, row - 1, column - 1);
}

void CWyseParser::FillChar(BYTE b) {
    EndSequence();
    // The fill cell is set first, then the page is cleared with AFILL_LINE. It is not put back
    // afterwards, and ESC E, ESC R and ESC W pass AFILL_LINE as well.
    m_pEmu->m_lineFill = CScreenCell{0, b, b, 0};
    m_pWyse->ClearPage(AFILL_LINE);
}

void CWyseParser::Graphic(BYTE b) {
    EndSequence();
    if (b == 0x02)
        m_pEmu->GraphicsOn();
    else if (b == 0x03)
        m_pEmu->GraphicsOff();
    else
        m_pWyse->PutGraphicsChar(b);
}

void CWyseParser::Wyse50Attributes(BYTE b) {
    EndSequence();
    DWORD& m = m_pEmu->m_asciiModes;
    if (b == '2' || b == '3') {
        // Exactly one of the two bits is left on, so the row-end and span behaviours exclude each
        // other, and either choice turns per-character attributes off.
        SetBits(m, AMODE_ATTR_ROW_END, b == '3');
        SetBits(m, AMODE_ATTR_SPAN, b == '2');
        m &= ~AMODE_CHAR_ATTRS;
    }
    // Runs for any byte, even one that changed no mode, so that the attributes on the page agree
    // with the current modes.
    m_pEmu->RecomputeFieldAttributes();
}

// Wyse 60 sequences.

void CWyseParser::KeyProgram(BYTE b) {
    // DEL ends the definition. So does the first byte after 65 have been collected, and that byte
    // is dropped.
    if (b != DEL && Length() < kKeyCollectLimit) {
        Append(b);
        return;
    }
    const std::string bytes(reinterpret_cast<const char*>(Data()), static_cast<size_t>(Length()));
    EndSequence();
    // Needs at least the prefix and the key code. This also keeps substr(2) below within the
    // string: with exactly two bytes the text is empty, which still reaches ProgramKey.
    if (bytes.size() < 2 || !InRange(static_cast<BYTE>(bytes[0]), '0', '2')) return;
    const BYTE key = static_cast<BYTE>(bytes[1]);
    const std::string text = bytes.substr(2, kKeyTextLimit);
    static constexpr std::string_view kEditUnshifted = " !\"$*+,-.5:R^qrs";
    static constexpr std::string_view kEditShifted = "%&')/012346;]pwX";
    bool shifted = false;
    bool function = false;
    // Function keys come in two ranges, '@'-'O' plain and 0x60-'o' shifted. The other keys are
    // looked up in the two lists, and a key found in neither is ignored.
    if (InRange(key, '@', 'O')) {
        function = true;
    } else if (InRange(key, 0x60, 'o')) {
        function = shifted = true;
    } else if (kEditShifted.find(static_cast<char>(key)) != std::string_view::npos) {
        shifted = true;
    } else if (kEditUnshifted.find(static_cast<char>(key)) == std::string_view::npos) {
        return;
    }
    m_pWyse->ProgramKey(bytes[0], key, text.c_str(), shifted, function);
}

void CWyseParser::ScreenMode(BYTE b) {
    EndSequence();
    if (b == '0') m_pEmu->ScreenNormal();
    if (b == '1') m_pEmu->ScreenReverse();
}

void CWyseParser::KeyGroup(BYTE b) {
    EndSequence();
    if (b == '2' || b == '3') m_pWyse->SetKeyGroup128(b == '3');
}

void CWyseParser::CommandC(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    CWyseEmulator* w = m_pWyse;
    EndSequence();
    switch (b) {
    case ';': Enter(&CWyseParser::AnswerbackText); return;
    case '<': e->SendAnswerback(); return;
    case '?': Enter(&CWyseParser::DesignateCode0); return;
    case '@': Enter(&CWyseParser::DesignateSet); return;
    case 'B': Enter(&CWyseParser::SetPrimaryIndex); return;
    case 'C': Enter(&CWyseParser::SetSecondaryIndex); return;
    case 'D': Wyse60()->InvokePrimarySet(); return;
    case 'E': Wyse60()->InvokeSecondarySet(); return;
    case 'F':
    case 'H':
        // ESC c F and ESC c H read the same bytes and differ only in this flag, which must last
        // until FillBlock has the fill character and passes it on as protectedToo.
        m_fillAll = b == 'H';
        Enter(&CWyseParser::FillBlock);
        return;
    case 'G': Enter(&CWyseParser::BoxToCursor); return;
    case 'I': Enter(&CWyseParser::FillColumn); return;
    case 'J': e->DeleteColumn(); return;
    case 'K': w->FillCursorColumn(AFILL_NULL, false); return;
    case 'L': w->ClearToEndOfLine(AFILL_NULL, false); return;
    case 'M': e->InsertColumn(AFILL_NULL); return;
    case 'N': Enter(&CWyseParser::BoxSized); return;
    case 'O': w->ClearToEndOfLine(AFILL_SPACE, false); return;
    case 'P': w->ClearCharsToEndOfPage(AFILL_SPACE); return;
    case 'Q': w->ClearCharsToEndOfPage(AFILL_NULL); return;
    case 'R': w->ClearCharsToEndOfLine(AFILL_SPACE, true); return;
    case 'S': w->ClearCharsToEndOfLine(AFILL_NULL, true); return;
    default: return;
    }
}

void CWyseParser::AnswerbackText(BYTE b) {
    if (b != EM && Length() < kAnswerbackLimit) {
        Append(b);
        return;
    }
    // EM, or the byte after 20: the text ends and that byte is dropped.
    const std::string text(reinterpret_cast<const char*>(Data()), static_cast<size_t>(Length()));
    EndSequence();
    m_pEmu->StoreAnswerback(text.c_str());
}

void CWyseParser::DesignateCode0(BYTE b) {
    EndSequence();
    if (InRange(b, '0', '3')) m_pEmu->CharSets()->Designate(b - '0', CSET_ASCII);
}

void CWyseParser::DesignateSet(BYTE b) {
    if (TakeFirst(b, '0', '3')) return;
    const int g = Data()[0] - '0';
    EndSequence();
    // ESC c @ 1 B reaches this with g = 1 and 'B' as index 2, which designates CSET_ASCII for set
    // 1. The range '@'-'G' matches the table's eight entries.
    if (InRange(b, '@', 'G')) m_pEmu->CharSets()->Designate(g, kSetBySelector[b - '@']);
}

void CWyseParser::SetPrimaryIndex(BYTE b) {
    EndSequence();
    // Only the index is stored here. The set comes into use when ESC c D invokes it, or ESC c E
    // for the secondary one.
    if (InRange(b, '0', '3')) Wyse60()->m_primarySet = b - '0';
}

void CWyseParser::SetSecondaryIndex(BYTE b) {
    EndSequence();
    if (InRange(b, '0', '3')) Wyse60()->m_secondarySet = b - '0';
}

void CWyseParser::FillBlock(BYTE b) {
    // r, then c or '~' and c beyond column 80, then the fill character.
    const int n = Length();
    // A second byte of '~' is always the marker for the wide form, never a column. Sending % ~ ! x
    // gives row 5, column 0x21 - 32 + 80 = 81 and fill 'x'.
    const bool extended = n >= 2 && Data()[1] == '~';
    const bool fillByte = n == (extended ? 3 : 2);
    bool ok = true;
    // Only the position bytes are checked. The fill character may be any byte that reaches this
    // routine, and the marker itself passes the column range.
    if (n == 0) ok = InRange(b, 0x20, 0x6F);
    else if (n == 1 || (n == 2 && extended)) ok = InRange(b, 0x20, 0x7F);
    if (!ok) {
        EndSequence();
        return;
    }
    if (!fillByte) {
        Append(b);
        return;
    }
    const int row = Data()[0] - 32;
    const int column = extended ? Data()[2] - 32 + 80 : Data()[1] - 32;
    EndSequence();
    m_pEmu->m_lineFill = CScreenCell{0, b, b, 0};
    m_pWyse->FillBlockToCursor(AFILL_LINE, row, column, m_fillAll);
}

void CWyseParser::BoxToCursor(BYTE b) {
    // c, then r or '~' and r with the column beyond 80.
    if (TakeFirst(b, 0x20, 0x7F)) return;
    const bool extended = Length() >= 2 && Data()[1] == '~';
    // The marker counts only straight after the column byte. It cannot be mistaken for a row,
    // since '~' lies above 0x6F, and a second '~' fails the row test and ends the sequence.
    if (Length() == 1 && b == '~') {
        Append(b);
        return;
    }
    if (!InRange(b, 0x20, 0x6F)) {
        EndSequence();
        return;
    }
    const int column = extended ? Data()[0] - 32 + 81 : Data()[0] - 32;
    EndSequence();
    m_pWyse->DrawBoxToCursor(b - 32, column);
}

void CWyseParser::FillColumn(BYTE b) {
    EndSequence();
    m_pEmu->m_lineFill = CScreenCell{0, b, b, 0};
    m_pWyse->FillCursorColumn(AFILL_LINE, false);
}

void CWyseParser::BoxSized(BYTE b) {
    if (TakeFirst(b, 0x20, 0x7F)) return;
    const int height = Data()[0] - 32;
    EndSequence();
    if (InRange(b, 0x20, 0x6F)) m_pWyse->DrawBoxSized(b - 32, height);
}

void CWyseParser::CommandD(BYTE b) {
    EndSequence();
    CAsciiEmulator* e = m_pEmu;
    switch (b) {
    case '#': e->StartTransparentPrint(); break;
    case '*': e->m_asciiModes &= ~AMODE_PAGE_WRAP; break;
    case '+': e->m_asciiModes |= AMODE_PAGE_WRAP; break;
    case '.': e->Modes(0) &= ~MODE_DECAWM; break;
    case '/': e->Modes(0) |= MODE_DECAWM; break;
    default: break;
    }
}

void CWyseParser::CommandE(BYTE b) {
    EndSequence();
    CAsciiEmulator* e = m_pEmu;
    DWORD& m = e->m_asciiModes;
    switch (b) {
    case ' ': m &= ~AMODE_ANSWERBACK; break;
    case '!': m |= AMODE_ANSWERBACK; break;
    case '"': m &= ~AMODE_PAGE_EDIT; break;
    case '#':
        // Page edit is refused while protect is on, the other half of the rule that ESC & keeps.
        if (!(m & AMODE_PROTECT)) m |= AMODE_PAGE_EDIT;
        break;
    case '(': m_pWyse->SetMemoryRows(24); break;
    case ')': m_pWyse->SetMemoryRows(25); break;
    case '*': m_pWyse->SetMemoryRows(42); break;
    case '+': m_pWyse->SetMemoryRows(43); break;
    case '.': m &= ~AMODE_CLEAR_ON_COLUMNS; break;
    case '/': m |= AMODE_CLEAR_ON_COLUMNS; break;
    case '0': m &= ~AMODE_CHAR_ATTRS; break;
    case '1': m |= AMODE_CHAR_ATTRS; break;
    case '2':
    case '3':
        SetBits(m, AMODE_ATTR_ROW_END, b == '3');
        SetBits(m, AMODE_ATTR_SPAN, b == '2');
        m &= ~AMODE_CHAR_ATTRS;
        break;
    case 'F': e->SelectShortPageMemory(); break;
    case 'G': e->SelectLongPageMemory(); break;
    case 'L': e->MarginBellOff(); break;
    case 'M': e->MarginBellOn(); break;
    default: break;
    }
}

void CWyseParser::CommandW(BYTE b) {
    EndSequence();
    CAsciiEmulator* e = m_pEmu;
    switch (b) {
    case '\'': e->ReportCursorPosition(false, true); return;
    case '@': Enter(&CWyseParser::AddressPage); return;
    case 'B': e->PrevPage(); return;
    case 'C': e->NextPage(); return;
    case 'G': m_pWyse->RebuildPages(1); return;
    case 'H': m_pWyse->RebuildPages(2); return;
    case 'I': m_pWyse->RebuildPages(4); return;
    case 'J': m_pWyse->RebuildPages(0); return;
    default:
        // Here '0' selects page 1 and '1' page 2, so SelectPage receives 1 to m_count. The letters
        // handled above are taken first and cannot select a page this way.
        if (b - 0x2F >= 1 && b - 0x2F <= e->m_pPageSet->m_count) e->SelectPage(b - 0x2F);
        return;
    }
}

// The Wyse 50.

CWyse50Parser::CWyse50Parser(CWyseEmulator* emulator) : CWyseParser(emulator, emulator) {}

BYTE CWyse50Parser::DecodeAttribute(BYTE code, int* nibble, int* byte) {
    return DecodeWith(kNibbles50, code, nibble, byte);
}

void CWyse50Parser::DoEscape(BYTE b) {
    if (b == ' ') {
        EndSequence();
        m_pEmu->SendString("50\r");
        return;
    }
    if (b == 'e') {
        // The order matters: EndSequence after Enter would wipe the state just set.
        EndSequence();
        Enter(&CWyseParser::Wyse50Attributes);
        return;
    }
    CWyseParser::DoEscape(b);
}

int CWyse50Parser::DoControl(BYTE b) {
    if (b == 0x18) {
        m_pEmu->StartTransparentPrint();
        return 0;
    }
    return CWyseParser::DoControl(b);
}

// The Wyse 60.

CWyse60Parser::CWyse60Parser(CWyse60Emulator* emulator) : CWyseParser(emulator, emulator) {}

BYTE CWyse60Parser::DecodeAttribute(BYTE code, int* nibble, int* byte) {
    return DecodeWith(kNibbles60, code, nibble, byte);
}

void CWyse60Parser::DoEscape(BYTE b) {
    // Codes that lead to more bytes only choose the next state, and the shared end of the function
    // enters it. The others return from their own case, so next is never null when Enter is
    // called.
    StateRoutine next = nullptr;
    switch (b) {
    case ' ':
        EndSequence();
        m_pEmu->SendString("60\r");
        return;
    case 'j':
        EndSequence();
        m_pWyse->ReverseLineFeed();
        return;
    case 'Z': next = &CWyseParser::KeyProgram; break;
    case '^': next = &CWyseParser::ScreenMode; break;
    case 'c': next = &CWyseParser::CommandC; break;
    case 'd': next = &CWyseParser::CommandD; break;
    case 'e': next = &CWyseParser::CommandE; break;
    case 'w': next = &CWyseParser::CommandW; break;
    case '~': next = &CWyseParser::KeyGroup; break;
    default: CWyseParser::DoEscape(b); return;
    }
    EndSequence();
    Enter(next);
}

void CWyse60Parser::DoScreenFeature(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    switch (b) {
    // These five pass false as the last argument, reset, where the base's '6', '7' and 'A' pass
    // true.
    case 'B': e->SetWriteProtectAttribute(4, 0, false); return;
    case 'C': e->SetWriteProtectAttribute(2, 0, false); return;
    case 'E': e->SetWriteProtectAttribute(1, 0, false); return;
    case 'F': e->SetWriteProtectAttribute(0, ATTR_REVERSE, false); return;
    case 'G': e->SetWriteProtectAttribute(0, 0x04, false); return;
    case 'H': e->LockCursorRow(); return;
    case 'I': e->UnlockAllRows(); return;
    case 'J': e->SetMarginBellAtCursor(); return;
    case 'a':
    case 'b': e->ShowStatusLine(); return;
    case 'c': e->DeleteStatusLine(); return;
    default: CWyseParser::DoScreenFeature(b); return;
    }
}

// Status line.

CWyseStatusLineParser::CWyseStatusLineParser(CStatusLineEmulator* line) : CWyseParser(line, nullptr), m_pLine(line) {}

int CWyseStatusLineParser::PutByte(BYTE b, int flag) {
    CStatusLineEmulator* line = m_pLine;
    if (b == 0) return 1;
    // A carriage return closes the text: the rest of the row is blanked along with its attributes,
    // so nothing of a longer earlier text remains, then the line is flushed and the update ended.
    if (b == '\r') {
        line->EraseToEndOfRow(AFILL_NULL, AERASE_ATTRS);
        line->Dirty()->Flush(false);
        line->EndUpdate();
        return 1;
    }
    // 0xFF is not text. It brings the display up to date and leaves the update open for further
    // characters.
    if (b == 0xFF) {
        line->FlushDisplay();
        return 1;
    }
    // Taken before the write, because PutDisplayChar may move the cursor and the test below needs
    // the cell where this character went.
    const int row = line->CursorRow();
    const int column = line->CursorColumn();
    line->PutDisplayChar(b, flag);
    // A character written at or past the limit is wiped again together with the rest of the row,
    // and the update ends as it does on a carriage return.
    if (column >= line->WriteLimit()) {
        line->EraseCells(row, column, line->m_columns, AFILL_NULL, AERASE_ATTRS);
        line->Dirty()->Flush(false);
        line->EndUpdate();
    }
    return 1;
}
