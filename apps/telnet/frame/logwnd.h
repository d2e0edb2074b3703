// The "Log" window: a modeless text window that shows what is written to it
// with printf-style calls, keeps the newest 32 KB and can be paused. The
// session's log player opens it with a callback for its "&Play" button. Its
// frame (sizing, enable flags, the edit's subclass) is libs/logwnd's.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <logframe.h>

#include <string>

constexpr int LOG_BUFFER_SIZE = 32767;
// One addition holds at most this many characters.
constexpr int LOG_ADDITION_MAX = 127;

constexpr UINT IDD_LOG = 1900;
constexpr UINT IDC_LOG_STOP = logwnd::kStop;
constexpr UINT IDC_LOG_SAVE = logwnd::kSave;
constexpr UINT IDC_LOG_PRINT = logwnd::kPrint;
constexpr UINT IDC_LOG_COPY = logwnd::kCopy;
constexpr UINT IDC_LOG_CLEAR = logwnd::kClear;
constexpr UINT IDC_LOG_CLOSE = logwnd::kClose;
constexpr UINT IDC_LOG_PLAY = logwnd::kPlay;
constexpr UINT IDC_LOG_TEXT = logwnd::kText;
constexpr UINT IDC_LOG_LABEL = logwnd::kLabel;
constexpr UINT IDC_LOG_FRAME = logwnd::kFrame;

// Sees every command of the window before the window handles it.
using LOG_PLAYPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The one Log window (made when there is none) or null.
TV_INTERNAL HWND LOG_CreateWindow(HWND owner, LOG_PLAYPROC play);
TV_INTERNAL void LOG_ShowWindow(HWND window);
TV_INTERNAL void LOG_DestroyWindow(HWND window);
// Adds text also while output is paused; a null window is the Log window.
TV_INTERNAL void LOG_Printf(HWND window, const char* format, ...);
// Adds text only while output is on.
TV_INTERNAL void LOG_PrintfIfOn(HWND window, const char* format, ...);
TV_INTERNAL INT_PTR CALLBACK LogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Opens a serial port through the serial library bound when the session
// loaded it: its answer unchanged, -1 (a general port error) while it is not
// bound.
TV_INTERNAL INT_PTR TN_PortOpenMSWin32(int port, DWORD speed, char parity, int dataBits, int stopBits);
// The text kept once `added` is appended to `text`: under LOG_BUFFER_SIZE
// characters, the oldest dropped first (whole lines while there are lines
// to drop, else bytes).
TV_INTERNAL void LOG_AppendTrimmed(std::string& text, const std::string& added);
