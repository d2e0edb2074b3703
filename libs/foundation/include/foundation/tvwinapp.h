// The application and frame base classes of the foundation programs: one
// configuration file (the application's profile) with New, Open, Save, Save
// As and the question to save, the main window's placement in it, and the
// common library's log window; and the library's utility functions.
#pragma once

#include <framework/afxwin.h>
#include <framework/file.h>

class TraitManager;
class CTVCfgFile;

class AFX_EXT_CLASS CTVWinApp : public CWinApp {
    DECLARE_DYNAMIC(CTVWinApp)
public:
    explicit CTVWinApp(LPCSTR lpszAppName = nullptr) : CWinApp(lpszAppName) {}
    ~CTVWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    virtual HWND LogOpen();
    virtual void LogWrite(const char* text1, const char* text2);
    virtual BOOL LogWrite(UINT id1, UINT id2);
    virtual void LogWriteDateAndTime();
    virtual BOOL IsCfgChanged();
    virtual void CfgSetChange(BOOL changed);
    virtual void CfgRead();
    virtual void CfgWrite();
    virtual void CfgUpdateUI() {}

    // Answers: 6 done, 7 nothing to save, 2 cancelled.
    void CfgNew();
    int CfgOpen();
    void CfgSave();
    int CfgSaveAs();

    HWND m_hLogWnd = nullptr;
    CTVCfgFile* m_pCfgFile = nullptr;
    TraitManager* m_pTraitManager = nullptr;
    WINDOWPLACEMENT m_WindowPlacement = {};

    // The default configuration file: the executable's name with ".CFG".
    CString DefaultFileName() const;

    int CfgAskSave();
    CString CfgGetFileName();
    void CfgSetFileName(const char* name);
};

// The configuration file of an application without a trait manager.
class AFX_EXT_CLASS CTVCfgFile {
public:
    explicit CTVCfgFile(CTVWinApp& app);
    virtual ~CTVCfgFile();

    void SetFileName(const char* name);
    int Open();
    int SaveAs();
    int AskSave();

    BOOL m_bChanged = 0;
    char m_szFileName[260] = {};

private:
    CTVWinApp& m_app;
};

class AFX_EXT_CLASS CTVFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CTVFrameWnd)
public:
    CTVFrameWnd() = default;
    ~CTVFrameWnd() override = default;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    DECLARE_MESSAGE_MAP()
};

// Opens the file; on failure shows the message of the cause and answers 0.
AFX_EXT_CLASS BOOL OpenFileOrReport(CFile& file, const char* path, UINT openFlags, CFileException* error);
// The executable's folder (no trailing backslash) into `folder` (MAX_PATH),
// made the current directory; empty when it cannot be made current.
AFX_EXT_CLASS void ChangeToModuleFolder(char* folder);
// Message boxes and strings from the library's own string table.
AFX_EXT_CLASS int LibraryMessageBox(UINT stringId, UINT style, UINT helpId = 0);
AFX_EXT_CLASS int LibraryMessageBox(const char* text, UINT style, UINT helpId = 0);
AFX_EXT_CLASS BOOL LibraryLoadString(CString& text, UINT stringId);
// Fields of `text` split at blanks, commas, tabs and newlines, stored by the
// conversions of `format` (%c %d %i %u %s, 'l' for long); -1 without a text
// or format, else the number of fields stored. Numbers as strtol reads
// them, clamped to the field's range; %s points into the text, which is cut.
AFX_EXT_CLASS int ScanFields(char* text, const char* format, ...);
// The library's module (its resources).
AFX_EXT_CLASS HINSTANCE FoundationModule();
