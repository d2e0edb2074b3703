// The owner-drawn status bar shared by tvuikit and tvbarctl.
#include <panedraw/ownerstatusbar.h>

namespace panedraw {

BOOL OwnerDrawnStatusBar::TVCreate(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CStatusBar::Create(pParentWnd, dwStyle, nID);
}

BOOL OwnerDrawnStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (!CStatusBar::SetIndicators(lpIDArray, nIDCount)) return FALSE;
    // The base call creates the panes without regard to owner drawing. Writing each style back
    // through this class's SetPaneStyle adds SBPS_OWNERDRAW, without which the control would not
    // ask DrawItem to paint the pane.
    for (int i = 0; i < GetCount(); ++i) SetPaneStyle(i, GetPaneStyle(i));
    return TRUE;
}

void OwnerDrawnStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    CStatusBar::SetPaneInfo(nIndex, nID, nStyle | SBPS_OWNERDRAW, cxWidth);
}

// The flag is added to whatever the caller passes, so a style change can't take a pane away from
// DrawItem.
void OwnerDrawnStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    CStatusBar::SetPaneStyle(nIndex, nStyle | SBPS_OWNERDRAW);
}

BOOL OwnerDrawnStatusBar::TVSetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
    if (m_nProgressPane >= 0 && m_hWnd != nullptr) {
        // The former meter pane repaints as plain text.
        CRect rc;
        GetItemRect(m_nProgressPane, &rc);
        ::InvalidateRect(m_hWnd, &rc, TRUE);
    }
    // Ends the meter whichever pane the new text is for: text set in pane 2 also stops a meter in
    // pane 0.
    m_nProgressPane = -1;
    return CStatusBar::SetPaneText(nIndex, lpszNewText, bUpdate);
}

void OwnerDrawnStatusBar::TVProgressMeter(int nIndex, int nPercent, LPCSTR lpszText) {
    // A percentage outside 0 to 100 is ignored and a meter already showing stays as it was.
    if (m_hWnd == nullptr || nPercent < 0 || nPercent > 100) return;
    Pane* pPane = _GetPanePtr(nIndex);
    if (pPane == nullptr) return;
    m_nProgressPane = nIndex;
    m_nProgressPercent = nPercent;
    // Goes straight into the pane record, because TVSetPaneText would end the meter just started.
    pPane->strText = lpszText ? lpszText : "";
    CRect rc;
    GetItemRect(nIndex, &rc);
    ::InvalidateRect(m_hWnd, &rc, TRUE);
}

SIZE OwnerDrawnStatusBar::GetSize() {
    CRect rc;
    if (m_hWnd != nullptr) GetWindowRect(&rc);
    return SIZE{rc.Width(), rc.Height()};
}

void OwnerDrawnStatusBar::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    // The control hands over the pane's index; its text is the pane's own.
    int nIndex = static_cast<int>(lpDIS->itemID);
    Pane* pPane = _GetPanePtr(nIndex);
    if (pPane == nullptr) return;
    // DrawPane takes -1 as plain text, so a meter at 0 percent is still drawn as a meter.
    int percent = nIndex == m_nProgressPane ? m_nProgressPercent : -1;
    DrawPane(lpDIS->hDC, lpDIS->rcItem, pPane->strText, percent, m_hProgressFont);
}

CStatusBar::Pane* OwnerDrawnStatusBar::_GetPanePtr(int nIndex) {
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
    return &m_panes[static_cast<size_t>(nIndex)];
}

}  // namespace panedraw
