// The session record and its state word.
#pragma once

#include <platform/types.h>

struct AFT_BINDING;
struct TNCONNECTION;

struct TNSESSION {
    CHAR tag[8];
    DWORD heap;  // the session's sub-allocation heap
    HWND nextViewer;
    DWORD state;
    HICON connectedIcon;
    HICON idleIcon;
    HWND mainWindow;
    DWORD recorder;
    INT quietClose;
    INT recording;
    INT clientDataTap;
    INT transferWatch;
    HWND clientWindow;
    WORD clientId;
    CHAR logFile[260];
    CHAR recordingFile[260];
    void* statusBar;
    HWND buttonPad;
    HWND toolBar;
    HWND replayWindow;
    HWND traceWindow;
    INT scriptEditorPresent;
    AFT_BINDING* transfer;
    INT hostTransferProtocol;
    TNCONNECTION* connection;
    WORD hostProtocols;
    INT listening;
};

// TNSTATE bits.
constexpr DWORD TNS_ABORT = 0x4;
constexpr DWORD TNS_HOSTXFER = 0x8;
constexpr DWORD TNS_CONNECTED = 0x10;
constexpr DWORD TNS_LOCAL = 0x20;
constexpr DWORD TNS_LINEOPEN = 0x40;
constexpr DWORD TNS_CONNECTING = 0x80;
constexpr DWORD TNS_READING = 0x200;
constexpr DWORD TNS_PAUSED = 0x400;
constexpr DWORD TNS_PRINTREDIRECT = 0x800;
constexpr DWORD TNS_CAPTURETEXT = 0x1000;
constexpr DWORD TNS_CAPTUREALL = 0x2000;
constexpr DWORD TNS_HANGUP = 0x8000;
constexpr DWORD TNS_TRANSFER = 0x10000;
constexpr DWORD TNS_SENDDROPPED = 0x20000;  // the next send takes the file already in the handle
constexpr DWORD TNS_DATAWAITING = 0x100000;
constexpr DWORD TNS_SENDBLOCKED = 0x200000;
constexpr DWORD TNS_DISCONNECTSCRIPT = 0x800000;
constexpr DWORD TNS_CONNECTPENDING = 0x1000000;
constexpr DWORD TNS_NVTMODE = 0x10000000;
constexpr DWORD TNS_REPORTUNKNOWN = 0x20000000;
constexpr DWORD TNS_REPLAY = 0x40000000;
constexpr DWORD TNS_TRACE = 0x80000000;

constexpr UINT TNSF_CLEAR = 0;
constexpr UINT TNSF_TEST = 2;
constexpr UINT TNSF_SET = 64;

TV_INTERNAL DWORD TN_SessionFlags(HWND window, UINT mode, DWORD bits);
// Icon resources of the program: shown while connected and otherwise.
constexpr UINT TNICON_CONNECTED = 101;
constexpr UINT TNICON_IDLE = 100;

// A zero-filled record tagged "TNDS", taken from a sub-allocation heap of its
// own (block size 4096) with the program's two icons loaded from `instance`;
// null when memory is short.
TV_INTERNAL TNSESSION* TNINIT_AllocSession(HINSTANCE instance);
// Destroys both icons, releases the heap and frees the record.
TV_INTERNAL void TNINIT_FreeSession(TNSESSION* session);
TV_INTERNAL void TNINIT_SetFrameWindow(void* ignored, HWND window);
TV_INTERNAL TNSESSION* TN_GetSession();
TV_INTERNAL void TN_SetSession(TNSESSION* session);
// The session's short name, at most 79 characters.
TV_INTERNAL char* TN_SessionShortName();
