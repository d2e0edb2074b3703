#include "kernel/handles.h"

#include <platform/kernel.h>

#include <pthread.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace platform::kernel {
namespace {

constexpr std::uint32_t kFirstHandle = 0x100;
constexpr std::uint32_t kHandleStep = 4;
constexpr std::uint32_t kLastHandle = 0x7ffffff0;

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uint32_t, std::shared_ptr<KernelObject>> objects;
    std::uint32_t next = kFirstHandle;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // outlives static destructors
    return *table;
}

std::uint32_t ValueOf(HANDLE handle) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Values are handed out in a cycle, skipping live ones, so a stale handle
    // is unlikely to name a new object soon after it was closed.
    for (std::uint32_t tries = 0; tries < (kLastHandle - kFirstHandle) / kHandleStep; ++tries) {
        std::uint32_t value = t.next;
        t.next = t.next + kHandleStep > kLastHandle ? kFirstHandle : t.next + kHandleStep;
        if (t.objects.emplace(value, object).second) {
            return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
        }
    }
    return nullptr;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    if (reinterpret_cast<std::uintptr_t>(handle) > 0xffffffffu) return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(ValueOf(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    if (reinterpret_cast<std::uintptr_t>(handle) > 0xffffffffu) return false;
    std::shared_ptr<KernelObject> object;
    {
        HandleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(ValueOf(handle));
        if (it == t.objects.end()) return false;
        object = std::move(it->second);
        t.objects.erase(it);
    }
    return true;  // the object dies here, outside the lock, if this was its last reference
}

}  // namespace platform::kernel

using platform::kernel::LookupHandle;

// Pseudo-handles as Windows hands them out: they need no closing.
static HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
static HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

BOOL CloseHandle(HANDLE hObject) {
    if (hObject == kCurrentProcess || hObject == kCurrentThread) return TRUE;
    auto object = LookupHandle(hObject);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->OnClose()) return FALSE;
    platform::kernel::RemoveHandle(hObject);
    return TRUE;
}

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
    // Only handles within this process can be duplicated: no caller hands
    // kernel objects to another process this way.
    if (hSourceProcessHandle != kCurrentProcess || hTargetProcessHandle != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto object = LookupHandle(hSourceHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE copy = platform::kernel::InsertHandle(object);
    if (!copy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (lpTargetHandle) *lpTargetHandle = copy;
    if (dwOptions & DUPLICATE_CLOSE_SOURCE) platform::kernel::RemoveHandle(hSourceHandle);
    return TRUE;
}

HANDLE GetCurrentProcess(void) { return kCurrentProcess; }
HANDLE GetCurrentThread(void) { return kCurrentThread; }
DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
namespace {
// gettid is a system call and a thread's id never changes: each thread asks
// once. A forked child's thread is a new thread, so the fork forgets it.
// Every post and retrieval asks, through a TLS descriptor (the library may
// be loaded late, with dlopen, so it keeps no static TLS).
thread_local pid_t t_threadId = 0;
const int g_forgetOnFork = pthread_atfork(nullptr, nullptr, [] { t_threadId = 0; });
}  // namespace

DWORD GetCurrentThreadId(void) {
    (void)g_forgetOnFork;
    if (t_threadId == 0) t_threadId = gettid();
    return static_cast<DWORD>(t_threadId);
}
