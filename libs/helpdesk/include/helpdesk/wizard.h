// The running support wizard: its pages (text, input fields, attachments
// with the Modify Attachments dialog), the wizard sheet that owns a
// definition, its collected data and the registered applications, and
// CWizard, the front class programs and installers use.
#pragma once

#include <framework/afxwin.h>
#include <framework/dialog.h>
#include <framework/filedialog.h>
#include <framework/propsheet.h>
#include <helpdesk/appdata.h>
#include <helpdesk/callnow.h>
#include <helpdesk/errlist.h>
#include <helpdesk/pages.h>

// Run modes of Preview and Start.
enum { PreviewAllPages = 0, PreviewMandatoryPages = 1, PreviewMandatoryAndAttachPages = 2 };

// The library's own application object: its module, whose resources every
// exported member makes current while it runs.
class AFX_EXT_CLASS CWizardApp {
public:
    CWizardApp() = default;
    HINSTANCE m_hInstance = nullptr;
};
AFX_EXT_CLASS CWizardApp* HelpdeskApp();

class AFX_EXT_CLASS CPageBase : public CPropertyPage {
    DECLARE_DYNAMIC(CPageBase)
public:
    CPageBase(UINT nIDTemplate, CPageDataBase* pData);
    void SetFirstPage(int n) { m_bFirst = n; }
    void SetLastPage(int n) { m_bLast = n; }
    int GetFirstPage() const { return m_bFirst; }
    int GetLastPage() const { return m_bLast; }
    CPageDataBase* GetPageData() const { return m_pData; }
    BOOL OnSetActive() override;

protected:
    void OnPaint();
    // The picture frame lets the picture under it show.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    CString m_strTitle;
    CPageDataBase* m_pData;
    int m_bFirst = 0;
    int m_bLast = 0;
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CPageInfo : public CPageBase {
    DECLARE_DYNAMIC(CPageInfo)
public:
    explicit CPageInfo(CPageDataInfo* pData);
    ~CPageInfo() override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

protected:
    // The save pass and the mandatory check: TRUE when the page may go.
    BOOL SaveAndCheck();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CPageText : public CPageBase {
    DECLARE_DYNAMIC(CPageText)
public:
    explicit CPageText(CPageDataText* pData);
    BOOL OnInitDialog() override;
};

class AFX_EXT_CLASS CPageAttach : public CPageBase {
    DECLARE_DYNAMIC(CPageAttach)
public:
    explicit CPageAttach(CPageDataAttach* pData);
    ~CPageAttach() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The summary text as it stands (for callers and tests).
    CString GetSummary() const { return m_strSummary; }
    void UpdateSummary();
    void OnModify();

protected:
    void ShowModifyButton();
    void HideModifyButton();
    void OnEditSetFocus();

    CEdit m_editSummary;
    CString m_strSummary;
    HFONT m_hFont = nullptr;
    CButton m_btnModify;
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CModifyAttachDlg : public CDialog {
    DECLARE_DYNAMIC(CModifyAttachDlg)
public:
    explicit CModifyAttachDlg(CPageDataAttach* pData, CWnd* pParent = nullptr);
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // 0 fills the lists from the page, 1 applies them to it.
    void ExchangeLists(int bApply);
    // Adds paths to the files list as Add Files does (a path already there,
    // in any case, is selected instead).
    void AddPaths(const CStringList& paths);

protected:
    void OnAddFiles();
    void OnRemoveFiles();
    void OnRemoveKeys();
    void RemoveSelected(HWND hList, int nButton);

    CListBox m_listKeys;
    CListBox m_listFiles;
    CPageDataAttach* m_pData;
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CAddFileDlg : public CFileDialog {
    DECLARE_DYNAMIC(CAddFileDlg)
public:
    explicit CAddFileDlg(CWnd* pParent);
};

class AFX_EXT_CLASS CWizardUI : public CPropertySheet {
    DECLARE_DYNAMIC(CWizardUI)
public:
    explicit CWizardUI(CWnd* pParent = nullptr);
    ~CWizardUI() override;

    BOOL LoadRegistry(CString strCommonKey, CString strOwnBase, CString strName);
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase);
    BOOL LoadFile(CString strFile);
    BOOL SaveFile(CString strFile);
    CWizData* GetWizInput() { return m_pInput; }
    CWizData* GetWizData() { return m_pCollected; }
    CCallNowData* GetCallNowData() { return m_pCallNow; }
    BOOL AddApplication(CAppData* pApp, int nPosition);
    BOOL RemoveApplication(CString strName);
    CAppData* GetApplication(CString strName);
    POSITION GetAppsDataHeadPosition() const { return m_apps.GetHeadPosition(); }
    CAppData* GetAppsDataNext(POSITION& pos) const { return static_cast<CAppData*>(m_apps.GetNext(pos)); }
    BOOL ApplicationNameExist(CString strName, CAppData* pIgnore);
    static CString FindCopyName(CString strName);
    void ClearAppList();
    INT_PTR Preview(int nMode, LPCSTR pszStartPage);
    INT_PTR Start(int nMode);
    void Validate(CErrList& errors);
    BOOL LoadAllRegisteredApplications(CString strCommonKey, CString strOwnBase);
    BOOL ValidateRegisteredApplication(CAppData* pApp);
    BOOL ValidateAllRegisteredApplications(CString strCommonKey, CString strOwnBase);

    // Fills the system-information fields of the "System Attributes" page
    // (step 3 of Start) with the file path given.
    void FillSystemFields(CString strFile);
    // The run's pages, in sheet order.
    int GetRunPageCount() const { return static_cast<int>(m_runPages.GetCount()); }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    void RemoveRunPages();
    BOOL SaveAppRegistry(CAppData* pApp, const CString& strOwnBase);

    CString m_strOwnKey;
    CString m_strCommonKey;
    CWizData* m_pInput;
    CWizData* m_pCollected;
    CCallNowData* m_pCallNow;
    CObList m_apps{10};
    CObList m_runPages{10};
};

class AFX_EXT_CLASS CWizard {
public:
    explicit CWizard(CWnd* pParent);
    CWizard();
    CWizard(const CWizard& other);
    CWizard& operator=(const CWizard& other);
    virtual ~CWizard();

    BOOL LoadRegistry(CString strCommonKey, CString strOwnBase, CString strName);
    BOOL SaveRegistry(CString strCommonKey, CString strOwnBase);
    BOOL LoadFile(CString strFile);
    BOOL SaveFile(CString strFile);
    CWizData* GetWizInput();
    CWizData* GetWizData();
    CCallNowData* GetCallNowData();
    BOOL AddApplication(CAppData* pApp, int nPosition);
    BOOL RemoveApplication(CString strName);
    CAppData* GetApplication(CString strName);
    POSITION GetAppsDataHeadPosition();
    CAppData* GetAppsDataNext(POSITION& pos);
    BOOL ApplicationNameExist(CString strName, CAppData* pIgnore);
    CString FindCopyName(CString strName);
    void ClearAppList();
    INT_PTR Preview(int nMode, LPCSTR pszStartPage = nullptr);
    INT_PTR Start(int nMode);
    void Validate(CErrList& errors);
    BOOL LoadAllRegisteredApplications(CString strCommonKey, CString strOwnBase);
    BOOL ValidateRegisteredApplication(CAppData* pApp);
    BOOL ValidateAllRegisteredApplications(CString strCommonKey, CString strOwnBase);
    CWizardUI* GetSheet() const { return m_pUI; }

private:
    void Release();
    CWizardUI* m_pUI;
    int* m_pRefs;
};

// The plain exported functions of installers and registration.
extern "C" {
AFX_EXT_CLASS BOOL RegisterApp(LPCSTR pszFile, LPCSTR pszCommonKey, LPCSTR pszOwnBase, LPCSTR pszName,
                               LPCSTR pszAppPath, LPCSTR pszInstallRoot);
AFX_EXT_CLASS BOOL RegisterApplication(LPCSTR pszFile, LPCSTR pszName, LPCSTR pszAppPath, LPCSTR pszInstallRoot);
AFX_EXT_CLASS BOOL UnRegisterApp(LPCSTR pszName, LPCSTR pszCommonKey, LPCSTR pszOwnBase);
AFX_EXT_CLASS BOOL UnRegisterApplication(LPCSTR pszName);
AFX_EXT_CLASS BOOL RegisterMailGateway(LPCSTR pszGateway, LPCSTR pszCommonKey);
AFX_EXT_CLASS BOOL RegisterMailAddress(LPCSTR pszAddress, LPCSTR pszOwnBase, LPCSTR pszName);
AFX_EXT_CLASS BOOL RegisterMailSubject(LPCSTR pszSubject, LPCSTR pszOwnBase, LPCSTR pszName);
AFX_EXT_CLASS BOOL RegisterWebServerList(LPCSTR pszList, LPCSTR pszOwnBase, LPCSTR pszName);
AFX_EXT_CLASS BOOL QuorvisData(LPCSTR pszName, LPCSTR pszPath, LPCSTR pszInstallDir, LPCSTR pszFile);
AFX_EXT_CLASS BOOL InstallQuorvis(LPCSTR pszCommandLine);
AFX_EXT_CLASS BOOL InstallQuorvisEx(LPCSTR pszCommandLine, int nFlags);
}

// The window classes whose windows InstallQuorvisEx waits for after the
// started installer has ended: the installer's own window, then its
// clean-up's.
AFX_EXT_CLASS extern const char* const kInstallerWindowClass;
AFX_EXT_CLASS extern const char* const kCleanupWindowClass;
