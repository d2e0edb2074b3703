// ctlsetup5250: registers the outside 5250 control and says whether that
// worked. "-h" or "/h" (any second character 'h' or 'H') is quiet: a
// registration that worked ends the program at once. The exit code tells
// the installer too: 0 after success, 1 after any failure.
#include <platform/present.h>

#include "ocxsetupdlg.h"

namespace {

class COcxSetupApp : public CWinApp {
public:
    BOOL InitInstance() override {
        Enable3dControls();
        const char* line = m_lpCmdLine != nullptr ? m_lpCmdLine : "";
        const BOOL quiet = line[0] != '\0' && (line[1] == 'h' || line[1] == 'H');
        COcxSetupDlg dlg(quiet);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        m_exitCode = dlg.GetOutcome() == COcxSetupDlg::Outcome::Succeeded ? 0 : 1;
        // The dialog was the whole program: no message loop follows.
        return FALSE;
    }
    int ExitInstance() override {
        CWinApp::ExitInstance();
        return m_exitCode;
    }

private:
    int m_exitCode = 1;
};

COcxSetupApp theApp;

// What follows the program's name on its command line, as WinMain gets it.
LPSTR ArgumentsOf(LPSTR line) {
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

}  // namespace

int main() {
    platform::present::Start();
    const int code = AfxWinMain(::GetModuleHandleA(nullptr), nullptr, ArgumentsOf(::GetCommandLineA()), SW_SHOWNORMAL);
    platform::present::Stop();
    return code;
}
