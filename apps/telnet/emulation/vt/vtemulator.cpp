// Construction, the root slots and the resets of the common VT layer.
#include "vtemulator.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "core/composekeyoutput.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/settings.h"
#include "termparser.h"
#include "vtcharsets.h"
#include "vtstatusline.h"

namespace {
// Room for the answer as the string table holds it.
char g_deviceAttributes[10] = "\033[?1;0c";
constexpr const char kAutoPrintOff[] = "\033[?4i";
constexpr const char kControllerOff[] = "\033[4i";
constexpr int kScreenRows[] = {24, 25, 36, 48, 72, 144};
}  // namespace

const char* VT_DeviceAttributesText() { return g_deviceAttributes; }

CVTEmulator::CVTEmulator() {
    std::memcpy(m_autoPrintOff, kAutoPrintOff, sizeof kAutoPrintOff);
    std::memcpy(m_controllerOff, kControllerOff, sizeof kControllerOff);
}

CVTEmulator::~CVTEmulator() { RemoveStatusLines(); }

int CVTEmulator::SettingRows() {
    const int rows = EMU_GetIntSetting(EMUSET_SCREEN_ROWS);
    // A value the rows setting cannot hold falls back to the classic screen.
    return std::find(std::begin(kScreenRows), std::end(kScreenRows), rows) != std::end(kScreenRows) ? rows : 24;
}

int CVTEmulator::SettingColumns() { return PREFERIO_TestOption(TNOPT_132_COLUMNS) ? 132 : 80; }

void CVTEmulator::LoadDeviceAttributes() {
    char text[sizeof g_deviceAttributes] = {};
    PREFERIO_LoadAppString(IDS_VT100_DEVICE_ATTRIBUTES, text, sizeof text);
    if (text[0]) std::memcpy(g_deviceAttributes, text, sizeof text);
}

int CVTEmulator::Create(CDisplayWindow* wnd) {
    const int rows = SettingRows();
    InitializeFresh(rows, SettingColumns(), 1, 132, wnd, TRUE, 8, rows, nullptr);
    InitModes();
    LoadDeviceAttributes();
    return 1;
}

int CVTEmulator::CreateFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    const int rows = (flags & 1) ? SettingRows() : current->m_rows;
    const int result = Initialize(flags, rows, current->m_columns, 1, current->m_capacity, 8, std::min(rows, 24),
                                  nullptr);
    if (!result) return 0;
    // Shared mode words are the old emulation's modes carried over; only an
    // emulator with words of its own starts from the initial modes.
    if (flags & SHARE_MODES)
        ApplyStatusLineSetting();
    else
        InitModes();
    LoadDeviceAttributes();
    return result;
}

DWORD CVTEmulator::GetSwitchFlags(int oldType) {
    constexpr DWORD kVtAnsiFamily = 0x787F;
    if (!(PREFERIO_GetEmulationMask(oldType) & kVtAnsiFamily)) return SHARE_COPY_SCREEN;
    DWORD flags = SHARE_MODES | SHARE_RENDITION;
    const CEmulator* current = g_pCurrentEmulator;
    if (current && current->m_pages == 1 && current->m_rows == EMU_GetIntSetting(EMUSET_SCREEN_ROWS))
        flags |= SHARE_PAGESET;
    else
        flags |= SHARE_COPY_SCREEN;
    return flags;
}

void CVTEmulator::SetPageSet(const CScreenCell* blank, int rows, int columns, int pages, int capacity,
                             int tabInterval, int shownRows) {
    CEmulator::SetPageSet(blank, rows, columns, pages, capacity, tabInterval, shownRows);
    // The scrolling region starts as the whole page, as a reset and DECSTBM
    // without parameters leave it, also where the window shows only part of
    // the page: a host addresses every row of the page.
    for (int i = 0; i < m_pPageSet->m_count; ++i) {
        CScrollRegion* region = m_pPageSet->Page(i)->m_pRegion;
        region->bottom = region->fullBottom;
    }
}

void CVTEmulator::CreateKeyOutput() { m_pKeyOutput = new CComposeKeyOutput(this); }

void CVTEmulator::CreatePrinter() { m_pPrinter = TNPRINT_CreateVtTermPrinter(this); }

void CVTEmulator::CreateCharSets() {
    m_pCharSets = new CVTCharSets(this);
    m_pCharSets->Reset();
}

void CVTEmulator::CreateParser() {
    m_pTermParser = new CTermParser(this, this);
    // The VT100 and TTY emulations are this class itself; a family derived
    // from it takes runs only once it says its printable path is ours.
    m_pTermParser->m_takesRuns = typeid(*this) == typeid(CVTEmulator);
    m_pParser = m_pTermParser;
}

const BYTE* CVTEmulator::Params() const { return m_pTermParser->Data(); }

void CVTEmulator::FlushDisplay() {
    RefreshIndicator();
    CEmulator::FlushDisplay();
}

void CVTEmulator::LineFeed() {
    if (m_pPrinter && m_pPrinter->GetJobKind() == PRINTJOB_AUTO)
        m_pPrinter->PrintLine(-1, -1, 0, -1, 1, 0, nullptr, 0, 1);
    CEmulator::LineFeed();
}

void CVTEmulator::LineFeedWithCapture() {
    if (m_pPrinter) {
        m_pPrinter->ForceNewPage();
        if (m_pPrinter->GetJobKind() == PRINTJOB_AUTO) m_pPrinter->PrintLine(-1, -1, 0, -1, 1, 0, nullptr, 0, 1);
    }
    // The root's line feed writes the cursor row to the capture file unless
    // the session captures all data.
    CEmulator::LineFeed();
}

void CVTEmulator::SetCursorPos(int row, int column) {
    if (m_shownRows < m_pPage->m_rows) {
        if (row < m_firstShownRow)
            ScrollView(1, m_firstShownRow - row);
        else if (row > m_lastShownRow && row < m_pPage->m_rows)
            ScrollView(0, row - m_lastShownRow);
    }
    CEmulator::SetCursorPos(row, column);
}

void CVTEmulator::ResetScreen() {
    m_pPage->Clear();
    CEmulator::ResetScreen();
}

int CVTEmulator::ParseHostChar(BYTE b, int isData) { return m_pTermParser->PutByte(b, isData); }

int CVTEmulator::ParseHostData(const BYTE* data, int count, int isData) {
    if (EMU_GetIntSetting(EMUSET_BOT_STATUS_LINE) != 0) return ParseBesideStatusLines(data, count, isData);
    // A family that overrides ParseHostChar gets its bytes through it.
    if (!m_pTermParser->m_takesRuns) return CEmulator::ParseHostData(data, count, isData);
    return m_pTermParser->PutBytes(data, count, isData);
}

int CVTEmulator::ParseBesideStatusLines(const BYTE* data, int count, int isData) {
    // While status lines are allowed, output moves to the host-writable line
    // and back with a control sequence, and only with one: the bytes from an
    // ESC or a C1 control to the end of what it opens go one by one, each to
    // whichever line takes output then, and the text between them takes the
    // run path as it does without status lines.
    int result = 0;
    for (int i = 0; i < count;) {
        if (HostLineActive()) return result | m_pHostLine->ParseHostData(data + i, count - i, isData);
        int end = i;
        if (m_pTermParser->m_takesRuns && !m_pTermParser->IsSequenceOpen())
            while (end < count && data[end] != 0x1B && !(data[end] >= 0x80 && data[end] <= 0x9F)) ++end;
        if (end == i) {
            result |= ParseHostChar(data[i++], isData);
            continue;
        }
        result |= m_pTermParser->PutBytes(data + i, end - i, isData);
        i = end;
    }
    return result;
}

void CVTEmulator::InitModes() {
    CEmulator::InitModes();
    ApplyStatusLineSetting();
}

void CVTEmulator::ApplyStatusLineSetting() {
    const int status = EMU_GetIntSetting(EMUSET_BOT_STATUS_LINE);
    if (status == 0) RemoveStatusLines();
    if (status == 1) ShowIndicatorStatusLine();
}

BOOL CVTEmulator::IsLocalEcho() {
    const bool off = !(Modes(1) & LMODE_LOCAL_ECHO) && (Modes(0) & MODE_SRM) && !(Modes(0) & MODE_BLOCK);
    return off ? FALSE : TRUE;
}

void CVTEmulator::SoftTerminalReset() {
    DWORD& w0 = Modes(0);
    w0 &= ~(MODE_DECCKM | MODE_DECOM | MODE_DECAWM | MODE_DECKPAM | MODE_DECNRCM | MODE_KAM | MODE_IRM);
    w0 |= MODE_DECTCEM | MODE_ERM;
    SaveCursor();
    KEYBOARD_SetCursorKeyGroup(0);
    KEYBOARD_SetKeypadGroup(1);
    if (m_pCharSets) m_pCharSets->Reset();
    m_pRendition->current.attr = 0;
    m_pRendition->current.ext = 0;
    Region()->top = 0;
    Region()->bottom = m_pPage->m_rows;
}

void CVTEmulator::HardReset() {
    CEmulator::HardReset();
    const int rows = SettingRows();
    const int columns = std::min(SettingColumns(), m_capacity);
    m_shownRows = std::min(m_shownRows, rows);
    SetPageSet(m_pBlank, rows, columns, m_pages, m_capacity, m_tabInterval, std::max(m_shownRows, 1));
    ApplyStatusLineSetting();
    SetCursorPos(0, 0);
    PostDisplayOpValue(DOP_FONT_FIT, 1);
    PostDisplayOp(DOP_INVALIDATE);
}

void CVTEmulator::BeginPrintJob(const char* endString, int kind) {
    if (!m_pPrinter) return;
    m_pPrinter->SetEndString(endString, static_cast<int>(std::strlen(endString)), kind);
    m_pPrinter->BeginJob(0, &kind);
}

void CVTEmulator::SetAutoPrint(int on) {
    if (!m_pPrinter) return;
    int kind = PRINTJOB_AUTO;
    if (on)
        BeginPrintJob(m_autoPrintOff, kind);
    else
        m_pPrinter->EndJob(0, &kind, FALSE);
}

void CVTEmulator::SetPrinterController(int on) {
    if (!m_pPrinter) return;
    int kind = PRINTJOB_CONTROLLER;
    if (on)
        BeginPrintJob(m_controllerOff, kind);
    else
        m_pPrinter->EndJob(0, &kind, FALSE);
}

int CVTEmulator::MediaCopyNumber() {
    const BYTE* p = Params();
    if (!*p) return -1;
    const bool priv = *p == '?';
    if (priv) ++p;
    int n = 0;
    CParamBuffer::ParseInt(p, &n, 0);
    switch (n) {
    case 0:
        PrintScreen();
        return -1;
    case 1:
        if (priv) PrintCursorLine();
        return -1;
    case 2:
        PostScreenLines();
        return -1;
    case 4:
        if (priv)
            SetAutoPrint(0);
        else
            SetPrinterController(0);
        return -1;
    case 5:
        if (priv)
            SetAutoPrint(1);
        else
            SetPrinterController(1);
        return -1;
    default:
        return n;
    }
}
