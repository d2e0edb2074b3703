// Start-up, the engine's modeless dialog in the loop, and exit.
#include "htapp.h"

#include "engine.h"
#include "fram.h"
#include "hostterm.h"
#include "resource.h"
#include "velmar.h"

#include <platform/com.h>

// Exit is the framework's (it closes the main frame); every other command
// belongs to the engine.
BEGIN_MESSAGE_MAP(CVelmarApp, CWinApp)
    ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
END_MESSAGE_MAP()

BOOL CVelmarApp::InitInstance() {
    const char* line = m_lpCmdLine != nullptr ? m_lpCmdLine : "";
    HT_State().embedded = HT_IsEmbeddedLine(line);
    if (HT_Build().initialisesCom) {
        if (FAILED(::CoInitialize(nullptr))) return FALSE;
        m_bComInitialised = true;
    }
    Enable3dControls();
    LoadStdProfileSettings(0);
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CVelmarDoc), RUNTIME_CLASS(CFram),
                                          RUNTIME_CLASS(CVelmarView)));
    // The command line is the engine's: it is not parsed into file names.
    CCommandLineInfo cmdInfo;
    if (HT_HasMinimiseSwitch(line)) m_nCmdShow = SW_MINIMIZE;
    return ProcessShellCommand(cmdInfo);
}

int CVelmarApp::ExitInstance() {
    if (m_bComInitialised) ::CoUninitialize();
    m_bComInitialised = false;
    return CWinApp::ExitInstance();
}

BOOL CVelmarApp::PreTranslateMessage(MSG* pMsg) {
    CFram* frame = HT_State().frame;
    if (frame != nullptr && frame->m_pEngine != nullptr) {
        HWND dialog = HT_ModelessDialog(*frame->m_pEngine);
        if (dialog != nullptr && ::IsWindow(dialog) && ::IsDialogMessageA(dialog, pMsg)) return TRUE;
    }
    return CWinApp::PreTranslateMessage(pMsg);
}
