// The TeleVideo parsers.
#include "tviparser.h"

#include <functional>

#include "core/charsets.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "statusline.h"
#include "tviemulator.h"

namespace {
// Turns host bytes into calls on the emulator by way of a current state routine. PutByte offers a
// byte to the emulator's filter, then to the routine of an open sequence, and otherwise to
// DoControl or PutPrintable. Enter opens a state with an empty parameter buffer, and EndSequence
// closes it and empties the buffer, so a routine must read its parameters before ending. The 950
// and 955 parsers replace a few escapes and the function key numbering. The status line parser
// reuses the state machinery but accepts no escape sequence except the video attribute.
constexpr BYTE ESC = 0x1B;
constexpr BYTE EM = 0x19;
constexpr int kTvi955 = 11;
constexpr size_t kKeyTextLimit = 254;
constexpr char kIdentification[] = "955 1.1,3\r";

// ESC G codes into the two bytes of a field attribute.
constexpr BYTE kVideoA[16] = {0, 2, 4, 6, 0, 2, 4, 6, 1, 3, 5, 7, 1, 3, 5, 7};
constexpr BYTE kVideoB[16] = {0, 0, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0, 2, 2, 2, 2};
// ESC [ 9 ; q v: the national set of G0 for q 0-7.
constexpr CHARSETCODE kNationalByQ[8] = {0, 10, 13, 15, 19, 12, 17, 16};
}  // namespace

// tvi is null for the status line parser, so each use of m_pTvi has to test it first.
CTviParser::CTviParser(CAsciiEmulator* emulator, CTviEmulator* tvi) : CParamBuffer(512), m_pEmu(emulator), m_pTvi(tvi) {}

// Empties the buffer as well as the state. Code that still needs Data() must copy it first, and
// code that wants a following state must call Enter afterwards, or the new state is cancelled.
void CTviParser::EndSequence() {
    m_pState = nullptr;
    m_stateFlags &= ~0x0F;
    Empty();
}

// Flags are added and not cleared, so a kEscIsData set earlier lasts until EndSequence. With
// escIsData an ESC goes to the routine as an ordinary byte instead of breaking the sequence off.
void CTviParser::Enter(StateRoutine state, bool escIsData) {
    m_pState = state;
    Empty();
    m_stateFlags |= kInSequence;
    if (escIsData) m_stateFlags |= kEscIsData;
}

void CTviParser::Home() { m_pEmu->SetCursorPos(0, 0); }

void CTviParser::EraseAndHome(int fill, int flags) {
    m_pEmu->EraseInPage(fill, flags, 2);
    Home();
}

// Returns the filter's result when that is not negative, 1 after an ESC that opens a sequence, and
// otherwise 0.
int CTviParser::PutByte(BYTE b, int flag) {
    // NUL is padding and is dropped, except while SkipEscZero counts bytes, where it has to be
    // counted.
    if (b == 0 && m_pState != &CTviParser::SkipEscZero) return 0;
    const int taken = m_pEmu->FilterHostByte(b, flag, &m_stateFlags, kInSequence, false);
    if (taken >= 0) return taken;
    if (m_stateFlags & kInSequence) {
        // An ESC in mid-sequence abandons that sequence and falls through to DoControl, which
        // starts a new one. Other control bytes go to the state routine, so a carriage return
        // after ESC = is taken as a bad coordinate and not carried out.
        if (b == ESC && !(m_stateFlags & kEscIsData)) {
            m_pEmu->Dirty()->Flush(false);
            EndSequence();
        } else {
            if (m_pState) std::invoke(m_pState, this, b);
            return 0;
        }
    }
    if (b >= 1 && b <= 31) return DoControl(b);
    PutPrintable(b);
    return 0;
}

void CTviParser::DispatchByte(BYTE b) {
    if (b >= 1 && b <= 31)
        DoControl(b);
    else
        PutPrintable(b);
}

void CTviParser::PutPrintable(BYTE b) { m_pEmu->PutPrintableByte(b); }

// Returns 1 for ESC, whose pending screen changes are flushed before the sequence opens, and 0 for
// the rest. Controls not listed are ignored.
int CTviParser::DoControl(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    switch (b) {
    case 0x07: e->Bell(); break;
    case 0x08: e->CursorLeftN(1); break;
    case 0x09: e->TabForwardAscii(); break;
    case 0x0A: e->LineFeed(); break;
    case 0x0B: e->CursorUpN(1); break;
    case 0x0C: e->CursorForward(1); break;
    case 0x0D:
        e->CarriageReturn();
        if (e->Modes(1) & LMODE_CR_LF_RECEIVE) e->LineFeed();
        break;
    case 0x15: Enter(&CTviParser::GraphicNext); break;
    case 0x16: e->CursorDownN(1); break;
    case 0x17: e->SetMarginBellAtCursor(); break;
    case 0x18: e->EraseToEndOfRow(AFILL_LINE, 3); break;
    case 0x1A: e->EraseInPage(AFILL_LINE, 6, 2); break;
    case ESC:
        e->Dirty()->Flush(false);
        Enter(&CTviParser::DoEscape);
        return 1;
    case 0x1E: Home(); break;
    case 0x1F:
        e->CarriageReturn();
        e->LineFeed();
        break;
    default: break;
    }
    return 0;
}

void CTviParser::DoEscape(BYTE b) {
    CAsciiEmulator* e = m_pEmu;
    // Comes before the switch so that a case can Enter its follow-up state. A letter without a
    // case therefore ends the sequence with no effect.
    EndSequence();
    switch (b) {
    case '!': Enter(&CTviParser::LockState); return;
    case '"': e->Modes(0) &= ~MODE_KAM; return;
    case '#': e->Modes(0) |= MODE_KAM; return;
    case '$': e->GraphicsOn(); return;
    case '%': e->GraphicsOff(); return;
    // Protect mode and page edit exclude each other: turning protect on clears page edit, and ESC
    // N does nothing while protect is on.
    case '&': e->m_asciiModes = (e->m_asciiModes | AMODE_PROTECT) & ~AMODE_PAGE_EDIT; return;
    case '\'': e->m_asciiModes &= ~AMODE_PROTECT; return;
    case '(': e->m_writeProtectMode = 0; return;
    case ')': e->m_writeProtectMode = 1; return;
    case '*':
        e->EraseInPage(AFILL_NULL, 6, 2);
        e->m_writeProtectMode = 0;
        e->m_asciiModes &= ~AMODE_PROTECT;
        Home();
        return;
    case '+': EraseAndHome(AFILL_LINE, 6); return;
    case ',': EraseAndHome(AFILL_PROTECTED_SPACE, 3); return;
    case '-': Enter(&CTviParser::AddressPage); return;
    case '.': Enter(&CTviParser::IgnoreOne); return;
    case '/': e->ReportCursorPosition(false, true); return;
    case '0':
        m_skipped = 0;
        // A length of zero must not enter the state, since SkipEscZero checks its count after
        // taking a byte and would swallow one. ESC counts as data here.
        if (EscZeroLength() > 0) Enter(&CTviParser::SkipEscZero, true);
        return;
    case '1': e->SetTabAtCursor(); return;
    case '2': e->ClearTabAtCursor(); return;
    case '3': e->ClearAllTabs(); return;
    case '4': e->SendLine(1, false); return;
    case '5': e->SendPage(1, false); return;
    case '6': e->SendLine(1, true); return;
    case '7': e->SendPage(1, true); return;
    case '8': e->PostDisplayOp(DOP_SETTING10_OFF); return;
    case '9': e->PostDisplayOp(DOP_SETTING10_ON); return;
    case ':': EraseAndHome(AFILL_NULL, 3); return;
    case ';': EraseAndHome(AFILL_LINE, 3); return;
    case '=': Enter(&CTviParser::AddressCursor); return;
    case '?': e->ReportCursorPosition(false, false); return;
    case '@': e->StartCopyPrint(); return;
    case 'A':
    case 'a': e->EndPrint(); return;
    case 'D': Enter(&CTviParser::IgnoreOne); return;
    case 'E': e->InsertLines(1, AFILL_LINE); return;
    case 'F':
        // Under another emulation setting the sequence ends at F, and the next byte is ordinary
        // input.
        if (EMU_GetIntSetting(EMUSET_EMULATION) == kTvi955) Enter(&CTviParser::AttributeSpace);
        return;
    case 'G': Enter(&CTviParser::VideoAttribute); return;
    case 'H': Enter(&CTviParser::Box); return;
    case 'I': e->BackTab(); return;
    case 'J': e->PrevPage(); return;
    case 'K': e->NextPage(); return;
    case 'L': e->PrintPagePlain(); return;
    case 'M': e->SendString(kIdentification); return;
    case 'N':
        if (!(e->m_asciiModes & AMODE_PROTECT)) e->m_asciiModes |= AMODE_PAGE_EDIT;
        return;
    case 'O': e->m_asciiModes &= ~AMODE_PAGE_EDIT; return;
    case 'P': e->PrintPageFieldsLined(); return;
    case 'Q': e->InsertCharacter(); return;
    case 'R': e->DeleteLines(1, AFILL_LINE); return;
    case 'S': e->SendPage(1, false); return;
    case 'T': e->EraseToEndOfRow(AFILL_LINE, 3); return;
    case 'U': e->m_asciiModes |= AMODE_MONITOR; return;
    case 'W': e->DeleteChars(AFILL_NULL, 1); return;
    case 'Y': e->EraseInPage(AFILL_LINE, 3, 0); return;
    case '[': Enter(&CTviParser::Csi); return;
    case '\\': Enter(&CTviParser::PageLayout); return;
    // ESC is data here, so a text holding escape sequences is swallowed whole up to the carriage
    // return.
    case '_': Enter(&CTviParser::SkipToCarriageReturn, true); return;
    case '`': e->StartTransparentPrint(); return;
    case 'b': e->ScreenReverse(); return;
    case 'd': e->ScreenNormal(); return;
    case 'e': Enter(&CTviParser::FillChar); return;
    case 'f': e->BeginStatusLineText(); return;
    case 'g':
    case 'h':
        // Opens the bottom line for host writing; the status line parser has no TeleVideo emulator
        // to ask.
        if (m_pTvi) m_pTvi->ShowHostStatusLine(1, 1);
        return;
    case 'i': e->TabSlot(); return;
    case 'j': e->EmptyHook(); return;
    case 'n': e->PostDisplayOp(DOP_PAINTFLAG_ON); return;
    case 'o': e->PostDisplayOp(DOP_PAINTFLAG_OFF); return;
    case 'q': e->InsertModeOn(); return;
    case 'r': e->InsertModeOff(); return;
    case 's': e->SendPage(1, true); return;
    case 't': e->EraseToEndOfRow(AFILL_NULL, 3); return;
    case 'v': e->m_asciiModes &= ~AMODE_PAGE_WRAP; return;
    case 'w': e->m_asciiModes |= AMODE_PAGE_WRAP; return;
    // tvi950's init string sends ESC x n NUL NUL runs: all of it is absorbed
    // up to the next ESC.
    case 'x': Enter(&CTviParser::TakeAll); return;
    case 'y': e->EraseInPage(AFILL_NULL, 3, 0); return;
    case '|':
        // An ESC can break off an earlier key definition without resetting the step, so the count
        // has to start again here.
        m_fkStep = 0;
        Enter(&CTviParser::FunctionKey);
        return;
    case '~': Enter(&CTviParser::ResetState); return;
    default: return;
    }
}

void CTviParser::LockState(BYTE b) {
    EndSequence();
    if (b == '1') m_pEmu->LockCursorRow();
    if (b == '2') m_pEmu->UnlockAllRows();
}

void CTviParser::ResetState(BYTE b) {
    EndSequence();
    if (b == '0') m_pEmu->ResetPagesAndModes();
    if (b == '1') m_pEmu->HardReset();
    if (b == '2') m_pEmu->ClearDefinedKeys();
}

void CTviParser::IgnoreOne(BYTE) { EndSequence(); }

// Takes the next byte whatever its value, so a control code is drawn as a character and not
// carried out.
void CTviParser::GraphicNext(BYTE b) {
    EndSequence();
    if (m_pTvi) m_pTvi->PutGraphicChar(b);
}

// Two bytes, row then column, each offset by 32: '#' and '*' give 35 - 32 = row 3 and 42 - 32 =
// column 10. A byte outside 0x20 to 0x7F cancels the sequence and is itself consumed.
void CTviParser::AddressCursor(BYTE b) {
    if (b < 0x20 || b > 0x7F) {
        EndSequence();
        return;
    }
    Append(b);
    if (Length() < 2) return;
    const int row = Data()[0] - 32, column = Data()[1] - 32;
    EndSequence();
    m_pEmu->SetCursorPos(row, column);
}

// Three bytes: a page digit, then row and column offset by 32 as in AddressCursor.
void CTviParser::AddressPage(BYTE b) {
    if (b < 0x20 || b > 0x7F) {
        EndSequence();
        return;
    }
    Append(b);
    if (Length() < 3) return;
    const int page = Data()[0] - '0', row = Data()[1] - 32, column = Data()[2] - 32;
    EndSequence();
    // The page digit counts from 0, as the coded cursor report sends it.
    if (page < 0 || page >= m_pEmu->m_pPageSet->m_count) return;
    // SelectPage counts from 1, so the digit '0' selects page 1. The page comes first because the
    // cursor position belongs to the newly selected page.
    m_pEmu->SelectPage(page + 1);
    m_pEmu->SetCursorPos(row, column);
}

// Counts bytes without looking at them, and ends once EscZeroLength of them have gone by.
void CTviParser::SkipEscZero(BYTE) {
    if (++m_skipped >= EscZeroLength()) EndSequence();
}

void CTviParser::SkipToCarriageReturn(BYTE b) {
    if (b == '\r') EndSequence();
}

// The choice '2' adds AMODE_CHAR_ATTRS and leaves AMODE_ATTR_SPACE as it was, while '0' and '1'
// clear AMODE_CHAR_ATTRS. Other bytes change no mode.
void CTviParser::AttributeSpace(BYTE b) {
    EndSequence();
    DWORD& m = m_pEmu->m_asciiModes;
    if (b == '0') m = (m | AMODE_ATTR_SPACE) & ~AMODE_CHAR_ATTRS;
    if (b == '1') m &= ~(AMODE_CHAR_ATTRS | AMODE_ATTR_SPACE);
    if (b == '2') m |= AMODE_CHAR_ATTRS;
    m_pEmu->ShowAttributeCells();
}

void CTviParser::VideoAttribute(BYTE b) {
    EndSequence();
    // These six codes set the line size instead of an attribute. The range matches the six
    // characters of kSizes, so the index runs from 0 to 5.
    if (b >= '@' && b <= 'E') {
        static constexpr char kSizes[] = "567834";
        m_pEmu->SetLineSize(kSizes[b - '@']);
        return;
    }
    int code;
    BYTE extra = 0;
    if (b >= '0' && b <= '?')
        code = b - '0';
    else if (b >= 'p' && b <= 0x7F) {
        // The range from 'p' repeats '0' to '?' with bit 0x04 added: 'r' gives code 2, the same as
        // '2', plus the extra bit.
        code = b - 'p';
        extra = 0x04;
    } else {
        return;
    }
    m_pEmu->SetVideoAttribute(kVideoA[code], kVideoB[code] | extra);
}

// Collects width, then height. A byte outside 0x20 to 0x7F cancels the box and clears m_boxWide,
// so that the next box starts afresh.
void CTviParser::Box(BYTE b) {
    if (b < 0x20 || b > 0x7F) {
        m_boxWide = false;
        EndSequence();
        return;
    }
    if (b == '~') m_boxWide = true;
    Append(b);
    if (Length() < 2) return;
    const int width = Data()[0] - 31 + (m_boxWide ? 80 : 0);
    // The offset is 31, so a space (32) means 1 and '!' (33) means 2; a size of zero cannot be
    // sent.
    const int height = Data()[1] - 31;
    m_boxWide = false;
    EndSequence();
    m_pEmu->DrawBox(height, width, true);
}

void CTviParser::FillChar(BYTE b) {
    EndSequence();
    // Other bytes are consumed and leave the fill character as it was.
    if (b >= 0x20 && b <= 0x7F) m_pEmu->m_lineFill = CScreenCell{0, b, b, 0};
}

void CTviParser::PageLayout(BYTE b) {
    EndSequence();
    int rows = 0, pages = 0;
    if (b == '1') rows = 24, pages = 6;
    if (b == '2') rows = 48, pages = 4;
    if (b == '3') rows = 96, pages = 2;
    // rows still at 0 marks a digit without a layout; it is traced if tracing is on, and the pages
    // stay as they are.
    if (!rows) {
        if (TN_SessionFlags(TN_GetMainWindow(), 2, TNSTATE_TRACE_UNIMPLEMENTED))
            TNDEBUG_Trace(" *** ESC \\ %c - Not Implemented ***", b);
        return;
    }
    // Asking for the layout already in force does not rebuild the page set. A new one has 80
    // columns with a row capacity of 132.
    if (rows != m_pEmu->m_rows || pages != m_pEmu->m_pPageSet->m_count) {
        m_pEmu->m_rows = rows;
        m_pEmu->m_pages = pages;
        m_pEmu->SetPageSet(nullptr, rows, 80, pages, 132, 8, 24);
    }
}

// Gathers digits, ';' and '?' until another byte arrives. '=' moves on to CsiMode, and Enter then
// discards what was gathered. When the buffer is full the sequence ends, and the bytes after it
// are ordinary input.
void CTviParser::Csi(BYTE b) {
    if ((b >= '0' && b <= '9') || b == ';' || b == '?') {
        if (!Append(b)) EndSequence();
        return;
    }
    if (b == '=') {
        Enter(&CTviParser::CsiMode);
        return;
    }
    // CsiFinal reads the parameter buffer, so the sequence is ended after it and not before.
    CsiFinal(b);
    EndSequence();
}

// A missing number stays at -1, which lets the cases tell an absent parameter from an explicit 0.
void CTviParser::CsiFinal(BYTE final) {
    CAsciiEmulator* e = m_pEmu;
    int n = -1, m = -1;
    const int used = ParseIntAt(0, &n, -1);
    // Skips the separator: in "5;7" the first number takes one character, so the second is read
    // from index 2, giving n = 5 and m = 7.
    if (used + 1 <= Length()) ParseIntAt(used + 1, &m, -1);
    const bool one = Length() == 1;
    const BYTE first = Data()[0];
    switch (final) {
    case '@':
        if (n >= 0) e->InsertChars(AFILL_LINE, n);
        break;
    case 'A': e->CursorUpN(n); break;
    case 'B': e->CursorDownN(n); break;
    case 'C': e->CursorForward(n); break;
    case 'D': e->CursorLeftN(n); break;
    case 'H':
    case 'f':
        // With neither number the cursor goes home. With both above 0 they count from 1, so "3;5"
        // is row 2, column 4. One number alone, or a 0, moves nothing.
        if (n < 0 && m < 0)
            Home();
        else if (n > 0 && m > 0)
            e->SetCursorPos(n - 1, m - 1);
        break;
    case 'J':
        // Needs exactly one parameter character from 0 to 2; with an empty or longer parameter
        // nothing is erased.
        if (one && first >= '0' && first <= '2') e->EraseInPage(AFILL_LINE, 2, first - '0');
        break;
    case 'K':
        if (one && first >= '0' && first <= '2') e->EraseLineNoOp(AFILL_LINE, 2, first - '0');
        break;
    case 'L':
        if (n >= 0) e->InsertLines(n, AFILL_LINE);
        break;
    case 'M':
        if (n >= 0) e->DeleteLines(n, AFILL_LINE);
        break;
    case 'P':
        if (n >= 0) e->DeleteChars(AFILL_LINE, n);
        break;
    case 'i':
        // The first number need only be present; the second chooses the print routine.
        if (n < 0) break;
        if (m == 0) e->PrintPageLined();
        if (m == 1) e->PrintPageFieldsLined();
        if (m == 4) e->PrintPagePlain();
        if (m == 5) e->PrintPageFields();
        break;
    case 'n':
        if (first == '6') e->ReportCursorPosition(true, Data()[1] == '?');
        break;
    case 'r':
        if (n >= 0 && m >= 0) e->SetRegionLockOutside(n, m);
        break;
    case 'v':
        if (n == 7 && (m == 0 || m == 1) && m_pTvi) m_pTvi->SetKeyGroup2(m);
        // The range check keeps m inside the eight entries of kNationalByQ and also turns away a
        // missing number, which is -1.
        if (n == 9 && m >= 0 && m <= 7) e->CharSets()->Designate(0, kNationalByQ[m]);
        break;
    case '}':
        // Takes a single digit and passes it on unchanged, so "1;3" selects page 3. AddressPage,
        // in contrast, counts its digit from 0.
        if (Length() == 3 && first == '1' && Data()[1] == ';') e->SelectPage(Data()[2] - '0');
        break;
    default: break;
    }
}

// Gathers the mode number; the first byte that is not a digit ends the sequence, and only 'h' and
// 'l' then have an effect.
void CTviParser::CsiMode(BYTE b) {
    if (b >= '0' && b <= '9') {
        if (!Append(b)) EndSequence();
        return;
    }
    int n = -1;
    if (Length() > 0) ParseIntAt(0, &n, -1);
    // The number has been parsed by now, because this empties the buffer.
    EndSequence();
    if (b != 'h' && b != 'l') return;
    const bool set = b == 'h';
    CAsciiEmulator* e = m_pEmu;
    DWORD& am = e->m_asciiModes;
    auto put = [](DWORD& word, DWORD bits, bool on) { word = on ? (word | bits) : (word & ~bits); };
    switch (n) {
    case 2:
        // AMODE_ATTR_ROW_END and AMODE_ATTR_SPAN are set to opposite values so that one of them
        // holds. Existing fields must then be recomputed under the new rule.
        put(am, AMODE_ATTR_ROW_END, !set);
        put(am, AMODE_ATTR_SPAN, set);
        am &= ~AMODE_CHAR_ATTRS;
        e->RecomputeFieldAttributes();
        break;
    case 3:
        put(e->Modes(0), MODE_DECCOLM, set);
        // Runs even when the column mode already had this value.
        e->ResetScreen();
        break;
    case 4:
        if (set)
            e->MarginBellOn();
        else
            e->MarginBellOff();
        break;
    case 5: put(am, AMODE_DIM, set); break;
    case 6:
        if (set)
            e->NewLineModeOn();
        else
            e->NewLineModeOff();
        break;
    case 7: put(e->Modes(0), MODE_DECAWM, set); break;
    case 9: put(am, 0x8000, set); break;
    case 12: put(am, 0x10000, set); break;
    case 15: put(am, AMODE_PRINT_ADVANCES, set); break;
    default: break;
    }
}

// Reads a key byte, a mode digit from 1 to 3, and then text up to EM. A bad key or mode does not
// stop the reading: the text is still consumed up to EM, so it does not land on the screen, and
// the definition is then dropped.
void CTviParser::FunctionKey(BYTE b) {
    if (m_fkStep == 0) {
        m_fkText.clear();
        m_fkNumber = GetFunctionKeyNumber(b);
        m_fkInvalid = m_fkNumber == 0;
        m_fkStep = 1;
        return;
    }
    if (m_fkStep == 1) {
        if (b >= '1' && b <= '3')
            m_fkMode = b - '0';
        else
            m_fkInvalid = true;
        m_fkStep = 2;
        return;
    }
    if (b == EM) {
        if (!m_fkInvalid) KEYBOARD_DefineFunctionKeyText(m_fkNumber, m_fkText.c_str());
        m_fkInvalid = false;
        m_fkStep = 0;
        EndSequence();
        return;
    }
    // The text holds up to 254 characters. The 255th drops the definition and is itself lost, and
    // what follows is treated as ordinary input.
    if (m_fkText.size() < kKeyTextLimit) {
        m_fkText += static_cast<char>(b);
        return;
    }
    // Past what a key can hold the definition is abandoned.
    m_fkStep = 0;
    m_fkInvalid = false;
    EndSequence();
}

// Leaf parsers.

CTvi950Parser::CTvi950Parser(CTviEmulator* emulator) : CTviParser(emulator, emulator) {}

// Handles two erasures itself, '+' with flags 7 where the base uses 6. The base would have ended
// the sequence, so that is done here before erasing.
void CTvi950Parser::DoEscape(BYTE b) {
    if (b == '+' || b == ',') {
        EndSequence();
        EraseAndHome(b == '+' ? AFILL_LINE : AFILL_PROTECTED_SPACE, b == '+' ? 7 : 3);
        return;
    }
    CTviParser::DoEscape(b);
}

// The ranges map onto 1 to 32 without overlap: '1' to ';' give 1 to 11, '<' to 'F' give 17 to 27,
// 'G' to 'K' give 12 to 16, 'L' to 'O' give 28 to 31, and 'p' gives 32. Zero marks a byte that
// names no key.
int CTvi950Parser::GetFunctionKeyNumber(BYTE b) {
    if (b >= 0x31 && b <= 0x3B) return b - 0x30;
    if (b >= 0x3C && b <= 0x46) return b - 0x3C + 17;
    if (b >= 0x47 && b <= 0x4B) return b - 0x47 + 12;
    if (b >= 0x4C && b <= 0x4F) return b - 0x4C + 28;
    if (b == 'p') return 32;
    return 0;
}

CTvi955Parser::CTvi955Parser(CTviEmulator* emulator) : CTviParser(emulator, emulator) {}

// Here the two erasures also lift protection, which the base versions leave on. '+' clears both
// protect mode and write-protect mode; ',' clears protect mode and leaves write-protect mode as it
// was.
void CTvi955Parser::DoEscape(BYTE b) {
    if (b == '+') {
        EndSequence();
        m_pEmu->EraseInPage(AFILL_LINE, 6, 2);
        Home();
        m_pEmu->m_asciiModes &= ~AMODE_PROTECT;
        m_pEmu->m_writeProtectMode = 0;
        return;
    }
    if (b == ',') {
        EndSequence();
        m_pEmu->EraseInPage(AFILL_PROTECTED_SPACE, 3, 2);
        m_pEmu->m_asciiModes &= ~AMODE_PROTECT;
        Home();
        return;
    }
    CTviParser::DoEscape(b);
}

// Differs from the 950 in the middle ranges and the last key: '<' to 'F' give 12 to 22, 'G' to 'K'
// give 23 to 27, and key 32 is a capital 'P'.
int CTvi955Parser::GetFunctionKeyNumber(BYTE b) {
    if (b >= 0x31 && b <= 0x3B) return b - 0x30;
    if (b >= 0x3C && b <= 0x46) return b - 0x3C + 12;
    if (b >= 0x47 && b <= 0x4B) return b - 0x47 + 23;
    if (b >= 0x4C && b <= 0x4F) return b - 0x4C + 28;
    if (b == 'P') return 32;
    return 0;
}

// Status line.

CTviStatusLineParser::CTviStatusLineParser(CStatusLineEmulator* line) : CTviParser(line, nullptr), m_pLine(line) {}

// Bypasses the host byte filter. A carriage return ends the message even in mid-sequence, and 0xFF
// flushes the display. Inside a sequence an ESC goes to the state routine and does not start a new
// one.
int CTviStatusLineParser::PutByte(BYTE b, int) {
    if (b == 0) return 0;
    if (b == 0xFF) {
        m_pLine->FlushDisplay();
        return 1;
    }
    if (b == '\r') {
        EndSequence();
        m_pLine->Dirty()->Flush(false);
        m_pLine->EndUpdate();
        return 1;
    }
    if ((m_stateFlags & kInSequence) && m_pState) {
        std::invoke(m_pState, this, b);
        return 0;
    }
    DispatchByte(b);
    return 0;
}

// Control codes other than ESC are dropped, so a message cannot move the cursor with them.
int CTviStatusLineParser::DoControl(BYTE b) {
    if (b != ESC) return 0;
    m_pLine->Dirty()->Flush(false);
    Enter(&CTviParser::DoEscape);
    return 1;
}

// ESC G is the one sequence honoured; after another letter the sequence is over and the text goes
// on.
void CTviStatusLineParser::DoEscape(BYTE b) {
    EndSequence();
    if (b == 'G') Enter(&CTviParser::VideoAttribute);
}

void CTviStatusLineParser::PutPrintable(BYTE b) {
    if (b <= 31) return;
    if (const BYTE* table = KEYBOARD_GetHostToWinTable())
        if (table[b]) b = table[b];
    const int row = m_pLine->CursorRow();
    // Read before the write, because PutDisplayChar can advance the cursor and the limit applies
    // to the column written.
    const int column = m_pLine->CursorColumn();
    m_pLine->PutDisplayChar(b, 1);
    // At the limit the character just written is erased along with the rest of the row, and the
    // message ends without a carriage return.
    if (column >= m_pLine->WriteLimit()) {
        m_pLine->EraseCells(row, column, m_pLine->m_columns, AFILL_NULL, AERASE_ATTRS);
        m_pLine->EndUpdate();
    }
}
