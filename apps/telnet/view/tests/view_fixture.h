// A frame around the terminal window, a VT100 emulator posting into it and
// helpers that read back the pixels the views show. The rest of the
// program's neighbours are the emulations' doubles; the frame's services
// are recorded.
#pragma once

#include "core/emuinit.h"
#include "core/emulator.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"
#include "psmgr.h"
#include "splitwnd.h"
#include "termframe.h"
#include "tnfont.h"

#include <framework/afxwin.h>
#include <framework/splitter.h>
#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

class CTermDoc : public CDocument {
    DECLARE_DYNCREATE(CTermDoc)
};

// What the view asked of the frame.
class CRecordingFrameServices : public CTermFrameServices {
public:
    void SetCursorPos(int column, int row) override { cursorPositions.push_back({column, row}); }
    void RecalcLayout() override { ++layouts; }
    void SetWindowTitle() override { ++titles; }
    void SetTerminalType(const char* text) override { terminalTypes.push_back(text ? text : ""); }
    bool LoadClipboardTable(const char* name, BYTE* table) override {
        auto it = clipboardTables.find(name);
        if (it == clipboardTables.end()) return false;
        std::copy(it->second.begin(), it->second.end(), table);
        return true;
    }
    // Translation tables the keyboard map offers, by name.
    std::map<std::string, std::array<BYTE, 256>> clipboardTables;
    void EnableMenuItem(UINT command, int grey) override { menuItems.push_back({static_cast<LONG>(command), grey}); }
    std::vector<POINT> cursorPositions;
    std::vector<std::string> terminalTypes;
    // Command and 1 greyed, 0 enabled.
    std::vector<POINT> menuItems;
    int layouts = 0;
    int titles = 0;
};

class CTermFrame : public CFrameWnd {
public:
    CSplitWnd* m_pSplit = new CSplitWnd;
    ~CTermFrame() override { delete m_pSplit; }
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
        return m_pSplit->Create(this, 2, 1, CSize(10, 10), context,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | SPLS_DYNAMIC_SPLIT, AFX_IDW_PANE_FIRST);
    }
    void PostNcDestroy() override {}
};

// Settings for a session: VT100, 24 rows, a history of `historyKb`.
struct SessionSettings {
    int rows = 24;
    int historyKb = 64;
    int scrollMode = 0;
    // 1: the system caret, which leaves the view's pixels alone; 0 the drawn block.
    int blinkingCursor = 1;
    int emulation = EMU_VT100;
    // Makes the emulator of that type instead of the factory (a test's own
    // subclass).
    CEmulator* (*make)() = nullptr;
};

class ViewFixture : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CRecordingFrameServices frameServices;
    std::unique_ptr<CTermFrame> frame;
    CTermDoc* doc = nullptr;
    std::unique_ptr<CEmulator> emulator;

    // Opens the frame with a client of `columns` x `rows` cells (plus the
    // scroll bar) in the font `face` of cell `cellWidth` x `cellHeight`.
    void Open(const SessionSettings& s = {}, int columns = 80, int rows = 24);
    void TearDown() override;
    void Feed(const std::string& bytes);
    // The bytes without the end of the burst.
    void FeedOnly(const std::string& bytes);
    // One operation straight to the window.
    int Post(int code, int count = 0);
    CSplitWnd& Split() { return *frame->m_pSplit; }
    CPSMgr* View() { return Split().ScreenView(); }
    // The colour of one pixel of the view, as a COLORREF.
    COLORREF Pixel(CPSMgr* view, int x, int y);
    // The ink of one cell: '#' for pixels other than the cell's background,
    // '.' for the background, one text line per pixel row.
    std::string CellInk(CPSMgr* view, int column, int row);
    // The dominant colour of a cell's pixels (its background).
    COLORREF CellBackground(CPSMgr* view, int column, int row);
    // With TV_VIEW_SNAPSHOTS set, the frame's pixels as NAME.png in that folder.
    void Snapshot(const std::string& name);
    int CW() const { return g_tnFont.cellWidth; }
    int CH() const { return g_tnFont.cellHeight; }
};

}  // namespace viewtest
