// Kernel services of the floor: last error, handles, memory, strings, files
// and paths, profile files, registry, modules and resources, named objects,
// processes and time. Each area has its own header.
#pragma once

#include <platform/types.h>
#include <platform/errors.h>

// Last error and error modes.
WINBASEAPI DWORD GetLastError(void);
WINBASEAPI void SetLastError(DWORD dwErrCode);

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004
#define SEM_NOOPENFILEERRORBOX 0x8000
WINBASEAPI UINT SetErrorMode(UINT uMode);
WINBASEAPI UINT GetErrorMode(void);

// Kernel object handles.
WINBASEAPI BOOL CloseHandle(HANDLE hObject);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
WINBASEAPI BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
WINBASEAPI HANDLE GetCurrentProcess(void);
WINBASEAPI HANDLE GetCurrentThread(void);
WINBASEAPI DWORD GetCurrentProcessId(void);
WINBASEAPI DWORD GetCurrentThreadId(void);

#if __has_include(<platform/memory.h>)
#include <platform/memory.h>
#endif
#if __has_include(<platform/strings.h>)
#include <platform/strings.h>
#endif
#if __has_include(<platform/files.h>)
#include <platform/files.h>
#endif
#if __has_include(<platform/profile.h>)
#include <platform/profile.h>
#endif
#if __has_include(<platform/registry.h>)
#include <platform/registry.h>
#endif
#if __has_include(<platform/module.h>)
#include <platform/module.h>
#endif
#if __has_include(<platform/sync.h>)
#include <platform/sync.h>
#endif
#if __has_include(<platform/locale.h>)
#include <platform/locale.h>
#endif
#if __has_include(<platform/thread.h>)
#include <platform/thread.h>
#endif
#if __has_include(<platform/process.h>)
#include <platform/process.h>
#endif
