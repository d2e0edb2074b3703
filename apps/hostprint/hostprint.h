// The 3270 printer program's process-wide state and its operations.
#pragma once

#include <tvds3270.h>
#include <tvsessnames.h>

#include <platform/win32.h>

#include <cstdint>
#include <string>

#include "prtoutput.h"
#include "resource.h"

// The print settings, reset as a whole by PRT_DefaultConfig.
struct PRT_SETTINGS {
    uint32_t pagesPrinted;
    PRT_PAGEBUFFER* pageBuffer;       // survives every reset
    HGLOBAL devNames;                 // device-names record of the chosen printer
    HGLOBAL devMode;                  // its 156-byte device mode
    HGLOBAL pageBufferHandle;         // survives every reset
    uint32_t spooled;
    uint32_t onlineInfo;
    uint32_t sound;
    int32_t fontHeight;
    uint32_t fontPointSize;
    uint32_t fontWeight;
    int16_t fontKind;                 // 0 printer fonts, 1 monospaced, 2 all
    uint32_t adjustFontToPage;
    int16_t newLine;                  // 0 CR, 1 LF, 2 CR/LF, 3 ignored
    int16_t onPrintError;             // 0 ignore, 1 retry, 2 manual resume
    int16_t maxPresPos;
    int16_t maxPresLine;
    int16_t headerLength;
    int16_t trailerLength;
    uint16_t timeout;
    uint32_t inputInHex;
    uint32_t eightLpi, condensed, wordWrapAtMpp, upperCaseOnly, hostOverrides, sendFfAtEndOfJob;
    int32_t marginsCharsDefault[4];
    int32_t marginsCharsMono[4];
    int32_t marginsMeasure[4];
    char printFile[256];
    uint8_t header[16];
    uint8_t trailer[16];
};

extern HINSTANCE g_instance;
extern HWND g_frame;
extern HWND g_mainDlg;
extern PRT_SESSION* g_session;
extern PRT_SETTINGS g_settings;
extern PRT_CONNSETTINGS g_connCopy;   // the connection block as start-up left it
extern PRT_CONNSETTINGS g_connWork;   // working copy of the connection dialogs
extern char g_title[21];
extern int g_newShell;
extern int g_win95;
extern int g_quitting;
// The internet-links library's handle for the main dialog (0: none).
extern DWORD g_links;

// A string of the program's table ("" when the id has none).
std::string PRT_String(UINT id);
// Copies text into a field of `size` bytes, cut to size - 1.
void PRT_CopyField(char* field, size_t size, const char* text);
template <size_t N> void PRT_SetField(char (&field)[N], const char* text) { PRT_CopyField(field, N, text); }

// Windows version as major * 256 + minor; a test hook sets others.
unsigned PRT_WindowsVersion();
void PRT_SetWindowsVersionForTest(unsigned majorMinor, int platformId);
std::string PRT_PrinterKey();

// Start-up and command line.
int PRT_WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show);
// The hidden frame and the main dialog, the dialog registered with the
// internet-links library.
int PRT_CreateWindows();
int PRT_ParseCmdLine(const char* text, PRT_CMDARGS* args);
void PRT_UpdateTitle(HWND window);
int PRT_BindSessionNames();
int PRT_RegisterShortName();
void PRT_ReleaseSessionNames();
// Tests put a session-name service of their own in place.
void PRT_SetSessionNamesForTest(PFN_SNS_DllSetSession setSession, SNS_HANDLE handle);
int PRT_AttachTransport(int firstTime);
int PRT_AskForeignConfig(UINT stringId);
int PRT_ErrorBox(UINT stringId, HWND owner);
PRT_SESSION* PRT_AllocSession();
void PRT_FreeSession();
// The parsed command line kept for PRT_ApplyCommandLine (connection type 255: none).
struct PRT_CMDCONN {
    int type = 255;
    std::string host;
    int port = 0;
    std::string device;
    int lu = -1;
    std::string ntLu;
    std::string profile;
    int minimised = 0;
    int dbcs = 0;  // J: taken again after the configuration's defaults
};
extern PRT_CMDCONN g_cmdConn;

// Configuration file.
void PRT_DefaultConfig();
int PRT_LoadConfig();
int PRT_SaveConfig(const char* path);
int PRT_LoadConnConfig(const char* section, PRT_CONNSETTINGS* block, int profileMode);
int PRT_SaveConnConfig(const char* section, const PRT_CONNSETTINGS* block, const char* path, int password);
int PRT_LoadOldConnConfig(const char* section);
int PRT_ConvertOldProfiles(const char* path);
int PRT_ConnTypeFromProfile(const char* section);
// The type a stored "Connection Type" value names; null: the key is missing.
int PRT_ConnTypeFromValue(const char* value);
uint16_t PRT_ParseHex16(const char* text);
int PRT_HexToBytes(const char* text, uint8_t* out, int nibbles);
void PRT_BytesToHex(char* out, const uint8_t* bytes, int nibbles);
std::string PRT_StorePassword(const char* plain);
std::string PRT_ReadPassword(const char* stored);

// Connection settings.
void PRT_ResetConnSettings(PRT_CONNSETTINGS* block);
int PRT_ChooseConnType(HWND owner);
int PRT_AskConnType(HWND owner, int exitFlag);
int PRT_SwitchConnType(HWND dialog, int newType, int oldType);
// The last switch was refused because a coax CUT connection is open.
int PRT_SwitchRefusedForCut();
int PRT_GetCoaxParams(PRT_CONNSETTINGS* block);
int PRT_SetCoaxParams(PRT_CONNSETTINGS* block);
void PRT_ApplyCommandLine();
int PRT_AboutBox(HWND owner);
int PRT_AboutNames(char names[16][32]);
int PRT_Reattach();

// Profiles and code pages.
void PRT_LoadProfile(const char* name);
void PRT_SetupCodePage();
// The host code page's tables by the font kind (the library is given its two).
void PRT_SetupCodePages(int fontKind);
void PRT_FreeCodePages();

// The main window's run-time state, cleared when the dialog is created. The
// output and the interpreters read and set parts of it.
struct PRT_MAINSTATE {
    int held;             // the operator pressed Hold: print data waits
    int printing;         // an update from the library is being processed
    int updateDeferred;   // another came meanwhile: it runs when this one is done
    int holdPending;      // Hold pressed while printing: applied after the update
    int waitingBuffer;    // a print buffer arrived while held
    int cancelMark;       // 4 after an accepted Cancel: pages are dropped
    int dataCounter;      // 0 at buffer set-up; odd while the interpreters work
    int printerError;     // printer not opened or output error cancelled: pages dropped
    int lastStatus;       // printer status of the last update (0, 1, 8, 16)
    int idleCounting;
    unsigned idleSeconds;
    int iconState;        // 0 session, 1 receiving, 2 printing, 3 held, 4 key acknowledged
    int bufferKind;       // 0 none, 2 allocated for LU type 1, 3 inside printArea (LU type 3)
    HGLOBAL bufferHandle; // the allocated LU type 1 buffer
    int lu1Carried;       // bytes the SCS interpreter carries into the next buffer
    int64_t connectTime;  // seconds since 1970 when bound, else 0
    int closing;          // the dialog is closing: updates are ignored
    int layingOut;        // the program itself is resizing the window
    int fontDialogOpen;   // the font dialog runs: no idle end of job
    int helpUsed;
    int connecting;       // Connect started, no bind yet
};
extern PRT_MAINSTATE g_main;

// Status displays of the main dialog.
void PRT_ShowHostStatus(HWND dialog);
void PRT_ShowJobStatus(int printing);
void PRT_DrawStatusIcon(HWND dialog);
void PRT_SetStatusText(const char* text);
void PRT_SetWindowIcon();

// The status icons in their resource order.
enum {
    PRT_ICON_NOT_BOUND, PRT_ICON_UNBOUND, PRT_ICON_BOUND, PRT_ICON_HELD, PRT_ICON_DATA1,
    PRT_ICON_ACTIVE = PRT_ICON_DATA1 + 4, PRT_ICON_ACK, PRT_ICON_COUNT
};
void PRT_LoadStatusIcons();
void PRT_ReleaseStatusIcons();
int PRT_ChooseStatusIcon();
HICON PRT_StatusIcon(int index);
int PRT_LastDrawnIcon();
void PRT_ForgetDrawnIcon();
void PRT_CreateStatusBar(HWND dialog);
void PRT_DestroyStatusBar();
HWND PRT_StatusBar();
int PRT_StatusBarHeight();
const std::string& PRT_StatusText();
void PRT_Layout(HWND dialog);
// The Resource line's text for the connection type.
std::string PRT_ResourceText();

// The main window (EmuWndProc) and its parts.
int PRT_ProcessUpdate();
// Tells a connection-manager client the state; withAtom adds a session atom,
// withLu its " LU1"/" LU3" while a print buffer exists.
void PRT_PostCmgrState(int state, int withAtom, int withLu);
std::string PRT_SessionAtomText(int withLu);
void PRT_ReleasePrintBuffer();
void PRT_FreePageBuffer();
// The first connection, when the command line or a profile asked for one.
void PRT_ConnectAtStart(HWND dialog);
// The support-hook library's entry (ordinal 104): handle, command, path.
typedef int(WINAPI* PFN_SUPHOOK)(DWORD handle, UINT command, const char* path);

// The two window procedures, exported by name from the program.
extern "C" TVAPI_EXPORT LRESULT CALLBACK FrameWndProc(HWND, UINT, WPARAM, LPARAM);
extern "C" TVAPI_EXPORT INT_PTR CALLBACK EmuWndProc(HWND, UINT, WPARAM, LPARAM);
