// tvzephlo: the internet-links menu of the product family. Its callers bind
// it by ordinal.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#ifndef TVZEPHLOAPI
#define TVZEPHLOAPI TV_EXTERN_C TVAPI_EXPORT
#endif

// The session record of ordinal 113 (188 bytes). The caption and program
// name, pointers on this platform, come as arguments beside it.
#pragma pack(push, 1)
struct ZEPHLO_SESSION {
    DWORD size;
    DWORD captionSlot;
    DWORD programSlot;
    DWORD kind1;
    DWORD kind2;
    DWORD window;
    DWORD zero;
    BYTE reserved[160];
};
#pragma pack(pop)
static_assert(sizeof(ZEPHLO_SESSION) == 188);

// 103: makes the links instance from the host's create record (the custom
// menu's `tagZEPHLO_CREATESTRUCT`, read here only as "given"); the handle
// the host keeps in its state word, 0 when no record was given.
TVZEPHLOAPI DWORD WINAPI ZEPHLO_Create(const void* create);
// 104: closes an instance of 103.
TVZEPHLOAPI void WINAPI ZEPHLO_Destroy(DWORD handle);
// 111: a window message of the host's frame, offered before the frame sees
// it; sets *handled when the library answered it (the result is then the
// frame's answer). The stand-in answers nothing.
TVZEPHLOAPI LRESULT WINAPI ZEPHLO_OfferMessage(DWORD handle, HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, BOOL* handled);
// 112: unregisters a session of 113.
TVZEPHLOAPI void WINAPI ZEPHLO_UnregisterSession(DWORD handle);
// 113: registers a session, keeping its record; the handle, 0 on failure.
TVZEPHLOAPI DWORD WINAPI ZEPHLO_RegisterSession(const ZEPHLO_SESSION* record, const char* caption,
                                                const char* program);

// What the stand-in was asked, one line per call ("113 kind=3/2 caption=...").
// Offered messages are not logged one by one (a frame offers every message);
// ZEPHLO_GetOfferCount counts them.
TVZEPHLOAPI int WINAPI ZEPHLO_GetCallLog(char* buffer, int size);
// The records kept, for tests.
TVZEPHLOAPI int WINAPI ZEPHLO_GetSessionCount(void);
TVZEPHLOAPI int WINAPI ZEPHLO_GetOfferCount(void);
// Tests: sees each offered message first and may answer it (sets *handled);
// null removes it.
typedef LRESULT(WINAPI* ZEPHLOOFFERHOOK)(DWORD handle, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         BOOL* handled);
TVZEPHLOAPI void WINAPI ZEPHLO_SetOfferHook(ZEPHLOOFFERHOOK hook);
// Tests: forgets the log, the count and the records.
TVZEPHLOAPI void WINAPI ZEPHLO_ResetForTest(void);
