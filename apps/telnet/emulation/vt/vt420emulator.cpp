// The VT420 emulator: construction, answers, modes and reports, margins and
// column editing, secure reset and the macro store. Its rectangle
// operations are in vt420rects.cpp.
#include "vt420emulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/charsets.h"
#include "core/neighbours/display.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "vt420parser.h"

namespace {
// Room for the answers as the string table holds them.
char g_vt420Attributes[30] = "\033[?64;1;2;6;7;8;9;15;18;21c";
char g_vt420Secondary[25] = "\033[>41;20;0c";

// The default is given twice, as the start of n and to ParseInt, so the result is defined even if
// the call leaves n alone.
int FirstNumber(const BYTE* text, int defaultValue) {
    int n = defaultValue;
    CParamBuffer::ParseInt(text, &n, defaultValue);
    return n;
}
}  // namespace

// --- Macro store -------------------------------------------------------------

void CVT420MacroStore::BeginDefinition(int number) {
    m_current = number;
    m_area.clear();
    m_area.reserve(kArea);
}

bool CVT420MacroStore::AppendByte(BYTE b) {
    if (m_current < 0 || static_cast<int>(m_area.size()) >= kArea) return false;
    m_area.push_back(static_cast<char>(b));
    return true;
}

// Stores the collected text under m_current and closes the definition. Collected bytes A, B, NUL,
// C are kept as AB; with no NUL, find gives npos and the whole area is kept.
void CVT420MacroStore::FinishDefinition() {
    if (m_current < 0 || m_current >= kMacros) return;
    // The text ends at its first NUL, as the replay reads it.
    m_definitions[static_cast<size_t>(m_current)] = m_area.substr(0, m_area.find('\0'));
    m_current = -1;
    m_area.clear();
    m_area.shrink_to_fit();
}

// Emptying a macro that is being replayed is allowed: its invocation stays on the stack, and Run
// drops it because its position is no longer below the size of the text.
void CVT420MacroStore::Delete(int number) {
    if (number == -1) {
        for (auto& d : m_definitions) d.clear();
        return;
    }
    if (number >= 0 && number < kMacros) m_definitions[static_cast<size_t>(number)].clear();
}

bool CVT420MacroStore::HasDefinitions() const {
    return std::any_of(m_definitions.begin(), m_definitions.end(), [](const std::string& d) { return !d.empty(); });
}

// Only queues the macro; Run does the replay. The range check here is what lets Run index
// m_definitions without one. A bad number, or a 17th invocation on a full stack, is ignored
// without notice.
void CVT420MacroStore::PushInvocation(int number) {
    if (number < 0 || number >= kMacros) return;
    if (static_cast<int>(m_invocations.size()) >= kNesting) return;
    m_invocations.push_back(INVOCATION{number, 0});
}

// Works from the top of the stack: a macro invoked by a replayed byte is pushed above its caller
// and finishes first, then the caller goes on from its saved position. The nested call to Run
// returns at once on m_running and leaves the work to the outer loop.
void CVT420MacroStore::Run() {
    // Replayed bytes may invoke further macros, redefine or delete any of
    // them, or reset the terminal: each turn looks at the stack afresh.
    if (m_running) return;
    m_running = true;
    int replayed = 0;
    while (!m_invocations.empty()) {
        INVOCATION& top = m_invocations.back();
        const std::string& text = m_definitions[static_cast<size_t>(top.number)];
        // The test is >= and not ==, since a macro redefined with a shorter text while it runs can
        // leave position past the end. An empty macro is dropped here too.
        if (top.position >= text.size()) {
            m_invocations.pop_back();
            continue;
        }
        // The count covers the whole loop, nested macros included: 16 * 6144 = 98304 bytes. The
        // nesting limit alone is not enough, as a macro that invokes itself several times
        // multiplies its bytes at every level.
        if (replayed >= kReplayLimit) {
            // Cut short: what the cut replay left open is abandoned (CAN).
            m_invocations.clear();
            m_pOwner->ReplayByte(0x18);
            break;
        }
        // The position advances before the byte is replayed, because an invocation in it may push
        // onto m_invocations and move the vector's storage. For the same reason top must not be
        // used after ReplayByte.
        const BYTE b = static_cast<BYTE>(text[top.position++]);
        ++replayed;
        m_pOwner->ReplayByte(b);
    }
    m_running = false;
}

void CVT420MacroStore::Clear() {
    m_invocations.clear();
    Delete(-1);
    m_current = -1;
    m_area.clear();
}

// --- Construction ------------------------------------------------------------

CVT420Emulator::CVT420Emulator() : m_pMacros(new CVT420MacroStore(this)) {
    m_graphicsState = 0;
    m_pSoftFontParser = nullptr;
}

CVT420Emulator::~CVT420Emulator() {
    m_pMacros->Clear();
    delete m_pMacros;
}

// The texts go into buffers of the file, not of the object, so all VT420 emulators in the process
// share them.
void CVT420Emulator::LoadVT420Answers() {
    LoadDeviceAttributes();
    LoadVT220Answers();
    LoadVT320Answers();
    VT_LoadAnswer(IDS_VT420_DEVICE_ATTRIBUTES, g_vt420Attributes);
    VT_LoadAnswer(IDS_VT420_SECONDARY_ATTRIBUTES, g_vt420Secondary);
}

int CVT420Emulator::Create(CDisplayWindow* wnd) {
    InitializeMultiPage(wnd);
    InitModes();
    LoadVT420Answers();
    return 1;
}

int CVT420Emulator::CreateFromCurrent(DWORD flags) {
    const int result = InitializeMultiPageFromCurrent(flags);
    if (result) LoadVT420Answers();
    return result;
}

// One parser object stands behind all five pointers, so code that uses any of them works on the
// same state. A change of parser has to set them together.
void CVT420Emulator::CreateParser() {
    m_pVT420Parser = new CVT420Parser(this);
    m_pVT320Parser = m_pVT420Parser;
    m_pVT220Parser = m_pVT420Parser;
    m_pTermParser = m_pVT420Parser;
    m_pParser = m_pVT420Parser;
}

int CVT420Emulator::SoftFontVariant() const { return SOFTFONT_VT420; }

void CVT420Emulator::HardReset() {
    CVTMultiPageEmulator::HardReset();
    m_pMacros->Delete(-1);
}

int CVT420Emulator::ParseHostChar(BYTE b, int isData) {
    const int result = m_pTermParser->PutByte(b, isData);
    if (m_pMacros->HasPending()) m_pMacros->Run();
    return result;
}

// Goes to the parser directly and not through ParseHostChar, so a replayed byte does not call for
// another Run after itself.
void CVT420Emulator::ReplayByte(BYTE b) { m_pTermParser->PutByte(b, 1); }

// --- Answers and reports -----------------------------------------------------

void CVT420Emulator::SendDeviceAttributes() { TN_SendText(g_vt420Attributes, 0); }

void CVT420Emulator::SendSecondaryAttributes() { TN_SendText(g_vt420Secondary, 0); }

void CVT420Emulator::DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) {
    switch (final) {
    case 'c':
        if (intermediate) return;
        if (marker == 0 && number == 0) SendDeviceAttributes();
        if (marker == '>') SendSecondaryAttributes();
        return;
    case 'n':
        if (intermediate) return;
        if (marker == 0 && number == 5) ReportStatusOk();
        if (marker == 0 && number == 6) ReportCursorPosition();
        if (marker != '?') return;
        switch (number) {
        case 6: ReportExtendedCursorPosition(); break;
        case 15: ReportPrinterStatus(); break;
        case 25: ReportUdkStatus(); break;
        case 26: ReportKeyboardLanguage(); break;
        case 62: {
            char text[24];
            std::snprintf(text, sizeof text, "\033[%d*{", CVT420MacroStore::kArea);
            TN_SendText(text, 0);
            break;
        }
        case 75: TN_SendText("\033[?70n", 0); break;
        case 85: TN_SendText("\033[?83n", 0); break;
        default: break;
        }
        return;
    case 'p':
        ReportMode(marker, intermediate, number);
        return;
    case 'u':
        if (marker == '&' && !intermediate) ReportUserPreferredSet();
        return;
    case 'w':
        if (marker == 0 && intermediate == '$' && number == 1) ReportCursorInformation();
        if (marker == 0 && intermediate == '$' && number == 2) ReportTabStops();
        return;
    default:
        return;
    }
}

// The base class answers first, and only what it declines is looked up here. With margin mode on,
// a request for ?69 sends ESC [?69;1$y; with it off the second number is 2.
int CVT420Emulator::ReportMode(BYTE marker, BYTE intermediate, int number) {
    if (CVTMultiPageEmulator::ReportMode(marker, intermediate, number)) return 1;
    if (marker != '?' || intermediate != '$') return 0;
    DWORD bit = 0;
    if (number == 67) bit = MODE_DECBKM;
    if (number == 69) bit = MODE_DECLRMM;
    if (!bit) return 0;
    char text[32];
    std::snprintf(text, sizeof text, "\033[?%d;%d$y", number, (Modes(0) & bit) ? 1 : 2);
    TN_SendText(text, 0);
    return 1;
}

int CVT420Emulator::ReportSetting() {
    // The VT420's own settings come first: the VT320 layer takes an 's'
    // request as one it answers with nothing.
    const BYTE* text = Params();
    const BYTE s = text[2];
    // Each byte is read only if the one before it was not NUL, so the look-ahead stops at the end
    // of the text.
    const BYTE t = s ? text[3] : 0;
    if (s == '*') {
        // Sent back, the answer selects what it reports: 1 stream, 2 rectangle.
        const BYTE u = t ? text[4] : 0;
        // The request may end in a NUL or in the ESC that begins the string terminator. Anything
        // else gets no answer, and is still kept from the base class by the return below.
        if (t == 'x' && (u == 0x1B || u == 0))
            SendDcs(std::string("0$r") + ((Modes(0) & MODE_EXTENT_STREAM) ? "1" : "2") + "*x");
        return 1;
    }
    if (s == 's') {
        // left counts from 0 and right is one past the last column, so only left needs the +1:
        // left 4 and right 40 are reported as 5;40s.
        if (t == 0x1B || t == 0)
            SendDcs("0$r" + std::to_string(Region()->left + 1) + ";" + std::to_string(Region()->right) + "s");
        return 1;
    }
    return CVTMultiPageEmulator::ReportSetting();
}

// --- Modes -------------------------------------------------------------------

int CVT420Emulator::ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second) {
    if (CVTMultiPageEmulator::ModeNumberToBit(number, isPrivate, first, second)) return 1;
    if (isPrivate && number == 69) {
        *first |= MODE_DECLRMM;
        return 1;
    }
    return 0;
}

void CVT420Emulator::ApplyModes(BYTE final, DWORD first, DWORD second) {
    CVTMultiPageEmulator::ApplyModes(final, first, second);
    if (first & MODE_DECLRMM) ApplyLeftRightMarginMode(final == 'h');
}

// Switching the mode off widens the margins to the full page, since the parser ignores CSI s from
// then on and the host could not widen them that way.
void CVT420Emulator::ApplyLeftRightMarginMode(bool set) {
    if (set) {
        ResetLineSizes();
        return;
    }
    Region()->left = 0;
    Region()->right = m_columns;
}

// --- Margins and columns -----------------------------------------------------

void CVT420Emulator::SetLeftRightMarginsSeq() {
    // Either number may be missing: 5;40 gives left 4 and right 40, and ;40 gives left 0. A right
    // margin that is missing, 0 or too large becomes the last column.
    const BYTE* p = Params();
    while (*p && !(*p >= '0' && *p <= '9') && *p != ';') ++p;
    int pl = 1, pr = m_columns;
    if (*p != ';') p += CParamBuffer::ParseInt(p, &pl, 1);
    if (*p == ';') {
        ++p;
        CParamBuffer::ParseInt(p, &pr, m_columns);
    }
    const int left = pl < 1 ? 0 : std::min(pl - 1, m_columns - 1);
    if (pr < 1 || pr > m_columns) pr = m_columns;
    // At least three columns must remain: 5;7 passes with 7 - 4 = 3, while 5;6 is dropped with
    // margins and cursor unchanged.
    if (pr - left <= 2) return;
    Region()->left = left;
    Region()->right = pr;
    GotoOriginRelative(0, 0);
}

// At the page's edges too the cursor moves, and at the margin the text
// shifts: a host needs no margins of its own for DECBI and DECFI.
void CVT420Emulator::BackIndex() {
    const int left = Region()->left;
    const int column = CursorColumn();
    if (column < left) return;
    if (column > left) {
        SetCursorPos(CursorRow(), column - 1);
        return;
    }
    // On the margin the cursor stays and a blank column opens there, with the same kind 3 that
    // InsertColumnsSeq uses.
    ShiftRegionColumns(left, 1, 3);
}

void CVT420Emulator::ForwardIndex() {
    const int right = Region()->right;
    const int column = CursorColumn();
    // right is exclusive, so right - 1 is the last column inside: with right 80 the shift comes at
    // column 79, and a cursor beyond it stays put.
    if (column > right - 1) return;
    if (column < right - 1) {
        SetCursorPos(CursorRow(), column + 1);
        return;
    }
    ShiftRegionColumns(Region()->left, 1, 2);
}

// Columns are columns of the scrolling region: every row from its top to
// its bottom shifts, within the left and right margins.
void CVT420Emulator::ShiftRegionColumns(int column, int count, int kind) {
    const CScrollRegion* region = Region();
    for (int row = region->top; row < region->bottom; ++row) ShiftChars(row, column, count, kind, -1, GetBlankCell());
}

void CVT420Emulator::InsertColumnsSeq() {
    if (!InsideRegion()) return;
    // A missing count and an explicit 0 both become 1.
    ShiftRegionColumns(CursorColumn(), std::max(FirstNumber(Params(), 1), 1), 3);
}

void CVT420Emulator::DeleteColumnsSeq() {
    if (!InsideRegion()) return;
    ShiftRegionColumns(CursorColumn(), std::max(FirstNumber(Params(), 1), 1), 2);
}

void CVT420Emulator::AlignmentTest() {
    FillScreen('E');
    CScrollRegion* region = Region();
    // Only the margins are widened; left/right margin mode itself stays as it was.
    region->left = 0;
    region->right = m_columns;
    region->top = 0;
    region->bottom = m_pPage->m_rows;
    SetCursorPos(0, 0);
}

// --- Secure reset and macros -------------------------------------------------

void CVT420Emulator::SecureResetSeq() {
    const BYTE* p = Params();
    // FirstNumber gives 0 both for a missing number and for an explicit 0, so the digit is looked
    // for separately: 0 is answered, a missing number is not.
    const bool answer = *p >= '0' && *p <= '9';
    const int ps = FirstNumber(p, 0);
    EraseInDisplay(2, ERASE_FULL | ERASE_LINESIZE);
    m_pRendition->current.attr &= 0xC300;
    m_pRendition->current.ext &= static_cast<WORD>(~EXT_PROTECTED);
    Modes(0) &= ~MODE_DECOM;
    if (m_pCharSets) m_pCharSets->Reset();
    // If the sequence came from a macro, this empties that macro as well, and Run replays nothing
    // after it.
    m_pMacros->Delete(-1);
    KEYBOARD_ClearTermKeys();
    CScrollRegion* region = Region();
    region->left = 0;
    region->right = m_columns;
    region->top = 0;
    region->bottom = m_pPage->m_rows;
    SetCursorPos(0, 0);
    // The answer goes last, so a host that receives it knows the reset has been carried out. For
    // the number 7 it is ESC [7*q.
    if (answer) {
        char text[24];
        std::snprintf(text, sizeof text, "\033[%d*q", ps);
        TN_SendText(text, 0);
    }
}

void CVT420Emulator::InvokeMacroSeq() {
    // Without a number, macro 0 is invoked.
    m_pMacros->PushInvocation(FirstNumber(Params(), 0));
    // A host invocation replays at once, before the bytes after it; one
    // made while replaying runs from the loop already going.
    m_pMacros->Run();
}
