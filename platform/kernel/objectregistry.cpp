#include "kernel/objectregistry.h"
#include "kernel/userstate.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace platform::kernel::registry {
namespace {

constexpr std::uint32_t kMagic = 0x4a424f54;  // "TOBJ"
constexpr std::uint32_t kVersion = 1;
// A namespace that no process is attached to is removed by the next new
// namespace once it has been left alone this long (seconds): long enough for
// a process that just started to attach to it.
constexpr time_t kIdleNamespace = 600;

static_assert(sizeof(pthread_mutex_t) <= sizeof(Segment::lock));

pthread_mutex_t* LockOf(Segment& s) { return reinterpret_cast<pthread_mutex_t*>(s.lock); }

// Any process of the user can write the segment, so what it says is held to
// the tables' bounds before it is used as an index or a length.
std::uint32_t ObjectHigh(const Segment& s) { return std::min(s.objectHigh, kMaxObjects); }
std::uint32_t WaitCount(const WaiterSlot& w) { return std::min(w.objectCount, kMaxWaitObjects); }
std::string_view NameOf(const ObjectSlot& o) { return std::string_view(o.name, strnlen(o.name, sizeof o.name)); }

std::string SanitisedNamespace() {
    const char* env = std::getenv("TARVIC_NAMESPACE");
    std::string ns = env && *env ? env : "default";
    for (char& c : ns) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '.';
        if (!keep) c = '_';
    }
    if (ns.size() > 40) {
        // Keep names short enough for socket addresses; the hash keeps long
        // namespaces apart.
        std::uint32_t h = 2166136261u;
        for (unsigned char c : ns) h = (h ^ c) * 16777619u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", h);
        ns = ns.substr(0, 31) + "." + hex;
    }
    return ns;
}

std::string RegistryName() { return NamespacePrefix() + "-objects"; }

// The process's attachment to the registry.
struct Attachment {
    std::mutex guard;
    Segment* segment = nullptr;
    // The same, read without the guard by code that holds the registry lock.
    std::atomic<Segment*> current{nullptr};
    int fd = -1;         // holds a shared flock for as long as the process is attached
    pid_t fdPid = 0;     // the process that took that flock
    bool exitHookSet = false;
};

Attachment& Att() {
    static Attachment* a = new Attachment;  // used from exit handlers
    return *a;
}

void DetachAtExit();

bool InitialiseSegment(Segment& s) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    const int rc = pthread_mutex_init(LockOf(s), &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) return false;
    s.version = kVersion;
    __atomic_store_n(&s.magic, kMagic, __ATOMIC_RELEASE);
    return true;
}

bool SameInode(int fd, const std::string& name) {
    struct stat a{}, b{};
    const int now = userstate::Open(name, O_RDONLY);
    if (now < 0) return false;
    const bool same = fstat(fd, &a) == 0 && fstat(now, &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
    close(now);
    return same;
}

using userstate::OwnedByUs;

// Removes the registries (and mapping memory) of this user's namespaces that
// no process is attached to any more: left behind when the last process of a
// namespace was killed.
void RemoveAbandonedNamespaces() {
    const std::string user = "tarvic-" + std::to_string(getuid()) + "-";
    const std::string suffix = "-objects";
    const std::string own = NamespacePrefix() + suffix;
    const std::vector<std::string> names = userstate::List();
    for (const std::string& n : names) {
        if (n == own || n.size() <= user.size() + suffix.size() || n.compare(0, user.size(), user) != 0 ||
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const int fd = userstate::Open(n, O_RDWR);
        if (fd < 0) continue;
        struct stat st{};
        const bool idle = fstat(fd, &st) == 0 && st.st_mtime + kIdleNamespace < time(nullptr);
        if (idle && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Its mapping memory and the sockets its killed processes left
            // (a namespace's names never hold '-', so this is its own).
            const std::string left = n.substr(0, n.size() - suffix.size()) + "-";
            for (const std::string& m : names) {
                if (m != n && m.compare(0, left.size(), left) == 0) userstate::Unlink(m);
            }
            userstate::Unlink(n);
        }
        close(fd);
    }
}

// Opens (or creates) the registry segment and takes a shared flock on it.
// The flock says "attached": the last process to leave finds it can take an
// exclusive one and removes the segment; a process that dies drops its flock
// with its descriptors.
Segment* OpenSegment(int& fdOut) {
    const std::string name = RegistryName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool created = true;
        int fd = userstate::Open(name, O_RDWR | O_CREAT | O_EXCL);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = userstate::Open(name, O_RDWR);
            if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile
        }
        if (fd < 0) return nullptr;
        while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
        }
        if (!SameInode(fd, name)) {  // the last holder removed it before we locked it
            close(fd);
            continue;
        }
        if (!OwnedByUs(fd)) {  // planted by someone else in the shared folder
            close(fd);
            return nullptr;
        }
        if (created && ftruncate(fd, sizeof(Segment)) != 0) {
            close(fd);
            userstate::Unlink(name);
            return nullptr;
        }
        // A newcomer may see the segment before its creator sized it.
        struct stat st{};
        for (int i = 0; i < 5000 && fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(sizeof(Segment)); ++i) {
            usleep(1000);
        }
        // A segment of another layout, or one whose creator died before
        // setting it up: replaced when nobody uses it, else unusable.
        auto discard = [&] {
            const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (alone) userstate::Unlink(name);
            close(fd);
            return alone;
        };
        if (st.st_size != static_cast<off_t>(sizeof(Segment)) && !created) {
            if (discard()) continue;
            return nullptr;
        }
        void* p = mmap(nullptr, sizeof(Segment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        auto* s = static_cast<Segment*>(p);
        if (created) {
            RemoveAbandonedNamespaces();
            if (!InitialiseSegment(*s)) {
                munmap(p, sizeof(Segment));
                close(fd);
                userstate::Unlink(name);
                return nullptr;
            }
        } else {
            for (int i = 0; i < 5000 && __atomic_load_n(&s->magic, __ATOMIC_ACQUIRE) != kMagic; ++i) usleep(1000);
            if (s->magic != kMagic || s->version != kVersion) {
                munmap(p, sizeof(Segment));
                if (discard()) continue;
                return nullptr;
            }
        }
        fdOut = fd;
        return s;
    }
    return nullptr;
}

Segment* Attach() {
    Attachment& a = Att();
    std::lock_guard<std::mutex> guard(a.guard);
    const pid_t self = getpid();
    if (a.segment && a.fdPid == self) return a.segment;
    if (a.segment) {
        // A forked child shares its parent's descriptor, and so its flock.
        // It takes one of its own, so that its exit cannot mistake itself
        // for the last process.
        int fd = userstate::Open(RegistryName(), O_RDWR);
        if (fd >= 0) {
            while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
            }
            a.fd = fd;
        }
        a.fdPid = self;
        return a.segment;
    }
    int fd = -1;
    Segment* s = OpenSegment(fd);
    if (!s) return nullptr;
    a.segment = s;
    a.current.store(s, std::memory_order_release);
    a.fd = fd;
    a.fdPid = self;
    if (!a.exitHookSet) {
        a.exitHookSet = true;
        std::atexit(DetachAtExit);
    }
    return s;
}

void LockSegment(Segment& s) {
    int rc = pthread_mutex_lock(LockOf(s));
    if (rc == EOWNERDEAD) {
        // A process died inside a short critical section; its half-done
        // update is at worst a stale slot that a sweep removes.
        pthread_mutex_consistent(LockOf(s));
    }
}

void UnlockSegment(Segment& s) { pthread_mutex_unlock(LockOf(s)); }

bool ReadStat(const std::string& path, char& state, std::uint64_t& start) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return false;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    ++p;
    // Fields after the command name: state is the first, start time the 20th.
    int field = 0;
    start = 0;
    state = '?';
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        if (field == 0) state = *p;
        if (field == 19) {
            start = std::strtoull(p, nullptr, 10);
            return true;
        }
        while (*p && *p != ' ') ++p;
        ++field;
    }
    return false;
}

void DestroyObject(Segment& s, int slot);

void DropHolderRow(Segment& s, HolderSlot& row) {
    if (row.object == 0 || row.object > kMaxObjects) {
        row = HolderSlot{};
        return;
    }
    const int slot = static_cast<int>(row.object) - 1;
    ObjectSlot& o = s.objects[slot];
    const std::uint32_t refs = row.refs;
    if (o.type == ObjectType::Semaphore && row.semaphoreHeld > 0) {
        const std::int64_t restored = std::min<std::int64_t>(o.maximum, static_cast<std::int64_t>(o.count) + row.semaphoreHeld);
        o.count = static_cast<std::int32_t>(restored);
        WakeWaiters(s, slot);
    }
    row = HolderSlot{};
    o.refs = o.refs >= refs ? o.refs - refs : 0;
    if (o.refs == 0) DestroyObject(s, slot);
}

void AbandonMutex(Segment& s, int slot) {
    ObjectSlot& o = s.objects[slot];
    o.owner = ProcessId{};
    o.ownerTid = 0;
    o.recursion = 0;
    o.abandoned = 1;
    WakeWaiters(s, slot);
}

void DestroyObject(Segment& s, int slot) {
    ObjectSlot& o = s.objects[slot];
    if (o.type == ObjectType::Mapping) userstate::Unlink(MappingMemoryName(slot, o.generation));
    for (HolderSlot& h : s.holders) {
        if (h.object == static_cast<std::uint32_t>(slot) + 1) h = HolderSlot{};
    }
    const std::uint32_t generation = o.generation + 1;
    o = ObjectSlot{};
    o.generation = generation;
    WakeWaiters(s, slot);
    s.objectHigh = ObjectHigh(s);
    while (s.objectHigh > 0 && s.objects[s.objectHigh - 1].type == ObjectType::Free) --s.objectHigh;
}

// Abandons the mutexes the calling thread still owns as it ends.
struct ThreadMutexes {
    bool owner = false;
    ~ThreadMutexes() {
        Segment* s = Att().current.load(std::memory_order_acquire);
        if (!owner || !s) return;
        const ProcessId& self = Self();
        const std::int32_t tid = CurrentTid();
        LockSegment(*s);
        for (std::uint32_t i = 0; i < ObjectHigh(*s); ++i) {
            const ObjectSlot& o = s->objects[i];
            if (o.type == ObjectType::Mutex && o.owner.pid != 0 && o.ownerTid == tid && SameProcess(o.owner, self)) {
                AbandonMutex(*s, static_cast<int>(i));
            }
        }
        UnlockSegment(*s);
    }
};
thread_local ThreadMutexes t_mutexes;

// Releases everything `process` holds, as if it had ended.
void ReleaseProcess(Segment& s, const ProcessId& process) {
    for (std::uint32_t i = 0; i < ObjectHigh(s); ++i) {
        ObjectSlot& o = s.objects[i];
        if (o.type == ObjectType::Mutex && o.owner.pid != 0 && SameProcess(o.owner, process)) {
            AbandonMutex(s, static_cast<int>(i));
        }
    }
    for (HolderSlot& h : s.holders) {
        if (h.object != 0 && SameProcess(h.process, process)) DropHolderRow(s, h);
    }
    for (WaiterSlot& w : s.waiters) {
        if (w.process.pid != 0 && SameProcess(w.process, process)) w = WaiterSlot{};
    }
}

void DetachAtExit() {
    Attachment& a = Att();
    if (!a.segment || a.fdPid != getpid() || a.fd < 0) return;
    Segment& s = *a.segment;
    LockSegment(s);
    ReleaseProcess(s, Self());
    UnlockSegment(s);
    if (flock(a.fd, LOCK_EX | LOCK_NB) != 0) return;
    // Nobody else is attached: the namespace's objects end with us. Global
    // atoms stay, as they outlive the processes that add them, until the
    // namespace has been idle a while (RemoveAbandonedNamespaces).
    LockSegment(s);
    bool atoms = false;
    for (std::uint32_t i = 0; i < s.atomHigh && i < kAtomCount; ++i) atoms = atoms || s.atoms[i].refs != 0;
    for (std::uint32_t i = 0; i < ObjectHigh(s); ++i) {
        if (s.objects[i].type == ObjectType::Mapping) {
            userstate::Unlink(MappingMemoryName(static_cast<int>(i), s.objects[i].generation));
        }
        const std::uint32_t generation = s.objects[i].generation + 1;
        s.objects[i] = ObjectSlot{};
        s.objects[i].generation = generation;
    }
    s.objectHigh = 0;
    for (HolderSlot& h : s.holders) h = HolderSlot{};
    for (WaiterSlot& w : s.waiters) w = WaiterSlot{};
    UnlockSegment(s);
    if (atoms) {
        futimens(a.fd, nullptr);  // idle from now
    } else {
        userstate::Unlink(RegistryName());
    }
}

std::string WaiterAddress(const ProcessId& process, std::int32_t tid) {
    return NamespacePrefix() + "-w" + std::to_string(process.pid) + "-" + std::to_string(tid);
}

// A socket file in the user's own folder: an abstract name could be bound
// by any local user before the thread gets to it.
socklen_t MakeAddress(const std::string& name, sockaddr_un& addr) { return userstate::SocketAddress(name, addr); }

struct ThreadSocket {
    int fd = -1;
    pid_t pid = 0;
    std::string name;
    ~ThreadSocket() {
        if (fd >= 0 && pid == getpid()) {
            userstate::Unlink(name);
            close(fd);
        }
    }
};
thread_local ThreadSocket t_wake;

int SenderFd() {
    static std::mutex guard;
    static int fd = -1;
    static pid_t owner = 0;
    std::lock_guard<std::mutex> lock(guard);
    if (fd < 0 || owner != getpid()) {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        owner = getpid();
    }
    return fd;
}

}  // namespace

const std::string& NamespacePrefix() {
    static const std::string prefix = "tarvic-" + std::to_string(getuid()) + "-" + SanitisedNamespace();
    return prefix;
}

std::string MappingMemoryName(int slot, std::uint32_t generation) {
    return NamespacePrefix() + "-m" + std::to_string(slot) + "." + std::to_string(generation);
}

Lock::Lock() : segment_(Attach()) {
    if (segment_) {
        LockSegment(*segment_);
        held_ = true;
    } else {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    }
}

Lock::~Lock() {
    if (segment_ && held_) UnlockSegment(*segment_);
}

void Lock::Unlock() {
    if (segment_ && held_) UnlockSegment(*segment_);
    held_ = false;
}

void Lock::Relock() {
    if (segment_ && !held_) LockSegment(*segment_);
    held_ = true;
}

Segment* Current() { return Att().current.load(std::memory_order_acquire); }

void FreeSlot(Segment& s, int slot) { DestroyObject(s, slot); }

std::int32_t CurrentTid() { return static_cast<std::int32_t>(gettid()); }

const ProcessId& Self() {
    thread_local ProcessId self{};
    const pid_t pid = getpid();
    if (self.pid != pid) {
        self = ProcessId{};
        self.pid = pid;
        char state;
        ReadStat("/proc/self/stat", state, self.start);
    }
    return self;
}

bool SameProcess(const ProcessId& a, const ProcessId& b) { return a.pid == b.pid && a.start == b.start; }

bool ProcessAlive(const ProcessId& process) {
    if (process.pid <= 0) return false;
    if (process.pid == getpid()) return SameProcess(process, Self());
    char state;
    std::uint64_t start;
    if (!ReadStat("/proc/" + std::to_string(process.pid) + "/stat", state, start)) {
        // Without /proc only the pid can tell.
        static const bool haveProc = access("/proc/self/stat", R_OK) == 0;
        return !haveProc && (kill(process.pid, 0) == 0 || errno == EPERM);
    }
    return start == process.start && state != 'Z' && state != 'X' && state != 'x';
}

bool ThreadAlive(const ProcessId& process, std::int32_t tid) {
    if (!ProcessAlive(process)) return false;
    char state;
    std::uint64_t start;
    const std::string path = "/proc/" + std::to_string(process.pid) + "/task/" + std::to_string(tid) + "/stat";
    if (access("/proc/self/stat", R_OK) != 0) return true;  // threads cannot be told apart then
    return ReadStat(path, state, start) && state != 'Z' && state != 'X' && state != 'x';
}

bool NormaliseName(const char* name, std::string& out) {
    out.clear();
    if (!name) return true;
    std::string_view n(name);
    for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
        if (n.size() >= prefix.size() && strncasecmp(n.data(), prefix.data(), prefix.size()) == 0) {
            n.remove_prefix(prefix.size());
            break;
        }
    }
    if (n.size() > kMaxNameLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    out.assign(n);
    return true;
}

int FindNamed(Segment& s, const std::string& name) {
    if (name.empty()) return -1;
    for (std::uint32_t i = 0; i < ObjectHigh(s); ++i) {
        const ObjectSlot& o = s.objects[i];
        if (o.type != ObjectType::Free && NameOf(o) == name) return static_cast<int>(i);
    }
    return -1;
}

int AllocateSlot(Segment& s, ObjectType type, const std::string& name) {
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t i = 0; i < kMaxObjects; ++i) {
            ObjectSlot& o = s.objects[i];
            if (o.type != ObjectType::Free) continue;
            const std::uint32_t generation = o.generation;
            o = ObjectSlot{};
            o.generation = generation;
            o.type = type;
            std::memcpy(o.name, name.data(), std::min<size_t>(name.size(), kMaxNameLength));
            if (i + 1 > s.objectHigh) s.objectHigh = i + 1;
            return static_cast<int>(i);
        }
        SweepAll(s);  // the table may be full of what ended processes left
    }
    return -1;
}

HolderSlot* FindHolder(Segment& s, int slot, const ProcessId& process, bool create) {
    HolderSlot* free = nullptr;
    const std::uint32_t key = static_cast<std::uint32_t>(slot) + 1;
    for (HolderSlot& h : s.holders) {
        if (h.object == key && SameProcess(h.process, process)) return &h;
        if (h.object == 0 && !free) free = &h;
    }
    if (!create || !free) return nullptr;
    *free = HolderSlot{};
    free->process = process;
    free->object = key;
    free->generation = s.objects[slot].generation;
    return free;
}

bool AddRef(Segment& s, int slot) {
    HolderSlot* h = FindHolder(s, slot, Self(), true);
    if (!h) {
        SweepAll(s);
        h = FindHolder(s, slot, Self(), true);
    }
    if (!h || s.objects[slot].type == ObjectType::Free) return false;
    ++h->refs;
    ++s.objects[slot].refs;
    return true;
}

void Release(Segment& s, int slot, std::uint32_t generation, const ProcessId& process) {
    if (slot < 0 || slot >= static_cast<int>(kMaxObjects)) return;
    ObjectSlot& o = s.objects[slot];
    if (o.type == ObjectType::Free || o.generation != generation) return;
    HolderSlot* h = FindHolder(s, slot, process, false);
    if (!h || h->refs == 0) return;
    --h->refs;
    if (h->refs == 0 && h->semaphoreHeld <= 0) *h = HolderSlot{};
    if (--o.refs == 0) DestroyObject(s, slot);
}

void SweepObject(Segment& s, int slot) {
    ObjectSlot& o = s.objects[slot];
    if (o.type == ObjectType::Free) return;
    if (o.type == ObjectType::Mutex && o.owner.pid != 0 && !ThreadAlive(o.owner, o.ownerTid)) AbandonMutex(s, slot);
    const std::uint32_t key = static_cast<std::uint32_t>(slot) + 1;
    for (HolderSlot& h : s.holders) {
        if (h.object == key && !ProcessAlive(h.process)) {
            DropHolderRow(s, h);
            if (o.type == ObjectType::Free) return;
        }
    }
}

void NoteMutexOwner() { t_mutexes.owner = true; }

void SweepAll(Segment& s) {
    for (std::uint32_t i = 0; i < ObjectHigh(s); ++i) SweepObject(s, static_cast<int>(i));
    for (WaiterSlot& w : s.waiters) {
        if (w.process.pid != 0 && !ProcessAlive(w.process)) w = WaiterSlot{};
    }
}

int ThreadWakeFd() {
    if (t_wake.fd >= 0 && t_wake.pid == getpid()) return t_wake.fd;
    // A forked child's copy belongs to its parent's thread: leave it alone.
    t_wake.fd = -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const std::string name = WaiterAddress(Self(), CurrentTid());
    if (!userstate::Bind(fd, name)) {
        close(fd);
        return -1;
    }
    t_wake.name = name;
    t_wake.fd = fd;
    t_wake.pid = getpid();
    return fd;
}

void DrainThreadWakeFd() {
    const int fd = ThreadWakeFd();
    if (fd < 0) return;
    char buf[64];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

int RegisterWaiter(Segment& s, const int* slots, std::uint32_t count) {
    if (ThreadWakeFd() < 0 || count > kMaxWaitObjects) return -1;
    for (std::uint32_t i = 0; i < kMaxWaiters; ++i) {
        WaiterSlot& w = s.waiters[i];
        if (w.process.pid != 0) continue;
        w.process = Self();
        w.tid = CurrentTid();
        w.objectCount = count;
        for (std::uint32_t k = 0; k < count; ++k) w.objects[k] = static_cast<std::uint16_t>(slots[k]);
        return static_cast<int>(i);
    }
    return -1;
}

void UnregisterWaiter(Segment& s, int waiter) {
    if (waiter >= 0 && waiter < static_cast<int>(kMaxWaiters)) s.waiters[waiter] = WaiterSlot{};
}

std::uint32_t CountWaiters(Segment& s, int slot) {
    std::uint32_t n = 0;
    for (const WaiterSlot& w : s.waiters) {
        if (w.process.pid == 0) continue;
        for (std::uint32_t k = 0; k < WaitCount(w); ++k) {
            if (w.objects[k] == slot) {
                ++n;
                break;
            }
        }
    }
    return n;
}

void WakeWaiters(Segment& s, int slot) {
    const int fd = SenderFd();
    for (WaiterSlot& w : s.waiters) {
        if (w.process.pid == 0) continue;
        bool wanted = w.objectCount == 0 || slot < 0;
        for (std::uint32_t k = 0; !wanted && k < WaitCount(w); ++k) wanted = w.objects[k] == slot;
        if (!wanted || fd < 0) continue;
        sockaddr_un addr;
        const socklen_t len = MakeAddress(WaiterAddress(w.process, w.tid), addr);
        const char byte = 1;
        if (sendto(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len) < 0 &&
            (errno == ECONNREFUSED || errno == ENOENT)) {
            w = WaiterSlot{};  // its thread is gone
        }
    }
}

}  // namespace platform::kernel::registry
