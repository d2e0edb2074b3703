// The serial connection: a session over a port of the serial library,
// registered with the connection library so that it has an id like a
// Telnet connection, read on the port's notices and watched by the frame's
// timer 2.
#pragma once

#include "tnconn.h"
#include "tnsettings.h"

#include <connapi/connapi.h>
#include <tvxferproto.h>

// Type data of a serial descriptor.
struct TNSERIALDATA {
    DWORD size;
    TNSERIALBLOCK line;  // a copy of setting 101
    WORD id;             // in the connection library, its invalid id when not registered
    CONNConnectionDataNoSocket connection;
    XFER_PORT* port;
    DWORD sendSize;
    WORD dialState;  // TNDS_*
    int lastError;   // the port's status after a failed read or write
};

// Line flags of the serial block as the connection uses them.
constexpr WORD TNSERIAL_DTRHANDSHAKE = 0x100;
constexpr WORD TNSERIAL_RTSHANDSHAKE = 0x200;

// Dialling state.
constexpr WORD TNDS_READY = 0x1;
constexpr WORD TNDS_ANSWERED = 0x2;
constexpr WORD TNDS_DIALING = 0x4;
constexpr WORD TNDS_WAITCONNECT = 0x8;
constexpr WORD TNDS_SENDINIT = 0x10;
constexpr WORD TNDS_DIRECT = 0x20;
constexpr WORD TNDS_BUSY = 0x40;
constexpr WORD TNDS_ERROR = 0x80;
constexpr WORD TNDS_NODIALTONE = 0x100;
constexpr WORD TNDS_NOCARRIER = 0x200;
constexpr WORD TNDS_TIMEOUT = 0x400;
constexpr WORD TNDS_NORESPONSE = 0x800;
constexpr WORD TNDS_POLLING = 0x1000;

// The frame's timer that supervises the line.
constexpr UINT_PTR TN_SERIAL_TIMER = 2;
// The port's notice of received data (lParam of WM_COMMNOTIFY).
constexpr LPARAM TN_COMM_RECEIVE = 0x4;

TV_INTERNAL TNCONNECTION* TN_MakeSerialConnection(HWND window);
TV_INTERNAL void TN_FreeSerialConnection(TNCONNECTION* connection);
TV_INTERNAL void TN_InitSerialData(HWND window, TNSERIALDATA* data, TNDIALBLOCK* dial, TNHOSTINFO* host);
TV_INTERNAL int TN_RaiseSerialLines(TNSERIALDATA* data);
TV_INTERNAL void TN_OnCommNotify(HWND window, WPARAM wParam, LPARAM lParam);
TV_INTERNAL int TN_OnSerialNotify(HWND window, WPARAM wParam, LPARAM lParam);
TV_INTERNAL int TN_StartSerialTimer(HWND window);
TV_INTERNAL void TN_StopSerialTimer(HWND window, UINT_PTR timer);
TV_INTERNAL void TN_OnSerialPollTimer(HWND window, UINT timer);
TV_INTERNAL void TN_TraceSerialSettings(HWND window, const TNSERIALDATA* data, const TNDIALBLOCK* dial);
// The name of a port status (negative), "UserDefineError" for any other.
TV_INTERNAL const char* TN_SerialErrorName(int status);
// Writes to the line without tracing the data (a password).
TV_INTERNAL int TN_SerialWriteSecret(HWND window, TNCONNECTION* connection, const BYTE* data, int* count);
TV_INTERNAL void TN_SerialBreak(TNCONNECTION* connection, DWORD milliseconds);
TV_INTERNAL void TN_SerialPause(TNCONNECTION* connection, int pause);

// The modem's strings, loaded at every connect.
struct TNMODEMSTRINGS {
    char init[128];
    char connect[20];
    char busy[20];
    char error[20];
    char noDialTone[28];
    char noCarrier[20];
};
TV_INTERNAL const TNMODEMSTRINGS& TN_ModemStrings();
// Exit and the window menu's Close, greyed while the line is being set up.
TV_INTERNAL void TN_EnableSerialExit(HWND window, bool enable);
// Raises or drops DTR and RTS as the line flags say.
TV_INTERNAL void TN_SetSerialLines(TNSERIALDATA* data, int raise);

// Modem strings and the special numbers.
TV_INTERNAL void TN_LoadModemStrings(TNSERIALDATA* data);
TV_INTERNAL int TN_GetModemParam(int parameter, char* buffer, int size);
TV_INTERNAL int TN_IsDirectLine(const TNDIALBLOCK* dial);
TV_INTERNAL int TN_IsAnswerMode(const TNDIALBLOCK* dial);
// Echoes a modem command to the screen and sends it; each '~' is a second's
// pause, never sent.
TV_INTERNAL void TN_SendModemText(HWND window, const char* text);

// Dialling: waits on the session's own received data, the modem's answers,
// one attempt and the attempts with redials, and the failure's text.
TV_INTERNAL int TN_WaitForText(HWND window, const char* const* texts, int count, int timeoutTenths);
TV_INTERNAL int TN_WaitForModemOK(HWND window, int timeoutTenths);
TV_INTERNAL int TN_WaitForConnect(HWND window, int timeoutTenths);
TV_INTERNAL void TN_SendModemInit(HWND window, TNSERIALDATA* data);
TV_INTERNAL int TN_OnDialResult(TNCONNECTION* connection, int index);
TV_INTERNAL int TN_DialModem(HWND window, TNCONNECTION* connection, int value);
TV_INTERNAL int TN_DialWithRetries(HWND window, TNCONNECTION* connection, int value);
TV_INTERNAL void TN_ReportDialFailure(HWND window, TNSERIALDATA* data, char* caption, char* text);
// The modem's last answer, shown after "Received: ".
TV_INTERNAL char* TN_ModemAnswer();
// The modem's hang-up string to the line (the Hang Up command and a
// client's hang-up request).
TV_INTERNAL void TN_SendModemString(HWND window);
// A client's dial on a line that is connected without dialling: 1 when the
// call connected, 0 when it failed or the line cannot dial.
TV_INTERNAL int TN_DialOnLine(HWND window, const char* number, int redials);
// Whether the session is connected over a serial line.
TV_INTERNAL int TN_IsSerialSession();
