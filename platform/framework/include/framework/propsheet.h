// Property sheets and pages. Pages are child dialogs shown one at a time;
// in wizard mode the sheet has Back, Next, Finish and Cancel buttons and
// asks each page before moving on. (Tabbed mode shows the same pages with
// the same buttons until a tab control is on the floor.)
#pragma once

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
    virtual BOOL OnApply() { return TRUE; }
    virtual BOOL OnQueryCancel() { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    void SetModified(BOOL bChanged = TRUE) { m_bModified = bChanged; }
    CPropertySheet* GetSheet() const { return m_pSheet; }

    UINT m_nIDTemplate;
    CString m_strCaption;
    BOOL m_bModified = FALSE;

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
    void SetWizardMode() { m_bWizard = TRUE; }
    BOOL IsWizard() const { return m_bWizard; }
    void SetWizardButtons(DWORD dwFlags);
    DWORD GetWizardButtons() const { return m_dwWizButtons; }
    void SetFinishText(LPCSTR lpszText);
    void SetTitle(LPCSTR lpszText) { m_strCaption = lpszText; if (m_hWnd) SetWindowText(lpszText); }

    // Runs the sheet in its own modal loop: IDOK/ID_WIZFINISH or IDCANCEL.
    virtual INT_PTR DoModal();
    // Ends a modal sheet (or destroys a modeless one) with the result.
    void EndDialog(int nEndID);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose();

protected:
    BOOL CreateSheetWindow();
    BOOL CreatePage(CPropertyPage* pPage);
    void PressButton(UINT nID);

    CString m_strCaption;
    CWnd* m_pParentWnd;
    std::vector<CPropertyPage*> m_pages;
    int m_nActive;
    BOOL m_bWizard = FALSE;
    DWORD m_dwWizButtons = PSWIZB_NEXT;
    BOOL m_bModalDone = FALSE;
    int m_nModalResult = IDCANCEL;
    HWND m_hWndButtons[4] = {};
    CString m_strFinish = "Finish";

    DECLARE_MESSAGE_MAP()
};
