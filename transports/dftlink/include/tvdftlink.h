// The coax data link (TVDFTLINK.DLL, library id 103): the numbered commands
// of DLEntry and the blocks it shares with the SNA layer.
#pragma once

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

#define TVDFTAPI TV_EXTERN_C TVAPI_EXPORT

// DLEntry command codes.
enum : int {
    DL_NOP = 26114,
    DL_GET_STATUS_BLOCK = 26117,
    DL_GET_TRACE_BLOCK = 26118,
    DL_OPEN = 26128,
    DL_SET_BUFFERS = 26129,
    DL_CLOSE = 26130,
    DL_RESET_RING = 26131,
    DL_START = 26144,
    DL_READ = 26145,
    DL_SEND = 26148,
    DL_CLEAR_OPEN = 26149,
    DL_LT_ANSWER = 26180,
    DL_REQUEST_TO_SEND = 26181,
    DL_CLOSE_IF_OPEN = 26182,
    DL_GET_LINK_DATA = 26183,
    DL_GET_LT_ADDRESSES = 26184,
    DL_ACTIVATE_LT = 26197,
    DL_DEACTIVATE_LT = 26198,
};

#define WM_DFT_TRACE 4109

#pragma pack(push, 1)

typedef struct DL_OPEN_PARMS {
    WORD ioBase;
    WORD segment;
    WORD ltConfig[5];  // 2 = not used, 1 = kind 1, else ordinary
    WORD unused;
    DWORD notifyWindow;
} DL_OPEN_PARMS;

// Header of an LT buffer or a receive-ring record; data follows.
typedef struct DL_LT_BUFFER {
    BYTE lt;
    BYTE frameFlag;
    BYTE full;
    WORD length;
    BYTE data[267];
} DL_LT_BUFFER;

typedef struct DL_IN_BUFFER {
    BYTE lt;
    BYTE frameFlag;
    BYTE full;
    WORD length;
    BYTE data[1033];
} DL_IN_BUFFER;

typedef struct DL_STATUS_BLOCK {
    BYTE status;  // bits: 0x01 receive pending, 0x02 send pending, 0x04 received, 0x08 LT news, 0x40 LT event
    BYTE reserved1;
    BYTE mode;
    BYTE attribute;
    BYTE chainPos;
    BYTE ltEvent;
    BYTE lastPiece;
    BYTE grant;
    BYTE ltRequest;
    BYTE timer[3];
    BYTE acceptLtRequests;
    BYTE aid[20];
    BYTE newsLt;
    BYTE action[20];
    BYTE seenF2[20];
    BYTE state10[20];
    BYTE sfPending[20];
    BYTE aidPreset[20];
    BYTE newsPending[20];
    BYTE snaArea[83];
    DL_LT_BUFFER out[4];
    DL_IN_BUFFER in;
    BYTE reserved2;
    WORD checkCode;
    BYTE checkPresent;
    BYTE checkClass;
} DL_STATUS_BLOCK;

// start and write hold offsets from the block's start (16 = buffer[0]).
typedef struct DL_TRACE_BLOCK {
    DWORD on;
    DWORD window;
    DWORD start;
    DWORD write;
    BYTE buffer[8000];
} DL_TRACE_BLOCK;

#pragma pack(pop)

static_assert(sizeof(DL_OPEN_PARMS) == 20);
static_assert(sizeof(DL_LT_BUFFER) == 272);
static_assert(sizeof(DL_IN_BUFFER) == 1038);
static_assert(sizeof(DL_STATUS_BLOCK) == 2368);
static_assert(offsetof(DL_STATUS_BLOCK, newsPending) == 134);
static_assert(offsetof(DL_STATUS_BLOCK, out) == 237);
static_assert(offsetof(DL_STATUS_BLOCK, out) + 3 * sizeof(DL_LT_BUFFER) == 1053);
static_assert(offsetof(DL_STATUS_BLOCK, in) == 1325);
static_assert(offsetof(DL_STATUS_BLOCK, checkCode) == 2364);
static_assert(offsetof(DL_STATUS_BLOCK, checkClass) == 2367);
static_assert(sizeof(DL_TRACE_BLOCK) == 16 + 8000);

// code is read as a signed 16-bit number; value2 is never read.
TVDFTAPI WORD DLEntry(DWORD code, DWORD value, void* pointer, DWORD value2);
// One poll pass.
TVDFTAPI void DFTTimeProc(void);
