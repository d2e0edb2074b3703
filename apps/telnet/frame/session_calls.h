// What the frame calls of the session layer beyond the settings store and
// the session record: start-up and shut-down, the connection's events, the
// deferred work of message 1092 and the window messages the session layer
// handles for the frame. The session layer's own headers declare them once
// its connection work is in the tree; until then the frame declares them
// here and doubles/session_double.cpp stands in.
#pragma once

#include "keyboard.h"
#include "porting.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tnsession.h"
#include "tnsettings.h"

#include <platform/types.h>
#include <platform/user.h>

#if __has_include("tninit.h")
#define TN_SESSION_LAYER 1
#include "tnconn.h"
#include "tndebug.h"
#include "tninit.h"
#include "tnmainwnd.h"
#include "tnreplay.h"
#include "tnsessnames.h"
#include "tnxfer.h"
#else
TV_INTERNAL int TN_BindSessionNameServer();
TV_INTERNAL void TN_ReleaseSessionNameServer();
TV_INTERNAL TNSESSION* TNINIT_CreateSession(HINSTANCE instance);
TV_INTERNAL int TNINIT_StartSession(HWND frame, TNSESSION* session, const char* commandLine);
TV_INTERNAL int TNRLOGIN_SetInstance(HINSTANCE instance);
TV_INTERNAL int TN_RegisterSessionName(HWND window, char* name);
TV_INTERNAL void TN_SetWindowTitle(HWND window, const char* title);
TV_INTERNAL LRESULT TN_OnConnectionMessage(HWND frame, WPARAM event, LPARAM data);
TV_INTERNAL int TN_OnIdleWork(HWND window);
TV_INTERNAL int TN_QueryClose(HWND frame);
TV_INTERNAL void TN_OnDestroy(HWND frame);
TV_INTERNAL HICON TN_OnQueryDragIcon(HWND frame);
TV_INTERNAL void TN_OnDrawClipboard(HWND frame);
TV_INTERNAL void TN_OnChangeCbChain(HWND frame, HWND removed, HWND next);
TV_INTERNAL LRESULT TN_OnClientAttach(HWND frame, HWND client, WORD clientId);
TV_INTERNAL int TN_Connect(HWND window, LPARAM request);
TV_INTERNAL int TN_Disconnect(HWND window, int ask, int flag);
TV_INTERNAL void TN_Hangup(HWND window);
TV_INTERNAL void TN_SendAYT(HWND window);
void TN_SendBreak(HWND window);
TV_INTERNAL void TN_PauseIO(HWND window, int pause);
TV_INTERNAL void TN_ListenForConnection(HWND window);
TV_INTERNAL void TN_StopListening(HWND window);
TV_INTERNAL void TN_UpdateStatusMessage(HWND window);
TV_INTERNAL int TN_AskOkCancel(HWND window, UINT textId, UINT captionId);
// request 1: asked by a program (nothing is asked of the user); 0 from the menu.
TV_INTERNAL int TN_CaptureControl(HWND window, int all, int request, const char* file = nullptr, int mode = 0);
TV_INTERNAL void TN_ApplyLogFlags(HWND frame);
TV_INTERNAL void TNDEBUG_StartTrace(HWND frame, const char* file);
TV_INTERNAL void TNDEBUG_StopTrace(HWND frame);
TV_INTERNAL int TNPLAYER_PlayLog(HWND frame);
// Sends bytes of the Telnet layer to the host as they stand (commands and
// option negotiation); 0 when nothing could be sent.
int TN_SendToHost(HWND window, const BYTE* data, int length);
#endif

// The session calls whose answers steer the frame's own decisions, called
// through this table so that tests can put a recording session in place.
struct MAINFRM_SESSIONCALLS {
    int (*StartSession)(HWND frame, TNSESSION* session, const char* commandLine);
    int (*RegisterSessionName)(HWND window, char* name);
    int (*QueryClose)(HWND frame);
    int (*OnIdleWork)(HWND window);
    int (*Connect)(HWND window, LPARAM request);
    int (*Disconnect)(HWND window, int ask, int flag);
    void (*SendAYT)(HWND window);
};
TV_INTERNAL MAINFRM_SESSIONCALLS& MAINFRM_SessionCalls();
// Puts the session layer's own functions back.
TV_INTERNAL void MAINFRM_ResetSessionCalls();

// Not in the session layer's connection work; the stand-ins serve until
// their owners bring them.
TV_INTERNAL void TN_OnCommNotify(HWND frame, WPARAM wParam, LPARAM lParam);
TV_INTERNAL void TN_OnDropFiles(HWND frame, HDROP drop);
TV_INTERNAL void TN_OnSysColorChange(HWND frame);
TV_INTERNAL BOOL TN_OnSetCursor(HWND frame, HWND under, UINT hitTest, UINT message);
TV_INTERNAL LRESULT TN_OnClientRequest(HWND frame, WPARAM wParam, LPARAM lParam);
TV_INTERNAL LRESULT TN_OnAtapiRequest(HWND frame, WPARAM wParam, LPARAM lParam);
TV_INTERNAL LRESULT TN_OnTransferRequest(HWND frame, WPARAM wParam, LPARAM lParam);
TV_INTERNAL LRESULT TN_OnRecorderEvent(HWND frame, WPARAM wParam, LPARAM lParam);
TV_INTERNAL void TN_OnSerialPollTimer(HWND frame, UINT timer);
TV_INTERNAL void TN_SendModemString(HWND window);
#if __has_include("tncfg.h")
#include "tncfg.h"
#else
TV_INTERNAL void TNCFG_SaveConfiguration(HWND window);
TV_INTERNAL int TNCFG_SaveConfigurationAs(HWND window, int copy);
#endif
TV_INTERNAL void TNCFG_DoOptions(HWND window);
