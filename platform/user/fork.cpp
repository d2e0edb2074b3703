// A process that forks while it has windows: the child goes on with the
// forking thread's windows and queue (see state.h).
#include "state.h"

#include <platform/kernel.h>

#include <pthread.h>

namespace platform::user {
namespace {

DWORD g_forkingThread = 0;

void Prepare() {
    Big().lock();
    LockQueuesForFork();
    g_forkingThread = GetCurrentThreadId();
}

void InParent() {
    UnlockQueuesForFork();
    Big().unlock();
}

void InChild() {
    const DWORD to = GetCurrentThreadId();
    RebindQueuesAfterFork(g_forkingThread, to);
    RebindHooksAfterFork(g_forkingThread, to);
    UnlockQueuesForFork();
    Big().unlock();
}

[[maybe_unused]] const bool g_registered = pthread_atfork(Prepare, InParent, InChild) == 0;

}  // namespace
}  // namespace platform::user
