// tvasciiapi: other programs drive the Telnet program's sessions.
//
// A session is addressed by its terminal window (found by short name through
// tvsessnames). Requests reach the terminal as window messages carrying a
// request block: moveable, zero-filled, shareable global memory whose first
// 32-bit word is the block's size in bytes, delivered through tvipc (which
// copies that many bytes into the terminal's process and back). This header
// holds the messages, request codes, results, the blocks' layouts and the
// shared section's tables, for the library, the terminal's handlers and
// tests alike.
#pragma once

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

#define TVASCIIAPIAPI TV_EXTERN_C TVAPI_EXPORT

// ---- Messages to the terminal window ---------------------------------------------------------
#define WM_ATAPI_REQUEST (WM_USER + 200)     // 1224
#define WM_ATAPI_CONNECTION (WM_USER + 300)  // 1324
#define WM_ATAPI_TRANSFER (WM_USER + 350)    // 1374

// Codes of WM_ATAPI_REQUEST (wParam).
#define ATAPI_REQ_SENDKEY 3
#define ATAPI_REQ_READSCREEN 4
#define ATAPI_REQ_SCREENSIZE 5
#define ATAPI_REQ_READCURSOR 6
#define ATAPI_REQ_CAPTURE 7
#define ATAPI_REQ_DATAGET 8
#define ATAPI_REQ_WAITCREATE 9
#define ATAPI_REQ_WAITEND 10
#define ATAPI_REQ_WAITADDLINE 11
#define ATAPI_REQ_WAITFORTEXT 12
#define ATAPI_REQ_WAITSENDDATA 13
#define ATAPI_REQ_SESSIONNAME 15
#define ATAPI_REQ_TAPON 16
#define ATAPI_REQ_TAPOFF 17
#define ATAPI_REQ_ADDRESS 37

// Codes of WM_ATAPI_CONNECTION (wParam).
#define ATAPI_CONN_CONNECT 1
#define ATAPI_CONN_DISCONNECT 2
#define ATAPI_CONN_DIAL 3
#define ATAPI_CONN_HANGUP 4
#define ATAPI_CONN_CLOSE 14

// Codes of WM_ATAPI_TRANSFER (wParam).
#define ATAPI_XFER_SEND 1
#define ATAPI_XFER_RECEIVE 2

// Connection kinds of ATAPI_CONNECTBLOCK.
#define ATAPI_KIND_SERIAL 100
#define ATAPI_KIND_TELNET 101

// ---- Results shared by every call ------------------------------------------------------------
#define ATAPI_OK 0
#define ATAPI_ERR_ARGUMENT (-1)      // bad argument, nothing found, more data remains
#define ATAPI_ERR_HANDLE (-3)        // unknown wait handle
#define ATAPI_ERR_WINDOW (-5)        // not a window
#define ATAPI_ERR_NO_CLIENT (-6)     // no client session attached
#define ATAPI_ERR_NOT_CONNECTED (-7)
#define ATAPI_ERR_OTHER_CLIENT (-8)  // held by another client session name
#define ATAPI_ERR_COLUMN (-9)
#define ATAPI_ERR_ROW (-10)
#define ATAPI_ERR_NOT_FOUND (-11)
#define ATAPI_ERR_CAPTURE_RUNNING (-12)
#define ATAPI_ERR_CAPTURE (-13)      // also: unknown connection request
#define ATAPI_ERR_CONNECT (-14)
#define ATAPI_ERR_PROTOCOL (-15)
#define ATAPI_ERR_OPTIONS (-16)
#define ATAPI_ERR_REFUSED (-17)
#define ATAPI_ERR_UNDELIVERED (-22)

// The terminal's wait-for-text engine's own answers.
#define ATAPI_WAIT_BAD_ID (-2)
#define ATAPI_WAIT_BAD_TEXT (-4)

#define ATAPI_TEXT_MAX 7000

// ---- Request blocks --------------------------------------------------------------------------
#pragma pack(push, 1)

// Keys (code 3), capture (code 7) and disconnect (connection code 2).
struct ATAPI_TEXTBLOCK {
    std::uint32_t size;  // 7008
    char text[ATAPI_TEXT_MAX];
    std::uint32_t value;  // length (code 3) or flag (code 7, connection code 2)
};

// Screen read (code 4).
struct ATAPI_SCREENBLOCK {
    std::uint32_t size;  // 7024
    std::uint32_t reserved1;
    std::int32_t column;  // start column - 1
    std::int32_t row;     // start row - 1
    std::uint32_t reserved2;
    char text[ATAPI_TEXT_MAX];
    std::uint32_t count;  // characters wanted
};

// Screen size (code 5) and cursor (code 6).
struct ATAPI_PAIRBLOCK {
    std::uint32_t size;  // 12
    std::int32_t first;
    std::int32_t second;
};

// Session title (code 15).
struct ATAPI_NAMEBLOCK {
    std::uint32_t size;  // 88
    std::uint32_t length;
    char text[80];
};

// Connect (connection code 1) and dial (code 3). The serial fields overlay
// the host name; only the fields of the given kind are read.
struct ATAPI_CONNECTBLOCK {
    std::uint32_t size;  // 104
    std::uint32_t kind;  // ATAPI_KIND_SERIAL, ATAPI_KIND_TELNET, other: no settings change
    char name[8];        // client session name, upper case
    std::uint32_t keepSettings;
    union {
        char host[80];
        struct {
            std::int16_t port;
            std::int16_t baud;
            std::int16_t dataBits;
            std::int16_t dialTimeOut;
            std::uint16_t redials;
            char parity;
            char phone[69];
        } serial;
    };
    std::uint32_t telnetPort;
};

// Received data (code 8), wait texts (code 11) and wait data (code 13).
struct ATAPI_DATABLOCK {
    std::uint32_t size;  // 7012
    std::int32_t id;     // terminal's wait id (11, 13) or bytes wanted (8)
    std::int32_t length; // 0 for 11 and 13: the data is a NUL-terminated text
    char data[ATAPI_TEXT_MAX];
};

// ---- The shared section ----------------------------------------------------------------------
#define ATAPI_MAX_TAPS 50
#define ATAPI_MAX_TAP_WAITS 20
#define ATAPI_MAX_WAITS 500

struct ATAPI_TAPRECORD {
    std::uint32_t client;    // receives the data notification
    std::uint32_t terminal;  // the session whose data is tapped
    std::uint16_t message;   // 0: no notification
    std::uint16_t wParam;
    std::int32_t active;
    std::int32_t waitCount;  // 0..20
    std::int32_t waits[ATAPI_MAX_TAP_WAITS];
};

struct ATAPI_WAITENTRY {
    std::int32_t id;      // the terminal's own wait id
    std::int32_t handle;  // what the caller was given
};

struct ATAPI_SHAREDDATA {
    ATAPI_TAPRECORD taps[ATAPI_MAX_TAPS];
    std::int32_t tapCount;
    std::uint16_t handleCounter;
    std::uint16_t reserved;
    std::int32_t waitCount;
    ATAPI_WAITENTRY waits[ATAPI_MAX_WAITS];
};

#pragma pack(pop)

static_assert(sizeof(ATAPI_TEXTBLOCK) == 7008 && offsetof(ATAPI_TEXTBLOCK, value) == 7004);
static_assert(sizeof(ATAPI_SCREENBLOCK) == 7024 && offsetof(ATAPI_SCREENBLOCK, column) == 8 &&
              offsetof(ATAPI_SCREENBLOCK, row) == 12 && offsetof(ATAPI_SCREENBLOCK, text) == 20 &&
              offsetof(ATAPI_SCREENBLOCK, count) == 7020);
static_assert(sizeof(ATAPI_PAIRBLOCK) == 12);
static_assert(sizeof(ATAPI_NAMEBLOCK) == 88 && offsetof(ATAPI_NAMEBLOCK, text) == 8);
static_assert(sizeof(ATAPI_CONNECTBLOCK) == 104 && offsetof(ATAPI_CONNECTBLOCK, name) == 8 &&
              offsetof(ATAPI_CONNECTBLOCK, keepSettings) == 16 && offsetof(ATAPI_CONNECTBLOCK, host) == 20 &&
              offsetof(ATAPI_CONNECTBLOCK, serial.baud) == 22 && offsetof(ATAPI_CONNECTBLOCK, serial.dataBits) == 24 &&
              offsetof(ATAPI_CONNECTBLOCK, serial.dialTimeOut) == 26 &&
              offsetof(ATAPI_CONNECTBLOCK, serial.redials) == 28 && offsetof(ATAPI_CONNECTBLOCK, serial.parity) == 30 &&
              offsetof(ATAPI_CONNECTBLOCK, serial.phone) == 31 && offsetof(ATAPI_CONNECTBLOCK, telnetPort) == 100);
static_assert(sizeof(ATAPI_DATABLOCK) == 7012 && offsetof(ATAPI_DATABLOCK, data) == 12);
static_assert(sizeof(ATAPI_TAPRECORD) == 100 && offsetof(ATAPI_TAPRECORD, waits) == 20);
static_assert(sizeof(ATAPI_WAITENTRY) == 8);
static_assert(sizeof(ATAPI_SHAREDDATA) == 9012 && offsetof(ATAPI_SHAREDDATA, tapCount) == 5000 &&
              offsetof(ATAPI_SHAREDDATA, handleCounter) == 5004 && offsetof(ATAPI_SHAREDDATA, waitCount) == 5008 &&
              offsetof(ATAPI_SHAREDDATA, waits) == 5012);

// The transfer request (WM_ATAPI_TRANSFER) is variable: size, two texts with
// their NULs, the protocol and six protocol blocks whole. With both texts
// empty the protocol is at 6 and the whole block is 15514 bytes.
#define ATAPI_XFER_FIXED 15514u
#define ATAPI_XFER_ASCII_SIZE 2584u
#define ATAPI_XFER_KERMIT_SIZE 2596u
#define ATAPI_XFER_XMODEM_SIZE 2572u
#define ATAPI_XFER_XMODEM1K_SIZE 2572u
#define ATAPI_XFER_YMODEM_SIZE 2580u
#define ATAPI_XFER_ZMODEM_SIZE 2600u
static_assert(4 + 1 + 1 + 4 + ATAPI_XFER_ASCII_SIZE + ATAPI_XFER_KERMIT_SIZE + ATAPI_XFER_XMODEM_SIZE +
                  ATAPI_XFER_XMODEM1K_SIZE + ATAPI_XFER_YMODEM_SIZE + ATAPI_XFER_ZMODEM_SIZE ==
              ATAPI_XFER_FIXED);

// Names of the shared objects.
#define ATAPI_SECTION_NAME "The Tarvic VADIVUZo Map File"
#define ATAPI_SEMAPHORE_NAME "VADIVUZo Global Data Access Semaphore Name"

// Marker texts of ATAPIWaitAddLine: byte 127, the word, byte 127.
#define ATAPI_MARK_STARTNOZERO "\x7fStartNoZero\x7f"
#define ATAPI_MARK_STOPNOZERO "\x7fStopNoZero\x7f"

// ---- Exports ---------------------------------------------------------------------------------
// Session requests.
TVASCIIAPIAPI int WINAPI ATAPIConnect(HWND terminal, ATAPI_CONNECTBLOCK* block);
TVASCIIAPIAPI int WINAPI ATAPIDisconnect(HWND terminal, LPCSTR sessionName, int close);
TVASCIIAPIAPI int WINAPI ATAPIDial(HWND terminal, ATAPI_CONNECTBLOCK* block);
TVASCIIAPIAPI int WINAPI ATAPIHangup(HWND terminal);
TVASCIIAPIAPI int WINAPI ATAPIScriptSendKey(HWND terminal, LPCSTR data, int length);
TVASCIIAPIAPI int WINAPI ATAPIScriptReadScreen(HWND terminal, int column, int row, LPSTR buffer, int length);
TVASCIIAPIAPI int WINAPI ATAPIScriptScreenSize(HWND terminal, int* columns, int* rows);
TVASCIIAPIAPI int WINAPI ATAPIScriptReadCursor(HWND terminal, int* column, int* row);
TVASCIIAPIAPI int WINAPI ATAPIScriptSearchScreen(HWND terminal, int* column, int* row, LPCSTR text, int length);
TVASCIIAPIAPI int WINAPI ATAPIScriptCapture(HWND terminal, LPCSTR fileName, int start);
TVASCIIAPIAPI int WINAPI ATAPIChangeSessionName(HWND terminal, LPCSTR title);
TVASCIIAPIAPI void WINAPI ATAPIVersion(DWORD value);
TVASCIIAPIAPI HWND WINAPI ATAPIGetInstanceWindow(HINSTANCE instance);
TVASCIIAPIAPI LPCSTR WINAPI ATAPISNAMEGetName(HWND terminal);
TVASCIIAPIAPI HWND WINAPI ATAPISNAMEGetWindow(LPCSTR shortName);
TVASCIIAPIAPI LPSTR WINAPI ATAPISNAMEGetFirstFreeSName(LPSTR buffer);
TVASCIIAPIAPI LPSTR WINAPI ATAPISNAMEGetFirstActiveSName(LPSTR buffer);

// Waits and data taps.
TVASCIIAPIAPI int WINAPI ATAPIWaitCreate(HWND terminal);
TVASCIIAPIAPI int WINAPI ATAPIWaitEnd(int handle);
TVASCIIAPIAPI int WINAPI ATAPIWaitAddLine(int handle, LPCSTR text, int length);
TVASCIIAPIAPI int WINAPI ATAPIWaitForText(int handle);
TVASCIIAPIAPI int WINAPI ATAPIWaitSendData(int handle, LPCSTR data, int length);
TVASCIIAPIAPI int WINAPI ATAPITelnetDataRegister(HWND terminal, HWND client, UINT message, WPARAM wParam,
                                                 LPARAM reserved, int handle);
TVASCIIAPIAPI int WINAPI ATAPITelnetDataUnregister(HWND client, int handle);
TVASCIIAPIAPI int WINAPI ATAPITelnetDataGet(HWND client, LPSTR buffer, int length, int* outLength);
TVASCIIAPIAPI int WINAPI ATAPITelnetDataGetInternal(HWND window, LPSTR buffer, int length, int* outLength,
                                                    int inside);
TVASCIIAPIAPI int WINAPI ATAPIIncomingData(HWND terminal, LPCSTR data, int length);

// File transfers.
TVASCIIAPIAPI int WINAPI ATAPISendFile(HWND terminal, LPCSTR hostFile, LPCSTR localFile, LPSTR mode);
TVASCIIAPIAPI int WINAPI ATAPIReceiveFile(HWND terminal, LPCSTR hostFile, LPCSTR localFile, LPSTR mode);
TVASCIIAPIAPI int WINAPI ATAPIAFTFillStruct(void* transferHandle, const void* block);
