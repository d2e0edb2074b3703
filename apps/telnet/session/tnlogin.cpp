// The host block's login texts and the auto-login: the session answers the
// host's user and password prompts by itself and then starts the profile's
// login script.
#include "tnconn.h"

#include "porting.h"
#include "tnconnlib.h"
#include "tnsession.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <tvcore32.h>

#include <cstring>
#include <string>

namespace {

TNCONNECTION* Connection() { return TN_GetSession() ? TN_GetSession()->connection : nullptr; }

// The end of a login answer: CR LF, or CR alone once our side sends binary
// (the host then takes the bytes as they come, and CR LF would answer its
// next prompt with an empty line).
const char* LineEnd(TNCONNECTION* c) {
    if (c && c->type == TNCT_TELNET && (tnconn::TelnetState(TN_ConnectionId()) & 0x40)) return "\r";
    return "\r\n";
}

void StartScript(HWND window, TNHOSTINFO* host) {
    if (host->loginScript[0]) {
        TN_SetLoginScriptPending(host->loginScript);
        PostMessageA(window, WM_COMMAND, IDM_RUN_SCRIPT, 0);
    }
    host->loginState = TNLOGIN_NONE;
}

char gStartScript[260];
int gScriptGetsCredentials;

}  // namespace

char* TN_StartScript() { return gStartScript; }
int& TN_ScriptGetsCredentials() { return gScriptGetsCredentials; }

void TN_SetLoginScriptPending(const char* script) {
    lstrcpynA(gStartScript, script ? script : "", sizeof gStartScript);
    gScriptGetsCredentials = 1;
}

int TN_StartLoginState(const TNHOSTINFO* host) {
    if (!host) return TNLOGIN_NONE;
    if (host->userPrompt[0] && host->user[0]) return TNLOGIN_USER;
    if (!host->userPrompt[0] && host->loginScript[0]) return TNLOGIN_SCRIPT;
    return TNLOGIN_NONE;
}

int TN_MatchPrompt(HWND, const char* prompt) {
    TNCONNECTION* c = Connection();
    if (!c || !c->receive) return 0;
    return TN_MatchPromptIn(c->receive->data, static_cast<int>(c->receive->fill), prompt);
}

void TN_AutoLogin(HWND window) {
    TNCONNECTION* c = Connection();
    if (!c || !c->host) return;
    TNHOSTINFO* host = c->host;
    switch (host->loginState) {
    case TNLOGIN_USER: {
        if (!TN_MatchPrompt(window, host->userPrompt)) return;
        const std::string line = std::string(host->user) + LineEnd(c);
        TN_SendToHost(window, reinterpret_cast<const BYTE*>(line.data()), static_cast<int>(line.size()));
        const char* password = PORTING_SettingText(TNSET_PASSWORD);
        if (host->passwordPrompt[0]) {
            if (password[0]) host->loginState = TNLOGIN_PASSWORD;
        } else {
            host->loginState = host->loginScript[0] ? TNLOGIN_SCRIPT : TNLOGIN_NONE;
        }
        break;
    }
    case TNLOGIN_PASSWORD: {
        if (!TN_MatchPrompt(window, host->passwordPrompt)) return;
        std::string line = tv_code(1, PORTING_SettingText(TNSET_PASSWORD));
        line += LineEnd(c);
        TN_SendSecret(window, line.data(), static_cast<int>(line.size()));
        std::fill(line.begin(), line.end(), '\0');
        host->loginState = host->loginScript[0] ? TNLOGIN_SCRIPT : TNLOGIN_NONE;
        break;
    }
    case TNLOGIN_SCRIPT:
        StartScript(window, host);
        break;
    default:
        break;
    }
}
