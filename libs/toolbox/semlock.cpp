// The named file lock: a small profile-format file beside a shared data
// file names the owner that holds the lock.
#include "toolbox_internal.h"

#include <cstring>
#include <string>

namespace {

constexpr char kSectionLine[] = "[Locks]\r\n";
constexpr char kKey[] = "DataFile=";
// A longer name in the file is cut to this many characters before it is compared or handed back.
constexpr size_t kHolderChars = 127;  // the working buffer of 128 with its terminator

// TV_SemLock answers with one of these four; TV_SemUnLock shares kOther and kFailed with it and
// has the two codes below for its own outcomes, so 1 and 2 mean different things in the two calls.
constexpr int kTaken = 1, kHeld = 2, kOther = 3, kFailed = 4;
constexpr int kReleased = 1, kNobody = 2;

// The offsets index into text and are npos while the part is absent. WriteValue picks its way of
// editing from which of them are set, so they must belong to the text they stand beside.
struct LockText {
    std::string text;
    size_t bodyStart = std::string::npos;  // behind the section line
    size_t bodyEnd = std::string::npos;    // the next section or the end
    size_t valueStart = std::string::npos; // behind the key's "="
    size_t valueEnd = std::string::npos;   // the line end behind the value, or the end
};

class OpenLockFile {
public:
    // Sharing for reading alone makes a second open with write access fail while this handle
    // lives. Reading the holder and writing a new one therefore can't interleave between two
    // callers; the later one gets kFailed instead of waiting. A missing file is created empty.
    explicit OpenLockFile(LPCSTR name)
        : handle_(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenLockFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    OpenLockFile(const OpenLockFile&) = delete;
    OpenLockFile& operator=(const OpenLockFile&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }

    // The whole file: a lock file that grew beyond a few lines keeps what
    // follows when the value is rewritten.
    bool Read(LockText& lock) {
        lock = LockText{};
        if (SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got > 0) lock.text.append(chunk, got);
        Locate(lock);
        return true;
    }

    // Replaces the file's content; the number of bytes written.
    DWORD Rewrite(const std::string& text) {
        // Cutting the file at position 0 before writing keeps the tail of a longer old text from
        // surviving behind a shorter new one.
        if (SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
        if (!SetEndOfFile(handle_)) return 0;
        DWORD written = 0;
        if (!WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return 0;
        return written;
    }

private:
    // For "[Locks]\r\nDataFile=ANN\r\n" the body starts at 9, the value at 18 and ends at 21.
    // Section and key must match exactly, including case.
    static void Locate(LockText& lock) {
        const std::string& t = lock.text;
        size_t section = t.find(kSectionLine);
        if (section == std::string::npos) return;
        lock.bodyStart = section + std::strlen(kSectionLine);
        size_t next = t.find('[', lock.bodyStart);
        lock.bodyEnd = next == std::string::npos ? t.size() : next;
        size_t key = t.find(kKey, lock.bodyStart);
        // A key found behind the body belongs to another section and doesn't count.
        if (key == std::string::npos || key >= lock.bodyEnd) return;
        lock.valueStart = key + std::strlen(kKey);
        size_t end = t.find("\r\n", lock.valueStart);
        lock.valueEnd = end == std::string::npos ? t.size() : end;
    }

    HANDLE handle_;
};

// A missing key and an empty value both come back as an empty name, which the callers take as
// nobody holding the lock.
std::string Holder(const LockText& lock) {
    if (lock.valueStart == std::string::npos) return std::string();
    size_t p = lock.valueStart;
    while (p < lock.valueEnd && lock.text[p] == ' ') ++p;
    std::string name = lock.text.substr(p, lock.valueEnd - p);
    if (name.size() > kHolderChars) name.resize(kHolderChars);
    return name;
}

// Replaces the value, adds the key to an existing section, or appends section and key, in that
// order of preference. The new text holds at least the key, so a result of 0 can only mean a
// failed write.
DWORD WriteValue(OpenLockFile& file, const LockText& lock, const std::string& value) {
    std::string text;
    if (lock.valueStart != std::string::npos) {
        text = lock.text.substr(0, lock.valueStart) + value + lock.text.substr(lock.valueEnd);
    } else if (lock.bodyStart != std::string::npos) {
        text = lock.text.substr(0, lock.bodyEnd) + kKey + value + "\r\n" + lock.text.substr(lock.bodyEnd);
    } else {
        text = lock.text + kSectionLine + kKey + value;
    }
    return file.Rewrite(text);
}

// Cuts the name to fit and terminates it: "ANNA" into 4 bytes gives "ANN". A null buffer or size 0
// writes nothing.
void CopyHolder(LPSTR out, size_t size, const std::string& name) {
    if (!out || size == 0) return;
    size_t n = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

}  // namespace

int WINAPI TV_SemLock(LPCSTR lockFile, LPCSTR owner, LPSTR holder, int holderSize) {
    size_t size = holderSize <= 0 ? 0 : static_cast<size_t>(holderSize);
    if (size > kHolderChars + 1) size = kHolderChars + 1;
    // Emptied first, so that the early failures leave a terminated string.
    CopyHolder(holder, size, std::string());
    if (!lockFile || !owner) return kFailed;
    OpenLockFile file(lockFile);
    if (!file.Open()) return kFailed;
    LockText lock;
    if (!file.Read(lock)) return kFailed;
    std::string current = Holder(lock);
    CopyHolder(holder, size, current);
    // On success the holder buffer stays empty, since it shows who held the lock before this call.
    if (current.empty()) return WriteValue(file, lock, owner) ? kTaken : kFailed;
    return lstrcmpiA(current.c_str(), owner) == 0 ? kHeld : kOther;
}

// The last argument is not used: holder, when given, needs room for 128 bytes.
int WINAPI TV_SemUnLock(LPCSTR lockFile, LPCSTR owner, LPSTR holder, int) {
    CopyHolder(holder, kHolderChars + 1, std::string());
    if (!lockFile || !owner) return kFailed;
    OpenLockFile file(lockFile);
    if (!file.Open()) return kFailed;
    LockText lock;
    if (!file.Read(lock)) return kFailed;
    std::string current = Holder(lock);
    CopyHolder(holder, kHolderChars + 1, current);
    if (current.empty()) return kNobody;
    if (current.size() != std::strlen(owner) || lstrcmpiA(current.c_str(), owner) != 0) return kOther;
    // Releasing empties the value but keeps the file and the key, so the next lock just fills it
    // in again.
    return WriteValue(file, lock, std::string()) ? kReleased : kFailed;
}
