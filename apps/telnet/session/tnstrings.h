// The program's string table: keys, sections and words of the settings file
// and the texts of the session layer's messages. They belong to the file
// format, so they stay the same in every language of the user interface.
#pragma once

#include <platform/types.h>

enum : UINT {
    TNSTR_PROGRAM = 3,
    TNSTR_HELPFILE = 8,
    TNSTR_DLLNOTLOADED = 158,
    TNSTR_DEFAULTFILE = 3031,
    TNSTR_APPSECTION = 3032,
    TNSTR_EMULATION_FIRST = 3063,
    TNSTR_ON = 3180,
    TNSTR_OFF = 3181,
    TNSTR_YES = 3182,
    TNSTR_NO = 3183,
    TNSTR_BACKSPACE = 3285,
    TNSTR_DELETE = 3286,
    TNSTR_VERSIONSECTION = 3323,
    TNSTR_ANSICOLOR_FIRST = 3330,
    TNSTR_ANSICOLOR_LAST = 3347,
    TNSTR_COLOR_FIRST = 3430,
    TNSTR_COLOR_LAST = 3441,
    TNSTR_DIAL_DIRECT = 3523,
    TNSTR_DIAL_ANSWER = 3524,
    TNSTR_VT340COLOR_FIRST = 3530,
    TNSTR_VT340COLOR_LAST = 3557,
    TNSTR_RLOGINSECTION = 5130,
    TNSTR_PRODUCT = 7800,
    TNSTR_HOSTS = 7900,
    TNSTR_SERIALHOSTS = 7901,
    TNSTR_RLOGINHOSTS = 7928,
    TNSTR_CANNOTSAVE = 7947,
    TNSTR_TYPE_TELNET = 9207,
    TNSTR_TYPE_ASYNC = 9208,
    TNSTR_TYPE_RLOGIN = 9210,
    TNSTR_INVALIDFILE = 10011,
    TNSTR_FOREIGNFILE = 10012,
};

// The text of a string, or null when the table has none.
TV_INTERNAL const char* TN_FindString(UINT id);
// The connection and main-window routines' own texts (tnstrings_session.cpp).
TV_INTERNAL const char* TN_FindSessionString(UINT id);
