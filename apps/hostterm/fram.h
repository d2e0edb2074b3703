// The frame: loads the engine, drives its display interface through
// start-up and close, hands it the bars and the custom menu, and passes
// commands, system commands, focus, sizing and private messages on to the
// engine's emulation window.
#pragma once

#include <displayinterface.h>
#include <framework/afxwin.h>
#include <uikit/uikit.h>

// The front end's sink: the engine's events need nothing of the frame.
class HT_EventSink final : public hosteng::DisplayEventSink {
public:
    void ConnectionStateChanged(int) override {}
    void SelectionMade() override {}
    void Activate(BOOL) override {}
    void StatusLineText(const char*) override {}
    void EmulationWindowDestroyed() override {}
    void Event5() override {}
};

class CFram : public CFrameWnd {
    DECLARE_DYNCREATE(CFram)
public:
    CFram();
    ~CFram() override;

    hosteng::DisplayInterface* m_pEngine = nullptr;
    CWnd* m_pEmulationWnd = nullptr;  // null until made, and again once closing
    HMODULE m_hEngine = nullptr;
    GETDISPLAYINTERFACEPROC m_pfnGetDisplayInterface = nullptr;
    CLEARDISPLAYINTERFACEPROC m_pfnClearDisplayInterface = nullptr;
    // Destroyed in the reverse order: menu, tool bar, status bar.
    CTVCustStatusBar m_wndStatusBar;
    CTVCustDockToolBar m_wndToolBar;
    CCustMenu m_custMenu;
    // The links instance's handle (0 none); the custom menu fills it. Gone
    // in embedded mode, where no links menu is kept.
    DWORD* m_pLinks = nullptr;

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void GetMessageString(UINT nID, CString& rMessage) const override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnClose();
    void OnSetFocus(CWnd* pOldWnd);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    bool EmulationWindowAlive() const;
    bool OpenEngine(LPCREATESTRUCT lpcs);
    HT_EventSink m_sink;
};
