// Records nothing and runs no scripts: every call answers as a recorder
// that is idle.
#include <tvrecorder.h>

#include <cstring>

namespace {
constexpr DWORD kHandle = 1;
}

DWORD REC_Init(HWND, UINT) { return kHandle; }
void REC_InitKb(DWORD, void*) {}
void REC_InitScriptMode(DWORD, int) {}
int REC_Start(DWORD, const char*) { return 0; }
int REC_Stop(DWORD) { return 1; }
int REC_Pause(DWORD, int) { return 0; }
void REC_Clean(DWORD) {}
int REC_Insert(DWORD, const char*) { return 0; }
int REC_GetFileName(DWORD, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}
int REC_IsRecording(DWORD) { return 0; }
int REC_IsPaused(DWORD) { return 0; }
int REC_OnKbMsg(DWORD, UINT, WPARAM, LPARAM) { return 0; }
int REC_WriteAlias(DWORD, const char*, const char*, const char*, const char*) { return 0; }
int REC_WriteBPKey(DWORD, const char*, int) { return 0; }
void REC_SetSelFlag(DWORD, int) {}
void REC_SetSelData(DWORD, const char*, int) {}
void REC_KbLock(DWORD, int) {}
void REC_SetLastLine(DWORD, const char*) {}
void REC_Add2Buffer(DWORD, const char*, int) {}
void REC_InitTelnet(DWORD, HWND) {}
int REC_WriteCONNTelnet(DWORD, const char*, int) { return 0; }
int REC_RunVBAScript(DWORD, const char*) { return 0; }
int REC_DebugVBAScript(DWORD, const char*) { return 0; }
int REC_InitVBA(DWORD) { return 0; }
void REC_SetCmdLine(const char*, const char*) {}
void REC_SetScriptMode(DWORD, int) {}
