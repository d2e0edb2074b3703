// What the files of the common library share among themselves.
#pragma once

#include <tvcore32.h>

#include <string>

// String ids of the library's own string table.
enum CoreString : UINT {
    IDS_CORE_INTERNATIONAL_KEY = 15,
    IDS_CORE_SETTINGS_KEY = 16,
    IDS_CORE_PRODUCT = 6000,
    IDS_CORE_LOW_RESOURCES = 6501,
    IDS_CORE_ERROR_CODE = 6502,
    IDS_CORE_GENERIC_KEY = 8002,
    IDS_CORE_SILENT_SAVE = 8003,
    IDS_CORE_FONT_FACE_1 = 9000,
    IDS_CORE_LOG_STOP = 6020,
    IDS_CORE_LOG_START = 6021,
    IDS_CORE_LOG_AM = 6022,
    IDS_CORE_LOG_PM = 6023,
    IDS_CORE_LOG_SAVE_TITLE = 6024,
    IDS_CORE_LOG_EXTENSION = 6025,
    IDS_CORE_LOG_FILTER = 6026,
    IDS_CORE_LOG_PAGE = 6027,
    IDS_CORE_LOG_END = 6028,
    IDS_CORE_LOG_FILE_TITLE = 6029,
    IDS_CORE_LOG_EXISTS = 6030,
    IDS_CORE_LOG_EMPTY = 6031,
    IDS_CORE_LOG_BAD_PATH = 6032,
    IDS_CORE_LOG_CANT_OPEN = 6033,
    IDS_CORE_NUMBOX_CLASS = 10101,
    IDS_CORE_OPEN_TITLE = 20050,
    IDS_CORE_SAVE_TITLE = 20051,
    IDS_CORE_CFG_FILTER = 20052,
    IDS_CORE_CFG_EXTENSION = 20053,
    IDS_CORE_FONTS_TITLE = 20056,
    IDS_CORE_PROFILE_SECTION = 20070,
};

// The library's own module handle, kept by the attach routine.
HINSTANCE CORE_Instance();

// A string of the library's string table ("" when missing).
std::string CORE_String(UINT id);

// The library's current language, settled at load and changed by
// INTSetLanguageID.
TV_INTERNAL int CORE_CurrentLanguage();
void CORE_SetCurrentLanguage(int id);
// Slot 2 of the language resource table holds the library itself.
void CORE_SetLanguageSlot(int slot, HINSTANCE module);

// Attach and detach of this process (exposed for the tests, which cannot
// unload a library they link).
TV_INTERNAL BOOL CORE_ProcessAttach(HINSTANCE instance);
TV_INTERNAL void CORE_ProcessDetach();

// The stack start, and what it tried last (for the tests).
TV_INTERNAL void CORE_StartStackProgram();
TV_INTERNAL std::string CORE_LastStackCommand();
// Asks WinSock 1.1 whose stack is in use: 1 ours, 0 another; 3 the network
// is not ready, 4 the version is not supported, 5 any other failure.
TV_INTERNAL int CORE_ProbeWinSock();

// The next character in the system's ANSI code page: a lead byte followed
// by a second byte is one character of two bytes.
inline const char* CORE_CharNext(const char* p) {
    if (!*p) return p;
    return IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] ? p + 2 : p + 1;
}
inline char* CORE_CharNext(char* p) { return const_cast<char*>(CORE_CharNext(static_cast<const char*>(p))); }

// TVstrncat with the destination's size: appends at most n characters of the
// source and never writes past `size` bytes (a double-byte character that
// does not fit whole is left out). Returns null on bad arguments.
TV_INTERNAL LPSTR CORE_strncat_s(LPSTR destination, int size, LPCSTR source, int n);

#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#endif

// A child window's id, and the direct child of `parent` with an id.
inline int CORE_ControlId(HWND window) { return static_cast<int>(GetWindowLongPtrA(window, GWLP_ID)); }
inline HWND CORE_ChildById(HWND parent, int id) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (CORE_ControlId(child) == id) return child;
    return nullptr;
}

// Reads a version list ("file name<TAB>version<CR><LF>" lines) into the
// About box's view and full report.
TV_INTERNAL void CORE_AboutVersionList(const std::string& list, std::string& view, std::string& full);

// The system list box's procedure and extra bytes the sizeable list builds on.
void CORE_SetSizeListBase(WNDPROC listProc, int recordOffset);
