// Loading and freeing the library again and again, as a caller that loads it
// for each call does: nothing of the adapter may stay behind. This program
// does not link the library, so each free really unloads it.
#include "tvhwaccess.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>

// The sanitizer runtime's counts, when the program runs under it.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();

namespace {

std::size_t AllocatedBytes() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}

using GetParams = int (*)(TVHW_PARAMS*);
using MapMemory = int (*)(TVHW_MAPREQ*, void**);
using UnMapMemory = void (*)();
using Output = void (*)(DWORD, BYTE);

// One load: the adapter made, its window mapped and written, then freed.
bool OneLoad() {
    HMODULE lib = LoadLibraryA("TVHWACCESS.DLL");
    if (!lib) return false;
    auto get = reinterpret_cast<GetParams>(GetProcAddress(lib, "VavaZizavGetParams"));
    auto map = reinterpret_cast<MapMemory>(GetProcAddress(lib, "VavaZizavMapMemory"));
    auto unmap = reinterpret_cast<UnMapMemory>(GetProcAddress(lib, "VavaZizavUnMapMemory"));
    auto out = reinterpret_cast<Output>(GetProcAddress(lib, "VavaZizavOutput"));
    bool ok = get && map && unmap && out;
    if (ok) {
        TVHW_PARAMS p{};
        void* window = nullptr;
        TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
        ok = get(&p) == 0 && map(&here, &window) == 0 && window != nullptr;
        if (ok) {
            out(TVHW_DEFAULT_PORT, 0xFF);
            out(TVHW_DEFAULT_PORT + 4, 0x83);
            unmap();
        }
    }
    return FreeLibrary(lib) && ok;
}

TEST(HwAccessUnload, EachFreeLeavesNothingOfTheAdapterBehind) {
    // The first loads settle what the loader itself keeps.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(OneLoad());
    ASSERT_EQ(GetModuleHandleA("TVHWACCESS.DLL"), nullptr) << "still loaded after its last free";
    const std::size_t before = AllocatedBytes();
    constexpr int kLoads = 200;
    for (int i = 0; i < kLoads; ++i) ASSERT_TRUE(OneLoad()) << i;
    const std::size_t after = AllocatedBytes();
    // An adapter is over 8 KB: one left per load would be 1.6 MB here.
    EXPECT_LT(after > before ? after - before : 0, std::size_t{64 * 1024});
    if (__lsan_do_recoverable_leak_check) {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "blocks nothing points to any more";
    }
}

}  // namespace
