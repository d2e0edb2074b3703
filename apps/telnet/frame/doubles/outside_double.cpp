// Stand-ins for what the frame reaches beyond the session layer until those
// pieces are in the tree: the emulator and its printer, the messaging and
// internet-links libraries, the sender of a message and the version report.
// Drop each as its owner lands.
#include "../tnapp.h"
#include "../session_calls.h"

#include <platform/win32.h>

namespace {
bool gOffLine = false;
}

void TNAPP_ApplyWindowSettings() {}
void TNAPP_CopyScrollMode() {}
void TNAPP_RegisterClient(HWND) {}
void TNAPP_UnRegisterClient(HWND) {}
LRESULT TNAPP_OfferToZephlo(CWnd*, DWORD, UINT, WPARAM, LPARAM, BOOL* handled) {
    *handled = FALSE;
    return 0;
}
void TNAPP_ReleaseZephlo(DWORD) {}
// Until the platform tells a message's sender, every message counts as this
// process's own.
bool TNAPP_FromThisProcess() { return true; }
bool TNAPP_IsLoadedModule(HMODULE module) {
    if (module == nullptr) return false;
    char path[MAX_PATH];
    return ::GetModuleFileNameA(module, path, sizeof path) != 0;
}
void TNAPP_ReportSystemInfo(HWND, HMODULE, LPARAM) {}
void TNAPP_SetOffLine(bool off) { gOffLine = off; }
bool TNAPP_IsOffLine() { return gOffLine; }
bool TNAPP_EmulatorExists() { return false; }
int TNAPP_PrinterJobKind() { return -1; }
int TNAPP_HistoryLines() { return 0; }
void TNAPP_RescanBlink() {}
void TNAPP_RetryWrite(HWND, TNSESSION*) {}
DWORD TNAPP_TelnetConnectionId() { return 0; }
int TNAPP_ViewRows() { return 24; }
int TNAPP_ViewColumns() { return 80; }
