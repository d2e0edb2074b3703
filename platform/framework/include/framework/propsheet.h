// Property sheets and pages. Pages are child dialogs shown one at a time;
// in wizard mode the sheet has Back, Next, Finish and Cancel buttons and
// asks each page before moving on. Otherwise the pages' captions stand on a
// tab strip above them, with OK, Cancel and Apply below; a page that
// refuses to be left (OnKillActive) keeps its tab.
#pragma once

#include <framework/afxcmn.h>
#include <framework/dialog.h>

#include <vector>

#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025
#define ID_PSAPPLY 0x3021
#ifndef ID_APPLY_NOW
#define ID_APPLY_NOW 0x3021
#endif
#ifndef AFX_IDC_TAB_CONTROL
#define AFX_IDC_TAB_CONTROL 0x3020
#endif
#ifndef ID_WIZFINISHED
#define ID_WIZFINISHED 0x3025
#endif

class CPropertySheet;

class AFX_EXPORT CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override = default;

    // TRUE to let the page show; the base fills the controls.
    virtual BOOL OnSetActive();
    // TRUE to let the page go; the base validates and reads the controls.
    virtual BOOL OnKillActive();
    // 0 goes to the next (previous) page, -1 stays, a template id goes there.
    virtual LRESULT OnWizardNext() { return 0; }
    virtual LRESULT OnWizardBack() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }
    // OK and Apply: TRUE when the page's changes are taken (the base calls
    // OnOK); FALSE keeps the sheet open on this page.
    virtual BOOL OnApply();
    // Cancel: the base calls OnCancel.
    virtual void OnReset();
    virtual BOOL OnQueryCancel() { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    // Marks the page changed, which enables the sheet's Apply button.
    void SetModified(BOOL bChanged = TRUE);
    void CancelToClose();
    CPropertySheet* GetSheet() const { return m_pSheet; }

    UINT m_nIDTemplate;
    CString m_strCaption;
    BOOL m_bModified = FALSE;
    // PSP_USETITLE with pszTitle (text or string id) names the page.
    PROPSHEETPAGEA m_psp{};

private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
};

class AFX_EXPORT CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(LPCSTR pszCaption = nullptr, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    int GetPageIndex(CPropertyPage* pPage) const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
    void SetWizardMode() {
        m_bWizard = TRUE;
        m_psh.dwFlags |= PSH_WIZARD;
    }
    BOOL IsWizard() const { return m_bWizard || (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWizardButtons(DWORD dwFlags);
    DWORD GetWizardButtons() const { return m_dwWizButtons; }
    // Finish with this text becomes the wizard's only way on: Back and
    // Next are hidden from now on.
    void SetFinishText(LPCSTR lpszText);
    // PSH_PROPTITLE makes the title "<text> Properties".
    void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
    CTabCtrl* GetTabControl() { return m_tabCtrl.m_hWnd != nullptr ? &m_tabCtrl : nullptr; }
    // OK becomes Close and Cancel is disabled: the changes cannot be undone.
    void CancelToClose();
    // Any page modified: the Apply button is enabled.
    BOOL IsModified() const;

    // Runs the sheet in its own modal loop: IDOK/ID_WIZFINISH or IDCANCEL.
    virtual INT_PTR DoModal();
    // Shows the sheet without a loop of its own; its buttons destroy it.
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
    // Ends a modal sheet (or destroys a modeless one) with the result.
    void EndDialog(int nEndID);

    PROPSHEETHEADERA m_psh{};

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnClose();
    void PressButton(UINT nID);

protected:
    BOOL CreateSheetWindow(DWORD dwStyle, DWORD dwExStyle);
    BOOL CreatePage(CPropertyPage* pPage);
    void LayoutWizard(CSize sizePage);
    void LayoutTabbed(CSize sizePage);
    // Shows page nPage, asking the current page first when bAskOld.
    BOOL ShowPage(int nPage, BOOL bAskOld);
    // OK and Apply: the current page let go, then every made page applied.
    BOOL ApplyPages();
    // Enter presses the sheet's default button, Escape Cancel.
    BOOL PressDefaultButton(const MSG* pMsg);
    friend class CPropertyPage;
    void UpdateApplyButton();
    HFONT PageFont() const;
    // The page's tab text and wizard caption.
    CString PageTitle(CPropertyPage* pPage) const;
    HWND Button(UINT nID) const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, static_cast<int>(nID)) : nullptr; }

    CString m_strCaption;
    CWnd* m_pParentWnd;
    std::vector<CPropertyPage*> m_pages;
    int m_nActive;
    BOOL m_bWizard = FALSE;
    DWORD m_dwWizButtons = PSWIZB_NEXT;
    BOOL m_bModalDone = FALSE;
    BOOL m_bModeless = FALSE;
    int m_nModalResult = IDCANCEL;
    HWND m_hWndButtons[4] = {};
    CString m_strFinish = "Finish";
    BOOL m_bFinishOnly = FALSE;
    CTabCtrl m_tabCtrl;

    DECLARE_MESSAGE_MAP()

private:
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};
