// Stands in for the SNA layer in the link's tests: Do_Int (ordinal 4)
// records, for each hand-off, whether status bit 6 was set, then clears it
// as the SNA layer does.
#include <platform/win32.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {
std::mutex g_lock;
std::vector<int> g_calls;
unsigned char* g_status = nullptr;
}  // namespace

TV_EXTERN_C TVAPI_EXPORT int Do_Int(int link) {
    std::lock_guard g(g_lock);
    int bit6 = -1;
    if (g_status) {
        bit6 = (__atomic_load_n(g_status, __ATOMIC_SEQ_CST) & 0x40) ? 1 : 0;
        __atomic_fetch_and(g_status, static_cast<unsigned char>(~0x40), __ATOMIC_SEQ_CST);
    }
    g_calls.push_back(link == 0 ? bit6 : -2);
    return 1;
}

TV_EXTERN_C TVAPI_EXPORT void DoubleSetStatus(unsigned char* status) {
    std::lock_guard g(g_lock);
    g_status = status;
}

// Copies the calls so far into `out` (at most `max`), clears them, and
// returns how many there were.
TV_EXTERN_C TVAPI_EXPORT int DoubleTakeCalls(int* out, int max) {
    std::lock_guard g(g_lock);
    const int n = static_cast<int>(g_calls.size());
    for (int i = 0; i < n && i < max; ++i) out[i] = g_calls[i];
    g_calls.clear();
    return n;
}

TV_MODULE_ORDINALS({4, "Do_Int"});
