// The tips dialogs of the menu and tool-bar customisation.
#include "menutips.h"

#include "uikit_ids.h"

#include <uikit/docktoolbar.h>

using uikit::State;

namespace {

// Each entry pairs a title ID with the first of four consecutive text IDs, so {62446, 63060} takes
// its text from strings 63060 to 63063. A new entry needs four strings from its base on.
constexpr TipEntry kMenuTips[] = {
    {62446, 63060}, {62447, 63070}, {62448, 63080}, {62449, 63090}, {62450, 63100}, {62451, 63110},
};
constexpr TipEntry kToolBarTips[] = {
    {62458, 63000},
    {62460, 63010},
    {62461, 63020},
    {62462, 63030},
};

}  // namespace

// The two derived dialogs declare no map of their own, so painting and both buttons are served
// from here for either of them.
BEGIN_MESSAGE_MAP(CTipsDlgBase, CDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_TIP_NEXT, OnNextTip)
    ON_BN_CLICKED(IDC_TIP_PREV, OnPrevTip)
END_MESSAGE_MAP()

CTipsDlgBase::CTipsDlgBase(UINT nTemplate, const TipEntry* pTips, int nTips, CWnd* pParent)
    : CDialog(nTemplate, pParent), m_pTips(pTips), m_nTips(nTips) {}

CTipsDlgBase::~CTipsDlgBase() {
    // The bitmap must not be selected in a device context when it is deleted. m_memDC is still
    // alive at this point, which is why OnPaint puts the former object back after each drawing.
    if (m_hPicture != nullptr) ::DeleteObject(m_hPicture);
}

CString CTipsDlgBase::TipTitle(const TipEntry& tip) { return uikit::LibString(tip.nTitle); }

// The four strings are joined with nothing between them, so spaces or line breaks have to be part
// of the strings.
CString CTipsDlgBase::TipText(const TipEntry& tip) {
    CString str;
    for (UINT i = 0; i < 4; ++i) str += uikit::LibString(tip.nTextBase + i);
    return str;
}

// The derived dialogs call this first and then only place themselves. Previous is disabled because
// the first tip is showing; Next can stay as it is since both tables hold more than one tip.
BOOL CTipsDlgBase::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nTip = 0;
    ShowTip();
    if (CWnd* pPrev = GetDlgItem(IDC_TIP_PREV)) pPrev->EnableWindow(FALSE);
    // The window's DC only serves as the model for m_memDC; the memory DC itself stays for later
    // paints.
    CClientDC dc(this);
    m_memDC.CreateCompatibleDC(&dc);
    // A failed load leaves null here, and OnPaint then shows just the blue panel.
    m_hPicture = ::LoadBitmapA(State().hLibInstance, MAKEINTRESOURCE(IDB_TIPS_PICTURE));
    return TRUE;
}

void CTipsDlgBase::ShowTip() {
    if (m_nTip < 0 || m_nTip >= m_nTips) return;
    SetDlgItemText(IDC_TIP_TITLE, TipTitle(m_pTips[m_nTip]));
    SetDlgItemText(IDC_TIP_TEXT, TipText(m_pTips[m_nTip]));
}

void CTipsDlgBase::OnNextTip() {
    // The buttons' states keep the index within the table; a press that
    // arrives anyway changes nothing.
    if (m_nTip >= m_nTips - 1) return;
    // With six tips, going from index 4 to 5 reaches m_nTips - 1 and disables Next. Previous is
    // enabled on each step, since the index is now at least 1.
    ++m_nTip;
    if (CWnd* pPrev = GetDlgItem(IDC_TIP_PREV)) pPrev->EnableWindow(TRUE);
    ShowTip();
    if (m_nTip == m_nTips - 1)
        if (CWnd* pNext = GetDlgItem(IDC_TIP_NEXT)) pNext->EnableWindow(FALSE);
}

void CTipsDlgBase::OnPrevTip() {
    if (m_nTip <= 0) return;
    --m_nTip;
    if (CWnd* pNext = GetDlgItem(IDC_TIP_NEXT)) pNext->EnableWindow(TRUE);
    ShowTip();
    if (m_nTip == 0)
        if (CWnd* pPrev = GetDlgItem(IDC_TIP_PREV)) pPrev->EnableWindow(FALSE);
}

void CTipsDlgBase::OnPaint() {
    // Constructed before the early returns: BeginPaint and EndPaint validate the window, and
    // without them Windows would go on sending WM_PAINT.
    CPaintDC dc(this);
    CWnd* pPanel = GetDlgItem(IDC_TIP_PICTURE);
    if (pPanel == nullptr) return;
    CRect rc;
    // The panel's rectangle comes in screen coordinates and has to be made client-relative before
    // drawing.
    pPanel->GetWindowRect(&rc);
    ScreenToClient(&rc);
    CBrush blue(RGB(0, 0, 255));
    dc.FillRect(&rc, &blue);
    if (m_hPicture == nullptr || m_memDC.m_hDC == nullptr) return;
    // The bitmap's own size decides the offset: a 60 pixel wide picture in a 100 pixel wide panel
    // starts 20 pixels from the left and 20 from the top.
    BITMAP bm = {};
    ::GetObjectA(m_hPicture, sizeof bm, &bm);
    // Centred across the panel and as far below its top edge.
    int offset = (rc.Width() - bm.bmWidth) / 2;
    HGDIOBJ hOld = ::SelectObject(m_memDC.m_hDC, m_hPicture);
    dc.BitBlt(rc.left + offset, rc.top + offset, bm.bmWidth, bm.bmHeight, &m_memDC, 0, 0, SRCCOPY);
    ::SelectObject(m_memDC.m_hDC, hOld);
}

CMenuTipsDlg::CMenuTipsDlg(CWnd* pParent)
    : CTipsDlgBase(IDD_MENU_TIPS, kMenuTips, static_cast<int>(std::size(kMenuTips)), pParent) {}

BOOL CMenuTipsDlg::OnInitDialog() {
    CTipsDlgBase::OnInitDialog();
    // Over the middle of the Menu Customization dialog's Default Menu List.
    CWnd* pParent = GetParent();
    CWnd* pList = pParent != nullptr ? pParent->GetDlgItem(IDC_MC_TREE_DEFAULT) : nullptr;
    // Without a parent or its list the dialog stays where it was created.
    if (pList != nullptr) {
        CRect rc;
        pList->GetWindowRect(&rc);
        SetWindowPos(nullptr, rc.left + rc.Width() / 2, rc.top + rc.Width() / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }
    CCustMenu* pEngine = State().pCustMenu;
    // The box states the opposite of the engine's setting; without an engine it is left unchecked.
    CheckDlgButton(IDC_TIP_DONT_SHOW, pEngine != nullptr && !pEngine->ShowTipDlg() ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CMenuTipsDlg::OnOK() {
    uikit::LibraryState& s = State();
    // Without an engine nothing is stored and the dialog just closes. The profile value is taken
    // from ShowTipDlg() after the set, so the file follows the engine's state and not the check
    // box directly.
    if (CCustMenu* pEngine = s.pCustMenu) {
        pEngine->SetShowTipDlg(IsDlgButtonChecked(IDC_TIP_DONT_SHOW) == BST_CHECKED ? 1 : 0);
        ::WritePrivateProfileStringA(s.szMnuSection, uikit::LibString(IDS_TIP_DONT_SHOW_KEY),
                                     pEngine->ShowTipDlg() ? "0" : "1", s.strProfile);
    }
    EndDialog(IDOK);
}

CToolBarTipsDlg::CToolBarTipsDlg(CWnd* pParent)
    : CTipsDlgBase(IDD_TOOLBAR_TIPS, kToolBarTips, static_cast<int>(std::size(kToolBarTips)), pParent) {}

BOOL CToolBarTipsDlg::OnInitDialog() {
    CTipsDlgBase::OnInitDialog();
    // At the top-left corner of the frame's active view; without one, of
    // the frame itself.
    CFrameWnd* pFrame = uikit::Frame();
    CWnd* pAt = pFrame != nullptr ? static_cast<CWnd*>(pFrame->GetActiveView()) : nullptr;
    if (pAt == nullptr) pAt = pFrame;
    // With neither a view nor a frame window to measure, the dialog keeps its place. The zero size
    // in the call below is ignored because of SWP_NOSIZE.
    if (pAt != nullptr && pAt->m_hWnd != nullptr) {
        CRect rc;
        pAt->GetWindowRect(&rc);
        SetWindowPos(nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    return TRUE;
}
