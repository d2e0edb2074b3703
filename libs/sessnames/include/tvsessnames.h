// tvsessnames: short names for terminal sessions, unique on the machine.
//
// A program opens a handle with SNS_DllInit, registers its session (kind,
// wanted name, window) with SNS_DllSetSession and reads back the status and
// the granted name; anyone may look sessions up by name or window and ask for
// lists. Every change is posted as WM_SNS_CHANGED to the manager window (the
// kind-6 session). Callers load the library by file name ("TVSESSNAMES.DLL")
// and bind the five exports by name; the typedefs below are for them.
#pragma once

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

#define TVSESSNAMESAPI TV_EXTERN_C TVAPI_EXPORT

// Session kinds.
#define SNS_KIND_TERMINAL1 1  // one letter, shares the pool with kind 2
#define SNS_KIND_TERMINAL2 2
#define SNS_KIND_TELNET 3     // two letters "AA".."ZZ"
#define SNS_KIND_CLIENT4 4    // no name (the host printer program)
#define SNS_KIND_CLIENT5 5
#define SNS_KIND_MANAGER 6    // receives WM_SNS_CHANGED

// Status values written into records and list requests.
#define SNS_STATUS_DONE 0
#define SNS_STATUS_OTHER_NAME 1  // another name (or none, the pool being full) was granted
#define SNS_STATUS_REFUSED 2
#define SNS_STATUS_NO_MEMORY 3   // list requests only: repeat the call
#define SNS_STATUS_NOT_FOUND 4

// Posted (never sent) to the manager window after every change.
#define WM_SNS_CHANGED 2026

#pragma pack(push, 1)
// The record a caller registers or looks up; clear it to zero and fill what
// is needed.
struct SNS_SESSION {
    std::uint16_t reserved0;
    std::uint16_t kind;
    char shortName[3];     // wanted name in, granted name out
    char reserved1[2];
    char text[83];         // at most 79 characters reach the shared table
    std::uint32_t window;  // the session's window (handles fit in 32 bits)
    std::int16_t status;   // out
    char reserved2[2];
    std::uint32_t id;      // the registering program's value, kept and returned
    std::int16_t secondId; // grouping value of the registering program
    char reserved3[2];
};
#pragma pack(pop)
static_assert(sizeof(SNS_SESSION) == 108);
static_assert(offsetof(SNS_SESSION, shortName) == 4 && offsetof(SNS_SESSION, text) == 9 &&
              offsetof(SNS_SESSION, window) == 92 && offsetof(SNS_SESSION, status) == 96 &&
              offsetof(SNS_SESSION, id) == 100 && offsetof(SNS_SESSION, secondId) == 104);

// A list request; it never leaves the caller's process, so the answer
// pointer is a pointer of this process.
struct SNS_LISTREQ {
    std::int16_t kind;     // requests 8 and 9: the second id to count
    std::uint16_t request; // 1..9
    void* answer;          // sized by the request
    std::int16_t status;   // out
    std::uint16_t reserved;
};

// List request codes.
#define SNS_LIST_FREE_LETTERS 1    // char[27]
#define SNS_LIST_WINDOWS 2         // uint32_t[121]
#define SNS_LIST_TERMINALS 3       // 52 bytes
#define SNS_LIST_TEXTS 4           // 26 x 80 bytes
#define SNS_LIST_FIRST_FREE 5      // char[3]
#define SNS_LIST_FIRST_TAKEN 6     // char[3]
#define SNS_LIST_SECOND_IDS 7      // int16_t[26]
#define SNS_LIST_COUNT_1_4 8       // int16_t
#define SNS_LIST_COUNT_2_5 9       // int16_t

typedef struct SNS_HANDLE_RECORD* SNS_HANDLE;

// 1: a new empty handle is stored in *handle; 0 (and null stored): no memory.
TVSESSNAMESAPI int WINAPI SNS_DllInit(SNS_HANDLE* handle);
// Registers or updates the handle's session; read the record's status.
// Nonzero (record untouched) when the handle is not a live handle.
TVSESSNAMESAPI int WINAPI SNS_DllSetSession(SNS_SESSION* session, SNS_HANDLE handle);
// Looks a session up by kind and name, or by kind and window when the name
// is empty.
TVSESSNAMESAPI int WINAPI SNS_DllGetSession(SNS_SESSION* session, SNS_HANDLE handle);
TVSESSNAMESAPI int WINAPI SNS_DllGetList(SNS_LISTREQ* request, SNS_HANDLE handle);
// Unregisters, frees the handle and sets *handle to null.
TVSESSNAMESAPI int WINAPI SNS_DllRelease(SNS_HANDLE* handle);

typedef int(WINAPI* PFN_SNS_DllInit)(SNS_HANDLE*);
typedef int(WINAPI* PFN_SNS_DllSetSession)(SNS_SESSION*, SNS_HANDLE);
typedef int(WINAPI* PFN_SNS_DllGetSession)(SNS_SESSION*, SNS_HANDLE);
typedef int(WINAPI* PFN_SNS_DllGetList)(SNS_LISTREQ*, SNS_HANDLE);
typedef int(WINAPI* PFN_SNS_DllRelease)(SNS_HANDLE*);
