// The support-hook library: the least its callers rely on. Every command is
// logged and accepted.
#include "tvsuphook.h"

#include <platform/kernel.h>

#include <cstdio>
#include <string>

// Keeps a text log of support commands that tests can read back and clear.
TV_MODULE_ORDINALS({104, "SUPHOOK_Command"});

namespace {
std::string gLog;
}

int WINAPI SUPHOOK_Command(DWORD handle, UINT command, const char* path) {
    char line[400];
    std::snprintf(line, sizeof line, "104 %lu %u %s\n", static_cast<unsigned long>(handle), command,
                  path ? path : "(null)");
    gLog += line;
    // The cut drops the oldest bytes, so the log may then begin in the middle of a line.
    if (gLog.size() > 65536) gLog.erase(0, gLog.size() - 65536);
    OutputDebugStringA(line);
    return 1;
}

int WINAPI SUPHOOK_GetCallLog(char* buffer, int size) {
    if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", gLog.c_str());
    // The full length, even when the buffer was null or too small.
    return static_cast<int>(gLog.size());
}

void WINAPI SUPHOOK_ResetForTest(void) { gLog.clear(); }
