// Critical sections: a recursive pthread mutex behind each section, with
// the owner and recursion fields kept as Windows keeps them.
#include <platform/kernel.h>
#include <platform/sync.h>

#include <pthread.h>
#include <unistd.h>

namespace {

pthread_mutex_t* MutexOf(LPCRITICAL_SECTION cs) { return static_cast<pthread_mutex_t*>(cs->LockSemaphore); }

HANDLE ThreadTag() { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(gettid())); }

void Entered(LPCRITICAL_SECTION cs) {
    cs->OwningThread = ThreadTag();
    ++cs->RecursionCount;
    __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_RELAXED);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
    auto* m = new pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    cs->DebugInfo = nullptr;
    cs->LockCount = -1;
    cs->RecursionCount = 0;
    cs->OwningThread = nullptr;
    cs->LockSemaphore = m;
    cs->SpinCount = dwSpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_lock(MutexOf(cs));
    Entered(cs);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (pthread_mutex_trylock(MutexOf(cs)) != 0) return FALSE;
    Entered(cs);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // Leaving a section the thread does not own is a caller's fault Windows
    // lets corrupt the section; here it is refused and the section stays sound.
    if (cs->OwningThread != ThreadTag() || cs->RecursionCount <= 0) return;
    __atomic_sub_fetch(&cs->LockCount, 1, __ATOMIC_RELAXED);
    if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
    pthread_mutex_unlock(MutexOf(cs));
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (auto* m = MutexOf(cs)) {
        pthread_mutex_destroy(m);
        delete m;
    }
    cs->LockSemaphore = nullptr;
    cs->OwningThread = nullptr;
    cs->RecursionCount = 0;
    cs->LockCount = -1;
}
