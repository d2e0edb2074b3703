// Stand-in for the parts of the session layer that are not in the tree yet:
// the frame's calls answer as a session without a connection would. The
// functions of the session layer's connection work are compiled only while
// its headers are missing; the rest are weak, so that their owners'
// definitions take their place as they land.
#include "../session_calls.h"

#include <platform/win32.h>

#include <cstring>
#include <string>

// The emulation core's (its header names emulations as the settings do).
void EMINIT_DeleteEmulator();

// Weak, so that their owners' definitions take their place.
#define TV_WEAK __attribute__((weak))

#ifndef TN_SESSION_LAYER
TV_WEAK int TN_BindSessionNameServer() { return 1; }
TV_WEAK void TN_ReleaseSessionNameServer() {}

TV_WEAK TNSESSION* TNINIT_CreateSession(HINSTANCE instance) {
    TNSESSION* session = TNINIT_AllocSession(instance);
    if (session == nullptr) return nullptr;
    TN_SetSession(session);
    PORTING_InitAppName(instance);
    return session;
}

// Reads "-F file" and a host name with an optional port; a host asks for a
// connection at once.
TV_WEAK int TNINIT_StartSession(HWND, TNSESSION*, const char* commandLine) {
    if (commandLine == nullptr) return 0;
    std::string line = commandLine;
    std::string host;
    size_t pos = 0;
    auto next = [&]() {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        size_t start = pos;
        while (pos < line.size() && line[pos] != ' ') ++pos;
        return line.substr(start, pos - start);
    };
    for (std::string word = next(); !word.empty(); word = next()) {
        if (word == "-F" || word == "-f") {
            std::string file = next();
            if (!file.empty()) PORTING_SetTextDirect(1, file.c_str());
        } else if (word == "-S" || word == "-s" || word == "-E" || word == "-e") {
            next();
        } else if (word[0] != '-' && host.empty()) {
            host = word;
            PORTING_SetTextDirect(2, host.c_str());
        }
    }
    return host.empty() ? 0 : 1;
}

TV_WEAK int TNRLOGIN_SetInstance(HINSTANCE) { return 1; }

TV_WEAK int TN_RegisterSessionName(HWND, char* name) {
    if (name != nullptr && name[0] == '\0') std::strcpy(name, "AA");
    return 0;
}

TV_WEAK void TN_SetWindowTitle(HWND window, const char* title) {
    SetWindowTextA(window, title != nullptr && title[0] != '\0' ? title : "Telnet");
}

TV_WEAK LRESULT TN_OnConnectionMessage(HWND, WPARAM, LPARAM) { return 0; }
TV_WEAK int TN_OnIdleWork(HWND) {
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_DATAWAITING);
    return 1;
}
TV_WEAK int TN_QueryClose(HWND) { return 1; }
TV_WEAK void TN_OnDestroy(HWND frame) {
    PREFERIO_SaveWindowState(frame);
    EMINIT_DeleteEmulator();
    TNSESSION* session = TN_GetSession();
    TN_SetSession(nullptr);
    if (session != nullptr) TNINIT_FreeSession(session);
    PostQuitMessage(0);
}
TV_WEAK HICON TN_OnQueryDragIcon(HWND) { return nullptr; }
TV_WEAK void TN_OnDrawClipboard(HWND) {}
TV_WEAK void TN_OnChangeCbChain(HWND, HWND, HWND) {}
TV_WEAK LRESULT TN_OnClientAttach(HWND, HWND, WORD) { return 0; }
TV_WEAK int TN_Connect(HWND, LPARAM) { return 0; }
TV_WEAK int TN_Disconnect(HWND, int, int) { return 0; }
TV_WEAK void TN_Hangup(HWND) {}
TV_WEAK void TN_SendAYT(HWND) {}
TV_WEAK void TN_SendBreak(HWND) {}
TV_WEAK void TN_PauseIO(HWND, int) {}
TV_WEAK void TN_ListenForConnection(HWND) {}
TV_WEAK void TN_StopListening(HWND) {}
TV_WEAK void TN_UpdateStatusMessage(HWND) {}
TV_WEAK int TN_AskOkCancel(HWND, UINT, UINT) { return 0; }
TV_WEAK int TN_CaptureControl(HWND, int, int, const char*, int) { return 0; }
TV_WEAK void TN_ApplyLogFlags(HWND) {}
TV_WEAK void TNDEBUG_StartTrace(HWND, const char*) {}
TV_WEAK int TNPLAYER_PlayLog(HWND) { return 0; }
TV_WEAK void TNDEBUG_StopTrace(HWND) {}
TV_WEAK int TN_SendToHost(HWND, const BYTE*, int) { return 0; }
#endif  // TN_SESSION_LAYER

TV_WEAK void TN_OnCommNotify(HWND, WPARAM, LPARAM) {}
TV_WEAK void TN_OnDropFiles(HWND, HDROP) {}
TV_WEAK void TN_OnSysColorChange(HWND) {}
TV_WEAK BOOL TN_OnSetCursor(HWND, HWND, UINT, UINT) { return FALSE; }
TV_WEAK LRESULT TN_OnTransferRequest(HWND, WPARAM, LPARAM) { return 0; }
TV_WEAK LRESULT TN_OnRecorderEvent(HWND, WPARAM, LPARAM) { return 0; }
TV_WEAK void TN_OnSerialPollTimer(HWND, UINT) {}

TV_WEAK void TN_SendModemString(HWND) {}
#if !__has_include("tncfg.h")
TV_WEAK void TNCFG_SaveConfiguration(HWND) {}
TV_WEAK int TNCFG_SaveConfigurationAs(HWND, int) { return 0; }
#endif
