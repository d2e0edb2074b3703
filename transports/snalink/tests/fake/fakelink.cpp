// A coax data link that only records: each DLEntry command code is kept,
// every command answers 0, the status block is its own. Built as
// TVDFTLINK.DLL into a folder of its own, beside the test that loads it.
#include <platform/win32.h>

#include <mutex>
#include <vector>

namespace {
std::mutex g_lock;
std::vector<int> g_codes;
alignas(8) unsigned char g_sb[2368];
}  // namespace

TV_EXTERN_C TVAPI_EXPORT WORD DLEntry(DWORD code, DWORD, void* pointer, DWORD) {
    std::lock_guard g(g_lock);
    const int c = static_cast<std::int16_t>(code);
    g_codes.push_back(c);
    if (c == 26117 && pointer) *static_cast<void**>(pointer) = g_sb;
    if (c == 26184 && pointer) {
        static const unsigned char kAddresses[5] = {0x02, 0x03, 0xFF, 0x05, 0x06};
        std::memcpy(pointer, kAddresses, 5);
    }
    return 0;
}

// The codes since the last take.
TV_EXTERN_C TVAPI_EXPORT int FakeTakeCodes(int* out, int max) {
    std::lock_guard g(g_lock);
    const int n = static_cast<int>(g_codes.size());
    for (int i = 0; i < n && i < max; ++i) out[i] = g_codes[i];
    g_codes.clear();
    return n;
}
