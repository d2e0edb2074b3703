// A mutex for the floor's short, mostly uncontended sections on hot paths
// (the big lock, a thread queue's lock, the socket table): taking and
// leaving it free is one atomic instruction each, inline, where a pthread
// mutex is a call into the C library that looks at its kind first. A waiter
// sleeps on a futex. Not recursive; std::lock_guard and std::unique_lock
// take it, and a condition variable waits on it as
// std::condition_variable_any.
#pragma once

#include <platform/types.h>

#include <atomic>

namespace platform {

class TV_INTERNAL QuickLock {
public:
    void lock() {
        int free = 0;
        if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
    }
    bool try_lock() {
        int free = 0;
        return state_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() {
        if (state_.exchange(0, std::memory_order_release) == 2) WakeOne();
    }

private:
    void LockContended();
    void WakeOne();
    // 0 free, 1 held, 2 held with a sleeper (or one about to sleep).
    std::atomic<int> state_{0};
};

}  // namespace platform
