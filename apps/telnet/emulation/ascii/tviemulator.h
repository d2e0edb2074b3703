// The TeleVideo 950 and 955 emulations: the ASCII base with two host status
// lines, counted cursor moves, the TeleVideo character write with protected
// fields, and the TeleVideo parsers.
#pragma once

#include "statusline.h"

// The TeleVideo host status line: host text from column 14.
class CTviStatusLine : public CAsciiStatusLine {
public:
    int HostWriteStart() const override { return 14; }
    void CreateParser() override;
};

class CTviEmulator : public CAsciiEmulator {
public:
    ~CTviEmulator() override;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void HardReset() override;
    void ApplyRendition(int row, int column) override;
    void InitModes() override;
    void SetStatusLineDisplay() override;
    void CursorUpN(int count) override { CursorVertical(count, true); }
    void CursorDownN(int count) override { CursorVertical(count, false); }
    void CursorLeftN(int count) override;
    void PutDisplayChar(BYTE c, int flag) override;
    int PutTextRun(const BYTE* text, int count) override;
    void TabSlot() override { TabForwardAscii(); }
    void UpdateStatusLine() override;
    void InitPrinterEndStrings() override;

    // The settings dialog's status-line kinds (0 none, 1 indicator line, 2
    // host-writable line).
    void SetStatusLineKinds(int bottom, int top);
    void ShowHostStatusLine(int which, int hostWritable);
    void DeleteHostStatusLine(int which);
    void PutGraphicChar(BYTE c);
    void SetKeyGroup2(int on);
    CTviStatusLine* Line(int which) const { return m_pLines[which ? 1 : 0]; }
    bool ShowsCursor(int which) const { return m_showsCursor[which ? 1 : 0] != 0; }

protected:
    virtual bool Is955() const { return false; }
    void AsciiStartModes();

private:
    void CursorVertical(int count, bool up);
    void StatusLinesFromSettings();
    void SelectLine(int which) { m_pStatusLine = m_pLines[which ? 1 : 0]; }

    CTviStatusLine* m_pLines[2] = {nullptr, nullptr};  // top, bottom
    BYTE m_kinds[2] = {0, 0};
    int m_showsCursor[2] = {0, 0};
};

class CTvi950Emulator : public CTviEmulator {
public:
    void CreateParser() override;
};

class CTvi955Emulator : public CTviEmulator {
public:
    void CreateParser() override;
    void LineFeed() override;

protected:
    bool Is955() const override { return true; }
};
