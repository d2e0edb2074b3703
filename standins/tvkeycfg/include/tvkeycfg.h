// The keyboard-configuration library: the keyboard-mapping window, the
// national-keyboard dialog and the macro builder. Callers load it by
// library id 21 and bind its functions by name.
#pragma once

#include <platform/types.h>

#include <tvkeymap.h>

#define TVKEYCFGAPI TV_EXTERN_C TVAPI_EXPORT

// Opens the modeless keyboard-mapping window listing the map; null when it
// cannot be made. Closing it sends WM_COMMAND (closeCommand, closeCode) to
// the block's main window.
TVKEYCFGAPI HWND KC_Config(KCCONFIG* config);
// The countries in a modal dialog; nonzero on OK with the chosen country
// current in the record (code and alias), 0 on Cancel.
TVKEYCFGAPI int INL_DlgGetCountry(HWND owner, KMMAP* map, int helpFile, int helpId);
// Edits a macro's name (nameBuffer) and text (macro) in a modal dialog,
// within their sizes; nonzero on OK, 0 on Cancel.
TVKEYCFGAPI int KC_BuildMacro(HINSTANCE module, HWND edit, KMMAP* map, HWND owner, int value, int helpId);
TVKEYCFGAPI const char* KC_Version();

using PFN_KC_Config = decltype(&::KC_Config);
using PFN_INL_DlgGetCountry = decltype(&::INL_DlgGetCountry);
using PFN_KC_BuildMacro = decltype(&::KC_BuildMacro);
using PFN_KC_Version = decltype(&::KC_Version);
