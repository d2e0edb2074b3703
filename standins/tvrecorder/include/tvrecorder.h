// The session recorder and script host, as the Telnet program binds it.
#pragma once

#include <platform/types.h>

#define TVRECORDERAPI TV_EXTERN_C TVAPI_EXPORT

// The script host's idle callback: the program's idle processing, once.
typedef int (*REC_IDLEPROC)(void);

TVRECORDERAPI DWORD REC_Init(HWND window, UINT message);
TVRECORDERAPI void REC_InitKb(DWORD handle, void* keyboardMap);
TVRECORDERAPI void REC_InitScriptMode(DWORD handle, int mode);
// Starts recording into `file`, or into the recorder's own file when null
// or empty; nonzero when recording started.
TVRECORDERAPI int REC_Start(DWORD handle, const char* file);
TVRECORDERAPI int REC_Stop(DWORD handle);
// Pauses a running recording, or resumes a paused one.
TVRECORDERAPI int REC_Pause(DWORD handle);
TVRECORDERAPI void REC_Clean(DWORD handle);
// Records a wait for `text`, or for the host's last line when null.
TVRECORDERAPI int REC_Insert(DWORD handle, const char* text);
TVRECORDERAPI int REC_GetFileName(DWORD handle, char* buffer, int size);
TVRECORDERAPI int REC_IsRecording(DWORD handle);
TVRECORDERAPI int REC_IsPaused(DWORD handle);
TVRECORDERAPI int REC_OnKbMsg(DWORD handle, UINT message, WPARAM wParam, LPARAM lParam);
TVRECORDERAPI int REC_WriteAlias(DWORD handle, const char* profile, const char* host, const char* user,
                                 const char* emulation);
TVRECORDERAPI int REC_WriteBPKey(DWORD handle, const char* text, int length);
TVRECORDERAPI void REC_SetSelFlag(DWORD handle, int flag);
TVRECORDERAPI void REC_SetSelData(DWORD handle, const char* text, int length);
TVRECORDERAPI void REC_KbLock(DWORD handle, int lock);
TVRECORDERAPI void REC_SetLastLine(DWORD handle, const char* line);
TVRECORDERAPI void REC_Add2Buffer(DWORD handle, const char* data, int length);
TVRECORDERAPI void REC_InitTelnet(DWORD handle, HWND window);
TVRECORDERAPI int REC_WriteCONNTelnet(DWORD handle, const char* host, int port);
// Runs a script file for the program `application`, whose session scripts
// address as `shortName`; nonzero when the script ran.
TVRECORDERAPI int REC_RunVBAScript(HWND window, const char* file, const char* application, const char* shortName);
TVRECORDERAPI int REC_DebugVBAScript(HWND window, const char* file, const char* application, const char* shortName);
// Nonzero when the script host is ready.
TVRECORDERAPI int REC_InitVBA(HWND window, REC_IDLEPROC idle);
// The password is the stored, scrambled form; it is handed on, never shown
// and never written.
TVRECORDERAPI void REC_SetCmdLine(const char* user, const char* password);
TVRECORDERAPI void REC_SetScriptMode(DWORD handle, int mode);
