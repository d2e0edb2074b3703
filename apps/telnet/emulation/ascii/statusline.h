// The one-row status lines of the ASCII terminals: each is an emulator of
// its own, owned by the terminal's emulator and drawn by the window in a bar
// above or below the screen. The owner writes its cursor position and mode
// indicators into it; a host may write a label into it up to a carriage
// return, while the line is the current emulator.
#pragma once

#include "asciiemulator.h"

constexpr int STATUSLINE_TOP = 0;
constexpr int STATUSLINE_BOTTOM = 1;

class CStatusLineEmulator : public CAsciiEmulator {
public:
    ~CStatusLineEmulator() override;

    int CreateFromCurrent(DWORD) override { return 0; }
    void ReturnOutput() override {
        if (g_pCurrentEmulator == this) EndUpdate();
    }
    CEmulator* Terminal() override { return m_pOwner ? static_cast<CEmulator*>(m_pOwner) : this; }
    virtual int Init(int capacity, int rows, CDisplayWindow* wnd, CAsciiEmulator* owner, int position);
    virtual void SetWriteRange(int start, int limit) {
        m_writeStart = start;
        m_writeLimit = limit;
    }

    void ClearLine() { EraseInPage(AFILL_NULL, AERASE_ATTRS | AERASE_LINESIZE, 2); }
    void PostStatusLineOp(int code, int value);
    void BeginUpdate();
    void EndUpdate();
    void FlushUpdate();
    void WriteText(int row, int column, const char* text);
    void ShowCursorPosition(int page, int row, int column);
    void SetLeftAttribute(int code, int byte) { SetLabelAttribute(0, 32, code, byte); }
    void SetRightAttribute(int code, int byte) { SetLabelAttribute(33, 131, code, byte); }
    void ShowMarker() { WriteIndicator(16, IDS_STATUS_MARKER, true); }
    void HideMarker() { WriteIndicator(16, IDS_STATUS_MARKER, false); }
    void ShowWritePrint() { WriteIndicator(20, IDS_STATUS_WRPT, true); }
    void HideWritePrint() { WriteIndicator(20, IDS_STATUS_WRPT, false); }
    void ShowProtect() { WriteIndicator(25, IDS_STATUS_PROT, true); }
    void HideProtect() { WriteIndicator(25, IDS_STATUS_PROT, false); }
    void ShowInsertMode() {}
    void HideInsertMode() {}
    void ShowModeIndicator() {}
    void HideModeIndicator() {}

    CAsciiEmulator* Owner() const { return m_pOwner; }
    int Position() const { return m_position; }
    int WriteStart() const { return m_writeStart; }
    int WriteLimit() const { return m_writeLimit; }
    bool Changed() const { return m_changed != 0; }

protected:
    int FocusCode() const { return m_position ? DOP_FOCUS_BOTTOM_STATUSLINE : DOP_FOCUS_TOP_STATUSLINE; }
    int UnfocusCode() const { return m_position ? DOP_FOCUS_MAIN : DOP_FOCUS_MAIN2; }

private:
    void WriteIndicator(int column, UINT textId, bool show);
    void SetLabelAttribute(int first, int last, int code, int byte);

    CAsciiEmulator* m_pOwner = nullptr;
    int m_position = 0;
    int m_writeStart = 0;
    int m_writeLimit = 0;
    int m_changed = 0;
    DISPLAYOP m_op{};
};

class CAsciiStatusLine : public CStatusLineEmulator {
public:
    // Host text from this column on (TeleVideo lines start at 14).
    virtual int HostWriteStart() const { return 33; }
    virtual void BeginHostWrite();
};
