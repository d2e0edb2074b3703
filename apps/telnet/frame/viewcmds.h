// The View and Settings commands that apply what the settings dialogs
// return: colours (262), terminal preferences (280), history (283) and the
// Telnet buffers (286).
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <string>

class CMainFrame;

// The dialogs, by their owners' names; a missing one answers as cancelled.
// 0 when cancelled; otherwise the settings are as the dialog left them.
TV_INTERNAL int PREFER_DoTerminalPreferences(HWND window);
// IDOK when the user chose; size in KB and folder in and out.
TV_INTERNAL int MAINFRM_RunHistoryDialog(HWND window, int* size, std::string* folder);
// IDOK when the user chose; the sizes and the NVT choice in and out.
TV_INTERNAL int MAINFRM_RunBufferSizeDialog(HWND window, int* transmit, int* receive, int* nvt);

// 286 after the dialog's OK: sizes below their least are asked about and
// replaced (512, 2048); false when a question was cancelled and nothing was
// stored.
TV_INTERNAL bool MAINFRM_StoreBufferSizes(HWND window, int transmit, int receive, bool nvt);
// 283 after the dialog's OK: false when nothing changed or the question to
// erase the history was cancelled; true when the new values were stored.
TV_INTERNAL bool MAINFRM_StoreHistorySettings(HWND window, int oldSize, const std::string& oldFolder,
                                              const std::string& alternative, int size, const std::string& folder);
// The commands of this module; false for any other id.
TV_INTERNAL bool MAINFRM_ViewCommand(CMainFrame* frame, UINT id);
