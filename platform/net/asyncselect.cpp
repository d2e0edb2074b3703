// WSAAsyncSelect: socket events as window messages, driven by the message
// loop's poll().
//
// The loop only waits for what may be told next: each notice, once posted,
// is not waited for again until its re-enabling call (recv for FD_READ,
// recv with MSG_OOB for FD_OOB, accept for FD_ACCEPT, a send that would
// block for FD_WRITE), so a socket with unread data costs one message, not
// one per loop turn. FD_CONNECT and FD_CLOSE are told once. FD_CLOSE of a
// graceful close waits until the data before it has been read.
#include "host.h"
#include "socktable.h"

#include <platform/internal/loop.h>
#include <platform/user.h>

#include <vector>

namespace platform::net {

namespace {

struct Post {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Per thread that has registrations: a wake-up descriptor through which
// other threads ask it to recompute or end them (registrations belong to the
// loop of the thread that made them).
std::map<DWORD, int>& Wakers() {
    static std::map<DWORD, int> m;
    return m;
}

std::map<DWORD, std::vector<int>>& PendingEnds() {
    static std::map<DWORD, std::vector<int>> m;
    return m;
}

short Wanted(const Socket& s);

void OnWake(int fd) {
    host::Drain(fd);
    DWORD me = GetCurrentThreadId();
    std::lock_guard lk(TableLock());
    auto it = PendingEnds().find(me);
    if (it != PendingEnds().end()) {
        for (int id : it->second) platform::loop::UnregisterFd(id);
        PendingEnds().erase(it);
    }
    for (auto& [id, p] : Table())
        if (p->reg && p->regThread == me && p->dirty) {
            p->dirty = false;
            platform::loop::SetFdEvents(p->reg, Wanted(*p));
        }
}

struct Waker {
    int fd = -1;
    DWORD thread = 0;
    ~Waker() {
        if (fd < 0) return;
        {
            std::lock_guard lk(TableLock());
            Wakers().erase(thread);
            PendingEnds().erase(thread);
        }
        host::Close(fd);
    }
};

thread_local Waker t_waker;

// Under the table lock.
void EnsureWaker() {
    if (t_waker.fd >= 0) return;
    int fd = host::MakeWaker();
    if (fd < 0) return;
    t_waker.fd = fd;
    t_waker.thread = GetCurrentThreadId();
    platform::loop::RegisterFd(fd, host::PollIn(), [](int f, short) { OnWake(f); });
    Wakers()[t_waker.thread] = fd;
}

void WakeThread(DWORD thread) {
    auto it = Wakers().find(thread);
    if (it != Wakers().end()) host::Signal(it->second);
}

short Wanted(const Socket& s) {
    if (s.closed || !s.mask || s.stalled) return 0;
    if (s.connecting) return host::PollOut();
    if (s.listening) return (s.mask & FD_ACCEPT) && s.acceptArmed ? host::PollIn() : 0;
    short ev = 0;
    if (s.type != SOCK_STREAM) {
        if ((s.mask & FD_READ) && s.readArmed) ev |= host::PollIn();
        if ((s.mask & FD_WRITE) && s.writeArmed) ev |= host::PollOut();
        return ev;
    }
    if (!s.connected || s.closeDone) return 0;
    if ((s.mask & FD_READ) && s.readArmed) ev |= host::PollIn();
    if ((s.mask & FD_CLOSE) && !s.peerClosed) ev |= host::PollRdHup();
    if ((s.mask & FD_OOB) && s.oobArmed && !s.oobInline) ev |= host::PollPri();
    if ((s.mask & FD_WRITE) && s.writeArmed && !s.peerClosed) ev |= host::PollOut();
    return ev;
}

int PendingError(int fd) {
    int err = 0;
    if (host::GetOption(fd, host::Option::Error, err) < 0) return 0;
    return err;
}

// The notices of one readiness: at most one of each event, kept on the
// stack (a socket's every readiness passes here).
struct Posts {
    Post items[6];
    int count = 0;
    void push_back(const Post& p) {
        if (count < 6) items[count++] = p;
    }
    const Post* begin() const { return items; }
    const Post* end() const { return items + count; }
};

// What the descriptor's readiness tells, under the table lock.
void Examine(Socket& x, short re, Posts& posts) {
    const short in = host::PollIn(), out = host::PollOut(), err = host::PollErr(), hup = host::PollHup();
    bool any = false;
    auto post = [&](int event, int error) {
        posts.push_back({x.hwnd, x.msg, static_cast<WPARAM>(x.id),
                         static_cast<LPARAM>(WSAMAKESELECTREPLY(event, error))});
        any = true;
    };
    if (x.connecting) {
        if (re & (out | err | hup)) {
            int e = PendingError(x.fd);
            x.connecting = false;
            if (e == 0) {
                x.connected = true;
                x.writeArmed = true;
            }
            if (x.mask & FD_CONNECT) post(FD_CONNECT, e);
            if (e == 0 && (x.mask & FD_WRITE) && (re & out)) {
                post(FD_WRITE, 0);
                x.writeArmed = false;
            }
            any = true;
        }
    } else if (x.listening) {
        if ((re & (in | err)) && x.acceptArmed && (x.mask & FD_ACCEPT)) {
            post(FD_ACCEPT, 0);
            x.acceptArmed = false;
        }
    } else if (x.type != SOCK_STREAM) {
        if ((re & (in | err)) && x.readArmed && (x.mask & FD_READ)) {
            post(FD_READ, 0);
            x.readArmed = false;
        }
        if ((re & out) && x.writeArmed && (x.mask & FD_WRITE)) {
            post(FD_WRITE, 0);
            x.writeArmed = false;
        }
    } else {
        if ((re & host::PollPri()) && x.oobArmed && (x.mask & FD_OOB) && !x.oobInline) {
            post(FD_OOB, 0);
            x.oobArmed = false;
        }
        if (re & (in | host::PollRdHup() | hup | err)) {
            // Readable before any hang-up or error is data (the kernel
            // leaves an unread urgent byte out of that); once the peer has
            // closed, the end is readable too, and a peek tells data before
            // the end from the end. The byte count would not do: it leaves
            // out data behind an unread urgent byte, which would look like
            // the end.
            const bool ended = x.peerClosed || (re & (host::PollRdHup() | hup | err));
            int st = ended ? host::PeekStream(x.fd) : host::kStreamData;
            if (re & (host::PollRdHup() | hup | err)) x.peerClosed = true;
            if (st == host::kStreamData || (st == host::kStreamEmpty && (re & in))) {
                if (x.readArmed && (x.mask & FD_READ)) {
                    post(FD_READ, 0);
                    x.readArmed = false;
                } else if (x.peerClosed && !(x.mask & FD_READ) && (x.mask & FD_CLOSE) && !x.closeDone) {
                    // Nobody reads this socket: the close cannot wait for the data.
                    post(FD_CLOSE, PendingError(x.fd));
                    x.closeDone = true;
                }
            } else if (st == host::kStreamEnd || st < 0) {
                // Nothing more will come: told once, with the error that ended it.
                x.peerClosed = true;
                if (!x.closeDone && (x.mask & FD_CLOSE)) post(FD_CLOSE, st < 0 ? -st : PendingError(x.fd));
                x.closeDone = true;
                any = true;
            }
        }
        if ((re & out) && x.writeArmed && (x.mask & FD_WRITE) && !x.peerClosed) {
            post(FD_WRITE, 0);
            x.writeArmed = false;
        }
    }
    // A descriptor in error keeps reporting it; with nothing to tell, wait
    // for the next call on the socket instead of turning the loop over.
    if (!any && (re & (err | hup | host::PollNval()))) x.stalled = true;
}

void OnReady(const std::weak_ptr<Socket>& weak, short re) {
    Posts posts;
    {
        std::lock_guard lk(TableLock());
        auto s = weak.lock();
        if (!s || s->closed || !s->reg || s->regThread != GetCurrentThreadId()) return;
        Examine(*s, re, posts);
        platform::loop::SetFdEvents(s->reg, Wanted(*s));
    }
    for (auto& p : posts) PostMessageA(p.hwnd, p.msg, p.wParam, p.lParam);
}

}  // namespace

void Rearm(Socket& s) {
    if (!s.reg) return;
    if (s.regThread == GetCurrentThreadId()) {
        platform::loop::SetFdEvents(s.reg, Wanted(s));
    } else {
        s.dirty = true;
        WakeThread(s.regThread);
    }
}

void StopNotifications(Socket& s) {
    if (s.reg) {
        if (s.regThread == GetCurrentThreadId()) {
            platform::loop::UnregisterFd(s.reg);
        } else {
            PendingEnds()[s.regThread].push_back(s.reg);
            WakeThread(s.regThread);
        }
    }
    s.reg = 0;
    s.regThread = 0;
    s.dirty = false;
    s.hwnd = nullptr;
    s.msg = 0;
    s.mask = 0;
}

void ConnectEndedAtOnce(Socket& s, int wsaError) {
    s.connecting = false;
    if (wsaError == 0) {
        s.connected = true;
        s.writeArmed = true;
    }
    if (s.mask & FD_CONNECT)
        PostMessageA(s.hwnd, s.msg, static_cast<WPARAM>(s.id),
                     static_cast<LPARAM>(WSAMAKESELECTREPLY(FD_CONNECT, wsaError)));
    Rearm(s);
}

int InheritNotifications(const SocketPtr& listener, const SocketPtr& accepted) {
    HWND hwnd;
    UINT msg;
    LONG mask;
    {
        std::lock_guard lk(TableLock());
        if (!listener->hwnd || !listener->mask) return 0;
        hwnd = listener->hwnd;
        msg = listener->msg;
        mask = listener->mask;
    }
    return WSAAsyncSelect(accepted->id, hwnd, msg, mask);
}

}  // namespace platform::net

using namespace platform::net;

int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, LONG lEvent) {
    if (!Started()) return SOCKET_ERROR;
    constexpr LONG kAll = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    if (lEvent & ~kAll) return Failed(WSAEINVAL);
    // The window is looked at before the table lock is taken: the user floor's
    // lock is held around loop callbacks, which take the table lock.
    if (lEvent && !IsWindow(hWnd)) return Failed(WSAEINVAL);
    int fd;
    {
        std::lock_guard lk(TableLock());
        auto p = FindLocked(s);
        if (!p) return SOCKET_ERROR;
        fd = p->fd;
    }
    int r = host::SetNonBlocking(fd, true);
    if (r < 0) return Failed(-r);
    std::lock_guard lk(TableLock());
    auto p = FindLocked(s);
    if (!p) return SOCKET_ERROR;
    p->nonBlocking = true;
    StopNotifications(*p);
    if (!lEvent) return 0;
    p->hwnd = hWnd;
    p->msg = wMsg;
    p->mask = lEvent;
    p->readArmed = p->oobArmed = p->acceptArmed = true;
    p->writeArmed = p->connected || p->type != SOCK_STREAM;
    p->peerClosed = p->closeDone = p->stalled = false;
    EnsureWaker();
    std::weak_ptr<Socket> weak = p;
    p->reg = platform::loop::RegisterFd(fd, Wanted(*p), [weak](int, short re) { OnReady(weak, re); });
    p->regThread = GetCurrentThreadId();
    if (!p->reg) {
        p->hwnd = nullptr;
        p->mask = 0;
        return Failed(WSAENOBUFS);
    }
    return 0;
}
