// What the session layer uses of the ASCII file-transfer library (library
// id 1), bound by name on first use like the other outside libraries.
#pragma once

#include <platform/types.h>

#include <tvtoolbox.h>

// The transfer library's instance; its layout is the library's own.
struct AFT_INSTANCE;

using PFN_AFT_Create = AFT_INSTANCE* (*)(struct AFT_BINDING* binding, HWND window);
using PFN_AFT_Destroy = void (*)(AFT_INSTANCE* instance);
using PFN_AFT_ReadConfig = int (*)(AFT_INSTANCE* instance, const char* file, int read);
using PFN_AFT_Transfer = int (*)(AFT_INSTANCE* instance, INT_PTR connection, int flag);
using PFN_AFT_Dialog = int (*)(AFT_INSTANCE* instance, HWND window);
using PFN_AFT_Reset = void (*)(AFT_INSTANCE* instance);
using PFN_AFTVersion = DWORD (*)();

// The session's transfer binding: the module and every bound function.
struct AFT_BINDING {
    HMODULE module;
    PFN_AFT_Create AFT_Create;
    PFN_AFT_Destroy AFT_Destroy;
    PFN_AFT_ReadConfig AFT_ReadConfig;
    PFN_AFT_Transfer AFT_SendFiles;
    PFN_AFT_Transfer AFT_ReceiveFiles;
    PFN_AFT_Transfer AFT_SendFiles_Short;
    PFN_AFT_Transfer AFT_ReceiveFiles_Short;
    PFN_AFT_Dialog AFT_SendDlg;
    PFN_AFT_Dialog AFT_ReceiveDlg;
    PFN_AFT_Reset AFT_Reset;
    PFN_AFTVersion AFTVersion;
};

// Loads library 1 and binds every name into `binding`; 0 (with the library
// box) when the library or any name is missing, and then nothing is bound.
TV_INTERNAL int AFT_BindTransferLibrary(HWND window, AFT_BINDING* binding);
TV_INTERNAL void AFT_UnbindTransferLibrary(AFT_BINDING* binding);
