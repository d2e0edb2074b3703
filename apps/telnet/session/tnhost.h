// What the session layer asks of the services around it: the file library,
// the common library, the view's fonts and colours, the button pad, the frame
// and the windowing system. Each operation carries the name its owner gives
// it, so the real services replace the defaults one by one; tests put a
// double of their own in place with TN_SetHost.
#pragma once

#include "tnsettings.h"

#include <platform/types.h>
#include <platform/user.h>

class TV_INTERNAL TnHost {
public:
    virtual ~TnHost();

    // Windowing. Without a window system the default answers No to every
    // question, so nothing is adopted or overwritten unasked.
    virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
    virtual void GetScreenSize(int* width, int* height);
    virtual void MoveWindow(HWND window, int x, int y, int width, int height);
    // The window's rectangle, or the one it has when restored if minimised.
    virtual bool GetRestoredWindowRect(HWND window, RECT* rect);

    // The file library.
    virtual bool TV_FileExists(const char* path);
    virtual bool TV_IsWritable(const char* path);
    // Creates an empty file that only its owner may read and write; an
    // existing file is left as it is. False when it cannot be created.
    virtual bool TV_CreatePrivateFile(const char* path);
    virtual bool TV_IsFileExistsEx(const char* name);
    virtual HFILE TV_OpenFileRead(const char* path);
    virtual int TV_ReadFile(HFILE file, void* buffer, int count);
    virtual LONG TV_FileSeek(HFILE file, LONG offset, int origin);
    virtual void TV_CloseFile(HFILE file);

    // The common library.
    virtual void TVCfgGetName(const char* module, const char* valueName, const char* defaultName, char* path,
                              int size);
    virtual void TVCfgWriteName(const char* module, const char* path);
    virtual int TVEnableHourglass(HWND window);
    virtual void TVDisableHourglass(HWND window, int kept);
    // The "save configuration as" dialog in its mode that only names a file.
    virtual bool TNCFG_AskFileName(HWND window, char* path, int size);

    // The terminal view: fonts and colour tables.
    virtual void TNFONT_GetDefaultFont(TNLOGFONT* font);
    virtual void TNFONT_ParseFontText(TNLOGFONT* font, const char* text);
    virtual void TNFONT_FormatFontText(const TNLOGFONT* font, char* buffer80);
    virtual const TNLOGFONT* TNFONT_CurrentViewFont();
    virtual void TNCOLORS_ResetTables();
    virtual void TNCOLORS_SelectTables(DWORD colourClass, void** active, void** defaults);
    virtual void TNCOLORS_ParseColorPair(void* active, void* defaults, int entry, const char* foreground,
                                         const char* background);
    virtual int TNCOLORS_FormatColorPair(void* active, int entry, char* buffer);
    virtual void PSMGR_SetSplitHistory(int on);

    // The button pad and the keyboard map.
    virtual int BPButtonPadIsFlag(HWND pad, int flag);
    virtual void BPInitTables(HWND pad, void* keyboardMap);
    virtual void BPGetConfiguration(HWND pad, const char* path, const char* suffix, int mode, int shown);
    virtual void KEYBOARD_LoadMapFile(HWND window);
    virtual void* KEYBOARD_MapRecord();

    // The frame's serial settings code.
    virtual void PREFSRL_SaveDefaultSerialParams(HWND window, const TNSERIALBLOCK* serial);
    // The serial settings dialog on `serial` and `dial` (mode 1, a profile's
    // blocks) or, with null blocks, on the settings; IDOK or 0.
    virtual int PREFSRL_DoAsyncSettings(HWND window, int mode, TNSERIALBLOCK* serial, TNDIALBLOCK* dial);
    // The modem library's default line parameters into setting 101 (nonzero
    // when there were any), and the question that sets a port up.
    virtual int PREFSRL_LoadDefaultSerialParams(HWND window);
    virtual int PREFSRL_DetectSerialPort(HWND window);

    // The profile list of the connection dialogs.
    virtual void TVLBEmpty(HWND list);
    // Two columns: the type as wide as its wider name, the name the rest.
    virtual void TVLBSetProfileColumns(HWND list);
    virtual void TVLBAddString(HWND list, int row, int column, const char* text);
    virtual int TVLBRowCount(HWND list);
    virtual void TVLBResort(HWND list, int column);
    virtual int TVLBGetSelection(HWND list);
    virtual int TVLBGetCellData(HWND list, int row, int column, char* buffer);

    // Libraries by id.
    virtual int TVGetLibraryNameById(int id, char* buffer, int size);
    virtual HMODULE TVLoadLibraryById(int id, DWORD* error);
    virtual void* GetProcAddress(HMODULE module, const char* name);
    virtual void FreeLibrary(HMODULE module);
};

// The services in use; the defaults until a caller sets others.
TV_INTERNAL TnHost& TN_Host();
// Puts `host` in place (null restores the defaults); returns the previous one.
TV_INTERNAL TnHost* TN_SetHost(TnHost* host);
