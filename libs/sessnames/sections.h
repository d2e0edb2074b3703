// The five shared sections of the session-name service, their lock, and the
// table operations every export is built from. Every process of the user's
// namespace maps the same sections; every read-modify-write of them happens
// with the lock held (SectionLock), and notifications are posted after it is
// released.
#pragma once

#include <tvsessnames.h>

#include <cstddef>
#include <cstdint>

namespace tvsessnames {

constexpr char kTermNames[] = "SNSTermShNames";  // one-letter pool
constexpr char kTelnNames[] = "SNSTelnShNames";  // two-letter pool
constexpr char kTerminals[] = "SNSTerminals";    // owner kind per letter
constexpr char kClients[] = "SNSClients";        // client entries
constexpr char kManager[] = "SNSManager";        // the manager's window
constexpr char kLockName[] = "SNSSectionsLock";

constexpr int kLetters = 26;
constexpr int kPairs = kLetters * kLetters;
constexpr int kEntries = 120;
constexpr std::uint8_t kTaken = 0x40;

#pragma pack(push, 1)
struct ClientEntry {
    std::int16_t kind;
    char shortName[5];
    char text[80];
    char reserved0;
    std::uint32_t window;  // 0: the entry is free
    std::uint32_t id;
    std::int16_t secondId;
    char reserved1[2];
};
#pragma pack(pop)
static_assert(sizeof(ClientEntry) == 100);
static_assert(offsetof(ClientEntry, text) == 7 && offsetof(ClientEntry, window) == 88 &&
              offsetof(ClientEntry, id) == 92 && offsetof(ClientEntry, secondId) == 96);

constexpr std::size_t kTermNamesSize = kLetters + 1;
constexpr std::size_t kTelnNamesSize = kPairs;
constexpr std::size_t kTerminalsSize = kLetters * sizeof(std::int16_t);
constexpr std::size_t kClientsSize = kEntries * sizeof(ClientEntry);
constexpr std::size_t kManagerSize = sizeof(std::uint32_t);
static_assert(kTermNamesSize == 27 && kTelnNamesSize == 676 && kTerminalsSize == 52 && kClientsSize == 12000 &&
              kManagerSize == 4);

// The system-wide lock, held for one table operation. It is one named mutex
// waited for without limit; one that a killed holder left abandoned is simply
// taken, since every operation leaves the tables consistent entry by entry.
class SectionLock {
public:
    SectionLock();
    ~SectionLock();
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;
    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// A mapped view of one section for the length of an operation.
class View {
public:
    View() = default;
    ~View();
    View(View&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    View& operator=(View&& o) noexcept;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Opens an existing section; an empty view when there is none.
    static View Open(const char* name, std::size_t size);
    // Maps the section behind `keep` (a handle the caller holds), or creates
    // or opens it and stores the new handle in `keep`. A section that this
    // call created is filled with its initial contents here, so the first
    // reader never sees it empty. Call with the lock held.
    static View Make(const char* name, std::size_t size, HANDLE& keep);

    explicit operator bool() const { return p_ != nullptr; }
    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(p_); }
    template <typename T>
    T* As() const {
        return static_cast<T*>(p_);
    }

private:
    void* p_ = nullptr;
};

// Names.
bool WellFormed(int kind, const char* name, std::size_t field);
bool TwoLetterKind(int kind);
int NameIndex(const char* name, bool twoLetters);
void IndexName(int index, bool twoLetters, char* out);  // writes the name and its NUL
// Names equal within their fields (NUL-terminated at the field's end at the latest).
bool SameName(const char* a, std::size_t fieldA, const char* b, std::size_t fieldB);

// Pools: free and take names. `terminals` may be null (kind 3).
bool PoolFree(const std::uint8_t* pool, int index);
void TakeName(std::uint8_t* pool, std::int16_t* terminals, int index, bool twoLetters, int kind);
void FreeName(std::uint8_t* pool, std::int16_t* terminals, int index, bool twoLetters);

// Entries whose window is no longer a window belong to sessions that ended
// without releasing (a killed program): they are cleared and their names
// freed, so the names go to the next asker and the table does not fill.
// Window handles are never reused for another window, so this cannot clear
// a living session's entry.
void SweepDeadEntries(ClientEntry* entries);

// Windows in the 32-bit form the sections keep.
HWND ToWindow(std::uint32_t value);
std::uint32_t FromWindow(HWND hwnd);

// Posts WM_SNS_CHANGED to the window in "SNSManager", when there is one.
void NotifyManager();

// Test support: called right after the lock was taken by a registration.
using LockHook = void (*)();
TV_INTERNAL void SetLockHookForTest(LockHook hook);
void RunLockHook();

}  // namespace tvsessnames
