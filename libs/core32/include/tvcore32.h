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
                                 UINT captionId);                               // 5022
TVCORE32API HCURSOR TVEnableHourglass(HWND window);                             // 4000
TVCORE32API HWND TVDisableHourglass(HWND window, HCURSOR cursor);               // 4001
TVCORE32API BOOL TVShowHourglass(HWND window);                                  // 4002
TVCORE32API UINT_PTR TVSetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);  // 4011
TVCORE32API BOOL TVKillTimer(HWND window, UINT_PTR id);                         // 4012
TVCORE32API int TMRInstall(DWORD ignored);                                      // 4013
TVCORE32API void TMRUninstall(void);                                            // 4014
