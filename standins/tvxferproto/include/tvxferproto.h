// The serial port and file-transfer protocol engines: ports (a serial line,
// or a connection of the connection library), and the engines that run one
// whole transfer over a port, calling back into their caller as they go.
#pragma once

#include <platform/types.h>

#include <cstdint>

#define TVXFERPROTOAPI TV_EXTERN_C TVAPI_EXPORT

struct XFER_PORT;

// Operations of an open serial port, as the Telnet program uses them.
struct TVPORTOPS {
    int (*Read)(XFER_PORT* port, void* buffer, int count);  // count read, negative status
    int (*Waiting)(XFER_PORT* port);
    void (*Close)(XFER_PORT* port);
    void (*Break)(XFER_PORT* port, DWORD milliseconds);
    void (*Pause)(XFER_PORT* port, int pause);
    void (*SetXonXoff)(XFER_PORT* port, int on);
    void (*SetDtrRtsHandshake)(XFER_PORT* port, int on);
    void (*SetDtr)(XFER_PORT* port, int raise);
    void (*SetRts)(XFER_PORT* port, int raise);
    // Received data and carrier changes as WM_COMMNOTIFY to `window` (null:
    // none), so that the caller need not poll.
    void (*Notify)(XFER_PORT* port, HWND window);
};

// Results of a port's byte calls.
#define XFER_PORT_CLOSED (-1)  // the line or connection is gone

// A port. Engines move bytes only through Read and Write, so a transfer runs
// the same over a serial line and over a connection.
struct XFER_PORT {
    const TVPORTOPS* ops;
    // Ends the port and frees it.
    void (*Close)(XFER_PORT* port);
    // Line settings: baud rate, parity character, data bits, stop bits.
    int (*SetLine)(XFER_PORT* port, DWORD baud, char parity, int dataBits, int stopBits);
    // Bytes that have arrived, up to `count`: 0 when none wait, XFER_PORT_CLOSED.
    int (*Read)(XFER_PORT* port, void* buffer, int count);
    // Takes what it can of `count` bytes (the rest stays with the caller):
    // the count taken, XFER_PORT_CLOSED.
    int (*Write)(XFER_PORT* port, const void* data, int count);
    // Bytes taken but not yet handed on to the line.
    int (*Pending)(XFER_PORT* port);
    // The owning transfer handle (an AFT_INSTANCE), for the callbacks.
    void* Owner;
    // The port's own state.
    void* Impl;
    // Line settings last set.
    DWORD Baud;
    char Parity;
    int DataBits;
    int StopBits;
};
using TVPORT = XFER_PORT;

// A text for the caller's log.
struct XFER_MESSAGE {
    XFER_PORT* Port;
    const char* Text;
};

// Where a transfer stands; handed to the caller's transfer idle routine.
// Counts and sizes are 64-bit so that files past 2 GB report sanely.
struct XFER_STATUS {
    const char* FileName;  // name of the current file
    int64_t Bytes;         // transferred of the current file
    int64_t Size;          // size of the current file, 0 or less when unknown
    int32_t ShowZero;      // nonzero: a receive of unknown size shows 0 %
    XFER_PORT* Port;
    int32_t FileNumber;    // 1-based number in the batch, 0 before the first
    int32_t Status;        // the caller writes XFER_STATUS_ABORTED to stop
    int32_t ErrorCount;    // retries of the current file
    uint8_t Sending;       // nonzero while sending
};

#define XFER_STATUS_ABORTED (-605)

// Results of the engines.
#define XFER_OK 0
#define XFER_ABORTED (-605)      // stopped by the caller, or the port went away
#define XFER_REFUSED (-1)        // not started: bad arguments, no port
#define XFER_FAILED (-2)         // the protocol failed (the peer gave up, errors)
#define XFER_NO_PROGRAM (-3)     // the protocol program could not be run
#define XFER_FILE_ERROR (-4)     // a file could not be opened, or a name was refused

// Engine option codes, in the zero-terminated option lists.
#define XFEROPT_NONE 1001
#define XFEROPT_BINARY_PREFIX 1002
#define XFEROPT_TEXT_MODE 1003
#define XFEROPT_DISABLE_RLE 1004
#define XFEROPT_FULL_PATH 1005
#define XFEROPT_ABORT_KEY 1007
#define XFEROPT_ADDITIVE_CHECKSUM 1008
#define XFEROPT_INCLUDE_SUBDIRS 1009
#define XFEROPT_G_OPTION 1011
#define XFEROPT_TIMEOUT 1012
#define XFEROPT_CRASH_RECOVERY 1014
#define XFEROPT_BLOCK_BEFORE_WRITE 1015
#define XFEROPT_ZMODEM_SEND 1017
#define XFEROPT_OVERWRITE_NEWER_OR_LONGER 1018
#define XFEROPT_OVERWRITE_APPEND 1019
#define XFEROPT_OVERWRITE_ALWAYS 1020
#define XFEROPT_OVERWRITE_DIFFERENT 1021
#define XFEROPT_OVERWRITE_NEVER 1022
#define XFEROPT_OVERWRITE_NEWER 1023
#define XFEROPT_BPLUS_CHECK_METHOD 1024
#define XFEROPT_BPLUS_SEND_FILE_INFO 1025
#define XFEROPT_BPLUS_RESUME 1026

typedef void (*XFER_MESSAGE_ROUTINE)(XFER_MESSAGE* message);
typedef int (*XFER_IDLE_ROUTINE)(XFER_STATUS* status);
// 0 to go on, XFER_STATUS_ABORTED to stop.
typedef int (*XFER_PORT_IDLE_ROUTINE)(XFER_PORT* port);
// The sender's name of a file about to be received: 1 with the path to write
// in `path` (at most `size` bytes with its zero), 0 to refuse the file.
typedef int (*XFER_FILE_OPEN_ROUTINE)(XFER_PORT* port, const char* senderName, char* path, int size);

// ---- Serial ports (the Telnet program's serial sessions) --------------------------

TVXFERPROTOAPI void SetDefaultBufferSizeTVI(int receiveSize, int sendSize);
// A port object, or a negative status whose negation names the error.
TVXFERPROTOAPI INT_PTR PortOpenMSWin32(int port, DWORD speed, char parity, int dataBits, int stopBits);
// 0 when everything was written, else the port status; `sent` gets the count.
TVXFERPROTOAPI int WriteBufferTimed(XFER_PORT* port, const void* data, int count, DWORD milliseconds, int* sent);
TVXFERPROTOAPI int GetCd(XFER_PORT* port);
TVXFERPROTOAPI int CompuServeBPlusRespond(XFER_PORT* port, int respond);

// ---- Transfers ------------------------------------------------------------------

// A port over the connection of the transfer handle `instance` (an
// AFT_INSTANCE): its ConnectionId and TransferRing. Null when the id names
// no connection.
TVXFERPROTOAPI XFER_PORT* PortOpenTVI(void* instance);
TVXFERPROTOAPI void SetPortIdleFunctionPtr(XFER_PORT_IDLE_ROUTINE routine);
TVXFERPROTOAPI void SetXferFileOpenFunctionPtr(XFER_FILE_OPEN_ROUTINE routine);
// Places a received name inside the handle's receive folder, or refuses it.
TVXFERPROTOAPI int AFT_file_open_routine(XFER_PORT* port, const char* senderName, char* path, int size);

// Each runs a whole transfer and returns one of the XFER_ results. `options`
// is the zero-terminated list of XFEROPT_ codes (1007 and 1012 each followed
// by one value).
TVXFERPROTOAPI int AsciiSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                        XFER_IDLE_ROUTINE idle, int leading, int stripLF, int lineDelay,
                                        const int32_t* options);
TVXFERPROTOAPI int AsciiReceiveWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                           XFER_IDLE_ROUTINE idle, int leading, int stripLF,
                                           const int32_t* options);
TVXFERPROTOAPI int CompuServeBPlusWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                                              const int32_t* options);
TVXFERPROTOAPI int KermitSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                         XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int KermitReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                                            const int32_t* options);
TVXFERPROTOAPI int XmodemSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                         XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int XmodemReceiveWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                            XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int Xmodem1KSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                           XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int Xmodem1KReceiveWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                              XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int YmodemSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                         XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int YmodemReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                                            const int32_t* options);
TVXFERPROTOAPI int ZmodemSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                                         XFER_IDLE_ROUTINE idle, const int32_t* options);
TVXFERPROTOAPI int ZmodemReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                                            const int32_t* options);
