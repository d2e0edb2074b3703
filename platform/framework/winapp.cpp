// The application object, its loop and its profile.
#include <framework/afxwin.h>
#include <framework/afxcmn.h>
#include <framework/docview.h>
#include <framework/filedialog.h>

#include "handlemap.h"

#include <algorithm>
#include <vector>

// Carries a program from its entry to its exit: AfxWinMain finds the application object through
// g_pApp, fills in its start values, initialises it and hands control to Run, which takes turns
// between idle work and pumping messages until WM_QUIT. The CWinApp constructor sets g_pApp, so
// the object must exist before AfxWinMain is called; message boxes, wait cursors and window help
// reach it through the same pointer. Profile values go to the registry while m_pszRegistryKey is
// set and to an INI file otherwise. New and Open work through the first template in the list.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
// Set by the CWinApp constructor, so the object made last wins; the destructor clears it only when
// it still points to the object that is going away.
CWinApp* g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }
// The application object is also the thread object, whichever thread asks; there is no lookup per
// thread.
CWinThread* AfxGetThread() { return g_pApp; }
CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->GetMainWnd() : nullptr; }
// Without an application the caption is an empty string and not null, for which MessageBoxA would
// put up its own default title.
LPCSTR AfxGetAppName() { return g_pApp ? g_pApp->m_pszAppName : ""; }

namespace {

// Also works before an application object exists: the box then has no owner and an empty caption.
int ShowMessageBox(LPCSTR lpszText, UINT nType) {
    CWnd* pMain = AfxGetMainWnd();
    HWND hOwner = pMain ? pMain->m_hWnd : nullptr;
    // A box over a disabled owner (a modal dialog is up) belongs to the
    // window that is active now.
    if (hOwner != nullptr && !::IsWindowEnabled(hOwner)) {
        HWND hActive = ::GetActiveWindow();
        if (hActive != nullptr) hOwner = hActive;
    }
    return ::MessageBoxA(hOwner, lpszText ? lpszText : "", AfxGetAppName(), nType);
}

}  // namespace

// With an application the box goes through DoMessageBox, which puts the wait cursor back
// afterwards; without one it is shown directly and nIDHelp is dropped.
int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->DoMessageBox(lpszText, nType, nIDHelp) : ShowMessageBox(lpszText, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString strPrompt;
    strPrompt.LoadString(nIDPrompt);
    // A help id of -1 stands for the prompt's own id: prompt 1200 with -1 passes 1200 on, prompt
    // 1200 with 7 passes 7.
    return AfxMessageBox(strPrompt, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
    // The box takes the wait cursor away; it comes back afterwards.
    int nResult = ShowMessageBox(lpszPrompt, nType);
    // Code 0 shows the hourglass again without changing the nesting count.
    if (m_nWaitCursorCount > 0) DoWaitCursor(0);
    return nResult;
}

// Puts rglpsz[0] to rglpsz[8] in place of %1 to %9: "%1 of %2" with "3" and "7" gives "3 of 7". A
// number beyond nString stays as text, so "%3" with two strings is copied unchanged, while a null
// entry within the range inserts nothing. There is no escape: "%%1" gives a percent sign followed
// by the first string.
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString) {
    // The result is built apart from rString, so the format or an inserted string may point into
    // rString itself.
    CString strOut;
    for (LPCSTR p = lpszFormat ? lpszFormat : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int i = p[1] - '1';
            if (i < nString) {
                if (rglpsz[i] != nullptr) strOut += rglpsz[i];
                // Steps onto the digit; the loop's own increment then steps past it.
                ++p;
                continue;
            }
        }
        strOut += *p;
    }
    rString = strOut;
}

// Only %1 is filled here; a %2 in the loaded string is left standing as text.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
    CString strFormat;
    strFormat.LoadString(nIDS);
    AfxFormatStrings(rString, strFormat, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
    CString strFormat;
    strFormat.LoadString(nIDS);
    LPCSTR rglpsz[2] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, strFormat, rglpsz, 2);
}

// ---- wait cursor -----------------------------------------------------------------

void CWinApp::DoWaitCursor(int nCode) {
    // A positive code begins a wait, a negative one ends it, and zero shows the hourglass again if
    // a wait is on. Waits nest: begin, begin, end leaves the count at 1 with the hourglass up, and
    // the second end brings it to 0 and puts the saved cursor back.
    HCURSOR hWait = ::LoadCursorA(nullptr, IDC_WAIT);
    if (nCode > 0) {
        HCURSOR hPrevious = ::SetCursor(hWait);
        // Only the outermost begin saves the cursor; an inner one would save the hourglass and the
        // last end would then restore that.
        if (m_nWaitCursorCount++ == 0) m_hcurWaitCursorRestore = hPrevious;
    } else if (nCode < 0) {
        if (m_nWaitCursorCount == 0) return;  // unbalanced: nothing to end
        if (--m_nWaitCursorCount == 0) {
            // SetCursor returns null when no cursor was shown before, in which case the arrow is
            // used.
            HCURSOR hRestore = m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursorA(nullptr, IDC_ARROW);
            ::SetCursor(hRestore);
            m_hcurWaitCursorRestore = nullptr;
        }
    } else if (m_nWaitCursorCount > 0) {
        ::SetCursor(hWait);
    }
}

// Each begin needs its own EndWaitCursor, since the count in the application decides when the
// hourglass goes. Without an application object the call does nothing.
void CCmdTarget::BeginWaitCursor() {
    if (CWinApp* pApp = AfxGetApp()) pApp->DoWaitCursor(1);
}
void CCmdTarget::EndWaitCursor() {
    if (CWinApp* pApp = AfxGetApp()) pApp->DoWaitCursor(-1);
}
void CCmdTarget::RestoreWaitCursor() {
    if (CWinApp* pApp = AfxGetApp()) pApp->DoWaitCursor(0);
}

// The constructor and the destructor form one begin and end pair, so the count stays balanced when
// a function returns early.
CWaitCursor::CWaitCursor() {
    if (CWinApp* pApp = AfxGetApp()) pApp->DoWaitCursor(1);
}
CWaitCursor::~CWaitCursor() {
    if (CWinApp* pApp = AfxGetApp()) pApp->DoWaitCursor(-1);
}
// For use inside a wait after something else has changed the cursor; the count is not touched, so
// the destructor still ends the wait correctly.
void CWaitCursor::Restore() {
    if (CWinApp* pApp = AfxGetApp()) pApp->DoWaitCursor(0);
}

// ---- help ------------------------------------------------------------------------------

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWnd* pMain = GetMainWnd();
    ::WinHelpA(pMain ? pMain->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) return;
    // Help is tied to the top-level window and not to the child that asked; the window itself
    // serves when no such parent is found.
    CWnd* pTop = GetTopLevelParent();
    ::WinHelpA(pTop ? pTop->m_hWnd : m_hWnd, pApp->m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }
void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }

// Returns the process's exit code, or -1 when no application object was constructed. ExitInstance
// is called once on either path: here after a failed start, and by Run itself after WM_QUIT.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) return -1;
    // A null instance keeps the handle the constructor took from AfxGetInstanceHandle.
    if (hInstance != nullptr) {
        AfxSetInstanceHandle(hInstance);
        pApp->m_hInstance = hInstance;
    }
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    // The second pass over the names, now allowed to read the string table; it comes before the
    // two init calls so that they see the final names.
    pApp->SetNamesFromModule(TRUE);
    if (!pApp->InitApplication() || !pApp->InitInstance()) {
        // A start that fails late may already have made its main window, so it is destroyed before
        // the application cleans up in ExitInstance.
        if (pApp->m_pMainWnd != nullptr) pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}

// ---- the loop ---------------------------------------------------------------

int CWinThread::Run() {
    // With CWinThread::OnIdle, call 0 updates the commands and returns TRUE, call 1 deletes
    // temporary wrappers and returns FALSE, and the loop then blocks in GetMessageA. A message
    // that IsIdleMessage accepts sets the count back to 0 and starts the next round.
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // PM_NOREMOVE leaves the message in the queue for PumpMessage, so looking for work never
        // loses any.
        while (bIdle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++)) bIdle = FALSE;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            // Tested before the next peek, which overwrites m_msgCur with the message that
            // follows.
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    // GetMessageA gives 0 for WM_QUIT, whose exit code stays in m_msgCur.wParam for ExitInstance
    // to return.
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
    // A message claimed here is neither translated nor dispatched, so a key used as a shortcut
    // makes no WM_CHAR and does not reach the focus window.
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

// Offers the message to its target window first and then to each parent up to the main window.
// Without a main window the walk goes on until there is no parent left.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* pMain = GetMainWnd();
    return CWnd::WalkPreTranslateTree(pMain ? pMain->m_hWnd : nullptr, pMsg);
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    // Repeated mouse moves at one place and the caret's blink do not restart
    // idle processing, or a program would update its commands forever.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A first WM_MOUSEMOVE at (10, 20) counts and is remembered; a second at the same point
        // does not. A WM_NCMOUSEMOVE there counts again, because the message differs.
        if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast) {
            return FALSE;
        }
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    // Painting is left out as well: idle updates may redraw controls, and their paint messages
    // would then start another round.
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* WM_SYSTIMER */;
}

// Work is split over two rounds: round 0 updates commands, and round 1 frees wrappers once the
// queue is still empty after that.
BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWnd* pMain = GetMainWnd();
        if (pMain != nullptr && pMain->m_hWnd != nullptr && ::IsWindowVisible(pMain->m_hWnd)) {
            // The main window is sent the message on its own, since SendMessageToDescendants
            // starts with its children.
            pMain->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            pMain->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
    } else if (lCount >= 1) {
        // A pointer to a temporary wrapper therefore must not be kept beyond the message that
        // obtained it.
        AfxDeleteTempMaps();
    }
    return lCount < 1;
}

int CWinThread::ExitInstance() {
    // Wrappers made since the last idle time (a window's destruction often
    // makes some) would otherwise outlive the thread.
    AfxDeleteTempMaps();
    // After Run the last message taken was WM_QUIT, so this is the value given to PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}

// ---- the application ------------------------------------------------------------

CWinApp::CWinApp(LPCSTR lpszAppName) {
    // The name is copied, and m_pszAppName points into the copy. Whoever assigns m_strAppName must
    // set m_pszAppName again, as the string may move its buffer.
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    g_pApp = this;
    // Needed before SetNamesFromModule, which asks for the file name of this module.
    m_hInstance = AfxGetInstanceHandle();
    SetNamesFromModule(FALSE);
}

CWinApp::~CWinApp() {
    // ExitInstance normally has done this and left null. A list still here belongs to an
    // application that never got there, and it is dropped without being written.
    delete m_pRecentFileList;
    if (m_hDialogBrush != nullptr) ::DeleteObject(m_hDialogBrush);
    // The two printer blocks belong to the application once DoPrintDialog or
    // GetPrinterDeviceDefaults has stored them.
    if (m_hDevMode != nullptr) ::GlobalFree(m_hDevMode);
    if (m_hDevNames != nullptr) ::GlobalFree(m_hDevNames);
    while (!m_templateList.IsEmpty()) delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
    if (g_pApp == this) g_pApp = nullptr;
}

// Called twice, from the constructor and from AfxWinMain. The executable name and help path are
// filled only while still null, so a value set in between stays. "C:\Tools\Paint.exe" gives the
// name "Paint" and the help file "C:\Tools\Paint.HLP".
void CWinApp::SetNamesFromModule(BOOL bFromResources) {
    char szPath[MAX_PATH] = "";
    DWORD nLen = ::GetModuleFileNameA(m_hInstance, szPath, MAX_PATH);
    // A length equal to the buffer size means the path was cut short; it is dropped, so that no
    // name is made from half a path.
    if (nLen == 0 || nLen >= MAX_PATH) szPath[0] = '\0';
    CString strPath(szPath);
    // When neither separator occurs this is -1, and Mid(0) below takes the whole string.
    int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    CString strFile = strPath.Mid(nSlash + 1);
    if (m_pszExeName == nullptr) {
        int nDot = strFile.ReverseFind('.');
        // A dot in first place does not start an extension, so ".tool" is kept whole.
        m_strExeName = nDot > 0 ? strFile.Left(nDot) : strFile;
        m_pszExeName = m_strExeName;
    }
    // A program built without a name takes its title string, or else the
    // executable's name: the message boxes' caption and the profile's name.
    // The string table is read only once the program runs, as the
    // application object is made before the program's resources may be.
    if (m_bDefaultAppName || m_pszAppName == nullptr) {
        CString strTitle;
        if (bFromResources && strTitle.LoadString(AFX_IDS_APP_TITLE)) {
            m_strAppName = strTitle;
        } else if (m_pszAppName == nullptr) {
            m_strAppName = m_pszExeName;
        }
        m_pszAppName = m_strAppName;
        // Marks the name as a default one, so the later call with bFromResources comes in here
        // again and may replace the executable's name with the title string.
        m_bDefaultAppName = TRUE;
    }
    if (m_pszHelpFilePath == nullptr && !strPath.IsEmpty()) {
        int nDot = strPath.ReverseFind('.');
        // Only a dot after the last separator counts: in "C:\v1.2\tool" the dot is at 5 and the
        // separator at 7, so the result is "C:\v1.2\tool.HLP".
        m_strHelpFilePath = (nDot > nSlash ? strPath.Left(nDot) : strPath) + ".HLP";
        m_pszHelpFilePath = m_strHelpFilePath;
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }

int CWinApp::ExitInstance() {
    if (m_pRecentFileList != nullptr) {
        // The list must be written before it is deleted. Both members handled here are set to null
        // afterwards, so the destructor does not free them again.
        m_pRecentFileList->WriteList();
        delete m_pRecentFileList;
        m_pRecentFileList = nullptr;
    }
    if (m_hDialogBrush != nullptr) {
        ::DeleteObject(m_hDialogBrush);
        m_hDialogBrush = nullptr;
    }
    return CWinThread::ExitInstance();
}

// The application owns the brush: the previous one is deleted here and the last one in
// ExitInstance or the destructor. The colours are kept beside it because a brush carries no text
// colour.
void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) {
    if (m_hDialogBrush != nullptr) ::DeleteObject(m_hDialogBrush);
    m_hDialogBrush = ::CreateSolidBrush(clrCtlBk);
    m_clrDialogBk = clrCtlBk;
    m_clrDialogText = clrCtlText;
}

// Zero means no list at all, and a second call changes nothing, so the first size given stays.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    if (nMaxMRU == 0 || m_pRecentFileList != nullptr) return;
    // Each entry needs a menu command of its own, so the list is never longer than the range of
    // ids kept for it.
    nMaxMRU = std::min<UINT>(nMaxMRU, ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1);
    m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

// Does nothing until LoadStdProfileSettings has made the list.
void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
    if (m_pRecentFileList != nullptr && lpszPathName != nullptr) m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    if (m_pRecentFileList == nullptr || nID < ID_FILE_MRU_FIRST || nID > ID_FILE_MRU_LAST) return FALSE;
    // The distance from the first id is the index: ID_FILE_MRU_FIRST + 2 opens the third entry.
    // Ids beyond the list and empty entries were not handled here, hence FALSE.
    int nIndex = static_cast<int>(nID - ID_FILE_MRU_FIRST);
    if (nIndex >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[nIndex].IsEmpty()) return FALSE;
    // A file that cannot be opened any more leaves the list.
    if (OpenDocumentFile((*m_pRecentFileList)[nIndex]) == nullptr) m_pRecentFileList->Remove(nIndex);
    // The command counts as handled even when the file could not be opened.
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
    if (m_pRecentFileList == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(pCmdUI);
}

void CWinApp::OnAppExit() {
    CWnd* pMain = GetMainWnd();
    // WM_CLOSE is sent instead of destroying the window, so its close handler may still refuse. If
    // it goes, CWnd::OnNcDestroy posts the quit message that ends Run.
    if (pMain != nullptr && pMain->m_hWnd != nullptr) pMain->SendMessage(WM_CLOSE);
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWinThread::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    // LoadIconA finds icons through their group resource, so the module is searched for
    // RT_GROUP_ICON and not RT_ICON.
    return ::LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_GROUP_ICON), MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

// Moves the profile from the INI file to the registry; null or an empty key moves it back. Values
// already written stay in the old store, so this belongs before the first profile access.
void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : "";
    m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strRegistryKey);
    m_pszProfileName = m_pszAppName;
}

namespace {

// The result may point into strStore, so the caller's string must live until the profile call is
// over. An application named "Paint" gets "Paint.INI"; Windows looks for a name without a path in
// its own directory.
LPCSTR ProfileFile(CWinApp& app, CString& strStore) {
    if (app.m_pszProfileName != nullptr) return app.m_pszProfileName;
    strStore = app.m_pszAppName ? app.m_pszAppName : "APP";
    strStore += ".INI";
    return strStore;
}

}  // namespace

// Key "Demo", profile "Paint" and section "View" open Software\Demo\Paint\View under the current
// user. The callers check m_pszRegistryKey first and close the key they get; null means it could
// not be opened.
HKEY CWinApp::OpenSectionKey(LPCSTR lpszSection, BOOL bCreate) {
    CString strKey;
    strKey.Format("Software\\%s\\%s\\%s", m_pszRegistryKey, m_pszProfileName ? m_pszProfileName : "", lpszSection);
    HKEY hKey = nullptr;
    // Reading only opens, so asking for a missing section leaves no empty key behind.
    LONG lResult = bCreate ? ::RegCreateKeyExA(HKEY_CURRENT_USER, strKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr)
                           : ::RegOpenKeyExA(HKEY_CURRENT_USER, strKey, 0, KEY_READ, &hKey);
    return lResult == ERROR_SUCCESS ? hKey : nullptr;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
    if (m_pszRegistryKey != nullptr) {
        HKEY hKey = OpenSectionKey(lpszSection, FALSE);
        if (hKey == nullptr) return static_cast<UINT>(nDefault);
        DWORD dwValue = 0;
        DWORD dwType = 0;
        DWORD dwCount = sizeof(dwValue);
        LONG lResult = ::RegQueryValueExA(hKey, lpszEntry, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwValue), &dwCount);
        ::RegCloseKey(hKey);
        // A value of another type, or one too long for four bytes, gives the default just as a
        // missing one does.
        return (lResult == ERROR_SUCCESS && dwType == REG_DWORD) ? dwValue : static_cast<UINT>(nDefault);
    }
    CString strFile;
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, ProfileFile(*this, strFile));
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
    if (m_pszRegistryKey != nullptr) {
        HKEY hKey = OpenSectionKey(lpszSection, TRUE);
        if (hKey == nullptr) return FALSE;
        DWORD dwValue = static_cast<DWORD>(nValue);
        LONG lResult = ::RegSetValueExA(hKey, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
        ::RegCloseKey(hKey);
        return lResult == ERROR_SUCCESS;
    }
    // Room for the longest case, "-2147483648", which takes 11 characters and the terminator.
    char szValue[16];
    wsprintfA(szValue, "%d", nValue);
    CString strFile;
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, szValue, ProfileFile(*this, strFile));
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
    if (m_pszRegistryKey != nullptr) {
        HKEY hKey = OpenSectionKey(lpszSection, FALSE);
        if (hKey == nullptr) return CString(lpszDefault);
        DWORD dwType = 0;
        DWORD dwCount = 0;
        CString strValue(lpszDefault);
        // The first query gives only type and size, and the second fetches the data into a buffer
        // made to measure.
        if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &dwType, nullptr, &dwCount) == ERROR_SUCCESS &&
            dwType == REG_SZ) {
            // The extra zero byte ends the text even when it was stored without a terminator.
            std::vector<BYTE> buf(dwCount + 1, 0);
            if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &dwType, buf.data(), &dwCount) == ERROR_SUCCESS) {
                strValue = reinterpret_cast<LPCSTR>(buf.data());
            }
        }
        ::RegCloseKey(hKey);
        return strValue;
    }
    CString strFile;
    LPCSTR lpszFile = ProfileFile(*this, strFile);
    std::vector<char> buf(256);
    for (;;) {
        DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buf.data(),
                                             static_cast<DWORD>(buf.size()), lpszFile);
        // A cut value comes back with length size - 1: 255 in a buffer of 256 fails this test, and
        // the buffer grows to 512 for another try.
        if (n + 1 < buf.size()) return CString(buf.data(), static_cast<int>(n));
        buf.resize(buf.size() * 2);
    }
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
    if (m_pszRegistryKey != nullptr) {
        // A null entry removes the whole section, as WritePrivateProfileStringA does for a file.
        // RegDeleteKeyA fails when the section has subkeys.
        if (lpszEntry == nullptr) {
            CString strKey;
            strKey.Format("Software\\%s\\%s\\%s", m_pszRegistryKey, m_pszProfileName ? m_pszProfileName : "", lpszSection);
            return ::RegDeleteKeyA(HKEY_CURRENT_USER, strKey) == ERROR_SUCCESS;
        }
        HKEY hKey = OpenSectionKey(lpszSection, TRUE);
        if (hKey == nullptr) return FALSE;
        LONG lResult;
        if (lpszValue == nullptr) {
            lResult = ::RegDeleteValueA(hKey, lpszEntry);
        } else {
            // The length of a REG_SZ value includes its terminator, hence the + 1.
            lResult = ::RegSetValueExA(hKey, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                       static_cast<DWORD>(std::strlen(lpszValue) + 1));
        }
        ::RegCloseKey(hKey);
        return lResult == ERROR_SUCCESS;
    }
    CString strFile;
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, ProfileFile(*this, strFile));
}

// On TRUE the caller owns *ppData and frees it with delete[]; on FALSE the results, if given, are
// null and 0.
BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
    if (ppData == nullptr || pBytes == nullptr) return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    if (m_pszRegistryKey != nullptr) {
        HKEY hKey = OpenSectionKey(lpszSection, FALSE);
        if (hKey == nullptr) return FALSE;
        DWORD dwType = 0;
        DWORD dwCount = 0;
        LONG lResult = ::RegQueryValueExA(hKey, lpszEntry, nullptr, &dwType, nullptr, &dwCount);
        // An empty value still gets a buffer of one byte, so TRUE comes with a non-null pointer
        // even when *pBytes is 0.
        if (lResult == ERROR_SUCCESS && dwType == REG_BINARY) {
            *ppData = new BYTE[dwCount ? dwCount : 1];
            lResult = ::RegQueryValueExA(hKey, lpszEntry, nullptr, &dwType, *ppData, &dwCount);
            *pBytes = dwCount;
        }
        ::RegCloseKey(hKey);
        // The value may change between the two queries, so the outcome of the second is checked
        // too and its buffer given back.
        if (lResult != ERROR_SUCCESS || dwType != REG_BINARY) {
            delete[] *ppData;
            *ppData = nullptr;
            *pBytes = 0;
            return FALSE;
        }
        return TRUE;
    }
    // In a profile file each byte is two letters 'A'..'P', low nibble first.
    CString strValue = GetProfileString(lpszSection, lpszEntry, nullptr);
    int nLen = strValue.GetLength();
    // A missing or empty entry and an odd number of letters all count as no data.
    if (nLen == 0 || (nLen % 2) != 0) return FALSE;
    *pBytes = static_cast<UINT>(nLen / 2);
    *ppData = new BYTE[*pBytes];
    for (UINT i = 0; i < *pBytes; ++i) {
        // "LE" is read as lo = 11 and hi = 4, which gives 11 + 64 = 75, or 0x4B.
        int lo = strValue[static_cast<int>(2 * i)] - 'A';
        int hi = strValue[static_cast<int>(2 * i + 1)] - 'A';
        // One letter outside 'A' to 'P' rejects the whole value; the buffer is freed so that the
        // caller gets no half-filled data.
        if (lo < 0 || lo > 15 || hi < 0 || hi > 15) {
            delete[] *ppData;
            *ppData = nullptr;
            *pBytes = 0;
            return FALSE;
        }
        (*ppData)[i] = static_cast<BYTE>(lo | (hi << 4));
    }
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes) {
    if (m_pszRegistryKey != nullptr) {
        HKEY hKey = OpenSectionKey(lpszSection, TRUE);
        if (hKey == nullptr) return FALSE;
        LONG lResult = ::RegSetValueExA(hKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
        ::RegCloseKey(hKey);
        return lResult == ERROR_SUCCESS;
    }
    CString strValue;
    for (UINT i = 0; i < nBytes; ++i) {
        // The low nibble goes first to match GetProfileBinary: 0x4B becomes 'L' (11) and then 'E'
        // (4).
        strValue += static_cast<char>('A' + (pData[i] & 0x0F));
        strValue += static_cast<char>('A' + (pData[i] >> 4));
    }
    return WriteProfileString(lpszSection, lpszEntry, strValue);
}

// The application takes the template over and its destructor deletes it, so it must come from new
// and be added only once. The first one added serves New and Open.
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate == nullptr) return;
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

// The first template opens the file whatever its extension; without templates the result is null.
CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
    POSITION pos = GetFirstDocTemplatePosition();
    return pos ? GetNextDocTemplate(pos)->OpenDocumentFile(lpszFileName) : nullptr;
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate) {
    CString strFilter;
    CString strDefExt;
    CString strFilterName;
    if (pTemplate != nullptr && pTemplate->GetDocString(strDefExt, CDocTemplate::filterExt) && !strDefExt.IsEmpty() &&
        pTemplate->GetDocString(strFilterName, CDocTemplate::filterName) && !strFilterName.IsEmpty()) {
        // Filter parts come in pairs of label and pattern: "Text Files" with ".txt" gives "Text
        // Files|*.txt|All Files (*.*)|*.*||".
        strFilter = strFilterName + "|*" + strDefExt + "|";
    }
    strFilter += "All Files (*.*)|*.*||";
    // The dialog wants its default extension without the dot, so ".txt" becomes "txt".
    if (!strDefExt.IsEmpty() && strDefExt[0] == '.') strDefExt = strDefExt.Mid(1);
    // OFN_OVERWRITEPROMPT matters only when saving, so it can be given for both kinds of dialog.
    CFileDialog dlgFile(bOpenFileDialog, strDefExt.IsEmpty() ? nullptr : static_cast<LPCSTR>(strDefExt), fileName,
                        lFlags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter, GetMainWnd());
    // Declared outside the if because m_ofn keeps only a pointer to the text, which must last
    // until DoModal returns.
    CString strTitle;
    if (nIDSTitle != 0 && strTitle.LoadString(nIDSTitle)) dlgFile.m_ofn.lpstrTitle = strTitle;
    // On cancel fileName keeps the name the caller proposed.
    if (dlgFile.DoModal() != IDOK) return FALSE;
    fileName = dlgFile.GetPathName();
    return TRUE;
}

void CWinApp::OnFileOpen() {
    POSITION pos = GetFirstDocTemplatePosition();
    CDocTemplate* pTemplate = pos ? GetNextDocTemplate(pos) : nullptr;
    CString strFile;
    if (!DoPromptFileName(strFile, 0, OFN_FILEMUSTEXIST, TRUE, pTemplate)) return;
    OpenDocumentFile(strFile);
}

// Lends the application's printer blocks to the dialog and takes over what comes back, so the
// caller must not free the handles left in pPD.
BOOL CWinApp::DoPrintDialog(PRINTDLGA* pPD) {
    pPD->hDevMode = m_hDevMode;
    pPD->hDevNames = m_hDevNames;
    BOOL bOK = ::PrintDlgA(pPD);
    // The dialog may have replaced the blocks it was given.
    if (bOK) {
        // An old block is freed only when a different handle came back; freeing an unchanged one
        // would leave the member pointing at released memory.
        if (m_hDevMode != nullptr && m_hDevMode != pPD->hDevMode) ::GlobalFree(m_hDevMode);
        if (m_hDevNames != nullptr && m_hDevNames != pPD->hDevNames) ::GlobalFree(m_hDevNames);
        m_hDevMode = pPD->hDevMode;
        m_hDevNames = pPD->hDevNames;
    }
    // Only the settings are kept, so a DC made by the dialog is deleted and callers find hDC null.
    if (pPD->hDC != nullptr) {
        ::DeleteDC(pPD->hDC);
        pPD->hDC = nullptr;
    }
    return bOK;
}

void CWinApp::OnFilePrintSetup() {
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof(pd);
    CWnd* pMain = GetMainWnd();
    pd.hwndOwner = pMain ? pMain->m_hWnd : nullptr;
    pd.Flags = PD_PRINTSETUP;
    DoPrintDialog(&pd);
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg) {
    if (pPrintDlg == nullptr) return FALSE;
    if (m_hDevNames == nullptr) {
        // PD_RETURNDEFAULT shows no dialog and requires both handles to be null, hence a fresh
        // zeroed structure instead of the caller's.
        PRINTDLGA pd = {};
        pd.lStructSize = sizeof(pd);
        pd.Flags = PD_RETURNDEFAULT;
        if (!::PrintDlgA(&pd)) return FALSE;
        m_hDevMode = pd.hDevMode;
        m_hDevNames = pd.hDevNames;
        if (pd.hDC != nullptr) ::DeleteDC(pd.hDC);
    }
    // The handles are lent: the application still owns them and frees them in its destructor.
    pPrintDlg->hDevMode = m_hDevMode;
    pPrintDlg->hDevNames = m_hDevNames;
    return m_hDevNames != nullptr;
}

void CWinApp::OnFileNew() {
    POSITION pos = GetFirstDocTemplatePosition();
    // A null path asks the template for a new document instead of opening a file.
    if (pos) GetNextDocTemplate(pos)->OpenDocumentFile(nullptr);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    // GetNextDocTemplate moves pos forward itself, so the loop has no step of its own.
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}
