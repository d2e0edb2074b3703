// The sleeping half of QuickLock.
#include <platform/internal/quicklock.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void QuickLock::LockContended() {
    // Marked as waited for before every sleep, so the holder's unlock wakes
    // one; whoever takes it so also marks it, as other sleepers may remain.
    while (state_.exchange(2, std::memory_order_acquire) != 0)
        syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void QuickLock::WakeOne() {
    syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace platform
