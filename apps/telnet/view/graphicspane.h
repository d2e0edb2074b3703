// The graphics pane: the screen pane of the terminal window while the VT340
// shows ReGIS or Tektronix graphics. It paints the emulator's rows like the
// screen pane, over the graphics the tvgraphics engine keeps in its pages,
// and drives the engine through the graphics context it owns. One exists per
// terminal window (CSplitWnd::m_pGraphicsPane); the views borrow it.
#pragma once

#include "panes.h"

struct TVREGCONTEXT;

// Modes of the pane.
constexpr int GFXMODE_TEXT = 0;      // text over graphics that may have scrolled
constexpr int GFXMODE_GRAPHICS = 3;  // graphics shown
constexpr int GFXMODE_NEW = 4;       // not yet used: paints nothing

// The menu command greyed while a graphics mode holds the screen.
constexpr UINT GFX_MENU_COMMAND = 280;

class CGraphicsPane : public CScreenPane {
public:
    CGraphicsPane(CPSMgr* view, CViewGeometry* geometry);
    ~CGraphicsPane() override;

    void Paint(HDC dc, const RECT* pixels, BOOL stream, BOOL erase, BOOL blinkOnly, const RECT* cells,
               BOOL selection, BOOL exact, CScreenPage* page) override;
    void EraseRect(HDC dc, BOOL stream, const RECT* rect) override;
    BOOL ScrollRect(HDC dc, int dx, int dy, const RECT* rect, BOOL repaint) override;
    void ScrollLines(HDC dc, int lines) override;
    void SetScrollOrigin(int column, int row) override;
    int UpdateCaretPos() override;
    void CreateCaret(HWND window) override;
    void DestroyCaret() override;
    void* GetGraphicsContext() override { return m_pContext; }
    int CanResize() override;

    int EnterRegis(int mode, int subMode);
    void LeaveRegis();
    int PutGraphicsData(const char* data);
    void RefreshMemoryDC();
    void EnterTekGraph(int flag);
    void EnterTekAlpha(int flag);
    // The pane moves to another view (a split or a join).
    void BindView(CPSMgr* view, CViewGeometry* geometry);
    // Brings the graphics to the view's new size; clears the resized mark.
    void RefreshAfterResize();
    // The frame's size changed (a maximise or restore, the end of a drag).
    void MarkResized() { m_resized = true; }
    bool Resized() const { return m_resized; }

    TVREGCONTEXT* Context() const { return m_pContext; }
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    int SubMode() const { return m_subMode; }
    int ResizeDecision() const { return m_resizeDecision; }

private:
    // Sets (or clears) the drawn-by-graphics bit of a page's cells.
    static void MarkGraphicsCells(CScreenPage* page, bool mark);
    // The context takes the emulator's current size and the view's window.
    void TakeEmulator(int shownRows);
    void InitEngine(int subMode);
    void Status(const char* text);
    void Menu(int grey);
    // The view the pane was bound to is still one of the window's.
    bool ViewAlive() const;
    // Rows the graphics cover in the view.
    int ShownHeight() const;

    TVREGCONTEXT* m_pContext;
    BYTE* m_pData;
    int m_mode = GFXMODE_NEW;
    int m_subMode = 0;
    int m_textCaret = 1;
    int m_savedRow = -1;
    int m_savedColumn = -1;
    int m_savedAutowrap = 0;
    int m_resizeDecision = 0;
    bool m_resized = false;
    bool m_inPaint = false;
};

// Lines scrolled while graphics were shown (process-wide), for tests.
int GFX_ScrolledLines();
