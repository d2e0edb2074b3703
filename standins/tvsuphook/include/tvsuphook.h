// The support-hook library as its callers see it; they bind it by ordinal.
#pragma once

#include <platform/win32.h>

#ifndef TVSUPHOOKAPI
#define TVSUPHOOKAPI TV_EXTERN_C TVAPI_EXPORT
#endif

// Ordinal 104: a support command of the caller with its configuration path.
TVSUPHOOKAPI int WINAPI SUPHOOK_Command(DWORD handle, UINT command, const char* path);

// Tests: the calls so far, one line each ("104 HANDLE COMMAND PATH"); the
// text's length. ResetForTest forgets them.
TVSUPHOOKAPI int WINAPI SUPHOOK_GetCallLog(char* buffer, int size);
TVSUPHOOKAPI void WINAPI SUPHOOK_ResetForTest(void);
