// tvcore32: the common library of the suite. Callers reach these functions by
// ordinal (GetProcAddress(module, MAKEINTRESOURCE(n))) or link against them.
#pragma once

#include <platform/win32.h>

#ifndef TVCORE32API
#define TVCORE32API TV_EXTERN_C TVAPI_EXPORT
#endif

// ---- Start-up and the stack program ----------------------------------------
TVCORE32API WORD TVGetOS(void);                       // 230
TVCORE32API LONG TV_GetRefCount(void);                // 5300
TVCORE32API BOOL StackWindowAttach(HINSTANCE instance);
TVCORE32API BOOL StackWindowDetach(void);
TVCORE32API HWND StackWindowFind(void);

// ---- Configuration file names and registry ---------------------------------
TVCORE32API BOOL TVCfgGetName(LPCSTR moduleName, LPCSTR valueName, LPCSTR defaultFile, LPSTR buffer,
                              int size);                                            // 5081
TVCORE32API BOOL TVCfgWriteName(LPCSTR moduleName, LPCSTR valueName, LPCSTR path);  // 5080
TVCORE32API int TVCfgGetDefaultPath(HMODULE module, BOOL trailingBackslash, LPSTR buffer, int size);  // 5082
TVCORE32API int TVGetSystemDir(HMODULE module, LPSTR buffer, int size);             // 5001
TVCORE32API BOOL TVSilentSave(void);                                                // 231

// Root flags of TV_RegOpenKeyEx.
#define TVREG_CURRENT_USER 0x01
#define TVREG_LOCAL_MACHINE 0x02
#define TVREG_USERS 0x04

typedef void* TVREGKEY;
TVCORE32API TVREGKEY TV_RegOpenKey(LPCSTR subkey);                                   // 5325
TVCORE32API TVREGKEY TV_RegOpenKeyEx(DWORD rootFlags, LPCSTR subkey);                // 5334
TVCORE32API void TV_RegCloseKey(TVREGKEY key);                                       // 5326
TVCORE32API BOOL TV_RegSetStrValue(TVREGKEY key, LPCSTR name, LPCSTR text, DWORD ignored);    // 5327
TVCORE32API BOOL TV_RegSetIntValue(TVREGKEY key, LPCSTR name, DWORD number, DWORD ignored);   // 5328
TVCORE32API BOOL TV_RegGetIntValue(TVREGKEY key, LPCSTR name, LPDWORD number, DWORD deflt);   // 5329
TVCORE32API BOOL TV_RegGetStrValue(TVREGKEY key, LPCSTR name, LPSTR buffer, DWORD size, LPCSTR deflt,
                                   DWORD ignored);                                   // 5330
TVCORE32API BOOL TV_RegEnumSubkey(TVREGKEY key, DWORD index, LPSTR name, LPDWORD nameSize);    // 5331
TVCORE32API BOOL TV_RegEnumSubkeyValues(TVREGKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPBYTE data,
                                        LPDWORD dataSize);                           // 5332
TVCORE32API BOOL TV_RegDeleteAll(TVREGKEY key);                                      // 5333

// ---- Scrambled and escaped profile strings ---------------------------------
TVCORE32API LPCSTR tv_code(int direction, LPCSTR text);      // 2
TVCORE32API LPCSTR tv_cfgcode(int direction, LPCSTR text);   // 31
TVCORE32API BOOL tv_checksum(LPCSTR text);                   // 3
TVCORE32API BOOL WRITE_inistring(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file);              // 13
TVCORE32API BOOL GET_inistring(LPCSTR section, LPCSTR key, LPSTR buffer, LPCSTR file, int size);      // 14
TVCORE32API LPSTR tv_escape(LPCSTR source, LPSTR destination, char chosen, char replacement);        // 15
TVCORE32API LPSTR tv_unescape(LPCSTR source, LPSTR destination, char replacement, char chosen);      // 16

// ---- Network database readers ----------------------------------------------
// The entry layouts of WinSock 1.1.
struct TVHOSTENT {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
struct TVPROTOENT {
    char* p_name;
    char** p_aliases;
    short p_proto;
};
struct TVSERVENT {
    char* s_name;
    char** s_aliases;
    short s_port;
    char* s_proto;
};
struct TVRPCENT {
    char* r_name;
    char** r_aliases;
    LONG r_number;
};

TVCORE32API int TV_sethostent(int keepOpen);               // 20
TVCORE32API TVHOSTENT* TV_gethostent(void);                // 19
TVCORE32API void TV_endhostent(void);                      // 21
TVCORE32API int TV_setprotoent(int keepOpen);              // 23
TVCORE32API TVPROTOENT* TV_getprotoent(void);              // 22
TVCORE32API void TV_endprotoent(void);                     // 24
TVCORE32API int TV_setservent(int keepOpen);               // 26
TVCORE32API TVSERVENT* TV_getservent(void);                // 25
TVCORE32API void TV_endservent(void);                      // 27
TVCORE32API int TV_setrpcent(int keepOpen);                // 29
TVCORE32API TVRPCENT* TV_getrpcent(void);                  // 28
TVCORE32API void TV_endrpcent(void);                       // 30
TVCORE32API BOOL TVINetDAddApp(LPCSTR section, LPCSTR key, LPCSTR value);   // 5200
TVCORE32API BOOL TVINetDDeleteApp(LPCSTR section, LPCSTR key);              // 5201
TVCORE32API BOOL TVINetDIsAppEnabled(LPCSTR section, LPCSTR key);           // 5202

// ---- Language and double-byte support --------------------------------------
TVCORE32API int INTGetLanguageID(void);                                       // 814
TVCORE32API BOOL TVINTIsLangDBCS(void);                                       // 831
TVCORE32API int TVINTGetCountryCode(void);                                    // 830
TVCORE32API BOOL INTGetFileName(int component, int kind, LPSTR buffer, int size);   // 817
TVCORE32API HINSTANCE INTLoadLibrary(int component);                          // 811
TVCORE32API void INTFreeLibrary(int component);                               // 812
TVCORE32API HINSTANCE INTGetWindowInstance(int slot);                         // 816
TVCORE32API BOOL INTWinHelp(HWND window, int component, UINT command, ULONG_PTR data);  // 813
TVCORE32API BOOL INTSetLanguageID(UINT id, BOOL reload);                      // 815
TVCORE32API BYTE TVGetDefaultCharSet(int languageId);                         // 832
TVCORE32API LPSTR TVGetDefaultFixedFont(int languageId, LPSTR buffer, int ignored);  // 833
TVCORE32API HGDIOBJ TVGetStockFont(int stockObject);                          // 834
TVCORE32API LPSTR TVstrchr(LPCSTR text, UINT character);                      // 818
TVCORE32API LPSTR TVstrncat(LPSTR destination, LPCSTR source, int n);         // 819
TVCORE32API int TVstrncmp(LPCSTR a, LPCSTR b, int n);                         // 820
TVCORE32API int TVstrnicmp(LPCSTR a, LPCSTR b, int n);                        // 821
TVCORE32API LPSTR TVstrstr(LPCSTR text, LPCSTR part);                         // 822
TVCORE32API LPSTR TVstrrchr(LPCSTR text, UINT character);                     // 823
TVCORE32API LPSTR TVstrrev(LPCSTR source, LPSTR destination, int size);       // 824
TVCORE32API LPSTR TVstrset(LPSTR text, UINT fill, BOOL byCount, int count);   // 825
TVCORE32API int TVstrspn(LPCSTR text, LPCSTR set);                            // 826
TVCORE32API int TVstrcspn(LPCSTR text, LPCSTR set);                           // 827
TVCORE32API LPSTR TVstrpbrk(LPCSTR text, LPCSTR set);                         // 828

// Language ids with a meaning of their own.
#define TVLANG_ENGLISH_US 0
#define TVLANG_GERMAN 2
#define TVLANG_JAPANESE 13
#define TVLANG_KOREAN 18

// ---- Window, cursor, timer and text utilities ------------------------------
TVCORE32API BOOL TVCenterWindow(HWND window, HWND reference);                   // 5000
TVCORE32API int TVGetStripWindowText(HWND window, LPSTR buffer, int size);      // 5002
TVCORE32API LONG TVatol(LPCSTR text);                                           // 5020
TVCORE32API LONG TVatolH(LPCSTR text, LPINT success);                           // 5050
TVCORE32API LRESULT TVNCHitTest(HWND window, HWND status, LPCSTR text, WPARAM wParam, LPARAM lParam);  // 5070
TVCORE32API HWND TVGetGrandChild(HWND dialog, int childId, int grandchildId);   // 140
TVCORE32API BOOL TVGetAppRect(HWND window, BOOL frame, int toolBarKind, BOOL statusBar, int width, int height,
                              LPRECT rect);                                     // 5021
TVCORE32API int TVProgressMeter(HWND window, HDC dc, int percent, LPCSTR text, BOOL noText);  // 5024
TVCORE32API BOOL TVDrawBitmap(HWND window, HDC dc, const RECT* rect, HBITMAP bitmap, UINT resourceId,
                              BOOL centre);                                     // 5045
TVCORE32API int TVGetStockString(UINT id, LPSTR buffer, int size);              // 5100
TVCORE32API HBITMAP TVGetStockBitmap(UINT id);                                  // 5101
TVCORE32API HICON TVGetStockIcon(UINT id);                                      // 5102
TVCORE32API BOOL TVEnufResources(int threshold1, int threshold2, int threshold3, BOOL warn, HMODULE module,
                                 UINT captionId);
// The common dialogs' last extended error as a warning box; 0 after a cancel.
TVCORE32API int TVCDErrReport(HWND ignored);  // 5023                               // 5022
TVCORE32API HCURSOR TVEnableHourglass(HWND window);                             // 4000
TVCORE32API HWND TVDisableHourglass(HWND window, HCURSOR cursor);               // 4001
TVCORE32API BOOL TVShowHourglass(HWND window);                                  // 4002
TVCORE32API UINT_PTR TVSetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);  // 4011
TVCORE32API BOOL TVKillTimer(HWND window, UINT_PTR id);                         // 4012
TVCORE32API int TMRInstall(DWORD ignored);                                      // 4013
TVCORE32API void TMRUninstall(void);                                            // 4014

// ---- Common dialog wrappers ------------------------------------------------
// A file name into `result` (1 when one was chosen and is shorter than
// `size`). `initial` may name a file in a folder; the string ids name the
// caller's title, default extension and filter ("desc|pattern|...|", the last
// character is the separator); an id of 0 or no module takes the library's.
// The chosen name keeps its case.
TVCORE32API BOOL TVGetOpenFileName(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module,
                                   WORD titleId, WORD extensionId, WORD filterId);   // 41
TVCORE32API BOOL TVGetSaveFileName(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module,
                                   WORD titleId, WORD extensionId, WORD filterId);   // 40
TVCORE32API BOOL TVGetOpenFileName2(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module,
                                    WORD titleId, WORD extensionId, WORD filterId);  // 48
TVCORE32API BOOL TVGetSaveFileName2(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module,
                                    WORD titleId, WORD extensionId, WORD filterId);  // 47
// The caller's own record, with the library's hook in place of the caller's.
TVCORE32API BOOL TVGetOpenFileNameWrapper(LPOPENFILENAMEA record);                   // 44
TVCORE32API BOOL TVGetSaveFileNameWrapper(LPOPENFILENAMEA record);                   // 43
TVCORE32API UINT_PTR CALLBACK FileCommonDlgHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);  // 42
TVCORE32API BOOL TVChooseFont(HWND owner, LPCHOOSEFONTA record);                     // 45
TVCORE32API UINT_PTR CALLBACK FontCommonDlgHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);  // 46
TVCORE32API BOOL TVPrintSetup(HWND owner);                                           // 900
// Keeps the default printer's name in a profile file: read (nonzero) gives
// the length of the stored name, write the result of the profile write.
TVCORE32API int TVGetPrivateProfilePrintSetup(LPCSTR profile, LPVOID ignored, BOOL read);  // 901

// ---- Micro scroll bar --------------------------------------------------------
TVCORE32API LRESULT CALLBACK MicroScrollWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);  // 105
TVCORE32API LRESULT MSHwndAssociateSet(HWND control, HWND associate);          // 107
TVCORE32API LRESULT MSHwndAssociateGet(HWND control);                          // 108
TVCORE32API LRESULT MSDwRangeSet(HWND control, WORD minimum, WORD maximum);    // 109
TVCORE32API LRESULT MSDwRangeGet(HWND control);                                // 110
TVCORE32API LRESULT MSWCurrentPosSet(HWND control, WORD position);             // 111
TVCORE32API LRESULT MSWCurrentPosGet(HWND control);                            // 112
TVCORE32API LRESULT MSFNoPegScrollSet(HWND control, BOOL flag);                // 113
TVCORE32API LRESULT MSFNoPegScrollGet(HWND control);                           // 114
TVCORE32API LRESULT MSFInvertRangeSet(HWND control, BOOL flag);                // 115
TVCORE32API LRESULT MSFInvertRangeGet(HWND control);                           // 116
TVCORE32API LRESULT MSCrColorSet(HWND control, UINT index, COLORREF colour);   // 117
TVCORE32API LRESULT MSCrColorGet(HWND control, UINT index);                    // 118

// Styles and messages of the micro scroll bar.
#define MSS_VERTICAL 0x0001
#define MSS_HORIZONTAL 0x0002
#define MSS_NOPEGSCROLL 0x0004
#define MSS_TEXTHASRANGE 0x0008
#define MSS_INVERTRANGE 0x0010
#define MSM_HWNDASSOCIATESET (WM_USER + 1)
#define MSM_HWNDASSOCIATEGET (WM_USER + 2)
#define MSM_DWRANGESET (WM_USER + 3)
#define MSM_DWRANGEGET (WM_USER + 4)
#define MSM_WCURRENTPOSSET (WM_USER + 5)
#define MSM_WCURRENTPOSGET (WM_USER + 6)
#define MSM_FNOPEGSCROLLSET (WM_USER + 7)
#define MSM_FNOPEGSCROLLGET (WM_USER + 8)
#define MSM_FINVERTRANGESET (WM_USER + 9)
#define MSM_FINVERTRANGEGET (WM_USER + 10)
#define MSM_CRCOLORSET (WM_USER + 11)
#define MSM_CRCOLORGET (WM_USER + 12)
#define MSN_ASSOCIATEGAIN 1
#define MSN_ASSOCIATELOSS 2
#define MSN_RANGECHANGE 3
#define MSCOLOR_FACE 0
#define MSCOLOR_ARROW 1
#define MSCOLOR_SHADOW 2
#define MSCOLOR_HIGHLIGHT 3
#define MSCOLOR_FRAME 4

// ---- 3-D text frame and status bar --------------------------------------------
TVCORE32API LRESULT CALLBACK TDMWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);  // 130
TVCORE32API LRESULT CALLBACK STWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);   // 138
TVCORE32API BOOL CALLBACK STDestroyChild(HWND child, LPARAM lParam);                            // 139

#define STBAR_MAXPANES 12
struct STBARPANE {
    int32_t width;     // 0: the stretching pane
    int32_t labelId;   // string of the label in front of the pane, 0 for none
};
struct STBARDESC {
    uint32_t module;   // module handle whose string table holds the labels (0: none)
    int32_t firstId;
    int32_t count;
    STBARPANE panes[STBAR_MAXPANES];
};
static_assert(sizeof(STBARDESC) == 108, "STBARDESC is a fixed 108-byte record");

// ---- Colour box and colour templates ----------------------------------------------
// 1025: lParam the colour, repainted when wParam is nonzero; 1026: wParam the
// selected flag. A press or Space sends WM_COMMAND (id, box) to the parent.
TVCORE32API LRESULT CALLBACK CboxWndProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam);  // 51
// Reads (read nonzero) or writes the sixteen custom colours; gives 16.
TVCORE32API int TVGetPrivateProfileTemplate(LPCSTR profile, COLORREF* colours, BOOL read);  // 53

// ---- Colour-scheme dialog ----------------------------------------------------------
// Colour values: top byte 0 an RGB colour, 1-20 a system colour index, above
// 20 the role's default system colour.
struct TVCOLORPAIR {
    COLORREF foreground;
    COLORREF background;
};
static_assert(sizeof(TVCOLORPAIR) == 8, "TVCOLORPAIR is two 32-bit colours");
struct TVCOLORDLGDATA {
    int32_t count;
    TVCOLORPAIR* pairs;           // edited; overwritten on OK
    const TVCOLORPAIR* defaults;  // for the Default button
    uint32_t firstNameId;
    uint32_t lastNameId;          // inclusive
    LPCSTR title;                 // null keeps "Colors"
    HMODULE stringInstance;       // holds the item names
    COLORREF custom[16];          // overwritten on OK
};
TVCORE32API int TVColorDlgSingleColor(HWND owner, TVCOLORDLGDATA* data, const DWORD* flags);  // 49
TVCORE32API int TVColorDlg(HWND owner, TVCOLORDLGDATA* data);                                // 50
TVCORE32API INT_PTR CALLBACK ColorDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);  // 52

// ---- Calendar and date entry ---------------------------------------------------
TVCORE32API LRESULT CALLBACK CALWndProc(HWND calendar, UINT msg, WPARAM wParam, LPARAM lParam);  // 500
TVCORE32API LRESULT CALLBACK CLRWndProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam);   // 501
TVCORE32API LRESULT CALLBACK CLREditWndProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);  // 502

// ---- Numeric box ----------------------------------------------------------------
TVCORE32API LRESULT CALLBACK NUMBOX_WndProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam);     // 170
TVCORE32API LRESULT CALLBACK NBOXEDIT_WndProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);  // 171
// wParam the step, lParam the minimum (low word) and maximum (high word).
#define NBM_SETRANGE 2023

// ---- Log window ------------------------------------------------------------------
struct TVLogOptions {
    int32_t logToWindow;
    int32_t logToFile;
    char fileName[256];
    int32_t options[7];
};
static_assert(sizeof(TVLogOptions) == 292, "TVLogOptions is a fixed 292-byte record");

#define TVLOG_NO_OWNER 0x01
#define TVLOG_HIDDEN 0x02
#define TVLOG_MINIMIZED 0x04
#define TVLOG_OPTIONS_FIRST 0x10

struct TVLogStartInfo {
    uint32_t module;        // module instance of the caller
    uint32_t titleId;       // appended to the caption "Log - "
    uint32_t commandId;     // low word of the notifications to the owner
    char helpFile[20];
    int32_t helpContext;    // -1 contents, 0 no Help button
    int32_t optionsHelpContext;
    int32_t keepOpen;       // nonzero: the file stays open behind a 1024-byte buffer
    int32_t optionsEnabled;
    int32_t optionCount;    // 0 to 7
    uint32_t optionLabels[7];
    TVLogOptions options;
    uint32_t flags;         // TVLOG_*; any nonzero value also turns on the start and stop notifications
};
static_assert(sizeof(TVLogStartInfo) == 376, "TVLogStartInfo is a fixed 376-byte record");

// Notification codes (high word of WM_COMMAND to the owner).
#define TVLOGN_DESTROYED 1
#define TVLOGN_OPTIONS 2
#define TVLOGN_STARTED 3
#define TVLOGN_STOPPED 4

// Controls of the log window.
#define IDC_LOG_TITLE 100
#define IDC_LOG_STARTSTOP 1905
#define IDC_LOG_SAVE 1906
#define IDC_LOG_PRINT 1907
#define IDC_LOG_COPY 1908
#define IDC_LOG_CLEAR 1909
#define IDC_LOG_OPTIONS 1910
#define IDC_LOG_CLOSE 1911
#define IDC_LOG_VIEW 1912
#define IDC_LOG_HELP 10

TVCORE32API HWND TVLogCreate(HWND owner, HINSTANCE module, UINT titleId, UINT commandId);   // 57
TVCORE32API HWND TVLogStart(HWND owner, const TVLogStartInfo* info);                      // 64
TVCORE32API void TVLogDestroy(HWND log);                                                   // 58
TVCORE32API void TVLogEnd(HWND log);                                                       // 65
TVCORE32API BOOL TVLogShowWindow(HWND log, int show);                                      // 59
TVCORE32API int TVLogWrite(HWND log, LPCSTR text, LPCSTR text2);                           // 60
TVCORE32API void TVLogWriteDT_TM(HWND log);                                                // 61
TVCORE32API void TVLogGetDT_TM(LPSTR buffer, int size);                                    // 62
TVCORE32API BOOL TVLogPrivateProfile(LPCSTR fileName, TVLogOptions* options, BOOL read);  // 67
TVCORE32API BOOL TVLogGetOption(HWND log, TVLogOptions* options);                         // 68
TVCORE32API INT_PTR CALLBACK LogDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);   // 55
TVCORE32API LRESULT CALLBACK LogViewProc(HWND view, UINT msg, WPARAM wParam, LPARAM lParam);    // 56
TVCORE32API INT_PTR CALLBACK LogOptionProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);  // 63

// Controls of the log options dialog.
#define IDC_LOGOPT_WINDOW 1920
#define IDC_LOGOPT_FILE 1921
#define IDC_LOGOPT_BROWSE 1922
#define IDC_LOGOPT_NAME 1923
#define IDC_LOGOPT_GROUP 1924
#define IDC_LOGOPT_SETTINGS 1925
#define IDC_LOGOPT_FIRST 1930

// ---- About box and version texts ---------------------------------------------------
// Module file names follow the icon, ending with a null.
TVCORE32API int TVAboutDlg(HWND owner, HICON icon, ...);                                       // 3990
TVCORE32API INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam); // 3991
// The older box from the caller's own texts: the first pair names the
// program, the list ends with a null name; extra text, or null, follows.
struct TVABOUTPAIR {
    LPCSTR name;
    LPCSTR version;
};
TVCORE32API INT_PTR TV_AboutDialog(HWND owner, int iconId, const TVABOUTPAIR* pairs, LPCSTR extra);  // 17
TVCORE32API INT_PTR CALLBACK ABOUT_DlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);    // 18
// Items: 1 FileVersion, 2 ProductVersion, 3 CompanyName, 4 FileDescription,
// 5 ProductName, 6 LegalCopyright, 7 OriginalFilename, 8-10 build texts.
TVCORE32API BOOL TVVerQueryText(LPCSTR moduleName, int item, LPSTR buffer, int size);          // 5060

// ---- Button bar ----------------------------------------------------------------------
struct BBCTLHEADER {
    uint32_t size;        // count x 60 + 80
    uint32_t module;      // string table of texts and help strings
    uint32_t helpWindow;  // window whose text shows the help string (0: none)
    int32_t firstId;
    int32_t count;
};
static_assert(sizeof(BBCTLHEADER) == 20, "BBCTLBLOCK header is 20 bytes");
struct BBCTLENTRY {
    int32_t gap;
    int32_t width;
    int32_t height;
    uint32_t style;
    uint32_t bitmap;
    int32_t textId;
    int32_t helpId;
    char className[20];
    int32_t checked;
    int32_t accelEnabled;
    int32_t accelChar;
};
static_assert(sizeof(BBCTLENTRY) == 60, "BBCTLENTRY is a fixed 60-byte record");

TVCORE32API LRESULT CALLBACK BBWndProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam);            // 90
TVCORE32API LRESULT CALLBACK BBWndProcSubClass(HWND control, UINT msg, WPARAM wParam, LPARAM lParam); // 91
TVCORE32API BOOL CALLBACK BBDestroyChild(HWND child, LPARAM lParam);                                  // 92
TVCORE32API HGLOBAL BBAllocPtr(int count, int firstId, HINSTANCE module, HWND helpWindow);            // 93
TVCORE32API void BBFreePtr(HGLOBAL block);                                                            // 94
TVCORE32API BOOL BBInitCtl(HGLOBAL block, int index, int gap, int width, int height, int textId, int helpId,
                           DWORD style, HBITMAP bitmap, LPCSTR className);                            // 95
TVCORE32API BOOL BBInitLblHlpBmp(HGLOBAL block, int index, int gap, int textId, int helpId, HBITMAP bitmap);  // 96
TVCORE32API void BBCheckButton(HWND bar, int id, BOOL state);                                         // 97
TVCORE32API int BBIsButtonChecked(HWND bar, int id);                                                  // 98
TVCORE32API LRESULT BBSwitchButtonBar(HWND bar, int mode, BOOL repaint);                              // 99
TVCORE32API int BBSetBmpLblHlp(HWND bar, int id, HBITMAP bitmap, int textId, int helpId, UINT keep, BOOL erase);  // 100

// ---- Sizeable list -------------------------------------------------------------------
TVCORE32API LRESULT CALLBACK TVSizeListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam);  // 200
TVCORE32API LONG TVLGetCurrentDlgBaseUnits(HDC dc);                                             // 201
