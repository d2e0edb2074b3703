// Serial ports in the shape of the Win32 communications API: CreateFile of
// "COMn" opens the device the port map gives for port n (docs/serial.md),
// ReadFile and WriteFile move its bytes under the port's time-outs, and the
// calls below set the line, the modem lines and the notifications.
#pragma once

#include <platform/types.h>
#include <platform/files.h>

#ifndef MAXDWORD
#define MAXDWORD 0xffffffffu
#endif

// Device control block: the line settings of a port.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;  // check received parity
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;  // XON/XOFF on output: the peer's XOFF stops us
    DWORD fInX : 1;   // XON/XOFF on input: we send XOFF when full
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB keeps its Windows size");
typedef DCB* LPDCB;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

struct COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};
typedef COMSTAT* LPCOMSTAT;

#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_56000 56000
#define CBR_57600 57600
#define CBR_115200 115200
#define CBR_128000 128000
#define CBR_256000 256000

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

// EscapeCommFunction
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

// GetCommModemStatus
#define MS_CTS_ON 0x0010u
#define MS_DSR_ON 0x0020u
#define MS_RING_ON 0x0040u
#define MS_RLSD_ON 0x0080u

// PurgeComm
#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

// ClearCommError
#define CE_RXOVER 0x0001u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u
#define CE_FRAME 0x0008u
#define CE_BREAK 0x0010u
#define CE_TXFULL 0x0100u

// SetCommMask / WaitCommEvent
#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u
#define EV_TXEMPTY 0x0004u
#define EV_CTS 0x0008u
#define EV_DSR 0x0010u
#define EV_RLSD 0x0020u
#define EV_BREAK 0x0040u
#define EV_ERR 0x0080u
#define EV_RING 0x0100u

// lParam of WM_COMMNOTIFY. The event bit (4) keeps another name here: the
// framework's command routing owns CN_EVENT.
#define CN_RECEIVE 0x0001
#define CN_TRANSMIT 0x0002
#define CN_COMMEVENT 0x0004

WINBASEAPI BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
WINBASEAPI BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
WINBASEAPI BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
WINBASEAPI BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
WINBASEAPI BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
WINBASEAPI BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
WINBASEAPI BOOL SetCommBreak(HANDLE hFile);
WINBASEAPI BOOL ClearCommBreak(HANDLE hFile);
WINBASEAPI BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
WINBASEAPI BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
WINBASEAPI BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
WINBASEAPI BOOL TransmitCommChar(HANDLE hFile, char cChar);
WINBASEAPI BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask);
WINBASEAPI BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask);
// Blocks until an event of the mask happens (overlapped waits are refused);
// a SetCommMask from another thread ends the wait with *lpEvtMask 0.
WINBASEAPI BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped);

// Received data and modem-line changes of the port as WM_COMMNOTIFY messages
// to `hwnd` (wParam the port handle). Data is told once (CN_RECEIVE |
// CN_COMMEVENT) and not again until a ReadFile leaves the receive queue empty; a
// change of CTS, DSR, CD or RI posts CN_COMMEVENT. A null window ends it. The
// write counts are accepted and not used.
WINBASEAPI BOOL EnableCommNotification(HANDLE hFile, HWND hwnd, int cbWriteNotify, int cbOutQueue);
