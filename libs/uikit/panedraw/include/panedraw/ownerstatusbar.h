// The status bar whose every pane is drawn by DrawPane, one pane at a time
// possibly as a progress meter. tvuikit's and tvbarctl's status bars are
// this bar under their own names; they differ only in the progress font.
// Both libraries carry (and export) it, from this static library.
#pragma once

#include <framework/afxwin.h>
#include <panedraw/panedraw.h>

namespace panedraw {

class TVAPI_EXPORT OwnerDrawnStatusBar : public CStatusBar {
public:
    explicit OwnerDrawnStatusBar(HFONT hProgressFont) : m_hProgressFont(hProgressFont) {}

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

}  // namespace panedraw
