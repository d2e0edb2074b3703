// The DEC VT layer on top of the root emulator: modes, renditions, cursor
// save and restore, device reports, editing, media copy, user-defined keys
// and the hooks of the optional VT status lines. The VT100 and TTY
// emulations are this class itself; every other VT-like emulation derives
// from it.
#pragma once

#include <memory>

#include "core/emulator.h"
#include "core/parambuffer.h"
#include "vtsequences.h"

class CTermParser;

// A VT status line: the indicator line or the host-writable line
// (vtstatusline.h).
class CVTStatusLine;

// Status-line kinds.
constexpr int VTSTATUS_NONE = 0;
constexpr int VTSTATUS_HOST = 1;
constexpr int VTSTATUS_INDICATOR = 2;

// String-table id of the VT100/TTY primary device-attributes answer.
constexpr UINT IDS_VT100_DEVICE_ATTRIBUTES = 7910;

class CVTEmulator : public CEmulator, public CVTSequences {
public:
    CVTEmulator();
    ~CVTEmulator() override;

    // Root slots.
    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    DWORD GetSwitchFlags(int oldType) override;
    void SetPageSet(const CScreenCell* blank, int rows, int columns, int pages, int capacity, int tabInterval,
                    int shownRows) override;
    void CreateKeyOutput() override;
    void CreatePrinter() override;
    void CreateCharSets() override;
    void CreateParser() override;
    void FlushDisplay() override;
    void EraseChars(int row, int start, int end, int flags) override;
    void LineFeed() override;
    void SetCursorPos(int row, int column) override;
    void TabForward(int n) override;
    void ResetScreen() override;
    void SetAutoPrint(int on) override;
    void SetPrinterController(int on) override;
    void SoftReset() override { SoftTerminalReset(); }
    void HardReset() override;
    void Activate() override {}
    void Deactivate() override {}
    int ParseHostChar(BYTE b, int isData) override;
    int ParseHostData(const BYTE* data, int count, int isData) override;
    void InitModes() override;
    BOOL IsLocalEcho() override;

    // New virtual operations.
    virtual void SendDeviceAttributes();
    // Called for each DECUDK key before it is defined; a family may
    // renumber it (a negative number defines nothing).
    virtual void OnDefineKey(int& /*key*/) {}
    virtual void SoftTerminalReset();
    void MediaCopy() override { MediaCopyNumber(); }
    // MediaCopy returning the number it did not handle (-1 when none).
    virtual int MediaCopyNumber();
    virtual void DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number);
    void SelectRendition() override;
    virtual void SetRenditionParam(int number, bool* more, const BYTE** text, int digits);
    // What SetRenditionParam does here; SelectRendition calls it directly
    // (no virtual call a parameter) while m_baseRenditionRule holds.
    void BaseRenditionParam(int number, bool* more, const BYTE** text, int digits);
    // Cleared by a family whose SetRenditionParam is its own.
    bool m_baseRenditionRule = true;
    virtual void GetEraseParams(int* flags, int* kind);
    virtual int ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second);
    virtual void ApplyModes(BYTE final, DWORD first, DWORD second);
    void CursorMoveSeq(BYTE final) override;
    void EraseSeq(BYTE final) override;
    // DECSSDT and DECSASD (setting 48 at 1 or 2 only).
    void SelectStatusDisplayType() override;
    void SelectActiveStatusDisplay() override;
    // Shows the indicator line (the host-writable one goes).
    virtual void ShowIndicatorStatusLine();
    void ShowHostStatusLine();
    void RemoveIndicatorLine();
    void RemoveHostStatusLine();
    void SetStatusLineDisplay() override;
    int GetStatusLineKind() const override { return m_statusKind; }
    // Whether the host-writable line takes the output now.
    bool HostLineActive() const;
    int ParseBesideStatusLines(const BYTE* data, int count, int isData);

    // Sequence operations the parser calls.
    void SaveCursor() override;
    void RestoreCursor() override;
    void IndexOrNextLine(bool index) override;
    void ReverseIndex() override;
    void KeypadModeSeq(BYTE final) override;
    void CursorPositionSeq() override;
    void InsertDeleteLinesSeq(BYTE final) override;
    void InsertCharsSeq() override;
    void DeleteCharsSeq() override;
    void EraseCharsSeq() override;
    void ClearTabsSeq() override;
    void SetResetModeSeq(BYTE final) override;
    void SetMarginsSeq() override;
    void DeviceReportSeq(BYTE final) override;
    void LineFeedWithCapture() override;
    void LoadUserDefinedKeys();

    void GotoOriginRelative(int row, int column);
    void ReportStatusOk();
    void ReportCursorPosition();
    void ReportPrinterStatus();
    void RemoveStatusLines();
    // The indicator line follows the owner's page and cursor.
    void RefreshIndicator();

    // The parameter text of the sequence just completed.
    const BYTE* Params() const;

    int m_statusKind = VTSTATUS_NONE;
    CTermParser* m_pTermParser = nullptr;
    std::unique_ptr<CVTStatusLine> m_pIndicatorLine;
    std::unique_ptr<CVTStatusLine> m_pHostLine;
    char m_autoPrintOff[6];
    char m_controllerOff[6];

protected:
    // Rows and columns that Create and a full reset take from the settings.
    virtual int SettingRows();
    static int SettingColumns();
    void LoadDeviceAttributes();
    // Setting 48: 0 removes both status lines, 1 shows the indicator line.
    void ApplyStatusLineSetting();
    void BeginPrintJob(const char* endString, int kind);
};

// The device-attributes answer every VT100/TTY emulator shares.
const char* VT_DeviceAttributesText();
