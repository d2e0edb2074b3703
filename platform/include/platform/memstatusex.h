// The 64-bit memory status: what the machine and the process really have,
// for callers that print whole byte counts.
#pragma once

#include <platform/types.h>

typedef struct _MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;
static_assert(sizeof(MEMORYSTATUSEX) == 64, "MEMORYSTATUSEX keeps its Windows size");

// MemTotal and MemAvailable of /proc/meminfo; the commit limit and what is
// left of it as the page file; the process's address space: RLIMIT_AS when
// set (else the 47-bit user space) and what it may still map: the limit
// less VmSize, or without a limit CommitLimit less Committed_AS.
// dwLength must be sizeof(MEMORYSTATUSEX) (ERROR_INVALID_PARAMETER).
WINBASEAPI BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

namespace platform::kernel {
// The same from given texts of /proc/meminfo and /proc/self/status and an
// address-space limit (0: none), for tests and fuzzing.
TV_INTERNAL void MemoryStatusFrom(const char* meminfo, const char* status, DWORDLONG addressLimit,
                                  MEMORYSTATUSEX& out);
}  // namespace platform::kernel
