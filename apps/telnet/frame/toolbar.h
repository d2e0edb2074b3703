// Tool-bar helpers the session layer calls beside its menu changes, and
// fitting the frame to the terminal.
#pragma once

#include <platform/types.h>

class CMainFrame;

TV_INTERNAL int TOOLBAR_ReplaceButton(HWND window, UINT oldCommand, UINT newCommand, int bitmap, UINT tipId,
                                      UINT labelId);
TV_INTERNAL int TOOLBAR_EnableButton(HWND window, UINT command, int enable);
TV_INTERNAL int TOOLBAR_SendToFrame(WPARAM wParam, LPARAM lParam);
TV_INTERNAL void MAINFRM_ResetWindowSize(CMainFrame* frame, int force);
