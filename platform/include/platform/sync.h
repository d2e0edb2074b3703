// Synchronisation and sharing: named mappings, mutexes, semaphores, events,
// waits, interlocked operations, critical sections, thread-local storage and
// atoms. Named objects are shared by every process of the user's namespace
// (see docs/named-objects.md).
#pragma once

#include <platform/types.h>
#include <platform/errors.h>

#ifndef ERROR_MAPPED_ALIGNMENT
// The guard keeps whichever definition came first, so another header that already defines the code
// does not cause a redefinition.
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif
#ifndef ERROR_NO_SYSTEM_RESOURCES
#define ERROR_NO_SYSTEM_RESOURCES 1450L
#endif

// Waits.
#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
#ifndef MAXIMUM_WAIT_OBJECTS
// The limit keeps the wait results apart: with at most 64 handles, signalled indexes give 0x00 to
// 0x3F and abandoned ones 0x80 to 0xBF, so neither range meets the other or WAIT_TIMEOUT at 0x102.
#define MAXIMUM_WAIT_OBJECTS 64
#endif
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000u
#endif
#ifndef WAIT_ABANDONED
#define WAIT_ABANDONED 0x00000080u
#endif
#ifndef WAIT_ABANDONED_0
// Same value as WAIT_ABANDONED, but used as the base of a range: a result of 0x83 from a wait on
// several handles means index 3 was an abandoned mutex.
#define WAIT_ABANDONED_0 0x00000080u
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102u
#endif
#ifndef WAIT_FAILED
// All bits set, the same value as INFINITE; one is a result and the other a timeout, so they never
// compete.
#define WAIT_FAILED 0xFFFFFFFFu
#endif

// Access rights.
#include <platform/access.h>
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTEX_MODIFY_STATE)
#define SEMAPHORE_MODIFY_STATE 0x0002u
// The literal 0x0003 covers SEMAPHORE_MODIFY_STATE (0x0002) and the neighbouring bit 0x0001, which
// has no name here. EVENT_ALL_ACCESS is built the same way.
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0003u)
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0003u)

// Mappings.
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define SEC_IMAGE 0x01000000u
#define SEC_RESERVE 0x04000000u
#define SEC_COMMIT 0x08000000u
#define SEC_NOCACHE 0x10000000u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_EXECUTE 0x0020u
// The low bits 0x1F include copy, write and read (0x0001, 0x0002, 0x0004) but not FILE_MAP_EXECUTE
// (0x0020), which has to be added separately.
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// The maximum size is one 64-bit number in two halves, high before low: high 1 and low 0 mean 4
// GiB. MapViewOfFile splits its file offset in the same order.
WINBASEAPI HANDLE CreateFileMapping(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                                    DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
WINBASEAPI HANDLE OpenFileMapping(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
WINBASEAPI LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
WINBASEAPI BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
WINBASEAPI BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);

// Mutexes, semaphores, events.
WINBASEAPI HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
WINBASEAPI HANDLE OpenMutex(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
WINBASEAPI BOOL ReleaseMutex(HANDLE hMutex);

WINBASEAPI HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                                  LPCSTR lpName);
WINBASEAPI HANDLE OpenSemaphore(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
WINBASEAPI BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// A manual-reset event stays signalled until ResetEvent and lets every waiter through; an
// auto-reset one is cleared by the single wait it satisfies.
WINBASEAPI HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                              LPCSTR lpName);
WINBASEAPI HANDLE OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
WINBASEAPI BOOL SetEvent(HANDLE hEvent);
WINBASEAPI BOOL ResetEvent(HANDLE hEvent);
WINBASEAPI BOOL PulseEvent(HANDLE hEvent);

WINBASEAPI DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// With bWaitAll false, subtract WAIT_OBJECT_0 from the result to get the index into lpHandles of
// the handle that ended the wait.
WINBASEAPI DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// Interlocked operations on aligned 32-bit values. Sequentially consistent
// atomics, so they also work on memory that a shared mapping gives several
// processes.
inline LONG InterlockedIncrement(LONG volatile* Addend) { return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
// Increment and decrement return the new value, so a reference count can be released by testing
// the result for 0 without reading the variable again.
inline LONG InterlockedDecrement(LONG volatile* Addend) { return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
// Unlike InterlockedIncrement this returns the value from before the addition: with 5 stored,
// adding 3 leaves 8 and returns 5.
inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
// The new value comes before the expected one. The caller learns of success by comparing the
// result with the Comperand it passed: with 7 stored, (dest, 9, 7) stores 9 and returns 7, while
// (dest, 9, 4) leaves 7 and also returns 7.
inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand) {
    // On a mismatch the builtin writes the value it found into the local Comperand; on a match
    // Comperand already equals it. The false argument asks for the strong form, which does not
    // fail spuriously, so no retry loop is needed.
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comperand;  // the value found, whether or not it was replaced
}
inline PVOID InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
// Works on a whole pointer, not 32 bits, and reports the value found through Comperand just as the
// LONG version does.
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange, PVOID Comperand) {
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comperand;
}

// Critical sections: recursive locks within one process.
typedef struct _RTL_CRITICAL_SECTION {
    PVOID DebugInfo;
    LONG LockCount;
    // Because the lock is recursive, an owner that enters twice must leave twice before another
    // thread can get in.
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;  // the lock behind the section, made by InitializeCriticalSection
    ULONG_PTR SpinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
// Pins the 64-bit layout: 8 for DebugInfo, 4 + 4 for the two counts, then 8 + 8 + 8, with no
// padding.
static_assert(sizeof(CRITICAL_SECTION) == 40);

// Must run before any other call on the section, since it makes the lock kept in LockSemaphore.
WINBASEAPI void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
WINBASEAPI void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Does not wait: FALSE means another thread holds the section, and then LeaveCriticalSection must
// not be called.
WINBASEAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Thread-local storage.
#define TLS_MINIMUM_AVAILABLE 64
// Test TlsAlloc against this value and not against 0, because 0 is a valid index.
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
WINBASEAPI DWORD TlsAlloc(void);
WINBASEAPI LPVOID TlsGetValue(DWORD dwTlsIndex);
WINBASEAPI BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
WINBASEAPI BOOL TlsFree(DWORD dwTlsIndex);

// Atoms: integer atoms 1..0xBFFF ("#123" or MAKEINTATOM), string atoms
// 0xC000..0xFFFF, reference counted, names compared without regard to case.
// The global table is shared by every process of the namespace.
#define MAXINTATOM 0xC000u
// Adding a name that is already present raises its count, so each successful add of a string atom
// needs its own GlobalDeleteAtom.
WINBASEAPI ATOM GlobalAddAtom(LPCSTR lpString);
WINBASEAPI ATOM GlobalFindAtom(LPCSTR lpString);
WINBASEAPI UINT GlobalGetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize);
WINBASEAPI ATOM GlobalDeleteAtom(ATOM nAtom);
WINBASEAPI ATOM AddAtom(LPCSTR lpString);
WINBASEAPI ATOM FindAtom(LPCSTR lpString);
WINBASEAPI UINT GetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize);
WINBASEAPI ATOM DeleteAtom(ATOM nAtom);
WINBASEAPI BOOL InitAtomTable(DWORD nSize);
