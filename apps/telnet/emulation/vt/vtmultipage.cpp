/*
 * Adds page memory to the VT320 layer: the host can change the page layout, move between pages,
 * pan the window over a tall page and ask for the page in reports. The parser calls the sequence
 * methods once a sequence is complete, and they read its text through Params(). The rendition,
 * mode and setting-report overrides handle a few extra numbers and leave the rest to
 * CVT320Emulator. One layout table decides pages and shown rows for creation, the rows setting and
 * the host's request alike.
 */
#include "vtmultipage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/neighbours/keyboard.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "core/tabstops.h"
#include "termparser.h"

namespace {
constexpr DWORD kVtAnsiFamily = 0x787F;

int FirstNumber(const BYTE* text, int defaultValue) {
    int n = defaultValue;
    CParamBuffer::ParseInt(text, &n, defaultValue);
    return n;
}
}  // namespace

// Writes the outputs only on a match, so callers preset them with the values to use for a size
// that is not in the table.
bool CVTMultiPageEmulator::PageLayout(int rows, int* pages, int* shown) {
    struct LAYOUT {
        int rows, pages, shown;
    };
    static constexpr LAYOUT kLayouts[] = {{24, 6, 24}, {25, 1, 25}, {36, 4, 24}, {48, 1, 48}, {72, 2, 24}, {144, 1, 24}};
    for (const auto& l : kLayouts) {
        if (l.rows == rows) {
            *pages = l.pages;
            *shown = l.shown;
            return true;
        }
    }
    return false;
}

DWORD CVTMultiPageEmulator::GetSwitchFlags(int oldType) {
    // The page set is never shared: its layout is this family's own.
    DWORD flags = SHARE_COPY_SCREEN;
    // Modes and rendition are carried over only when the old emulation's mask shares a bit with
    // this family.
    if (PREFERIO_GetEmulationMask(oldType) & kVtAnsiFamily) flags |= SHARE_MODES | SHARE_RENDITION;
    return flags;
}

// Other kinds and directions send nothing; kinds 1 and 2 are treated alike. Direction 0 with a
// count of 3 sends CSI 3 T, and direction 1 sends CSI 3 S.
void CVTMultiPageEmulator::SendScrollRequest(const VT_SCROLL_REQUEST* request) {
    if (!request || (request->kind != 1 && request->kind != 2)) return;
    if (request->direction != 0 && request->direction != 1) return;
    char text[32];
    std::snprintf(text, sizeof text, request->direction == 0 ? "\033[%dT" : "\033[%dS", request->count);
    SendText(text, static_cast<int>(std::strlen(text)), 0, 0);
}

void CVTMultiPageEmulator::ApplyRowsSetting() {
    if (m_pParser) m_pParser->Reset();
    const int rows = EMU_GetIntSetting(EMUSET_SCREEN_ROWS);
    int pages = 1, shown = rows;
    // A size equal to the present one, or one without a layout, leaves the page set as it is.
    if (rows != m_rows && PageLayout(rows, &pages, &shown)) SetRowsAndPages(rows, pages, shown);
}

void CVTMultiPageEmulator::SetLinesPerPageSeq() {
    const int rows = FirstNumber(Params(), 0);
    // 25 and 48 rows are a setting's sizes, not the host's.
    if (rows != 24 && rows != 36 && rows != 72 && rows != 144) return;
    // Each of the four accepted sizes shows 24 rows, and only the page count differs: 72 rows give
    // 2 pages, 144 give 1.
    int pages = 1, shown = 24;
    PageLayout(rows, &pages, &shown);
    if (rows != m_rows) SetRowsAndPages(rows, pages, 24);
}

void CVTMultiPageEmulator::SetColumnsPerPageSeq() {
    const int columns = FirstNumber(Params(), 0);
    // An omitted number counts as 80. A number other than 0, 80 and 132 leaves the mode bit alone.
    if (columns == 0 || columns == 80) Modes(0) &= ~MODE_DECCOLM;
    if (columns == 132) Modes(0) |= MODE_DECCOLM;
    ApplyColumnMode();
    // The right margin and the tab width are taken from m_columns after ApplyColumnMode, so they
    // match the width it leaves.
    Region()->right = m_columns;
    m_pPage->m_pTabs->m_width = m_columns;
}

void CVTMultiPageEmulator::PageMoveSeq(BYTE final) {
    const BYTE* p = Params();
    const size_t length = std::strlen(reinterpret_cast<const char*>(p));
    // The space is an intermediate byte that the parser collects with the digits, so it is the
    // last byte of the text. P, Q and R need it; U and V do not.
    const bool space = length > 0 && p[length - 1] == ' ';
    const int n = FirstNumber(p, 0);
    // m_current counts from 0 and the host's page numbers from 1. With m_current at 2 the page is
    // 3, and CSI 2 SP R asks for page 5.
    const int page = m_pPageSet->m_current + 1;
    switch (final) {
    case 'P':
        if (space) SelectPage(n);
        break;
    case 'Q':
        if (space) SelectPage(page - n);
        break;
    case 'R':
        if (space) SelectPage(page + n);
        break;
    case 'U':
        SelectPage(page + n);
        GotoOriginRelative(0, 0);
        break;
    case 'V':
        SelectPage(page - n);
        GotoOriginRelative(0, 0);
        break;
    default:
        break;
    }
}

void CVTMultiPageEmulator::PanSeq(BYTE final) {
    const int n = FirstNumber(Params(), 1);
    if (final == 'S') ScrollView(1, n);
    if (final == 'T') ScrollView(0, n);
}

// Reached through the virtual call in SelectRendition, because the constructor clears
// m_baseRenditionRule. Without that, 8 and 28 would never arrive here.
void CVTMultiPageEmulator::SetRenditionParam(int number, bool* more, const BYTE** text, int digits) {
    WORD& attr = m_pRendition->current.attr;
    if (number == 8) {
        attr |= ATTR_INVISIBLE;
        return;
    }
    if (number == 28) {
        attr &= static_cast<WORD>(~ATTR_INVISIBLE);
        return;
    }
    CVT320Emulator::SetRenditionParam(number, more, text, digits);
}

int CVTMultiPageEmulator::ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second) {
    // The inherited table goes first; only numbers it does not accept are tried here, and both of
    // them are private modes.
    if (CVT320Emulator::ModeNumberToBit(number, isPrivate, first, second)) return 1;
    if (!isPrivate) return 0;
    if (number == 38) {
        *second |= MODE2_TEKTRONIX;
        return 1;
    }
    if (number == 67) {
        *first |= MODE_DECBKM;
        return 1;
    }
    return 0;
}

void CVTMultiPageEmulator::ApplyModes(BYTE final, DWORD first, DWORD second) {
    CVT320Emulator::ApplyModes(final, first, second);
    if (first & MODE_DECBKM) KEYBOARD_SetBackspaceGroup(final == 'h' ? 0 : 1);
}

// A return of 1 means the request was recognised, even if no answer was sent, as for '$' without
// '|'. A page 132 columns wide answers "$|" with "0$r132$|".
int CVTMultiPageEmulator::ReportSetting() {
    if (CVT320Emulator::ReportSetting()) return 1;
    const BYTE* text = Params();
    const BYTE s = text[2];
    // The fourth byte is read only when the third is not the terminator, so the read stays within
    // the text.
    const BYTE t = s ? text[3] : 0;
    if (s == '$') {
        if (t == '|') SendDcs("0$r" + std::to_string(m_columns) + "$|");
        return 1;
    }
    if (s == 't') {
        if (t == 0x1B || t == 0) SendDcs("0$r" + std::to_string(m_rows) + "t");
        return 1;
    }
    return 0;
}

void CVTMultiPageEmulator::ReportExtendedCursorPosition() {
    char text[48];
    // The column is capped at the page width, so a cursor standing past the last column reports
    // the last one.
    std::snprintf(text, sizeof text, "\033[%d;%d;%dR", CursorRow() + 1, std::min(CursorColumn() + 1, m_columns),
                  m_pPageSet->m_current + 1);
    TN_SendText(text, 0);
}

void CVTMultiPageEmulator::ReportUdkStatus() { TN_SendText("\033[?20n", 0); }

void CVTMultiPageEmulator::ReportDisplayedExtent() {
    char text[64];
    std::snprintf(text, sizeof text, "\033[%d;%d;%d;%d;%d\"w", m_rows, m_columns, 0, 0, m_pPageSet->m_current + 1);
    TN_SendText(text, 0);
}

// The pages and shown rows of the rows setting's layout: a 25- or 48-row
// page is one page shown whole, as the rows setting applied later makes it.
void CVTMultiPageEmulator::InitializeMultiPage(CDisplayWindow* wnd) {
    const int rows = SettingRows();
    int pages = 6, shown = 24;
    PageLayout(rows, &pages, &shown);
    InitializeFresh(rows, SettingColumns(), pages, 132, wnd, TRUE, 8, shown, nullptr);
}

// Needs a current emulator and returns 0 without one. Columns and capacity come from it, while
// rows come from the settings. A failed Initialize returns before any modes or status line are
// touched.
int CVTMultiPageEmulator::InitializeMultiPageFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    const int rows = SettingRows();
    int pages = 6, shown = 24;
    PageLayout(rows, &pages, &shown);
    const int result = Initialize(flags, rows, current->m_columns, pages, current->m_capacity, 8, shown, nullptr);
    if (!result) return 0;
    // Shared mode words are the old emulation's modes carried over.
    if (flags & SHARE_MODES)
        ApplyStatusLineSetting();
    else
        InitModes();
    return result;
}
