// The frame's side of the terminal view and the emulator: what the view
// asks of the frame (bars, status panes, soft keys, layout), and what the
// frame reads of the current emulator for its commands and idle work.
#include "fontchoose.h"
#include "mainfrm.h"
#include "softkeys.h"
#include "tnapp.h"
#include "tvstatus.h"

#include "core/emuinit.h"
#include "core/emulator.h"
#include "core/history.h"
#include "core/neighbours/printer.h"
#include "selection.h"
#include "termframe.h"
#include "tnfont.h"

#include <tvkeymap.h>

#include <cstring>
#include <string>

#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"

// The session layer's caption (its settings header is the session's own).
TV_INTERNAL void TN_SetWindowTitle(HWND window, const char* title);
TV_INTERNAL void TN_EnableMenuItem(HWND window, UINT command, int grey);
TV_INTERNAL KMMAP* KEYBOARD_MapRecord();
TV_INTERNAL int KEYBOARD_GetKeyboardKind();

namespace {

// Calls that act on the main frame look it up through MAINFRM_GetFrame each time and do nothing,
// or answer null, when there is none. The object keeps no state of its own, so it can serve one
// frame after another.
class CMainFrameServices : public CTermFrameServices {
public:
    void RecalcLayout() override {
        if (CMainFrame* f = MAINFRM_GetFrame()) f->RecalcLayout(TRUE);
    }
    void SetWindowTitle() override {
        if (CMainFrame* f = MAINFRM_GetFrame()) TN_SetWindowTitle(f->m_hWnd, nullptr);
    }
    void SetCursorPos(int column, int row) override { TVSTATUS_SetCursorPos(column, row); }
    void SetTerminalType(const char* text) override { TVSTATUS_SetTerminalType(text); }
    int ChooseFont(TNFONT* font, HWND owner) override { return FILESPEC_ChooseFont(font, owner); }
    void EnableMenuItem(UINT command, int grey) override {
        if (CMainFrame* f = MAINFRM_GetFrame()) TN_EnableMenuItem(f->m_hWnd, command, grey);
    }
    bool LoadClipboardTable(const char* name, BYTE* table) override {
        return KT_LoadClip2TermTbl(KEYBOARD_MapRecord(), name, table, KEYBOARD_GetKeyboardKind()) != nullptr;
    }
    HWND MainWindow() override {
        CMainFrame* f = MAINFRM_GetFrame();
        return f ? f->m_hWnd : nullptr;
    }
    // The bar's window is made on the first request and reused afterwards, even when that first
    // request is to hide it. Null means there is no frame or the window could not be made;
    // otherwise the result is the bar's own view, not a new one.
    CPSMgr* ShowStatusLineBar(int bottom, int lines, bool show) override {
        CMainFrame* f = MAINFRM_GetFrame();
        if (f == nullptr) return nullptr;
        CStatusLineBar& bar = bottom ? f->m_wndStatusLineBottom : f->m_wndStatusLineTop;
        // A handle whose window has already been destroyed is not null, so IsWindow is asked as
        // well and the bar is then made anew.
        if (bar.m_hWnd == nullptr || !::IsWindow(bar.m_hWnd)) {
            if (!bar.Create(f, bottom ? 0x50008200 : 0x50002800, bottom ? IDW_STATUSLINE_BOTTOM : IDW_STATUSLINE_TOP,
                            lines)) {
                return nullptr;
            }
        }
        // A bar keeps at least one line: 0 or a negative count is stored as 1, while 2 stays 2.
        bar.m_nLines = lines > 0 ? lines : 1;
        bar.ShowWindow(show ? SW_SHOW : SW_HIDE);
        return bar.m_pView;
    }
    // The bar is hidden, not destroyed, so StatusLineView still returns its view and
    // ShowStatusLineBar can show the same window again.
    void RemoveStatusLineBar(int bottom) override {
        CMainFrame* f = MAINFRM_GetFrame();
        if (f == nullptr) return;
        CStatusLineBar& bar = bottom ? f->m_wndStatusLineBottom : f->m_wndStatusLineTop;
        if (bar.m_hWnd != nullptr) bar.ShowWindow(SW_HIDE);
    }
    // A hidden bar still gives its view; null means no frame or a bar without a window.
    CPSMgr* StatusLineView(int bottom) override {
        CMainFrame* f = MAINFRM_GetFrame();
        if (f == nullptr) return nullptr;
        CStatusLineBar& bar = bottom ? f->m_wndStatusLineBottom : f->m_wndStatusLineTop;
        return bar.m_hWnd != nullptr ? bar.m_pView : nullptr;
    }
    void ShowSoftKeys(bool show) override {
        if (CMainFrame* f = MAINFRM_GetFrame()) f->ShowSoftKeys(show ? 1 : 0);
    }
    bool HasSoftKeys() override { return Bar() != nullptr; }
    void SetKeyLabel(int key, const char* text, int value) override {
        if (CSoftKeyBar* b = Bar()) b->SetKeyLabel(key, text, value);
    }
    void SelectGroup(int group) override {
        if (CSoftKeyBar* b = Bar()) b->SelectGroup(group);
    }
    void SetLabelLineMode(bool on) override {
        if (CSoftKeyBar* b = Bar()) b->SetLabelLineMode(on ? 1 : 0);
    }
    void SetLabelLineText(int line, const char* text) override {
        if (CSoftKeyBar* b = Bar()) b->SetLabelLineText(line, text);
    }
    // The index is checked before m_keys is read: 0 to 7 are valid, and a key without a window is
    // skipped. FALSE repaints without erasing the background first.
    void RepaintSoftKey(int index) override {
        if (CSoftKeyBar* b = Bar(); b != nullptr && index >= 0 && index < 8 && b->m_keys[index].m_hWnd != nullptr) {
            b->m_keys[index].Invalidate(FALSE);
        }
    }
    void SetFrameFlag(int value) override {
        if (CMainFrame* f = MAINFRM_GetFrame()) f->m_bIdleRescan = value;
    }
    // Success is read from the buffer itself, an empty text being failure, so the buffer must have
    // room for at least one character.
    bool GetConfigFolder(char* buffer, int size) override {
        TNAPP_InstallFolder(buffer, size);
        return buffer[0] != '\0';
    }

private:
    // Null both without a frame and with a frame that has no soft key bar; the callers test this
    // one result for both cases.
    static CSoftKeyBar* Bar() {
        CMainFrame* f = MAINFRM_GetFrame();
        return f != nullptr ? f->m_pSoftKeyBar : nullptr;
    }
};

// PSMGR_SetFrameServices is given this object's address, so it has static storage and lasts as
// long as the program.
CMainFrameServices gServices;

}  // namespace

void TNAPP_InstallFrameServices() { PSMGR_SetFrameServices(&gServices); }

bool TNAPP_EmulatorExists() { return g_pCurrentEmulator != nullptr; }

// -1 stands for no emulator or an emulator without a printer; other values come straight from the
// printer.
int TNAPP_PrinterJobKind() {
    if (g_pCurrentEmulator == nullptr || g_pCurrentEmulator->Printer() == nullptr) return -1;
    return g_pCurrentEmulator->Printer()->GetJobKind();
}

int TNAPP_HistoryLines() {
    CMainFrame* f = MAINFRM_GetFrame();
    if (f == nullptr || f->m_wndSplit.m_pHistory == nullptr) return 0;
    return f->m_wndSplit.m_pHistory->m_count;
}

bool TNAPP_HasSelection(CSplitWnd& window) { return window.m_pSelection != nullptr && !window.m_pSelection->IsEmpty(); }

void TNAPP_RescanBlink() {
    if (g_pCurrentEmulator != nullptr) g_pCurrentEmulator->RescanBlink();
}

// The state is bit 0x40 of mode word 1, and the other bits are kept: 0x03 becomes 0x43 when set
// and 0x03 again when cleared. Without an emulator or its mode table the request is dropped, and
// TNAPP_IsOffLine then answers false.
void TNAPP_SetOffLine(bool off) {
    if (g_pCurrentEmulator == nullptr || g_pCurrentEmulator->m_pModes == nullptr) return;
    if (off) {
        g_pCurrentEmulator->Modes(1) |= 0x40;
    } else {
        g_pCurrentEmulator->Modes(1) &= ~0x40u;
    }
}

bool TNAPP_IsOffLine() {
    if (g_pCurrentEmulator == nullptr || g_pCurrentEmulator->m_pModes == nullptr) return false;
    return (g_pCurrentEmulator->Modes(1) & 0x40) != 0;
}

int TNAPP_ViewRows() { return g_pCurrentEmulator != nullptr ? g_pCurrentEmulator->GetViewRows() : 24; }

// 80 columns, like the 24 rows above, is the answer while there is no emulator; here the emulator
// must also have a page.
int TNAPP_ViewColumns() {
    if (g_pCurrentEmulator == nullptr || g_pCurrentEmulator->Page() == nullptr) return 80;
    return g_pCurrentEmulator->Page()->m_columns;
}

void TNAPP_ApplyWindowSettings() { EMINIT_ApplyWindowSettings(nullptr); }

// The cached value is one byte wide, so the cast keeps just the low eight bits of the setting.
void TNAPP_CopyScrollMode() { g_nCachedScrollMode = static_cast<BYTE>(EMU_GetIntSetting(10)); }

// Cell sizes above 1 in both directions mark the font as already chosen: 8 by 16 returns at once,
// 0 by 0 goes on. The default font is put in g_tnFont.main before the selection, which works on
// the whole of g_tnFont.
void TNAPP_PrepareTerminalFont() {
    if (g_tnFont.cellHeight > 1 && g_tnFont.cellWidth > 1) return;
    g_tnFont.privateBitmapFonts = TNFONT_AddPrivateFonts();
    TNFONT_GetDefaultFont(nullptr, &g_tnFont.main);
    TNFONT_SelectTerminalFont(nullptr, &g_tnFont);
}

// An emulator left by an earlier frame is kept with its state, and a new one is made just when
// there is none. The cell size comes from g_tnFont, so TNAPP_PrepareTerminalFont has to run before
// this.
void TNAPP_AttachEmulator(CSplitWnd& window) {
    if (g_pCurrentEmulator == nullptr) {
        int type = static_cast<int>(EMU_GetIntSetting(EMUSET_EMULATION) & 0xFF);
        if (EMINIT_GetEmulatorMaker(type) == nullptr) {
            // An emulation not built yet runs as the VT100 it extends.
            TNDEBUG_Trace("Emulation %d is not built: VT100 in its place", type);
            type = EMU_VT100;
        }
        CEmulator* made = EMINIT_CreateEmulator(nullptr, type);
        if (made != nullptr) made->Create(&window);
    }
    window.SetCharSize(g_tnFont.cellWidth, g_tnFont.cellHeight);
    window.AttachEmulator();
}

// The window is compared first, so an emulator that another window has already taken over keeps
// its link to that one.
void TNAPP_DetachEmulator(CSplitWnd& window) {
    // The emulator outlives the frame (the next frame takes it over): it
    // must not keep posting to the terminal window of a frame that is gone.
    if (g_pCurrentEmulator != nullptr && g_pCurrentEmulator->Window() == &window) g_pCurrentEmulator->m_pWnd = nullptr;
}

// The frame answers a test driver's text request for itself with what its
// terminal window shows: the cell size, the screen view's origin in the
// frame's client area, then each row as the view paints it (trailing blanks
// dropped) and the cursor, as emu-replay --text writes them.
int TNAPP_TerminalText(CMainFrame* frame, char* buffer, int size) {
    // Without a frame or room for the closing zero the buffer is left untouched and the length is
    // 0.
    if (frame == nullptr || size <= 0) return 0;
    CSplitWnd& split = frame->m_wndSplit;
    std::string out;
    // The origin stays 0,0 when there is no screen view. Otherwise the view's top left corner is
    // turned into screen coordinates and from there into the frame's.
    POINT origin{0, 0};
    if (CPSMgr* view = split.m_hWnd != nullptr ? split.ScreenView() : nullptr) {
        ::ClientToScreen(view->m_hWnd, &origin);
        ::ScreenToClient(frame->m_hWnd, &origin);
    }
    out += "cell " + std::to_string(split.CellWidth()) + " " + std::to_string(split.CellHeight()) + " origin " +
           std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n";
    CEmulator* e = g_pCurrentEmulator;
    if (e != nullptr && e->Page() != nullptr && e->Ring() != nullptr) {
        for (int r = 0; r < e->Page()->m_rows; ++r) {
            CScreenRow* row = e->Ring()->RowAt(r);
            // The row's text is written straight into this string, which is made two characters
            // longer than the row's capacity, 82 for 80, and then cut to the count returned. A
            // negative count gives an empty line.
            std::string line(static_cast<size_t>(row->Capacity()) + 2, ' ');
            const int n = row->GetPaddedText(line.data(), 0, row->Capacity(), false, false);
            line.resize(static_cast<size_t>(n > 0 ? n : 0));
            for (char& c : line) {
                // Zero characters become blanks before the trimming, so empty cells at the end of
                // a row are dropped like typed blanks.
                if (c == '\0') c = ' ';
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
        out += "cursor " + std::to_string(e->CursorRow()) + " " + std::to_string(e->CursorColumn()) + "\n";
    }
    // Text that is too long is cut to leave a place for the zero: with a size of 10, at most 9
    // characters are copied and 9 is returned.
    const int length = static_cast<int>(out.size()) < size - 1 ? static_cast<int>(out.size()) : size - 1;
    std::memcpy(buffer, out.data(), static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}
