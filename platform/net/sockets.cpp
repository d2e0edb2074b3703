// WinSock's socket calls on the host's descriptors.
#include "host.h"
#include "socktable.h"

#include <cstring>

namespace platform::net {

namespace {

// Carries out the socket calls, typically in these steps: refuse when WinSock is not started, find
// the entry in the shared table, check the arguments, call the host, then record the change in the
// entry. A failing host call returns a negated WinSock error, which Failed turns into the last
// error and SOCKET_ERROR. The table lock is taken for short steps around the host calls, so
// another thread may close the socket meanwhile; a SocketPtr keeps the entry alive and its closed
// flag tells. Calls that re-enable a notification set its armed flag before Rearm.
SocketPtr Get(SOCKET s) {
    std::lock_guard lk(TableLock());
    return FindLocked(s);
}

// A WinSock address of at least `len` bytes as a host address.
int ReadAddress(const sockaddr* name, int len, host::Address& out) {
    if (!name || len < static_cast<int>(sizeof(sockaddr_in))) return WSAEFAULT;
    sockaddr_in sin;
    // Copied rather than cast, so the caller's buffer needs no particular alignment. Address and
    // port stay in network byte order from here to the host call.
    std::memcpy(&sin, name, sizeof sin);
    if (sin.sin_family != AF_INET) return WSAEAFNOSUPPORT;
    out.addr = sin.sin_addr.s_addr;
    out.port = sin.sin_port;
    return 0;
}

// `*len` is the room on entry and the size written on return. On failure neither the name nor the
// length is touched.
int WriteAddress(const host::Address& a, sockaddr* name, int* len) {
    if (!name || !len || *len < static_cast<int>(sizeof(sockaddr_in))) return WSAEFAULT;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = a.port;
    sin.sin_addr.s_addr = a.addr;
    std::memcpy(name, &sin, sizeof sin);
    *len = sizeof sin;
    return 0;
}

// The outcomes of a connect, as opposed to faults of the call.
bool IsConnectOutcome(int wsa) {
    return wsa == WSAECONNREFUSED || wsa == WSAENETUNREACH || wsa == WSAEHOSTUNREACH || wsa == WSAETIMEDOUT ||
           wsa == WSAECONNRESET;
}

// Makes the table entry for a new host descriptor; the descriptor's number is also the SOCKET and
// the key. It takes the table lock itself, so the caller must not hold it.
SocketPtr Insert(int fd, int type) {
    auto p = std::make_shared<Socket>();
    p->id = static_cast<SOCKET>(fd);
    p->fd = fd;
    p->type = type;
    std::lock_guard lk(TableLock());
    Table()[p->id] = p;
    return p;
}

// A field that other threads may change, read under the table lock.
template <class T>
T Field(const SocketPtr& p, T Socket::*field) {
    // The mutex is not recursive: a caller that already holds the table lock must read the field
    // directly.
    std::lock_guard lk(TableLock());
    return (*p).*field;
}

// After a call that re-enables a notification.
template <class Fn>
void Rearmed(const SocketPtr& p, Fn&& change) {
    std::lock_guard lk(TableLock());
    // The socket may have been closed during the host call. Its notifications have ended then, and
    // Rearm must not start them again.
    if (p->closed) return;
    // The flags change before Rearm, which works out what to wait for from them.
    change(*p);
    p->stalled = false;
    Rearm(*p);
}

// What a read needs of its socket, and the socket itself when the read
// re-enables anything: its notice is disabled or the socket stalled. A read
// that finds the notice enabled, the socket not stalled (every read of a
// burst but the first), changes nothing the loop waits for: it takes the
// lock once and holds no reference. A notice the registering thread's loop
// posts while another thread reads is re-enabled by that thread's next read.
struct ReadTarget {
    int fd = -1;
    bool datagram = false;
    SocketPtr rearm;
};

// Copies what the read needs while the lock is held, since the plain pointer from FindInTable is
// good only that long. After a read notice has disabled readArmed, the next recv gets `rearm` set
// and enables it again; the recv after that finds it enabled and leaves `rearm` null. With MSG_OOB
// the same goes for oobArmed. False means that WSAENOTSOCK is already the last error.
bool GetForRead(SOCKET s, int flags, ReadTarget& t) {
    std::lock_guard lk(TableLock());
    Socket* p = FindInTable(s);
    if (!p) return false;
    t.fd = p->fd;
    t.datagram = p->type != SOCK_STREAM;
    if (!((flags & MSG_OOB) ? p->oobArmed : p->readArmed) || p->stalled) t.rearm = FindLocked(s);
    return true;
}

// After a read that re-enables: the read (or urgent) notice.
void ReadRearmed(const SocketPtr& p, int flags) {
    std::lock_guard lk(TableLock());
    if (p->closed) return;
    bool& armed = (flags & MSG_OOB) ? p->oobArmed : p->readArmed;
    // Looked at again because the lock was free during the read: another thread's read may have
    // re-enabled the notice already, and then there is nothing to recompute.
    if (armed && !p->stalled) return;
    armed = true;
    p->stalled = false;
    Rearm(*p);
}

// Pairs a SOL_SOCKET option number with the host's option. The values are passed as int, so sizes
// and timeouts are here beside the on/off switches.
struct BoolOption {
    int name;
    host::Option option;
};

// SO_LINGER and SO_DONTLINGER are not listed: setsockopt and getsockopt handle them before they
// come to MapOption.
constexpr BoolOption kSocketOptions[] = {
    {SO_DEBUG, host::Option::Debug},         {SO_ACCEPTCONN, host::Option::AcceptConn},
    {SO_REUSEADDR, host::Option::ReuseAddr}, {SO_KEEPALIVE, host::Option::KeepAlive},
    {SO_DONTROUTE, host::Option::DontRoute}, {SO_BROADCAST, host::Option::Broadcast},
    {SO_OOBINLINE, host::Option::OobInline}, {SO_SNDBUF, host::Option::SndBuf},
    {SO_RCVBUF, host::Option::RcvBuf},       {SO_SNDLOWAT, host::Option::SndLowat},
    {SO_RCVLOWAT, host::Option::RcvLowat},   {SO_SNDTIMEO, host::Option::SndTimeo},
    {SO_RCVTIMEO, host::Option::RcvTimeo},   {SO_ERROR, host::Option::Error},
    {SO_TYPE, host::Option::Type},
};

// The level is tested along with the name because option numbers are unique only within a level:
// in WinSock both SO_DEBUG and TCP_NODELAY are 1. False leaves `out` unset, and the callers answer
// WSAENOPROTOOPT.
bool MapOption(int level, int name, host::Option& out) {
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        out = host::Option::NoDelay;
        return true;
    }
    if (level != SOL_SOCKET) return false;
    for (auto& o : kSocketOptions)
        if (o.name == name) {
            out = o.option;
            return true;
        }
    return false;
}

}  // namespace

// Empties the table in one step under the lock and closes the descriptors after it, as host calls
// that may block stay outside the lock. Threads still holding a SocketPtr see `closed` and do not
// rearm the socket.
void CloseAllSockets() {
    std::vector<int> fds;
    {
        std::lock_guard lk(TableLock());
        for (auto& [id, p] : Table()) {
            p->closed = true;
            StopNotifications(*p);
            fds.push_back(p->fd);
        }
        Table().clear();
    }
    for (int fd : fds) host::Close(fd);
}

}  // namespace platform::net

namespace platform::winsock {

using namespace platform::net;

SOCKET socket(int af, int type, int protocol) {
    if (!Started()) return INVALID_SOCKET;
    if (af != AF_INET) {
        Failed(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW) {
        Failed(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    // Protocol 0 leaves the choice to the host; otherwise it must fit the type, so SOCK_STREAM
    // with IPPROTO_UDP ends here. SOCK_RAW takes any protocol number on to the host.
    if ((type == SOCK_STREAM && protocol != 0 && protocol != IPPROTO_TCP) ||
        (type == SOCK_DGRAM && protocol != 0 && protocol != IPPROTO_UDP)) {
        Failed(WSAEPROTONOSUPPORT);
        return INVALID_SOCKET;
    }
    int fd = host::Socket(type, protocol);
    if (fd < 0) {
        Failed(-fd);
        return INVALID_SOCKET;
    }
    return Insert(fd, type)->id;
}

// The entry leaves the table before the host closes the descriptor, so a second closesocket on the
// same number fails with WSAENOTSOCK even if host::Close reported an error the first time.
int closesocket(SOCKET s) {
    if (!Started()) return SOCKET_ERROR;
    int fd;
    {
        std::lock_guard lk(TableLock());
        auto p = FindLocked(s);
        if (!p) return SOCKET_ERROR;
        p->closed = true;
        StopNotifications(*p);
        Table().erase(s);
        fd = p->fd;
    }
    // The descriptor is closed only now, so that its number cannot come back
    // for another socket while the old entry is still in the table.
    int r = host::Close(fd);
    return r < 0 ? Failed(-r) : 0;
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    host::Address a;
    if (int e = ReadAddress(name, namelen, a)) return Failed(e);
    int r = host::Bind(p->fd, a);
    return r < 0 ? Failed(-r) : 0;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    host::Address a;
    if (int e = ReadAddress(name, namelen, a)) return Failed(e);
    int r = host::Connect(p->fd, a);
    // Taken only after host::Connect, which may block on a blocking socket; hence the test of
    // `closed` that follows.
    std::lock_guard lk(TableLock());
    if (p->closed) return Failed(WSAENOTSOCK);
    // A socket in asynchronous mode always hears of its connect as FD_CONNECT,
    // even when the host settled it inside the call.
    bool told = p->type == SOCK_STREAM && p->nonBlocking && p->hwnd && p->mask;
    // With `told`, success is returned as WSAEWOULDBLOCK and the real result, 0, travels in
    // FD_CONNECT. Without it the caller gets 0 at once and Rearm takes the new state into account.
    if (r == 0) {
        p->connected = true;
        if (told) {
            ConnectEndedAtOnce(*p, 0);
            return Failed(WSAEWOULDBLOCK);
        }
        Rearm(*p);
        return 0;
    }
    // The connect goes on in the background. `connecting` is set before Rearm so that the loop's
    // waiting is worked out for a pending connect.
    if (r == -WSAEWOULDBLOCK) {
        p->connecting = true;
        Rearm(*p);
        return Failed(WSAEWOULDBLOCK);
    }
    // A refusal settled inside the call becomes WSAEWOULDBLOCK here, with WSAECONNREFUSED told
    // through FD_CONNECT. An error that is no outcome of a connect falls through and is returned
    // directly.
    if (told && IsConnectOutcome(-r)) {
        ConnectEndedAtOnce(*p, -r);
        return Failed(WSAEWOULDBLOCK);
    }
    return Failed(-r);
}

int listen(SOCKET s, int backlog) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    if (p->type != SOCK_STREAM) return Failed(WSAEOPNOTSUPP);
    // A backlog of 0 or less is raised to 1.
    int r = host::Listen(p->fd, backlog < 1 ? 1 : backlog);
    if (r < 0) return Failed(-r);
    std::lock_guard lk(TableLock());
    // Set only once the host has agreed: accept refuses with WSAEINVAL while this is false.
    p->listening = true;
    Rearm(*p);
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
    if (!Started()) return INVALID_SOCKET;
    auto p = Get(s);
    if (!p) return INVALID_SOCKET;
    // Checked before the host's accept, so that a bad address buffer does not cost the caller a
    // connection already taken from the queue.
    if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr_in)))) {
        Failed(WSAEFAULT);
        return INVALID_SOCKET;
    }
    if (!Field(p, &Socket::listening)) {
        Failed(WSAEINVAL);
        return INVALID_SOCKET;
    }
    host::Address peer;
    int fd = host::Accept(p->fd, &peer);
    // Done whether or not a connection came: the call itself re-enables the accept notice, also
    // when it fails with WSAEWOULDBLOCK.
    Rearmed(p, [](Socket& l) { l.acceptArmed = true; });
    if (fd < 0) {
        Failed(-fd);
        return INVALID_SOCKET;
    }
    // The accepted socket has its listener's properties: blocking mode and
    // asynchronous notifications.
    bool nonBlocking = Field(p, &Socket::nonBlocking);
    // The descriptor gets its mode before Insert puts it in the table, where other threads can
    // find it.
    if (nonBlocking) host::SetNonBlocking(fd, true);
    // Insert takes the table lock itself and so stands outside the block that fills in the
    // inherited fields.
    auto n = Insert(fd, SOCK_STREAM);
    {
        std::lock_guard lk(TableLock());
        n->connected = true;
        n->nonBlocking = nonBlocking;
        n->oobInline = p->oobInline;
    }
    InheritNotifications(p, n);
    if (addr) WriteAddress(peer, addr, addrlen);
    return n->id;
}

int send(SOCKET s, const char* buf, int len, int flags) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    // A negative length must be stopped before the cast to size_t, where -1 would become the
    // largest size. A null buffer is accepted with length 0.
    if (len < 0 || (!buf && len > 0)) return Failed(WSAEFAULT);
    long r = host::Send(p->fd, buf, static_cast<std::size_t>(len), flags);
    // Only a send that found no room enables the write notice; one that succeeds changes nothing
    // the loop waits for.
    if (r == -WSAEWOULDBLOCK) Rearmed(p, [](Socket& x) { x.writeArmed = true; });
    // After the program's own shutdown of the sending side, a reset reported by the host is
    // answered as WSAESHUTDOWN. Without sendShut it stays WSAECONNRESET.
    if (r < 0) return Failed(r == -WSAECONNRESET && Field(p, &Socket::sendShut) ? WSAESHUTDOWN : static_cast<int>(-r));
    return static_cast<int>(r);
}

int recv(SOCKET s, char* buf, int len, int flags) {
    if (!Started()) return SOCKET_ERROR;
    ReadTarget t;
    if (!GetForRead(s, flags, t)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Failed(WSAEFAULT);
    long r = host::Recv(t.fd, buf, static_cast<std::size_t>(len), flags, t.datagram);
    // Comes before the test of `r`, because a read that fails re-enables the notice as well.
    if (t.rearm) ReadRearmed(t.rearm, flags);
    if (r < 0) return Failed(static_cast<int>(-r));
    return static_cast<int>(r);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Failed(WSAEFAULT);
    long r;
    // Without a destination this is a plain send to the connected peer, and `tolen` is not looked
    // at.
    if (!to) {
        r = host::Send(p->fd, buf, static_cast<std::size_t>(len), flags);
    } else {
        host::Address a;
        if (int e = ReadAddress(to, tolen, a)) return Failed(e);
        r = host::SendTo(p->fd, buf, static_cast<std::size_t>(len), flags, a);
    }
    if (r == -WSAEWOULDBLOCK) Rearmed(p, [](Socket& x) { x.writeArmed = true; });
    if (r < 0) return Failed(static_cast<int>(-r));
    return static_cast<int>(r);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    if (!Started()) return SOCKET_ERROR;
    ReadTarget t;
    if (!GetForRead(s, flags, t)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Failed(WSAEFAULT);
    // Tested before the read, since a datagram taken from the queue could not be put back. It also
    // means that WriteAddress below cannot fail for lack of room.
    if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(sockaddr_in)))) return Failed(WSAEFAULT);
    host::Address a;
    long r = host::RecvFrom(t.fd, buf, static_cast<std::size_t>(len), flags, t.datagram, &a);
    if (t.rearm) ReadRearmed(t.rearm, flags);
    if (r < 0) return Failed(static_cast<int>(-r));
    if (from) WriteAddress(a, from, fromlen);
    return static_cast<int>(r);
}

int shutdown(SOCKET s, int how) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    int r = host::Shutdown(p->fd, how);
    if (r < 0) return Failed(-r);
    // Remembered for send, which words its error by it. SD_RECEIVE leaves the flag alone.
    if (how == SD_SEND || how == SD_BOTH) {
        std::lock_guard lk(TableLock());
        p->sendShut = true;
    }
    return 0;
}

int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    if (!argp) return Failed(WSAEFAULT);
    if (cmd == FIONBIO) {
        bool on = *argp != 0;
        {
            std::lock_guard lk(TableLock());
            // A socket with notifications stays non-blocking until they end.
            if (!on && p->hwnd && p->mask) return Failed(WSAEINVAL);
        }
        // The lock is released for the host call and taken again to record the mode. The
        // `nonBlocking` flag follows the descriptor because connect and accept decide by it.
        int r = host::SetNonBlocking(p->fd, on);
        if (r < 0) return Failed(-r);
        std::lock_guard lk(TableLock());
        p->nonBlocking = on;
        return 0;
    }
    if (cmd == FIONREAD) {
        std::uint32_t n = 0;
        int r = host::BytesReadable(p->fd, n);
        if (r < 0) return Failed(-r);
        *argp = n;
        return 0;
    }
    if (cmd == SIOCATMARK) {
        bool at = true;
        // The host needs to know whether urgent data is kept in line, as setsockopt recorded it or
        // accept inherited it.
        int r = host::AtMark(p->fd, Field(p, &Socket::oobInline), at);
        if (r < 0) return Failed(-r);
        *argp = at ? TRUE : FALSE;
        return 0;
    }
    return Failed(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    // Handled ahead of the int options because its value is a struct with its own size check.
    if (level == SOL_SOCKET && optname == SO_LINGER) {
        if (!optval || optlen < static_cast<int>(sizeof(linger))) return Failed(WSAEFAULT);
        linger l;
        std::memcpy(&l, optval, sizeof l);
        int r = host::SetLinger(p->fd, l.l_onoff != 0, l.l_linger);
        return r < 0 ? Failed(-r) : 0;
    }
    if (!optval || optlen < static_cast<int>(sizeof(int))) return Failed(WSAEFAULT);
    int v;
    std::memcpy(&v, optval, sizeof v);
    if (level == SOL_SOCKET && optname == SO_DONTLINGER) {
        // SO_DONTLINGER is SO_LINGER turned round: a nonzero value switches lingering off.
        int r = host::SetLinger(p->fd, v == 0, 0);
        return r < 0 ? Failed(-r) : 0;
    }
    host::Option o;
    if (!MapOption(level, optname, o)) return Failed(WSAENOPROTOOPT);
    if ((o == host::Option::RcvBuf || o == host::Option::SndBuf) && p->type == SOCK_STREAM) {
        // WinSock's buffer sizes only bound what it copies; on Linux a fixed
        // size also turns off the kernel's automatic sizing, which slows a
        // stream many times. A TCP socket keeps at least the default buffers;
        // the value set is what getsockopt answers.
        const bool receive = o == host::Option::RcvBuf;
        // Negative values must not reach the entry, where -1 stands for a size that was never set.
        if (v < 0) return Failed(WSAEINVAL);
        // If the default is above 8192, a request for 8192 never reaches the host, yet getsockopt
        // answers 8192. A value above the default is set on the host too, and is recorded only if
        // that succeeded.
        if (v > host::DefaultTcpBuffer(receive)) {
            int r = host::SetOption(p->fd, o, v);
            if (r < 0) return Failed(-r);
        }
        std::lock_guard lk(TableLock());
        (receive ? p->rcvBufSet : p->sndBufSet) = v;
        return 0;
    }
    int r = host::SetOption(p->fd, o, v);
    if (r < 0) return Failed(-r);
    if (o == host::Option::OobInline) {
        std::lock_guard lk(TableLock());
        // Kept beside the host's own setting for SIOCATMARK and for sockets accepted later.
        p->oobInline = v != 0;
    }
    return 0;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    if (level == SOL_SOCKET && optname == SO_LINGER) {
        if (!optval || !optlen || *optlen < static_cast<int>(sizeof(linger))) return Failed(WSAEFAULT);
        bool on;
        int secs;
        int r = host::GetLinger(p->fd, on, secs);
        if (r < 0) return Failed(-r);
        linger l{static_cast<WORD>(on ? 1 : 0), static_cast<WORD>(secs)};
        std::memcpy(optval, &l, sizeof l);
        *optlen = sizeof l;
        return 0;
    }
    if (!optval || !optlen || *optlen < static_cast<int>(sizeof(int))) return Failed(WSAEFAULT);
    int v = 0;
    if (level == SOL_SOCKET && optname == SO_DONTLINGER) {
        bool on;
        int secs;
        int r = host::GetLinger(p->fd, on, secs);
        if (r < 0) return Failed(-r);
        v = on ? FALSE : TRUE;
    } else {
        host::Option o;
        if (!MapOption(level, optname, o)) return Failed(WSAENOPROTOOPT);
        int r = host::GetOption(p->fd, o, v);
        if (r < 0) return Failed(-r);
        std::lock_guard lk(TableLock());
        // The recorded size wins over the host's, which may differ from the one asked for. At -1,
        // and for datagram sockets, whose sizes are not recorded, the host's answer stands.
        if (o == host::Option::RcvBuf && p->rcvBufSet >= 0) v = p->rcvBufSet;
        if (o == host::Option::SndBuf && p->sndBufSet >= 0) v = p->sndBufSet;
    }
    std::memcpy(optval, &v, sizeof v);
    *optlen = sizeof v;
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    // The same test as in WriteAddress, made first so that its result can be ignored below.
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return Failed(WSAEFAULT);
    host::Address a;
    int r = host::SockName(p->fd, a);
    if (r < 0) return Failed(-r);
    WriteAddress(a, name, namelen);
    return 0;
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
    if (!Started()) return SOCKET_ERROR;
    auto p = Get(s);
    if (!p) return SOCKET_ERROR;
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return Failed(WSAEFAULT);
    host::Address a;
    int r = host::PeerName(p->fd, a);
    if (r < 0) return Failed(-r);
    WriteAddress(a, name, namelen);
    return 0;
}

// The first argument is ignored, as in WinSock; all numbers below FD_SETSIZE are tried instead.
// One number that is no socket fails the whole call with WSAENOTSOCK. The lock covers only the
// gathering of the items, not the wait in Poll.
int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    if (!Started()) return SOCKET_ERROR;
    std::vector<host::PollItem> items;
    std::vector<SOCKET> ids;
    {
        std::lock_guard lk(TableLock());
        for (int fd = 0; fd < FD_SETSIZE; ++fd) {
            bool r = readfds && FD_ISSET(fd, readfds);
            bool w = writefds && FD_ISSET(fd, writefds);
            bool e = exceptfds && FD_ISSET(fd, exceptfds);
            if (!r && !w && !e) continue;
            auto p = FindLocked(static_cast<SOCKET>(fd));
            if (!p) return SOCKET_ERROR;
            host::PollItem it;
            it.fd = p->fd;
            it.read = r;
            it.write = w;
            it.except = e;
            items.push_back(it);
            // Kept in step with `items`, so that index i in both means the same socket.
            ids.push_back(p->id);
        }
    }
    if (items.empty()) return Failed(WSAEINVAL);
    int ms = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Failed(WSAEINVAL);
        // 2 s and 500000 us give 2500 ms. The sum is made in 64 bits: 3000000 s would be
        // 3000000000 ms, more than an int holds, and is cut to 0x7fffffff. A null timeout leaves
        // -1.
        long long t = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        ms = t > 0x7fffffff ? 0x7fffffff : static_cast<int>(t);
    }
    int r = host::Poll(items, ms);
    if (r < 0) return Failed(-r);
    // The caller's sets are cleared only after Poll has succeeded; on an error they keep what was
    // asked.
    if (readfds) FD_ZERO(readfds);
    if (writefds) FD_ZERO(writefds);
    if (exceptfds) FD_ZERO(exceptfds);
    int count = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& it = items[i];
        int fd = static_cast<int>(ids[i]);
        // `it.read` is true only if readfds was given, so the set cannot be null here; the same
        // holds for the other two.
        if (it.read && it.readable) {
            FD_SET(fd, readfds);
            ++count;
        }
        if (it.write && it.writable) {
            FD_SET(fd, writefds);
            ++count;
        }
        // A failed connect shows in the exception set, as in WinSock.
        if (it.except && (it.urgent || it.failed)) {
            FD_SET(fd, exceptfds);
            ++count;
        }
    }
    // Counts entries, not sockets: one that is both readable and writable adds 2.
    return count;
}

}  // namespace platform::winsock
