// The program's state that the interpreters and the code-page set-up use,
// for their tests, fuzz target and benchmark: these link the interpreters
// and a recording formatter without the rest of the program (whose own
// formatter would stand beside the recording one).
#include "hostprint.h"

#include <cstring>

HINSTANCE g_instance = nullptr;
HWND g_mainDlg = nullptr;
PRT_SESSION* g_session = nullptr;
PRT_SETTINGS g_settings;
PRT_MAINSTATE g_main;
int g_newShell = 1;
int g_closedJobs = 0;

std::string PRT_String(UINT id) {
    char buf[512];
    int n = LoadStringA(g_instance ? g_instance : GetModuleHandleA(nullptr), id, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

PRT_SESSION* PRT_AllocSession() {
    delete g_session;
    g_session = new PRT_SESSION{};
    return g_session;
}

void PRT_FreeSession() {
    delete g_session;
    g_session = nullptr;
}

// The settings the interpreters read, as a new configuration has them; the
// page buffer stays.
void PRT_DefaultConfig() {
    PRT_PAGEBUFFER* page = g_settings.pageBuffer;
    std::memset(&g_settings, 0, sizeof g_settings);
    g_settings.pageBuffer = page;
    g_settings.maxPresPos = 132;
    g_settings.maxPresLine = 66;
    g_settings.newLine = 2;
}

void PRT_ClosePrintJob(int endOfJob) { g_closedJobs += endOfJob ? 1 : 0; }
