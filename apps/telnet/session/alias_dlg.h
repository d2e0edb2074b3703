// What the "Connection Profile" dialog does to the profiles of the
// configuration file: add, change and delete a profile of one type, the
// checks on its name, and the program item that starts a profile.
#pragma once

#include "alias.h"

#include <platform/types.h>

#include <string>

// The character that refuses a description as a profile name ('[' and '='
// break the file's sections and keys, '"' and control characters the
// program item's command line), or 0 when it may be used.
TV_INTERNAL int ALIAS_RefusedCharacter(const char* description);
// The program's arguments for a profile's program item: "-F", the file,
// "-ASYNC" for a serial profile, "-C" and the name, each one argument for
// the launcher (quoted).
TV_INTERNAL std::string ALIAS_IconArguments(const char* configFile, int type, const char* description);

enum : int {
    ALIAS_NOT_WRITTEN = 0,
    ALIAS_WRITTEN = 1,
    ALIAS_REFUSED = 2,   // an illegal character; told to the user
    ALIAS_EXISTS = 3,    // "Alias Already Exists"; told to the user
    ALIAS_NOT_FOUND = 4,
};

// Writes (value given) or deletes a profile entry of `type`; with no
// configuration file the user is first asked to name one.
TV_INTERNAL int ALIAS_WriteEntry(HWND window, int type, const char* name, const ALIAS_PROFILE* record);
// "&Add": the page as a new profile.
TV_INTERNAL int ALIAS_AddProfile(HWND window, int type, const ALIAS_PROFILE* page);
// "&Modify": the profile `oldName` of `type` replaced by the page (a new
// description renames it).
TV_INTERNAL int ALIAS_ModifyProfile(HWND window, int type, const char* oldName, const ALIAS_PROFILE* page);
// "Dele&te", after the question "Delete "%s" ?".
TV_INTERNAL int ALIAS_RemoveProfile(HWND window, int type, const char* name);
// "&Icon": the program-item dialog for the profile.
TV_INTERNAL int ALIAS_MakeIcon(HWND window, int type, const char* description);
// Whether a profile of that name and type is in the file.
TV_INTERNAL bool ALIAS_ProfileExists(const char* name, int type);
