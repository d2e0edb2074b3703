// Threads: creation, priority, exit code. A thread handle is signalled when
// the thread has ended, for WaitForSingleObject and WaitForMultipleObjects.
#pragma once

#include <platform/types.h>

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF


// Flags: CREATE_SUSPENDED is not supported (fails with
// ERROR_INVALID_PARAMETER); the stack size is a hint.
WINBASEAPI HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                               LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                               LPDWORD lpThreadId);
// Ends the calling thread, which must have been made by CreateThread.
WINBASEAPI void ExitThread(DWORD dwExitCode) __attribute__((noreturn));
// STILL_ACTIVE (259) while the thread runs.
WINBASEAPI BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// The priority is kept as a value; every thread keeps normal scheduling.
WINBASEAPI BOOL SetThreadPriority(HANDLE hThread, int nPriority);
WINBASEAPI int GetThreadPriority(HANDLE hThread);
