// Loading and unloading: the session-name handle, the shared section of the
// tap and wait tables and the semaphore guarding it; request delivery.
#include "atapi_internal.h"

#include <tvipc.h>

#include <platform/kernel.h>
#include <platform/lateload.h>

#include <algorithm>
#include <atomic>

namespace tvasciiapi {
namespace {

struct ProcessState {
    SNS_HANDLE names = nullptr;
    HANDLE semaphore = nullptr;
    HANDLE section = nullptr;
    ATAPI_SHAREDDATA* shared = nullptr;
    bool ready = false;
    std::atomic<bool> attachAsked{false};
};

ProcessState g;

void Unload() {
    ReleaseWaitState();
    if (g.names) SNS_DllRelease(&g.names);
    g.names = nullptr;
    if (g.shared) UnmapViewOfFile(g.shared);
    g.shared = nullptr;
    if (g.section) CloseHandle(g.section);
    g.section = nullptr;
    if (g.semaphore) CloseHandle(g.semaphore);
    g.semaphore = nullptr;
    g.ready = false;
}

BOOL Load() {
    // The name handle is only used for look-ups: a failure there leaves the
    // name calls answering as the service refusing.
    SNS_DllInit(&g.names);
    g.semaphore = CreateSemaphore(nullptr, 1, 1, ATAPI_SEMAPHORE_NAME);
    g.section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ATAPI_SHAREDDATA),
                                   ATAPI_SECTION_NAME);
    if (g.section)
        g.shared = static_cast<ATAPI_SHAREDDATA*>(
            MapViewOfFile(g.section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ATAPI_SHAREDDATA)));
    if (!g.semaphore || !g.shared) {
        // The loader reports why the library could not start: the failed
        // call's error, not what the clean-up left.
        const DWORD error = GetLastError();
        Unload();
        SetLastError(error);
        return FALSE;
    }
    g.ready = true;
    return TRUE;
}

BOOL WINAPI AsciiApiMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return Load();
    if (reason == DLL_PROCESS_DETACH) Unload();
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(AsciiApiMain);

// Every request comes through here first, so that a host which loaded the
// library itself gets it attached at its first call.
bool Ready() {
    if (!g.ready && !g.attachAsked.exchange(true)) TvModuleAttachPending();
    return g.ready;
}
ATAPI_SHAREDDATA* Shared() { return g.shared; }
SNS_HANDLE Names() { return g.names; }

TableLock::TableLock() {
    if (!g.semaphore) return;
    for (;;) {
        const DWORD r = WaitForSingleObject(g.semaphore, 3000);
        if (r == WAIT_OBJECT_0) {
            held_ = true;
            return;
        }
        // A long wait means a live holder (a killed one's count comes back
        // at once): keep waiting rather than break in.
        if (r != WAIT_TIMEOUT) return;
    }
}

TableLock::~TableLock() {
    if (held_) ReleaseSemaphore(g.semaphore, 1, nullptr);
}

int TapCount(const ATAPI_SHAREDDATA& s) { return std::clamp<int>(s.tapCount, 0, ATAPI_MAX_TAPS); }
int WaitCount(const ATAPI_SHAREDDATA& s) { return std::clamp<int>(s.waitCount, 0, ATAPI_MAX_WAITS); }
int TapWaitCount(const ATAPI_TAPRECORD& r) { return std::clamp<int>(r.waitCount, 0, ATAPI_MAX_TAP_WAITS); }

int Deliver(HWND window, UINT message, WPARAM code, void* block) {
    LRESULT result = 0;
    if (!IPC_SendMessage(window, message, code, block, &result)) return ATAPI_ERR_UNDELIVERED;
    return static_cast<int>(result);
}

int SendPlain(HWND window, UINT message, WPARAM code, LPARAM value) {
    return static_cast<int>(SendMessageA(window, message, code, value));
}

}  // namespace tvasciiapi
