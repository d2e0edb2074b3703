/*
 * Carries out the Windows calls that read, write, position, resize and time-stamp an open file, on
 * top of host descriptors. A handle is first resolved to a shared object: transfers, flushing and
 * the type query accept an IoObject and hand over to its methods, while the position, size and
 * time calls need a FileObject and work on its descriptor. The file pointer is the descriptor's
 * own offset, so SetEndOfFile cuts the file wherever that offset stands. Failures of the host
 * calls become the last error through SetLastErrorFromErrno.
 */
#include <platform/kernel.h>

#include "kernel/fileobject.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::kernel;

namespace {

// Returns null with the last error set when the handle does not resolve to a FileObject, so
// callers simply return their failure value. The shared pointer keeps the object alive for the
// whole call.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
    auto file = LookupHandleAs<FileObject>(h);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The counterpart of FileOf for calls that need no more than an IoObject.
std::shared_ptr<IoObject> IoOf(HANDLE h) {
    auto io = LookupHandleAs<IoObject>(h);
    if (!io) SetLastError(ERROR_INVALID_HANDLE);
    return io;
}

// Moves the file pointer; false with the last error set.
bool Seek(FileObject& file, LONGLONG distance, DWORD method, LONGLONG* newPos) {
    LONGLONG base = 0;
    if (method == FILE_BEGIN) {
        base = 0;
    } else if (method == FILE_CURRENT) {
        // Seeking by 0 reports the offset without moving it. A descriptor that cannot seek gives
        // -1, which the check on base below picks up while errno is still fresh.
        base = lseek(file.fd(), 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        if (fstat(file.fd(), &st) != 0) {
            SetLastErrorFromErrno(file.hostPath());
            return false;
        }
        base = st.st_size;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (base < 0) {
        SetLastErrorFromErrno(file.hostPath());
        return false;
    }
    // Tested before the addition, because signed overflow is undefined. A negative distance needs
    // no such test: base is at least 0 here, so the sum cannot fall below the 64-bit range.
    if ((distance > 0 && base > INT64_MAX - distance)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const LONGLONG target = base + distance;
    // The file pointer has not moved yet, so a refused seek leaves it in place. A target beyond
    // the end of the file is not refused here.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (lseek(file.fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastErrorFromErrno(file.hostPath());
        return false;
    }
    *newPos = target;
    return true;
}

}  // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    // Cleared first, so that a bad handle also leaves a count of 0.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto io = IoOf(hFile);
    if (!io) return FALSE;
    return io->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped) ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto io = IoOf(hFile);
    if (!io) return FALSE;
    return io->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped) ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto io = IoOf(hFile);
    if (!io) return FALSE;
    return io->Flush() ? TRUE : FALSE;
}

DWORD GetFileType(HANDLE hFile) {
    auto io = LookupHandleAs<IoObject>(hFile);
    if (!io) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    // FILE_TYPE_UNKNOWN can also be a genuine answer; the cleared last error sets it apart from
    // the failure above.
    SetLastError(NO_ERROR);
    return io->FileType();
}

// With a high part, both halves form one signed 64-bit distance: high -1 and low -10 join to -10.
// The low half is made unsigned first, or its sign bits would overwrite the high half.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    auto file = FileOf(hFile);
    if (!file) return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value and the
    // result must fit in 32 bits.
    const LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : static_cast<LONGLONG>(lDistanceToMove);
    if (!lpDistanceToMoveHigh && dwMoveMethod <= FILE_END) {
        LONGLONG probe = 0;
        // Seek moves the pointer before the size of the result is known, so the old offset is kept
        // for going back.
        const off_t saved = lseek(file->fd(), 0, SEEK_CUR);
        if (!Seek(*file, distance, dwMoveMethod, &probe)) return INVALID_SET_FILE_POINTER;
        // From offset 4294967290, moving on by 10 gives 4294967300, which does not fit in 32 bits:
        // the pointer returns to 4294967290 and the call fails.
        if (probe > 0xffffffffll) {
            lseek(file->fd(), saved, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        // Offset 0xffffffff is valid but equals the failure value, so the last error is cleared to
        // tell them apart.
        if (static_cast<DWORD>(probe) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
        return static_cast<DWORD>(probe);
    }
    LONGLONG pos = 0;
    if (!Seek(*file, distance, dwMoveMethod, &pos)) return INVALID_SET_FILE_POINTER;
    // Offset 4294967300 is handed back as high 1 and low 4. The high part is overwritten only on
    // success.
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(pos) >> 32);
    // A low part of all ones is also a valid position: callers tell it from
    // a failure by the last error.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(pos & 0xffffffffll);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    LONGLONG pos = 0;
    // The full 64-bit result fits the output, so no range check or step back is needed as in
    // SetFilePointer.
    if (!Seek(*file, liDistanceToMove.QuadPart, dwMoveMethod, &pos)) return FALSE;
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    // Checked up front so that a handle without write access gets ERROR_ACCESS_DENIED, whatever
    // error the host would give.
    if (!file->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const off_t pos = lseek(file->fd(), 0, SEEK_CUR);
    // ftruncate also lengthens: an offset beyond the end extends the file with zero bytes. The
    // offset itself stays where it is.
    if (pos < 0 || ftruncate(file->fd(), pos) != 0) {
        SetLastErrorFromErrno(file->hostPath());
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd(), &st) != 0) {
        SetLastErrorFromErrno(file->hostPath());
        return FALSE;
    }
    // Anything but a regular file reports size 0. The output pointer may be null, and the call
    // still succeeds.
    if (lpFileSize) lpFileSize->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    const ULONGLONG v = static_cast<ULONGLONG>(size.QuadPart);
    // A size of 5368709120 bytes splits into high 1 and low 1073741824. A caller that passes no
    // high pointer sees only the low part.
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(v >> 32);
    // As with the file pointer, a low part of all ones needs the last error
    // to tell it from a failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(v & 0xffffffffu);
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd(), &st) != 0) {
        SetLastErrorFromErrno(file->hostPath());
        return FALSE;
    }
    // Each of the three outputs is optional.
    if (lpCreationTime) *lpCreationTime = CreationTimeOf(file->fd(), std::string(), st);
    if (lpLastAccessTime) *lpLastAccessTime = FileTimeFromTimespec(st.st_atim);
    if (lpLastWriteTime) *lpLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    if (!file->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The host keeps no settable creation time; a zero time, or all ones,
    // leaves a time as it is.
    auto pick = [](const FILETIME* ft) {
        struct timespec ts;
        const bool keep = !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
                          (ft->dwLowDateTime == 0xffffffffu && ft->dwHighDateTime == 0xffffffffu);
        if (keep) {
            ts.tv_sec = 0;
            // UTIME_OMIT makes futimens leave that time unchanged and ignore tv_sec.
            ts.tv_nsec = UTIME_OMIT;
        } else {
            ts = TimespecFromFileTime(*ft);
        }
        return ts;
    };
    // futimens fixes the order: access time first, then modification time.
    const struct timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
    if (futimens(file->fd(), times) != 0) {
        SetLastErrorFromErrno(file->hostPath());
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (fstat(file->fd(), &st) != 0) {
        SetLastErrorFromErrno(file->hostPath());
        return FALSE;
    }
    const std::string& host = file->hostPath();
    // Passes on the last path component: "/home/docs/.notes" gives ".notes". Without a slash, npos
    // + 1 wraps to 0 and the whole string is used.
    info->dwFileAttributes = AttributesOf(st, host.substr(host.find_last_of('/') + 1));
    // Looks up the handle and runs fstat again. If that fails, the attributes in info are already
    // overwritten.
    if (!GetFileTime(hFile, &info->ftCreationTime, &info->ftLastAccessTime, &info->ftLastWriteTime)) return FALSE;
    const ULONGLONG dev = static_cast<ULONGLONG>(st.st_dev);
    // The product wraps modulo 2^64 and its upper half is kept, so one device number always yields
    // the same serial number. Different devices may still share one.
    info->dwVolumeSerialNumber = static_cast<DWORD>((dev * 0x9E3779B97F4A7C15ull) >> 32);
    const ULONGLONG size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    // The inode number serves as the file index; with the volume serial number it lets callers
    // recognise two handles to the same file.
    const ULONGLONG ino = static_cast<ULONGLONG>(st.st_ino);
    info->nFileIndexHigh = static_cast<DWORD>(ino >> 32);
    info->nFileIndexLow = static_cast<DWORD>(ino & 0xffffffffu);
    return TRUE;
}
