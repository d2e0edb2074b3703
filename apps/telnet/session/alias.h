// Connection profiles: named connection data of the three connection types,
// one line per profile in the configuration file.
#pragma once

#include "tnsettings.h"

#include <platform/types.h>

struct ALIAS_PROFILE {
    CHAR name[64];
    CHAR host[64];  // as wide as setting 2
    INT port;
    INT emulation;
    CHAR replyAs[32];
    CHAR user[32];
    CHAR password[32];  // scrambled after ALIAS_ReadProfile
    CHAR loginPrompt[40];
    CHAR passwordPrompt[40];
    CHAR loginScript[256];
    CHAR logoutScript[256];
    CHAR rloginLocalUser[32];
    CHAR rloginRemoteUser[32];
    CHAR title[260];
};

constexpr int ALIAS_TELNET = 1;
constexpr int ALIAS_SERIAL = 2;
constexpr int ALIAS_RLOGIN = 4;

TV_INTERNAL int ALIAS_ReadProfile(const char* name, ALIAS_PROFILE* record, int type);
// Writes a profile; `passwordIsPlain` says whether the record's password is
// still the plain text (as a dialog page holds it) or already scrambled.
// A serial profile also gets its line settings from the profile blocks.
TV_INTERNAL int ALIAS_WriteProfile(HWND window, const ALIAS_PROFILE* record, int type, int passwordIsPlain);
TV_INTERNAL int ALIAS_DeleteProfile(const char* name, int type);
TV_INTERNAL void ALIAS_FillProfileList(HWND list);
TV_INTERNAL int ALIAS_GetSelectedProfile(HWND list, char* name, int* type);
// The profile dialog's copies of blocks 101 and 102.
TV_INTERNAL TNSERIALBLOCK* ALIAS_ProfileSerialBlock();
TV_INTERNAL TNDIALBLOCK* ALIAS_ProfileDialBlock();
