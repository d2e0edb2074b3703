// The terminal-contents, keyboard, modem, transfer-preference, help,
// serial-diagnosis and dropped-file commands of the main frame.
#pragma once

#include <platform/types.h>

class CMainFrame;

// The commands of this module; false for any other id.
TV_INTERNAL bool MAINFRM_TerminalCommand(CMainFrame* frame, UINT id);
