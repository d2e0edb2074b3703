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

// The links menu's owner calls back with these when the user picks a link.
typedef void(WINAPI* ZEPHLOCALLBACK)(HWND owner, UINT command, const char* url);

// 103: makes the links menu for `owner`, answers the popup (null on failure)
// and stores the menu's state word (1 active) where `state` points.
TVZEPHLOAPI HMENU WINAPI ZEPHLO_CreateMenu(HWND owner, ZEPHLOCALLBACK callback, DWORD* state);
// 104: frees a menu of 103.
TVZEPHLOAPI void WINAPI ZEPHLO_FreeMenu(HMENU menu);
// 111: a command of the links menu; 0 "not handled".
TVZEPHLOAPI int WINAPI ZEPHLO_HandleCommand(HWND owner, UINT command);
// 112: unregisters a session of 113.
TVZEPHLOAPI void WINAPI ZEPHLO_UnregisterSession(DWORD handle);
// 113: registers a session, keeping its record; the handle, 0 on failure.
TVZEPHLOAPI DWORD WINAPI ZEPHLO_RegisterSession(const ZEPHLO_SESSION* record, const char* caption,
                                                const char* program);

// What the stand-in was asked, one line per call ("113 kind=3/2 caption=...").
TVZEPHLOAPI int WINAPI ZEPHLO_GetCallLog(char* buffer, int size);
// The records kept, for tests.
TVZEPHLOAPI int WINAPI ZEPHLO_GetSessionCount(void);
