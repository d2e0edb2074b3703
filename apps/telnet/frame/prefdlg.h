// The Terminal Preferences dialog (command 280) and its Keys dialog.
#pragma once

#include <platform/types.h>

// Non-zero after OK, 0 after Cancel.
TV_INTERNAL int PREFER_DoTerminalPreferences(HWND owner);
extern "C" TV_INTERNAL INT_PTR CALLBACK PREFER_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The Keys dialog on the three flags: non-zero backspace sends Delete,
// keypad numeric, cursor keys normal. IDOK with the flags written, or 0.
TV_INTERNAL int PREFER_DoKeysDialog(HWND owner, int* backspace, int* keypad, int* cursor);
