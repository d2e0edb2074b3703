/*
 * Checks critical sections, interlocked arithmetic and thread-local storage indexes, with
 * std::thread supplying the second thread's view. Each helper thread is joined before its results
 * are relied on, so the outcome does not hang on scheduling.
 */
#include <platform/kernel.h>
#include <platform/sync.h>

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(CriticalSection, RecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner may enter again: the count goes to 2, and two leaves are needed before another
    // thread can get in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    EXPECT_EQ(cs.RecursionCount, 2);
    // A blocking enter would hang here, since the section is released only after the join.
    std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
    other.join();
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 0);
    std::thread again([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    });
    again.join();

    // Counting under the section from several threads loses nothing.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads times 10000 rounds; without the section, two threads could read the same value and
    // lose an increment.
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesAsWindowsGivesThem) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    // Gives the value before the addition: 9 comes back and 12 stays in `v`.
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);  // no match: unchanged
    EXPECT_EQ(v, 12);
    // The old value comes back on a match too, so a caller knows the exchange happened because the
    // result equals the comparand, 12.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    LONG first = -1;  // a counter that starts at -1: the first increment gives 0
    EXPECT_EQ(InterlockedIncrement(&first), 0);
}

TEST(ThreadLocalStorage, ValuesArePerThreadAndFreedIndexesReadNull) {
    const DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    char block[256];
    EXPECT_TRUE(TlsSetValue(index, block));
    // A leftover error is set first, so the 0 read below shows that TlsGetValue itself cleared it.
    SetLastError(99);
    EXPECT_EQ(TlsGetValue(index), block);
    EXPECT_EQ(GetLastError(), 0u);
    std::thread other([&] {
        SetLastError(99);
        EXPECT_EQ(TlsGetValue(index), nullptr);
        EXPECT_EQ(GetLastError(), 0u);  // a null value, not a failure
        EXPECT_TRUE(TlsSetValue(index, block + 1));
        EXPECT_EQ(TlsGetValue(index), block + 1);
    });
    other.join();
    EXPECT_EQ(TlsGetValue(index), block);
    EXPECT_TRUE(TlsFree(index));
    EXPECT_FALSE(TlsFree(index));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Null again, but this time with an error set, which is what tells a freed index from an empty
    // slot.
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const DWORD reused = TlsAlloc();
    EXPECT_EQ(TlsGetValue(reused), nullptr);  // nothing left over from the freed index
    TlsFree(reused);
    EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, nullptr));
}
