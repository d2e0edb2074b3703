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
// Hands a received chunk to the window's data taps and waits.
TV_INTERNAL void ATAPIIncomingData(HWND window, const char* data, int count);
