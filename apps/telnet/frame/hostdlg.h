// The Connect dialog: a stored profile, or a host, port and emulation for
// Telnet or Rlogin, or a number to dial for a serial line.
#pragma once

#include <platform/types.h>

// IDOK with the choices in the settings, or 0 (also when no connection
// type is enabled).
TV_INTERNAL int HOST_DoConnectDialog(HWND owner);
extern "C" TV_INTERNAL INT_PTR CALLBACK host_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
