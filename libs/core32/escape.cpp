// Escaping of profile values: a chosen character is stored as a backslash
// and its replacement, and a backslash as two, so that values may hold
// characters the profile file would otherwise trim or misread.
#include "core32_internal.h"

LPSTR tv_escape(LPCSTR source, LPSTR destination, char chosen, char replacement) {
    if (!destination) return nullptr;
    char* out = destination;
    for (const char* p = source; p && *p; ++p) {
        if (*p == chosen) {
            *out++ = '\\';
            *out++ = replacement;
        } else if (*p == '\\') {
            *out++ = '\\';
            *out++ = '\\';
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
    return out;
}

LPSTR tv_unescape(LPCSTR source, LPSTR destination, char replacement, char chosen) {
    if (!destination) return nullptr;
    char* out = destination;
    for (const char* p = source; p && *p; ++p) {
        if (*p != '\\') {
            *out++ = *p;
            continue;
        }
        if (!p[1]) break;  // a lone backslash at the end is dropped
        ++p;
        if (*p == replacement) {
            *out++ = chosen;
        } else if (*p == '\\') {
            *out++ = '\\';
        }
        // A backslash before any other character is dropped with it.
    }
    *out = '\0';
    return out;
}
