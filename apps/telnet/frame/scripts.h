// The Script menu and the outside programs: running scripts in the
// recorder's script host, recording, the script editor, the session
// manager and the network diagnose tool.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <string>
#include <vector>

class CMainFrame;

// Runs `file` (or, without one, a file the user picks) in the script host.
TV_INTERNAL void MAINFRM_RunScript(HWND window, const char* file);
// The commands of this module (310-317, 319-328, 302, 303); false for any
// other id.
TV_INTERNAL bool MAINFRM_ScriptCommand(CMainFrame* frame, UINT id);
// Recorder keyboard notifications (1074), code 0 or 1.
TV_INTERNAL void MAINFRM_RecorderKeyboard(int code);

// A host as a program may get it on its command line: a host name or an IP
// address literal, nothing that a program could take for more (no blank,
// quote, option dash or shell character).
TV_INTERNAL bool MAINFRM_IsPlainHost(const char* host);
// The words of the programs' command lines; empty when nothing is to run.
TV_INTERNAL std::vector<std::string> MAINFRM_DiagnoseCommand(const char* tool, const char* host);
TV_INTERNAL std::vector<std::string> MAINFRM_EditorCommand(const char* editor, int recMode, const char* script);
