#include <platform/kernel.h>

#include "kernel/fileobject.h"
#include "kernel/hostname.h"
#include "kernel/hostpath.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace platform::kernel;

namespace {

std::string LastComponent(std::string_view path) {
    const std::size_t sep = path.find_last_of("\\/:");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// Read without changing it: setting the mask to learn it would widen the
// files other threads create meanwhile.
mode_t CurrentUmask() {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned mask = 0;
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(mask);
            }
        }
        std::fclose(f);
    }
    return 022;
}

// Renames without replacing an existing target; false with errno EEXIST
// when there is one.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing name.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EPERM || errno == EXDEV) {
        struct stat st;
        if (lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return rename(from.c_str(), to.c_str()) == 0;
    }
    return false;
}

// The host name a new name should get: its folder found case-insensitively,
// its last part spelt as the caller spelt it unless a different file of
// that name (in any case) is already there.
std::string TargetHostPath(const char* windowsName, const std::string& sourceHost) {
    std::string host = HostPathForCall(windowsName);
    if (host.empty()) return host;
    struct stat a, b;
    if (lstat(host.c_str(), &a) == 0 && lstat(sourceHost.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        // A change of case only: keep the caller's spelling.
        const std::size_t slash = host.find_last_of('/');
        std::string last = LastComponent(windowsName);
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
        host = host.substr(0, slash + 1) + HostNameOf(last);
    }
    return host;
}

bool CopyWithHandles(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    // The source may be in use by a writer that shares it (a log being
    // written); the target is taken for this copy alone, which also refuses
    // a copy of a file onto itself before it is truncated.
    auto source =
        OpenFileObject(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
    if (!source) return false;
    struct stat st;
    if (fstat(source->fd(), &st) != 0) {
        SetLastErrorFromErrno(source->hostPath());
        return false;
    }
    auto target = OpenFileObject(to, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
    if (!target) return false;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!source->Read(buffer, sizeof buffer, &got, nullptr)) return false;
        if (got == 0) break;
        DWORD put = 0;
        if (!target->Write(buffer, got, &put, nullptr)) {
            const DWORD err = GetLastError();
            const std::string made = target->hostPath();
            target.reset();
            unlink(made.c_str());
            SetLastError(err);
            return false;
        }
    }
    // The copy keeps the source's last-write time and its attributes.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(target->fd(), times);
    fchmod(target->fd(), st.st_mode & 07777);
    return true;
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    const std::string host = HostPathForCall(lpFileName);
    if (host.empty()) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::size_t slash = host.find_last_of('/');
    return AttributesOf(st, host.substr(slash + 1));
}

BOOL GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string host = HostPathForCall(lpFileName);
    if (host.empty()) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    auto* data = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(lpFileInformation);
    data->dwFileAttributes = AttributesOf(st, host.substr(host.find_last_of('/') + 1));
    data->ftCreationTime = CreationTimeOf(-1, host, st);
    data->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    const ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    const std::string host = HostPathForCall(lpFileName);
    if (host.empty()) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    // Only the read-only attribute has a host form (the write bits); hidden
    // follows the name and archive is always set, so the others are taken
    // and not kept.
    // Folders ignore read-only on Windows (it never stops new files in
    // them), so their host mode is left alone.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(0222);
    } else if ((mode & S_IWUSR) == 0) {
        mode |= S_IWUSR | (0222 & ~CurrentUmask() & ((mode & 0044) >> 1));
    }
    if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    return CopyWithHandles(lpExistingFileName, lpNewFileName, bFailIfExists) ? TRUE : FALSE;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    const std::string from = HostPathForCall(lpExistingFileName);
    if (from.empty()) return FALSE;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) {
        SetLastErrorFromErrno(from);
        return FALSE;
    }
    if (!lpNewFileName) {
        // "Delete at the next restart" is asked for files still in use; the
        // host lets them go now, and their users keep them until they close.
        if (!(dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (S_ISDIR(st.st_mode) ? rmdir(from.c_str()) != 0 : unlink(from.c_str()) != 0) {
            SetLastErrorFromErrno(from);
            return FALSE;
        }
        return TRUE;
    }
    const std::string to = TargetHostPath(lpNewFileName, from);
    if (to.empty()) return FALSE;
    if (DeleteDenied(from)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat target;
    const bool targetExists = lstat(to.c_str(), &target) == 0 &&
                              !(target.st_dev == st.st_dev && target.st_ino == st.st_ino);
    if (targetExists) {
        if (!replace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(target.st_mode) || S_ISDIR(st.st_mode) || (target.st_mode & S_IWUSR) == 0 ||
            DeleteDenied(to)) {
            SetLastError(S_ISDIR(target.st_mode) || (target.st_mode & S_IWUSR) == 0 ? ERROR_ACCESS_DENIED
                                                                                    : ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    const bool ok =
        from == to || (targetExists ? rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to));
    if (ok) return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno == EXDEV) {
        // Another drive: files may be copied over when the caller allows it
        // (MoveFile always does); folders never.
        const bool allowCopy = (dwFlags & MOVEFILE_COPY_ALLOWED) != 0;
        if (!allowCopy || S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        if (!CopyWithHandles(lpExistingFileName, lpNewFileName, !replace)) return FALSE;
        if (unlink(from.c_str()) != 0) {
            SetLastErrorFromErrno(from);
            return FALSE;
        }
        return TRUE;
    }
    const DWORD err = ErrorFromErrno(errno, to);
    SetLastError(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
    return FALSE;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileA(LPCSTR lpFileName) {
    const std::string host = HostPathForCall(lpFileName);
    if (host.empty()) return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    // Folders go with RemoveDirectory; read-only files are kept, as Windows
    // keeps them; files open without delete sharing too.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (S_ISREG(st.st_mode) && DeleteDenied(host)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    const std::string host = HostPathForCall(lpPathName);
    if (host.empty()) return FALSE;
    if (mkdir(host.c_str(), 0777) != 0) {
        const int err = errno;
        SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : err == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                          : ErrorFromErrno(err, host));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
    const std::string host = HostPathForCall(lpPathName);
    if (host.empty()) return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(host.c_str()) != 0) {
        SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno, host));
        return FALSE;
    }
    return TRUE;
}
