// The connection descriptor, its receive buffer and host block, and the
// session layer's routines that connect, follow the connection's events,
// move data and disconnect.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include "tnprompt.h"

#include <connapi/connapi.h>

#include <string>
#include <vector>

struct TNCONNECTION;

// The receive buffer: its header words, then the data area.
struct TNRECEIVEBUFFER {
    DWORD block;     // the heap block that holds it
    BYTE* data;
    DWORD readPos;
    DWORD fill;
    DWORD capacity;
};

// The host block: where to connect and how to log in.
struct TNHOSTINFO {
    CHAR host[64];
    CHAR user[32];
    CHAR userPrompt[80];
    CHAR passwordPrompt[80];
    CHAR loginScript[256];
    CHAR disconnectScript[256];
    DWORD port;
    INT loginState;  // TNLOGIN_*
    INT emulation;
    void* dialBlock;
};

constexpr int TNLOGIN_NONE = 0;
constexpr int TNLOGIN_USER = 1;
constexpr int TNLOGIN_PASSWORD = 2;
constexpr int TNLOGIN_SCRIPT = 3;

// Connection types (setting 38).
constexpr int TNCT_TELNET = 1;
constexpr int TNCT_SERIAL = 2;
constexpr int TNCT_RLOGIN = 4;

using TNOPENPROC = int (*)(HWND, TNCONNECTION*, LPARAM);
using TNCALLPROC = int (*)(HWND, TNCONNECTION*, int);
using TNREADPROC = int (*)(HWND, TNCONNECTION*);
using TNWRITEPROC = int (*)(HWND, TNCONNECTION*, const BYTE*, int*);
using TNSTATUSPROC = int (*)(HWND, TNCONNECTION*, char*, int*);

struct TNCONNECTION {
    DWORD size;
    DWORD type;  // TNCT_*
    void* typeData;
    TNHOSTINFO* host;
    TNRECEIVEBUFFER* receive;
    TNOPENPROC Open;
    TNCALLPROC Connect;
    TNCALLPROC Check;
    TNREADPROC Read;
    // Hands data to the connection; the count comes back as the bytes taken.
    // 1 when the connection took what it could (maybe nothing, maybe a
    // part), 0 when it refused (no such connection).
    TNWRITEPROC Write;
    TNCALLPROC Close;
    TNCALLPROC Free;
    TNSTATUSPROC StatusText;
};

// Telnet type data.
struct TNTELNETDATA {
    DWORD size;
    INT async;
    CONNConnectionData connection;
    CONNConnectionData listening;
    WORD id;
    WORD listeningId;
};

// Rlogin type data.
struct TNRLOGINDATA {
    DWORD size;
    CONNConnectionData connection;
    WORD id;
    INT async;
};

// Message numbers and commands the session layer uses.
constexpr UINT WM_TN_CONNECTION = 1047;
constexpr UINT WM_TN_IDLEWORK = 1092;
constexpr UINT WM_CMGR_ATTACH = 4524;
constexpr UINT WM_CMGR_STATE = 4526;
constexpr UINT WM_CMGR_INFO = 4527;
constexpr UINT IDM_CONNECT = 250;
constexpr UINT IDM_DISCONNECT = 251;
constexpr UINT IDM_ABORT = 252;
constexpr UINT IDM_EXIT = 204;
constexpr UINT IDM_STOP_LISTENING = 294;
constexpr UINT IDM_RUN_SCRIPT = 312;
constexpr UINT IDM_SCRIPT_DONE = 25213;

// Receive buffers.
TV_INTERNAL TNRECEIVEBUFFER* TN_AllocReceiveBuffer(DWORD heap, DWORD* size, DWORD limit);
TV_INTERNAL void TN_ResetReceiveBuffer(TNRECEIVEBUFFER* buffer);
TV_INTERNAL void TN_FreeReceiveBuffer(TNRECEIVEBUFFER* buffer);
// A zero-filled block of the session heap, null when short; and its release.
TV_INTERNAL void* TN_HeapAlloc(DWORD size);
TV_INTERNAL void TN_HeapFree(void* block);

// What a connection type does, as TN_NewConnection fills it in.
struct TNCONNROUTINES {
    TNOPENPROC Open = nullptr;
    TNCALLPROC Connect = nullptr;
    TNCALLPROC Check = nullptr;
    TNREADPROC Read = nullptr;
    TNWRITEPROC Write = nullptr;
    TNCALLPROC Close = nullptr;
    TNCALLPROC Free = nullptr;
    TNSTATUSPROC StatusText = nullptr;
};

// A descriptor of `type` with its zero-filled type data of `dataSize`
// bytes (its first word set to that size) and host block, from the session
// heap, with the type's routines; null, with nothing kept, when the heap is
// short. The blocks go back with TN_FreeConnectionBlocks.
TV_INTERNAL TNCONNECTION* TN_NewConnection(DWORD type, DWORD dataSize, const TNCONNROUTINES& routines);
TV_INTERNAL void TN_FreeConnectionBlocks(TNCONNECTION* connection);

// The state machine.
TV_INTERNAL int TN_Connect(HWND window, LPARAM value);
TV_INTERNAL LRESULT TN_OnConnectionMessage(HWND window, WPARAM event, LPARAM value);
TV_INTERNAL void TN_OnConnected(HWND window);
// The Connect dialog's word that the next connection comes from the profile
// chosen in it (null or empty `profile`: from no profile). Taken once, at the
// next completed connect, which writes it into a running recording.
TV_INTERNAL void TN_SetDialogProfile(const char* profile, const char* host, const char* user, const char* emulation);
TV_INTERNAL int TN_CheckConnection(HWND window);
TV_INTERNAL void TN_ConnectFailed(HWND window);
TV_INTERNAL void TN_Hangup(HWND window);
TV_INTERNAL void TN_SetConnectMenuItem(HWND window, UINT command, int mode);
TV_INTERNAL void TN_ShowConnectionStatus(HWND window);
// Every item of `command` in the custom menu, the window menu and the
// session popups becomes `newCommand` with the text of `stringId`.
TV_INTERNAL void TN_SetMenuItem(HWND window, UINT command, UINT newCommand, UINT stringId);
// The connect-failure flag (-1 after a failed connect), the client-connect
// flag and the client-driven flag.
TV_INTERNAL int& TN_ConnectFailure();
TV_INTERNAL int& TN_ClientConnect();
TV_INTERNAL int& TN_ClientDriven();
// The running transfer's data-ready flag, set by data events during it.
TV_INTERNAL int& TN_TransferDataReady();
// The host-transfer watch's wait id, 0 while none.
TV_INTERNAL int& TN_TransferWaitId();
// The session's three popup menus (Telnet, serial, rlogin), made at start.
TV_INTERNAL void TN_CreateSessionMenus();
TV_INTERNAL void TN_DestroySessionMenus();
TV_INTERNAL HMENU TN_SessionMenu(int type);
// The negotiation counter the Telnet commands carry.
TV_INTERNAL DWORD* TN_NegotiationCounter();
// The connection id of the current descriptor (Telnet or rlogin), 0 when none.
TV_INTERNAL WORD TN_ConnectionId();
// Posts 4526 to an attached connection-manager client.
TV_INTERNAL void TN_PostClientState(int state, LPARAM extra = 0);
TV_INTERNAL DWORD TN_ConnectTime();

// Telnet.
TV_INTERNAL TNCONNECTION* TNWSK_MakeConnection(HWND window);
TV_INTERNAL void TNWSK_FreeConnection(TNCONNECTION* connection);
TV_INTERNAL void TNWSK_FillHostInfo(TNHOSTINFO* host);
TV_INTERNAL void TN_ListenForConnection(HWND window);
TV_INTERNAL void TN_AcceptConnection(HWND window, LPARAM value);
TV_INTERNAL void TN_StopListening(HWND window);
TV_INTERNAL void TN_SendAYT(HWND window);
TV_INTERNAL void TN_ApplyLogFlags(HWND window);
// The terminal was resized: tell the host.
TV_INTERNAL void TN_SendWindowSize(HWND window);
TV_EXTERN_C TVAPI_EXPORT void WINAPI termtype(DWORD_PTR session, char* buffer, DWORD ignored);
TV_EXTERN_C TVAPI_EXPORT void WINAPI winsize(DWORD_PTR session, int* columnsRows);

// Rlogin.
TV_INTERNAL TNCONNECTION* TNRLOGIN_MakeConnection(HWND window);
TV_INTERNAL void TNRLOGIN_FreeConnection(TNCONNECTION* connection);
TV_INTERNAL int TNRLOGIN_SendStartString(HWND window, TNRLOGINDATA* data);
TV_INTERNAL int TNRLOGIN_SendWindowSize(HWND window, WORD id);
// Answers the server's urgent window-size request (the urgent byte 0x80).
TV_INTERNAL void TNRLOGIN_OnUrgentByte(HWND window, BYTE urgent);
// The terminal was resized: the server hears it once it asked for the size.
TV_INTERNAL void TNRLOGIN_WindowSizeChanged(HWND window);
TV_INTERNAL int TNRLOGIN_SetInstance(HINSTANCE instance);

// Received data and sending. The first four are also what the emulations
// call (their neighbours' session.h declares them alike).
int TN_SendToHost(HWND window, const BYTE* text, int length);
void TN_SendText(const char* text, int length);
void TN_SendAnswerback();
void TN_SendBreak(HWND window);
TV_INTERNAL int TN_OnIdleWork(HWND window);
TV_INTERNAL int TN_ReadHost(HWND window);
TV_INTERNAL int TN_FeedEmulator(HWND window);
TV_INTERNAL int TN_FeedOneByte(HWND window);
TV_INTERNAL void TN_EndRead(HWND window);
TV_INTERNAL void TN_PauseIO(HWND window, int pause);
// While sends are blocked, hands the queued text to the connection again.
TV_INTERNAL void TN_PollConnection(HWND window);
// Text waiting for the connection to take it; dropped with the connection.
TV_INTERNAL DWORD TN_SendQueueSize();
TV_INTERNAL void TN_ClearSendQueue();
// Sends a secret (a password) so that no log shows it.
TV_INTERNAL int TN_SendSecret(HWND window, const char* text, int length);

// Host block and auto-login.
TV_INTERNAL int TN_MatchPrompt(HWND window, const char* prompt);
TV_INTERNAL void TN_AutoLogin(HWND window);
TV_INTERNAL int TN_StartLoginState(const TNHOSTINFO* host);
// The script to run at start (switch S, a dropped script, the login
// script), 260 characters, and the mark that its run gets the login's
// user and password.
TV_INTERNAL char* TN_StartScript();
TV_INTERNAL int& TN_ScriptGetsCredentials();
TV_INTERNAL void TN_SetLoginScriptPending(const char* script);

// Disconnect.
TV_INTERNAL int TN_Disconnect(HWND window, int ask, int stay);
TV_INTERNAL int& TN_DisconnectInProgress();
// The script runner's words for a disconnect script: the runner's own
// command from the configuration file split into words, then -W<window>,
// -M25213, -s<short name> and the script path, one word each.
TV_INTERNAL std::vector<std::string> TN_ScriptRunnerCommand(HWND window, const char* script);
