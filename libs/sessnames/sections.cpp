// The shared sections and their lock (see sections.h).
#include "sections.h"

#include <cstring>
#include <mutex>

namespace tvsessnames {
namespace {

// Maps the named sections, guards them with one mutex and keeps the rules for names inside them.
// An operation takes a SectionLock, maps what it needs through a View, turns a checked name into a
// pool index and marks that index taken or free. SweepDeadEntries joins these steps to give back
// what ended sessions held. The mutex handle is created once per process and shared by the lock's
// constructor and destructor.
HANDLE LockMutex() {
    static HANDLE mutex = [] {
        const DWORD lastError = GetLastError();
        HANDLE h = CreateMutex(nullptr, FALSE, kLockName);
        SetLastError(lastError);
        return h;
    }();
    return mutex;
}

LockHook g_lockHook = nullptr;

// A free letter holds itself, so index 2 holds 'C', while a free pair holds 0. Neither value
// equals kTaken, so PoolFree works on both pools.
void Initialise(const char* name, std::uint8_t* bytes, std::size_t size) {
    std::memset(bytes, 0, size);
    if (std::strcmp(name, kTermNames) == 0)
        for (int i = 0; i < kLetters; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i);
}

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

SectionLock::SectionLock() {
    HANDLE m = LockMutex();
    if (!m) return;
    const DWORD r = WaitForSingleObject(m, INFINITE);
    // An abandoned wait also gives ownership, so it counts as held and must be released.
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

SectionLock::~SectionLock() {
    if (held_) ReleaseMutex(LockMutex());
}

View::~View() {
    if (p_) UnmapViewOfFile(p_);
}

// The view held so far is unmapped first, and the source is emptied so that only one object unmaps
// the new one.
View& View::operator=(View&& o) noexcept {
    if (this != &o) {
        if (p_) UnmapViewOfFile(p_);
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

View View::Open(const char* name, std::size_t size) {
    View v;
    const DWORD lastError = GetLastError();
    HANDLE h = OpenFileMapping(FILE_MAP_WRITE, FALSE, name);
    if (h) {
        v.p_ = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, size);
        CloseHandle(h);  // the view keeps the section
    }
    SetLastError(lastError);
    return v;
}

View View::Make(const char* name, std::size_t size, HANDLE& keep) {
    View v;
    const DWORD lastError = GetLastError();
    bool created = false;
    if (!keep) {
        // CreateFileMapping reports an existing section only through the last error, so a stale
        // code must not be left to mislead the test below.
        SetLastError(0);
        keep = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), name);
        created = keep && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    if (keep) v.p_ = MapViewOfFile(keep, FILE_MAP_WRITE, 0, 0, size);
    // Only the call that created the section fills it; doing so on a later mapping would wipe
    // names in use.
    if (v.p_ && created) Initialise(name, v.Bytes(), size);
    SetLastError(lastError);
    return v;
}

// The field size is tested first, so a short field is never read past its end. Kind 3 accepts
// "AB", the other kinds "A".
bool WellFormed(int kind, const char* name, std::size_t field) {
    if (kind == SNS_KIND_TELNET) return field >= 3 && Upper(name[0]) && Upper(name[1]) && name[2] == 0;
    return field >= 2 && Upper(name[0]) && name[1] == 0;
}

bool TwoLetterKind(int kind) { return kind == SNS_KIND_TELNET; }

// "BC" gives 1 * 26 + 2 = 28 and "C" gives 2. The name must have passed WellFormed, or the index
// may lie outside the pool.
int NameIndex(const char* name, bool twoLetters) {
    return twoLetters ? (name[0] - 'A') * kLetters + (name[1] - 'A') : name[0] - 'A';
}

// The inverse of NameIndex: 28 becomes "BC". The buffer needs three bytes for a pair, two for a
// letter.
void IndexName(int index, bool twoLetters, char* out) {
    if (twoLetters) {
        out[0] = static_cast<char>('A' + index / kLetters);
        out[1] = static_cast<char>('A' + index % kLetters);
        out[2] = 0;
    } else {
        out[0] = static_cast<char>('A' + index);
        out[1] = 0;
    }
}

// The fields may differ in size, as the five bytes of an entry and the three of a record do.
bool SameName(const char* a, std::size_t fieldA, const char* b, std::size_t fieldB) {
    const std::size_t la = strnlen(a, fieldA), lb = strnlen(b, fieldB);
    return la == lb && std::memcmp(a, b, la) == 0;
}

bool PoolFree(const std::uint8_t* pool, int index) { return pool[index] != kTaken; }

void TakeName(std::uint8_t* pool, std::int16_t* terminals, int index, bool twoLetters, int kind) {
    pool[index] = kTaken;
    if (!twoLetters && terminals) terminals[index] = static_cast<std::int16_t>(kind);
}

// The byte written back is the one Initialise gives a free name.
void FreeName(std::uint8_t* pool, std::int16_t* terminals, int index, bool twoLetters) {
    pool[index] = twoLetters ? 0 : static_cast<std::uint8_t>('A' + index);
    if (!twoLetters && terminals) terminals[index] = 0;
}

HWND ToWindow(std::uint32_t value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }

std::uint32_t FromWindow(HWND hwnd) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
}

void SweepDeadEntries(ClientEntry* entries) {
    View termNames, telnNames, terminals;
    for (int i = 0; i < kEntries; ++i) {
        ClientEntry& e = entries[i];
        if (!e.window || IsWindow(ToWindow(e.window))) continue;
        const int kind = e.kind;
        // The name comes from shared memory, so it is checked before it becomes an index.
        if ((kind == 1 || kind == 2 || kind == 3) && WellFormed(kind, e.shortName, sizeof e.shortName)) {
            const bool two = TwoLetterKind(kind);
            View& pool = two ? telnNames : termNames;
            // Each pool is mapped at most once per sweep when mapping succeeds, and not at all
            // when no dead entry needs it.
            if (!pool) pool = View::Open(two ? kTelnNames : kTermNames, two ? kTelnNamesSize : kTermNamesSize);
            if (!two && !terminals) terminals = View::Open(kTerminals, kTerminalsSize);
            if (pool)
                FreeName(pool.Bytes(), two ? nullptr : terminals.As<std::int16_t>(), NameIndex(e.shortName, two),
                         two);
        }
        // The entry goes even when its pool could not be mapped.
        e = {};
    }
}

void NotifyManager() {
    View v = View::Open(kManager, kManagerSize);
    if (!v) return;
    std::uint32_t window;
    std::memcpy(&window, v.Bytes(), sizeof window);
    if (window) PostMessage(ToWindow(window), WM_SNS_CHANGED, 0, 0);
}

void SetLockHookForTest(LockHook hook) { g_lockHook = hook; }

void RunLockHook() {
    if (g_lockHook) g_lockHook();
}

}  // namespace tvsessnames
