/*
 * Pins down the handle rules of the global and local heap functions: what a handle is, how locks
 * count, when data may move and how invalid handles are answered. A fixed block's handle is its
 * address, while a moveable block has a small handle that must be locked to get an address. Tests
 * typically allocate, lock, reallocate and free, checking that handle and address still lead to
 * each other. Where a return value is ambiguous, as with FALSE from an unlock, the last error
 * decides.
 */
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Handles are pointer types; as an integer one can be compared with a numeric bound.
std::uintptr_t Value(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

bool AllZero(const void* p, SIZE_T n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (SIZE_T i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

TEST(GlobalMemory, FixedBlockHandleIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_TRUE(AllZero(h, 100));
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalHandle(h), h);
    // The lock above left no trace: fixed blocks don't count locks. Their unlock therefore returns
    // TRUE, unlike the last unlock of a moveable block.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, MoveableBlockHasSmallHandleAndCountsLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    // Below 0x80000000 the handle also fits a signed 32-bit value without turning negative.
    EXPECT_LT(Value(h), 0x80000000u);
    // Neither the moveable nor the zero-fill request is reported back; 0 means not locked, not
    // discarded and no special attribute.
    EXPECT_EQ(GlobalFlags(h), 0u);

    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    EXPECT_TRUE(AllZero(p, 64));
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);

    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // A non-zero error is planted first, so the check below shows that the final unlock itself
    // resets it to NO_ERROR.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked: FALSE with no error
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));  // not locked any more
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ShareFlagIsReported) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 8);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DDESHARE));
    GlobalFree(h);
}

TEST(GlobalMemory, UnlockedMoveableBlockMovesWhenGrownAndKeepsItsData) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    auto* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, "0123456789abcdef", 16);
    GlobalUnlock(h);

    // No GMEM_MOVEABLE is needed here, as the block is moveable by nature and not locked. The
    // handle stays the same while the address changes.
    EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_ZEROINIT), h);
    auto* q = static_cast<char*>(GlobalLock(h));
    // p is stale by now; it is compared and looked up as a value but must not be read.
    EXPECT_NE(q, p);
    EXPECT_EQ(std::memcmp(q, "0123456789abcdef", 16), 0);
    // Zero filling applies to the added bytes, 16 to 4095; the first 16 keep their data.
    EXPECT_TRUE(AllZero(q + 16, 4096 - 16));
    EXPECT_EQ(GlobalSize(h), 4096u);
    EXPECT_EQ(GlobalHandle(q), h);
    EXPECT_EQ(GlobalHandle(p), nullptr);  // the old address is no block any more
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, LockedOrFixedBlockGrowsOnlyWhenAllowedToMove) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    // The lock pins the address, since the caller may still be using p. Growing to 65536 bytes
    // without permission to move must then fail and leave the block as it was.
    void* p = GlobalLock(h);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 16, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalLock(h), p);  // untouched
    EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);  // shrinking stays in place
    EXPECT_EQ(GlobalSize(h), 8u);
    GlobalFree(h);

    HGLOBAL f = GlobalAlloc(GMEM_FIXED, 16);
    // Six bytes: five letters and the terminating null.
    std::memcpy(f, "fixed", 6);
    EXPECT_EQ(GlobalReAlloc(f, 1 << 16, 0), nullptr);
    // For a fixed block a move changes the handle too, so the returned one must be used from here
    // on.
    HGLOBAL moved = GlobalReAlloc(f, 1 << 16, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(static_cast<char*>(moved), "fixed");
    EXPECT_EQ(GlobalSize(moved), static_cast<SIZE_T>(1 << 16));
    // The block may also have grown in place; the old address is dead only if it differs.
    if (moved != f) {
        EXPECT_EQ(GlobalSize(f), 0u);
    }
    GlobalFree(moved);
}

TEST(GlobalMemory, ModifyTurnsFixedBlockMoveable) {
    HGLOBAL f = GlobalAlloc(GMEM_FIXED, 32);
    std::strcpy(static_cast<char*>(f), "keep");
    // With GMEM_MODIFY the call changes attributes, and the size argument of 0 doesn't shrink the
    // block.
    HGLOBAL h = GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, f);
    EXPECT_LT(Value(h), 0x80000000u);
    EXPECT_EQ(GlobalLock(h), f);  // the data stayed where it was
    EXPECT_EQ(GlobalSize(f), 0u);  // the address is no handle any more
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
    // The low byte of the flags is the lock count: 1, from the lock that fetched the address
    // above.
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE | 1));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, DiscardedBlockCannotBeLockedUntilReallocated) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32);
    // Discarding gives up the memory but keeps the handle, which the reallocation below fills with
    // a new block of 10 bytes.
    EXPECT_EQ(GlobalDiscard(h), h);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDED | GMEM_DISCARDABLE));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 10));
    GlobalUnlock(h);
    GlobalFree(h);

    // A moveable block of size 0 starts out in the discarded state: a valid handle with no memory
    // to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalFlags(empty) & GMEM_DISCARDED, static_cast<UINT>(GMEM_DISCARDED));
    EXPECT_EQ(GlobalLock(empty), nullptr);
    GlobalFree(empty);
}

TEST(GlobalMemory, DoubleFreeAndBadHandlesFailCleanly) {
    HGLOBAL moveable = GlobalAlloc(GHND, 8);
    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalFree(moveable), nullptr);
    EXPECT_EQ(GlobalFree(fixed), nullptr);

    int onStack = 0;
    // Two handles that were valid until freed, a stack address and two made-up numbers. Each must
    // be recognised as no block without being followed as a pointer.
    HGLOBAL bad[] = {moveable, fixed, reinterpret_cast<HGLOBAL>(0x1234), &onStack,
                     reinterpret_cast<HGLOBAL>(0x10002)};
    for (HGLOBAL h : bad) {
        SetLastError(0);
        // GlobalFree returns the handle on failure and null on success, so freeing null further
        // down counts as a success.
        EXPECT_EQ(GlobalFree(h), h);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
        EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalHandle(h), nullptr);
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, RefusesImpossibleSizesAndFlags) {
    SetLastError(0);
    // The largest SIZE_T. Adding a header or rounding up without a check would wrap round to a
    // tiny block.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(-1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalAlloc(0x80000, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(GlobalMemory, FreeingALockedBlockReleasesIt) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    void* p = GlobalLock(h);
    // Freeing ignores the outstanding lock. Afterwards p is just looked up by value, not read.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalHandle(p), nullptr);
}

TEST(LocalMemory, SharesTheBlockRules) {
    HLOCAL h = LocalAlloc(LHND, 20);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(LocalLock(h));
    EXPECT_TRUE(AllZero(p, 20));
    EXPECT_EQ(LocalHandle(p), h);
    EXPECT_EQ(LocalFlags(h), 1u);
    // Changing attributes is allowed while locked, as no data moves; the lock count of 1 and the
    // size of 20 both survive.
    EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MODIFY | LMEM_DISCARDABLE), h);
    EXPECT_EQ(LocalFlags(h), static_cast<UINT>(LMEM_DISCARDABLE | 1));
    EXPECT_FALSE(LocalUnlock(h));
    EXPECT_EQ(LocalSize(h), 20u);
    EXPECT_EQ(LocalFree(h), nullptr);
    // The second free fails and so hands the handle back.
    EXPECT_EQ(LocalFree(h), h);

    HLOCAL f = LocalAlloc(LPTR, 4);
    EXPECT_EQ(LocalLock(f), f);
    // A block from one family may be freed through the other.
    EXPECT_EQ(GlobalFree(f), nullptr);
}

TEST(GlobalMemory, TableIsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                // Sizes run from 16 to 515 and each block then grows by 48 bytes, so the four
                // threads keep adding, moving and removing entries at the same time.
                HGLOBAL h = GlobalAlloc(GHND, 16 + i);
                void* p = GlobalLock(h);
                // The address must lead back to this thread's own handle while the others change
                // the table.
                EXPECT_EQ(GlobalHandle(p), h);
                GlobalUnlock(h);
                EXPECT_EQ(GlobalReAlloc(h, 64 + i, GMEM_MOVEABLE), h);
                EXPECT_EQ(GlobalFree(h), nullptr);
            }
        });
    }
    // Every thread must be joined before the vector goes, as destroying a joinable std::thread
    // ends the program.
    for (auto& t : threads) t.join();
}

TEST(GlobalMemory, StatusFiguresStayBelowTwoGigabytes) {
    MEMORYSTATUS ms{};
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_GT(ms.dwTotalPhys, 0u);
    // 0x7fffffff is one byte less than 2 GiB. A machine with more memory has to be reported with a
    // capped figure, and the available amount must not exceed that cap either.
    EXPECT_LE(ms.dwTotalPhys, 0x7fffffffu);
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
}
