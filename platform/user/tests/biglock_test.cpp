// The big lock, a recursive lock of our own: it excludes as a mutex does
// while two threads take it, one of them a level again inside its first,
// and a release of every level lets a waiting thread in.
#include "user/state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::user::BigLock;

// A read, some work and a write back: a lost update when two threads are
// inside at once.
void Bump(volatile long& counter) {
    const long seen = counter;
    for (int i = 0; i < 20; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
    counter = seen + 1;
}

TEST(BigLock, ExcludesBetweenThreadsWhileOneTakesALevelAgain) {
    for (int round = 0; round < 20; ++round) {
        BigLock lock;
        volatile long counter = 0;
        constexpr long kEach = 20000;
        std::atomic<bool> go{false};
        std::thread other([&] {
            while (!go.load()) {
            }
            for (long i = 0; i < kEach; ++i) {
                lock.lock();
                Bump(counter);
                lock.unlock();
            }
        });
        for (long i = 0; i < kEach; ++i) {
            if (i == kEach / 10) go = true;
            lock.lock();
            lock.lock();  // a level taken again
            Bump(counter);
            lock.unlock();
            lock.unlock();
        }
        other.join();
        ASSERT_EQ(counter, 2 * kEach) << "round " << round;
    }
}

TEST(BigLock, ReleasingEveryLevelLetsAWaitingThreadIn) {
    // Whether another thread had taken and left it before makes no difference.
    for (bool takenElsewhereFirst : {false, true}) {
        BigLock lock;
        if (takenElsewhereFirst) std::thread([&] {
                lock.lock();
                lock.unlock();
            }).join();
        lock.lock();
        lock.lock();
        std::atomic<bool> ran{false};
        std::thread other([&] {
            lock.lock();
            ran = true;
            lock.unlock();
        });
        // The other thread cannot get in while this one holds any level.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(ran.load());
        const int depth = lock.releaseAll();
        EXPECT_EQ(depth, 2);
        other.join();
        EXPECT_TRUE(ran.load());
        lock.reacquire(depth);
        lock.unlock();
        lock.unlock();
        // Free again: another thread takes it at once.
        std::thread([&] {
            lock.lock();
            lock.unlock();
        }).join();
    }
}

}  // namespace
