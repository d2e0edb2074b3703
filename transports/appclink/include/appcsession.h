// The session record of tvappclink (APPC_SESSION), shared with the 5250
// data-stream library that reads and writes it on every call, and the
// request block of SpecialFunction. The record keeps its 28,528 bytes and
// offsets; the 32-bit slots at 4 and 8 cannot hold this platform's
// addresses, so they stay zero and the two buffer addresses follow the
// record (28528, 28536). The WinAPPC verb blocks are kept beside the record,
// their room in it stays zero.
#pragma once

#include <platform/win32.h>

#include <cstddef>

// Sizes all three buffers in the record. Another value moves every field behind the first buffer:
// with 8192, sendBuffer would land at 11428 instead of 11436 and the offset checks would stop the
// build.
#define APPC_BUFFER_SIZE 8200
// Also sizes the slot table and the two mappings that processes share for session numbers, so
// every process using those mappings has to agree on it.
#define APPC_MAX_SESSIONS 20
#define WM_APPC_DISCONNECT 1121
#define WM_APPC_LOGSTART 1122
// The base of a range: a session's own message is this plus its number, so session 3 uses 1127.
// Keep the values just above it free.
#define WM_APPC_REQUEST 1124
#define WM_APPC_LOGSTARTED 2950
#define WM_APPC_LOGFAILED 2951

// Request codes (filled by ProcessGetStatus at 3156).
#define APPC_REQ_CONNECT 2
#define APPC_REQ_CONN_ACTIVE 5
#define APPC_REQ_DEACTIVATE 6
#define APPC_REQ_DISCONNECT 7
#define APPC_REQ_TRACE_START 8
#define APPC_REQ_TRACE_OFF 9
#define APPC_REQ_TRACE_ON 10
#define APPC_REQ_TRACE_OFF2 11

// Status codes for ProcessStatus (at 20).
#define APPC_ST_CONNECTED 151
#define APPC_ST_DISCONNECTED 152
#define APPC_ST_TURNED 134

// Conversation states (IntConvState, 3200).
#define APPC_STATE_RESET 0
#define APPC_STATE_SEND 1
#define APPC_STATE_RECEIVE 2

// The members follow each other without hidden padding, because the reserved ones fill each gap. A
// new field must take its bytes from a reserved neighbour, or everything after it shifts.
struct APPC_SESSION {
    WORD session;            // 0
    WORD reserved2;
    DWORD reservedReceive;   // 4: reserved, the address is at 28528
    DWORD reservedSend;      // 8: reserved, the address is at 28536
    WORD luluLength;         // 12
    WORD sndLength;          // 14
    WORD receiveSize;        // 16
    WORD sendSize;           // 18
    WORD code;               // 20: status or data code
    BYTE reserved22[8];
    BYTE indication;         // 30
    BYTE reserved31[17];
    // Test this against zero, not against 1: the fuzz test stores flags & 2 here, so a set flag
    // can hold 2.
    DWORD extended;          // 48
    BYTE reserved52[8];
    char logPath[272];       // 60
    WORD modelCode;          // 332
    BYTE reserved334[1662];
    char routerSystem[12];   // 1996
    // May be full without a closing zero: the fuzz test copies 12 characters into it. Bound reads
    // by the array size.
    char routerDevice[12];   // 2008
    char routerQueue[11];    // 2020
    BYTE routerPrinterType;  // 2031
    BYTE reserved2032[4];
    DWORD routerModelFlag;   // 2036
    DWORD routerShort;       // 2040
    char partner[12];        // 2044
    char wDevice[12];        // 2056
    char wQueue[11];         // 2068
    BYTE wPrinterType;       // 2079
    BYTE reserved2080[4];
    DWORD wModelFlag;        // 2084
    DWORD wShort;            // 2088
    char userId[11];         // 2092
    char password[11];       // 2103
    char localLu[10];        // 2114
    BYTE reserved2124[1028];
    WORD reason;             // 3152
    WORD reserved3154;
    BYTE request;            // 3156
    BYTE reserved3157;
    BYTE turnAround;         // 3158
    BYTE reserved3159[3];
    BYTE connectedReported;  // 3162
    BYTE reserved3163;
    BYTE kind;               // 3164: 2 display, else printer
    BYTE reserved3165[27];
    WORD allocValue;         // 3192: 271
    WORD reserved3194;
    DWORD conversation;      // 3196
    // One of the APPC_STATE_ values. Reset is 0, so a zeroed record starts out with no
    // conversation.
    WORD convState;          // 3200
    WORD traceState;         // 3202
    WORD deallocPending;     // 3204
    WORD rtsOutstanding;     // 3206
    BYTE what;               // 3208
    BYTE rtsReceived;        // 3209
    BYTE rtsToServe;         // 3210
    BYTE reserved3211;
    // Nonzero while a poll holds the session. The link's poll thread can change it at any moment,
    // so code on another thread should load it atomically, as the fuzz test does.
    DWORD pollBusy;          // 3212
    DWORD allocated;         // 3216
    DWORD requestPending;    // 3220: set by the data-stream library; cleared by the poll that runs it
    DWORD window;            // 3224
    DWORD parent;            // 3228
    DWORD traceWindow;       // 3232
    // sendBuffer begins right where this ends (3236 + 8200 = 11436), so a write past the end would
    // silently change data to be sent. The play back fuzz test fills sendBuffer with 0x5C to catch
    // that.
    BYTE receiveBuffer[APPC_BUFFER_SIZE];  // 3236
    BYTE sendBuffer[APPC_BUFFER_SIZE];     // 11436
    BYTE traceCopy[APPC_BUFFER_SIZE];      // 19636
    // For a packet handed on by the play back this equals luluLength and is at most
    // APPC_BUFFER_SIZE.
    WORD receiveLength;      // 27836
    WORD sendLen;            // 27838
    WORD traceLength;        // 27840
    BYTE traceDirection;     // 27842
    BYTE lastRequest;        // 27843
    BYTE reserved27844;
    BYTE traceDisk;          // 27845
    BYTE playback;           // 27846
    BYTE reserved27847;
    DWORD playbackFile;      // 27848
    BYTE traceWindowOn;      // 27852
    BYTE asciiDump;          // 27853
    WORD playFirst;          // 27854
    WORD playLast;           // 27856
    char tracePath[128];     // 27858
    WORD serial;             // 27986
    WORD playCleared;        // 27988
    WORD reserved27990;
    DWORD socketNumber;      // 27992
    DWORD zeroSendTraced;    // 27996
    DWORD replayWord;        // 28000
    BYTE reserved28004[4];
    DWORD active;            // 28008
    // The live verb blocks are members of Session. These bytes remain so that tpId stays at 28012
    // + 496 = 28508.
    BYTE verbRoom[496];      // 28012: the verb blocks' room, zero
    BYTE tpId[8];            // 28508
    DWORD routerKind;        // 28516: 1 router, 0 WinAPPC
    DWORD reserved28520;
    DWORD connectAllowed;    // 28524
    // 28528 is a multiple of 8, so an 8-byte pointer fits here without padding. With 4-byte
    // pointers sendAddress would fall at 28532 and its check would fail.
    BYTE* receiveAddress;    // 28528
    BYTE* sendAddress;       // 28536
};

// Compares at compile time and uses the field's name as the error text, so a shifted layout names
// the first fields that moved.
#define APPC_CHECK(field, at) static_assert(offsetof(APPC_SESSION, field) == (at), #field)
APPC_CHECK(luluLength, 12); APPC_CHECK(sndLength, 14); APPC_CHECK(receiveSize, 16); APPC_CHECK(code, 20);
APPC_CHECK(indication, 30); APPC_CHECK(extended, 48); APPC_CHECK(logPath, 60); APPC_CHECK(modelCode, 332);
APPC_CHECK(routerSystem, 1996); APPC_CHECK(routerDevice, 2008); APPC_CHECK(routerQueue, 2020);
APPC_CHECK(routerPrinterType, 2031); APPC_CHECK(routerModelFlag, 2036); APPC_CHECK(routerShort, 2040);
APPC_CHECK(partner, 2044); APPC_CHECK(wDevice, 2056); APPC_CHECK(wQueue, 2068); APPC_CHECK(wPrinterType, 2079);
APPC_CHECK(wModelFlag, 2084); APPC_CHECK(wShort, 2088); APPC_CHECK(userId, 2092); APPC_CHECK(password, 2103);
APPC_CHECK(localLu, 2114); APPC_CHECK(reason, 3152); APPC_CHECK(request, 3156); APPC_CHECK(turnAround, 3158);
APPC_CHECK(connectedReported, 3162); APPC_CHECK(kind, 3164); APPC_CHECK(allocValue, 3192);
APPC_CHECK(conversation, 3196); APPC_CHECK(convState, 3200); APPC_CHECK(deallocPending, 3204);
APPC_CHECK(rtsOutstanding, 3206); APPC_CHECK(what, 3208); APPC_CHECK(rtsReceived, 3209);
APPC_CHECK(rtsToServe, 3210); APPC_CHECK(pollBusy, 3212); APPC_CHECK(allocated, 3216);
APPC_CHECK(requestPending, 3220); APPC_CHECK(window, 3224); APPC_CHECK(parent, 3228);
APPC_CHECK(traceWindow, 3232); APPC_CHECK(receiveBuffer, 3236); APPC_CHECK(sendBuffer, 11436);
APPC_CHECK(traceCopy, 19636); APPC_CHECK(receiveLength, 27836); APPC_CHECK(sendLen, 27838);
APPC_CHECK(traceLength, 27840); APPC_CHECK(lastRequest, 27843); APPC_CHECK(traceDisk, 27845);
APPC_CHECK(playback, 27846); APPC_CHECK(playbackFile, 27848); APPC_CHECK(traceWindowOn, 27852);
APPC_CHECK(tracePath, 27858); APPC_CHECK(serial, 27986); APPC_CHECK(socketNumber, 27992);
APPC_CHECK(zeroSendTraced, 27996); APPC_CHECK(replayWord, 28000); APPC_CHECK(active, 28008);
APPC_CHECK(verbRoom, 28012); APPC_CHECK(tpId, 28508); APPC_CHECK(routerKind, 28516);
APPC_CHECK(connectAllowed, 28524); APPC_CHECK(receiveAddress, 28528); APPC_CHECK(sendAddress, 28536);
#undef APPC_CHECK
// The last address ends at 28536 + 8 = 28544, which also rules out padding at the tail.
static_assert(sizeof(APPC_SESSION) == 28544);

// Changing this moves localLu and defaultName in the request below, and resizes configEntries in
// Session.
#define APPC_MAX_NAMES 32

// The caller supplies the block, zeroed and with kind set, and reads count from it after
// SpecialFunction returns.
struct APPC_SPECIAL_REQUEST {
    WORD session;              // 0
    WORD kind;                 // 2: 1 router systems, else WinAPPC partners
    // Must stay within APPC_MAX_NAMES even if the router reports more systems. The fuzz test
    // queues counts up to 255 << 3 = 2040 and aborts when a larger value than 32 comes back.
    DWORD count;               // 4
    // Entry i starts at 8 + 10 * i, so the last one, 31, covers 318 to 327 and localLu follows
    // directly.
    char names[APPC_MAX_NAMES][10];  // 8
    char localLu[9];           // 328
    char defaultName[64];      // 337
};
static_assert(offsetof(APPC_SPECIAL_REQUEST, names) == 8 && offsetof(APPC_SPECIAL_REQUEST, localLu) == 328 &&
              offsetof(APPC_SPECIAL_REQUEST, defaultName) == 337);
