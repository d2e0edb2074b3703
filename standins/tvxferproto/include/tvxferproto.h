// The serial port and file-transfer protocol engine, as the Telnet program
// binds it.
#pragma once

#include <platform/types.h>

#define TVXFERPROTOAPI TV_EXTERN_C TVAPI_EXPORT

struct TVPORT;

// Operations of an open port.
struct TVPORTOPS {
    int (*Read)(TVPORT* port, void* buffer, int count);  // count read, negative status
    int (*Waiting)(TVPORT* port);
    void (*Close)(TVPORT* port);
    void (*Break)(TVPORT* port, DWORD milliseconds);
    void (*Pause)(TVPORT* port, int pause);
    void (*SetXonXoff)(TVPORT* port, int on);
    void (*SetDtrRtsHandshake)(TVPORT* port, int on);
    void (*SetDtr)(TVPORT* port, int raise);
    void (*SetRts)(TVPORT* port, int raise);
};

struct TVPORT {
    const TVPORTOPS* ops;
};

TVXFERPROTOAPI void SetDefaultBufferSizeTVI(int receiveSize, int sendSize);
// A port object, or a negative status whose negation names the error.
TVXFERPROTOAPI INT_PTR PortOpenMSWin32(int port, DWORD speed, char parity, int dataBits, int stopBits);
// 0 when everything was written, else the port status; `sent` gets the count.
TVXFERPROTOAPI int WriteBufferTimed(TVPORT* port, const void* data, int count, DWORD milliseconds, int* sent);
TVXFERPROTOAPI int GetCd(TVPORT* port);
TVXFERPROTOAPI int CompuServeBPlusRespond(TVPORT* port, int respond);
