// The only writers of the main frame's status-bar panes. They find the bar
// through the window kept in the session record, so they do nothing before
// the frame made it or after it is gone.
#pragma once

#include <platform/types.h>

TV_INTERNAL void TVSTATUS_SetMessageText(const char* text);
TV_INTERNAL void TVSTATUS_RestoreMessageText();
TV_INTERNAL void TVSTATUS_SetTerminalType(const char* text);
TV_INTERNAL void TVSTATUS_SetCapsLock(int on);
TV_INTERNAL void TVSTATUS_SetNumLock(int on);
// 1-based; (-1, -1) empties the pane.
TV_INTERNAL void TVSTATUS_SetCursorPos(int column, int row);
TV_INTERNAL void TVSTATUS_SetPaneText(int pane, const char* text);
// The text a pane shows now (tests and the cross-process driver read it).
TV_INTERNAL int TVSTATUS_GetPaneText(int pane, char* buffer, int size);
