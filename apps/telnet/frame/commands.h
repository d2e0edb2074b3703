// The main frame's command table: for each command its enable and check
// rule, read from the live state at every refresh.
#pragma once

#include <platform/types.h>

#include <vector>

// The states the rules read.
struct MAINFRM_UPDATEINPUT {
    DWORD state = 0;          // session state word
    DWORD options = 0;        // option flag word (setting 5)
    bool emulator = false;    // a current emulator exists
    int historyLines = 0;     // lines in the terminal window's history
    int jobKind = -1;         // the current emulator's printer job kind
    bool clipboardText = false;
    bool selection = false;   // either band of the terminal window holds a selection
    bool offLine = false;     // the emulator's off-line bit
    bool recording = false;
    bool scriptEditor = false;
    bool toolBarExists = false;
    bool toolBarVisible = false;
    bool zoomed = false;
    int adjustFont = 0;       // setting 28
    int debugMode = 0;        // setting 64
};

// -1: the rule shows no check.
struct MAINFRM_UPDATESTATE {
    bool known = false;
    bool enabled = true;
    int checked = -1;
};

TV_INTERNAL MAINFRM_UPDATESTATE MAINFRM_CommandState(UINT id, const MAINFRM_UPDATEINPUT& in);
// Every command id the table knows, in table order.
TV_INTERNAL const UINT* MAINFRM_CommandIds(int* count);
// The live inputs.
TV_INTERNAL MAINFRM_UPDATEINPUT MAINFRM_GatherUpdateInput();

// The Telnet negotiation bytes of line mode (401) and binary connection
// (400), as the connection library sends them.
TV_INTERNAL int MAINFRM_ToggleLineMode(HWND window);
TV_INTERNAL int MAINFRM_ToggleBinary(HWND window);
// "You are currently connected to< host >..." with Yes and No: IDYES or IDNO.
TV_INTERNAL int MAINFRM_ConfirmDisconnect(HWND window, int unused);
class CMainFrame;
// New and Open Configuration (cfgcommands.cpp).
TV_INTERNAL void MAINFRM_NewConfiguration(CMainFrame* frame);
TV_INTERNAL void MAINFRM_OpenConfiguration(CMainFrame* frame);
// The Disconnect command's question: 0 no dialog, 1 the Disconnect dialog.
TV_INTERNAL int MAINFRM_DisconnectAsks(DWORD options, int connectionType, LPARAM lParam);
// A command id that reached the frame without a handler: traced and kept,
// in arrival order, for whoever checks the command routing.
TV_INTERNAL void MAINFRM_ReportUnhandledCommand(UINT id);
TV_INTERNAL std::vector<UINT>& MAINFRM_UnhandledCommands();
