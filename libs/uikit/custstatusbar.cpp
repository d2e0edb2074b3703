// The owner-drawn status bar: the panes' text is drawn here (shared pane
// drawing), the control itself draws only the borders.
#include <uikit/custstatusbar.h>

#include <panedraw/panedraw.h>

CTVCustStatusBar::CTVCustStatusBar() {
    m_hProgressFont = static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
}

BOOL CTVCustStatusBar::TVCreate(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CStatusBar::Create(pParentWnd, dwStyle, nID);
}

BOOL CTVCustStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (!CStatusBar::SetIndicators(lpIDArray, nIDCount)) return FALSE;
    for (int i = 0; i < GetCount(); ++i) SetPaneStyle(i, GetPaneStyle(i));
    return TRUE;
}

void CTVCustStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    CStatusBar::SetPaneInfo(nIndex, nID, nStyle | SBPS_OWNERDRAW, cxWidth);
}

void CTVCustStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    CStatusBar::SetPaneStyle(nIndex, nStyle | SBPS_OWNERDRAW);
}

BOOL CTVCustStatusBar::TVSetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
    if (m_nProgressPane >= 0 && m_hWnd != nullptr) {
        // The former meter pane repaints as plain text.
        CRect rc;
        GetItemRect(m_nProgressPane, &rc);
        ::InvalidateRect(m_hWnd, &rc, TRUE);
    }
    m_nProgressPane = -1;
    return CStatusBar::SetPaneText(nIndex, lpszNewText, bUpdate);
}

CStatusBar::Pane* CTVCustStatusBar::_GetPanePtr(int nIndex) {
    if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
    return &m_panes[static_cast<size_t>(nIndex)];
}

void CTVCustStatusBar::TVProgressMeter(int nIndex, int nPercent, LPCSTR lpszText) {
    if (m_hWnd == nullptr || nPercent < 0 || nPercent > 100) return;
    Pane* pPane = _GetPanePtr(nIndex);
    if (pPane == nullptr) return;
    m_nProgressPane = nIndex;
    m_nProgressPercent = nPercent;
    pPane->strText = lpszText ? lpszText : "";
    CRect rc;
    GetItemRect(nIndex, &rc);
    ::InvalidateRect(m_hWnd, &rc, TRUE);
}

SIZE CTVCustStatusBar::GetSize() {
    CRect rc;
    if (m_hWnd != nullptr) GetWindowRect(&rc);
    return SIZE{rc.Width(), rc.Height()};
}

void CTVCustStatusBar::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    // The control hands over the pane's index; its text is the pane's own.
    int nIndex = static_cast<int>(lpDIS->itemID);
    Pane* pPane = _GetPanePtr(nIndex);
    if (pPane == nullptr) return;
    int percent = nIndex == m_nProgressPane ? m_nProgressPercent : -1;
    panedraw::DrawPane(lpDIS->hDC, lpDIS->rcItem, pPane->strText, percent, m_hProgressFont);
}
