// Waiting for kernel objects and the thread's messages at once.
#pragma once

#include <platform/types.h>

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

// Ends when an object is signalled (all of them with fWaitAll), when the
// queue holds a message of a kind in dwWakeMask (QS_...; then the result is
// WAIT_OBJECT_0 + nCount), or after dwMilliseconds (WAIT_TIMEOUT). Messages
// already waiting count, as with MWMO_INPUTAVAILABLE, so a caller that
// looked at the queue last cannot sleep on what it left there. The
// thread's sockets and desktop events are served while it waits.
WINUSERAPI DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                           DWORD dwWakeMask);
WINUSERAPI DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                             DWORD dwWakeMask, DWORD dwFlags);
