// The main frame of the Telnet program: the one top-level window. It owns
// the terminal window, the tool bar, the status bar, the two host
// status-line bars and (once shown) the soft-key bar, and it is where every
// message from outside the menus arrives.
#pragma once

#include <uikit/custmenu.h>
#include <uikit/custstatusbar.h>
#include <uikit/docktoolbar.h>
#include "psmgr.h"
#include "splitwnd.h"
#include "statusline.h"

#include <framework/afxwin.h>
#include <framework/docview.h>

class CSoftKeyBar;

// Private messages of the frame (WM_USER based).
#if __has_include("tnconn.h")
#include "tnconn.h"  // the connection events (1047) and deferred session work (1092)
#else
constexpr UINT WM_TN_CONNECTION = 1047;   // connection library events
constexpr UINT WM_TN_IDLEWORK = 1092;     // deferred session work
#endif
constexpr UINT WM_TN_MACRO = 1071;        // macro items of the custom menu and the pad
constexpr UINT WM_TN_CLIENTREQUEST = 1224;
constexpr UINT WM_TN_ATAPIREQUEST = 1324;
constexpr UINT WM_TN_TRANSFERREQUEST = 1374;
constexpr UINT WM_TN_RECORDER = 1424;
constexpr UINT WM_TN_CLIENTATTACH = 4524;
constexpr UINT WM_TN_CLIENTCLOSE = 4525;
// Timers of the frame.
constexpr UINT_PTR TIMER_SERIAL_POLL = 2;
constexpr UINT_PTR TIMER_IDLE_WORK = 34;
constexpr UINT_PTR TIMER_IDLE_PASS = 39;

constexpr UINT IDW_TOOLBAR = 59392;
constexpr UINT IDW_STATUSBAR = 59393;
constexpr UINT IDW_STATUSLINE_BOTTOM = 59405;
constexpr UINT IDW_STATUSLINE_TOP = 59406;
constexpr UINT IDW_SOFTKEYS = 59407;
constexpr UINT IDW_TERMINAL = 59648;

// The 16 default tool-bar records and the 74 stock buttons.
struct MAINFRM_BUTTON {
    UINT command;
    int bitmap;
    UINT tipId;
    UINT labelId;
};
TV_INTERNAL extern const MAINFRM_BUTTON kDefaultButtons[16];
TV_INTERNAL extern const MAINFRM_BUTTON kStockButtons[74];

class TV_INTERNAL CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    // Whether the frame may be resized now (the terminal window may ask).
    int CanResize();
    // The close decision of WM_CLOSE, WM_QUERYENDSESSION and 4525.
    BOOL RequestClose();
    // Soft keys (display operations 57 and 58 of the terminal view).
    void ShowSoftKeys(int show);
    // The recorder (scripts.cpp).
    void StartRecording();
    void StopRecording();

    CControlBar* ToolBar();
    void PlaceControlBars();
    CTVDockToolBar* DockToolBar();

    int m_bIdleBusy = 0;
    int m_bSoftKeyItems = 1;
    int m_bResizeGuard = 1;
    CStatusLineBar m_wndStatusLineTop;
    CStatusLineBar m_wndStatusLineBottom;
    CSoftKeyBar* m_pSoftKeyBar = nullptr;
    int m_bCustomToolBar = 1;
    CTVCustStatusBar m_wndStatusBar;
    CTVCustDockToolBar m_wndCustToolBar;
    CTVDockToolBar m_wndToolBar;
    CSplitWnd m_wndSplit;
    int m_bClosing = 0;
    // Display operations 70 and 69 set and clear it: blinking text to rescan.
    int m_bIdleRescan = 0;
    DWORD* m_pZephloCell = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    LRESULT OnConnectionMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommNotifyMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleSessionWork(WPARAM wParam, LPARAM lParam);
    LRESULT OnClientRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnAtapiRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnTransferRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnClientAttach(WPARAM wParam, LPARAM lParam);
    LRESULT OnClientClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecorderEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnMacroMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTechSupportMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTestText(WPARAM wParam, LPARAM lParam);
    void OnDropFiles(HDROP hDrop);
    HCURSOR OnQueryDragIcon();
    void OnPaint();
    void OnSysColorChange();
    void OnDestroy();
    BOOL OnQueryEndSession();
    void OnDrawClipboard();
    void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter);
    void OnClose();
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    void OnSize(UINT nType, int cx, int cy);
    void OnSysCommand(UINT nID, LPARAM lParam);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnTimer(UINT_PTR nIDEvent);
    void OnExitSizeMove();

    // Commands of the frame's own code (the rest are in mainfrm_commands.cpp).
    void OnBlockSelect();
    void OnBlockPaste();
    void OnPlayerDisconnect();
    void OnRecorderKb();
    void OnNothing() {}
    void OnEmuFlagOn();
    void OnEmuFlagOff();
    void OnTraceWindow();
    void OnKeyMapWindowClosed();
    void OnAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

    // The command table (mainfrm_commands.cpp).
    void OnCommandRange(UINT nID);
    void OnUpdateCommandRange(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    void CreateToolBarAndMenu();
    BOOL CreatePlainToolBar();
    BOOL CreateCustomToolBar();
    void CreateStatusBar();
    void StartSessionWindow(LPCSTR commandLine);
};

// The custom menu engine, one per process.
TV_INTERNAL CCustMenu& MAINFRM_CustMenu();
// Binds the links library and gives the menu engine the frame's create record.
TV_INTERNAL void MAINFRM_InitZephloMenu(DWORD* cell, HWND frame);
// Saves the menu and lets the engine go; after the frame is destroyed.
TV_INTERNAL void MAINFRM_ReleaseCustMenu();
// The frame's creation rectangle from section "Window" of the configuration
// file, kept on a screen of `width` x `height` with at least a usable size.
TV_INTERNAL void MAINFRM_ReadWindowRect(CWnd* frame, RECT* rect);
TV_INTERNAL void MAINFRM_ComputeWindowRect(int top, int left, int bottom, int right, bool haveBottom,
                                           bool haveRight, int width, int height, RECT* rect);
TV_INTERNAL int MAINFRM_GetConfigPathCallback(char* buffer, int size);
TV_INTERNAL UINT MAINFRM_TechSupportMessage();
TV_INTERNAL CMainFrame* MAINFRM_GetFrame();
// The smallest frame the saved rectangle may give.
constexpr int MAINFRM_MIN_WIDTH = 200;
constexpr int MAINFRM_MIN_HEIGHT = 150;
