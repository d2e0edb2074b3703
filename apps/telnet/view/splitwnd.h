// The terminal window: a splitter whose one row is a single view of history
// and screen, or whose two rows show the history above the live screen. It
// receives every display operation first and owns what the views share:
// cell metrics, memory DCs, the palette, the history and the selection.
#pragma once

#include <framework/afxwin.h>
#include <framework/splitter.h>

#include "core/displayop.h"
#include "core/neighbours/display.h"

class CPSMgr;
class CGraphicsPane;
struct TVREGCONTEXT;
class CHistoryBuffer;
class CSelection;

constexpr UINT_PTR TNTIMER_CURSORPOS = 5;
constexpr UINT_PTR TNTIMER_BLINK = 123;
constexpr UINT TNTIMER_CURSORPOS_MS = 400;

class CSplitWnd : public CSplitterWnd, public CDisplayWindow {
    DECLARE_DYNCREATE(CSplitWnd)
public:
    CSplitWnd();
    ~CSplitWnd() override;

    // CDisplayWindow.
    void DoDisplayOp(DISPLAYOP* op) override { Dispatch(op); }
    void AttachEmulator() override;
    void SetCharSize(int width, int height) override;
    void ResetScrollPositions() override;
    CHistoryBuffer* History() override { return m_pHistory; }
    // The graphics pane's context, none without a graphics pane.
    TVREGCONTEXT* GetGraphicsContext();
    // Deletes the graphics pane; the views that showed it get screen panes.
    void DeleteGraphicsPane();

    // Always 1: the record is acknowledged whatever was done with it.
    int Dispatch(DISPLAYOP* op);
    void OnMetricsChanged() {}
    void UpdateScreenSize();
    void RebindEmulator();
    void PushScreenToHistory();
    void UpdateCaret(int force);
    int CanResize();
    void StartCursorPosTimer();
    void RestartCursorPosTimer();
    void EnableBlinkTimer(int on);
    void ShowStatusLineBar(int bottom, CEmulator* emulator);
    void RemoveStatusLineBar(int bottom);
    void SetFocusView(int which);
    // The whole terminal window with its views, without erasing; drawn at
    // once with `now`.
    void InvalidateAll(bool now);

    BOOL CreateView(int row, int col, CRuntimeClass* viewClass, SIZE sizeInit, CCreateContext* context) override;
    void DeleteRow(int row) override;
    void StopTracking(BOOL accept) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);

    // The view that shows the live screen: the lower one when split.
    CPSMgr* ScreenView() const { return m_pLowerView ? m_pLowerView : m_pUpperView; }
    CPSMgr* UpperView() const { return m_pUpperView; }
    CPSMgr* LowerView() const { return m_pLowerView; }
    CPSMgr* ActiveView() const { return m_pActiveView; }
    bool IsSplit() const { return m_pLowerView != nullptr; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }

    // The shared graphics pane, made by the first view that needs it.
    CGraphicsPane* m_pGraphicsPane = nullptr;
    CPSMgr* m_pUpperView = nullptr;
    CPSMgr* m_pLowerView = nullptr;
    CPSMgr* m_pActiveView = nullptr;
    CHistoryBuffer* m_pHistory = nullptr;
    int m_cellHeight = 1;
    int m_cellWidth = 1;
    CSelection* m_pSelection;
    HBITMAP m_hStrip = nullptr;
    int m_stripWidth = 0;
    int m_stripHeight = 0;
    int m_stripCount = 0;
    int m_stripPresent = 0;
    HDC m_hScreenGlyphDC = nullptr;
    HDC m_hHistoryGlyphDC = nullptr;
    HPALETTE m_hPalette = nullptr;
    // Palettes the set one replaced, by view: upper, lower, top and bottom
    // status-line bar.
    HPALETTE m_savedPalettes[4] = {nullptr, nullptr, nullptr, nullptr};
    // Selects the set palette into a view's DC, keeping the one it replaced
    // in the view's slot, or (restore) selects that one back.
    void SelectViewPalette(int slot, CPSMgr* view, bool restore);
    int m_partialPage = 0;
    int m_hostScroll = 0;
    int m_blinkTimerOn = 0;
    int m_blinkPresent = 0;
    int m_blinkPhase = 0;
    int m_caretEnabled = 1;
    int m_textPainting = 1;

    DECLARE_MESSAGE_MAP()
};

// The one terminal window, null before it is made.
extern CSplitWnd* g_pSplitWnd;
// Set once the terminal window was destroyed: no operation reaches a view.
extern int g_splitWndDestroyed;
// One while the window is split.
extern int g_splitActive;
// Sets the split-history switch; a made terminal window is split (history
// above the screen) or joined to follow it.
void PSMGR_SetSplitHistory(int on);
// The cached scroll mode (setting 10), refreshed when the session window
// starts and when the terminal preferences are accepted.
extern BYTE g_nCachedScrollMode;
