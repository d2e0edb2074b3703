// Thread-local storage indexes. Each index carries a generation, so a value
// stored under an index that was freed and handed out again reads as null in
// every thread, as Windows clears it.
#include <platform/kernel.h>
#include <platform/sync.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr DWORD kIndexes = 1088;

// Per index: generation * 2, plus 1 while allocated. Read without a lock on
// every get and set.
struct Indexes {
    std::mutex lock;  // serialises allocation and freeing
    std::atomic<std::uint32_t> state[kIndexes] = {};
};

Indexes& Table() {
    static Indexes* t = new Indexes;
    return *t;
}

struct Slot {
    void* value;
    std::uint32_t state;
};

thread_local std::unique_ptr<Slot[]> t_slots;

// The index's state when allocated, else 0.
std::uint32_t StateOf(DWORD index) {
    if (index >= kIndexes) return 0;
    const std::uint32_t state = Table().state[index].load(std::memory_order_acquire);
    return (state & 1) ? state : 0;
}

}  // namespace

DWORD TlsAlloc(void) {
    Indexes& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (DWORD i = 0; i < kIndexes; ++i) {
        const std::uint32_t state = t.state[i].load(std::memory_order_relaxed);
        if (state & 1) continue;
        t.state[i].store(state + 3, std::memory_order_release);  // next generation, allocated
        return i;
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD dwTlsIndex) {
    const std::uint32_t state = StateOf(dwTlsIndex);
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Success clears the last error, so that a stored null can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    if (!t_slots || t_slots[dwTlsIndex].state != state) return nullptr;
    return t_slots[dwTlsIndex].value;
}

BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    const std::uint32_t state = StateOf(dwTlsIndex);
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!t_slots) t_slots = std::make_unique<Slot[]>(kIndexes);
    t_slots[dwTlsIndex] = Slot{lpTlsValue, state};
    return TRUE;
}

BOOL TlsFree(DWORD dwTlsIndex) {
    Indexes& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (dwTlsIndex >= kIndexes || !(t.state[dwTlsIndex].load(std::memory_order_relaxed) & 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.state[dwTlsIndex].fetch_add(1, std::memory_order_release);  // same generation, free
    return TRUE;
}
