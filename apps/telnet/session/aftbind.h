// What the session layer uses of the ASCII file-transfer library (library
// id 1), bound by name on first use like the other outside libraries. The
// entry points take the library's own types.
#pragma once

#include <platform/types.h>

#include <tvasciixfer.h>
#include <tvtoolbox.h>

using PFN_AFT_Create = decltype(&::AFT_Create);
using PFN_AFT_Destroy = decltype(&::AFT_Destroy);
using PFN_AFT_SendFiles = decltype(&::AFT_SendFiles);
using PFN_AFT_ReceiveFiles = decltype(&::AFT_ReceiveFiles);
using PFN_AFT_SendFiles_Short = decltype(&::AFT_SendFiles_Short);
using PFN_AFT_ReceiveFiles_Short = decltype(&::AFT_ReceiveFiles_Short);
using PFN_AFT_ReadConfig = decltype(&::AFT_ReadConfig);
using PFN_AFT_Reset = decltype(&::AFT_Reset);
using PFN_AFT_SendDlg = decltype(&::AFT_SendDlg);
using PFN_AFT_ReceiveDlg = decltype(&::AFT_ReceiveDlg);
using PFN_AFTVersion = decltype(&::AFTVersion);

// The session's transfer binding: the module, every bound function in the
// library's order, then the session's handle.
struct AFT_BINDING {
    HMODULE module;
    PFN_AFT_Create AFT_Create;
    PFN_AFT_Destroy AFT_Destroy;
    PFN_AFT_SendFiles AFT_SendFiles;
    PFN_AFT_ReceiveFiles AFT_ReceiveFiles;
    PFN_AFT_SendFiles_Short AFT_SendFiles_Short;
    PFN_AFT_ReceiveFiles_Short AFT_ReceiveFiles_Short;
    PFN_AFT_ReadConfig AFT_ReadConfig;
    PFN_AFT_Reset AFT_Reset;
    PFN_AFT_SendDlg AFT_SendDlg;
    PFN_AFT_ReceiveDlg AFT_ReceiveDlg;
    PFN_AFTVersion AFTVersion;
    AFT_INSTANCE* handle;
};

// Loads library 1 and binds every name into `binding`; 0 (with the library
// box) when the library or any name is missing, and then nothing is bound.
TV_INTERNAL int AFT_BindTransferLibrary(HWND window, AFT_BINDING* binding);
TV_INTERNAL void AFT_UnbindTransferLibrary(AFT_BINDING* binding);
