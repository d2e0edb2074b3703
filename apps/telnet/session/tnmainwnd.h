// Routines of the main window that work on the session record: title,
// status message, menu items, print modes, the connection-manager handshake,
// the clipboard-viewer chain, capture on and off, message pumping and the
// internet-links registration.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

TV_INTERNAL void TN_SetWindowTitle(HWND window, const char* connectionText);
TV_INTERNAL void TN_ExpandTitleTemplate(const char* templ, char* output, int size);
TV_INTERNAL int TN_GetSessionName(char* buffer, int size);
TV_INTERNAL void TN_UpdateStatusMessage(HWND window);
TV_INTERNAL void TN_EnableMenuItem(HWND window, UINT command, int grey);
TV_INTERNAL void TN_TogglePrintMode(HWND window, UINT command);
TV_INTERNAL int TN_PrintMode();
TV_INTERNAL LRESULT TN_OnClientAttach(HWND window, HWND client, WORD clientId);
TV_INTERNAL ATOM TN_CMGR_MakeSessionAtom(HWND window);
TV_INTERNAL HICON TN_OnQueryDragIcon(HWND window);
TV_INTERNAL void TN_OnDrawClipboard(HWND window);
TV_INTERNAL void TN_OnChangeCbChain(HWND window, HWND removed, HWND next);
TV_INTERNAL int TN_CaptureControl(HWND window, int all, int request, const char* file = nullptr, int mode = 0);
TV_INTERNAL int TN_AskOkCancel(HWND window, UINT textId, UINT captionId);
TV_INTERNAL int TN_PumpWaitingMessages();
TV_INTERNAL int TN_PumpAndPoll(HWND window);
TV_INTERNAL void TN_RegisterZephloSession(HWND window, int connectionType);
TV_INTERNAL void TN_UnregisterZephloSession(HWND window);
// Recorder events (message 1424): the recording menu items; always 1.
TV_INTERNAL LRESULT TN_OnRecorderEvent(HWND window, WPARAM event, LPARAM value);
// A file dropped on the window: a script or configuration offers its menu,
// any other file is sent.
TV_INTERNAL void TN_OnDropFiles(HWND window, HDROP drop);
TV_INTERNAL void TN_ShowDropMenu(HWND window, POINT point, int script);
// The file a drop chose to send or open (260 characters).
TV_INTERNAL char* TN_DroppedFile();
TV_INTERNAL void TN_OnSysColorChange(HWND window);
// Nonzero when the cursor was set (the hourglass is up).
TV_INTERNAL BOOL TN_OnSetCursor(HWND window, HWND under, UINT hitTest, UINT message);
// Frees the internet-links library at the session end.
TV_INTERNAL void TN_ReleaseZephlo();
