/*
 * Keeps registry hives as in-memory trees backed by files that several processes share. A read
 * compares the file's stamp with the one last loaded and parses again only when they differ. A
 * write takes the hive's mutex, then a file lock, refreshes the tree, applies the caller's change
 * and replaces the file by rename. A batch belongs to one thread and stretches those two locks
 * from its first write to the outermost EndBatch, so BeginBatch and EndBatch must pair up on the
 * same thread.
 */
#include "kernel/registry_store.h"

#include <platform/errors.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <vector>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform::kernel::registry {
namespace {

std::mutex g_hookLock;
// Allocated once and not freed, so reports still work while static destructors run. Callers hold
// g_hookLock.
std::function<void(const std::string&)>& Hook() {
    static auto* hook = new std::function<void(const std::string&)>;
    return *hook;
}

void Report(const std::string& line) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        // Copied under the lock but called after its release, so a hook may itself call
        // SetRegistryReportHook without deadlocking.
        hook = Hook();
    }
    if (hook) {
        hook(line);
    } else {
        std::fprintf(stderr, "tvplatform: %s\n", line.c_str());
    }
}

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

FILETIME FileTimeOfNs(std::int64_t ns) {
    // FILETIME counts 100 ns steps from 1601; Unix time starts 11644473600 s later.
    const std::uint64_t ticks = static_cast<std::uint64_t>(ns / 100) + 116444736000000000ull;
    // For ns = 0 the ticks are 0x019DB1DED53E8000, giving a low half of 0xD53E8000 and a high half
    // of 0x019DB1DE.
    return FILETIME{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
}

bool ReadAll(int fd, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may take only part of the data: if 4 of 10 bytes go out, the loop continues with
        // the other 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string ParentDir(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeDirs(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = ParentDir(dir);
    // The root and "." are their own parents, which ends the recursion.
    if (parent != dir && !MakeDirs(parent)) return false;
    // EEXIST covers another process making the folder between the stat and the mkdir.
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The hive file's advisory lock: a file beside it that is never replaced, so
// that every writer locks the same inode. -1 when it cannot be had.
int AcquireFileLock(const std::string& hivePath) {
    if (!MakeDirs(ParentDir(hivePath))) return -1;
    int fd = open((hivePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // Blocks until the current holder lets go; a signal only restarts the wait. The caller owns
    // the returned descriptor, and closing it releases the lock.
    while (flock(fd, LOCK_EX) < 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

class FileLock {
public:
    explicit FileLock(const std::string& hivePath) : fd_(AcquireFileLock(hivePath)) {}
    ~FileLock() {
        if (fd_ >= 0) close(fd_);  // closing drops the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The batch of this thread: how deep it is nested and the hives it holds.
struct Batch {
    int depth = 0;
    // Plain pointers, so a hive must outlive the batch. Those from HiveFor do, because its map
    // keeps a reference.
    std::vector<Hive*> hives;
};
thread_local Batch t_batch;

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

Hive::Hive(std::string path) : path_(std::move(path)) { root_.id = 1; }

// Brings root_ in line with the file; the caller holds lock_. Clearing loaded_ elsewhere forces
// the next call to read the file again.
void Hive::RefreshLocked() {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        // Nothing new since the last look: no second report either.
        if (loaded_ && stamp_ == FileStamp{} && present_ == !missing) return;
        if (!missing) Report("registry: cannot read " + path_ + ": " + std::strerror(errno) + "; read as empty");
        RegNode empty;
        AdoptIds(empty, root_);
        root_ = std::move(empty);
        stamp_ = FileStamp{};
        present_ = !missing;
        damaged_ = !missing;  // a file that is there but unreadable is kept aside before it is replaced
        loaded_ = true;
        return;
    }
    struct stat st {};
    // The stamp comes from the open descriptor, so it describes the same file as the bytes read
    // below even if the path is replaced meanwhile. Being taken before the read, it also lets a
    // later refresh notice a change made during it.
    if (fstat(fd, &st) == 0 && loaded_ && present_ && StampOf(st) == stamp_) {
        close(fd);
        return;
    }
    std::string text;
    const bool readOk = ReadAll(fd, text);
    close(fd);
    RegNode fresh;
    std::string error;
    if (!readOk) {
        error = std::string("read error: ") + std::strerror(errno);
    } else {
        ParseHive(text, fresh, error);
    }
    damaged_ = !error.empty();
    if (damaged_) {
        Report("registry: " + path_ + " is damaged (" + error + "); read as empty until it is repaired");
    }
    // Must come before the move, which overwrites the old tree that AdoptIds is given.
    AdoptIds(fresh, root_);
    root_ = std::move(fresh);
    stamp_ = StampOf(st);
    present_ = true;
    loaded_ = true;
}

bool Hive::KeepDamagedCopyLocked() {
    std::string copy = path_ + ".damaged";
    // Tries ".damaged", then ".damaged.1" up to ".damaged.999", so earlier copies are not
    // overwritten. When all are taken it gives up, and SaveLocked then refuses to write.
    for (int n = 1; access(copy.c_str(), F_OK) == 0; ++n) {
        if (n > 999) return false;
        copy = path_ + ".damaged." + std::to_string(n);
    }
    // A hard link keeps the damaged bytes as they are, whatever their size.
    if (link(path_.c_str(), copy.c_str()) != 0) {
        int in = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        // If the file has gone there is nothing to keep, which counts as success.
        if (in < 0) return errno == ENOENT;
        std::string bytes;
        const bool ok = ReadAll(in, bytes);
        close(in);
        // O_EXCL makes the open fail if another file took this name since the check above.
        int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (!ok || out < 0) {
            if (out >= 0) close(out);
            return false;
        }
        const bool written = WriteAll(out, bytes) && fsync(out) == 0;
        close(out);
        if (!written) return false;
    }
    Report("registry: kept the damaged " + path_ + " as " + copy);
    return true;
}

// Replaces the file with the current tree. The caller holds both lock_ and the file lock.
LONG Hive::SaveLocked() {
    if (damaged_ && !KeepDamagedCopyLocked()) {
        Report("registry: cannot keep a copy of the damaged " + path_ + "; not written");
        return ERROR_REGISTRY_IO_FAILED;
    }
    const std::string text = SerializeHive(root_);
    // The temporary file sits in the same folder because rename is atomic only within one file
    // system.
    std::string tmp = path_ + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        Report("registry: cannot write " + path_ + ": " + std::strerror(errno));
        return ERROR_REGISTRY_IO_FAILED;
    }
    // The data is flushed before the rename; otherwise a crash could leave the final name on
    // incomplete content.
    const bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(tmp.c_str(), path_.c_str()) != 0) {
        Report("registry: cannot write " + path_ + ": " + std::strerror(errno));
        unlink(tmp.c_str());
        return ERROR_REGISTRY_IO_FAILED;
    }
    // The rename itself must reach the disk before the change counts as made.
    int dir = open(ParentDir(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    struct stat st;
    if (stat(path_.c_str(), &st) == 0) {
        // Taking the new file's stamp keeps the next refresh from parsing our own write again.
        stamp_ = StampOf(st);
        present_ = true;
    } else {
        loaded_ = false;
    }
    damaged_ = false;
    return ERROR_SUCCESS;
}

LONG Hive::Read(const std::function<LONG(const RegNode& root)>& read) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    RefreshLocked();
    // The tree reference is good only during the callback, since a later refresh may replace
    // root_.
    return read(root_);
}

LONG Hive::Write(const std::function<LONG(RegNode& root, bool& changed)>& change) {
    if (t_batch.depth > 0) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // A batch keeps lock_ while inBatch_ is set, so a thread that gets here and finds it true
        // is the batch's owner.
        if (!inBatch_) {
            batchLockFd_ = AcquireFileLock(path_);
            if (batchLockFd_ < 0) {
                Report("registry: cannot lock " + path_ + ": " + std::strerror(errno));
                return ERROR_REGISTRY_IO_FAILED;
            }
            // Held, with the file's lock, until the batch ends.
            lock_.lock();
            inBatch_ = true;
            t_batch.hives.push_back(this);
            // Done only on joining the batch; later writes build on the unsaved tree. A Read in
            // between keeps those changes as long as the file's stamp has not moved.
            RefreshLocked();
        }
        bool changed = false;
        LONG rc = change(root_, changed);
        // A failed change may have made the keys on its way; they are kept
        // with the batch rather than dropping its earlier changes.
        if (changed) batchDirty_ = true;
        return rc;
    }
    // The process's lock first, then the file's: threads of one process
    // queue on the first, processes on the second.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    FileLock fileLock(path_);
    if (!fileLock.Held()) {
        Report("registry: cannot lock " + path_ + ": " + std::strerror(errno));
        return ERROR_REGISTRY_IO_FAILED;
    }
    RefreshLocked();
    bool changed = false;
    LONG rc = change(root_, changed);
    if (changed && rc == ERROR_SUCCESS) rc = SaveLocked();
    // Whatever did not reach the file must not linger in memory.
    if (changed && rc != ERROR_SUCCESS) loaded_ = false;
    return rc;
}

// Saves while the file lock is still held, then releases that lock and the hold on lock_ that
// Write took.
bool Hive::FinishBatchLocked() {
    bool ok = true;
    if (batchDirty_ && SaveLocked() != ERROR_SUCCESS) {
        loaded_ = false;
        ok = false;
    }
    close(batchLockFd_);
    batchLockFd_ = -1;
    inBatch_ = false;
    batchDirty_ = false;
    lock_.unlock();
    return ok;
}

void Hive::BeginBatch() { ++t_batch.depth; }

bool Hive::EndBatch() {
    // Only the outermost call writes: at depth 2 this drops to 1 and returns true. A call without
    // an open batch also returns true.
    if (t_batch.depth == 0 || --t_batch.depth > 0) return true;
    bool ok = true;
    for (Hive* hive : t_batch.hives) {
        // Raises the count to two, so the unlock inside FinishBatchLocked leaves the mutex held
        // until this guard ends.
        std::lock_guard<std::recursive_mutex> guard(hive->lock_);
        // A failure does not stop the loop: the other hives are still saved and unlocked, so a
        // batch may be written in part.
        if (!hive->FinishBatchLocked()) ok = false;
    }
    t_batch.hives.clear();
    return ok;
}

FILETIME Hive::LastWriteTime() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    RefreshLocked();
    if (present_ && stamp_.mtimeNs) return FileTimeOfNs(stamp_.mtimeNs);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeOfNs(static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
}

std::string RegistryDir() {
    if (const char* dir = std::getenv("TARVIC_REGISTRY_DIR"); dir && *dir) return dir;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return std::string(config) + "/tarvic";
    }
    return HomeDir() + "/.config/tarvic";
}

std::shared_ptr<Hive> HiveFor(HiveKind kind) {
    static std::mutex lock;
    static auto* hives = new std::map<std::string, std::shared_ptr<Hive>>;  // outlives static destructors
    const char* file = kind == HiveKind::User ? "/user.reg" : kind == HiveKind::Machine ? "/machine.reg" : "/users.reg";
    const std::string path = RegistryDir() + file;
    std::lock_guard<std::mutex> guard(lock);
    // One Hive per path lets all threads queue on the same mutex. If the environment changes the
    // folder, the new path gets its own Hive and the old one stays in the map.
    auto& hive = (*hives)[path];
    if (!hive) hive = std::make_shared<Hive>(path);
    return hive;
}

void SetRegistryReportHook(std::function<void(const std::string& line)> hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    Hook() = std::move(hook);
}

}  // namespace platform::kernel::registry
