// The application object: start-up, the message loop with idle processing,
// shut-down, and the program's profile (a private-profile file, or the
// registry store once SetRegistryKey names a company key).
#pragma once

#include <framework/afxres.h>
#include <framework/wnd.h>

#include <vector>

class CDocTemplate;
class CDocument;

// What a program's command line asks for. ParseCommandLine fills it from
// the words of the command line: flags start with '-' or '/', the first
// other word names a file to open.
class AFX_EXPORT CCommandLineInfo : public CObject {
public:
    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;

    // Called for each word, without its '-' or '/' when bFlag.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

private:
    void ParseParamFlag(LPCSTR pszParam);
    void ParseParamNotFlag(LPCSTR pszParam);
    void ParseLast(BOOL bLast);
};

// The most recently used files: a numbered list of paths kept in the
// program's profile ("File1" .. in a section), shown as menu items with
// consecutive command ids from the first item's.
class AFX_EXPORT CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen = 30);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return static_cast<int>(m_arrNames.size()); }
    // Empty strings mark unused places at the end of the list.
    CString& operator[](int nIndex) { return m_arrNames[static_cast<size_t>(nIndex)]; }

    // Puts the path first; a path already listed (compared without regard
    // to case) moves up, and the oldest falls off a full list.
    virtual void Add(LPCSTR lpszPathName);
    virtual void Remove(int nIndex);
    // The name to show: the file's title when it lies in lpszCurDir, else
    // the path shortened to the display length from the front.
    virtual BOOL GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                                BOOL bAtLeastName = TRUE) const;
    // Replaces the first item's menu entry by one item per listed file
    // ("&1 name" ...), or shows the original text disabled when empty.
    virtual void UpdateMenu(CCmdUI* pCmdUI);
    virtual void ReadList();
    virtual void WriteList();

    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nMaxDisplayLength;
    CString m_strOriginal;

protected:
    std::vector<CString> m_arrNames;
};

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

    // Runs once before InitInstance.
    virtual BOOL InitApplication();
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
    void CloseAllDocuments(BOOL bEndSession);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);

    // The command line and the shell command it asks for: FileNew makes a
    // new document (ID_FILE_NEW), FileOpen opens the named file; FALSE when
    // that gave no main window or document.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Reads the recent-file list (nMaxMRU entries, none for 0) from the
    // section "Recent File List" of the profile; ExitInstance writes it back.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // The floor draws every control in the same style: nothing to enable.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }
    // The background and text colours of the program's dialogs.
    void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));
    COLORREF m_clrDialogBk = RGB(192, 192, 192);
    COLORREF m_clrDialogText = RGB(0, 0, 0);
    HBRUSH m_hDialogBrush = nullptr;

    // The wait cursor while nonzero counts of DoWaitCursor(1) are open;
    // DoWaitCursor(0) shows it again after a message box took it away.
    virtual void DoWaitCursor(int nCode);
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;

    // Every AfxMessageBox goes through here (a program may show its own).
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Help on the program's help file (m_pszHelpFilePath, the executable's
    // path with .HLP by default), owned by the main window.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    LPCSTR m_pszHelpFilePath = nullptr;

    // The printer Print Setup chose (global handles of DEVMODE and
    // DEVNAMES; null until then).
    BOOL GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg);
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;

    CRecentFileList* m_pRecentFileList = nullptr;

    // Standard command handlers; a program maps the commands it offers.
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();
    void OnHelpIndex();
    void OnHelpFinder();
    void OnHelpUsing();
    BOOL OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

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

    // The file dialog of OnFileOpen; FALSE when cancelled.
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);
    // Runs the print dialog as Print Setup and keeps the printer chosen.
    virtual BOOL DoPrintDialog(PRINTDLGA* pPD);
    // The executable's name, the application's name (its title string when
    // none was given, bFromResources) and the help file.
    void SetNamesFromModule(BOOL bFromResources);

private:
    HKEY OpenSectionKey(LPCSTR lpszSection, BOOL bCreate);
    friend AFX_EXPORT int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int);
    CString m_strAppName;
    CString m_strExeName;
    CString m_strHelpFilePath;
    BOOL m_bDefaultAppName = FALSE;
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
// The string nIDS with %1 (and %2) replaced by the given texts.
AFX_EXPORT void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
AFX_EXPORT void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
// Replaces %1 .. %9 of a format by the texts (nString of them); a missing
// text leaves its marker as it stands.
AFX_EXPORT void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString);

// The wait cursor for the lifetime of the object.
class AFX_EXPORT CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};
// Start-up of a framework program: InitInstance, then Run (or ExitInstance
// when InitInstance fails). The program's main calls it.
AFX_EXPORT int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
