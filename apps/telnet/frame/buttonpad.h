// The button-pad bar: a control bar at the frame's bottom edge that hosts
// the button pad of the pad library, keeps its height in step with the pad
// and passes the pad's macro requests to the frame.
#pragma once

#include <framework/afxwin.h>
#include <framework/docview.h>

constexpr UINT IDW_BUTTONPAD = 59418;

class TV_INTERNAL CButtonPad : public CControlBar {
    DECLARE_DYNAMIC(CButtonPad)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // Width and height from the pad when its show flag is set, else 0.
    void UpdateSize();
    void DestroyPad();

    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    LRESULT OnSizeParentMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMacro(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The frame's bar, made in its creation and gone with it.
TV_INTERNAL CButtonPad* MAINFRM_ButtonPadBar();
TV_INTERNAL BOOL MAINFRM_CreateButtonPadBar(CFrameWnd* frame);
TV_INTERNAL void MAINFRM_DestroyButtonPadBar();
// Shows the pad and its bar when the pad library's show option is on.
TV_INTERNAL void MAINFRM_PlaceButtonPad(CFrameWnd* frame);
// The configurator (command 273).
TV_INTERNAL void MAINFRM_ConfigureButtonPad(CFrameWnd* frame);
// Shows or hides the pad by the show option and fits the bar to it.
TV_INTERNAL void MAINFRM_RefreshButtonPad(CFrameWnd* frame);
// The family whose pad configuration an emulation loads.
TV_INTERNAL void MAINFRM_PadFamily(const char* emulation, char* family, int size);
