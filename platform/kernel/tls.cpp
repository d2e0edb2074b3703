// Thread-local storage indexes. Each index carries a generation, so a value
// stored under an index that was freed and handed out again reads as null in
// every thread, as Windows clears it.
#include <platform/kernel.h>
#include <platform/sync.h>

#include <memory>
#include <mutex>

namespace {

constexpr DWORD kIndexes = 1088;

struct Indexes {
    std::mutex lock;
    bool used[kIndexes] = {};
    std::uint32_t generation[kIndexes] = {};
};

Indexes& Table() {
    static Indexes* t = new Indexes;
    return *t;
}

struct Slot {
    void* value;
    std::uint32_t generation;
};

thread_local std::unique_ptr<Slot[]> t_slots;

std::uint32_t GenerationOf(DWORD index, bool& used) {
    Indexes& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    used = index < kIndexes && t.used[index];
    return used ? t.generation[index] : 0;
}

}  // namespace

DWORD TlsAlloc(void) {
    Indexes& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (DWORD i = 0; i < kIndexes; ++i) {
        if (t.used[i]) continue;
        t.used[i] = true;
        ++t.generation[i];
        return i;
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD dwTlsIndex) {
    bool used;
    const std::uint32_t generation = GenerationOf(dwTlsIndex, used);
    if (!used) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Success clears the last error, so that a stored null can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    if (!t_slots || t_slots[dwTlsIndex].generation != generation) return nullptr;
    return t_slots[dwTlsIndex].value;
}

BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    bool used;
    const std::uint32_t generation = GenerationOf(dwTlsIndex, used);
    if (!used) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!t_slots) t_slots = std::make_unique<Slot[]>(kIndexes);
    t_slots[dwTlsIndex] = Slot{lpTlsValue, generation};
    return TRUE;
}

BOOL TlsFree(DWORD dwTlsIndex) {
    Indexes& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (dwTlsIndex >= kIndexes || !t.used[dwTlsIndex]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.used[dwTlsIndex] = false;
    ++t.generation[dwTlsIndex];
    return TRUE;
}
