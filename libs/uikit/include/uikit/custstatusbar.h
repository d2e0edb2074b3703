// The status bar of the terminal frames: every pane drawn by the bar itself,
// blue text on the button face, and one pane at a time a progress meter.
#pragma once

#include <framework/afxwin.h>

class AFX_EXT_CLASS CTVCustStatusBar : public CStatusBar {
public:
    CTVCustStatusBar();
    ~CTVCustStatusBar() override = default;

    BOOL TVCreate(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void SetPaneStyle(int nIndex, UINT nStyle);
    // Ends any progress display, then sets the text.
    BOOL TVSetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    // Shows pane nIndex as a meter filled to nPercent (0 to 100) with lpszText.
    void TVProgressMeter(int nIndex, int nPercent, LPCSTR lpszText);
    SIZE GetSize();
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    HFONT m_hProgressFont = nullptr;
    int m_nProgressPane = -1;
    int m_nProgressPercent = 0;

protected:
    // The pane record by index, for replacing its text directly.
    Pane* _GetPanePtr(int nIndex);
};
