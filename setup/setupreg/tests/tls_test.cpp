// Every thread of the process holds a zeroed 256-byte block of the library
// while it is loaded; thread ends and the unload free them (the leak
// checker at the test's exit sees any that stay).
#include "setuptest.h"

#include "kernel/module_internal.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

using namespace setuptest;

TEST_F(SetupReg, EachThreadHasItsOwnZeroedBlockUntilItEndsOrTheLibraryGoes) {
    // The slot the library takes at its start is the lowest free one.
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    TlsFree(slot);
    ASSERT_NE(Load(), nullptr);
    auto* own = static_cast<const BYTE*>(TlsGetValue(slot));
    ASSERT_NE(own, nullptr);
    const BYTE zeros[256] = {};
    EXPECT_EQ(std::memcmp(own, zeros, sizeof zeros), 0);

    std::mutex lock;
    std::set<const void*> blocks{own};
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            platform::kernel::NotifyModulesThreadAttach();
            auto* block = static_cast<BYTE*>(TlsGetValue(slot));
            if (block && std::memcmp(block, zeros, sizeof zeros) == 0) {
                // Written by this thread alone: no other thread sees it.
                std::memset(block, i + 1, sizeof zeros);
                std::lock_guard<std::mutex> guard(lock);
                if (blocks.insert(block).second) ++good;
            }
            platform::kernel::NotifyModulesThreadDetach();
            if (TlsGetValue(slot) != nullptr) --good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 8);
    // A thread that never tells its end: the unload frees its block.
    std::thread silent([&] {
        platform::kernel::NotifyModulesThreadAttach();
        EXPECT_NE(TlsGetValue(slot), nullptr);
    });
    silent.join();
    EXPECT_EQ(std::memcmp(own, zeros, sizeof zeros), 0);

    EXPECT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
    // The slot went with the library.
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
