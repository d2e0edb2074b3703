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

// The "Connection Profile" dialog (command 270): its result, or 0 when no
// connection type is enabled.
TV_INTERNAL INT_PTR ALIAS_DoConnectionProfiles(HWND window);

// Dialog templates and controls.
constexpr UINT IDD_PROFILE_FRAME = 104;
constexpr UINT IDD_PROFILE_TELNET = 105;
constexpr UINT IDD_PROFILE_SERIAL = 106;
constexpr UINT IDD_PROFILE_RLOGIN = 108;
constexpr int IDC_PROFILE_LIST = 211;
constexpr int IDC_PROFILE_ADD = 163;
constexpr int IDC_PROFILE_MODIFY = 161;
constexpr int IDC_PROFILE_DELETE = 162;
constexpr int IDC_PROFILE_NEW = 160;
constexpr int IDC_PROFILE_ICON = 165;
constexpr int IDC_PROFILE_HELP = 150;
// The dialog's topic in the help file.
constexpr ULONG_PTR kProfileHelpContext = 4;
constexpr int IDC_PROFILE_DESCRIPTION = 187;
constexpr int IDC_PROFILE_TITLE = 304;
constexpr int IDC_PROFILE_HOST = 217;
constexpr int IDC_PROFILE_EMULATION = 214;
constexpr int IDC_PROFILE_PORT = 219;
constexpr int IDC_PROFILE_REPLY = 221;
constexpr int IDC_PROFILE_LOGINPROMPT = 172;
constexpr int IDC_PROFILE_USER = 170;
constexpr int IDC_PROFILE_PASSWORDPROMPT = 173;
constexpr int IDC_PROFILE_PASSWORD = 171;
constexpr int IDC_PROFILE_LOGINSCRIPT = 184;
constexpr int IDC_PROFILE_LOGOUTSCRIPT = 189;
constexpr int IDC_PROFILE_LOGINBROWSE = 164;
constexpr int IDC_PROFILE_LOGOUTBROWSE = 190;
constexpr int IDC_PROFILE_DIAL = 223;
constexpr int IDC_PROFILE_MORE = 224;
constexpr int IDC_PROFILE_LOCALUSER = 227;
constexpr int IDC_PROFILE_REMOTEUSER = 229;
