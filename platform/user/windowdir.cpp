// The shared directory of top-level windows (see windowdir.h).
#include "windowdir.h"

#include "kernel/objectregistry.h"
#include "state.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace platform::user {
namespace {

namespace registry = platform::kernel::registry;

constexpr std::uint32_t kMagic = 0x52494457;  // "WDIR"
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxProcesses = kTagMask;  // tags 1..127
constexpr std::uint32_t kMaxListed = 2048;
constexpr std::size_t kTextField = 256;

struct ListedEntry {
    std::uint32_t hwnd;  // 0: free
    std::int32_t pid;
    std::uint32_t tid;
    std::uint32_t visible;
    char className[kTextField];
    char title[kTextField];
};
static_assert(sizeof(ListedEntry) == 16 + 2 * kTextField);

struct DirectorySegment {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t reserved[2];
    registry::ProcessId processes[kMaxProcesses];  // index tag - 1; pid 0: free
    ListedEntry windows[kMaxListed];
};

struct Attachment {
    std::once_flag once;
    HANDLE mapping = nullptr;
    HANDLE mutex = nullptr;
    DirectorySegment* segment = nullptr;
    unsigned tag = 0;
    pid_t owner = 0;  // a forked child inherits the tag but not the entries
};

Attachment& Att() {
    static Attachment* a = new Attachment;
    return *a;
}

// Holds the directory mutex. A holder that died leaves it abandoned, which
// is as good as free: every change is a single entry.
class DirLock {
public:
    DirLock() {
        auto& a = Att();
        if (!a.segment) return;
        DWORD r = WaitForSingleObject(a.mutex, INFINITE);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) segment_ = a.segment;
    }
    ~DirLock() {
        if (segment_) ReleaseMutex(Att().mutex);
    }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    DirectorySegment* operator->() const { return segment_; }
    DirectorySegment& operator*() const { return *segment_; }
    explicit operator bool() const { return segment_ != nullptr; }

private:
    DirectorySegment* segment_ = nullptr;
};

void Copy(char (&field)[kTextField], const std::string& text) {
    std::size_t n = std::min(text.size(), kTextField - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

void DropProcess(DirectorySegment& s, unsigned tag) {
    s.processes[tag - 1] = {};
    for (auto& w : s.windows)
        if (w.hwnd && TagOf(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w.hwnd))) == tag) w = {};
}

// True when the window's owner still runs; its entries go when it does not.
bool OwnerAlive(DirectorySegment& s, std::uint32_t hwnd) {
    unsigned tag = TagOf(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd)));
    if (tag == 0) return false;
    if (registry::ProcessAlive(s.processes[tag - 1])) return true;
    DropProcess(s, tag);
    return false;
}

void Sweep(DirectorySegment& s) {
    for (unsigned tag = 1; tag <= kMaxProcesses; ++tag)
        if (s.processes[tag - 1].pid && !registry::ProcessAlive(s.processes[tag - 1])) DropProcess(s, tag);
}

void LeaveAtExit() {
    auto& a = Att();
    if (!a.tag || a.owner != getpid()) return;
    DirLock s;
    if (s && registry::SameProcess(s->processes[a.tag - 1], registry::Self())) DropProcess(*s, a.tag);
}

void Attach() {
    auto& a = Att();
    const DWORD lastError = GetLastError();
    a.mutex = CreateMutex(nullptr, FALSE, "tv-window-directory-lock");
    a.mapping = a.mutex ? CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(sizeof(DirectorySegment)), "tv-window-directory")
                        : nullptr;
    void* view = a.mapping ? MapViewOfFile(a.mapping, FILE_MAP_WRITE, 0, 0, sizeof(DirectorySegment)) : nullptr;
    SetLastError(lastError);
    if (!view) return;
    a.segment = static_cast<DirectorySegment*>(view);
    DirLock s;
    if (!s) return;
    if (s->magic == 0) {
        s->magic = kMagic;
        s->version = kVersion;
    }
    if (s->magic != kMagic || s->version != kVersion) {
        a.segment = nullptr;
        return;
    }
    Sweep(*s);
    for (unsigned tag = 1; tag <= kMaxProcesses; ++tag) {
        if (s->processes[tag - 1].pid) continue;
        s->processes[tag - 1] = registry::Self();
        a.tag = tag;
        a.owner = getpid();
        std::atexit(LeaveAtExit);
        return;
    }
}

bool Mine() {
    auto& a = Att();
    return a.tag && a.owner == getpid();
}

// Another process may have left anything in the mapping: text ends at the
// field's end at the latest.
std::string Field(const char (&field)[kTextField]) { return std::string(field, strnlen(field, kTextField)); }

ListedWindow FromEntry(const ListedEntry& e) {
    ListedWindow w;
    w.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.hwnd));
    w.pid = static_cast<DWORD>(e.pid);
    w.tid = e.tid;
    w.visible = e.visible != 0;
    w.className = Field(e.className);
    w.title = Field(e.title);
    return w;
}

}  // namespace

unsigned ProcessTag() {
    auto& a = Att();
    std::call_once(a.once, Attach);
    return a.tag;
}

bool InDirectory() {
    ProcessTag();
    return Mine();
}

void ListWindow(const ListedWindow& w) {
    if (!Mine()) return;
    auto h = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w.hwnd));
    DirLock s;
    if (!s) return;
    ListedEntry* slot = nullptr;
    for (auto& e : s->windows) {
        if (e.hwnd == h) {
            slot = &e;
            break;
        }
        if (!slot && !e.hwnd) slot = &e;
    }
    if (!slot) {
        Sweep(*s);
        for (auto& e : s->windows)
            if (!e.hwnd) {
                slot = &e;
                break;
            }
    }
    if (!slot) return;
    slot->hwnd = h;
    slot->pid = static_cast<std::int32_t>(getpid());
    slot->tid = w.tid;
    slot->visible = w.visible ? 1 : 0;
    Copy(slot->className, w.className);
    Copy(slot->title, w.title);
}

void UnlistWindow(HWND hwnd) {
    if (!Mine()) return;
    auto h = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
    DirLock s;
    if (!s) return;
    for (auto& e : s->windows)
        if (e.hwnd == h) e = {};
}

bool LookUpListed(HWND hwnd, ListedWindow& out) {
    auto v = reinterpret_cast<std::uintptr_t>(hwnd);
    if (v == 0 || v > 0xffffffffu || TagOf(hwnd) == 0) return false;
    ProcessTag();
    DirLock s;
    if (!s) return false;
    for (auto& e : s->windows) {
        if (e.hwnd != v) continue;
        if (!OwnerAlive(*s, e.hwnd)) return false;
        out = FromEntry(e);
        return true;
    }
    return false;
}

HWND FindListed(const char* className, const char* title) {
    const unsigned own = ProcessTag();
    DirLock s;
    if (!s) return nullptr;
    Sweep(*s);
    for (auto& e : s->windows) {
        if (!e.hwnd) continue;
        HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.hwnd));
        if (TagOf(h) == own) continue;
        if (className && !SameText(Field(e.className).c_str(), className)) continue;
        if (title && !SameText(Field(e.title).c_str(), title)) continue;
        return h;
    }
    return nullptr;
}

std::vector<ListedWindow> OtherProcessesWindows() {
    const unsigned own = ProcessTag();
    std::vector<ListedWindow> out;
    DirLock s;
    if (!s) return out;
    Sweep(*s);
    for (auto& e : s->windows)
        if (e.hwnd && TagOf(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(e.hwnd))) != own)
            out.push_back(FromEntry(e));
    return out;
}

}  // namespace platform::user
