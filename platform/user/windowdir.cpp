// The shared directory of top-level windows (see windowdir.h).
#include "windowdir.h"

#include "kernel/objectregistry.h"
#include "state.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace platform::user {
namespace {

namespace registry = platform::kernel::registry;

constexpr std::uint32_t kMagic = 0x52494457;  // "WDIR"
constexpr std::uint32_t kVersion = 3;
// Each layout has a mapping of its own: programs of an older build still
// running keep theirs, and a new one never finds a segment it cannot read.
constexpr const char* kMappingName = "tv-window-directory-3";
constexpr std::uint32_t kMaxProcesses = kTagMask;  // tags 1..127
constexpr std::uint32_t kMaxListed = 2048;
constexpr std::size_t kTextField = 256;

struct ListedEntry {
    std::int32_t pid;
    std::uint32_t tid;
    std::uint32_t visible;
    std::uint32_t instance;
    std::int64_t raised;
    char className[kTextField];
    char title[kTextField];
};
static_assert(sizeof(ListedEntry) == 24 + 2 * kTextField);

struct TagHistory {
    std::uint32_t nextEpoch;  // where the next owner's generations start (0: 1)
    std::uint32_t reserved;
    std::uint64_t lastTaken;  // DirectorySegment::takes when it was last taken
};

struct DirectorySegment {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint64_t takes;       // tags taken so far
    std::int64_t zClock;       // the last z-order stamp given
    registry::ProcessId processes[kMaxProcesses];  // index tag - 1; pid 0: free
    TagHistory history[kMaxProcesses];
    // The handles apart from the entries: a look-up reads these few pages
    // alone, where a scan of whole entries would bring the megabyte of the
    // directory into every process that asks for a window.
    std::uint32_t handles[kMaxListed];  // 0: the entry is free
    ListedEntry windows[kMaxListed];
};

struct Attachment {
    std::once_flag once;
    HANDLE mapping = nullptr;
    HANDLE mutex = nullptr;
    DirectorySegment* segment = nullptr;
    unsigned tag = 0;
    unsigned epoch = 1;
    unsigned advance = 0;  // the furthest a generation moved past the epoch
    pid_t owner = 0;  // a forked child inherits the tag but not the entries
    std::int64_t localZ = 0;  // stamps when the directory is not there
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

HWND AsHandle(std::uint32_t h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }

void Free(DirectorySegment& s, std::size_t i) {
    s.handles[i] = 0;
    s.windows[i] = {};
}

void DropProcess(DirectorySegment& s, unsigned tag) {
    s.processes[tag - 1] = {};
    for (std::size_t i = 0; i < kMaxListed; ++i)
        if (s.handles[i] && TagOf(AsHandle(s.handles[i])) == tag) Free(s, i);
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
                                            static_cast<DWORD>(sizeof(DirectorySegment)), kMappingName)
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
    // The free tag taken least recently goes first, so a handle of a process
    // that just ended stays unmatched as long as possible; tests may ask for
    // a particular free tag.
    unsigned chosen = 0;
    if (const char* wanted = std::getenv("TARVIC_WINDOW_TAG")) {
        const unsigned long t = std::strtoul(wanted, nullptr, 10);
        if (t >= 1 && t <= kMaxProcesses && !s->processes[t - 1].pid) chosen = static_cast<unsigned>(t);
    }
    if (!chosen) {
        std::uint64_t oldest = UINT64_MAX;
        for (unsigned t = 1; t <= kMaxProcesses; ++t)
            if (!s->processes[t - 1].pid && s->history[t - 1].lastTaken < oldest) {
                oldest = s->history[t - 1].lastTaken;
                chosen = t;
            }
    }
    if (!chosen) return;
    TagHistory& h = s->history[chosen - 1];
    s->processes[chosen - 1] = registry::Self();
    h.lastTaken = ++s->takes;
    a.epoch = h.nextEpoch >= 1 && h.nextEpoch <= 255 ? h.nextEpoch : 1;
    h.nextEpoch = a.epoch % 255 + 1;
    a.tag = chosen;
    a.owner = getpid();
    std::atexit(LeaveAtExit);
}

bool Mine() {
    auto& a = Att();
    return a.tag && a.owner == getpid();
}

// The index of the entry of `h` (kMaxListed: none).
std::size_t IndexOf(const DirectorySegment& s, std::uint32_t h) {
    return static_cast<std::size_t>(std::find(s.handles, s.handles + kMaxListed, h) - s.handles);
}

ListedEntry* EntryOf(DirectorySegment& s, std::uint32_t h) {
    const std::size_t i = IndexOf(s, h);
    return i < kMaxListed ? &s.windows[i] : nullptr;
}

// Another process may have left anything in the mapping: text ends at the
// field's end at the latest.
std::string Field(const char (&field)[kTextField]) { return std::string(field, strnlen(field, kTextField)); }

ListedWindow FromEntry(const DirectorySegment& s, std::size_t i) {
    const ListedEntry& e = s.windows[i];
    ListedWindow w;
    w.hwnd = AsHandle(s.handles[i]);
    w.pid = static_cast<DWORD>(e.pid);
    w.tid = e.tid;
    w.visible = e.visible != 0;
    w.instance = e.instance;
    w.raised = e.raised;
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

unsigned TagEpoch() {
    ProcessTag();
    return Att().epoch;
}

void NoteGenerationAdvance(unsigned advance) {
    auto& a = Att();
    if (!Mine() || advance <= a.advance) return;
    a.advance = std::min(advance, 254u);
    DirLock s;
    if (!s || !registry::SameProcess(s->processes[a.tag - 1], registry::Self())) return;
    s->history[a.tag - 1].nextEpoch = (a.epoch - 1 + a.advance + 1) % 255 + 1;
}

std::int64_t StampZOrder(HWND hwnd, bool top) {
    auto& a = Att();
    ProcessTag();
    DirLock s;
    std::int64_t stamp;
    if (s) {
        stamp = ++s->zClock;
        if (ListedEntry* e = Mine() ? EntryOf(*s, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)))
                                    : nullptr)
            e->raised = top ? stamp : -stamp;
    } else {
        stamp = ++a.localZ;
    }
    return top ? stamp : -stamp;
}

DWORD ListedProcessOfThread(DWORD tid) {
    // Threads are tasks of their process: its id is the thread group's.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/status", static_cast<unsigned>(tid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[256];
    long tgid = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "Tgid:", 5) == 0) {
            tgid = std::strtol(line + 5, nullptr, 10);
            break;
        }
    std::fclose(f);
    if (tgid <= 0) return 0;
    ProcessTag();
    DirLock s;
    if (!s) return 0;
    for (unsigned tag = 1; tag <= kMaxProcesses; ++tag)
        if (s->processes[tag - 1].pid == tgid && registry::ProcessAlive(s->processes[tag - 1]))
            return static_cast<DWORD>(tgid);
    return 0;
}

void ListWindow(const ListedWindow& w) {
    if (!Mine()) return;
    auto h = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w.hwnd));
    DirLock s;
    if (!s) return;
    std::size_t at = IndexOf(*s, h);
    if (at == kMaxListed) at = IndexOf(*s, 0);
    if (at == kMaxListed) {
        Sweep(*s);
        at = IndexOf(*s, 0);
    }
    if (at == kMaxListed) return;
    s->handles[at] = h;
    ListedEntry* slot = &s->windows[at];
    slot->pid = static_cast<std::int32_t>(getpid());
    slot->tid = w.tid;
    slot->visible = w.visible ? 1 : 0;
    slot->instance = w.instance;
    slot->raised = w.raised;
    Copy(slot->className, w.className);
    Copy(slot->title, w.title);
}

void UnlistWindow(HWND hwnd) {
    if (!Mine()) return;
    auto h = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
    DirLock s;
    if (!s) return;
    for (std::size_t i = 0; i < kMaxListed; ++i)
        if (s->handles[i] == h) Free(*s, i);
}

bool LookUpListed(HWND hwnd, ListedWindow& out) {
    auto v = reinterpret_cast<std::uintptr_t>(hwnd);
    if (v == 0 || v > 0xffffffffu || TagOf(hwnd) == 0) return false;
    ProcessTag();
    DirLock s;
    if (!s) return false;
    const std::size_t i = IndexOf(*s, static_cast<std::uint32_t>(v));
    if (i == kMaxListed || !OwnerAlive(*s, s->handles[i])) return false;
    out = FromEntry(*s, i);
    return true;
}

HWND FindListed(const char* className, const char* title) {
    const unsigned own = ProcessTag();
    DirLock s;
    if (!s) return nullptr;
    Sweep(*s);
    for (std::size_t i = 0; i < kMaxListed; ++i) {
        if (!s->handles[i]) continue;
        HWND h = AsHandle(s->handles[i]);
        if (TagOf(h) == own) continue;
        const ListedEntry& e = s->windows[i];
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
    for (std::size_t i = 0; i < kMaxListed; ++i)
        if (s->handles[i] && TagOf(AsHandle(s->handles[i])) != own) out.push_back(FromEntry(*s, i));
    return out;
}

}  // namespace platform::user
