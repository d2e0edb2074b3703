// tvconnapi: numbered connections to hosts over WinSock with the Telnet
// protocol inside their data path, events to the caller's window, ring
// buffers and a connection log. Exported by name with C linkage.
#pragma once

#include <platform/types.h>

#include <cstddef>
#include <cstdint>

#ifndef CONNAPI
#define CONNAPI TV_EXTERN_C TVAPI_EXPORT
#endif

// ---- Ring buffers ----------------------------------------------------------------

// The header of a ring: five fields in this order. The data area is a block
// of its own; both are global memory blocks, locked for the ring's life.
struct CBUF {
    int used;
    int readPos;
    int capacity;
    DWORD spare;
    BYTE* data;
};

CONNAPI CBUF* CBUF_Allocate(int size);
CONNAPI int CBUF_Free(CBUF* ring);

// ---- Connection types, flags and events ------------------------------------------

#define CONN_TYPE_SOCKET 1
#define CONN_TYPE_NOSOCKET 2
#define CONN_TYPE_NOSOCKET_WINDOW 3
#define CONN_TYPE_RESERVED 4

#define CONN_TRANSPORT_TCP 1
#define CONN_TRANSPORT_UDP 2

// Connection flags (the record's word; CONNSetFlag / CONNClearFlag / CONNIsFlag).
#define CONNF_LOG 0x8000
#define CONNF_LOG_FILE 0x4000
#define CONNF_TELNET_QUIET 0x2000
#define CONNF_LOG_OWNER 0x1000
#define CONNF_HOLD_ANSWERS 0x0800

// Socket flags (from the caller's block only).
#define CONNS_ASYNC_CONNECT 0x8000
#define CONNS_END_OF_RECORD 0x4000
#define CONNS_TELNET 0x1000
#define CONNS_KEEPALIVE 0x0800
#define CONNS_RESERVED_PORT 0x0400
#define CONNS_BINARY 0x0200
#define CONNS_SOCKS 0x0100
#define CONNS_ASYNC_LOOKUP 0x0080

// Event codes (wParam of the owner's message; lParam the connection id).
#define CONN_NOTIFY_STARTED 0x0001
#define CONN_NOTIFY_CONNECTED 0x0004
#define CONN_NOTIFY_HOST_CLOSED 0x0008
#define CONN_NOTIFY_DATA 0x0010
#define CONN_NOTIFY_URGENT 0x0020  // a plain connection received urgent data (CONNReadUrgent)
#define CONN_NOTIFY_NEGOTIATION 0x0040
#define CONN_NOTIFY_STATE 0x0100
#define CONN_NOTIFY_CALLER 0x0200
#define CONN_NOTIFY_XFER_BEGIN 0x0400
#define CONN_NOTIFY_XFER_END 0x0800
#define CONN_NOTIFY_LOG 0x4000
#define CONN_NOTIFY_HELD_ANSWER 0x4001

// Step codes left in the caller's block; also error codes of CONNGetErrorStr.
#define CONN_STEP_DONE 5000
#define CONN_STEP_CONNECT 5002
#define CONN_STEP_RESOLVE 5003
#define CONN_STEP_LISTEN 5006
#define CONN_STEP_ACCEPT 5007

// States of a type-1 connection.
#define CONN_STATE_READY 1
#define CONN_STATE_RESOLVING 2
#define CONN_STATE_CONNECTING 3
#define CONN_STATE_CLOSING 4
#define CONN_STATE_ACCEPTING 5
#define CONN_STATE_FAILED 7

// Callbacks of the Telnet layer, called on the connection's thread.
typedef void(WINAPI* CONNTERMTYPEPROC)(DWORD_PTR user, char* name, DWORD request);
typedef void(WINAPI* CONNWINSIZEPROC)(DWORD_PTR user, int* columnsRows);

// The block a caller fills. Every offset of the 592-byte type-1 block stays
// where callers expect it; the pointer-sized values (the two callbacks and the
// user value) cannot live in their 32-bit slots on this platform, so those
// slots are reserved and the pointers follow the block.
#pragma pack(push, 1)
struct CONNConnectionData {
    BYTE type;
    BYTE transport;
    char host[256];
    WORD port;
    DWORD ownerWindow;
    DWORD ownerMessage;
    BYTE reserved1[4];
    WORD connectionFlags;
    WORD socketFlags;
    char logFile[260];
    DWORD address;
    DWORD reservedWinSizeSlot;
    DWORD reservedTermTypeSlot;
    DWORD stepCode;
    DWORD receiveSize;
    DWORD sendSize;
    WORD id;
    WORD reserved2;
    DWORD progress;
    DWORD reservedUserSlot;
    BYTE reserved3[20];
    // Pointer-sized tail.
    CONNWINSIZEPROC winSizeProc;
    CONNTERMTYPEPROC termTypeProc;
    DWORD_PTR userValue;
};

// Types 2 and 3.
struct CONNConnectionDataNoSocket {
    BYTE type;
    BYTE subtype;
    char host[256];
    WORD port;
    DWORD ownerWindow;
    DWORD ownerMessage;
    BYTE reserved1[4];
    WORD connectionFlags;
    WORD socketFlags;
    char logFile[260];
    BYTE reserved2[12];
    WORD id;
    WORD reserved3;
    DWORD progress;
    DWORD userValue;
    BYTE reserved4[20];
};

// Type 4.
struct CONNConnectionDataReserved {
    BYTE type;
    BYTE reserved1[275];
    DWORD progress;
    BYTE reserved2[4];
};
#pragma pack(pop)

static_assert(offsetof(CONNConnectionData, port) == 258);
static_assert(offsetof(CONNConnectionData, ownerWindow) == 260);
static_assert(offsetof(CONNConnectionData, connectionFlags) == 272);
static_assert(offsetof(CONNConnectionData, logFile) == 276);
static_assert(offsetof(CONNConnectionData, address) == 536);
static_assert(offsetof(CONNConnectionData, stepCode) == 548);
static_assert(offsetof(CONNConnectionData, receiveSize) == 552);
static_assert(offsetof(CONNConnectionData, id) == 560);
static_assert(offsetof(CONNConnectionData, progress) == 564);
static_assert(offsetof(CONNConnectionData, winSizeProc) == 592);
static_assert(sizeof(CONNConnectionData) == 592 + 3 * sizeof(void*));
static_assert(offsetof(CONNConnectionDataNoSocket, id) == 548);
static_assert(offsetof(CONNConnectionDataNoSocket, progress) == 552);
static_assert(offsetof(CONNConnectionDataNoSocket, userValue) == 556);
static_assert(sizeof(CONNConnectionDataNoSocket) == 580);
static_assert(offsetof(CONNConnectionDataReserved, progress) == 276);
static_assert(sizeof(CONNConnectionDataReserved) == 284);

// ---- Library, records and events -------------------------------------------------

CONNAPI int CONNStartup(HANDLE* handle);
CONNAPI int CONNShutdown(HANDLE* handle);
CONNAPI int CONNGetCaps(HANDLE* handle, int kind, DWORD* result);
CONNAPI int CONNInitConnectionData(DWORD type, void* block);
CONNAPI int CONNIsValidID(DWORD id);
CONNAPI int CONNInvalidID();
CONNAPI int CONNConnectionType(DWORD id);
CONNAPI int CONNSetFlag(DWORD id, WORD bits);
CONNAPI int CONNClearFlag(DWORD id, WORD bits);
CONNAPI int CONNIsFlag(DWORD id, WORD bits);
CONNAPI int CONNNotifyApp(DWORD id, WORD event);
CONNAPI LRESULT CONNHandleTaskEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CONNAPI void CONNVersion(DWORD unused);

// ---- Connecting and closing --------------------------------------------------------

CONNAPI int CONNConnect(DWORD type, void* block);
CONNAPI int CONNDisconnect(WORD* id);
CONNAPI int CONNTCPListen(CONNConnectionData* block);
CONNAPI int CONNUDPListen(CONNConnectionData* block);
CONNAPI int CONNTCPAccept(CONNConnectionData* block);

// ---- Data path ---------------------------------------------------------------------

CONNAPI int CONNRead(DWORD id, void* buffer, int* length);
CONNAPI int CONNReadXFER(DWORD id, void* buffer, int* length, DWORD unused);
CONNAPI int CONNWrite(DWORD id, const void* data, int* length);
// A write whose bytes must not reach the connection log in the clear (a
// password typed by the auto-login): the packet dump shows them masked.
CONNAPI int CONNWriteSecret(DWORD id, const void* data, int* length);
// The urgent byte a plain (non-Telnet) connection received last; 1 when one
// was waiting, which the read then takes.
CONNAPI int CONNReadUrgent(DWORD id, BYTE* urgent);
CONNAPI int CONNWriteXFER(DWORD id, const void* data, int* length, CBUF* staging);
CONNAPI int CONNBeginXFER(DWORD id);
CONNAPI int CONNEndXFER(DWORD id);
CONNAPI int CONN_RXFree(DWORD id);
CONNAPI int CONN_RXUsed(DWORD id);
CONNAPI int CONN_TXFree(DWORD id);
CONNAPI int CONN_TXUsed(DWORD id);

// ---- Telnet ------------------------------------------------------------------------

CONNAPI int CONNTelnetCmdAYT(DWORD id);
CONNAPI int CONNTelnetCmdBreak(DWORD id);
CONNAPI int CONNTelnetCmdAO(DWORD id);
CONNAPI int CONNTelnetCmdCmd(DWORD id, BYTE first, BYTE second, DWORD* count);
CONNAPI int CONNTelnetCmdCommand(DWORD id, BYTE verb, BYTE option);
CONNAPI int CONNTelnetCmdTransmitBinary(DWORD id, int ourSide, int on);
// Sends the window size again (the terminal was resized); 0 when sent, 1 when
// the host has not agreed to window-size negotiation, 3 for an unknown id.
CONNAPI int CONNTelnetCmdWindowSize(DWORD id);
// Option bits: 0x02 the host echoes, 0x04/0x08 suppress-go-ahead ours/the
// host's, 0x10/0x20 end-of-record ours/the host's, 0x40/0x80 binary
// transmission ours/the host's.
CONNAPI DWORD CONNTelnetState(DWORD id);

// ---- Log and texts -----------------------------------------------------------------

CONNAPI int CONNSetLogInfo(DWORD id, const char* logFile, int on);
CONNAPI void CONNLogMsg(DWORD id, const char* text);
CONNAPI void CONNLogMsgWithTime(DWORD id, const char* text);
CONNAPI int CONNLogPkt(DWORD id, const void* data, int count, int direction, int mode);
CONNAPI int CONNGetErrorStr(DWORD code, char* buffer, int size);
CONNAPI int CONNError(HWND window, DWORD code);
CONNAPI int CONNErrorMsg(HWND window, const char* text);
CONNAPI int CONNStatus(DWORD id, char* buffer, int size, DWORD* state);
