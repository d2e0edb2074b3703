/*
 * Runs file searches over a host folder under Windows naming rules. Starting a search splits the
 * path into folder and pattern, reads the whole folder, keeps and sorts the matches, and stores
 * finished records in an object behind a handle. The first record is returned at once; later calls
 * only step an index through the stored list and do not look at the disk again. The handle must be
 * closed to drop the list.
 */
#include <platform/kernel.h>

#include "kernel/fileobject.h"
#include "kernel/hostname.h"
#include "kernel/hostpath.h"
#include "kernel/wildcard.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

using namespace platform::kernel;

namespace {

// A search: the matching entries are listed when it starts, so that
// creating or deleting files while it runs cannot confuse it.
class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the record FindNextFileA hands out next; it stops at entries.size(), which means
    // the search is used up.
    std::size_t next = 0;
};

WIN32_FIND_DATAA MakeEntry(const std::string& name, const std::string& host, const struct stat& st) {
    WIN32_FIND_DATAA d;
    // The zero fill also supplies the terminator of cFileName, since at most MAX_PATH - 1
    // characters are copied, and leaves a folder's size at 0.
    std::memset(&d, 0, sizeof d);
    d.dwFileAttributes = AttributesOf(st, name);
    d.ftCreationTime = CreationTimeOf(-1, host, st);
    d.ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
    d.ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        const ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
        d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        d.nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    }
    // Names longer than MAX_PATH - 1 cannot be reported and are skipped by
    // the caller; short (8.3) names are not kept, as on volumes that have
    // them turned off, so cAlternateFileName stays empty.
    std::memcpy(d.cFileName, name.c_str(), std::min(name.size(), static_cast<std::size_t>(MAX_PATH - 1)));
    return d;
}

// Compares text only, so `host` must be spelt just as DriveRoot spells it. Letters for which it
// gives "" are passed over.
bool IsDriveRoot(const std::string& host) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = DriveRoot(letter);
        if (!root.empty() && root == host) return true;
    }
    return false;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Catching the empty name here also keeps text.back() below valid.
    if (lpFileName && *lpFileName == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!ValidWindowsName(lpFileName, true)) return INVALID_HANDLE_VALUE;
    const std::string_view text(lpFileName);
    // A pattern ending in a separator names the folder itself, which
    // Windows refuses to search.
    if (text.back() == '\\' || text.back() == '/') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::size_t sep = text.find_last_of("\\/:");
    const std::string pattern(sep == std::string_view::npos ? text : text.substr(sep + 1));
    std::string folderText;
    // The folder keeps its separator where that carries meaning: "C:\*.txt" gives "C:\" and
    // "C:*.txt" gives "C:", while "C:\DATA\*.txt" gives "C:\DATA". Cutting the first to "C:" would
    // name the drive's current folder instead of its root.
    if (sep == std::string_view::npos) {
        folderText = ".";
    } else if (text[sep] == ':' || sep == 0 || (sep == 2 && text[1] == ':')) {
        folderText = std::string(text.substr(0, sep + 1));
    } else {
        folderText = std::string(text.substr(0, sep));
    }
    const std::string folder = HostPath(folderText);
    struct stat folderStat;
    if (folder.empty() || stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    const bool wild = HasWildcard(pattern);
    const bool root = IsDriveRoot(folder);
    // A folder that cannot be opened leaves the list empty and so ends in ERROR_FILE_NOT_FOUND
    // below.
    if (DIR* d = opendir(folder.c_str())) {
        struct Found {
            std::string windowsName;
            std::string hostName;
        };
        std::vector<Found> found;
        while (dirent* e = readdir(d)) {
            const std::string host = e->d_name;
            // A drive's root has no "." and ".." entries on Windows.
            if (root && (host == "." || host == "..")) continue;
            // Matching and sorting use the Windows name, but the host name is kept beside it
            // because only that one opens the file.
            const std::string name = WindowsNameOf(host);
            if (name.size() >= MAX_PATH) continue;
            // A plain name is also looked up by walking the folder, so SameName decides what
            // counts as equal.
            const bool match = wild ? MatchWildcard(pattern, name) : SameName(pattern, name);
            if (match) found.push_back({name, host});
        }
        closedir(d);
        // Listed the way NTFS orders a folder: by name, case ignored.
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return NameLess(a.windowsName, b.windowsName); });
        for (const auto& f : found) {
            struct stat st;
            const std::string full = (folder == "/" ? folder : folder + "/") + f.hostName;
            // A link is described by its target; lstat steps in for one whose target is missing.
            // An entry deleted since the listing fails both and is left out.
            if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
            find->entries.push_back(MakeEntry(f.windowsName, full, st));
        }
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    HANDLE h = InsertHandle(find);
    if (!h) {
        SetLastError(ERROR_NO_MORE_FILES);
        return INVALID_HANDLE_VALUE;
    }
    // Clears whatever error the steps above may have left behind.
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto find = LookupHandleAs<FindObject>(hFindFile);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The end of the list is tested before the buffer, and a null buffer does not use up an entry.
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    // The lookup comes first so that a handle that does not yield a FindObject is refused and not
    // removed.
    if (!LookupHandleAs<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RemoveHandle(hFindFile);
    return TRUE;
}
