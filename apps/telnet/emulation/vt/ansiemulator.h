// The colour ANSI emulations: ANSI, and the three PC-console emulations
// ANSI-BBS, ANSI-SCO and AT386. CAnsiBaseEmulator always writes colour
// cells from the ANSI colour table, erases in the current background and
// replaces the VT layer's renditions; CPcAnsiEmulator adds 25 rows, the PC
// character set in G2, no C1 controls with full 8-bit support and the
// "ANSI(BBS) black background" setting.
#pragma once

#include "vtemulator.h"

class CAnsiParser;
class CPcAnsiParser;

// Font modes (SGR 10, 11, 12).
constexpr int ANSIFONT_NONE = 0;
constexpr int ANSIFONT_PRIMARY = 10;
constexpr int ANSIFONT_CONTROLS = 11;
constexpr int ANSIFONT_HIGH = 12;

class CAnsiBaseEmulator : public CVTEmulator {
public:
    CAnsiBaseEmulator() = default;
    ~CAnsiBaseEmulator() override = default;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    CScreenCell* GetBlankCell() override;
    void CreateCharSets() override;
    void CreateParser() override;
    void ResetPages() override;
    void HardReset() override;
    void Deactivate() override;
    int ParseHostChar(BYTE b, int isData) override;
    int ParseHostData(const BYTE* data, int count, int isData) override;
    int GetColorClass() override { return 2; }
    void ApplyRendition(int row, int column) override;
    void InitModes() override;
    void OnDefineKey(int& key) override;
    void SelectRendition() override;
    void GetEraseParams(int* flags, int* kind) override;
    void ApplyModes(BYTE final, DWORD first, DWORD second) override;
    void CursorMoveSeq(BYTE final) override;
    void EraseSeq(BYTE final) override;
    // The cursor's save and restore (CSI s and u, ESC 7 and 8) keep a
    // pending wrap too: art made for 80 columns ends its lines with
    // CSI s, LF, CSI u after the character in the last column.
    void SaveCursor() override;
    void RestoreCursor() override;

    // Added operations, in table order.
    virtual void InitializeScreen(int rows, int columns, CDisplayWindow* wnd);
    virtual void SelectKeyGroup();
    virtual void ShiftOut() {}
    virtual void ShiftIn() {}
    virtual void ResetRendition();

    // The sequences the ANSI parsers route here.
    void SetColorSeq(BYTE final);
    void ScrollSeq(BYTE final);
    void RowPositionSeq();
    void ColumnPositionSeq();
    void ShowPcCharSeq();

    void SetFontMode(bool on, int mode);
    void BuildBlankCell();
    void PlainBlankCell();

    int m_fontMode = ANSIFONT_NONE;
    // Set by SGR 2;f;b, -1 before.
    int m_savedForeground = -1;
    int m_savedBackground = -1;
    CAnsiParser* m_pAnsiParser = nullptr;

protected:
    // The attribute word of a gap cell: the colour bit and the ANSI table's
    // normal-text colours.
    static WORD DefaultColorAttr();
    // Runs of printable bytes go to the root's run path only while the
    // parser's printable path would write them unchanged.
    void UpdateRunPath();
    // Whether a wrap was pending when the cursor was saved.
    bool m_savedPendingWrap = false;
};

class CAnsiEmulator : public CAnsiBaseEmulator {
public:
    void CreateCharSets() override;
    void ShiftOut() override;
    void ShiftIn() override;
};

class CPcAnsiEmulator : public CAnsiBaseEmulator {
public:
    CPcAnsiEmulator() = default;
    ~CPcAnsiEmulator() override = default;

    void CreateParser() override;
    void ResetPages() override;
    void Deactivate() override;
    void InitModes() override;
    void ApplyRowsSetting() override;
    void InitializeScreen(int rows, int columns, CDisplayWindow* wnd) override;

    // The PC consoles have 25 rows: made with another row setting, the
    // emulator reads the setting as 25 until the user changes it. The
    // setting itself is never written.
    int SettingRows() override;

    CPcAnsiParser* m_pPcAnsiParser = nullptr;
    // The row setting when the emulator was made.
    int m_requestedRows = 25;
    // Whether the 25-row reading still holds.
    int m_rowsOverride = 0;

protected:
    void ApplyBlackBackground();
};

class CAnsiBbsEmulator : public CPcAnsiEmulator {
public:
    void EraseSeq(BYTE final) override;
    void ResetRendition() override;
};

class CAnsiScoEmulator : public CPcAnsiEmulator {
public:
    int AdvanceCursor(bool lead) override;
    void ApplyRendition(int row, int column) override;
};

class CAt386Emulator : public CPcAnsiEmulator {
public:
    void SelectKeyGroup() override;
    void ResetRendition() override;
};
