// The private-profile calls: where a profile file lies, reading it through a
// cache that can never be stale, and atomic locked rewrites.
#include <platform/kernel.h>

#include "kernel/hostpath.h"
#include "kernel/profileparse.h"
#include "kernel/sysprofile.h"

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::kernel::profile::Document;

namespace {

// A profile file is small; anything larger is not one, and is neither read
// nor rewritten (rewriting what could not be read would lose it).
constexpr off_t kMaxProfileBytes = 64 * 1024 * 1024;
constexpr std::size_t kCacheFiles = 16;

// The Windows path of a profile file name, "" for none.
std::string ProfileWindowsPath(LPCSTR fileName) {
    std::string name = fileName ? fileName : "WIN.INI";
    if (name.empty()) return {};
    if (name.find_first_of("\\/:") == std::string::npos)
        name = platform::kernel::WindowsDirectory() + "\\" + name;
    return name;
}

std::string ProfileHostPath(LPCSTR fileName) {
    const std::string name = ProfileWindowsPath(fileName);
    return name.empty() ? name : platform::kernel::HostPath(name);
}

DWORD ErrorFromErrno(int e) {
    switch (e) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EFBIG: return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        default: return ERROR_GEN_FAILURE;
    }
}

// What identifies one version of a file's contents.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;

    static Stamp Of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, st.st_mode, st.st_uid, st.st_gid};
    }
    bool SameVersion(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Reads a whole regular file. 0, or the errno of the failure (EISDIR for
// anything that is not a regular file, EFBIG for one too large).
int ReadWholeFile(const std::string& path, std::string& bytes, Stamp& stamp) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = EISDIR;
    else if (st.st_size > kMaxProfileBytes) err = EFBIG;
    if (err == 0) {
        stamp = Stamp::Of(st);
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        for (;;) {
            // The file may have grown since fstat(): what follows its size
            // is read aside, so that the text of a file that did not grow
            // (nearly every one) gets no larger copy.
            char more[512];
            const bool full = done == bytes.size();
            const ssize_t n = full ? read(fd, more, sizeof more) : read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno;
                break;
            }
            if (n == 0) break;
            if (full) bytes.append(more, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
            if (done > static_cast<std::size_t>(kMaxProfileBytes)) {
                err = EFBIG;
                break;
            }
        }
        bytes.resize(err ? 0 : done);
    }
    close(fd);
    return err;
}

// Parsed files, reused without reading them only while stat() shows the very
// version that was parsed. A file changed within the last second gets no
// stamp: a change in the same clock tick could leave size, inode and times
// alike. Its parse (and that of a file this process has just written) is
// reused only once the file's bytes, read again, are found to be the very
// bytes it was made from, which spares parsing them again.
struct CacheEntry {
    std::string path;
    Stamp stamp;
    bool stamped = false;
    std::shared_ptr<Document> doc;  // readers get it as const; a writer may take it (TakeKeptParse)
    std::uint64_t lastUse = 0;
};

std::mutex g_cacheMutex;
std::vector<CacheEntry> g_cache;
std::uint64_t g_useClock = 0;

bool OldEnoughToCache(const Stamp& stamp, const timespec& readStart) {
    const auto before = [&](const timespec& t) {
        return t.tv_sec < readStart.tv_sec - 1 || (t.tv_sec == readStart.tv_sec - 1 && t.tv_nsec < readStart.tv_nsec);
    };
    return before(stamp.mtime) && before(stamp.ctime);
}

void Forget(const std::string& path) {
    std::lock_guard lock(g_cacheMutex);
    std::erase_if(g_cache, [&](const CacheEntry& e) { return e.path == path; });
}

struct Loaded {
    std::shared_ptr<const Document> doc;
    bool exists = false;
};

void Keep(const std::string& path, const Stamp& stamp, bool stamped, std::shared_ptr<Document> doc) {
    std::lock_guard lock(g_cacheMutex);
    std::erase_if(g_cache, [&](const CacheEntry& e) { return e.path == path; });
    if (g_cache.size() >= kCacheFiles) {
        auto oldest = g_cache.begin();
        for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
            if (it->lastUse < oldest->lastUse) oldest = it;
        g_cache.erase(oldest);
    }
    g_cache.push_back({path, stamp, stamped, std::move(doc), ++g_useClock});
}

// The kept parse of `path` when it was made from these very bytes.
std::shared_ptr<Document> KeptParse(const std::string& path, std::string_view bytes) {
    std::lock_guard lock(g_cacheMutex);
    for (auto& e : g_cache) {
        if (e.path == path && e.doc->SameBytes(bytes)) {
            e.lastUse = ++g_useClock;
            return e.doc;
        }
    }
    return nullptr;
}

// A writer's copy of the kept parse of these very bytes of `path`: the kept
// document itself, taken out of the cache, when nothing else holds it (no
// reader can get it meanwhile, since readers copy it under the same lock),
// else a clone. `taken` tells which, with the entry's stamp for putting it
// back.
struct Editable {
    std::optional<Document> doc;
    bool taken = false;
    Stamp stamp;
    bool stamped = false;
};
Editable TakeKeptParse(const std::string& path, std::string_view bytes) {
    std::lock_guard lock(g_cacheMutex);
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
        if (it->path != path || !it->doc->SameBytes(bytes)) continue;
        Editable editable;
        if (it->doc.use_count() == 1) {
            editable.doc.emplace(std::move(*it->doc));
            editable.taken = true;
            editable.stamp = it->stamp;
            editable.stamped = it->stamped;
            g_cache.erase(it);
        } else {
            editable.doc.emplace(it->doc->Clone());
        }
        return editable;
    }
    return {};
}

// Reads the file at `path`, whose stat() is `st` (taken just now).
Loaded LoadStated(const std::string& path, const struct stat& st) {
    static const auto empty = std::make_shared<const Document>();
    const Stamp now = Stamp::Of(st);
    {
        std::lock_guard lock(g_cacheMutex);
        for (auto& e : g_cache) {
            if (e.path == path && e.stamped && e.stamp.SameVersion(now)) {
                e.lastUse = ++g_useClock;
                return {e.doc, true};
            }
        }
    }
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    std::string bytes;
    Stamp stamp;
    if (ReadWholeFile(path, bytes, stamp) != 0) return {empty, false};
    auto doc = KeptParse(path, bytes);
    const bool reused = doc != nullptr;
    if (!reused) doc = std::make_shared<Document>(Document::Take(std::move(bytes)));
    const bool stamped = OldEnoughToCache(stamp, readStart);
    if (stamped || !reused) Keep(path, stamp, stamped, doc);
    return {doc, true};
}

Loaded Load(const std::string& path) {
    static const auto empty = std::make_shared<const Document>();
    if (path.empty()) return {empty, false};
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Forget(path);
        return {empty, false};
    }
    return LoadStated(path, st);
}

// Counts the rewrites and cache flushes made in this process: a read batch
// keeps what it found only while no write has happened since.
std::atomic<std::uint64_t> g_writes{0};

// What one thread's read batch has checked: the file each name (as the
// caller spelled it) found, and the count of writes when it was found.
struct BatchHeld {
    std::string name;
    bool null = false;  // no name: WIN.INI
    std::uint64_t writes = 0;
    Loaded file;
};
struct ReadBatch {
    int depth = 0;
    std::vector<BatchHeld> held;
};
thread_local ReadBatch t_batch;

// The file a read call names. The name as spelled is tried first: where it
// exists the case-matching lookup would find that very path, so the one
// stat() both locates the file and checks the cached copy. Only a missing
// (or differently spelled) file pays for the folder walk.
Loaded LoadNamed(LPCSTR fileName) {
    // The name with a folder, as callers mostly give it, is taken without a
    // copy; the spelled path is the thread's kept answer (no allocation on
    // the way to a cached file).
    std::string bare;
    std::string_view name;
    if (fileName && *fileName && std::strpbrk(fileName, "\\/:")) {
        name = fileName;
    } else {
        bare = ProfileWindowsPath(fileName);
        if (bare.empty()) return Load({});
        name = bare;
    }
    const std::string& spelled = platform::kernel::SpelledHostPathRef(name);
    struct stat st;
    if (!spelled.empty() && stat(spelled.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return LoadStated(spelled, st);
    return Load(platform::kernel::HostPath(name));
}

// Whether two names are the same bytes, compared a word at a time: a batch
// compares the file name of each of its hundreds of reads.
bool SameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    if (n < 8) return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
    for (std::size_t at = 0; at < n; at += 8) {
        const std::size_t from = at + 8 <= n ? at : n - 8;  // the last word overlaps the one before
        if (word(a.data() + from) != word(b.data() + from)) return false;
    }
    return true;
}

// In a batch, a name is looked up and its file checked at the first read
// only; what that found answers until a write. The answer is the batch's own
// record (kept until the batch's next read), or `scratch` outside a batch,
// so that a read takes no copy of it.
const Loaded& LoadProfile(LPCSTR fileName, Loaded& scratch) {
    ReadBatch& batch = t_batch;
    if (batch.depth == 0) return scratch = LoadNamed(fileName);
    const std::string_view name = fileName ? fileName : "";
    const bool null = fileName == nullptr;
    const std::uint64_t writes = g_writes.load(std::memory_order_acquire);
    for (auto& held : batch.held) {
        if (held.null != null || !SameName(held.name, name)) continue;
        if (held.writes != writes) {
            held.writes = writes;
            held.file = LoadNamed(fileName);
        }
        return held.file;
    }
    batch.held.push_back({std::string(name), null, writes, LoadNamed(fileName)});
    return batch.held.back().file;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Holds an exclusive flock on a file's folder for the time of one rewrite.
// The lock is on the folder, not the file, because the file itself is
// replaced by every write; it also keeps no lock files beside the user's.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
            return;
        }
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = ErrorFromErrno(errno);
            break;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    DWORD Error() const { return error_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    DWORD error_ = ERROR_SUCCESS;
};

std::atomic<unsigned> g_tempCounter{0};

// Writes `bytes` as the new version of `path`: a temporary file in the same
// folder, flushed to disk, then renamed over the old one, so that a reader
// sees the old or the new file and never a mixture.
DWORD WriteNewVersion(const std::string& path, const std::string& folder, int folderFd, std::string_view bytes,
                       const Stamp* old) {
    const std::string base = path.substr(path.rfind('/') + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + base + ".~" + std::to_string(getpid()) + "-" + std::to_string(++g_tempCounter);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return ErrorFromErrno(errno);
    }
    if (fd < 0) return ERROR_CANNOT_MAKE;
    if (old) {
        // The new version keeps the old one's permissions and, where the
        // system allows it (root rewriting a user's file), its owner.
        (void)!fchown(fd, old->uid, old->gid);
        (void)!fchmod(fd, old->mode & 07777);
    }
    DWORD error = ERROR_SUCCESS;
    if (!WriteAll(fd, bytes) || fsync(fd) != 0) error = ErrorFromErrno(errno);
    if (close(fd) != 0 && error == ERROR_SUCCESS) error = ErrorFromErrno(errno);
    if (error == ERROR_SUCCESS && rename(temp.c_str(), path.c_str()) != 0) error = ErrorFromErrno(errno);
    if (error != ERROR_SUCCESS) {
        unlink(temp.c_str());
        return error;
    }
    fsync(folderFd);
    return ERROR_SUCCESS;
}

// Applies `edit` to the current contents of the profile file and writes the
// result, all under the folder's lock so that concurrent writers of the same
// file (in this process or another) each see the others' changes.
BOOL EditProfile(LPCSTR fileName, const std::function<void(Document&)>& edit) {
    // A file that exists as spelled is the one the case-matching lookup
    // would find, so one lstat() both locates it and tells a link.
    const std::string windows = ProfileWindowsPath(fileName);
    std::string path;
    struct stat lst;
    bool stated = false;
    if (!windows.empty()) {
        const std::string& spelled = platform::kernel::SpelledHostPathRef(windows);
        stated = !spelled.empty() && lstat(spelled.c_str(), &lst) == 0;
        path = stated ? spelled : platform::kernel::HostPath(windows);
    }
    if (path.empty()) {
        SetLastError(fileName && !*fileName ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // A symbolic link stays a link: its target is what gets rewritten.
    if ((stated || lstat(path.c_str(), &lst) == 0) && S_ISLNK(lst.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    FolderLock lock(folder);
    if (lock.Error() != ERROR_SUCCESS) {
        SetLastError(lock.Error());
        return FALSE;
    }
    std::string before;
    Stamp stamp;
    const int readError = ReadWholeFile(path, before, stamp);
    const bool exists = readError == 0;
    if (readError != 0 && readError != ENOENT) {
        SetLastError(ErrorFromErrno(readError));
        return FALSE;
    }
    // A file without any write permission is read-only, as the read-only
    // attribute is on Windows: not even root replaces it.
    if (exists && (access(path.c_str(), W_OK) != 0 || (stamp.mode & 0222) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Editable kept = TakeKeptParse(path, before);
    Document doc = kept.doc ? std::move(*kept.doc) : Document::Parse(before);  // `before` is compared below
    edit(doc);
    // The new bytes, made as the edited document takes them as its text (so
    // that its parse can be kept for the next read or write to find by its
    // bytes), or apart from it for lines that would parse otherwise.
    const bool committed = doc.Commit();
    std::string apart;
    if (!committed) apart = doc.Serialize();
    const std::string_view after = committed ? doc.Text() : std::string_view(apart);
    if (after == before && (exists || after.empty())) {
        // A kept parse taken for an edit that changed nothing goes back.
        if (kept.taken && committed) Keep(path, kept.stamp, kept.stamped, std::make_shared<Document>(std::move(doc)));
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    const DWORD error = WriteNewVersion(path, folder, lock.Fd(), after, exists ? &stamp : nullptr);
    if (error == ERROR_SUCCESS && committed)
        Keep(path, Stamp{}, false, std::make_shared<Document>(std::move(doc)));
    else
        Forget(path);
    g_writes.fetch_add(1, std::memory_order_acq_rel);
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Names that would not read back as themselves are refused: a key with '=',
// or starting with '[' or ';', would turn into another key, a section header
// or a comment, and a section name with ']' into another section.
bool ValidSection(LPCSTR name) {
    if (!name) return false;
    const std::string_view trimmed = platform::kernel::profile::Trim(name);
    return !trimmed.empty() && !HasLineBreak(trimmed) && trimmed.find(']') == std::string_view::npos;
}

bool ValidKey(LPCSTR name) {
    if (!name) return false;
    const std::string_view trimmed = platform::kernel::profile::Trim(name);
    return !trimmed.empty() && !HasLineBreak(trimmed) && trimmed.find('=') == std::string_view::npos &&
           trimmed[0] != '[' && trimmed[0] != ';';
}

DWORD CopyValue(std::string_view value, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (value.size() < size) {
        if (!value.empty()) std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = '\0';
        return static_cast<DWORD>(value.size());
    }
    if (size > 1) std::memcpy(buffer, value.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
}

// A list of zero-terminated strings closed by one more zero. When it does not
// fit, the first size - 2 characters are kept and two zeros end them.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& item : items) {
        list += item;
        list += '\0';
    }
    if (list.size() < size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty()) buffer[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

std::vector<std::string> SplitList(LPCSTR list) {
    std::vector<std::string> items;
    for (const char* p = list; *p; p += std::strlen(p) + 1) items.emplace_back(p);
    return items;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                              DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) return 0;
    Loaded scratch;
    const Loaded& file = LoadProfile(lpFileName, scratch);
    SetLastError(file.exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    // A list stops where the buffer is full: what it keeps is the same.
    if (!lpAppName) return CopyList(file.doc->SectionNames(nSize), lpReturnedString, nSize);
    if (!lpKeyName) return CopyList(file.doc->KeyNames(lpAppName, nSize), lpReturnedString, nSize);
    const auto found = file.doc->Find(lpAppName, lpKeyName);
    if (found.found && found.hasValue)
        return CopyValue(platform::kernel::profile::Unquote(found.value), lpReturnedString, nSize);
    SetLastError(ERROR_FILE_NOT_FOUND);
    std::string_view fallback = lpDefault ? lpDefault : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyValue(fallback, lpReturnedString, nSize);
}

UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    const UINT fallback = static_cast<UINT>(nDefault);
    if (!lpAppName || !lpKeyName) return fallback;
    Loaded scratch;
    const Loaded& file = LoadProfile(lpFileName, scratch);
    const auto found = file.doc->Find(lpAppName, lpKeyName);
    if (!found.found || !found.hasValue) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return fallback;
    }
    SetLastError(ERROR_SUCCESS);
    const std::string_view text = platform::kernel::profile::Unquote(found.value);
    return text.empty() ? fallback : platform::kernel::profile::ParseProfileInt(text);
}

DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) return 0;
    if (!lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CopyList({}, lpReturnedString, nSize);
    }
    Loaded scratch;
    const Loaded& file = LoadProfile(lpFileName, scratch);
    SetLastError(file.exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return CopyList(file.doc->SectionEntries(lpAppName), lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName) {
        // All three null asks to flush the cache. Every write already went to
        // the disk, so there is nothing to do, and the answer is FALSE as
        // documented for a flush.
        if (!lpKeyName && !lpString) {
            Forget(ProfileHostPath(lpFileName));
            g_writes.fetch_add(1, std::memory_order_acq_rel);
        }
        SetLastError(lpKeyName || lpString ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
        return FALSE;
    }
    if (!ValidSection(lpAppName) || (lpKeyName && !ValidKey(lpKeyName))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return EditProfile(lpFileName, [&](Document& doc) {
        if (!lpKeyName) doc.DeleteSection(lpAppName);
        else if (!lpString) doc.DeleteKey(lpAppName, lpKeyName);
        else doc.SetValue(lpAppName, lpKeyName, lpString);
    });
}

BOOL platform::kernel::WritePrivateProfileKeys(LPCSTR section, std::span<const std::pair<LPCSTR, LPCSTR>> keys,
                                               LPCSTR fileName) {
    bool valid = ValidSection(section);
    for (const auto& key : keys) valid = valid && ValidKey(key.first);
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return EditProfile(fileName, [&](Document& doc) {
        for (const auto& [key, value] : keys) {
            if (value) doc.SetValue(section, key, value);
            else doc.DeleteKey(section, key);
        }
    });
}

BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!ValidSection(lpAppName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<std::string> entries = lpString ? SplitList(lpString) : std::vector<std::string>{};
    for (const auto& entry : entries) {
        // An entry that is a section header would end the section early.
        if (platform::kernel::profile::Trim(entry).starts_with('[')) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    return EditProfile(lpFileName, [&](Document& doc) {
        if (!lpString) doc.DeleteSection(lpAppName);
        else doc.ReplaceSection(lpAppName, entries);
    });
}

platform::kernel::ProfileReadBatch::ProfileReadBatch() { ++t_batch.depth; }

platform::kernel::ProfileReadBatch::~ProfileReadBatch() {
    if (--t_batch.depth == 0) t_batch.held.clear();
}

namespace {
platform::kernel::SystemProfileProvider g_systemProvider = nullptr;
}  // namespace

void platform::kernel::SetSystemProfileProvider(SystemProfileProvider provider) { g_systemProvider = provider; }

DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
    std::string value;
    if (g_systemProvider && lpAppName && lpKeyName && g_systemProvider(lpAppName, lpKeyName, value)) {
        if (!lpReturnedString || nSize == 0) return 0;
        DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), nSize - 1));
        std::memcpy(lpReturnedString, value.data(), n);
        lpReturnedString[n] = '\0';
        return n;
    }
    return GetPrivateProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, nullptr);
}

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileInt(lpAppName, lpKeyName, nDefault, nullptr);
}

DWORD GetProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize) {
    return GetPrivateProfileSection(lpAppName, lpReturnedString, nSize, nullptr);
}

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WritePrivateProfileString(lpAppName, lpKeyName, lpString, nullptr);
}

BOOL WriteProfileSection(LPCSTR lpAppName, LPCSTR lpString) {
    return WritePrivateProfileSection(lpAppName, lpString, nullptr);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
    return GetPrivateProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    return GetPrivateProfileInt(lpAppName, lpKeyName, nDefault, lpFileName);
}

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    return GetPrivateProfileSection(lpAppName, lpReturnedString, nSize, lpFileName);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
    return GetPrivateProfileSectionNames(lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    return WritePrivateProfileString(lpAppName, lpKeyName, lpString, lpFileName);
}

BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
    return WritePrivateProfileSection(lpAppName, lpString, lpFileName);
}

DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
    return GetProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize);
}

UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetProfileInt(lpAppName, lpKeyName, nDefault);
}

DWORD GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize) {
    return GetProfileSection(lpAppName, lpReturnedString, nSize);
}

BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WriteProfileString(lpAppName, lpKeyName, lpString);
}

BOOL WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString) { return WriteProfileSection(lpAppName, lpString); }
