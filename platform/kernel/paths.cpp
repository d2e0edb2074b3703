/*
 * Answers the Windows path, folder and drive calls from the Linux file system. Names are made full
 * by folding text, turned into host paths with HostPath to reach the disk, and turned back with
 * WindowsPath for the caller; CopyOut then hands most results over. The current folder is the real
 * one of the process, read afresh when needed, so it is shared by the whole program. The one piece
 * of state kept here is the last folder of each drive, under a lock, which SetCurrentDirectoryA
 * records and _chdrive reads.
 */
#include <platform/kernel.h>

#include "kernel/fileobject.h"
#include "kernel/hostpath.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view p) {
    // isalpha is undefined for negative values, hence the cast for characters above 127.
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Falls back to the root of the host, then to "Z:\", so the result is not empty; callers take its
// first character as the drive letter without checking.
std::string CurrentWindowsDirectory() {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    std::string win = WindowsPath(ec ? std::string("/") : cwd.string());
    return win.empty() ? std::string("Z:\\") : win;
}

// Splits at either separator and drops empty parts, so doubled separators vanish. "A\\B. \..\C"
// gives A, B, "..", C: the trailing blank and dot of "B. " go, while "." and ".." are kept for the
// caller to fold. A part of three dots is trimmed away to nothing.
std::vector<std::string> Components(std::string_view p) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (cur != "." && cur != "..") {
            // Windows drops trailing dots and blanks from names.
            while (!cur.empty() && (cur.back() == '.' || cur.back() == ' ')) cur.pop_back();
        }
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (char c : p) {
        if (IsSeparator(c)) {
            flush();
        } else {
            cur.push_back(c);
        }
    }
    // The last part has no separator after it to flush it.
    flush();
    return out;
}

std::string HostDirOf(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string JoinWindows(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    // A folder ending in a colon gets no backslash: "C:" and "X" give "C:X", which stays relative
    // to that drive's folder, where "C:\X" would mean its root.
    return IsSeparator(folder.back()) || folder.back() == ':' ? folder + std::string(name)
                                                              : folder + "\\" + std::string(name);
}

}  // namespace

// Works on text alone and does not ask whether the file exists. With "C:\A\B" current, "..\X.TXT"
// becomes the list A, B, "..", X.TXT and folds to "C:\A\X.TXT".
std::string FullWindowsPath(std::string_view in) {
    std::string prefix;  // "C:" or "\\server\share"
    std::string_view rest;
    std::vector<std::string> parts;
    // Server and share go into the prefix, out of reach of "..": "\\srv\share\..\x" gives
    // "\\srv\share\x".
    if (in.size() >= 2 && IsSeparator(in[0]) && IsSeparator(in[1])) {
        auto all = Components(in);
        prefix = "\\";
        for (std::size_t i = 0; i < all.size() && i < 2; ++i) prefix += "\\" + all[i];
        for (std::size_t i = 2; i < all.size(); ++i) parts.push_back(all[i]);
    } else {
        const std::string cwd = CurrentWindowsDirectory();
        if (HasDrive(in)) {
            prefix = std::string{Upper(in[0]), ':'};
            rest = in.substr(2);
            // A drive without a separator is relative to the current folder if that is on the same
            // drive, else to the drive's root: "C:X" is "C:\A\X" while "C:\A" is current, but
            // "C:\X" while "D:\A" is.
            if (rest.empty() || !IsSeparator(rest[0])) {
                if (Upper(cwd[0]) == prefix[0]) parts = Components(std::string_view(cwd).substr(2));
            }
        } else {
            prefix = cwd.substr(0, 2);
            rest = in;
            // A leading separator keeps the current drive but drops its folders: "\X" with "C:\A"
            // current gives "C:\X".
            if (rest.empty() || !IsSeparator(rest[0])) parts = Components(std::string_view(cwd).substr(2));
        }
    }
    std::vector<std::string> stack;
    for (auto& p : parts) stack.push_back(p);
    std::vector<std::string> more = Components(rest);
    // Folding starts over the whole list so that ".." may climb out of the
    // current folder, but never above the root.
    std::vector<std::string> all = stack;
    all.insert(all.end(), more.begin(), more.end());
    stack.clear();
    for (auto& p : all) {
        if (p == ".") continue;
        if (p == "..") {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        stack.push_back(p);
    }
    std::string out = prefix;
    for (const auto& p : stack) out += "\\" + p;
    // A bare root needs its backslash, "C:\" and not "C:"; elsewhere a closing separator is kept
    // if the caller wrote one.
    if (stack.empty() || (!in.empty() && IsSeparator(in.back()))) out += "\\";
    return out;
}

std::string ProgramDirectory() {
    char buf[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CurrentWindowsDirectory();
    buf[n] = '\0';
    return WindowsPath(HostDirOf(buf));
}

// The first folder holding the name wins, so the order of the list matters; directories of that
// name are passed over. The answer is built from the host path that was found, not from the name
// asked for. An empty result means nothing was found, and callers set the last error themselves.
std::string FindInFolders(std::string_view name, const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        const std::string candidate = JoinWindows(folder, name);
        const std::string host = HostPath(candidate);
        struct stat st;
        if (!host.empty() && stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            return WindowsPath(host);
        }
    }
    return {};
}

// The order is the search order: program, current folder, system, Windows, PATH. Asking for the
// system folder also has GetSystemDirectoryA make it on the host.
std::vector<std::string> OpenFileSearchFolders() {
    std::vector<std::string> folders = {ProgramDirectory(), CurrentWindowsDirectory()};
    char system[MAX_PATH];
    // A result of MAX_PATH or more would be a size needed, with the buffer not filled.
    if (GetSystemDirectoryA(system, MAX_PATH) < MAX_PATH) folders.push_back(system);
    folders.push_back(WindowsDirectory());
    if (const char* path = std::getenv("PATH")) {
        std::string entry;
        for (const char* p = path;; ++p) {
            // The terminator is handled like a colon so that the last entry is added too.
            if (*p == ':' || *p == '\0') {
                // Entries that are not absolute host paths are skipped.
                if (!entry.empty() && entry[0] == '/') folders.push_back(WindowsPath(entry));
                entry.clear();
                if (*p == '\0') break;
            } else {
                entry.push_back(*p);
            }
        }
    }
    return folders;
}

}  // namespace platform::kernel

using namespace platform::kernel;

namespace {

// Gives the drive letter in upper case, or nothing if the text is more than a root: "c:" and "c:\"
// give "C", "c:\X" gives nothing. Null stands for the current drive.
std::string DriveOfRoot(LPCSTR root) {
    if (!root) return CurrentWindowsDirectory().substr(0, 1);
    const std::string_view r(root);
    if (HasDrive(r) && (r.size() == 2 || (r.size() == 3 && IsSeparator(r[2])))) return std::string(1, Upper(r[0]));
    return {};
}

// Null stands for the current folder. If HostPathForCall yields nothing, no error is set here; it
// is left to that call.
bool StatFs(LPCSTR path, struct statvfs* vfs) {
    std::string host;
    if (!path) {
        host = ".";
    } else {
        host = HostPathForCall(path);
        if (host.empty()) return false;
    }
    if (statvfs(host.c_str(), vfs) != 0) {
        // A missing last part and a missing folder on the way both count as path not found, since
        // a folder is what was asked for.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, host));
        return false;
    }
    return true;
}

}  // namespace

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::string full = FullWindowsPath(lpFileName);
    const DWORD n = CopyOut(full, lpBuffer, nBufferLength);
    // A result below the buffer size means the text was copied; otherwise the buffer holds no path
    // to point into.
    if (n < nBufferLength && lpBuffer && lpFilePart) {
        // For "C:\A\X.TXT" the last backslash is at 4 and the file part starts at 5. "C:\A\" has
        // nothing after it, so the file part is null.
        const std::size_t sep = full.find_last_of('\\');
        *lpFilePart = sep + 1 < full.size() ? lpBuffer + sep + 1 : nullptr;
    }
    return n;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only as an absolute path. Trailing slashes are cut here and one backslash is
    // added below, so "/tmp" and "/tmp/" give the same answer.
    std::string host = tmp && *tmp == '/' ? tmp : "/tmp";
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::string win = WindowsPath(host);
    if (win.empty()) win = WindowsDirectory();
    if (win.back() != '\\') win += "\\";
    return CopyOut(win, lpBuffer, nBufferLength);
}

// With a number given, only the name is built and the disk is not touched. With zero, a free
// number is sought and an empty file is left behind to hold the name. The output buffer has no
// size argument and must hold MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder(lpPathName);
    // With MAX_PATH at 260 the longest folder is 246; a separator, 3 prefix characters, 4 hex
    // digits, ".TMP" and the terminator bring it to 259.
    if (folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (!folder.empty() && !IsSeparator(folder.back())) folder += "\\";
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    auto nameFor = [&](UINT number) {
        char hex[8];
        // The mask limits the number to four digits, which hex[8] holds with room to spare.
        std::snprintf(hex, sizeof hex, "%X", number & 0xffffu);
        return folder + prefix + hex + ".TMP";
    };
    if (uUnique != 0) {
        const std::string name = nameFor(uUnique);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique;
    }
    const std::string hostFolder = HostPathForCall(folder.empty() ? "." : folder.c_str());
    struct stat st;
    if (hostFolder.empty() || stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Time and process id only spread the starting points of programs running together; it is
    // O_EXCL below that makes the name unique.
    UINT number = static_cast<UINT>((now.tv_nsec / 1000) ^ (now.tv_sec * 1000) ^ getpid()) & 0xffffu;
    for (UINT tries = 0; tries < 0xffffu; ++tries) {
        // Zero is skipped because returning it would mean failure. The tries thus cover 1 to
        // 0xFFFF once each, wherever they start.
        if (number == 0) number = 1;
        const std::string name = nameFor(number);
        const std::string host = HostPath(name);
        // Only its owner may read or write a temporary file.
        const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a name already taken is worth another try; a fault such as a folder without write
        // permission would meet the next number too.
        if (errno != EEXIST) {
            SetLastErrorFromErrno(host);
            return 0;
        }
        number = (number + 1) & 0xffffu;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// Gives the name back exactly as passed, neither made full nor respelt, but only if stat can reach
// it.
static DWORD SameNameIfExists(LPCSTR in, LPSTR out, DWORD size) {
    const std::string host = HostPathForCall(in);
    if (host.empty()) return 0;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host);
        return 0;
    }
    return CopyOut(in, out, size);
}

// No short (8.3) names are kept, so a name's short and long forms are the
// name itself, as on volumes with short names turned off.
DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    return SameNameIfExists(lpszLongPath, lpszShortPath, cchBuffer);
}

DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
    return SameNameIfExists(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyOut(CurrentWindowsDirectory(), lpBuffer, nBufferLength);
}

namespace {

// The folder last current on each drive, for _chdrive.
struct DriveFolders {
    std::mutex lock;
    // Indexed by letter, A at 0. An empty entry means no folder has been recorded for that drive
    // yet.
    std::string folder[26];
};

DriveFolders& LastFolders() {
    // Allocated once and not destroyed, so the lock stays usable while other static objects are
    // torn down at exit.
    static auto* folders = new DriveFolders;
    return *folders;
}

void RememberCurrentFolder() {
    const std::string win = CurrentWindowsDirectory();
    DriveFolders& f = LastFolders();
    std::lock_guard<std::mutex> guard(f.lock);
    // Needs a drive letter from A to Z in front, or the index leaves the array.
    f.folder[Upper(win[0]) - 'A'] = win;
}

}  // namespace

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
    const std::string host = HostPathForCall(lpPathName);
    if (host.empty()) return FALSE;
    struct stat st;
    // A plain file is caught here to report ERROR_DIRECTORY. If stat fails, chdir below is left to
    // fail and give the reason.
    if (stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // Recorded before the move so that the drive being left keeps its folder, even if that was set
    // by a direct chdir; the call after the move records the new one.
    RememberCurrentFolder();
    if (chdir(host.c_str()) != 0) {
        SetLastErrorFromErrno(host);
        return FALSE;
    }
    RememberCurrentFolder();
    return TRUE;
}

// Counts from 1, so C is 3.
int _getdrive(void) { return Upper(CurrentWindowsDirectory()[0]) - 'A' + 1; }

// Moves to the folder last current on the drive. From "C:\A", going to drive 4 and then back to 3
// ends in "C:\A" again. Failure is told through errno and -1, as for a C runtime call.
int _chdrive(int drive) {
    if (drive < 1 || drive > 26 || DriveRoot(static_cast<char>('A' + drive - 1)).empty()) {
        errno = EACCES;
        return -1;
    }
    RememberCurrentFolder();
    std::string target;
    {
        // The block ends the lock before SetCurrentDirectoryA, which takes the same mutex through
        // RememberCurrentFolder and would otherwise deadlock.
        DriveFolders& f = LastFolders();
        std::lock_guard<std::mutex> guard(f.lock);
        target = f.folder[drive - 1];
    }
    if (target.empty()) target = std::string{static_cast<char>('A' + drive - 1), ':', '\\'};
    // A remembered folder that has gone since gives way to the root.
    if (!SetCurrentDirectoryA(target.c_str())) {
        target = std::string{static_cast<char>('A' + drive - 1), ':', '\\'};
        if (!SetCurrentDirectoryA(target.c_str())) {
            errno = EACCES;
            return -1;
        }
    }
    return 0;
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOut(WindowsDirectory(), lpBuffer, uSize); }

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    const std::string windows = WindowsDirectory();
    const std::string system = windows + "\\SYSTEM32";
    // Asks for the folder on the host with each call, whether or not the caller's buffer is large
    // enough.
    MakeOwnFolders(HostPath(windows) + "/SYSTEM32");
    return CopyOut(system, lpBuffer, uSize);
}

DWORD SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                  LPSTR* lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name(lpFileName);
    const std::size_t sep = name.find_last_of("\\/:");
    const std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
    // Only the last part is checked for a dot: "A.B\REPORT" with ".TXT" becomes "A.B\REPORT.TXT",
    // while "REPORT.DOC" stays as it is.
    if (lpExtension && base.find('.') == std::string::npos) name += lpExtension;
    std::string found;
    if (sep != std::string::npos) {
        // A name with a folder ignores lpPath. The single empty folder makes JoinWindows return
        // the full name unchanged, so just that one place is tried.
        found = FindInFolders(FullWindowsPath(name), {std::string()});
    } else {
        std::vector<std::string> folders;
        // Null means the usual search folders; an empty string means no folders, so nothing is
        // found.
        if (lpPath) {
            std::string entry;
            for (const char* p = lpPath;; ++p) {
                if (*p == ';' || *p == '\0') {
                    if (!entry.empty()) folders.push_back(entry);
                    entry.clear();
                    if (!*p) break;
                } else {
                    entry.push_back(*p);
                }
            }
        } else {
            folders = OpenFileSearchFolders();
        }
        found = FindInFolders(name, folders);
    }
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const DWORD n = CopyOut(found, lpBuffer, nBufferLength);
    if (n < nBufferLength && lpFilePart) *lpFilePart = lpBuffer + found.find_last_of('\\') + 1;
    return n;
}

// Goes by the drive mapping alone: a mapped drive is reported as fixed whatever kind of device the
// host has there.
UINT GetDriveTypeA(LPCSTR lpRootPathName) {
    const std::string drive = DriveOfRoot(lpRootPathName);
    if (drive.empty() || DriveRoot(drive[0]).empty()) return DRIVE_NO_ROOT_DIR;
    return DRIVE_FIXED;
}

DWORD GetLogicalDrives(void) {
    DWORD mask = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 is A, so C and Z together give 0x2000004.
        if (!DriveRoot(letter).empty()) mask |= 1u << (letter - 'A');
    }
    return mask;
}

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string all;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // A list of characters keeps the inner terminator, which a literal would lose: a drive
        // takes 4 bytes.
        if (!DriveRoot(letter).empty()) all += std::string{letter, ':', '\\', '\0'};
    }
    // One more terminator ends the list. Two drives need 9 bytes; success returns 8, without that
    // last one, and a short buffer returns 9.
    const DWORD needed = static_cast<DWORD>(all.size()) + 1;
    if (!lpBuffer || nBufferLength < needed) return needed;
    std::memcpy(lpBuffer, all.data(), all.size());
    lpBuffer[all.size()] = '\0';
    return needed - 1;
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
    struct statvfs vfs;
    if (!StatFs(lpRootPathName, &vfs)) return FALSE;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
    const ULONGLONG block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // Sectors are fixed at 512 bytes, so a 4096-byte block is a cluster of 8. A block under 512
    // counts as one sector and the totals below are rescaled to match.
    const DWORD sectorsPerCluster = static_cast<DWORD>(block >= 512 ? block / 512 : 1);
    const ULONGLONG cluster = static_cast<ULONGLONG>(sectorsPerCluster) * 512;
    // Counts too large for 32 bits stop at the maximum instead of wrapping to a small number.
    auto clamp = [](ULONGLONG v) { return static_cast<DWORD>(v > 0xffffffffull ? 0xffffffffull : v); };
    if (lpSectorsPerCluster) *lpSectorsPerCluster = sectorsPerCluster;
    if (lpBytesPerSector) *lpBytesPerSector = 512;
    if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = clamp(vfs.f_bavail * block / cluster);
    if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = clamp(vfs.f_blocks * block / cluster);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    struct statvfs vfs;
    if (!StatFs(lpDirectoryName, &vfs)) return FALSE;
    const ULONGLONG block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users, while f_bfree below includes them,
    // so the two free figures may differ.
    if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = vfs.f_bavail * block;
    if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = vfs.f_blocks * block;
    if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = vfs.f_bfree * block;
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
    const std::string drive = DriveOfRoot(lpRootPathName);
    const std::string root = drive.empty() ? std::string() : DriveRoot(drive[0]);
    struct stat st;
    if (root.empty() || stat(root.c_str(), &st) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string volume, fileSystem = "NTFS";
    // Both buffers are checked before either is written, so a failure leaves the outputs
    // untouched. The file system name needs 5 bytes with its terminator.
    if ((lpVolumeNameBuffer && nVolumeNameSize < volume.size() + 1) ||
        (lpFileSystemNameBuffer && nFileSystemNameSize < fileSystem.size() + 1)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (lpVolumeNameBuffer) std::memcpy(lpVolumeNameBuffer, volume.c_str(), volume.size() + 1);
    if (lpFileSystemNameBuffer) std::memcpy(lpFileSystemNameBuffer, fileSystem.c_str(), fileSystem.size() + 1);
    if (lpVolumeSerialNumber) {
        // The serial number is the top half of a product of the device number, so it repeats for
        // the same device number, and drives on one host device share it.
        const ULONGLONG dev = static_cast<ULONGLONG>(st.st_dev);
        *lpVolumeSerialNumber = static_cast<DWORD>((dev * 0x9E3779B97F4A7C15ull) >> 32);
    }
    if (lpMaximumComponentLength) *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags) *lpFileSystemFlags = FILE_CASE_PRESERVED_NAMES;
    return TRUE;
}
