// Property sheets: pages as child dialogs under a tab strip or with the
// wizard's buttons, and the sheet's own modal loop.
#include <framework/propsheet.h>

// Runs a set of child dialogs as the pages of one window, with tabs or wizard buttons. Create and
// DoModal both build the window through CreateSheetWindow, which creates and measures the pages,
// lays out the controls and shows the starting page. Page changes go through ShowPage, where the
// page being left and the one being entered can each refuse. Clicks, Enter, Escape and the close
// box meet in PressButton, which calls the page hooks and finishes through EndDialog. m_nActive
// indexes the current page, and is -1 while there is none.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMargin = 7;
// Left to right order of the wizard's buttons; LayoutWizard pairs it by index with its texts.
constexpr UINT kButtonIds[4] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL};

// The sheet's buttons speak in the pages' font.
HWND MakeButton(HWND hParent, LPCSTR lpszText, UINT nID, DWORD dwStyle, int x, int y, HFONT hFont) {
    HWND hButton = ::CreateWindowExA(0, "BUTTON", lpszText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | dwStyle, x, y,
                                     kButtonWidth, kButtonHeight, hParent,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), AfxGetInstanceHandle(), nullptr);
    if (hButton != nullptr && hFont != nullptr) ::SendMessageA(hButton, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    return hButton;
}
}  // namespace

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDTemplate(nIDTemplate) {
    if (nIDCaption != 0) m_strCaption.LoadString(nIDCaption);
}

BOOL CPropertyPage::OnSetActive() {
    UpdateData(FALSE);
    return TRUE;
}

// A failed data exchange or validation returns FALSE, which keeps the user on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

// The sheet works out Apply from all its pages, so clearing the flag on one page leaves Apply
// enabled while another still has changes. Before the sheet has a window only the flag is kept,
// and LayoutTabbed picks it up.
void CPropertyPage::SetModified(BOOL bChanged) {
    m_bModified = bChanged;
    if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr) m_pSheet->UpdateApplyButton();
}

void CPropertyPage::CancelToClose() {
    if (m_pSheet != nullptr) m_pSheet->CancelToClose();
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nActive(static_cast<int>(iSelectPage)) {}

CPropertySheet::~CPropertySheet() {
    if (m_hWnd != nullptr) DestroyWindow();
}

// The sheet stores the pointer and does not delete the page, so the page must outlive its stay
// here. Once the sheet's window exists, the page's window is created at once and its tab goes
// last; the sheet is not resized for it.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (pPage == nullptr) return;
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    if (m_hWnd == nullptr) return;
    CreatePage(pPage);
    if (m_tabCtrl.m_hWnd != nullptr) m_tabCtrl.InsertItem(GetPageCount() - 1, PageTitle(pPage));
}

void CPropertySheet::RemovePage(int nPage) {
    CPropertyPage* pPage = GetPage(nPage);
    if (pPage == nullptr) return;
    // Has to be read before the indexes below are shifted.
    BOOL bWasActive = nPage == m_nActive;
    if (pPage->m_hWnd != nullptr) pPage->DestroyWindow();
    pPage->m_pSheet = nullptr;
    m_pages.erase(m_pages.begin() + nPage);
    if (m_tabCtrl.m_hWnd != nullptr) m_tabCtrl.DeleteItem(nPage);
    // Keeps the index on the same page: with page 3 current, removing page 1 makes it 2. If the
    // last page was current and is removed, the next line falls back to the one before it, or to
    // -1 when none is left.
    if (nPage < m_nActive) --m_nActive;
    if (m_nActive >= GetPageCount()) m_nActive = GetPageCount() - 1;
    // The page that takes the removed one's place is shown at once.
    if (bWasActive && m_hWnd != nullptr && m_nActive >= 0) {
        int nShow = m_nActive;
        // With no current page recorded, ShowPage has nobody to ask or hide, and a replacement
        // that refuses does not count as active.
        m_nActive = -1;
        ShowPage(nShow, FALSE);
    }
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
    // Makes repeated calls harmless, so ShowPage can call this for a page that was created
    // earlier.
    if (pPage->m_hWnd != nullptr) return TRUE;
    if (!pPage->Create(pPage->m_lpszTemplateName, this)) return FALSE;
    // A page template may have a caption, a frame or start disabled; inside
    // the sheet it is a plain child of its template's client size, enabled.
    CRect rcClient;
    // Measured before the frame styles go. The window is then given exactly this size, so the
    // space the caption and border took does not remain as an empty strip.
    pPage->GetClientRect(&rcClient);
    constexpr DWORD kFrameStyles = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_DISABLED;
    if (pPage->GetStyle() & kFrameStyles) {
        pPage->ModifyStyle(kFrameStyles, 0);
        pPage->ModifyStyleEx(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, 0);
        ::SetWindowPos(pPage->m_hWnd, nullptr, 0, 0, rcClient.Width(), rcClient.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    ::SetWindowPos(pPage->m_hWnd, nullptr, kMargin, kMargin, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A template with the visible style would otherwise show its page on top of the others;
    // ShowPage alone makes a page visible.
    pPage->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (GetPage(nPage) == nullptr) return FALSE;
    // Without a window the choice is only remembered; CreateSheetWindow shows that page later. No
    // page hook runs here.
    if (m_hWnd == nullptr) {
        m_nActive = nPage;
        return TRUE;
    }
    return ShowPage(nPage, TRUE);
}

// bAskOld is FALSE when the old page has already agreed to be left, as after a tab change or in
// ApplyPages, or when it has been removed. Asking again would run its validation twice.
BOOL CPropertySheet::ShowPage(int nPage, BOOL bAskOld) {
    CPropertyPage* pNew = GetPage(nPage);
    if (pNew == nullptr) return FALSE;
    CPropertyPage* pOld = GetActivePage();
    // Showing the current page again does not ask it to let go, but its OnSetActive still runs.
    BOOL bLeaving = pOld != nullptr && pOld != pNew && pOld->m_hWnd != nullptr;
    BOOL bOk = !(bAskOld && bLeaving && !pOld->OnKillActive());
    // The new page is created and asked while the old one is still visible and still m_nActive, so
    // a refusal leaves the display as it was.
    if (bOk) bOk = CreatePage(pNew) && pNew->OnSetActive();
    if (!bOk) {
        // The tab strip shows the page that is still showing.
        if (m_tabCtrl.m_hWnd != nullptr && m_nActive >= 0) m_tabCtrl.SetCurSel(m_nActive);
        return FALSE;
    }
    if (bLeaving) pOld->ShowWindow(SW_HIDE);
    m_nActive = nPage;
    if (m_tabCtrl.m_hWnd != nullptr) m_tabCtrl.SetCurSel(nPage);
    if (IsWizard()) {
        // A wizard's caption is the title of the page it shows, if it has one.
        CString strTitle = PageTitle(pNew);
        SetWindowText(strTitle.IsEmpty() ? m_strCaption : strTitle);
    }
    pNew->ShowWindow(SW_SHOW);
    // The keyboard stays on the tabs while the user walks them with arrows.
    HWND hFocus = ::GetFocus();
    if (hFocus != nullptr && hFocus == m_tabCtrl.m_hWnd) return TRUE;
    HWND hFirst = ::GetNextDlgTabItem(pNew->m_hWnd, nullptr, FALSE);
    if (hFirst != nullptr) ::SetFocus(hFirst);
    return TRUE;
}

// The flags are stored even when there is no window yet, and LayoutWizard applies them once the
// buttons exist.
void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
    m_dwWizButtons = dwFlags;
    if (m_hWnd == nullptr || !IsWizard()) return;
    HWND hBack = Button(ID_WIZBACK);
    HWND hNext = Button(ID_WIZNEXT);
    HWND hFinish = Button(ID_WIZFINISH);
    if (m_bFinishOnly) {
        // A finish text of its own leaves only Finish, always to be pressed.
        ::ShowWindow(hBack, SW_HIDE);
        ::ShowWindow(hNext, SW_HIDE);
        ::ShowWindow(hFinish, SW_SHOW);
        ::EnableWindow(hFinish, (dwFlags & PSWIZB_DISABLEDFINISH) == 0);
        return;
    }
    ::EnableWindow(hBack, (dwFlags & PSWIZB_BACK) != 0);
    // Either finish flag swaps Next for Finish, but only PSWIZB_FINISH enables it. PSWIZB_BACK
    // with PSWIZB_DISABLEDFINISH gives a working Back beside a greyed Finish.
    BOOL bFinish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    // Finish takes Next's place on the last page.
    ::ShowWindow(hNext, bFinish ? SW_HIDE : SW_SHOW);
    ::EnableWindow(hNext, (dwFlags & PSWIZB_NEXT) != 0);
    ::ShowWindow(hFinish, bFinish ? SW_SHOW : SW_HIDE);
    ::EnableWindow(hFinish, (dwFlags & PSWIZB_FINISH) != 0);
}

// The text is kept so that LayoutWizard can label the button if the window is created later. From
// this call on, SetWizardButtons hides Back and Next whatever flags it gets.
void CPropertySheet::SetFinishText(LPCSTR lpszText) {
    m_strFinish = lpszText;
    m_bFinishOnly = TRUE;
    if (m_hWnd == nullptr || !IsWizard()) return;
    ::SetWindowTextA(Button(ID_WIZFINISH), lpszText);
    SetWizardButtons(m_dwWizButtons);
}

// An explicit title in the page structure wins, even if it turns out empty; then comes the caption
// loaded by the constructor, and last the window text, which needs a created page.
CString CPropertySheet::PageTitle(CPropertyPage* pPage) const {
    CString strTitle;
    const PROPSHEETPAGEA& psp = pPage->m_psp;
    if ((psp.dwFlags & PSP_USETITLE) && psp.pszTitle != nullptr) {
        // The pointer field may carry a string resource number instead of an address, which must
        // be loaded and not read as text.
        if (IS_INTRESOURCE(psp.pszTitle)) strTitle.LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(psp.pszTitle)));
        else strTitle = psp.pszTitle;
        return strTitle;
    }
    if (!pPage->m_strCaption.IsEmpty()) return pPage->m_strCaption;
    if (pPage->m_hWnd != nullptr) pPage->GetWindowText(strTitle);
    return strTitle;
}

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle) {
    m_strCaption = lpszText;
    if (nStyle & PSH_PROPTITLE) m_strCaption += " Properties";
    if (m_hWnd != nullptr) SetWindowText(m_strCaption);
}

// On FALSE the window may already exist, because a page could not be created or the first one
// refused to become active. Create and DoModal both destroy it in that case.
BOOL CPropertySheet::CreateSheetWindow(DWORD dwStyle, DWORD dwExStyle) {
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (hOwner == nullptr && AfxGetMainWnd() != nullptr) hOwner = AfxGetMainWnd()->m_hWnd;
    // A sheet has the dialog colour around its pages and buttons, as dialogs do.
    LPCSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_3DFACE + 1)));
    // The size is only a placeholder. The sheet must exist before its pages, which are its
    // children, and the layout needs their sizes to find the real one.
    if (!CreateEx(dwExStyle | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, lpszClass, m_strCaption, dwStyle, 0, 0, 100,
                  100, hOwner, nullptr)) {
        return FALSE;
    }
    // The sheet is as large as its largest page plus the buttons.
    CSize sizePage(0, 0);
    for (CPropertyPage* pPage : m_pages) {
        if (!CreatePage(pPage)) return FALSE;
        CRect rc;
        pPage->GetWindowRect(&rc);
        sizePage.cx = std::max<LONG>(sizePage.cx, rc.Width());
        sizePage.cy = std::max<LONG>(sizePage.cy, rc.Height());
    }
    if (IsWizard()) LayoutWizard(sizePage);
    else LayoutTabbed(sizePage);
    CenterWindow();
    // A starting page out of range, as the constructor may have been given, falls back to the
    // first.
    if (m_nActive < 0 || m_nActive >= GetPageCount()) m_nActive = 0;
    int nStart = m_nActive;
    // Cleared so that ShowPage finds no old page to ask or hide.
    m_nActive = -1;
    return SetActivePage(nStart);
}

void CPropertySheet::LayoutWizard(CSize sizePage) {
    // Four buttons and three gaps take 4 * 75 + 3 * 7 = 321 pixels. A page 300 wide and 200 high
    // thus gives a client area of 321 + 14 = 335 by 200 + 21 + 23 = 244.
    int cxButtons = 4 * kButtonWidth + 3 * kMargin;
    int cxClient = std::max<int>(sizePage.cx, cxButtons) + 2 * kMargin;
    int cyClient = sizePage.cy + 3 * kMargin + kButtonHeight;
    CRect rcWindow(0, 0, cxClient, cyClient);
    ::AdjustWindowRectEx(&rcWindow, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER);
    for (CPropertyPage* pPage : m_pages) {
        ::SetWindowPos(pPage->m_hWnd, nullptr, kMargin, kMargin, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const char* const texts[4] = {"< &Back", "&Next >", m_strFinish, "Cancel"};
    // Aligns the row to the right margin; a page wider than the row leaves the spare space on the
    // left.
    int x = cxClient - kMargin - cxButtons;
    int y = cyClient - kMargin - kButtonHeight;
    for (int i = 0; i < 4; ++i) {
        m_hWndButtons[i] =
            MakeButton(m_hWnd, texts[i], kButtonIds[i], i == 1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, x, y, PageFont());
        x += kButtonWidth + kMargin;
    }
    SetWizardButtons(m_dwWizButtons);
}

void CPropertySheet::LayoutTabbed(CSize sizePage) {
    HFONT hFont = PageFont();
    m_tabCtrl.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, CRect(kMargin, kMargin, kMargin + 100, kMargin + 100),
                     this, AFX_IDC_TAB_CONTROL);
    if (hFont != nullptr) m_tabCtrl.SetFontHandle(hFont, FALSE);
    // Font and tabs go in before the strip is measured, because its height, and so what AdjustRect
    // returns, depends on them.
    for (int i = 0; i < GetPageCount(); ++i) {
        m_tabCtrl.InsertItem(i, PageTitle(m_pages[static_cast<size_t>(i)]));
    }
    // The strip is as large as a page's display area needs.
    CRect rcTab(0, 0, sizePage.cx, sizePage.cy);
    // TRUE turns a display area into the strip's outer rectangle, which grows up and left past
    // zero. If 300 by 200 became (-4, -24, 304, 204), the offset of 11 and 31 would move it to (7,
    // 7, 315, 235).
    m_tabCtrl.AdjustRect(TRUE, &rcTab);
    rcTab.OffsetRect(kMargin - rcTab.left, kMargin - rcTab.top);
    BOOL bApply = (m_psh.dwFlags & PSH_NOAPPLYNOW) == 0;
    int nButtons = bApply ? 3 : 2;
    int cxButtons = nButtons * kButtonWidth + (nButtons - 1) * kMargin;
    int cxClient = std::max<int>(rcTab.Width(), cxButtons) + 2 * kMargin;
    int cyClient = rcTab.Height() + 3 * kMargin + kButtonHeight;
    // When the button row is wider than the pages, the strip is stretched to match it.
    rcTab.right = cxClient - kMargin;
    m_tabCtrl.MoveWindow(&rcTab, FALSE);
    CRect rcPage = rcTab;
    // FALSE goes the other way, from the strip's final rectangle to the area inside it where the
    // pages belong.
    m_tabCtrl.AdjustRect(FALSE, &rcPage);
    // Pages are siblings of the strip, not its children, so they must be in front of it to be
    // seen.
    for (CPropertyPage* pPage : m_pages) {
        ::SetWindowPos(pPage->m_hWnd, HWND_TOP, rcPage.left, rcPage.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    CRect rcWindow(0, 0, cxClient, cyClient);
    ::AdjustWindowRectEx(&rcWindow, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER);
    int x = cxClient - kMargin - cxButtons;
    int y = cyClient - kMargin - kButtonHeight;
    m_hWndButtons[0] = MakeButton(m_hWnd, "OK", IDOK, BS_DEFPUSHBUTTON, x, y, hFont);
    m_hWndButtons[1] = MakeButton(m_hWnd, "Cancel", IDCANCEL, BS_PUSHBUTTON, x + kButtonWidth + kMargin, y, hFont);
    if (bApply) {
        m_hWndButtons[2] =
            MakeButton(m_hWnd, "&Apply", ID_APPLY_NOW, BS_PUSHBUTTON, x + 2 * (kButtonWidth + kMargin), y, hFont);
    }
    UpdateApplyButton();
}

// The first page stands for all. Without it the result is null, and MakeButton then leaves a
// button with its default font.
HFONT CPropertySheet::PageFont() const {
    return m_pages.empty() || m_pages.front()->m_hWnd == nullptr ? nullptr : m_pages.front()->GetFontHandle();
}

BOOL CPropertySheet::IsModified() const {
    for (const CPropertyPage* pPage : m_pages) {
        if (pPage->m_bModified) return TRUE;
    }
    return FALSE;
}

void CPropertySheet::UpdateApplyButton() {
    if (IsWizard()) return;
    HWND hApply = Button(ID_APPLY_NOW);
    if (hApply != nullptr) ::EnableWindow(hApply, IsModified());
}

// For a page that has made a change Cancel cannot take back. Escape does nothing afterwards, since
// PressDefaultButton finds Cancel disabled.
void CPropertySheet::CancelToClose() {
    if (m_hWnd == nullptr || IsWizard()) return;
    if (HWND hOK = Button(IDOK)) ::SetWindowTextA(hOK, "Close");
    if (HWND hCancel = Button(IDCANCEL)) ::EnableWindow(hCancel, FALSE);
}

// The current page must let go first, which by default validates its controls and stores them.
// Pages are then applied in order, and one that refuses stops the loop; those before it stay
// applied.
BOOL CPropertySheet::ApplyPages() {
    CPropertyPage* pActive = GetActivePage();
    if (pActive == nullptr || !pActive->OnKillActive()) return FALSE;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* pPage = m_pages[static_cast<size_t>(i)];
        if (pPage->m_hWnd == nullptr) continue;
        if (!pPage->OnApply()) {
            // The page that kept its changes back is shown, as it has more to say.
            if (i != m_nActive) ShowPage(i, FALSE);
            return FALSE;
        }
        // Cleared page by page, so after a refusal the pages not yet applied still count as
        // modified.
        pPage->m_bModified = FALSE;
    }
    // The current page was let go to be applied; it is current still.
    pActive = GetActivePage();
    if (pActive != nullptr) pActive->OnSetActive();
    UpdateApplyButton();
    return TRUE;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    if (m_hWnd != nullptr || m_pages.empty()) return FALSE;
    if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
    // -1 stands for the default style, which includes WS_VISIBLE.
    if (dwStyle == static_cast<DWORD>(-1)) dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    m_bModeless = TRUE;
    // The visible style is held back until the layout is done, so the window is not seen at its
    // placeholder size.
    if (!CreateSheetWindow(dwStyle & ~WS_VISIBLE, dwExStyle)) {
        if (m_hWnd != nullptr) DestroyWindow();
        m_bModeless = FALSE;
        return FALSE;
    }
    if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
    if (m_hWnd != nullptr) return -1;
    m_bModeless = FALSE;
    if (m_pages.empty() || !CreateSheetWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0)) {
        if (m_hWnd != nullptr) DestroyWindow();
        return -1;
    }
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // Remembered so that an owner which was already disabled, perhaps by another modal window, is
    // not enabled at the end.
    BOOL bOwnerEnabled = hOwner != nullptr && ::IsWindowEnabled(hOwner);
    if (bOwnerEnabled) ::EnableWindow(hOwner, FALSE);
    ShowWindow(SW_SHOW);
    m_bModalDone = FALSE;
    MSG msg;
    // The window test ends the loop when the sheet is destroyed by some way other than EndDialog.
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
    // The owner is enabled before the sheet goes; a disabled window cannot be activated, and
    // another program's window could come forward instead.
    if (bOwnerEnabled) ::EnableWindow(hOwner, TRUE);
    if (m_hWnd != nullptr) DestroyWindow();
    return m_nModalResult;
}

// A modeless sheet is destroyed here, so callers must not use its window afterwards. A modal one
// only has its flag set, and DoModal destroys the window once its loop has ended.
void CPropertySheet::EndDialog(int nEndID) {
    m_nModalResult = nEndID;
    m_bModalDone = TRUE;
    if (m_bModeless && m_hWnd != nullptr) DestroyWindow();
    // The modal loop waits for a message before it sees that it is done.
    else if (m_hWnd != nullptr) PostMessage(WM_NULL);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    CPropertyPage* pPage = GetActivePage();
    // Ctrl+Tab and Ctrl+PgDn go to the next tab, with Shift or PgUp back.
    if (pMsg->message == WM_KEYDOWN && m_tabCtrl.m_hWnd != nullptr && GetPageCount() > 0 &&
        (::GetKeyState(VK_CONTROL) & 0x8000) != 0 && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        int nStep = 0;
        if (pMsg->wParam == VK_TAB) nStep = (::GetKeyState(VK_SHIFT) & 0x8000) != 0 ? -1 : 1;
        else if (pMsg->wParam == VK_NEXT) nStep = 1;
        else if (pMsg->wParam == VK_PRIOR) nStep = -1;
        if (nStep != 0) {
            int n = GetPageCount();
            // Wraps at both ends. Adding n keeps the remainder from being negative: from page 0 of
            // 3, a step back gives (-1 % 3 + 3) % 3 = 2. The key is used up even if the current
            // page refuses to be left.
            SetActivePage(((m_nActive + nStep) % n + n) % n);
            return TRUE;
        }
    }
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd != nullptr &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // Comes before IsDialogMessage, which would turn Enter and Escape into IDOK and IDCANCEL
        // for the page instead of the sheet.
        if (pMsg->message == WM_KEYDOWN && PressDefaultButton(pMsg)) return TRUE;
        // The page gets the key first, for Tab and mnemonics among its own controls. Keys typed on
        // the tab strip or the sheet's buttons are not the page's, and go on to the sheet.
        if (pPage != nullptr && pPage->m_hWnd != nullptr && ::IsDialogMessageA(pPage->m_hWnd, pMsg)) return TRUE;
        return ::IsDialogMessageA(m_hWnd, pMsg);
    }
    return FALSE;
}

BOOL CPropertySheet::PressDefaultButton(const MSG* pMsg) {
    if (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE) return FALSE;
    // A control that takes the key itself, or a push button that Enter
    // presses, keeps it.
    LRESULT lCode = ::SendMessageA(pMsg->hwnd, WM_GETDLGCODE, pMsg->wParam, reinterpret_cast<LPARAM>(pMsg));
    if (lCode & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
    // Returning FALSE lets the dialog handling press the focused button, so Enter on Cancel
    // cancels and does not act as OK.
    if (pMsg->wParam == VK_RETURN && (lCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return FALSE;
    auto usable = [this](UINT nID) {
        HWND hButton = Button(nID);
        return hButton != nullptr && ::IsWindowVisible(hButton) && ::IsWindowEnabled(hButton);
    };
    UINT nID = 0;
    if (pMsg->wParam == VK_ESCAPE) nID = IDCANCEL;
    else if (!IsWizard()) nID = IDOK;
    else nID = usable(ID_WIZNEXT) ? ID_WIZNEXT : ID_WIZFINISH;
    // The key is the sheet's even when the button cannot be pressed now.
    if (usable(nID)) PressButton(nID);
    return TRUE;
}

void CPropertySheet::PressButton(UINT nID) {
    CPropertyPage* pPage = GetActivePage();
    if (pPage == nullptr) return;
    switch (nID) {
    case ID_WIZNEXT:
    case ID_WIZBACK: {
        // The page steers by its result: -1 stays, 0 goes to the neighbour, and another value
        // names the template of the page to show. On page 1, Next with 0 leads to page 2.
        LRESULT lResult = nID == ID_WIZNEXT ? pPage->OnWizardNext() : pPage->OnWizardBack();
        if (lResult == -1) return;
        int nTarget = m_nActive + (nID == ID_WIZNEXT ? 1 : -1);
        if (lResult != 0) {
            for (int i = 0; i < GetPageCount(); ++i) {
                if (m_pages[static_cast<size_t>(i)]->m_nIDTemplate == static_cast<UINT>(lResult)) nTarget = i;
            }
        }
        // Still asks the current page through OnKillActive. A target beyond either end is refused
        // by SetActivePage, so nothing happens there, and a template number that matches no page
        // leaves the neighbour as target.
        SetActivePage(nTarget);
        return;
    }
    case ID_WIZFINISH:
        // Finish validates only the current page; the others were asked when they were left.
        // OnWizardFinish can still keep the wizard open.
        if (!pPage->OnKillActive()) return;
        if (!pPage->OnWizardFinish()) return;
        EndDialog(ID_WIZFINISH);
        return;
    case IDOK:
        // If a page refuses, the sheet stays open, with that page in front when the refusal came
        // from its OnApply.
        if (!ApplyPages()) return;
        EndDialog(IDOK);
        return;
    case ID_APPLY_NOW:
        if (::IsWindowEnabled(Button(ID_APPLY_NOW))) ApplyPages();
        return;
    case IDCANCEL:
        // The current page can veto the cancel before a page has been reset.
        if (!pPage->OnQueryCancel()) return;
        // Every page that was shown takes back what it changed.
        for (CPropertyPage* p : m_pages) {
            if (p->m_hWnd != nullptr) p->OnReset();
        }
        EndDialog(IDCANCEL);
        return;
    default:
        return;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    // The set depends on the mode: in a wizard IDOK is not a sheet button and goes on to the base
    // class.
    BOOL bSheetButton = IsWizard() ? (nID == ID_WIZNEXT || nID == ID_WIZBACK || nID == ID_WIZFINISH || nID == IDCANCEL)
                                   : (nID == IDOK || nID == IDCANCEL || nID == ID_APPLY_NOW);
    if (bSheetButton) {
        // Other notifications from these buttons are swallowed. BN_CLICKED is zero, so a command
        // sent by the dialog keyboard handling counts as a click too.
        if (HIWORD(wParam) == BN_CLICKED) PressButton(nID);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (m_tabCtrl.m_hWnd != nullptr && pNMHDR->hwndFrom == m_tabCtrl.m_hWnd) {
        // Sent before the selection moves; a nonzero result stops the change.
        if (pNMHDR->code == TCN_SELCHANGING) {
            // The page that will not be left keeps its tab.
            CPropertyPage* pPage = GetActivePage();
            *pResult = pPage != nullptr && pPage->m_hWnd != nullptr && !pPage->OnKillActive();
            return TRUE;
        }
        if (pNMHDR->code == TCN_SELCHANGE) {
            // The strip has already moved and the old page agreed during TCN_SELCHANGING, so it is
            // not asked again. If the new page refuses, ShowPage sets the strip back.
            ShowPage(m_tabCtrl.GetCurSel(), FALSE);
            *pResult = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

// The close box takes the same path as Cancel, so OnQueryCancel can keep the sheet open and a
// modal loop ends with IDCANCEL.
void CPropertySheet::OnClose() { PressButton(IDCANCEL); }
