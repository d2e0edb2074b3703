// The 5250 data-stream library stand-in: no 5250 data stream is
// interpreted. Each call is recorded with the record's fields (for the
// tests, through tvds5250sim.h, and as a line in the file that "File" of
// section [Log] of TVDS5250.INI names, for tests across processes);
// ProcessGetStatus answers from a queue the test fills. The record's user
// id and password are never recorded, nor any text given for conversion.
#include "tvds5250sim.h"

#include "ebcdic.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace {

// One queued answer for ProcessGetStatus. A default one has code 0, which is also what a session
// with an empty queue is answered.
struct Request {
    int code = 0;
    std::vector<std::uint8_t> data;
    bool turnAround = false;
    int length = -1;
    std::function<void(APPC_SESSION*)> fill;
};

// mu guards the fields below it; changed is notified after a call has been added to calls.
struct State {
    std::mutex mu;
    std::condition_variable changed;
    std::vector<tvds5250sim::Call> calls;
    std::map<int, std::deque<Request>> requests;
    // Borrowed pointers: the caller owns the records, so an entry is good only until its record is
    // freed, and Forget or Reset drops it.
    std::map<int, APPC_SESSION*> records;
    std::function<void(const tvds5250sim::Call&)> observer;
};

// Never destroyed: the poll thread of tvappclink may call in while the
// process ends.
State& S() {
    static State* s = new State;
    return *s;
}

// The INI file is read again for every call recorded, so a changed entry takes effect at once. An
// empty result turns the log off.
std::string LogFile() {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    std::string ini = folder;
    if (!ini.empty() && ini.back() != '\\') ini += '\\';
    ini += "TVDS5250.INI";
    char path[MAX_PATH] = "";
    GetPrivateProfileStringA("Log", "File", "", path, sizeof path, ini.c_str());
    return path;
}

void AppendLine(const tvds5250sim::Call& c) {
    const std::string file = LogFile();
    if (file.empty()) return;
    char line[512];
    std::snprintf(line, sizeof line, "%lu %s session=%d code=%d ind=%d reason=%d length=%d request=%d text=%s\r\n",
                  static_cast<unsigned long>(GetCurrentProcessId()), c.function.c_str(), c.session, c.code,
                  c.indication, c.reason, c.length, c.request, c.text.c_str());
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(h, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    CloseHandle(h);
}

// Copies the fields by value, since the caller goes on using its record. A null session leaves the
// numbers at 0 but still yields a named, timed call.
tvds5250sim::Call Snapshot(const char* function, const APPC_SESSION* s) {
    tvds5250sim::Call c;
    c.function = function;
    c.at = std::chrono::steady_clock::now();
    if (!s) return c;
    c.session = s->session;
    c.code = s->code;
    c.indication = s->indication;
    c.reason = s->reason;
    c.length = s->luluLength;
    c.what = s->what;
    c.state = s->convState;
    return c;
}

// The observer is copied under the lock and run after it is released, so it may itself use Calls
// or QueueRequest; mu is not recursive and would deadlock. By then the call is in the list and
// waiters have been notified.
void Record(tvds5250sim::Call c, APPC_SESSION* s) {
    std::function<void(const tvds5250sim::Call&)> observer;
    {
        std::lock_guard lk(S().mu);
        if (s) S().records[s->session] = s;
        S().calls.push_back(c);
        observer = S().observer;
    }
    S().changed.notify_all();
    AppendLine(c);
    if (observer) observer(c);
}

}  // namespace

int WINAPI ProcessGetStatus(APPC_SESSION* s) {
    if (!s) return 0;
    Request r;
    {
        std::lock_guard lk(S().mu);
        auto& q = S().requests[s->session];
        if (!q.empty()) {
            // A request the transport keeps pending is asked for again
            // until it runs, and answered the same.
            const int code = q.front().code;
            // While requestPending is set the front request stays queued, so its fill also runs
            // again on the next ask. Disconnect and trace start are taken off at once even then.
            const bool kept = s->requestPending && code != APPC_REQ_DISCONNECT && code != APPC_REQ_TRACE_START;
            r = q.front();
            if (!kept) q.pop_front();
        }
    }
    // Runs without the lock, so fill may queue more requests, and before the snapshot, so the
    // recorded call shows what it set.
    if (r.fill) r.fill(s);
    s->request = static_cast<BYTE>(r.code);
    if (r.code == APPC_REQ_CONN_ACTIVE) {
        // The copy is capped at the buffer size, but sndLength is not tied to it: 3 bytes queued
        // with length 10 copy 3 and report 10.
        const std::size_t n = std::min<std::size_t>(r.data.size(), APPC_BUFFER_SIZE);
        if (s->sendAddress && n) std::memcpy(s->sendAddress, r.data.data(), n);
        s->sndLength = static_cast<WORD>(r.length >= 0 ? r.length : static_cast<int>(r.data.size()));
        s->turnAround = r.turnAround ? 1 : 0;
    }
    auto c = Snapshot("ProcessGetStatus", s);
    c.request = r.code;
    Record(c, s);
    return 0;
}

int WINAPI ProcessStatus(APPC_SESSION* s) {
    Record(Snapshot("ProcessStatus", s), s);
    return 0;
}

int WINAPI ProcessLuLuData(APPC_SESSION* s) {
    auto c = Snapshot("ProcessLuLuData", s);
    if (s && s->receiveAddress) {
        // The bytes are copied because the receive buffer belongs to the session; the count is
        // capped so that the read stays inside the buffer.
        const std::size_t n = std::min<std::size_t>(s->luluLength, APPC_BUFFER_SIZE);
        c.data.assign(s->receiveAddress, s->receiveAddress + n);
    }
    Record(c, s);
    return 0;
}

int WINAPI ProcessShowMess(APPC_SESSION* s, LPCSTR text, int, int) {
    auto c = Snapshot("ProcessShowMess", s);
    c.text = text ? text : "";
    OutputDebugStringA(c.text.c_str());
    Record(c, s);
    return 0;
}

int WINAPI ProcessDataInit(APPC_SESSION* s) {
    Record(Snapshot("ProcessDataInit", s), s);
    return 0;
}

int WINAPI ProcessASCIIToEBCDIC(APPC_SESSION* s, LPCSTR text, BYTE* destination) {
    static const ebcdic::CodePage kPage(37);
    std::size_t n = 0;
    if (text && destination) {
        // Stops at the terminating null, which is neither converted nor written, so the
        // destination needs one byte per character and the caller must use the returned count.
        for (; text[n]; ++n) destination[n] = kPage.ToHost(static_cast<std::uint8_t>(text[n]));
    }
    auto c = Snapshot("ProcessASCIIToEBCDIC", s);
    c.length = static_cast<int>(n);
    Record(c, s);
    return static_cast<int>(n);
}

namespace tvds5250sim {

// The observer survives a reset.
void Reset() {
    std::lock_guard lk(S().mu);
    S().calls.clear();
    S().requests.clear();
    S().records.clear();
}

void QueueRequest(int session, int code) {
    std::lock_guard lk(S().mu);
    S().requests[session].push_back(Request{code, {}, false, -1, {}});
}

void QueueRequestWith(int session, int code, std::function<void(APPC_SESSION*)> fill) {
    std::lock_guard lk(S().mu);
    S().requests[session].push_back(Request{code, {}, false, -1, std::move(fill)});
}

void QueueSend(int session, const std::vector<std::uint8_t>& data, bool turnAround, int length) {
    std::lock_guard lk(S().mu);
    S().requests[session].push_back(Request{APPC_REQ_CONN_ACTIVE, data, turnAround, length, {}});
}

std::vector<Call> Calls() {
    std::lock_guard lk(S().mu);
    return S().calls;
}

std::vector<Call> CallsOf(const std::string& function) {
    std::vector<Call> out;
    // Calls takes and releases the lock itself, so this function must not hold it.
    for (auto& c : Calls()) {
        if (c.function == function) out.push_back(c);
    }
    return out;
}

bool WaitFor(const std::function<bool(const std::vector<Call>&)>& done, int ms) {
    std::unique_lock lk(S().mu);
    // done runs with the lock held, so it must look at the list it is given and not call Calls. It
    // is tested on entry, so a condition that already holds returns without waiting.
    return S().changed.wait_for(lk, std::chrono::milliseconds(ms), [&] { return done(S().calls); });
}

APPC_SESSION* Record(int session) {
    std::lock_guard lk(S().mu);
    auto it = S().records.find(session);
    return it == S().records.end() ? nullptr : it->second;
}

void Forget(int session) {
    std::lock_guard lk(S().mu);
    S().records.erase(session);
}

// A call being recorded on another thread may still run the previous observer after this returns.
void SetObserver(std::function<void(const Call&)> observer) {
    std::lock_guard lk(S().mu);
    S().observer = std::move(observer);
}

}  // namespace tvds5250sim
