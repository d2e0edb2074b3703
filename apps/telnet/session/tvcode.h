// The common library's scrambler for stored passwords, the escaping of
// profile values and the colour template section, kept here in a file of
// their own until that library exists; its helper moves them over.
#pragma once

#include <platform/types.h>

// Direction 0 scrambles, any other unscrambles. The result lives in one
// buffer that the next call overwrites; an empty text on bad input.
TV_INTERNAL const char* tv_code(int direction, const char* text);
TV_INTERNAL int tv_checksum(const char* text);
// `chosen` becomes a backslash and `replacement`, a backslash two. The
// destination holds twice the source length plus one.
TV_INTERNAL char* tv_escape(const char* source, char* destination, char chosen, char replacement);
// The reverse; a backslash before any other character is dropped with it.
TV_INTERNAL char* tv_unescape(const char* source, char* destination, char replacement, char chosen);
// Sixteen custom colours in section "COLOR TEMPLATE"; read when `read` is set.
TV_INTERNAL int TVGetPrivateProfileTemplate(const char* file, DWORD* colours, int read);
