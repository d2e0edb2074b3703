// What "Connect To", "Connection Profile" and the advanced connection
// dialogs share: the page fields of each connection type, their checks, the
// profiles of the configuration file and their list.
#pragma once

#include "hostprint.h"

#include <string>

// ---- Checks of the pages' fields (also the fuzz target's) ----

// 1 to 65535, digits only.
int PRT_ParsePort(const char* text, uint16_t* port);
// Up to 12 upper-case hex digits, right-aligned into 6 bytes.
int PRT_ParseHostAddress(const char* text, uint8_t out[6]);
// Block id (up to 3 hex digits) and PU id (up to 5), each right-aligned,
// packed as the 8 digits they make.
int PRT_ParseXid(const char* blockId, const char* puId, uint8_t out[4]);
// A profile name as typed: cut at the first bracket (0 is returned and the
// message is 30004), double quote or control character (30005); 1 when kept.
int PRT_CheckProfileName(std::string& name, UINT* message);

// ---- The library's records (DSConnSpecial) ----

// Asks the record of connection type `type` about the active settings.
int PRT_QuerySpecial(int type, void* record);
// The 802.2 link that is open on this machine, if any.
struct PRT_TICLINK {
    int open;
    uint8_t hostAddr[6], xid[4];
    uint8_t localSap, remoteSap, adapter;
    uint16_t maxData;
};
PRT_TICLINK PRT_QueryTicLink();

// ---- Pages ----

// The page templates of the two tabbed dialogs, by connection type.
extern const char* const PRT_ConnPages[5];
extern const char* const PRT_AliasPages[5];

// A page's control by its template id.
HWND PRT_PageItem(HWND frame, const char* page, int id);
// Fills the page of `type` from `block` (the profile dialog's pages hold a
// plain LU name for NT Server). 0 when the NT SNA server gave no LU list.
int PRT_FillConnPage(HWND frame, const char* page, int type, PRT_CONNSETTINGS* block, int profileDialog);
// Reads the page of `type` into `block`; a refused field shows its message,
// takes the focus and gives 0.
int PRT_ReadConnPage(HWND frame, const char* page, int type, PRT_CONNSETTINGS* block, int profileDialog);
// The help context of a type's page.
DWORD PRT_ConnHelpContext(int type, int profileDialog);

// ---- Advanced Settings ----

// The advanced dialog of `type` on the working copy (g_connWork); 1 when it
// changed something. None for NT Server.
int PRT_AdvancedDialog(HWND owner, int type);
// Set while "Connect To" runs, and while "Connection Profile" runs.
extern int g_connectOpen;
extern int g_profileOpen;

// ---- Profiles ----

constexpr int PRT_PROFILE_LIST_SIZE = 32640;
int PRT_ListProfiles(char* buffer, int size);
int PRT_LoadProfile(const char* name, PRT_CONNSETTINGS* block);
int PRT_ApplyProfile(HWND dialog, const char* name);
void PRT_FillProfileList(HWND dialog, int listId);
// Makes a list control anew as a "TVListBox" headed "Type\tName", with the
// place, style and font of the old one.
HWND PRT_RecreateProfileList(HWND dialog, int listId);
// The row of `name` (whole name, case ignored), -1 when none.
int PRT_FindProfileRow(HWND list, const char* name);
std::string PRT_ProfileRowName(HWND list, int row);
// 0 after message 60100 when the configuration file cannot be written.
int PRT_ConfigWritable(HWND owner);
std::string PRT_ProfileSection(const char* name);
// The main window's Save As when no file is named yet; 1 when one is named.
int PRT_EnsureConfigPath();
// The command line of a program item that starts this program minimised
// with the file and profile; empty when the name cannot be carried.
std::string PRT_ProfileItemArguments(const char* configPath, const char* name);
