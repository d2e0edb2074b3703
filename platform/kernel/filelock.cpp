#include "kernel/filehostlock.h"

#include <platform/kernel.h>

#include "kernel/fileobject.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace platform::kernel {
namespace {

struct Span {
    ULONGLONG start;
    ULONGLONG end;  // exclusive
};

// The host range of a Windows range: everything at or above kShareBase is
// clipped away (no caller locks that far out).
Span HostSpan(ULONGLONG offset, ULONGLONG length) {
    const ULONGLONG limit = static_cast<ULONGLONG>(kShareBase);
    const ULONGLONG end = length > ~0ull - offset ? ~0ull : offset + length;
    return {std::min(offset, limit), std::min(end, limit)};
}

bool Overlaps(ULONGLONG aOff, ULONGLONG aLen, ULONGLONG bOff, ULONGLONG bLen) {
    if (aLen == 0 || bLen == 0) return false;
    const ULONGLONG aEnd = aLen > ~0ull - aOff ? ~0ull : aOff + aLen;
    const ULONGLONG bEnd = bLen > ~0ull - bOff ? ~0ull : bOff + bLen;
    return aOff < bEnd && bOff < aEnd;
}

// `span` minus the union of `holes`, in order.
std::vector<Span> Subtract(Span span, std::vector<Span> holes) {
    std::sort(holes.begin(), holes.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> out;
    ULONGLONG at = span.start;
    for (const Span& h : holes) {
        if (h.end <= at || h.start >= span.end) continue;
        if (h.start > at) out.push_back({at, std::min(h.start, span.end)});
        at = std::max(at, h.end);
        if (at >= span.end) break;
    }
    if (at < span.end) out.push_back({at, span.end});
    return out;
}

bool IsWriteOnly(int fd) {
    const int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & O_ACCMODE) == O_WRONLY;
}

struct flock MakeFlock(short type, std::int64_t start, std::int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}

}  // namespace

bool HostLock(int fd, short type, std::int64_t start, std::int64_t length, bool wait) {
    if (length <= 0) return true;
    struct flock fl = MakeFlock(type, start, length);
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool HostLockConflicts(int fd, short type, std::int64_t start, std::int64_t length) {
    if (length <= 0) return false;
    struct flock fl = MakeFlock(type, start, length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool ShareByteHeld(int fd, int index) { return HostLockConflicts(fd, F_WRLCK, kShareBase + index, 1); }

bool TakeShareLocks(int fd, bool read, bool write, bool del, DWORD share) {
    // A descriptor that cannot be read cannot hold shared locks; such files
    // (write-only for their owner) open without sharing checks.
    if (IsWriteOnly(fd)) return true;
    // A handle without data access (attributes only) neither checks nor
    // restricts sharing.
    if (!read && !write && !del) return true;
    const bool has[6] = {read,
                         write,
                         del,
                         (share & FILE_SHARE_READ) == 0,
                         (share & FILE_SHARE_WRITE) == 0,
                         (share & FILE_SHARE_DELETE) == 0};
    for (int i = 0; i < 6; ++i) {
        if (has[i] && !HostLock(fd, F_RDLCK, kShareBase + i, 1, false)) {
            if (errno == EBADF || errno == EINVAL) return true;
            HostLock(fd, F_UNLCK, kShareBase, 6, false);
            return false;
        }
    }
    // Each right asked for must not be denied by another handle, and each
    // right denied must not be held by another handle.
    const int checks[6][2] = {{0, kDenyReadByte},   {1, kDenyWriteByte},  {2, kDenyDeleteByte},
                              {3, kAccessReadByte}, {4, kAccessWriteByte}, {5, kAccessDeleteByte}};
    for (const auto& check : checks) {
        if (has[check[0]] && ShareByteHeld(fd, check[1])) {
            HostLock(fd, F_UNLCK, kShareBase, 6, false);
            return false;
        }
    }
    return true;
}

bool FileObject::Lock(ULONGLONG offset, ULONGLONG length, bool exclusive, bool wait) {
    std::unique_lock<std::mutex> guard(lockMutex_);
    const HeldLock wanted{offset, length, exclusive};
    std::vector<Span> ownExclusive;
    for (const HeldLock& held : locks_) {
        if (!Overlaps(held.offset, held.length, offset, length)) continue;
        // An exclusive lock may not overlap any lock; a shared one may
        // overlap this handle's own locks of either kind.
        if (exclusive) {
            SetLastError(ERROR_LOCK_VIOLATION);
            return false;
        }
        if (held.exclusive) ownExclusive.push_back(HostSpan(held.offset, held.length));
    }
    if (length == 0) {
        locks_.push_back(wanted);
        return true;
    }
    // A host file that could only be opened for reading (read-only for its
    // owner) takes shared host locks at most.
    const int accessMode = fcntl(fd_, F_GETFL);
    const bool readOnlyHost = accessMode >= 0 && (accessMode & O_ACCMODE) == O_RDONLY;
    const short type = exclusive && !readOnlyHost ? F_WRLCK : F_RDLCK;
    // Where this handle already holds an exclusive lock the host lock stays
    // exclusive; the shared lock covers the rest.
    const std::vector<Span> parts = Subtract(HostSpan(offset, length), ownExclusive);
    // A waiting call lets go of the handle's lock list meanwhile, so that
    // another thread of this process may unlock.
    if (wait) guard.unlock();
    std::vector<Span> taken;
    int err = 0;
    for (const Span& p : parts) {
        if (!HostLock(fd_, type, static_cast<std::int64_t>(p.start), static_cast<std::int64_t>(p.end - p.start),
                      wait)) {
            err = errno;
            break;
        }
        taken.push_back(p);
    }
    if (wait) guard.lock();
    if (err != 0) {
        // Give back what this call took, except what this handle's earlier
        // shared locks still cover.
        std::vector<Span> keep;
        for (const HeldLock& held : locks_) keep.push_back(HostSpan(held.offset, held.length));
        for (const Span& p : taken) {
            for (const Span& gap : Subtract(p, keep)) {
                HostLock(fd_, F_UNLCK, static_cast<std::int64_t>(gap.start),
                         static_cast<std::int64_t>(gap.end - gap.start), false);
            }
        }
        SetLastError(err == EAGAIN || err == EACCES || err == EDEADLK ? ERROR_LOCK_VIOLATION
                                                                       : ErrorFromErrno(err, hostPath()));
        return false;
    }
    locks_.push_back(wanted);
    return true;
}

bool FileObject::Unlock(ULONGLONG offset, ULONGLONG length) {
    std::lock_guard<std::mutex> guard(lockMutex_);
    // Windows unlocks exactly a range that was locked; an exclusive lock on
    // the same range goes before a shared one.
    auto match = locks_.end();
    for (auto it = locks_.begin(); it != locks_.end(); ++it) {
        if (it->offset == offset && it->length == length && (match == locks_.end() || it->exclusive)) match = it;
    }
    if (match == locks_.end()) {
        SetLastError(ERROR_NOT_LOCKED);
        return false;
    }
    locks_.erase(match);
    if (length == 0) return true;
    const Span span = HostSpan(offset, length);
    std::vector<Span> remaining, remainingExclusive;
    for (const HeldLock& held : locks_) {
        if (!Overlaps(held.offset, held.length, offset, length)) continue;
        remaining.push_back(HostSpan(held.offset, held.length));
        if (held.exclusive) remainingExclusive.push_back(HostSpan(held.offset, held.length));
    }
    // Shared locks that remain keep their bytes (downgraded where only the
    // released lock was exclusive); bytes no lock covers are released.
    for (const HeldLock& held : locks_) {
        if (held.exclusive || !Overlaps(held.offset, held.length, offset, length)) continue;
        const Span h = HostSpan(held.offset, held.length);
        const Span inter{std::max(h.start, span.start), std::min(h.end, span.end)};
        for (const Span& p : Subtract(inter, remainingExclusive)) {
            HostLock(fd_, F_RDLCK, static_cast<std::int64_t>(p.start), static_cast<std::int64_t>(p.end - p.start),
                     false);
        }
    }
    for (const Span& gap : Subtract(span, remaining)) {
        HostLock(fd_, F_UNLCK, static_cast<std::int64_t>(gap.start), static_cast<std::int64_t>(gap.end - gap.start),
                 false);
    }
    return true;
}

bool FileObject::RangeAccessible(ULONGLONG offset, ULONGLONG length, bool forWrite) {
    {
        std::lock_guard<std::mutex> guard(lockMutex_);
        // A shared lock forbids writing even to the handle that holds it.
        if (forWrite) {
            for (const HeldLock& held : locks_) {
                if (!held.exclusive && Overlaps(held.offset, held.length, offset, length)) {
                    SetLastError(ERROR_LOCK_VIOLATION);
                    return false;
                }
            }
        }
    }
    const Span s = HostSpan(offset, length);
    if (HostLockConflicts(fd_, forWrite ? F_WRLCK : F_RDLCK, static_cast<std::int64_t>(s.start),
                          static_cast<std::int64_t>(s.end - s.start))) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    return true;
}

}  // namespace platform::kernel

using namespace platform::kernel;

namespace {

ULONGLONG Join(DWORD low, DWORD high) { return (static_cast<ULONGLONG>(high) << 32) | low; }

std::shared_ptr<FileObject> FileOf(HANDLE h) {
    auto file = LookupHandleAs<FileObject>(h);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

}  // namespace

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    return file->Lock(Join(dwFileOffsetLow, dwFileOffsetHigh), Join(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh),
                      true, false);
}

BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    return file->Unlock(Join(dwFileOffsetLow, dwFileOffsetHigh),
                        Join(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
}

BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped) {
    if (!lpOverlapped || dwReserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    return file->Lock(Join(lpOverlapped->u.s.Offset, lpOverlapped->u.s.OffsetHigh),
                      Join(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh),
                      (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0, (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) == 0);
}

BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                  LPOVERLAPPED lpOverlapped) {
    if (!lpOverlapped || dwReserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    return file->Unlock(Join(lpOverlapped->u.s.Offset, lpOverlapped->u.s.OffsetHigh),
                        Join(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
}
