// The SNA core stand-in: ordinal 20 takes the SNA layer's reports, ordinal
// 21 its PIU traces. Each is recorded (in memory, and as a line in the file
// that TVSNACORE.INI names, for a test in another process); a BIND check is
// answered with the set refusal and a request for terminal data from a
// queue the test fills.
#include "tvsnacoresim.h"

#include <deque>
#include <mutex>

namespace {

// Records what two exported calls receive and answers a few of the report codes. SNACoreReport and
// SNACoreTrace each build one Call under the lock of the single Core and hand it to Record, which
// appends a line to the configured file and keeps the call in memory. The functions in
// tvsnacoresim work on that same Core: a test queues data or sets a refusal before the call that
// is to use it, and fetches the calls afterwards. The INI file is read on first need, not at load.
constexpr char kIni[] = "TVSNACORE.INI";
constexpr std::size_t kMaxBytes = 8192;
constexpr int kFmd = 23072, kGetData = 23093, kBindCheck = 23191;

struct Core {
    std::mutex lock;
    std::vector<tvsnacoresim::Call> calls;
    std::deque<std::pair<std::vector<std::uint8_t>, int>> queue;
    int refusal = 0;
    bool fileRead = false;
    char file[MAX_PATH] = {};
};

// The object is never deleted, so its mutex and containers stay usable while static objects are
// being destroyed.
Core& C() {
    static Core* c = new Core;
    return *c;
}

// The caller holds the lock. The file counts once until Reset clears fileRead, so a changed INI is
// not noticed before that.
void ReadIni(Core& c) {
    if (c.fileRead) return;
    c.fileRead = true;
    GetPrivateProfileStringA("Record", "File", "", c.file, sizeof c.file, kIni);
    if (c.file[0] == '\0') {
        // With no record file named, c.file serves as the buffer for the number and is emptied
        // again, because a non-empty c.file is what tells Record to write.
        GetPrivateProfileStringA("Core", "Refusal", "0", c.file, sizeof c.file, kIni);
        c.refusal = static_cast<int>(std::strtol(c.file, nullptr, 10));
        c.file[0] = '\0';
        return;
    }
    char refusal[16];
    GetPrivateProfileStringA("Core", "Refusal", "0", refusal, sizeof refusal, kIni);
    c.refusal = static_cast<int>(std::strtol(refusal, nullptr, 10));
}

void Record(Core& c, tvsnacoresim::Call call) {
    ReadIni(c);
    if (c.file[0]) {
        const std::string line = tvsnacoresim::Line(call) + "\n";
        // Opened and closed for each call, with sharing allowed, so another process can read the
        // lines while this one still runs.
        HANDLE f = CreateFileA(c.file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            SetFilePointer(f, 0, nullptr, FILE_END);
            DWORD wrote = 0;
            WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
            CloseHandle(f);
        }
    }
    // Memory stops growing at 200000 calls; the record file goes on receiving lines after that.
    if (c.calls.size() < 200000) c.calls.push_back(std::move(call));
}

// A null address gives no bytes, and a long block is cut to kMaxBytes while the call keeps the
// stated length: a trace of 9000 bytes has c = 9000 but 8192 bytes copied.
std::vector<std::uint8_t> Copy(ULONG_PTR at, std::size_t n) {
    if (!at) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(at);
    return std::vector<std::uint8_t>(p, p + std::min(n, kMaxBytes));
}

}  // namespace

TV_EXTERN_C TVAPI_EXPORT int SNACoreReport(DWORD code, DWORD session, DWORD a, DWORD b, DWORD c, ULONG_PTR d,
                                           ULONG_PTR data) {
    Core& core = C();
    // Held until Record is done, so the file's lines and the vector have the same order.
    std::lock_guard g(core.lock);
    tvsnacoresim::Call call;
    call.code = static_cast<int>(code);
    call.session = session;
    call.a = a;
    call.b = b;
    call.c = c;
    int result = 0;
    if (call.code == kFmd || call.code == kBindCheck) call.bytes = Copy(d, c);
    if (call.code == kBindCheck) {
        ReadIni(core);
        result = core.refusal;
    }
    // Without both pointers the queue is left alone and the answer is 0.
    if (call.code == kGetData && d && data) {
        std::vector<std::uint8_t> ru;
        int position = 3;
        if (!core.queue.empty()) {
            ru = std::move(core.queue.front().first);
            position = core.queue.front().second;
            core.queue.pop_front();
        }
        // The SNA layer's RU area holds 258 bytes.
        if (ru.size() > 258) ru.resize(258);
        std::memcpy(reinterpret_cast<void*>(d), ru.data(), ru.size());
        const WORD n = static_cast<WORD>(ru.size());
        std::memcpy(reinterpret_cast<void*>(data), &n, 2);
        call.bytes = ru;
        // The record shows what was handed out: the position replaces the a the caller passed.
        call.a = static_cast<DWORD>(position);
        result = position;
    }
    Record(core, std::move(call));
    return result;
}

TV_EXTERN_C TVAPI_EXPORT int SNACoreTrace(DWORD code, DWORD session, DWORD, DWORD, DWORD length, const void* record) {
    Core& core = C();
    std::lock_guard g(core.lock);
    tvsnacoresim::Call call;
    call.trace = true;
    call.code = static_cast<int>(code);
    call.session = session;
    call.c = length;
    call.bytes = Copy(reinterpret_cast<ULONG_PTR>(record), length);
    Record(core, std::move(call));
    return 0;
}

TV_MODULE_ORDINALS({20, "SNACoreReport"}, {21, "SNACoreTrace"});

namespace tvsnacoresim {

void Reset() {
    Core& c = C();
    std::lock_guard g(c.lock);
    c.calls.clear();
    c.queue.clear();
    c.refusal = 0;
    // The next recorded call, BIND check or SetBindRefusal reads the INI, and its refusal replaces
    // the 0 set here.
    c.fileRead = false;
    c.file[0] = '\0';
}

std::vector<Call> Calls() {
    Core& c = C();
    std::lock_guard g(c.lock);
    return c.calls;
}

void Clear() {
    Core& c = C();
    std::lock_guard g(c.lock);
    c.calls.clear();
}

void SetBindRefusal(int offset) {
    Core& c = C();
    std::lock_guard g(c.lock);
    // Read first, or a later first read would overwrite the offset set here.
    ReadIni(c);
    c.refusal = offset;
}

void QueueData(const std::vector<std::uint8_t>& ru, int position) {
    Core& c = C();
    std::lock_guard g(c.lock);
    c.queue.emplace_back(ru, position);
}

std::size_t Queued() {
    Core& c = C();
    std::lock_guard g(c.lock);
    return c.queue.size();
}

std::string Line(const Call& call) {
    char head[96];
    if (call.trace) {
        wsprintfA(head, "T %d %lu %lu ", call.code, static_cast<unsigned long>(call.session),
                  static_cast<unsigned long>(call.c));
    } else {
        wsprintfA(head, "R %d %lu %lu %lu %lu ", call.code, static_cast<unsigned long>(call.session),
                  static_cast<unsigned long>(call.a), static_cast<unsigned long>(call.b),
                  static_cast<unsigned long>(call.c));
    }
    std::string line = head;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::uint8_t byte : call.bytes) {
        // High half first: 0x2F becomes "2F".
        line += kHex[byte >> 4];
        line += kHex[byte & 15];
    }
    return line;
}

}  // namespace tvsnacoresim
