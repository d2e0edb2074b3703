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

// Messages of the links library to the menu engine that hosts its menu.
inline constexpr UINT ZEPHLO_MSG_INSERT = 0x100;
inline constexpr UINT ZEPHLO_MSG_APPEND = 0x101;
inline constexpr UINT ZEPHLO_MSG_HELPMENU = 0x102;
inline constexpr UINT ZEPHLO_MSG_ANNOUNCED = 0x103;
inline constexpr UINT ZEPHLO_MSG_STOCK = 0x104;
inline constexpr UINT ZEPHLO_MSG_SWITCHEDOFF = 0x105;

// Flags the engine gives the library: where the menu goes, the fixed part,
// and "switched off by the user".
inline constexpr DWORD ZEPHLO_FLAG_AT_END = 1;
inline constexpr DWORD ZEPHLO_FLAG_AT_PATH = 4;
inline constexpr DWORD ZEPHLO_FLAG_FIXED = 0x2A0;
inline constexpr DWORD ZEPHLO_FLAG_REMOVED = 0x400;

// The engine's callback: message, menu, position, flags, command id or popup
// handle, text. 0x102 answers a menu handle, the others a count or flag.
using ZEPHLOMENUPROC = INT_PTR(WINAPI*)(UINT nMsg, HMENU hMenu, int nPos, UINT nFlags, UINT_PTR nIDOrPopup,
                                        LPCSTR lpszText);
// The host's callback: copies a session text into a buffer.
using ZEPHLOHOSTPROC = int(WINAPI*)(LPSTR lpszBuffer, int cchBuffer);

// The create record the hosts fill and the menu engine completes, by field
// (pointers at their full width: the library and its hosts are all built
// here).
struct tagZEPHLO_CREATESTRUCT {
    WORD cbSize = sizeof(tagZEPHLO_CREATESTRUCT);
    WORD wUnused = 0;
    HINSTANCE hModule = nullptr;
    LPCSTR lpszAppName = nullptr;
    HWND hFrame = nullptr;
    HMENU hParentMenu = nullptr;  // set by the engine
    int nPosition = 0;            // set by the engine
    UINT nFirstID = 0;
    UINT nLastID = 0;
    DWORD dwFlags = 0;
    ZEPHLOHOSTPROC pfnHost = nullptr;
    ZEPHLOMENUPROC pfnMenu = nullptr;  // set by the engine
    DWORD dwUnused = 0;
};

// 103: makes the links menu the engine's completed record describes,
// calling the engine back to have its items placed: the Help menu (0x102),
// two links appended to it, their stock kinds 0x101 and 0x107 (0x104), then
// either "switched off" (0x105, flag 0x400: no menu) or a text-less popup
// inserted at the record's parent and position (at the end of the frame's
// menu bar without a parent) and announced (0x103). Answers the handle the
// host keeps in its state word, 0 when the record is refused. Command ids
// come from the record's range, never from 10100-11099. A host without a
// menu engine (no pfnMenu: the printer's main dialog) is registered all the
// same: switched off (0x400) it gets no menu, else the two links at the end
// of its window's menu bar; the log names the record's fields.
TVZEPHLOAPI DWORD WINAPI ZEPHLO_Create(const tagZEPHLO_CREATESTRUCT* create);
// 104: takes the popup of a handle of 103 off the menu it was put in and
// frees it.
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
// The popup of a handle of 103 (null: none, or switched off), for tests.
TVZEPHLOAPI HMENU WINAPI ZEPHLO_GetMenu(DWORD handle);
// Tests: sees each offered message first and may answer it (sets *handled);
// null removes it.
typedef LRESULT(WINAPI* ZEPHLOOFFERHOOK)(DWORD handle, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         BOOL* handled);
TVZEPHLOAPI void WINAPI ZEPHLO_SetOfferHook(ZEPHLOOFFERHOOK hook);
// Tests: forgets the log, the count and the records.
TVZEPHLOAPI void WINAPI ZEPHLO_ResetForTest(void);
