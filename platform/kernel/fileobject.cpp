/*
 * Emulates Windows file handles on top of POSIX descriptors. CreateFileA first offers the name to
 * registered device openers, then OpenFileObject checks it, maps it to a host path, opens or
 * creates the host file, takes share locks and truncates last. The resulting FileObject owns the
 * descriptor, and its Read and Write ask RangeAccessible about byte locks before moving data.
 * Failures travel as errno through ErrorFromErrno into the thread's last error, so errno must be
 * read before another system call can overwrite it. The device opener list is the shared state
 * here, guarded by DeviceMutex.
 */
#include "kernel/fileobject.h"

#include <platform/kernel.h>

#include "kernel/filehostlock.h"
#include "kernel/hostpath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

// One errno value and the Windows error reported for it.
struct ErrnoRow {
    int err;
    DWORD error;
};

// Searched from the top by ErrorFromErrno, with ERROR_GEN_FAILURE for values not listed. ENOENT is
// absent because its translation depends on the path as well.
constexpr ErrnoRow kErrnoTable[] = {
    {EPERM, ERROR_ACCESS_DENIED},       {EACCES, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},       {EEXIST, ERROR_FILE_EXISTS},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},    {EISDIR, ERROR_ACCESS_DENIED},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOSPC, ERROR_DISK_FULL},          {EDQUOT, ERROR_DISK_FULL},
    {EBADF, ERROR_INVALID_HANDLE},      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},     {EBUSY, ERROR_BUSY},
    {ETXTBSY, ERROR_SHARING_VIOLATION}, {EAGAIN, ERROR_LOCK_VIOLATION},
    {EDEADLK, ERROR_LOCK_VIOLATION},    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},  {EFBIG, ERROR_DISK_FULL},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME}, {EIO, ERROR_GEN_FAILURE},
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Allocated on first use and never freed, so it can be used from static initializers and remains
// valid while static objects are destroyed at exit. The opener list below follows the same
// pattern.
std::mutex& DeviceMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Hold DeviceMutex while touching the returned list.
std::vector<DeviceOpener>& DeviceOpeners() {
    static auto* openers = new std::vector<DeviceOpener>;
    return *openers;
}

// "NUL", "nul:", "\\.\NUL": the bit bucket, as on Windows.
bool IsNullDevice(std::string_view name) {
    if (name.size() >= 4 && IsSeparator(name[0]) && IsSeparator(name[1]) && name[2] == '.' && IsSeparator(name[3])) {
        name.remove_prefix(4);
    }
    // Drops one colon at most, so "\\.\NUL:" shrinks to "NUL:" and then "NUL". The exact length
    // test that follows keeps "C:\NUL" and "NULL" from matching.
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    return name.size() == 3 && strncasecmp(name.data(), "NUL", 3) == 0;
}

// The three rights that take part in sharing checks; read and write also steer how OpenHost opens
// the file.
struct Access {
    bool read;
    bool write;
    bool del;
};

// GENERIC_ALL grants all three rights and append access counts as write. A mask with none of the
// listed bits, such as one asking for attributes only, gives three false values, which
// TakeShareLocks treats as exempt from sharing.
Access AccessOf(DWORD access) {
    return {(access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0,
            (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0,
            (access & (DELETE | GENERIC_ALL)) != 0};
}

// Opens an existing host file with the widest access the host allows that
// still covers what the caller asked for: lock calls need a writable
// descriptor for exclusive locks even on a handle the caller only reads.
int OpenHost(const std::string& host, int extra, Access a, mode_t mode) {
    const int base = O_CLOEXEC | O_NOCTTY | extra;
    int fd = open(host.c_str(), base | O_RDWR, mode);
    // Only refusals that a narrower mode might get past lead to a second try. Others, ENOENT among
    // them, return at once with errno intact, because OpenFileObject decides from it whether to
    // retry.
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != ETXTBSY && errno != EROFS)) return fd;
    const int saved = errno;
    // Also covers a caller that asked for neither reading nor writing. Byte locks through this
    // descriptor can then be shared host locks at most.
    if (!a.write) return open(host.c_str(), base | O_RDONLY, mode);
    // A write-only descriptor makes TakeShareLocks skip the sharing checks.
    if (!a.read) return open(host.c_str(), base | O_WRONLY, mode);
    errno = saved;
    return -1;
}

}  // namespace

// Translates an errno value captured by the caller. Windows separates a missing file from a
// missing directory while the host has ENOENT for both, so the parent is examined: for "/a/b" the
// result is ERROR_FILE_NOT_FOUND if "/a" is a directory and ERROR_PATH_NOT_FOUND otherwise.
DWORD ErrorFromErrno(int err, const std::string& hostPath) {
    if (err == ENOENT) {
        if (hostPath.empty()) return ERROR_PATH_NOT_FOUND;
        const auto slash = hostPath.find_last_of('/');
        // For "/b" the slash is at 0 and the substring would be empty, hence the explicit root.
        const std::string parent = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
        struct stat st;
        return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    for (const auto& row : kErrnoTable) {
        if (row.err == err) return row.error;
    }
    return ERROR_GEN_FAILURE;
}

void SetLastErrorFromErrno(const std::string& hostPath) { SetLastError(ErrorFromErrno(errno, hostPath)); }

// Rejects characters Windows forbids in names and sets ERROR_INVALID_NAME. A "\\?\" or "\\.\"
// prefix and then a drive colon are stepped over first: for "\\?\C:\a" start goes from 0 to 4 to
// 6. A colon further on is refused.
bool ValidWindowsName(std::string_view path, bool wildcardsInLast) {
    std::size_t start = 0;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        IsSeparator(path[3])) {
        start = 4;
    }
    if (path.size() >= start + 2 && path[start + 1] == ':') start += 2;
    std::size_t lastSep = path.find_last_of("\\/");
    const std::size_t lastStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
    for (std::size_t i = start; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        bool bad = c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|';
        // Wildcards pass only in the last component and only on request. In "C:\d\*.txt" the last
        // component starts at 5, where the star stands; in "C:\*\a" the star at 3 lies before it
        // and is refused.
        if (c == '*' || c == '?') bad = !(wildcardsInLast && i >= lastStart);
        if (bad) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    return true;
}

// An empty result means failure with the last error already set, so callers only test for empty
// and return.
std::string HostPathForCall(const char* windowsPath, bool wildcardsInLast) {
    if (!windowsPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    if (!*windowsPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    if (!ValidWindowsName(windowsPath, wildcardsInLast)) return {};
    std::string host = HostPath(windowsPath);
    if (host.empty()) SetLastError(ERROR_PATH_NOT_FOUND);
    return host;
}

// Computes attributes from the mode bits and the bare name. Read-only reflects the owner's write
// bit, whoever is running the process.
DWORD AttributesOf(const struct stat& st, std::string_view name) {
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode)) {
        attrs |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        // Files carry the archive bit on Windows until a backup clears it;
        // the host keeps no such bit, so every file has it.
        attrs |= FILE_ATTRIBUTE_ARCHIVE;
    }
    if ((st.st_mode & S_IWUSR) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
    // Names like ".cfg" count as hidden; the length test exempts "." and the comparison exempts
    // "..".
    if (name.size() > 1 && name[0] == '.' && name != "..") attrs |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it stands in when no other bit was set,
    // as for a writable character device.
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

// 1 January 1970 counted in 100-nanosecond ticks from 1 January 1601, the start of FILETIME.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;

// One second and 500 ns become 10000000 + 5 ticks plus the epoch offset. Nanoseconds below 100 are
// lost, and times before 1601 clamp to zero.
FILETIME FileTimeFromTimespec(const struct timespec& ts) {
    const long long ticks = static_cast<long long>(ts.tv_sec) * 10000000ll + ts.tv_nsec / 100;
    const long long value = ticks + static_cast<long long>(kUnixEpochAsFileTime);
    const ULONGLONG v = value < 0 ? 0 : static_cast<ULONGLONG>(value);
    return {static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)};
}

struct timespec TimespecFromFileTime(const FILETIME& ft) {
    const ULONGLONG v = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // For dates before 1970 the unsigned subtraction wraps and the cast turns it into a negative
    // tick count.
    const long long ticks = static_cast<long long>(v - kUnixEpochAsFileTime);
    struct timespec ts;
    ts.tv_sec = ticks / 10000000ll;
    ts.tv_nsec = (ticks % 10000000ll) * 100;
    // Division truncates toward zero, but tv_nsec must lie in 0 to 999999999. One tick before 1970
    // gives 0 s and -100 ns, which becomes -1 s and 999999900 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000l;
        ts.tv_sec -= 1;
    }
    return ts;
}

// An empty hostPath selects the descriptor instead of the path. The modification time in st is the
// fallback when the file system reports no birth time or a zero one.
FILETIME CreationTimeOf(int fd, const std::string& hostPath, const struct stat& st) {
    struct statx sx;
    const bool byFd = hostPath.empty();
    if (statx(byFd ? fd : AT_FDCWD, byFd ? "" : hostPath.c_str(), byFd ? AT_EMPTY_PATH : 0, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0)) {
        struct timespec ts;
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
        return FileTimeFromTimespec(ts);
    }
    return FileTimeFromTimespec(st.st_mtim);
}

// The result has two meanings, as in many Windows calls: the length without the terminator on
// success, the size needed including it otherwise. For "abc", a size of 3 returns 4 and copies
// nothing, while a size of 4 copies and returns 3.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    const DWORD needed = static_cast<DWORD>(text.size()) + 1;
    if (!buffer || size < needed) return needed;
    std::memcpy(buffer, text.c_str(), needed);
    return needed - 1;
}

// Openers are asked in the order they were registered.
void RegisterDeviceOpener(DeviceOpener opener) {
    std::lock_guard<std::mutex> guard(DeviceMutex());
    DeviceOpeners().push_back(opener);
}

// Takes ownership of fd. The access flags come from the requested mask, because OpenHost may have
// opened the descriptor wider than the caller is entitled to use.
FileObject::FileObject(int fd, DWORD access, std::string hostPath, bool deleteOnClose)
    : fd_(fd),
      readable_(AccessOf(access).read),
      writable_(AccessOf(access).write),
      hostPath_(std::move(hostPath)),
      deleteOnClose_(deleteOnClose) {}

// Closing the descriptor also drops the host locks tied to its open file description, both share
// and byte-range locks.
FileObject::~FileObject() {
    if (fd_ >= 0) close(fd_);
    if (deleteOnClose_ && !hostPath_.empty()) unlink(hostPath_.c_str());
}

DWORD FileObject::FileType() const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return FILE_TYPE_UNKNOWN;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

namespace {

ULONGLONG OverlappedOffset(const OVERLAPPED* o) {
    return (static_cast<ULONGLONG>(o->u.s.OffsetHigh) << 32) | o->u.s.Offset;
}

// Pipes and other unseekable descriptors make lseek fail and count as offset 0.
ULONGLONG CurrentOffset(int fd) {
    const off_t pos = lseek(fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<ULONGLONG>(pos);
}

}  // namespace

// Reads at the overlapped offset, or at the file pointer without one, repeating short reads until
// count is reached or the file ends. A zero count skips the buffer, lock and end-of-file checks
// and succeeds.
bool FileObject::Read(void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) {
    if (done) *done = 0;
    if (!readable_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (count && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return false;
    }
    const ULONGLONG start = overlapped ? OverlappedOffset(overlapped) : CurrentOffset(fd_);
    if (count && !RangeAccessible(start, count, false)) return false;
    DWORD total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < count) {
        const ssize_t n = overlapped ? pread(fd_, out + total, count - total, static_cast<off_t>(start + total))
                                     : read(fd_, out + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EISDIR) errno = EACCES;
            SetLastErrorFromErrno(hostPath_);
            // Reports the bytes that arrived before the error.
            if (done) *done = total;
            return false;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (overlapped) {
        // A synchronous handle's file pointer follows an overlapped read.
        lseek(fd_, static_cast<off_t>(start + total), SEEK_SET);
        overlapped->InternalHigh = total;
    }
    if (done) *done = total;
    // End of file is an error only for overlapped reads. With a 10-byte file, 4 bytes asked at
    // offset 8 yield 2 and succeed; the next read at 10 yields none and fails. Without an
    // OVERLAPPED it succeeds with a count of 0.
    if (overlapped && count && total == 0) {
        SetLastError(ERROR_HANDLE_EOF);
        return false;
    }
    return true;
}

// Mirrors Read, but the lock check is for writing, so a shared lock held by this very handle
// refuses it too.
bool FileObject::Write(const void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) {
    if (done) *done = 0;
    if (!writable_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (count && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return false;
    }
    const ULONGLONG start = overlapped ? OverlappedOffset(overlapped) : CurrentOffset(fd_);
    if (count && !RangeAccessible(start, count, true)) return false;
    DWORD total = 0;
    const char* in = static_cast<const char*>(buffer);
    while (total < count) {
        const ssize_t n = overlapped ? pwrite(fd_, in + total, count - total, static_cast<off_t>(start + total))
                                     : write(fd_, in + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno(hostPath_);
            if (done) *done = total;
            return false;
        }
        total += static_cast<DWORD>(n);
    }
    if (overlapped) {
        lseek(fd_, static_cast<off_t>(start + total), SEEK_SET);
        overlapped->InternalHigh = total;
    }
    if (done) *done = total;
    return true;
}

bool FileObject::Flush() {
    if (!writable_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // fsync gives EINVAL or EROFS for descriptors that do not support syncing, such as pipes;
    // there is nothing to flush, so that counts as success.
    if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        SetLastErrorFromErrno(hostPath_);
        return false;
    }
    return true;
}

// Tells whether an open handle withholds delete sharing. The fresh open has its own file
// description, so locks of handles in this process are seen as well as those of others. O_NONBLOCK
// keeps a FIFO without a writer from hanging the open.
bool DeleteDenied(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool denied = ShareByteHeld(fd, kDenyDeleteByte);
    close(fd);
    return denied;
}

// Returns null with the last error set on failure. existed reports whether the file was there
// before the call, which CreateFileA needs for its success code.
std::shared_ptr<FileObject> OpenFileObject(std::string_view windowsPath, DWORD access, DWORD share,
                                           DWORD disposition, DWORD flags, bool* existed) {
    if (existed) *existed = false;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const Access a = AccessOf(access);
    if (disposition == TRUNCATE_EXISTING && !a.write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A string_view need not end in a terminator, and HostPathForCall expects a C string.
    const std::string pathText(windowsPath);
    if (IsNullDevice(pathText)) {
        const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            SetLastErrorFromErrno("/dev/null");
            return nullptr;
        }
        if (existed) *existed = true;
        // The null device takes no share locks, and its empty host path leaves the destructor
        // nothing to unlink.
        return std::make_shared<FileObject>(fd, access, std::string(), false);
    }
    const std::string host = HostPathForCall(pathText.c_str());
    if (host.empty()) return nullptr;

    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    const bool mayCreate = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    int fd = -1;
    bool wasThere = false;
    // The file may vanish or appear between stat and open, so both cases go round again. If
    // OPEN_ALWAYS sees a file that is deleted before OpenHost, the next stat fails and the file is
    // created. A dangling link fails stat but trips O_EXCL every time, which is why attempts are
    // bounded.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        struct stat st;
        if (stat(host.c_str(), &st) == 0) {
            wasThere = true;
            if (S_ISDIR(st.st_mode)) {
                // A directory opens only with backup semantics and a disposition that cannot
                // create.
                if ((flags & FILE_FLAG_BACKUP_SEMANTICS) && !mayCreate) {
                    fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (fd < 0) {
                        SetLastErrorFromErrno(host);
                        return nullptr;
                    }
                    break;
                }
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            if (disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return nullptr;
            }
            // The read-only attribute refuses writers whoever the host
            // user is (root would otherwise pass).
            if ((a.write || truncates) && (st.st_mode & S_IWUSR) == 0 && S_ISREG(st.st_mode)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            fd = OpenHost(host, 0, a, 0);
            if (fd < 0 && errno == ENOENT && mayCreate) continue;
        } else {
            if (errno != ENOENT || !mayCreate) {
                SetLastErrorFromErrno(host);
                return nullptr;
            }
            wasThere = false;
            // O_EXCL guarantees that a descriptor from here belongs to a file this call made,
            // which keeps wasThere accurate. For CREATE_NEW, losing the race is the final answer:
            // EEXIST becomes ERROR_FILE_EXISTS below.
            fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno == EEXIST && disposition != CREATE_NEW) continue;
            if (fd >= 0 && (flags & FILE_ATTRIBUTE_READONLY)) {
                struct stat made;
                // Starts from the actual mode to preserve the umask's effect, so 0644 becomes
                // 0444. The descriptor already open stays writable for its creator.
                if (fstat(fd, &made) == 0) fchmod(fd, made.st_mode & ~static_cast<mode_t>(0222));
            }
        }
        if (fd < 0) {
            SetLastErrorFromErrno(host);
            return nullptr;
        }
    }
    if (fd < 0) {
        // The name kept changing under us (or is a link to nowhere).
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Must come before truncation: an open refused for sharing leaves the contents untouched.
    if (!TakeShareLocks(fd, a.read, a.write, a.del, share)) {
        close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return nullptr;
    }
    if (truncates && wasThere && ftruncate(fd, 0) != 0) {
        // Runs before close, which could change errno.
        SetLastErrorFromErrno(host);
        close(fd);
        return nullptr;
    }
    if (existed) *existed = wasThere;
    return std::make_shared<FileObject>(fd, access, host, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0);
}

}  // namespace platform::kernel

using namespace platform::kernel;

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<DeviceOpener> openers;
    {
        std::lock_guard<std::mutex> guard(DeviceMutex());
        // Works on a copy so that openers run without the mutex; one that registers another opener
        // or calls CreateFileA would otherwise deadlock.
        openers = DeviceOpeners();
    }
    for (DeviceOpener opener : openers) {
        // A null handle means the opener does not claim the name. INVALID_HANDLE_VALUE is not
        // null, so an opener can also claim a name and fail the call.
        if (HANDLE h = opener(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes)) {
            return h;
        }
    }
    const std::string_view name(lpFileName);
    // A "\\.\" name no opener claimed is an unknown device, apart from the null device, and must
    // not reach the file system mapping.
    if (name.size() > 4 && IsSeparator(name[0]) && IsSeparator(name[1]) && name[2] == '.' && IsSeparator(name[3]) &&
        !IsNullDevice(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    auto file = OpenFileObject(name, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes,
                               &existed);
    if (!file) return INVALID_HANDLE_VALUE;
    HANDLE h = InsertHandle(file);
    if (!h) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    const bool alwaysForm = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    // The last error is set on success too: with CREATE_ALWAYS and OPEN_ALWAYS it is how the
    // caller learns whether the file was already there.
    SetLastError(alwaysForm && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}
