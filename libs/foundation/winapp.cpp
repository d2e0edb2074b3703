// The application base class with its configuration file, and the frame
// that opens where it was closed.
#include "foundation_ids.h"
#include "foundation_internal.h"

#include <foundation/trait.h>

#include <barctl/tvbarctl.h>
#include <framework/resources.h>
#include <tvcore32.h>

#include <cstring>

namespace {

constexpr char kGeneral[] = "General";
constexpr char kWindowPlacement[] = "WindowPlacement";
// Shared by PlacementText and CfgRead, so both sides keep the same ten fields in the same order.
// The structure's length is not stored.
constexpr char kPlacementFormat[] = "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d";
constexpr UINT kLogTitleId = 57344;  // the application title's id in its own string table
constexpr UINT kLogCloseCommand = 101;
constexpr int kLogHeight = 200;

// A normal window may give "0,1,-1,-1,-1,-1,100,80,740,560": flags, show command, both points,
// then the edges.
CString PlacementText(const WINDOWPLACEMENT& p) {
    CString text;
    text.Format(kPlacementFormat, p.flags, p.showCmd, p.ptMinPosition.x, p.ptMinPosition.y, p.ptMaxPosition.x,
                p.ptMaxPosition.y, p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                p.rcNormalPosition.bottom);
    return text;
}

// Null when the running application is not a CTVWinApp, so callers must test it.
CTVWinApp* TVApp() { return DYNAMIC_DOWNCAST(CTVWinApp, AfxGetApp()); }

}  // namespace

// ---- the configuration file ---------------------------------------------------------------

CTVCfgFile::CTVCfgFile(CTVWinApp& app) : m_app(app) {
    std::strncpy(m_szFileName, app.DefaultFileName(), sizeof m_szFileName - 1);
    // The profile name points at this buffer, not at a copy. SetFileName therefore redirects later
    // profile calls just by changing the characters.
    m_app.m_pszProfileName = m_szFileName;
}

CTVCfgFile::~CTVCfgFile() {
    // Cleared only if it still points here, so a name set by someone else stays, while no pointer
    // into the dying object remains.
    if (m_app.m_pszProfileName == m_szFileName) m_app.m_pszProfileName = nullptr;
}

void CTVCfgFile::SetFileName(const char* name) {
    std::strncpy(m_szFileName, name != nullptr ? name : "", sizeof m_szFileName - 1);
    m_szFileName[sizeof m_szFileName - 1] = '\0';
    CWnd* main = m_app.m_pMainWnd;
    // Before the main window exists only the name changes; the title is left alone.
    if (main == nullptr || main->m_hWnd == nullptr) return;
    CString title = m_app.m_pszAppName != nullptr ? m_app.m_pszAppName : "";
    main->SetWindowText(title + " - " + foundation::NameBehindLastBackslash(m_szFileName));
}

int CTVCfgFile::Open() {
    CString path;
    if (foundation::ConfigOpenDialog("Open configuration file", path) == IDCANCEL) return IDCANCEL;
    // The name comes first, since CfgRead reads from whatever file the profile name gives.
    SetFileName(path);
    m_app.CfgRead();
    m_app.CfgUpdateUI();
    return IDYES;
}

int CTVCfgFile::SaveAs() {
    CString path;
    if (foundation::ConfigSaveDialog(path) == IDCANCEL) return IDCANCEL;
    SetFileName(path);
    // Writes after the name change, into the chosen file; CfgWrite also clears the change flag.
    m_app.CfgWrite();
    return IDYES;
}

// What closing or New stores goes into the default file, which the next
// start reads: the name returns to it before the question.
int CTVCfgFile::AskSave() {
    SetFileName(m_app.DefaultFileName());
    // With nothing changed there is no question, but the name has already gone back to the
    // default.
    if (!m_bChanged) return IDNO;
    CString format;
    LibraryLoadString(format, IDS_FOUND_SAVE_CHANGES);
    CString text;
    text.Format(format, m_szFileName);
    int answer = LibraryMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
    // "No" leaves the change flag set, and the caller gets the answer to act on IDCANCEL.
    if (answer == IDYES) m_app.CfgWrite();
    return answer;
}

// ---- the application ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTVWinApp, CWinApp)

CTVWinApp::~CTVWinApp() {
    delete m_pCfgFile;
    m_pCfgFile = nullptr;
}

CString CTVWinApp::DefaultFileName() const {
    CString name;
    name.Format("%s.CFG", m_pszExeName != nullptr ? m_pszExeName : "");
    return name;
}

BOOL CTVWinApp::InitInstance() {
    InitBarCtlDLL();
    // Not kept here: the object enters itself into the framework's module list, through which the
    // library's resources are found.
    new CDynLinkLibrary(foundation::ExtensionModule());
    Enable3dControls();
    m_hLogWnd = nullptr;
    // A derived class must set its trait manager after this call, or the pointer is lost and the
    // Cfg methods keep using m_pCfgFile.
    m_pTraitManager = nullptr;
    delete m_pCfgFile;
    m_pCfgFile = new CTVCfgFile(*this);
    // Needs the object made above, whose constructor set the profile name.
    CfgRead();
    return TRUE;
}

int CTVWinApp::ExitInstance() {
    delete m_pCfgFile;
    // The destructor deletes this pointer too, so it must be null by then.
    m_pCfgFile = nullptr;
    // The loop may end before an idle pass took the temporary wrappers of
    // the last messages away.
    CWnd::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CDC::DeleteTempMap();
    CMenu::DeleteTempMap();
    return 0;
}

void CTVWinApp::CfgNew() {
    if (m_pTraitManager != nullptr) {
        m_pTraitManager->New();
        return;
    }
    if (IsCfgChanged() && CfgAskSave() == IDCANCEL) return;
    // Taken after the question, because AskSave may have returned the name to the default file.
    CString kept = m_pCfgFile != nullptr ? m_pCfgFile->m_szFileName : "";
    CfgSetFileName("");
    CfgRead();
    CfgUpdateUI();
    // The other name served only for the CfgRead above; later saves go to the kept file.
    CfgSetFileName(kept);
    // Marked last, so that the fresh settings are offered for saving.
    CfgSetChange(TRUE);
}

int CTVWinApp::CfgOpen() {
    if (m_pTraitManager != nullptr) return m_pTraitManager->Open();
    return m_pCfgFile != nullptr ? m_pCfgFile->Open() : IDCANCEL;
}

void CTVWinApp::CfgSave() {
    if (m_pTraitManager != nullptr) {
        m_pTraitManager->Save();
        return;
    }
    if (!IsCfgChanged()) return;
    // Without a file name there is nowhere to write, so the user is asked for one.
    if (m_pszProfileName != nullptr && m_pszProfileName[0] != '\0') {
        CfgWrite();
    } else {
        CfgSaveAs();
    }
}

int CTVWinApp::CfgSaveAs() {
    if (m_pTraitManager != nullptr) return m_pTraitManager->SaveAs();
    return m_pCfgFile != nullptr ? m_pCfgFile->SaveAs() : IDCANCEL;
}

int CTVWinApp::CfgAskSave() {
    if (m_pTraitManager != nullptr) return m_pTraitManager->AskSave();
    // Without a configuration object the answer is IDNO, which lets closing go on.
    return m_pCfgFile != nullptr ? m_pCfgFile->AskSave() : IDNO;
}

CString CTVWinApp::CfgGetFileName() {
    if (m_pTraitManager != nullptr) return m_pTraitManager->GetFileName();
    return DefaultFileName();
}

void CTVWinApp::CfgSetFileName(const char* name) {
    if (m_pTraitManager != nullptr) {
        m_pTraitManager->SetFileName(name);
    } else if (m_pCfgFile != nullptr) {
        m_pCfgFile->SetFileName(name);
    }
}

BOOL CTVWinApp::IsCfgChanged() {
    if (m_pTraitManager != nullptr) return m_pTraitManager->IsChanged();
    return m_pCfgFile != nullptr && m_pCfgFile->m_bChanged;
}

void CTVWinApp::CfgSetChange(BOOL changed) {
    // Setting the flag goes to the trait manager if there is one; clearing touches only
    // m_pCfgFile.
    if (changed && m_pTraitManager != nullptr) {
        m_pTraitManager->SetChanged();
        return;
    }
    if (m_pCfgFile != nullptr) m_pCfgFile->m_bChanged = changed ? 1 : 0;
}

void CTVWinApp::CfgRead() {
    // A length of 0 means no stored placement, which PreCreateWindow tests.
    m_WindowPlacement = {};
    CString text = GetProfileString(kGeneral, kWindowPlacement, "");
    if (text.IsEmpty()) return;
    // ScanFields cuts its text up, so it works on a copy. Copying one less than the zero-filled
    // size keeps the end mark.
    char fields[100] = "";
    std::strncpy(fields, text, sizeof fields - 1);
    WINDOWPLACEMENT& p = m_WindowPlacement;
    ScanFields(fields, kPlacementFormat, &p.flags, &p.showCmd, &p.ptMinPosition.x, &p.ptMinPosition.y,
               &p.ptMaxPosition.x, &p.ptMaxPosition.y, &p.rcNormalPosition.left, &p.rcNormalPosition.top,
               &p.rcNormalPosition.right, &p.rcNormalPosition.bottom);
    // Set only once a stored text was found. Fields the text lacks stay 0 from the clearing above.
    p.length = sizeof(WINDOWPLACEMENT);
}

void CTVWinApp::CfgWrite() {
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        if (m_pMainWnd->GetWindowPlacement(&placement)) {
            m_WindowPlacement = placement;
            WriteProfileString(kGeneral, kWindowPlacement, PlacementText(placement));
        }
    }
    // Done even when there was no window to take a placement from.
    CfgSetChange(FALSE);
}

// ---- the log window ---------------------------------------------------------------------------

HWND CTVWinApp::LogOpen() {
    // The window may have been closed since, so the handle alone does not prove it exists.
    if (m_hLogWnd != nullptr && ::IsWindow(m_hLogWnd)) {
        TVLogShowWindow(m_hLogWnd, SW_SHOWNORMAL);
    } else {
        HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
        m_hLogWnd = TVLogCreate(owner, m_hInstance, kLogTitleId, kLogCloseCommand);
        if (m_hLogWnd == nullptr) return nullptr;
        LogWriteDateAndTime();
    }
    if (m_pMainWnd == nullptr || m_pMainWnd->m_hWnd == nullptr) return m_hLogWnd;
    CRect main;
    m_pMainWnd->GetWindowRect(&main);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Shrinks the main window when the log does not fit under it. On a screen 768 high, a window
    // of 700 needs 900 in all, so its height becomes 568 and the log takes the 200 below.
    if (screenHeight < main.Height() + kLogHeight) {
        main.bottom = main.top + screenHeight - kLogHeight;
        m_pMainWnd->MoveWindow(main.left, main.top, main.Width(), main.Height());
    }
    ::MoveWindow(m_hLogWnd, main.left, main.bottom, main.Width(), kLogHeight, TRUE);
    // Opening the log must not take the keyboard from the main window.
    m_pMainWnd->SetFocus();
    return m_hLogWnd;
}

void CTVWinApp::LogWrite(const char* text1, const char* text2) { TVLogWrite(m_hLogWnd, text1, text2); }

BOOL CTVWinApp::LogWrite(UINT id1, UINT id2) {
    HINSTANCE previous = AfxGetResourceHandle();
    // The ids belong to the program's own string table, so its module is the resource module while
    // they load. An id of 0 stands for no text.
    AfxSetResourceHandle(m_hInstance);
    CString text1;
    CString text2;
    if (id1 != 0) text1.LoadString(id1);
    if (id2 != 0) text2.LoadString(id2);
    AfxSetResourceHandle(previous);
    LogWrite(static_cast<const char*>(text1), static_cast<const char*>(text2));
    return TRUE;
}

void CTVWinApp::LogWriteDateAndTime() {
    if (m_hLogWnd != nullptr) TVLogWriteDT_TM(m_hLogWnd);
}

// ---- the frame ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTVFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CTVFrameWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CTVFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    CTVWinApp* app = TVApp();
    if (app != nullptr && app->m_WindowPlacement.length != 0) {
        const RECT& r = app->m_WindowPlacement.rcNormalPosition;
        cs.x = r.left;
        cs.y = r.top;
        // The stored rectangle holds edges, creation wants a size: 100 to 740 gives a width of
        // 640.
        cs.cx = r.right - r.left;
        cs.cy = r.bottom - r.top;
    } else if (cs.x < 1 || cs.y < 1 || cs.cx < 1 || cs.cy < 1) {
        // Used when any part of the proposed place is below 1, as CW_USEDEFAULT is, being
        // negative.
        cs.x = 10;
        cs.y = 10;
        // Multiplied before dividing, as 5 / 6 alone would be 0 in integers. A width of 1920 gives
        // 1600.
        cs.cx = ::GetSystemMetrics(SM_CXSCREEN) * 5 / 6;
        cs.cy = ::GetSystemMetrics(SM_CYSCREEN) * 2 / 3;
    }
    return CFrameWnd::PreCreateWindow(cs);
}

int CTVFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    // CfgWrite, SetFileName and LogOpen look at m_pMainWnd, so it is set as soon as the frame is
    // created.
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = this;
    return 0;
}

void CTVFrameWnd::OnClose() {
    if (CTVWinApp* app = TVApp()) {
        // Cancel leaves the frame open. Without a trait manager this call also returns the profile
        // to the default file, so the placement below is stored there.
        if (app->CfgAskSave() == IDCANCEL) return;
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        // The placement is saved whatever the answer was, and before the base OnClose, which
        // destroys the window.
        if (GetWindowPlacement(&placement)) {
            app->WriteProfileString(kGeneral, kWindowPlacement, PlacementText(placement));
        }
    }
    CFrameWnd::OnClose();
}
