// The short-name server (tvsessnames) as the session layer binds it.
#pragma once

#include <platform/types.h>

// Binds the server by its file name and opens the client handle; 1 when
// usable. A server whose start fails (0 or less, or no handle) is not.
TV_INTERNAL int TN_BindSessionNameServer();
TV_INTERNAL void TN_ReleaseSessionNameServer();
// 0 granted, 1 another name granted (copied into the buffer), 2 refused,
// 3 the manager does not answer; 2 when the server is not bound.
TV_INTERNAL int TN_RegisterSessionName(HWND window, char* name);

// The terminal API's calls (the window's short name, waits, data taps)
// come from its library.
#include <tvasciiapi.h>
