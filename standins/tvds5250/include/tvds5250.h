// The 5250 data-stream library's six calls as tvappclink makes them
// (stand-in: see README.md). Every call takes the session record.
#pragma once

#include "appcsession.h"

#define TVDS5250API TV_EXTERN_C TVAPI_EXPORT

// Puts the data-stream side's next request code at 3156 (and for a send
// the data, SndLength and the turn-around flag).
TVDS5250API int WINAPI ProcessGetStatus(APPC_SESSION* session);
TVDS5250API int WINAPI ProcessStatus(APPC_SESSION* session);
TVDS5250API int WINAPI ProcessLuLuData(APPC_SESSION* session);
TVDS5250API int WINAPI ProcessShowMess(APPC_SESSION* session, LPCSTR text, int colour, int flag);
TVDS5250API int WINAPI ProcessDataInit(APPC_SESSION* session);
// `text` in code page 037, one byte per character, into `destination`.
TVDS5250API int WINAPI ProcessASCIIToEBCDIC(APPC_SESSION* session, LPCSTR text, BYTE* destination);
