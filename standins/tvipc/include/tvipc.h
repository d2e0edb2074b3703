// tvipc: windows of one program reached from another with request blocks.
//
// A program registers the windows that others may reach (RegisterClient).
// IPC_SendMessage delivers a message with a request block to such a window in
// any process: the block's first 32-bit word is its size in bytes, that many
// bytes are copied into the target's process, its handler may read and write
// them while the message is handled, and the changed bytes are back in the
// caller's block when the call returns. Within one process the call is a
// plain SendMessage with the caller's block.
#pragma once

#include <platform/win32.h>

#define TVIPCAPI TV_EXTERN_C TVAPI_EXPORT

// The most a block may carry between processes.
#define TVIPC_MAX_BLOCK (1u << 20)
// A handler in another process gets a private copy of at least this many
// bytes, zero past what was received, so reading a fixed layout beyond a
// short block's size word reads zeros.
#define TVIPC_MIN_COPY 16384u

// Makes a window of this process reachable; its thread must run a message
// loop. FALSE for a window that is not one of this process's.
TVIPCAPI BOOL WINAPI RegisterClient(HWND window);
TVIPCAPI BOOL WINAPI UnRegisterClient(HWND window);

// Delivers `msg` (wParam, the block or null as lParam) to a registered
// window and waits for its handler. Nonzero when delivered; then *result
// holds the handler's answer. 0 at once for a window that is not a window,
// not registered, or in a process that ended, and for a size word outside
// 4..TVIPC_MAX_BLOCK.
TVIPCAPI BOOL WINAPI IPC_SendMessage(HWND window, UINT msg, WPARAM wParam, LPVOID block, LRESULT* result);

// Starts a command line (no shell; Windows quoting rules) shown with `show`
// and waits up to 5 s, serving messages sent to this thread meanwhile, for
// the new program's first registered window, else its first visible
// top-level window. Null when it started none (or could not be started).
TVIPCAPI HWND WINAPI IPC_ExecuteProcess(LPCSTR commandLine, int show);

typedef BOOL(WINAPI* PFN_RegisterClient)(HWND);
typedef BOOL(WINAPI* PFN_UnRegisterClient)(HWND);
typedef BOOL(WINAPI* PFN_IPC_SendMessage)(HWND, UINT, WPARAM, LPVOID, LRESULT*);
typedef HWND(WINAPI* PFN_IPC_ExecuteProcess)(LPCSTR, int);
