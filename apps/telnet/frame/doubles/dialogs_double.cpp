// Stand-ins for the settings dialogs the View and Settings commands run:
// until their owners land they answer as cancelled, so the commands change
// nothing. Weak, so that the dialogs' own definitions take their place.
#include "../viewcmds.h"

#include <platform/win32.h>

#define TV_WEAK __attribute__((weak))

TV_WEAK int PREFER_DoTerminalPreferences(HWND) { return 0; }
TV_WEAK int MAINFRM_RunHistoryDialog(HWND, int*, std::string*) { return IDCANCEL; }
TV_WEAK int MAINFRM_RunBufferSizeDialog(HWND, int*, int*, int*) { return IDCANCEL; }
