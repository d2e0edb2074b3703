// The kernel objects behind file handles, and the pieces of the file API that
// the floor's other parts share: opening a host file with Windows access,
// sharing and creation rules, and the mapping of host errors.
#pragma once

#include <platform/files.h>

#include "kernel/handles.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_CANT_RESOLVE_FILENAME
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#endif

namespace platform::kernel {

// Anything ReadFile, WriteFile and FlushFileBuffers work on: disk files here,
// serial ports and pipes elsewhere in the floor. Each call sets the last
// error itself when it fails.
class TV_INTERNAL IoObject : public KernelObject {
public:
    virtual bool Read(void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) = 0;
    virtual bool Write(const void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) = 0;
    virtual bool Flush() { return true; }
    virtual DWORD FileType() const { return FILE_TYPE_UNKNOWN; }
};

// A host file opened through CreateFile, OpenFile or _lopen.
class TV_INTERNAL FileObject : public IoObject {
public:
    FileObject(int fd, DWORD access, std::string hostPath, bool deleteOnClose);
    ~FileObject() override;

    bool Read(void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) override;
    bool Write(const void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) override;
    bool Flush() override;
    DWORD FileType() const override;

    int fd() const { return fd_; }
    bool CanRead() const { return readable_; }
    bool CanWrite() const { return writable_; }
    const std::string& hostPath() const { return hostPath_; }

    // Byte-range locks of this handle, with Windows rules (filelock.cpp).
    bool Lock(ULONGLONG offset, ULONGLONG length, bool exclusive, bool wait);
    bool Unlock(ULONGLONG offset, ULONGLONG length);
    // False (with ERROR_LOCK_VIOLATION) when a lock forbids this handle to
    // read or write the range.
    bool RangeAccessible(ULONGLONG offset, ULONGLONG length, bool forWrite);

private:
    struct HeldLock {
        ULONGLONG offset;
        ULONGLONG length;
        bool exclusive;
    };

    int fd_;
    bool readable_;
    bool writable_;
    std::string hostPath_;
    bool deleteOnClose_;
    std::mutex lockMutex_;
    std::vector<HeldLock> locks_;
};

// Opens (or creates) `windowsPath` as CreateFile does; null with the last
// error set on failure. `existed` tells whether the file was there before.
TV_INTERNAL std::shared_ptr<FileObject> OpenFileObject(std::string_view windowsPath, DWORD access, DWORD share,
                                                       DWORD disposition, DWORD flagsAndAttributes,
                                                       bool* existed = nullptr);

// True when the host file at `hostPath` is open somewhere without
// FILE_SHARE_DELETE, so that it may be neither deleted nor renamed.
TV_INTERNAL bool DeleteDenied(const std::string& hostPath);

// A device that CreateFile hands to another part of the floor (COM1 ...).
// The opener returns null when `name` is not its device, or a handle
// (INVALID_HANDLE_VALUE with the last error set when opening failed).
using DeviceOpener = HANDLE (*)(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
TV_INTERNAL void RegisterDeviceOpener(DeviceOpener opener);

// Windows error for a failed host call on `hostPath`: ENOENT becomes
// ERROR_FILE_NOT_FOUND when the folder exists, ERROR_PATH_NOT_FOUND when not.
TV_INTERNAL DWORD ErrorFromErrno(int err, const std::string& hostPath);

// Sets the last error from errno for `hostPath`.
TV_INTERNAL void SetLastErrorFromErrno(const std::string& hostPath);

// False with ERROR_INVALID_NAME when a component holds characters that
// Windows does not allow in names ('*' and '?' only where `wildcardsInLast`).
TV_INTERNAL bool ValidWindowsName(std::string_view windowsPath, bool wildcardsInLast = false);

// The host path of a Windows path that CreateFile-style calls may use, or ""
// with the last error set (null or empty path, bad name, no such drive).
TV_INTERNAL std::string HostPathForCall(const char* windowsPath, bool wildcardsInLast = false);

// FILE_ATTRIBUTE_* of a host file from its status and name.
TV_INTERNAL DWORD AttributesOf(const struct stat& st, std::string_view name);

// FILETIME of a host time.
TV_INTERNAL FILETIME FileTimeFromTimespec(const struct timespec& ts);
TV_INTERNAL struct timespec TimespecFromFileTime(const FILETIME& ft);

// Creation time of a host file (by path, or by `fd` when the path is ""):
// its birth time where the file system keeps one, else its last write.
TV_INTERNAL FILETIME CreationTimeOf(int fd, const std::string& hostPath, const struct stat& st);

// Copies `text` into a caller's buffer of `size` characters with the
// Windows rule: the length without terminator when it fits, else the size
// needed including the terminator (and the buffer is left alone).
TV_INTERNAL DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size);

// The full Windows form of a path, as GetFullPathName gives it: made
// absolute from the current folder, "." and ".." folded, '/' turned into
// '\\', trailing dots and blanks of names dropped. No file is looked at.
TV_INTERNAL std::string FullWindowsPath(std::string_view path);

// The Windows folder of the running program.
TV_INTERNAL std::string ProgramDirectory();

// The first of `folders` (Windows paths) that holds `name`, as the full
// Windows path of the file, or "".
TV_INTERNAL std::string FindInFolders(std::string_view name, const std::vector<std::string>& folders);

// The folders OpenFile searches for a bare name, in its order.
TV_INTERNAL std::vector<std::string> OpenFileSearchFolders();

}  // namespace platform::kernel
