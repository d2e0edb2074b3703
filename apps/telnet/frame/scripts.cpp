// Scripts, the recorder and the programs the menus start.
#include "scripts.h"

#include "mainfrm.h"
#include "menuedit.h"
#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"
#include "toolbar.h"
#include "ttvru.h"

#include "tnframe.h"

#include <platform/win32.h>
#include <tvcore32.h>
#include <tvtoolbox.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Serves the frame's script commands: it runs or debugs scripts through the recorder library,
// switches recording on and off, and starts the editor, the session manager and the diagnose tool.
// MAINFRM_ScriptCommand takes the menu ids, finds a script name or a command line, and passes it
// to MAINFRM_RunScript or Run. Library calls go through the gRecorder pointers, which
// PTRSDEFS_BindRecorder has to bind first and which are tested for null before use. The session's
// `recording` flag decides whether the record command starts or stops; StartRecording and
// StopRecording keep flag, button and menu in step.
constexpr int kBitmapStart = 26;
constexpr int kBitmapStop = 65;
constexpr int kBitmapPause = 54;
constexpr int kBitmapResume = 64;

char gScriptBuffer[256];

int IdleOnce() {
    if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
    return 0;
}

std::string SectionText(const char* section, const char* key, const char* fallback) {
    char buffer[256] = "";
    PREFERIO_GetProfileString(section, key, fallback, buffer, sizeof buffer);
    return buffer;
}

// The programs the configuration file names.
std::string EditorProgram() { return SectionText("Script", "ScriptEditor", "TVVBAEDIT.EXE"); }
std::string ManagerProgram() { return SectionText("Tools", "Manager", "TVSESSMGR.EXE"); }
std::string DiagnoseProgram() { return SectionText("Tools", "DiagnoseTool", "PING.EXE"); }

// An empty list means nothing is to run; MAINFRM_DiagnoseCommand answers a refused host that way,
// so the command then ends silently. Each argument has to be a word of its own, because the
// quoting works on whole words.
void Run(const std::vector<std::string>& words) {
    if (words.empty()) return;
    ::WinExec(TN_QuoteCommandLine(words).c_str(), SW_SHOW);
}

bool AskScript(HWND window, char* file, int size, bool vba) {
    file[0] = '\0';
    return ::TVGetOpenFileName(window, file, size, nullptr, TNAPP_GetInstance(), 11112, vba ? 11117 : 11113,
                               vba ? 11118 : 11114) != 0;
}

bool Recording() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr && s->recording != 0;
}

DWORD Recorder() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->recorder : 0;
}

// Without a custom toolbar that has a window this does nothing, so recording does not depend on
// the bar. The button is replaced under its own id, so its command stays the same.
void ReplaceButton(CMainFrame* frame, UINT id, int bitmap, UINT text) {
    if (frame->m_bCustomToolBar && frame->m_wndCustToolBar.m_hWnd != nullptr) {
        frame->m_wndCustToolBar.Replace(id, id, static_cast<UINT>(bitmap), text, text, TNAPP_GetInstance(), 4, nullptr,
                                        1);
    }
}

bool IsHostNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Checks characters, not structure: at least one colon, otherwise hex digits, colons and dots. The
// dot admits the mixed form with an IPv4 tail. A plain dotted IPv4 address has no colon, gives
// false here and passes later as a host name; a zone suffix fails at its percent sign.
bool IsIpv6Literal(const std::string& host) {
    if (host.find(':') == std::string::npos) return false;
    for (char c : host) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
}

}  // namespace

bool MAINFRM_IsPlainHost(const char* host) {
    if (host == nullptr) return false;
    const std::string h = host;
    if (h.empty() || h.size() > 255) return false;
    // Has to precede the name rules, since IsHostNameChar refuses the colon.
    if (IsIpv6Literal(h)) return true;
    // A leading dash would be taken for an option of the tool.
    if (h.front() == '-' || h.front() == '.') return false;
    for (char c : h) {
        if (!IsHostNameChar(c)) return false;
    }
    return true;
}

std::vector<std::string> MAINFRM_DiagnoseCommand(const char* tool, const char* host) {
    if (tool == nullptr || tool[0] == '\0' || !MAINFRM_IsPlainHost(host)) return {};
    return {tool, host};
}

// Mode 2 gives `-mvba`, 1 gives `-mvs`, 3 gives `-msimp`, and any other value a bare `-m`. Without
// a script the editor is started alone, with no mode word.
std::vector<std::string> MAINFRM_EditorCommand(const char* editor, int recMode, const char* script) {
    if (editor == nullptr || editor[0] == '\0') return {};
    if (script == nullptr) return {editor};
    const char* word = recMode == 2 ? "vba" : recMode == 1 ? "vs" : recMode == 3 ? "simp" : "";
    return {editor, std::string("-m") + word, script};
}

// A picked file joins the recent list; a named one must exist and is not added here. The name is
// copied to `path` before anything else, so clearing TN_StartScript() at the end cannot affect it.
void MAINFRM_RunScript(HWND window, const char* file) {
    char path[MAX_PATH] = "";
    if (file == nullptr || file[0] == '\0') {
        if (!AskScript(window, path, 256, true)) return;
        TTVRU_Add(path);
        TTVRU_BuildMenu(nullptr);
    } else {
        lstrcpynA(path, file, sizeof path);
        if (!::TV_IsFileExistsEx(TNAPP_GetInstance(), path, TRUE)) return;
    }
    // A running recording is ended before the script starts. That branch skips binding, because
    // StartRecording can only have set the flag with the recorder already bound.
    if (Recording()) {
        if (CMainFrame* frame = MAINFRM_GetFrame()) frame->StopRecording();
    } else if (!PTRSDEFS_BindRecorder(window)) {
        return;
    }
    if (gRecorder.REC_InitVBA == nullptr || !gRecorder.REC_InitVBA(window, IdleOnce)) return;
    // The user comes from the connection's host when there is one, otherwise from setting 17.
    // REC_SetCmdLine has to be called before the script is started below.
    if (TN_ScriptGetsCredentials() && gRecorder.REC_SetCmdLine != nullptr) {
        const TNSESSION* s = TN_GetSession();
        const char* user = s != nullptr && s->connection != nullptr && s->connection->host != nullptr
                               ? s->connection->host->user
                               : PORTING_SettingText(17);
        gRecorder.REC_SetCmdLine(user != nullptr ? user : "", PORTING_SettingText(18));
    }
    const char* shortName = TN_SessionShortName();
    if (PORTING_GetInt(64) == 2) {
        if (gRecorder.REC_DebugVBAScript) gRecorder.REC_DebugVBAScript(window, path, "TELNET", shortName);
    } else if (gRecorder.REC_RunVBAScript) {
        gRecorder.REC_RunVBAScript(window, path, "TELNET", shortName);
    }
    TN_StartScript()[0] = '\0';
}

void CMainFrame::StartRecording() {
    TNSESSION* s = TN_GetSession();
    if (s == nullptr || gRecorder.REC_Start == nullptr) return;
    // A refused start leaves button and menu in their idle state, as they are changed only after
    // this point.
    if (!gRecorder.REC_Start(s->recorder, nullptr)) {
        s->recording = 0;
        return;
    }
    ReplaceButton(this, IDM_RECORD, kBitmapStop, 8064);
    MAINFRM_SetMenuItem(IDM_RECORD, IDM_RECORD, 7865);
    // Both items are removed before they are added, so a repeated start cannot leave them in the
    // menu twice.
    MAINFRM_RemoveMenuItems(IDM_RECORD_PAUSE, 0, 1);
    MAINFRM_RemoveMenuItems(IDM_INSERT_WAIT, 0, 1);
    MAINFRM_AddMenuItem(IDM_RECORD_PAUSE, 7866, "", IDM_RECORD, 0);
    MAINFRM_AddMenuItem(IDM_INSERT_WAIT, 7867, "", IDM_RECORD, 0);
    if (gRecorder.REC_InitTelnet) gRecorder.REC_InitTelnet(s->recorder, m_hWnd);
    s->recording = 1;
    if (gRecorder.REC_GetFileName) gRecorder.REC_GetFileName(s->recorder, s->recordingFile, sizeof s->recordingFile);
}

void CMainFrame::StopRecording() {
    TNSESSION* s = TN_GetSession();
    if (s == nullptr) return;
    if (gRecorder.REC_Stop) gRecorder.REC_Stop(s->recorder);
    ReplaceButton(this, IDM_RECORD, kBitmapStart, 8025);
    MAINFRM_SetMenuItem(IDM_RECORD, IDM_RECORD, IDS_START_RECORDING);
    MAINFRM_RemoveMenuItems(IDM_RECORD_PAUSE, 0, 1);
    MAINFRM_RemoveMenuItems(IDM_INSERT_WAIT, 0, 1);
    s->recording = 0;
}

// Code 0 passes on the message being handled and then calls REC_KbLock with 0; code 1 calls it
// with 1. Other codes do nothing.
void MAINFRM_RecorderKeyboard(int code) {
    if (code == 0) {
        const MSG* msg = AfxGetCurrentMessage();
        if (gRecorder.REC_OnKbMsg && msg != nullptr) {
            gRecorder.REC_OnKbMsg(Recorder(), msg->message, msg->wParam, msg->lParam);
        }
        if (gRecorder.REC_KbLock) gRecorder.REC_KbLock(Recorder(), 0);
    } else if (code == 1) {
        if (gRecorder.REC_KbLock) gRecorder.REC_KbLock(Recorder(), 1);
    }
}

bool MAINFRM_ScriptCommand(CMainFrame* frame, UINT id) {
    HWND w = frame->m_hWnd;
    if (id >= IDM_SCRIPT_MRU_FIRST && id <= IDM_SCRIPT_MRU_LAST) {
        const int n = static_cast<int>(id - IDM_SCRIPT_MRU_FIRST);
        // The id's offset is the list position: 321 - 319 = 2, the third entry. An id past the end
        // of the list still counts as handled.
        if (n < TTVRU_Count() && TTVRU_GetName(TN_StartScript(), 260, n)) {
            lstrcpynA(gScriptBuffer, TN_StartScript(), sizeof gScriptBuffer);
            MAINFRM_RunScript(w, gScriptBuffer);
        }
        return true;
    }
    switch (id) {
    case IDM_SCRIPT_EXECUTE:
        if (TN_StartScript()[0] != '\0') {
            lstrcpynA(gScriptBuffer, TN_StartScript(), sizeof gScriptBuffer);
            MAINFRM_RunScript(w, gScriptBuffer);
            // MAINFRM_RunScript clears the name only when it gets to its end; clearing it here
            // covers its early returns, so the next Execute asks for a file. The credentials flag
            // must outlast the call, which reads it, and is then reset so that it serves one run.
            TN_StartScript()[0] = '\0';
            TN_ScriptGetsCredentials() = 0;
        } else {
            MAINFRM_RunScript(w, nullptr);
        }
        return true;
    case IDM_SCRIPT_NEW:
    case IDM_SCRIPT_MODIFY: {
        const int mode = static_cast<int>(PORTING_GetInt(62));
        char editor[MAX_PATH] = "";
        lstrcpynA(editor, EditorProgram().c_str(), sizeof editor);
        if (!::TV_IsFileExistsEx(TNAPP_GetInstance(), editor, TRUE)) return true;
        if (id == IDM_SCRIPT_NEW) {
            Run(MAINFRM_EditorCommand(editor, mode, nullptr));
            return true;
        }
        char script[MAX_PATH] = "";
        if (!AskScript(w, script, 256, mode == 2)) return true;
        // The mode is read again because the file dialog ran in between; the editor gets the value
        // that holds now.
        Run(MAINFRM_EditorCommand(editor, static_cast<int>(PORTING_GetInt(62)), script));
        TTVRU_Add(script);
        TTVRU_BuildMenu(nullptr);
        return true;
    }
    case IDM_RECORD:
        if (Recording()) {
            frame->StopRecording();
        } else if (PTRSDEFS_BindRecorder(w)) {
            if (gRecorder.REC_IsPaused == nullptr || gRecorder.REC_IsPaused(Recorder()) == 0) frame->StartRecording();
        }
        TN_UpdateStatusMessage(w);
        return true;
    case IDM_RECORD_PAUSE:
        if (gRecorder.REC_Pause) gRecorder.REC_Pause(Recorder());
        // Button and menu text follow the recorder's own answer after the call, not a local
        // toggle, so they stay right if the pause did not take effect.
        if (gRecorder.REC_IsPaused && gRecorder.REC_IsPaused(Recorder())) {
            ReplaceButton(frame, IDM_RECORD_PAUSE, kBitmapResume, 8063);
            MAINFRM_SetMenuItem(IDM_RECORD_PAUSE, IDM_RECORD_PAUSE, 7869);
        } else {
            ReplaceButton(frame, IDM_RECORD_PAUSE, kBitmapPause, 8052);
            MAINFRM_SetMenuItem(IDM_RECORD_PAUSE, IDM_RECORD_PAUSE, 7866);
        }
        TN_UpdateStatusMessage(w);
        return true;
    case IDM_INSERT_WAIT:
        if (gRecorder.REC_Insert) gRecorder.REC_Insert(Recorder(), nullptr);
        return true;
    case IDM_SESSION_MANAGER: Run({ManagerProgram()}); return true;
    case IDM_DIAG_TELNET: {
        // The host comes from profiles and other programs: it runs only as
        // one plain host argument, never as more of the command line.
        const char* host = PORTING_SettingText(2);
        Run(MAINFRM_DiagnoseCommand(DiagnoseProgram().c_str(), host));
        return true;
    }
    default: return false;
    }
}
