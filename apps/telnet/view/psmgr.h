// The terminal view: one per splitter row and one in each host status-line
// bar. It arranges its history and screen panes for its role, keeps the
// scroll bars, carries out the display operations the window hands it and
// paints through the panes.
#pragma once

#include <framework/afxwin.h>

#include "core/displayop.h"

class CEmulator;
class CGraphicsPane;
class CPane;
class CScrollBar;

// Roles of a view.
constexpr int PSROLE_HISTORY = 0;
constexpr int PSROLE_SCREEN = 1;
constexpr int PSROLE_SINGLE = 2;
constexpr int PSROLE_BOTTOM_STATUS = 3;
constexpr int PSROLE_TOP_STATUS = 4;
constexpr int PSROLE_NONE = 5;

struct CViewGeometry {
    int visibleRows = 0;
    int visibleColumns = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int pageColumns = 0;
    int horzMaximum = 0;
    int vertMaximum = 0;
    HWND window = nullptr;
};

class CPSMgr : public CView {
    DECLARE_DYNCREATE(CPSMgr)
public:
    CPSMgr();
    ~CPSMgr() override;

    void SetViewRole(int role);
    int Role() const { return m_role; }
    void CreatePanes();
    void AttachEmulator(CEmulator* emulator);
    void RestoreScreenPane();
    // The window's graphics pane made this view's screen pane (made when
    // missing); the pane shown when it is the graphics pane.
    CGraphicsPane* UseGraphicsPane();
    CGraphicsPane* GraphicsPane() const;
    int DoDisplayOp(DISPLAYOP* op);
    // Display operations of every view that hid the caret and took a device
    // context, for the figures of what a burst of host output costs.
    static long long DrawingOpsDone() { return s_drawingOps; }
    int UpdateScrollRanges(int mode);
    void SetVertScroll(CScrollBar* bar, int position, int lines, int hostScroll);
    void SetHorzScroll(CScrollBar* bar, int maximum, int position, int columns, int hostScroll);
    void ScrollPage(CScrollBar* bar, int position, int direction, int hostScroll);
    void ScrollHistoryPane(int lines);
    void ScrollToScreenEnd();
    void ResetToLiveScreen();
    void FitFontToWindow(int width, int height, int flag);
    void RecalcLayout();
    void PaintView(RECT rect, int blinkOnly, int fromPaint);
    void RepaintBlinking();
    int CanResize();
    // The caret: the system caret (setting 209 on, it blinks by itself) or
    // a steady inverted cell drawn here; only while connected.
    void HideCaret();
    int RestoreCaret(int force);
    void SetCaretShown(int shown);
    void DrawOwnCaret(int show);
    void DestroyCaret();
    int BlinkingCursor() const { return m_blinkingCursor; }
    void SetOwnCaretPos(POINT p) { m_ownCaretNew = p; }
    // The band (0 history, 1 screen, 3 and 4 status lines, 5 none) of a
    // client point and its cell.
    int HitTestCell(POINT* cell, POINT point);

    CPane* HistoryPane() const { return m_pHistoryPane; }
    CPane* ScreenPane() const { return m_pScreenPane; }
    CEmulator* Emulator() const { return m_pEmulator; }
    CViewGeometry* Geometry() const { return m_pGeometry; }
    int HistoryLinesSeen() const { return m_historySeen; }
    int ShownRows() const { return m_shownRows; }
    void SetShownRows(int rows) { m_shownRows = rows; }
    int PendingLines() const { return m_scrollAccumulator; }
    // Draws now what a burst still owes (pending lines, rows behind the
    // screen model); the window's pixels are read after it.
    void CatchUpNow();
    const RECT& ViewRect() const { return m_viewRect; }
    int CaretHideCount() const { return m_caretHide; }
    int& CursorTimerState() { return m_cursorTimerState; }

    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnVScroll(UINT code, UINT pos, HWND bar);
    void OnHScroll(UINT code, UINT pos, HWND bar);
    void OnClose() {}
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnRButtonDown(UINT flags, CPoint point);

protected:
    static inline long long s_drawingOps = 0;
    // The key messages, passed to the keyboard translation.
    LRESULT OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void FlushPending(HDC dc);
    // Hands the emulator a scroll beyond the page (kind 1 lines, 2 a page, 3
    // a press on a cell) for the host to make.
    void RequestHostScroll(int kind, int count, int direction, int row = -1, int column = -1);
    // The host status-line bars' screen panes take the view's first column.
    void StatusLinesFollow(int column);
    // Deletes the screen pane unless it is the window's graphics pane.
    void DropScreenPane();
    // The window's graphics pane, when there is one, becomes this view's
    // screen pane and is bound to its geometry.
    void TakeGraphicsPane();
    // The panes take the scroll bars' positions as their origin.
    void TakeScrollOrigin(bool history);
    // The band (0 history, 1 screen) and cell under a client point; a point
    // above a split window's screen half finds the history half's cells.
    bool CellAt(POINT point, int* band, POINT* cell);
    void ScrollAccumulated(HDC dc);
    // Paints, erases and region scrolls of the screen pane are only noted
    // as rows behind the screen model (in the page's rows) and drawn once,
    // after the pending lines have moved: at the end of the burst, before
    // an operation that needs the pixels, or when someone reads them (the
    // presenter showing a frame, a capture). With jump scroll a burst costs
    // one scroll and one paint of the rows it changed however many lines it
    // wrote, and a character written in insert mode costs no paint of its
    // own. Smooth scroll still moves the lines in its steps.
    bool DefersPainting(int code) const;
    void NoteRowsBehind(int top, int bottom);
    void AccumulateScroll(int lines);
    void TakeIntoHistory(const DISPLAYOP* op);
    // Takes an operation that, in the view's present state, only adds to
    // what the end of the burst draws; false leaves it to the drawing path.
    bool NoteForTheBurstEnd(const DISPLAYOP* op);
    // Brings the panes up to the screen model: the pending lines move and
    // the rows behind are painted. Every operation that reads or moves the
    // pixels comes after it.
    void CatchUp(HDC dc);
    void PaintRowsBehind(HDC dc);
    // The end of a burst leaves the drawing to the presenter's next frame.
    bool LeaveToTheFrame();
    // The view's own scroll that a scroll-to-cursor request asks for, in lines (0: none).
    int ScrollToCursorLines();
    bool Behind() const { return m_scrollAccumulator != 0 || m_behindTop < m_behindBottom; }
    // Paints the screen pane's rows [first, end) across the view now, with
    // erase and the selection shown.
    void RepaintRows(HDC dc, int first, int end);
    // The cursor clip of a drag: the view or the whole terminal window.
    void ClipToView();
    void ClipToWindow(RECT* screenRect);
    HDC ViewDC();
    void ReleaseViewDC(HDC dc);
    CScrollBar* Bar(int which) const;
    CPane* RolePane() const { return m_role == PSROLE_HISTORY ? m_pHistoryPane : m_pScreenPane; }
    CPSMgr* UpperView() const;

    CViewGeometry* m_pGeometry;
    int m_caretHide = 0;
    int m_blinkingCursor = 0;
    int m_ownCaretShown = 0;
    POINT m_ownCaretNew{0, 0};
    POINT m_ownCaretOld{0, 0};
    int m_ownCaretWidth = 0;
    CPane* m_pHistoryPane = nullptr;
    CPane* m_pScreenPane = nullptr;
    int m_role = PSROLE_NONE;
    int m_scrollAccumulator = 0;
    // The page rows [top, bottom) whose pixels are behind the screen model.
    int m_behindTop = 0;
    int m_behindBottom = 0;
    DWORD m_caughtUpTick = 0;
    int m_firstRefresh = 1;
    RECT m_viewRect{0, 0, 0, 0};
    RECT m_updateRect{0, 0, 0, 0};
    CEmulator* m_pEmulator = nullptr;
    int m_scrollBarWidth = 0;
    int m_cursorTimerState = 1;
    int m_historySeen = 0;
    int m_shownRows = 0;
    int m_scrollToCursor = 0;
    BYTE m_rangeDepth = 0;

    DECLARE_MESSAGE_MAP()
};

// The right-button menu of the terminal window, its items checked and the
// pause item of the connection type in place.
HMENU PSMGR_MakePopupMenu();
// Whether the session is connected to a host.
bool PSMGR_IsConnected();
int PSMGR_GetViewPixelWidth();
int PSMGR_GetViewPixelHeight();
