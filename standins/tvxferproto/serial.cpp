// Serial ports over the platform's COM ports: the port object the Telnet
// program's serial sessions use (its operations, and the same Read and
// Write as a port over a connection, so the engines run over a line too).
#include "internal.h"

#include <platform/win32.h>

#include <cstdio>
#include <new>

namespace {

// Port statuses (negated, they name the error in the caller's table).
constexpr int kGeneralError = -1;
constexpr int kInvalidPort = -2;
constexpr int kInUse = -3;
constexpr int kInvalidBufferSize = -4;
constexpr int kNoMemory = -5;
constexpr int kTimeOut = -10;
constexpr int kIllegalBaudRate = -25;
constexpr int kIllegalParity = -26;
constexpr int kIllegalWordLength = -27;
constexpr int kIllegalStopBits = -28;

// These sizes are shared by the whole process and read only when a port is opened, so a change
// does not reach ports already open.
int gReceiveSize = 4096;
int gSendSize = 1024;

// The XFER_PORT given to callers lives inside this object and its Impl points back here, so the
// delete in Close frees both at once.
struct SerialPort {
    XFER_PORT port{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Set when ReadFile or WriteFile fails and not cleared again. From then on reads and writes
    // are refused, while Close still releases the handle.
    bool gone = false;
};

SerialPort* Of(XFER_PORT* p) { return p ? static_cast<SerialPort*>(p->Impl) : nullptr; }

int ParityCode(char parity) {
    switch (parity) {
    case 'N': case 'n': return NOPARITY;
    case 'O': case 'o': return ODDPARITY;
    case 'E': case 'e': return EVENPARITY;
    case 'M': case 'm': return MARKPARITY;
    case 'S': case 's': return SPACEPARITY;
    default: return -1;
    }
}

// The line settings into the port's DCB; 0 or the status that refuses them.
int ApplyLine(HANDLE h, DWORD speed, char parity, int dataBits, int stopBits) {
    if (speed == 0) return kIllegalBaudRate;
    int code = ParityCode(parity);
    if (code < 0) return kIllegalParity;
    if (dataBits < 5 || dataBits > 8) return kIllegalWordLength;
    if (stopBits != 1 && stopBits != 2) return kIllegalStopBits;
    // The DCB is read first so that flow control and the other fields not set below keep their
    // present values.
    DCB d{};
    if (!GetCommState(h, &d)) return kGeneralError;
    d.BaudRate = speed;
    d.ByteSize = static_cast<BYTE>(dataBits);
    d.Parity = static_cast<BYTE>(code);
    d.fParity = code != NOPARITY;
    // Two stop bits with five data bits is what a UART makes one and a half.
    d.StopBits = stopBits == 1 ? ONESTOPBIT : dataBits == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    // Parity, word length and stop bits have passed their own checks by now, so a parameter the
    // driver rejects is put down to the speed.
    if (!SetCommState(h, &d)) return GetLastError() == ERROR_INVALID_PARAMETER ? kIllegalBaudRate : kGeneralError;
    return 0;
}

// MAXDWORD with two zero read totals makes ReadFile return at once, even with nothing waiting. The
// write limit is a flat total that does not grow with the byte count, and 0 there means no limit.
bool SetTimeouts(HANDLE h, DWORD writeMs) {
    // Reads take what is there; writes wait at most `writeMs`.
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, writeMs};
    return SetCommTimeouts(h, &t);
}

// A result of 0 means nothing has arrived yet, not that the line has ended; only a negative status
// means the port can no longer be read.
int Read(XFER_PORT* p, void* buffer, int count) {
    SerialPort* s = Of(p);
    if (!s || s->gone) return kGeneralError;
    if (count <= 0) return 0;
    DWORD done = 0;
    if (!ReadFile(s->handle, buffer, static_cast<DWORD>(count), &done, nullptr)) {
        s->gone = true;
        return kGeneralError;
    }
    return static_cast<int>(done);
}

int Waiting(XFER_PORT* p) {
    SerialPort* s = Of(p);
    COMSTAT st{};
    DWORD errors = 0;
    if (!s || !ClearCommError(s->handle, &errors, &st)) return 0;
    return static_cast<int>(st.cbInQue);
}

void Close(XFER_PORT* p) {
    SerialPort* s = Of(p);
    if (!s) return;
    EnableCommNotification(s->handle, nullptr, 0, 0);
    CloseHandle(s->handle);
    delete s;
}

// Blocks the calling thread for the whole length of the break.
void Break(XFER_PORT* p, DWORD ms) {
    SerialPort* s = Of(p);
    if (!s || !SetCommBreak(s->handle)) return;
    Sleep(ms);
    ClearCommBreak(s->handle);
}

// Asks the far end to stop or go on sending: RTS under hardware flow
// control, XOFF/XON otherwise.
void Pause(XFER_PORT* p, int pause) {
    SerialPort* s = Of(p);
    DCB d{};
    if (!s || !GetCommState(s->handle, &d)) return;
    // Pausing takes RTS out of handshake mode, so on resume it is the CTS flag that still marks
    // the line as hardware controlled. After SetDtrRtsHandshake(p, 1), a pause sets
    // RTS_CONTROL_DISABLE, and the later resume gets here through fOutxCtsFlow and restores the
    // handshake.
    if (d.fRtsControl == RTS_CONTROL_HANDSHAKE || d.fOutxCtsFlow) {
        DCB manual = d;
        manual.fRtsControl = pause ? RTS_CONTROL_DISABLE : RTS_CONTROL_HANDSHAKE;
        SetCommState(s->handle, &manual);
        return;
    }
    // TransmitCommChar sends the character ahead of whatever is queued for output, so the request
    // does not wait behind pending data.
    TransmitCommChar(s->handle, pause ? d.XoffChar : d.XonChar);
}

// Reads, alters and writes back the whole DCB, so one setting changes without disturbing the rest.
// `change` is a plain function pointer, so the lambdas passed in cannot capture and get the value
// through `on`.
void ChangeDcb(XFER_PORT* p, void (*change)(DCB&, int), int on) {
    SerialPort* s = Of(p);
    DCB d{};
    if (!s || !GetCommState(s->handle, &d)) return;
    change(d, on);
    SetCommState(s->handle, &d);
}

void SetXonXoff(XFER_PORT* p, int on) {
    ChangeDcb(p, [](DCB& d, int v) { d.fOutX = d.fInX = v ? 1 : 0; }, on);
}

void SetDtrRtsHandshake(XFER_PORT* p, int on) {
    ChangeDcb(
        p,
        [](DCB& d, int v) {
            // Turning the handshake off leaves RTS and DTR raised rather than dropped, so the far
            // end still sees a ready terminal.
            d.fOutxCtsFlow = v ? 1 : 0;
            d.fRtsControl = v ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
            d.fDtrControl = v ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
        },
        on);
}

void SetDtr(XFER_PORT* p, int raise) {
    if (SerialPort* s = Of(p)) EscapeCommFunction(s->handle, raise ? SETDTR : CLRDTR);
}

void SetRts(XFER_PORT* p, int raise) {
    if (SerialPort* s = Of(p)) EscapeCommFunction(s->handle, raise ? SETRTS : CLRRTS);
}

void Notify(XFER_PORT* p, HWND window) {
    if (SerialPort* s = Of(p)) EnableCommNotification(s->handle, window, 0, 0);
}

// The entries are positional and must stay in the order of TVPORTOPS. The table's address also
// marks a port as serial: WriteBufferTimed and GetCd compare against it before they use the port.
const TVPORTOPS kOps = {Read, Waiting, Close, Break, Pause, SetXonXoff, SetDtrRtsHandshake, SetDtr, SetRts, Notify};

int SetLine(XFER_PORT* p, DWORD baud, char parity, int dataBits, int stopBits) {
    SerialPort* s = Of(p);
    // The stored settings change only after the device has accepted the new ones, so a refused
    // call leaves them describing the line as it was.
    if (!s || ApplyLine(s->handle, baud, parity, dataBits, stopBits) != 0) return 0;
    p->Baud = baud;
    p->Parity = parity;
    p->DataBits = dataBits;
    p->StopBits = stopBits;
    return 1;
}

int EngineRead(XFER_PORT* p, void* buffer, int count) {
    int n = Read(p, buffer, count);
    return n < 0 ? XFER_PORT_CLOSED : n;
}

// Takes what the line takes now, as a port over a connection does.
int EngineWrite(XFER_PORT* p, const void* data, int count) {
    SerialPort* s = Of(p);
    if (!s || s->gone) return XFER_PORT_CLOSED;
    if (count <= 0) return 0;
    int sent = 0;
    // A timeout here is a normal partial write. If 200 of 1000 bytes go out within the
    // millisecond, the status is kTimeOut and 200 is returned, and the caller must offer the other
    // 800 again.
    int r = WriteBufferTimed(p, data, count, 1, &sent);
    if (r != 0 && r != kTimeOut) return XFER_PORT_CLOSED;
    return sent;
}

int Pending(XFER_PORT* p) {
    SerialPort* s = Of(p);
    COMSTAT st{};
    DWORD errors = 0;
    if (!s || !ClearCommError(s->handle, &errors, &st)) return 0;
    return static_cast<int>(st.cbOutQue);
}

}  // namespace

void SetDefaultBufferSizeTVI(int receiveSize, int sendSize) {
    if (receiveSize > 0) gReceiveSize = receiveSize;
    if (sendSize > 0) gSendSize = sendSize;
}

// Returns either a port pointer or a negative status in the same value, so callers must test for
// the statuses before casting. `port` counts from zero: 0 opens COM1 and 254 opens COM255.
INT_PTR PortOpenMSWin32(int port, DWORD speed, char parity, int dataBits, int stopBits) {
    if (port < 0 || port > 254) return kInvalidPort;
    char name[32];
    // The device prefix is needed for COM10 and above, which Windows does not open by their bare
    // names.
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", port + 1);
    // A share mode of 0 makes the open exclusive, which is why a port held elsewhere shows up as
    // access denied and becomes kInUse below.
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) return kInUse;
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return kInvalidPort;
        return kGeneralError;
    }
    int status = 0;
    if (!SetupComm(h, static_cast<DWORD>(gReceiveSize), static_cast<DWORD>(gSendSize)))
        status = kInvalidBufferSize;
    // Each step runs only while the status is still 0, so the first failure is the one reported.
    if (!status) status = ApplyLine(h, speed, parity, dataBits, stopBits);
    if (!status && !SetTimeouts(h, 0)) status = kGeneralError;
    auto* s = status ? nullptr : new (std::nothrow) SerialPort;
    if (!status && !s) status = kNoMemory;
    // No SerialPort exists on any path into this branch, so the handle is all there is to release.
    if (status) {
        CloseHandle(h);
        return status;
    }
    s->handle = h;
    XFER_PORT& p = s->port;
    p.ops = &kOps;
    p.Close = Close;
    p.SetLine = SetLine;
    p.Read = EngineRead;
    p.Write = EngineWrite;
    p.Pending = Pending;
    p.Impl = s;
    p.Baud = speed;
    p.Parity = parity;
    p.DataBits = dataBits;
    p.StopBits = stopBits;
    return reinterpret_cast<INT_PTR>(&p);
}

// Returns 0 when all bytes went out, kTimeOut when only some or none did in time, or another
// negative status. `sent` may be null; otherwise it is set on every path, including failures.
int WriteBufferTimed(XFER_PORT* port, const void* data, int count, DWORD milliseconds, int* sent) {
    if (sent) *sent = 0;
    SerialPort* s = Of(port);
    if (!s || port->ops != &kOps) return kInvalidPort;
    if (s->gone) return kGeneralError;
    if (count <= 0) return 0;
    // No time at all would mean no limit to the port; the least is 1 ms.
    if (!SetTimeouts(s->handle, milliseconds ? milliseconds : 1)) return kGeneralError;
    DWORD done = 0;
    BOOL ok = WriteFile(s->handle, data, static_cast<DWORD>(count), &done, nullptr);
    if (sent) *sent = static_cast<int>(done);
    if (!ok) {
        s->gone = true;
        return kGeneralError;
    }
    // WriteFile reports success even when its time runs out, so a short count is the only sign of
    // a timeout.
    return done == static_cast<DWORD>(count) ? 0 : kTimeOut;
}

int GetCd(XFER_PORT* port) {
    SerialPort* s = Of(port);
    DWORD status = 0;
    if (!s || port->ops != &kOps || !GetCommModemStatus(s->handle, &status)) return 0;
    return (status & MS_RLSD_ON) ? 1 : 0;
}
