/*
 * Keeps the last-error code separately for each thread, while the error mode is one atomic value
 * shared process-wide.
 */
#include <platform/kernel.h>

#include <atomic>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
std::atomic<UINT> g_errorMode{0};
}  // namespace

DWORD GetLastError(void) { return t_lastError; }

void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

UINT SetErrorMode(UINT uMode) { return g_errorMode.exchange(uMode); }

UINT GetErrorMode(void) { return g_errorMode.load(); }
