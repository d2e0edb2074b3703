// The disconnect: the question, the profile's disconnect script, the close
// through the descriptor, the last received bytes shown, and everything the
// connected steps built taken down again.
#include "tnconn.h"
#include "keymaps.h"

#include "porting.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tndebug.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tninit.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnsessnames.h"
#include "tnstrings.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

int gInProgress;

TNSESSION* Session() { return TN_GetSession(); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

}  // namespace

int& TN_DisconnectInProgress() { return gInProgress; }

std::vector<std::string> TN_ScriptRunnerCommand(HWND window, const char* script) {
    char runner[260] = "";
    PREFERIO_GetProfileStringByIds(Str(3229), 3231, 3237, runner, sizeof runner);
    std::vector<std::string> argv;
    // Only the runner's own command is split into words: the window, the
    // command, the short name and the script path are one word each, blanks
    // and all.
    std::istringstream words(runner);
    for (std::string word; words >> word;) argv.push_back(word);
    argv.push_back("-W" + std::to_string(static_cast<long>(reinterpret_cast<DWORD_PTR>(window) & 0xFFFFFFFFu)));
    argv.push_back("-M" + std::to_string(IDM_SCRIPT_DONE));
    argv.push_back(std::string("-s") + TN_SessionShortName());
    argv.push_back(script ? script : "");
    return argv;
}

int TN_Disconnect(HWND window, int ask, int stay) {
    TNSESSION* s = Session();
    if (!s) return 0;
    if (s->recording) TN_Frame().StopRecording(window);
    if (gInProgress || !Test(TNS_CONNECTED)) return 0;

    int answer = 1;
    if (!Test(TNS_DISCONNECTSCRIPT)) {
        if (ask) {
            answer = TN_Frame().EXIT_ConfirmDisconnect(window);
            if (answer == 0) return 0;
            if (!TNEMU_Exists()) {
                if (answer == -1 || (!stay && PREFERIO_TestOption(TNOPT_EXITONDISCONNECT)))
                    SendMessageA(window, WM_CLOSE, 0, 0);
                return 0;
            }
        }
        TNCONNECTION* c = s->connection;
        const char* script = c && c->host ? c->host->disconnectScript : "";
        if ((ask || !s->quietClose) && script[0]) {
            if (PORTING_GetInt(TNSET_SCRRUNMODE) == 2) {
                TN_Frame().MAINFRM_RunScript(window, script);
            } else {
                SetFlags(TNS_DISCONNECTSCRIPT);
                TN_Frame().LOG_ExecuteProgram(window, TN_QuoteCommandLine(TN_ScriptRunnerCommand(window, script)).c_str());
                return 0;
            }
        }
    }

    ClearFlags(TNS_DISCONNECTSCRIPT);
    TNEMU_StopAutoPrint();
    TN_TogglePrintMode(window, 0);
    // The watch's wait goes even while a transfer it started holds the
    // watch off, so no wait outlives its connection.
    if (TN_TransferWaitId()) {
        ATAPIWaitEnd(TN_TransferWaitId());
        ATAPITelnetDataUnregister(window, TN_TransferWaitId());
        TN_TransferWaitId() = 0;
    }
    s->transferWatch = 0;

    if (!Test(TNS_CONNECTED)) {
        if (answer == -1 && TN_EndSession(window)) DestroyWindow(window);
        return 0;
    }

    gInProgress = 1;
    TN_Hourglass(window, 1);
    if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("%s", Str(7827));
    TN_PostClientState(3);

    TNCONNECTION* c = s->connection;
    if (c && c->Close) c->Close(window, c, 0);
    if (window && IsWindow(window) && s->idleIcon)
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s->idleIcon));

    TN_FeedEmulator(window);
    EMINIT_DeleteEmulator();
    // Keys the host defined (Wyse 60 ESC Z, TeleVideo ESC |, DEC keys) last
    // one session: the next host starts from the user's map.
    KEYBOARD_ClearTermKeys();

    // What the closed connection held is gone with it: no data waits.
    ClearFlags(TNS_CONNECTED | TNS_CONNECTING | TNS_READING | TNS_DATAWAITING);
    TN_SessionShortName()[0] = '\0';
    PORTING_SetSetting(TNSET_SESSIONTITLE, "");
    TN_SetWindowTitle(window, nullptr);

    TN_UnregisterZephloSession(window);

    TN_Frame().TVSTATUS_SetMessageText("");
    TN_Frame().TVSTATUS_SetCursorPos(-1, -1);
    TN_Frame().TVSTATUS_SetCapsLock(0);
    TN_Frame().TVSTATUS_SetNumLock(0);

    const int type = c ? static_cast<int>(c->type) : 0;
    if (c && c->Free) c->Free(window, c, 0);
    s->connection = nullptr;
    TN_ClearSendQueue();
    TN_PostClientState(0);

    if (type == TNCT_TELNET) {
        DeleteMenu(TN_SessionMenu(TNCT_TELNET), 298, MF_BYCOMMAND);
        DeleteMenu(TN_SessionMenu(TNCT_TELNET), 401, MF_BYCOMMAND);
    }
    if (TnCustomMenu* custom = TN_Frame().CustomMenu()) {
        int path[8] = {};
        int depth = 0;
        // Deleting an item moves the ones after it, so search again each time.
        for (int guard = 0; guard < 64 && custom->GetFirstPathByName(Str(35), path, &depth) != -1; ++guard)
            custom->DeleteMenuItem(path, depth, 0);
    }
    if (HMENU bar = window ? GetMenu(window) : nullptr) {
        HMENU popup = TN_SessionMenu(type);
        for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
            if (popup && GetSubMenu(bar, i) == popup) RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
        }
    }

    TN_SetConnectMenuItem(window, IDM_CONNECT, 100);
    TN_SetConnectMenuItem(window, IDM_CONNECT, 0);
    if (window) {
        DrawMenuBar(window);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }

    TN_Hourglass(window, 0);
    gInProgress = 0;
    TN_ClientDriven() = 0;

    if (answer == -1 || (!stay && PREFERIO_TestOption(TNOPT_EXITONDISCONNECT)))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return 1;
}
