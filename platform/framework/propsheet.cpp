// Property sheets: pages as child dialogs, the wizard's buttons and the
// sheet's own modal loop.
#include <framework/propsheet.h>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMargin = 7;
constexpr UINT kButtonIds[4] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL};
}  // namespace

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDTemplate(nIDTemplate) {
    if (nIDCaption != 0) m_strCaption.LoadString(nIDCaption);
}

BOOL CPropertyPage::OnSetActive() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nActive(static_cast<int>(iSelectPage)) {}

CPropertySheet::~CPropertySheet() {
    if (m_hWnd != nullptr) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (pPage == nullptr) return;
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    if (m_hWnd != nullptr) CreatePage(pPage);
}

void CPropertySheet::RemovePage(int nPage) {
    CPropertyPage* pPage = GetPage(nPage);
    if (pPage == nullptr) return;
    if (pPage->m_hWnd != nullptr) pPage->DestroyWindow();
    m_pages.erase(m_pages.begin() + nPage);
    if (m_nActive >= GetPageCount()) m_nActive = GetPageCount() - 1;
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_pages[static_cast<size_t>(i)] == pPage) return i;
    }
    return -1;
}

BOOL CPropertySheet::CreatePage(CPropertyPage* pPage) {
    if (pPage->m_hWnd != nullptr) return TRUE;
    if (!pPage->Create(pPage->m_lpszTemplateName, this)) return FALSE;
    ::SetWindowPos(pPage->m_hWnd, nullptr, kMargin, kMargin, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pPage->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
    CPropertyPage* pNew = GetPage(nPage);
    if (pNew == nullptr) return FALSE;
    if (m_hWnd == nullptr) {
        m_nActive = nPage;
        return TRUE;
    }
    CPropertyPage* pOld = GetActivePage();
    if (pOld != nullptr && pOld != pNew && pOld->m_hWnd != nullptr && !pOld->OnKillActive()) return FALSE;
    if (!CreatePage(pNew) || !pNew->OnSetActive()) return FALSE;
    if (pOld != nullptr && pOld != pNew && pOld->m_hWnd != nullptr) pOld->ShowWindow(SW_HIDE);
    m_nActive = nPage;
    pNew->ShowWindow(SW_SHOW);
    HWND hFirst = ::GetNextDlgTabItem(pNew->m_hWnd, nullptr, FALSE);
    if (hFirst != nullptr) ::SetFocus(hFirst);
    return TRUE;
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
    m_dwWizButtons = dwFlags;
    if (m_hWnd == nullptr) return;
    ::EnableWindow(m_hWndButtons[0], (dwFlags & PSWIZB_BACK) != 0);
    BOOL bFinish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    // Finish takes Next's place on the last page.
    ::ShowWindow(m_hWndButtons[1], bFinish ? SW_HIDE : SW_SHOW);
    ::EnableWindow(m_hWndButtons[1], (dwFlags & PSWIZB_NEXT) != 0);
    ::ShowWindow(m_hWndButtons[2], bFinish ? SW_SHOW : SW_HIDE);
    ::EnableWindow(m_hWndButtons[2], (dwFlags & PSWIZB_FINISH) != 0);
}

void CPropertySheet::SetFinishText(LPCSTR lpszText) {
    m_strFinish = lpszText;
    if (m_hWndButtons[2] != nullptr) ::SetWindowTextA(m_hWndButtons[2], lpszText);
}

BOOL CPropertySheet::CreateSheetWindow() {
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (hOwner == nullptr && AfxGetMainWnd() != nullptr) hOwner = AfxGetMainWnd()->m_hWnd;
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, nullptr, m_strCaption,
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 100, 100, hOwner, nullptr)) {
        return FALSE;
    }
    // The sheet is as large as its largest page plus the button row.
    CSize sizePage(0, 0);
    for (CPropertyPage* pPage : m_pages) {
        if (!CreatePage(pPage)) return FALSE;
        CRect rc;
        pPage->GetWindowRect(&rc);
        sizePage.cx = std::max<LONG>(sizePage.cx, rc.Width());
        sizePage.cy = std::max<LONG>(sizePage.cy, rc.Height());
    }
    int cxButtons = 4 * kButtonWidth + 3 * kMargin;
    int cxClient = std::max<int>(sizePage.cx, cxButtons) + 2 * kMargin;
    int cyClient = sizePage.cy + 3 * kMargin + kButtonHeight;
    CRect rcWindow(0, 0, cxClient, cyClient);
    ::AdjustWindowRectEx(&rcWindow, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER);
    const char* const texts[4] = {"< &Back", "&Next >", m_strFinish, "Cancel"};
    int x = cxClient - kMargin - cxButtons;
    int y = cyClient - kMargin - kButtonHeight;
    for (int i = 0; i < 4; ++i) {
        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        m_hWndButtons[i] = ::CreateWindowExA(0, "BUTTON", texts[i], dwStyle, x, y, kButtonWidth, kButtonHeight, m_hWnd,
                                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtonIds[i])),
                                             AfxGetInstanceHandle(), nullptr);
        x += kButtonWidth + kMargin;
    }
    if (!m_bWizard) {
        ::SetWindowTextA(m_hWndButtons[2], "OK");
        m_dwWizButtons = PSWIZB_BACK | PSWIZB_NEXT;
    }
    SetWizardButtons(m_dwWizButtons);
    CenterWindow();
    if (m_nActive < 0 || m_nActive >= GetPageCount()) m_nActive = 0;
    int nStart = m_nActive;
    m_nActive = -1;
    return SetActivePage(nStart);
}

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty() || !CreateSheetWindow()) {
        if (m_hWnd != nullptr) DestroyWindow();
        return -1;
    }
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    BOOL bOwnerEnabled = hOwner != nullptr && ::IsWindowEnabled(hOwner);
    if (bOwnerEnabled) ::EnableWindow(hOwner, FALSE);
    ShowWindow(SW_SHOW);
    m_bModalDone = FALSE;
    MSG msg;
    while (!m_bModalDone && ::IsWindow(m_hWnd)) {
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            // A quit during the sheet is for the loop outside it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    if (bOwnerEnabled) ::EnableWindow(hOwner, TRUE);
    if (m_hWnd != nullptr) DestroyWindow();
    return m_nModalResult;
}

void CPropertySheet::EndDialog(int nEndID) {
    m_nModalResult = nEndID;
    m_bModalDone = TRUE;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    CPropertyPage* pPage = GetActivePage();
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd != nullptr &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        if (pPage != nullptr && pPage->m_hWnd != nullptr && ::IsDialogMessageA(pPage->m_hWnd, pMsg)) return TRUE;
        return ::IsDialogMessageA(m_hWnd, pMsg);
    }
    return FALSE;
}

void CPropertySheet::PressButton(UINT nID) {
    CPropertyPage* pPage = GetActivePage();
    if (pPage == nullptr) return;
    switch (nID) {
    case ID_WIZNEXT:
    case ID_WIZBACK: {
        LRESULT lResult = nID == ID_WIZNEXT ? pPage->OnWizardNext() : pPage->OnWizardBack();
        if (lResult == -1) return;
        int nTarget = m_nActive + (nID == ID_WIZNEXT ? 1 : -1);
        if (lResult != 0) {
            for (int i = 0; i < GetPageCount(); ++i) {
                if (m_pages[static_cast<size_t>(i)]->m_nIDTemplate == static_cast<UINT>(lResult)) nTarget = i;
            }
        }
        SetActivePage(nTarget);
        return;
    }
    case ID_WIZFINISH:
        if (!pPage->OnKillActive()) return;
        if (m_bWizard ? !pPage->OnWizardFinish() : !pPage->OnApply()) return;
        EndDialog(m_bWizard ? ID_WIZFINISH : IDOK);
        return;
    case IDCANCEL:
        if (!pPage->OnQueryCancel()) return;
        EndDialog(IDCANCEL);
        return;
    default:
        return;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    if (nID == ID_WIZNEXT || nID == ID_WIZBACK || nID == ID_WIZFINISH || nID == IDCANCEL) {
        if (HIWORD(wParam) == BN_CLICKED) PressButton(nID);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CPropertySheet::OnClose() { PressButton(IDCANCEL); }
