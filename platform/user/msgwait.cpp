// MsgWaitForMultipleObjects: the kernel's wait engine with the thread's
// wake-up descriptor beside the objects, so a post or a send ends the wait
// at once; the loop's other descriptors (sockets, the desktop, the process's
// inbound message socket) are served between slices of at most 50 ms.
#include "kernel/waitable.h"
#include "state.h"

#include <platform/internal/loop.h>
#include <platform/kernel.h>
#include <platform/sync.h>
#include <platform/user.h>

#include <algorithm>
#include <chrono>

using namespace platform::user;

namespace {

constexpr DWORD kSlice = 50;

DWORD QueueHolds(DWORD mask) { return GetQueueStatus(mask) & 0xffff; }

}  // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags) {
    Locked lock;
    const bool waitAll = (dwFlags & MWMO_WAITALL) != 0;
    auto& q = MyQueue();
    using Clock = std::chrono::steady_clock;
    const bool forever = dwMilliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : dwMilliseconds);
    for (;;) {
        if (nCount > 0) {
            const DWORD r = platform::kernel::WaitForObjects(nCount, pHandles, waitAll, 0);
            if (r != WAIT_TIMEOUT) return r;
        }
        if (QueueHolds(dwWakeMask)) return WAIT_OBJECT_0 + nCount;
        DWORD slice = kSlice;
        if (!forever) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return WAIT_TIMEOUT;
            slice = std::min<DWORD>(slice, static_cast<DWORD>(left));
        }
        DWORD due = 0;
        if ((dwWakeMask & QS_TIMER) && NextDueForDriver(due)) {
            const DWORD now = platform::loop::TickCount();
            const LONG until = static_cast<LONG>(due - now);
            slice = until <= 0 ? 1 : std::min<DWORD>(slice, static_cast<DWORD>(until));
        }
        pollfd wake{q.wakeFd, POLLIN, 0};
        DWORD r = WAIT_TIMEOUT;
        if (slice > 0) {
            const int depth = Big().releaseAll();
            r = platform::kernel::WaitForObjects(nCount, pHandles, waitAll, slice, &wake, 1);
            Big().reacquire(depth);
        }
        if (r == WAIT_FAILED) return r;
        if (r != WAIT_TIMEOUT && r != WAIT_OBJECT_0 + nCount) return r;
        // Drains the wake-up descriptor and runs what the sockets and the
        // desktop have for the thread; their messages are looked at above.
        WaitAndRunDescriptors(q, 0);
    }
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}
