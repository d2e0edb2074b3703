// The capture file: screen lines or all received data appended to a file
// that is opened for each write.
#pragma once

#include <platform/types.h>

// Operations: 0 open (text a file name or empty, mode 1 append), 1 write a
// screen row (0 the cursor row), 2 write data (text and its length in
// mode), 3 stop (mode 3 without asking). 1 when done.
int TNOTHERS_SessionLog(HWND window, int operation, int row, const char* text, int mode);
TV_INTERNAL char* TNOTHERS_GetCaptureFileName();
