// Sending to the host, capture, trace and the session recorder, as the
// session layer offers them.
#pragma once

#include <platform/types.h>

// Session state bits read by the emulations.
constexpr DWORD TNSTATE_CONNECTED = 0x10;
constexpr DWORD TNSTATE_LOCAL = 0x20;
constexpr DWORD TNSTATE_CAPTURE_SCREEN = 0x1000;
constexpr DWORD TNSTATE_CAPTURE_ALL = 0x2000;
constexpr DWORD TNSTATE_TRANSFER = 0x10000;
constexpr DWORD TNSTATE_TYPING_REFUSED = 0x40000;
constexpr DWORD TNSTATE_NVT_LINE = 0x10000000;
constexpr DWORD TNSTATE_TRACE_UNIMPLEMENTED = 0x20000000;
constexpr DWORD TNSTATE_SEND_BLOCKED = 0x40000000;
constexpr DWORD TNSTATE_TRACE = 0x80000000;

// The session's main window, the window argument of the calls below.
HWND TN_GetMainWindow();
// Mode 2 answers whether all bits are set in the session state word.
BOOL TN_SessionFlags(HWND wnd, int mode, DWORD bits);
// Sends only while connected and not blocked; length 0 means up to the zero.
void TN_SendText(const char* text, int length);
int TN_SendToHost(HWND wnd, const BYTE* bytes, int count);
void TN_SendAnswerback();
void TN_SendBreak(HWND wnd);
// The simple beep (MessageBeep) of a refused block transmission.
void TN_SimpleBeep();
// Enables or greys a main-menu command and its button-pad button.
void TN_EnableMenuItem(HWND window, UINT command, int grey);
// Tells the host the current emulator's columns and rows when they differ
// from what it was told last (Telnet window size, rlogin window change).
TV_INTERNAL void TN_SendWindowSize(HWND window);

// Capture: operation 1 (row 0, no text) appends the current emulator's
// cursor row to the capture file.
void TNOTHERS_SessionLog(HWND wnd, int operation, int row, const char* text, int kind);

void TNDEBUG_Trace(const char* format, ...);
// Writes typed text that was not sent to the trace as keyboard data.
void TNDEBUG_TraceKeyboard(const char* text, int length);

// The session recorder: whether one is active, its handle, and its entry.
BOOL TN_IsRecorderActive();
HANDLE TN_GetRecorderHandle();
void REC_Add2Buffer(HANDLE recorder, const BYTE* bytes, int count);
