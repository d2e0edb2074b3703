// What the terminal window and its views ask of the main frame around them:
// the host status-line bars, the status bar's panes, the soft-keys bar, the
// font dialog and the frame's layout. The frame puts its own in place with
// PSMGR_SetFrameServices; the defaults do nothing, so a view runs (and is
// tested) without a frame.
#pragma once

#include <platform/types.h>

class CEmulator;
class CPSMgr;
struct TNFONT;

class CTermFrameServices {
public:
    virtual ~CTermFrameServices() = default;
    virtual void RecalcLayout() {}
    virtual void SetWindowTitle() {}
    // Status bar pane 6: "%3d, %3d" as row, column (both 1-based).
    virtual void SetCursorPos(int column, int row) { (void)column, (void)row; }
    // The host status-line bars (bottom 1, top 0): made when missing with the
    // line count, shown or hidden; their view, null without a bar.
    virtual CPSMgr* ShowStatusLineBar(int bottom, int lines, bool show) {
        (void)bottom, (void)lines, (void)show;
        return nullptr;
    }
    virtual void RemoveStatusLineBar(int bottom) { (void)bottom; }
    virtual CPSMgr* StatusLineView(int bottom) {
        (void)bottom;
        return nullptr;
    }
    // The soft-keys bar.
    virtual void ShowSoftKeys(bool show) { (void)show; }
    virtual bool HasSoftKeys() { return false; }
    virtual void SetKeyLabel(int key, const char* text, int value) { (void)key, (void)text, (void)value; }
    virtual void SelectGroup(int group) { (void)group; }
    virtual void SetLabelLineMode(bool on) { (void)on; }
    virtual void SetLabelLineText(int line, const char* text) { (void)line, (void)text; }
    virtual void RepaintSoftKey(int index) { (void)index; }
    // The frame's 32-bit member written by operations 69 and 70.
    virtual void SetFrameFlag(int value) { (void)value; }
    // The terminal font dialog: 1 on OK with the record filled, 0 cancelled.
    virtual int ChooseFont(TNFONT* font, HWND owner) {
        (void)font, (void)owner;
        return 0;
    }
    // The status bar's terminal-type pane.
    virtual void SetTerminalType(const char* text) { (void)text; }
    // A main-menu command greyed (1) or enabled (0), with its tool button.
    virtual void EnableMenuItem(UINT command, int grey) { (void)command, (void)grey; }
    // A 256-byte clipboard translation table of the keyboard map ("C2T"
    // clipboard to terminal, "T2C" terminal to clipboard): true when loaded.
    virtual bool LoadClipboardTable(const char* name, BYTE* table) {
        (void)name, (void)table;
        return false;
    }
    // The owner of the view's message boxes.
    virtual HWND MainWindow() { return nullptr; }
    // The configuration folder, where private font files may also lie.
    virtual bool GetConfigFolder(char* buffer, int size) {
        (void)buffer, (void)size;
        return false;
    }
};

void PSMGR_SetFrameServices(CTermFrameServices* services);
CTermFrameServices& PSMGR_Frame();
// The shared graphics pane's graphics library state: true once its engine
// was initialised; false without a graphics pane.
BOOL PSMGR_IsGraphicsActive();
// The graphics pane's state flags masked with `bits`; 0 without a pane.
DWORD PSMGR_TestGraphicsFlags(DWORD bits);
