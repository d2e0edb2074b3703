// The short-name server (tvsessnames) as the session layer binds it, and
// the terminal API's calls that the session layer makes until that library
// binds them itself: the name of a window, the data taps and the waits.
#pragma once

#include <platform/types.h>

// Binds the server by its file name and opens the client handle; 1 when
// usable. A server whose start fails (0 or less, or no handle) is not.
TV_INTERNAL int TN_BindSessionNameServer();
TV_INTERNAL void TN_ReleaseSessionNameServer();
// 0 granted, 1 another name granted (copied into the buffer), 2 refused,
// 3 the manager does not answer; 2 when the server is not bound.
TV_INTERNAL int TN_RegisterSessionName(HWND window, char* name);

// The short name the server holds for the window, or null.
TV_INTERNAL const char* ATAPISNAMEGetName(HWND window);
// The terminal API's waits and data taps, run in this process on the
// shared utilities' wait-for-text objects until the terminal API library
// binds them itself.
// A wait for texts in the window's received data: its id, negative on failure.
TV_INTERNAL int ATAPIWaitCreate(HWND window);
// Adds a text (length 0: up to its terminator); 1 when added.
TV_INTERNAL int ATAPIWaitAddLine(int id, const char* text, int length);
// The index of the text that arrived (in order of adding), -1 while none,
// -3 for an id that is not a wait.
TV_INTERNAL int ATAPIWaitForText(int id);
TV_INTERNAL void ATAPIWaitEnd(int id);
// A data tap of `terminal` for `client`: each chunk posts `message` (when
// nonzero) with `wParam` and the chunk's length, and feeds the wait `waitId`
// (when it is one).
TV_INTERNAL int ATAPITelnetDataRegister(HWND client, HWND terminal, UINT message, WPARAM wParam, LPARAM unused,
                                        int waitId);
// Removes the window's taps of the wait (-1: all of the window's taps).
TV_INTERNAL void ATAPITelnetDataUnregister(HWND window, int waitId);
// Hands a received chunk to the window's data taps and waits.
TV_INTERNAL void ATAPIIncomingData(HWND window, const char* data, int count);
// The next part of the chunk last handed in; the count copied.
TV_INTERNAL int ATAPITelnetDataGetInternal(HWND window, char* buffer, int wanted, int* count, int flag);
