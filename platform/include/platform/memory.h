// Global and local memory blocks, and the memory helper macros.
//
// A fixed block's handle is its address. A moveable block has a handle of its
// own, a small value below 2^31 that never equals an address, and an address
// only while it is locked; its data may move when it is reallocated unlocked.
// Global and local blocks are one kind of block, as on Win32: either family
// may be used on a handle from the other.
#pragma once

#include <platform/types.h>

#include <cstring>

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_VALID_FLAGS 0x7F72
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// GlobalFlags results.
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_VALID_FLAGS 0x0F72
#define LMEM_INVALID_HANDLE 0x8000
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED

// LocalFlags results.
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

WINBASEAPI HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WINBASEAPI HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
WINBASEAPI LPVOID GlobalLock(HGLOBAL hMem);
WINBASEAPI BOOL GlobalUnlock(HGLOBAL hMem);
WINBASEAPI HGLOBAL GlobalFree(HGLOBAL hMem);
WINBASEAPI SIZE_T GlobalSize(HGLOBAL hMem);
WINBASEAPI HGLOBAL GlobalHandle(LPCVOID pMem);
WINBASEAPI UINT GlobalFlags(HGLOBAL hMem);
WINBASEAPI HGLOBAL GlobalDiscard(HGLOBAL hMem);

WINBASEAPI HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
WINBASEAPI HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
WINBASEAPI LPVOID LocalLock(HLOCAL hMem);
WINBASEAPI BOOL LocalUnlock(HLOCAL hMem);
WINBASEAPI HLOCAL LocalFree(HLOCAL hMem);
WINBASEAPI SIZE_T LocalSize(HLOCAL hMem);
WINBASEAPI HLOCAL LocalHandle(LPCVOID pMem);
WINBASEAPI UINT LocalFlags(HLOCAL hMem);
WINBASEAPI HLOCAL LocalDiscard(HLOCAL hMem);

// The classic record of GlobalMemoryStatus. Its callers were written for a
// 32-bit machine and print the figures as signed numbers, so each figure is
// held at 2 GB - 1 at most.
typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;
WINBASEAPI void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

#define CopyMemory(Destination, Source, Length) std::memcpy((Destination), (Source), (Length))
#define MoveMemory(Destination, Source, Length) std::memmove((Destination), (Source), (Length))
#define FillMemory(Destination, Length, Fill) std::memset((Destination), (Fill), (Length))
#define ZeroMemory(Destination, Length) std::memset((Destination), 0, (Length))
#include <platform/memstatusex.h>
