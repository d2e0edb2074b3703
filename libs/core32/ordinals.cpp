// The library's exports by ordinal: callers bind them with
// GetProcAddress(module, MAKEINTRESOURCE(n)).
#include "core32_internal.h"

#include <platform/module.h>

// Pairs export names with the numbers callers bind by. A caller holding a number gets whatever
// function stands there, with no name to check against, so an entry's number has to stay with its
// function, and a new export needs a number not yet used; no number occurs twice here. The groups
// follow subject, not number: TV_sethostent is 20 but TV_gethostent 19, and TVGetOpenFileName is
// 41 but TVGetSaveFileName 40. Window and dialog procedures are listed too, such as 170 and 171
// for the numeric box and its edit field, while internal helpers with the CORE_ prefix are left
// out.
TV_MODULE_ORDINALS(
    // start-up and the stack program
    {230, "TVGetOS"}, {5300, "TV_GetRefCount"},
    // configuration file names and registry
    {5081, "TVCfgGetName"}, {5080, "TVCfgWriteName"}, {5082, "TVCfgGetDefaultPath"}, {5001, "TVGetSystemDir"},
    {231, "TVSilentSave"}, {5325, "TV_RegOpenKey"}, {5334, "TV_RegOpenKeyEx"}, {5326, "TV_RegCloseKey"},
    {5327, "TV_RegSetStrValue"}, {5328, "TV_RegSetIntValue"}, {5329, "TV_RegGetIntValue"},
    {5330, "TV_RegGetStrValue"}, {5331, "TV_RegEnumSubkey"}, {5332, "TV_RegEnumSubkeyValues"},
    {5333, "TV_RegDeleteAll"},
    // scrambled and escaped profile strings
    {2, "tv_code"}, {31, "tv_cfgcode"}, {3, "tv_checksum"}, {13, "WRITE_inistring"}, {14, "GET_inistring"},
    {15, "tv_escape"}, {16, "tv_unescape"},
    // language and double-byte support
    {814, "INTGetLanguageID"}, {831, "TVINTIsLangDBCS"}, {830, "TVINTGetCountryCode"}, {817, "INTGetFileName"},
    {811, "INTLoadLibrary"}, {812, "INTFreeLibrary"}, {816, "INTGetWindowInstance"}, {813, "INTWinHelp"},
    {815, "INTSetLanguageID"}, {832, "TVGetDefaultCharSet"}, {833, "TVGetDefaultFixedFont"}, {818, "TVstrchr"},
    {819, "TVstrncat"}, {820, "TVstrncmp"}, {821, "TVstrnicmp"}, {822, "TVstrstr"}, {823, "TVstrrchr"},
    {824, "TVstrrev"}, {825, "TVstrset"}, {826, "TVstrspn"}, {827, "TVstrcspn"}, {828, "TVstrpbrk"},
    // network database readers
    {20, "TV_sethostent"}, {19, "TV_gethostent"}, {21, "TV_endhostent"}, {23, "TV_setprotoent"},
    {22, "TV_getprotoent"}, {24, "TV_endprotoent"}, {26, "TV_setservent"}, {25, "TV_getservent"},
    {27, "TV_endservent"}, {29, "TV_setrpcent"}, {28, "TV_getrpcent"}, {30, "TV_endrpcent"},
    {5200, "TVINetDAddApp"}, {5201, "TVINetDDeleteApp"}, {5202, "TVINetDIsAppEnabled"},
    // window, cursor, timer and text utilities
    {5000, "TVCenterWindow"}, {5002, "TVGetStripWindowText"}, {5020, "TVatol"}, {5050, "TVatolH"},
    {5070, "TVNCHitTest"}, {140, "TVGetGrandChild"}, {5021, "TVGetAppRect"}, {5100, "TVGetStockString"},
    {5101, "TVGetStockBitmap"}, {5102, "TVGetStockIcon"}, {5024, "TVProgressMeter"}, {5045, "TVDrawBitmap"},
    {834, "TVGetStockFont"}, {5022, "TVEnufResources"}, {5023, "TVCDErrReport"}, {4000, "TVEnableHourglass"},
    {4001, "TVDisableHourglass"}, {4002, "TVShowHourglass"}, {4011, "TVSetTimer"}, {4012, "TVKillTimer"},
    {4013, "TMRInstall"}, {4014, "TMRUninstall"},
    // common dialog wrappers
    {41, "TVGetOpenFileName"}, {40, "TVGetSaveFileName"}, {48, "TVGetOpenFileName2"}, {47, "TVGetSaveFileName2"},
    {44, "TVGetOpenFileNameWrapper"}, {43, "TVGetSaveFileNameWrapper"}, {42, "FileCommonDlgHook"},
    {45, "TVChooseFont"}, {46, "FontCommonDlgHook"}, {900, "TVPrintSetup"}, {901, "TVGetPrivateProfilePrintSetup"},
    // micro scroll bar
    {105, "MicroScrollWndProc"}, {107, "MSHwndAssociateSet"}, {108, "MSHwndAssociateGet"}, {109, "MSDwRangeSet"},
    {110, "MSDwRangeGet"}, {111, "MSWCurrentPosSet"}, {112, "MSWCurrentPosGet"}, {113, "MSFNoPegScrollSet"},
    {114, "MSFNoPegScrollGet"}, {115, "MSFInvertRangeSet"}, {116, "MSFInvertRangeGet"}, {117, "MSCrColorSet"},
    {118, "MSCrColorGet"},
    // 3-D text frame and status bar
    {130, "TDMWndProc"}, {138, "STWndProc"}, {139, "STDestroyChild"},
    // numeric box
    {170, "NUMBOX_WndProc"}, {171, "NBOXEDIT_WndProc"},
    // log window
    {57, "TVLogCreate"}, {64, "TVLogStart"}, {58, "TVLogDestroy"}, {65, "TVLogEnd"}, {59, "TVLogShowWindow"},
    {60, "TVLogWrite"}, {61, "TVLogWriteDT_TM"}, {62, "TVLogGetDT_TM"}, {67, "TVLogPrivateProfile"},
    {68, "TVLogGetOption"}, {55, "LogDlgProc"}, {56, "LogViewProc"},
    {63, "LogOptionProc"},
    // About box and version texts
    {3990, "TVAboutDlg"}, {3991, "AboutDlgProc"}, {17, "TV_AboutDialog"}, {18, "ABOUT_DlgProc"}, {5060, "TVVerQueryText"},
    // button bar
    {90, "BBWndProc"}, {91, "BBWndProcSubClass"}, {92, "BBDestroyChild"}, {93, "BBAllocPtr"}, {94, "BBFreePtr"},
    {95, "BBInitCtl"}, {96, "BBInitLblHlpBmp"}, {97, "BBCheckButton"}, {98, "BBIsButtonChecked"},
    {99, "BBSwitchButtonBar"}, {100, "BBSetBmpLblHlp"},
    // sizeable list
    {200, "TVSizeListProc"}, {201, "TVLGetCurrentDlgBaseUnits"},
    // colour box and colour templates
    {49, "TVColorDlgSingleColor"}, {50, "TVColorDlg"}, {51, "CboxWndProc"}, {52, "ColorDlgProc"}, {53, "TVGetPrivateProfileTemplate"},
    // calendar and date entry
    {500, "CALWndProc"}, {501, "CLRWndProc"}, {502, "CLREditWndProc"});
