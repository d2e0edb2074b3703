// Start-up and shut-down of the Telnet program and the idle work that keeps
// a connection moving while the user does nothing.
#include "tnapp.h"

#include "aboutdlg.h"

#include "mainfrm.h"
#include "resource.h"
#include "session_calls.h"
#include "view/dbcs.h"

#include <platform/internal/user_internal.h>
#include <platform/win32.h>
#include <tvipc.h>

// The terminal view's.
int TNFONT_RemovePrivateFonts();

#include <cstring>
#include <string>

namespace {
HINSTANCE gInstance = nullptr;
std::string gCommandLine;
BOOL gSmartButtons = FALSE;
// Holds a meaningful tick count only while gDeferring is true.
DWORD gDeferralStart = 0;
bool gDeferring = false;

// The command line's words, split at blanks; double quotes group.
std::string NextWord(const char*& p) {
    while (*p == ' ' || *p == '\t') ++p;
    // Quotes are dropped but keep blanks inside the word: -S "my file" gives -S, then my file. The
    // pointer moves past each word, and callers take an empty word as the end of the line.
    std::string word;
    bool quoted = false;
    while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
        if (*p == '"') {
            quoted = !quoted;
        } else {
            word.push_back(*p);
        }
        ++p;
    }
    return word;
}
}  // namespace

IMPLEMENT_DYNCREATE(CTelDoc, CDocument)

BEGIN_MESSAGE_MAP(CTnApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

bool TNAPP_HasMinimiseSwitch(const char* commandLine) {
    if (commandLine == nullptr) return false;
    const char* p = commandLine;
    for (std::string word = NextWord(p); !word.empty(); word = NextWord(p)) {
        if (word == "-i" || word == "-I") return true;
    }
    return false;
}

bool TNAPP_CommandLineNamesScript(const char* commandLine) {
    if (commandLine == nullptr) return false;
    const char* p = commandLine;
    for (std::string word = NextWord(p); !word.empty(); word = NextWord(p)) {
        // The second NextWord call looks at what follows the switch, so a trailing -S with nothing
        // after it names no script.
        if (word == "-S" || word == "-s") return !NextWord(p).empty();
    }
    return false;
}

HINSTANCE TNAPP_GetInstance() { return gInstance; }
void TNAPP_SetInstance(HINSTANCE instance) { gInstance = instance; }
// The pointer belongs to gCommandLine and holds only until the next TNAPP_SetCommandLine.
const char* TNAPP_CommandLine() { return gCommandLine.c_str(); }
void TNAPP_SetCommandLine(const char* commandLine) { gCommandLine = commandLine != nullptr ? commandLine : ""; }
BOOL TNAPP_SmartButtons() { return gSmartButtons; }
void TNAPP_SetSmartButtons(BOOL on) { gSmartButtons = on; }

void TNAPP_InstallFolder(char* buffer, int size) {
    // An empty buffer is the sign that the registry gave no folder, which is why it is cleared
    // here and again after a failed or wrongly typed query.
    buffer[0] = '\0';
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, length = static_cast<DWORD>(size);
        if (::RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length) !=
                ERROR_SUCCESS ||
            type != REG_SZ) {
            buffer[0] = '\0';
        }
        ::RegCloseKey(key);
    }
    if (buffer[0] == '\0') {
        char path[MAX_PATH];
        // Fallback: the program's own path cut back to its last separator, so C:\TN\telnet.exe
        // gives C:\TN\. If the call returns 0, the path ends up empty.
        DWORD n = ::GetModuleFileNameA(gInstance, path, sizeof path);
        while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/') --n;
        path[n] = '\0';
        lstrcpynA(buffer, path, size);
    }
    int length = lstrlenA(buffer);
    // Adding the backslash takes two places, one for it and one for the terminator: a path of
    // length 10 needs a size of at least 12. With less room the path stays as it is.
    if (length > 0 && buffer[length - 1] != '\\' && buffer[length - 1] != '/' && length + 1 < size) {
        buffer[length] = '\\';
        buffer[length + 1] = '\0';
    }
}

// Other programs reach the frame through the messaging library.
void TNAPP_RegisterClient(HWND frame) { RegisterClient(frame); }
void TNAPP_UnRegisterClient(HWND frame) { UnRegisterClient(frame); }

DWORD TNAPP_TelnetConnectionId() {
#ifdef TN_SESSION_LAYER
    return TN_ConnectionId();
#else
    return 0;
#endif
}

bool TNAPP_FromThisProcess() { return platform::user::MessageSenderProcessId() == 0; }

bool TNAPP_IsLoadedModule(HMODULE module) {
    // Null must be turned away first, because GetModuleFileNameA takes it to mean the running
    // program and would succeed.
    if (module == nullptr) return false;
    char path[MAX_PATH];
    return ::GetModuleFileNameA(module, path, sizeof path) != 0;
}

// The first call after a reset only starts the clock and returns false; later calls compare
// against that start. Once 100 ms have passed it keeps returning true until TNAPP_DeferralReset.
// The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x54 is 0x64,
// or 100 ms.
bool TNAPP_DeferralExpired() {
    const DWORD now = ::GetTickCount();
    if (!gDeferring) {
        gDeferring = true;
        gDeferralStart = now;
        return false;
    }
    return now - gDeferralStart >= 100;
}

void TNAPP_DeferralReset() { gDeferring = false; }

// ---- the application ------------------------------------------------------

BOOL CTnApp::InitApplication() {
    BOOL result = CWinApp::InitApplication();
    TNRLOGIN_SetInstance(m_hInstance);
    return result;
}

// The instance, session, double-byte state and command line are all set before OnFileNew makes the
// frame. Returning FALSE at any step ends the start-up.
BOOL CTnApp::InitInstance() {
    if (!TN_BindSessionNameServer()) return FALSE;
    TNAPP_SetInstance(m_hInstance);
    TNSESSION* session = TNINIT_CreateSession(m_hInstance);
    if (session == nullptr) return FALSE;
    TN_SetSession(session);
    // The double-byte state, from the system as it is now (whatever an
    // earlier first use made).
    DBCS_Init();
    TNAPP_SetCommandLine(m_lpCmdLine);
    if (!CWinApp::InitInstance()) return FALSE;
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTelDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CPSMgr)));
    // The requested show state is set aside so that OnFileNew runs with SW_HIDE; the frame is
    // shown below, once it is known to exist.
    const int show = m_nCmdShow;
    m_nCmdShow = SW_HIDE;
    OnFileNew();
    // A frame that could not be made (its creation failed or it closed
    // itself at once) ends the program without a message.
    if (m_pMainWnd == nullptr || !::IsWindow(m_pMainWnd->m_hWnd)) return FALSE;
    m_pMainWnd->ShowWindow(TNAPP_HasMinimiseSwitch(m_lpCmdLine) ? SW_MINIMIZE : show);
    // SW_SHOW keeps the current size and position, so a minimised frame stays minimised, while one
    // started with SW_HIDE becomes visible.
    m_pMainWnd->ShowWindow(SW_SHOW);
    // The bars take their room only once the frame shows them.
    static_cast<CFrameWnd*>(m_pMainWnd)->RecalcLayout(TRUE);
    TN_SessionFlags(m_pMainWnd->m_hWnd, TNSF_CLEAR, 0x80000);
    TN_SetWindowTitle(m_pMainWnd->m_hWnd, nullptr);
    return TRUE;
}

int CTnApp::ExitInstance() {
    // These releases run before the base class finishes, and its result is the exit code. The name
    // server released here was bound at the start of InitInstance.
    MAINFRM_ReleaseCustMenu();
    TNFONT_RemovePrivateFonts();
    TN_ReleaseSessionNameServer();
    return CWinApp::ExitInstance();
}

BOOL CTnApp::OnIdle(LONG lCount) {
    BOOL more = CWinApp::OnIdle(lCount);
    // Called into a variable of its own so that the || below cannot skip it when the base class
    // already wants more idle time.
    int mine = TN_OnIdle(lCount);
    CMainFrame* frame = MAINFRM_GetFrame();
    if (frame != nullptr && frame->m_bIdleRescan && TNAPP_EmulatorExists()) TNAPP_RescanBlink();
    return more || mine;
}

void CTnApp::OnAppAbout() { ABOUT_ShowAboutBox(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, 7, 0); }

int TN_OnIdle(LONG) {
    TNSESSION* session = TN_GetSession();
    if (session == nullptr) return 0;
    // The work is posted, not done here, so it runs from the message loop. This branch alone does
    // not ask for another idle call.
    if (PORTING_GetInt(38) == 2 && (session->state & TNS_DATAWAITING) != 0) {
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_TN_IDLEWORK);
    }
    if ((session->state & TNS_SENDBLOCKED) != 0) {
        TN_PollConnection(session->mainWindow);
        // A nonzero result asks for more idle calls, so a blocked send is polled again until its
        // flag clears.
        return 1;
    }
    return 0;
}

#ifndef TN_SESSION_LAYER
// The session layer retries held data itself once its connection work is in.
void TN_PollConnection(HWND window) {
    TNSESSION* session = TN_GetSession();
    // A retry needs a session that is both connected and send-blocked, with bit 0x400000 clear;
    // otherwise the call does nothing.
    if (session == nullptr || (session->state & 0x400000) != 0) return;
    if ((session->state & TNS_SENDBLOCKED) == 0 || (session->state & TNS_CONNECTED) == 0) return;
    TNAPP_RetryWrite(window, session);
}
#endif

BOOL TN_PumpMessage() {
    CWinApp* app = AfxGetApp();
    // FALSE covers both a missing application object and PumpMessage's own signal to quit.
    return app != nullptr ? app->PumpMessage() : FALSE;
}
