// Requests of programs that drive this session through the terminal API
// library: terminal requests (message 1224) and connection requests (1324).
#pragma once

#include <platform/types.h>

TV_INTERNAL LRESULT TN_OnClientRequest(HWND window, WPARAM code, LPARAM block);
TV_INTERNAL LRESULT TN_OnAtapiRequest(HWND window, WPARAM code, LPARAM block);

// The current emulator's screen as a client reads it: `count` characters
// from a 0-based start, row after row, each row blank-padded to the column
// count; the rest of `out` is left alone after the last row. 0, -9 or -10.
TV_INTERNAL int TNATAPI_ReadScreen(int column, int row, char* out, int count);
// The cursor of the current page, from 0; false without an emulator.
TV_INTERNAL bool TNATAPI_Cursor(int* column, int* row);
