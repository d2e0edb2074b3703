// Creation, modes, resets and the per-emulation traits of the ANSI family.
#include "ansiemulator.h"

#include <algorithm>

#include "ansicharsets.h"
#include "ansiparser.h"
#include "core/neighbours/display.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/settings.h"

namespace {
constexpr int kPcConsoleRows = 25;
}  // namespace

int CAnsiBaseEmulator::Create(CDisplayWindow* wnd) {
    m_savedForeground = -1;
    m_savedBackground = -1;
    InitializeScreen(SettingRows(), SettingColumns(), wnd);
    InitModes();
    SetDefaultColors(true, true);
    // The answer to ESC Z and CSI c, whichever emulation the run made first.
    LoadDeviceAttributes();
    return 1;
}

void CAnsiBaseEmulator::InitializeScreen(int rows, int columns, CDisplayWindow* wnd) {
    InitializeFresh(rows, columns, 1, 132, wnd, TRUE, 8, rows, nullptr);
}

int CAnsiBaseEmulator::CreateFromCurrent(DWORD flags) {
    CEmulator* current = g_pCurrentEmulator;
    if (!current) return 0;
    m_savedForeground = -1;
    m_savedBackground = -1;
    const int rows = (flags & 1) ? CVTEmulator::SettingRows() : current->m_rows;
    const int result = Initialize(flags, rows, current->m_columns, 1, current->m_capacity, 8, std::min(rows, 24),
                                  nullptr);
    if (!result) return 0;
    if (flags & SHARE_MODES) {
        // The shared mode words stay as the old emulation left them; the
        // family's own steps still run.
        Modes(0) |= MODE_DECAWM | MODE_ERM;
        SetFontMode(false, m_fontMode);
        SelectKeyGroup();
    } else {
        InitModes();
    }
    SetDefaultColors(true, true);
    LoadDeviceAttributes();
    return result;
}

void CAnsiBaseEmulator::CreateCharSets() {
    m_pCharSets = new CAnsiCharSets(this);
    m_pCharSets->Reset();
}

void CAnsiEmulator::CreateCharSets() {
    m_pCharSets = new CAnsiStdCharSets(this);
    m_pCharSets->Reset();
}

void CAnsiBaseEmulator::CreateParser() {
    m_pAnsiParser = new CAnsiParser(this);
    m_pTermParser = m_pAnsiParser;
    m_pParser = m_pAnsiParser;
    UpdateRunPath();
}

void CPcAnsiEmulator::CreateParser() {
    m_pPcAnsiParser = new CPcAnsiParser(this);
    m_pAnsiParser = m_pPcAnsiParser;
    m_pTermParser = m_pPcAnsiParser;
    m_pParser = m_pPcAnsiParser;
    UpdateRunPath();
}

void CAnsiBaseEmulator::UpdateRunPath() {
    if (!m_pAnsiParser) return;
    // The run path writes bytes below 0x80 unchanged, and outside national
    // replacement mode only those: font mode 0 passes every byte so. In
    // national replacement mode the run path takes bytes to 7 bits, as the
    // PC consoles do and the plain ANSI parser does not.
    const bool nrc = m_pModes && (Modes(0) & MODE_DECNRCM);
    const bool pc = m_pAnsiParser != nullptr && dynamic_cast<CPcAnsiParser*>(m_pAnsiParser) != nullptr;
    m_pAnsiParser->m_takesRuns = m_fontMode == ANSIFONT_NONE && (pc || !nrc);
    m_pAnsiParser->m_runsKeepHighBit = true;
}

int CAnsiBaseEmulator::ParseHostChar(BYTE b, int isData) { return m_pTermParser->PutByte(b, isData); }

int CAnsiBaseEmulator::ParseHostData(const BYTE* data, int count, int isData) {
    UpdateRunPath();
    return CVTEmulator::ParseHostData(data, count, isData);
}

void CAnsiBaseEmulator::ApplyModes(BYTE final, DWORD first, DWORD second) {
    CVTEmulator::ApplyModes(final, first, second);
    UpdateRunPath();
}

void CAnsiBaseEmulator::ResetPages() {
    CEmulator::ResetPages();
    SetDefaultColors(true, true);
}

void CPcAnsiEmulator::ResetPages() {
    CAnsiBaseEmulator::ResetPages();
    ApplyBlackBackground();
}

void CAnsiBaseEmulator::HardReset() {
    CVTEmulator::HardReset();
    Modes(0) |= MODE_DECAWM;
    // The reset sets the character sets back; the font mode goes with them.
    m_fontMode = ANSIFONT_NONE;
    UpdateRunPath();
}

void CAnsiBaseEmulator::Deactivate() {
    SetFontMode(false, m_fontMode);
    KEYBOARD_SetGroup2Ex(0);
}

void CPcAnsiEmulator::Deactivate() {
    // Font mode and key group stay; the row setting was never changed, so
    // nothing is written back.
}

void CAnsiBaseEmulator::InitModes() {
    CEmulator::InitModes();
    SetFontMode(false, m_fontMode);
    SelectKeyGroup();
    Modes(0) |= MODE_DECAWM | MODE_ERM;
    UpdateRunPath();
}

void CPcAnsiEmulator::InitModes() {
    CEmulator::InitModes();
    Modes(0) |= MODE_DECAWM | MODE_ERM;
    m_fontMode = ANSIFONT_NONE;
    if (m_pCharSets) m_pCharSets->Designate(2, CSET_PC);
    SelectKeyGroup();
    ApplyBlackBackground();
    UpdateRunPath();
}

void CPcAnsiEmulator::ApplyBlackBackground() {
    if (EMU_GetIntSetting(EMUSET_ANSI_BLACK_BG) != 0) TNCOLORS_ResolveDefaultEntry(nullptr);
}

void CAnsiBaseEmulator::SelectKeyGroup() { KEYBOARD_SetGroup2Ex(0); }

void CAt386Emulator::SelectKeyGroup() { KEYBOARD_SetGroup2Ex(1); }

void CAnsiEmulator::ShiftOut() {
    if (m_pCharSets) m_pCharSets->m_gl = 1;
}

void CAnsiEmulator::ShiftIn() {
    if (m_pCharSets) m_pCharSets->m_gl = 0;
}

void CAnsiBaseEmulator::OnDefineKey(int& key) {
    // DEC's F6-F12 key numbers as the key library numbers the PC's keys.
    struct KEYNUMBER {
        int dec;
        int pc;
    };
    static constexpr KEYNUMBER kKeys[] = {{17, 6}, {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12}};
    for (const auto& k : kKeys) {
        if (k.dec == key) {
            key = k.pc;
            return;
        }
    }
    key = -1;
}

void CAnsiBaseEmulator::SaveCursor() {
    CVTEmulator::SaveCursor();
    m_savedPendingWrap = (Modes(1) & LMODE_PENDING_WRAP) != 0;
}

void CAnsiBaseEmulator::RestoreCursor() {
    CVTEmulator::RestoreCursor();
    if (m_savedPendingWrap) Modes(1) |= LMODE_PENDING_WRAP;
}

void CAnsiBaseEmulator::SetFontMode(bool on, int mode) {
    const int g = mode == ANSIFONT_HIGH ? 2 : 0;
    if (m_pCharSets) {
        if (on)
            m_pCharSets->Designate(g, CSET_PC);
        else
            m_pCharSets->Designate(g, mode == ANSIFONT_HIGH ? CSET_DEC_SUPPLEMENTAL : CSET_ASCII);
    }
    m_fontMode = on ? mode : ANSIFONT_NONE;
    // A rendition that designates a set must say so to the run path, which
    // keeps its glyph table across renditions.
    m_glyphsValid = false;
    UpdateRunPath();
}

// Rows of the PC consoles.

void CPcAnsiEmulator::InitializeScreen(int, int columns, CDisplayWindow* wnd) {
    m_requestedRows = EMU_GetIntSetting(EMUSET_SCREEN_ROWS);
    m_rowsOverride = m_requestedRows != kPcConsoleRows ? 1 : 0;
    CAnsiBaseEmulator::InitializeScreen(kPcConsoleRows, columns, wnd);
}

int CPcAnsiEmulator::SettingRows() {
    if (m_rowsOverride) {
        if (EMU_GetIntSetting(EMUSET_SCREEN_ROWS) == m_requestedRows) return kPcConsoleRows;
        // The user chose a row count: from now on it holds.
        m_rowsOverride = 0;
    }
    return CVTEmulator::SettingRows();
}

void CPcAnsiEmulator::ApplyRowsSetting() {
    const int rows = SettingRows();
    if (rows != m_rows) SetRowsAndPages(rows, 1, rows);
    if (m_pParser) m_pParser->Reset();
}
