// WinSock's asynchronous database look-ups: each runs on a worker thread,
// lays its entry out in the caller's buffer and posts its completion to the
// caller's window with the task handle in wParam and
// WSAMAKEASYNCREPLY(length, error) in lParam. A request cancelled before it
// completes never touches the buffer and posts nothing.
#include "entries.h"
#include "lookups.h"
#include "socktable.h"

#include <platform/user.h>

#include <cstring>
#include <deque>
#include <functional>
#include <thread>

namespace platform::net {

namespace {

// Turns blocking look-ups into cancellable requests. Each look-up entry point copies its arguments
// into a closure for Start, which records a Request under a new id, starts a detached thread and
// returns the id as the handle. The thread runs the closure without the lock; Complete then takes
// the lock and delivers only if the record is still in Pending, so a cancel need only erase the
// record. Outcome carries the result between them: an error, or a function that measures and
// writes the entry.
struct Outcome {
    int error = 0;
    std::function<int(char*, int)> layout;  // bytes needed; writes when they fit
};

// Shared by Pending and the worker, so it outlives a cancel until the thread is done with it. The
// buffer stays the caller's and must remain valid until the message is posted or the request is
// cancelled.
struct Request {
    UINT_PTR id = 0;
    HWND hwnd = nullptr;
    UINT msg = 0;
    char* buf = nullptr;
    int buflen = 0;
};

// Guards the tables below and every completion, so that a cancel either
// comes first (nothing is written or posted) or finds the request finished.
std::mutex& RequestLock() {
    static std::mutex mu;
    return mu;
}

std::map<UINT_PTR, std::shared_ptr<Request>>& Pending() {
    static std::map<UINT_PTR, std::shared_ptr<Request>> m;
    return m;
}

// Handles of recently completed requests, so that cancelling one of them
// says "already done" rather than "no such request".
std::deque<UINT_PTR>& Finished() {
    static std::deque<UINT_PTR> d;
    return d;
}

// Call with RequestLock held, as it reads Pending. Ids run from 1 to 0x7ffffff0 and start over,
// skipping those still pending; 0 is left out because a null handle means failure.
UINT_PTR NextId() {
    static UINT_PTR next = 0;
    do {
        next = next >= 0x7ffffff0u ? 1 : next + 1;
    } while (Pending().count(next));
    return next;
}

void Complete(const std::shared_ptr<Request>& r, Outcome o) {
    std::lock_guard lk(RequestLock());
    auto it = Pending().find(r->id);
    // The pointer is compared too: after the ids wrap, a cancelled request's id may belong to a
    // newer one, which must not get this result.
    if (it == Pending().end() || it->second != r) return;  // cancelled
    Pending().erase(it);
    Finished().push_back(r->id);
    // Cancelling a request older than the last 256 gives WSAEINVAL instead of WSAEALREADY.
    if (Finished().size() > 256) Finished().pop_front();
    int err = o.error, len = 0;
    if (!err) {
        // The null buffer only measures. If 300 bytes are needed and 200 were given, the message
        // carries 300 with WSAENOBUFS.
        len = o.layout(nullptr, 0);
        if (len > r->buflen)
            err = WSAENOBUFS;  // the length tells how much would have been needed
        else
            o.layout(r->buf, r->buflen);
    }
    PostMessageA(r->hwnd, r->msg, static_cast<WPARAM>(r->id),
                 static_cast<LPARAM>(WSAMAKEASYNCREPLY(len > 0xffff ? 0xffff : len, err)));
}

HANDLE Start(HWND hwnd, UINT msg, char* buf, int buflen, std::function<Outcome()> work) {
    if (!Started()) return nullptr;
    if (!buf || buflen <= 0) {
        Failed(WSAENOBUFS);
        return nullptr;
    }
    auto r = std::make_shared<Request>();
    r->hwnd = hwnd;
    r->msg = msg;
    r->buf = buf;
    r->buflen = buflen;
    {
        std::lock_guard lk(RequestLock());
        r->id = NextId();
        // Recorded before the thread starts; a quick worker would otherwise find no record and
        // drop its result as cancelled.
        Pending()[r->id] = r;
    }
    try {
        // work() is evaluated before Complete is entered and takes the lock, so a slow look-up
        // holds up neither other requests nor a cancel. The message may be posted before Start has
        // returned the handle.
        std::thread([r, work = std::move(work)] { Complete(r, work()); }).detach();
    } catch (...) {
        // No thread will complete this request, so its record must go or it would stay pending.
        std::lock_guard lk(RequestLock());
        Pending().erase(r->id);
        Failed(WSAENOBUFS);
        return nullptr;
    }
    return reinterpret_cast<HANDLE>(r->id);
}

// Copies of the layout function share one entry, so measuring and writing see the same data. The
// two functions below work alike.
Outcome HostOutcome(int err, host::HostEntry e) {
    auto entry = std::make_shared<host::HostEntry>(std::move(e));
    return {err, [entry](char* b, int n) { return LayoutHost(*entry, b, n); }};
}

Outcome ServOutcome(int err, host::ServEntry e) {
    auto entry = std::make_shared<host::ServEntry>(std::move(e));
    return {err, [entry](char* b, int n) { return LayoutServ(*entry, b, n); }};
}

Outcome ProtoOutcome(int err, host::ProtoEntry e) {
    auto entry = std::make_shared<host::ProtoEntry>(std::move(e));
    return {err, [entry](char* b, int n) { return LayoutProto(*entry, b, n); }};
}

}  // namespace

// Running workers are not stopped; they find no record and deliver nothing.
void CancelAllRequests() {
    std::lock_guard lk(RequestLock());
    Pending().clear();
}

}  // namespace platform::net

using namespace platform::net;

HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT wMsg, const char* name, char* buf, int buflen) {
    // Copied because the worker may read it after the caller's string is gone. Null becomes empty,
    // which ResolveHost takes as the local host.
    return Start(hWnd, wMsg, buf, buflen, [n = std::string(name ? name : "")] {
        host::HostEntry e;
        int err = ResolveHost(n, e);
        return HostOutcome(err, std::move(e));
    });
}

HANDLE WSAAsyncGetHostByAddr(HWND hWnd, UINT wMsg, const char* addr, int len, int type, char* buf, int buflen) {
    if (!addr || len != 4) {
        Failed(WSAEFAULT);
        return nullptr;
    }
    if (type != AF_INET) {
        Failed(WSAEAFNOSUPPORT);
        return nullptr;
    }
    std::uint32_t a;
    std::memcpy(&a, addr, 4);
    return Start(hWnd, wMsg, buf, buflen, [a] {
        host::HostEntry e;
        int err = host::HostByAddr(a, e);
        return HostOutcome(err, std::move(e));
    });
}

HANDLE WSAAsyncGetServByName(HWND hWnd, UINT wMsg, const char* name, const char* proto, char* buf, int buflen) {
    if (!name) {
        Failed(WSAEFAULT);
        return nullptr;
    }
    // Remembered separately, since null and "" look the same once copied into a string.
    bool anyProto = proto == nullptr;
    return Start(hWnd, wMsg, buf, buflen, [n = std::string(name), p = std::string(proto ? proto : ""), anyProto] {
        host::ServEntry e;
        int err = host::ServByName(n, anyProto ? nullptr : p.c_str(), e);
        return ServOutcome(err, std::move(e));
    });
}

HANDLE WSAAsyncGetServByPort(HWND hWnd, UINT wMsg, int port, const char* proto, char* buf, int buflen) {
    bool anyProto = proto == nullptr;
    return Start(hWnd, wMsg, buf, buflen, [port, p = std::string(proto ? proto : ""), anyProto] {
        host::ServEntry e;
        int err = host::ServByPort(static_cast<std::uint16_t>(port), anyProto ? nullptr : p.c_str(), e);
        return ServOutcome(err, std::move(e));
    });
}

HANDLE WSAAsyncGetProtoByName(HWND hWnd, UINT wMsg, const char* name, char* buf, int buflen) {
    if (!name) {
        Failed(WSAEFAULT);
        return nullptr;
    }
    return Start(hWnd, wMsg, buf, buflen, [n = std::string(name)] {
        host::ProtoEntry e;
        int err = host::ProtoByName(n, e);
        return ProtoOutcome(err, std::move(e));
    });
}

HANDLE WSAAsyncGetProtoByNumber(HWND hWnd, UINT wMsg, int number, char* buf, int buflen) {
    return Start(hWnd, wMsg, buf, buflen, [number] {
        host::ProtoEntry e;
        int err = host::ProtoByNumber(number, e);
        return ProtoOutcome(err, std::move(e));
    });
}

int WSACancelAsyncRequest(HANDLE hAsyncTaskHandle) {
    if (!Started()) return SOCKET_ERROR;
    auto id = reinterpret_cast<UINT_PTR>(hAsyncTaskHandle);
    std::lock_guard lk(RequestLock());
    // Cancelled ids are not added to Finished, so a second cancel of the same handle gets
    // WSAEINVAL.
    if (Pending().erase(id)) return 0;
    for (UINT_PTR f : Finished())
        if (f == id) return Failed(WSAEALREADY);
    return Failed(WSAEINVAL);
}
