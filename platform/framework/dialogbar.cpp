// CDialogBar: a control bar made from a dialog template. Its controls'
// commands reach the frame through the control bar's command routing, and
// update handlers enable them when idle.
#include <framework/docking.h>

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {
// The dialog manager does the bar's default work; the object gets the
// messages first through its subclass. The bar takes no focus when made.
INT_PTR CALLBACK DialogBarProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
    if (pParentWnd == nullptr || m_hWnd != nullptr) return FALSE;
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    if (hInst == nullptr) return FALSE;
    m_dwStyle = nStyle & CBRS_ALL;
    if ((m_dwStyle & CBRS_ALIGN_ANY) == 0) m_dwStyle |= CBRS_TOP;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogParamA(hInst, lpszTemplateName, pParentWnd->m_hWnd, &DialogBarProc, 0);
    AfxUnhookWindowCreate();
    if (hWnd == nullptr) return FALSE;
    // A bar lives inside the frame: a pop-up template cannot be one.
    if (!(GetStyle() & WS_CHILD)) {
        DestroyWindow();
        return FALSE;
    }
    SetDlgCtrlID(static_cast<int>(nID));
    SetOwner(pParentWnd);
    CRect rc;
    GetWindowRect(&rc);
    m_sizeDefault = rc.Size();
    ShowWindow(SW_SHOWNA);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    return StretchedSize(m_sizeDefault, bStretch, bHorz);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}
