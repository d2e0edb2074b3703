// The application object: start-up, the message loop with idle processing,
// shut-down, and the program's profile (a private-profile file, or the
// registry store once SetRegistryKey names a company key).
#pragma once

#include <framework/wnd.h>

class CDocTemplate;
class CDocument;

class AFX_EXPORT CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    ~CWinThread() override = default;

    virtual BOOL InitInstance() { return FALSE; }
    // The loop: messages, and OnIdle(0, 1, ...) while the queue is empty
    // until it answers FALSE. Returns ExitInstance's result at WM_QUIT.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;

protected:
    MSG m_msgCur = {};
    POINT m_ptCursorLast = {-1, -1};
    UINT m_nMsgLast = 0;
};

class AFX_EXPORT CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    // Commands nobody else handled reach the application last.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Profile: the registry key Software\<key>\<application>\<section> once
    // SetRegistryKey was called, else the profile file (the application
    // name with .INI in the Windows folder, or m_pszProfileName).
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // Document templates: the application owns them.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const {
        return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    }
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    void OnFileNew();
    void CloseAllDocuments(BOOL bEndSession);

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

protected:
    CPtrList m_templateList;

private:
    HKEY OpenSectionKey(LPCSTR lpszSection, BOOL bCreate);
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strProfileName;
};

AFX_EXPORT CWinApp* AfxGetApp();
AFX_EXPORT CWnd* AfxGetMainWnd();
AFX_EXPORT CWinThread* AfxGetThread();
AFX_EXPORT LPCSTR AfxGetAppName();
// A message box owned by the main window, titled with the application name.
AFX_EXPORT int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
AFX_EXPORT int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
// Start-up of a framework program: InitInstance, then Run (or ExitInstance
// when InitInstance fails). The program's main calls it.
AFX_EXPORT int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
