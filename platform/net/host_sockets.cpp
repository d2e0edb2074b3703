// The host's sockets behind the WinSock layer (see host.h).
#include "host.h"

#include <platform/winsock_errors.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::net::host {

namespace {

// Carries socket calls through to the Linux kernel, translating addresses, flags, option names and
// results on the way. A failing call that reports its error hands errno to Fail, which looks it up
// in the error table and returns it negated, so a result below zero carries the error. Options go
// through a second table that both SetOption and GetOption search. Nothing is remembered about a
// descriptor here; the only values kept between calls are the TCP buffer defaults.
struct ErrnoMap {
    int err;
    int wsa;
};

// Searched by errno, one row per value; several values may share a WinSock number, such as EAGAIN
// and EINPROGRESS, which both mean the call would have had to wait.
constexpr ErrnoMap kErrnoMap[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};

// Must come straight after the failed call, before anything else can change errno.
int Fail() { return -WinSockError(errno); }

sockaddr_in ToHost(const Address& a) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = a.port;
    sin.sin_addr.s_addr = a.addr;
    return sin;
}

Address FromHost(const sockaddr_in& sin) { return {sin.sin_addr.s_addr, sin.sin_port}; }

// Turns the header's flag bits into the host's: 5 becomes out-of-band plus don't-route, and
// unknown bits are dropped.
int SendFlags(int flags) {
    int f = MSG_NOSIGNAL;  // a closed peer is an error number, never a signal
    if (flags & 1) f |= MSG_OOB;
    if (flags & 4) f |= MSG_DONTROUTE;
    return f;
}

int RecvFlags(int flags) {
    int f = 0;
    if (flags & 1) f |= MSG_OOB;
    if (flags & 2) f |= MSG_PEEK;
    return f;
}

struct OptionMap {
    Option option;
    int level;
    int name;
};

// An Option without a row here makes SetOption and GetOption answer -WSAENOPROTOOPT.
constexpr OptionMap kOptions[] = {
    {Option::Debug, SOL_SOCKET, SO_DEBUG},         {Option::AcceptConn, SOL_SOCKET, SO_ACCEPTCONN},
    {Option::ReuseAddr, SOL_SOCKET, SO_REUSEADDR}, {Option::KeepAlive, SOL_SOCKET, SO_KEEPALIVE},
    {Option::DontRoute, SOL_SOCKET, SO_DONTROUTE}, {Option::Broadcast, SOL_SOCKET, SO_BROADCAST},
    {Option::OobInline, SOL_SOCKET, SO_OOBINLINE}, {Option::SndBuf, SOL_SOCKET, SO_SNDBUF},
    {Option::RcvBuf, SOL_SOCKET, SO_RCVBUF},       {Option::SndLowat, SOL_SOCKET, SO_SNDLOWAT},
    {Option::RcvLowat, SOL_SOCKET, SO_RCVLOWAT},   {Option::SndTimeo, SOL_SOCKET, SO_SNDTIMEO},
    {Option::RcvTimeo, SOL_SOCKET, SO_RCVTIMEO},   {Option::Error, SOL_SOCKET, SO_ERROR},
    {Option::Type, SOL_SOCKET, SO_TYPE},           {Option::NoDelay, IPPROTO_TCP, TCP_NODELAY},
};

const OptionMap* Find(Option o) {
    for (auto& m : kOptions)
        if (m.option == o) return &m;
    return nullptr;
}

}  // namespace

int WinSockError(int err) {
    for (auto& m : kErrnoMap)
        if (m.err == err) return m.wsa;
    // An unlisted errno lands here, and so does 0, so callers must rule out success first.
    return WSAEINVAL;
}

int Socket(int type, int protocol) {
    int t = type == 1 ? SOCK_STREAM : type == 2 ? SOCK_DGRAM : type == 3 ? SOCK_RAW : -1;
    if (t < 0) return -WSAESOCKTNOSUPPORT;
    // Close-on-exec keeps the descriptor out of programs this process starts.
    int fd = ::socket(AF_INET, t | SOCK_CLOEXEC, protocol);
    return fd < 0 ? Fail() : fd;
}

// An interrupted close isn't repeated: Linux has already freed the number, and a second close
// could hit a descriptor another thread just got.
int Close(int fd) { return ::close(fd) < 0 ? Fail() : 0; }

int SetNonBlocking(int fd, bool on) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0) return Fail();
    fl = on ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, fl) < 0 ? Fail() : 0;
}

int Bind(int fd, const Address& a) {
    sockaddr_in sin = ToHost(a);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) < 0 ? Fail() : 0;
}

int Connect(int fd, const Address& a) {
    sockaddr_in sin = ToHost(a);
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    } while (r < 0 && errno == EINTR);
    // On a non-blocking socket the first try usually ends in EINPROGRESS, which the table turns
    // into -WSAEWOULDBLOCK.
    return r < 0 ? Fail() : 0;
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog) < 0 ? Fail() : 0; }

int Accept(int fd, Address* peer) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    int r;
    do {
        // On Linux the new socket doesn't inherit O_NONBLOCK from the listener; a caller that
        // needs it must set it.
        r = ::accept4(fd, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_CLOEXEC);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    if (peer) *peer = FromHost(sin);
    return r;
}

long Send(int fd, const char* buf, std::size_t len, int flags) {
    ssize_t r;
    do {
        r = ::send(fd, buf, len, SendFlags(flags));
    } while (r < 0 && errno == EINTR);
    return r < 0 ? Fail() : static_cast<long>(r);
}

long Recv(int fd, char* buf, std::size_t len, int flags, bool datagram) {
    ssize_t r;
    do {
        // MSG_TRUNC makes the kernel return a datagram's full length: 300 bytes read into a
        // 100-byte buffer give r = 300, which the test below turns into -WSAEMSGSIZE. Streams must
        // not get the flag, since TCP takes it as an order to throw the data away.
        r = ::recv(fd, buf, len, RecvFlags(flags) | (datagram ? MSG_TRUNC : 0));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    if (datagram && static_cast<std::size_t>(r) > len) return -WSAEMSGSIZE;
    return static_cast<long>(r);
}

long SendTo(int fd, const char* buf, std::size_t len, int flags, const Address& to) {
    sockaddr_in sin = ToHost(to);
    ssize_t r;
    do {
        r = ::sendto(fd, buf, len, SendFlags(flags), reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? Fail() : static_cast<long>(r);
}

long RecvFrom(int fd, char* buf, std::size_t len, int flags, bool datagram, Address* from) {
    sockaddr_in sin{};
    socklen_t sl = sizeof sin;
    ssize_t r;
    do {
        r = ::recvfrom(fd, buf, len, RecvFlags(flags) | (datagram ? MSG_TRUNC : 0), reinterpret_cast<sockaddr*>(&sin),
                       &sl);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    // Stored before the length test, so the sender is known even when the datagram was cut.
    if (from) *from = FromHost(sin);
    if (datagram && static_cast<std::size_t>(r) > len) return -WSAEMSGSIZE;
    return static_cast<long>(r);
}

int Shutdown(int fd, int how) {
    int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : how == 2 ? SHUT_RDWR : -1;
    if (h < 0) return -WSAEINVAL;
    return ::shutdown(fd, h) < 0 ? Fail() : 0;
}

int SetOption(int fd, Option o, int value) {
    const OptionMap* m = Find(o);
    if (!m || o == Option::Error || o == Option::Type || o == Option::AcceptConn) return -WSAENOPROTOOPT;
    if (o == Option::SndTimeo || o == Option::RcvTimeo) {
        // 2500 ms becomes 2 s and 500000 us; zero means no time limit to the kernel.
        timeval tv{value / 1000, (value % 1000) * 1000};
        return ::setsockopt(fd, m->level, m->name, &tv, sizeof tv) < 0 ? Fail() : 0;
    }
    return ::setsockopt(fd, m->level, m->name, &value, sizeof value) < 0 ? Fail() : 0;
}

int DefaultTcpBuffer(bool receive) {
    // The middle of "min default max" is what a new socket starts with and
    // what the kernel's automatic sizing grows from.
    auto read = [](const char* path, int fallback) {
        int low = 0, middle = 0;
        if (FILE* f = std::fopen(path, "r")) {
            // Both numbers must parse: "4096 131072 6291456" gives 131072, and a line with fewer
            // than two falls back.
            if (std::fscanf(f, "%d %d", &low, &middle) != 2) middle = 0;
            std::fclose(f);
        }
        return middle > 0 ? middle : fallback;
    };
    // Read on the first call and kept, so a later change of the kernel setting isn't seen by this
    // process.
    static const int rmem = read("/proc/sys/net/ipv4/tcp_rmem", 131072);
    static const int wmem = read("/proc/sys/net/ipv4/tcp_wmem", 16384);
    return receive ? rmem : wmem;
}

int GetOption(int fd, Option o, int& value) {
    const OptionMap* m = Find(o);
    if (!m) return -WSAENOPROTOOPT;
    if (o == Option::SndTimeo || o == Option::RcvTimeo) {
        timeval tv{};
        socklen_t len = sizeof tv;
        if (::getsockopt(fd, m->level, m->name, &tv, &len) < 0) return Fail();
        value = static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
        return 0;
    }
    int v = 0;
    socklen_t len = sizeof v;
    if (::getsockopt(fd, m->level, m->name, &v, &len) < 0) return Fail();
    if (o == Option::Error) {
        // Reading SO_ERROR also clears it, so the value is seen once. Zero must bypass
        // WinSockError, which would turn it into WSAEINVAL.
        v = v ? WinSockError(v) : 0;
    } else if (o == Option::Type) {
        v = v == SOCK_STREAM ? 1 : v == SOCK_DGRAM ? 2 : v == SOCK_RAW ? 3 : v;
    } else if (o == Option::SndBuf || o == Option::RcvBuf) {
        // The host reports twice the size asked for (its bookkeeping share);
        // callers read back what they set.
        v /= 2;
    }
    value = v;
    return 0;
}

int SetLinger(int fd, bool on, int seconds) {
    ::linger l{on ? 1 : 0, seconds};
    return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0 ? Fail() : 0;
}

int GetLinger(int fd, bool& on, int& seconds) {
    ::linger l{};
    socklen_t len = sizeof l;
    if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len) < 0) return Fail();
    on = l.l_onoff != 0;
    seconds = l.l_linger;
    return 0;
}

int SockName(int fd, Address& a) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) < 0) return Fail();
    a = FromHost(sin);
    return 0;
}

int PeerName(int fd, Address& a) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sin), &len) < 0) return Fail();
    a = FromHost(sin);
    return 0;
}

int BytesReadable(int fd, std::uint32_t& n) {
    int v = 0;
    if (::ioctl(fd, FIONREAD, &v) < 0) return Fail();
    // For a TCP stream this is the unread data, for a UDP socket the size of the next datagram.
    n = static_cast<std::uint32_t>(v < 0 ? 0 : v);
    return 0;
}

int PeekStream(int fd) {
    char b;
    ssize_t r;
    do {
        // MSG_DONTWAIT keeps a blocking socket from waiting here, and MSG_PEEK leaves the byte for
        // the next read.
        r = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r > 0) return kStreamData;
    if (r == 0) return kStreamEnd;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kStreamEmpty;
    return Fail();
}

int AtMark(int fd, bool oobInline, bool& atMark) {
    // With urgent data inline the kernel knows the mark's place in the stream; otherwise a
    // zero-wait poll for POLLPRI tells if an urgent byte is waiting.
    if (oobInline) {
        int v = 0;
        if (::ioctl(fd, SIOCATMARK, &v) < 0) return Fail();
        atMark = v != 0;
        return 0;
    }
    pollfd p{fd, POLLPRI, 0};
    if (::poll(&p, 1, 0) < 0) return Fail();
    atMark = (p.revents & POLLPRI) == 0;
    return 0;
}

int Poll(std::vector<PollItem>& items, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(items.size());
    for (auto& it : items) {
        short ev = 0;
        if (it.read) ev |= POLLIN;
        if (it.write) ev |= POLLOUT;
        if (it.except) ev |= POLLPRI;
        // One entry per item at the same index, which the loop below relies on. The kernel skips a
        // negative fd, so a default item never gets ready.
        fds.push_back({it.fd, ev, 0});
    }
    int r;
    do {
        r = ::poll(fds.data(), fds.size(), timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    int ready = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        short re = fds[i].revents;
        auto& it = items[i];
        // A hang-up or an error counts as readable because a read would return at once.
        it.readable = it.read && (re & (POLLIN | POLLHUP | POLLERR));
        // A failed connect raises POLLOUT together with POLLERR; it shows as failed, not as
        // writable.
        it.writable = it.write && (re & POLLOUT) && !(re & POLLERR);
        it.urgent = it.except && (re & POLLPRI);
        // The kernel reports these two unasked, so an item that asked for nothing can still count
        // as ready.
        it.failed = (re & (POLLERR | POLLNVAL)) != 0;
        if (it.readable || it.writable || it.urgent || it.failed) ++ready;
    }
    return ready;
}

// Functions and not constants in the header, so callers get the values without including poll.h.
short PollIn() { return POLLIN; }
short PollOut() { return POLLOUT; }
short PollPri() { return POLLPRI; }
short PollRdHup() { return POLLRDHUP; }
short PollHup() { return POLLHUP; }
short PollErr() { return POLLERR; }
short PollNval() { return POLLNVAL; }

int MakeWaker() {
    // Non-blocking, so Drain returns at once when no signal is pending.
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd < 0 ? Fail() : fd;
}

// Adds 1 to the eventfd's counter and makes it readable until drained; the result is dropped,
// since a full counter already wakes the waiter.
void Signal(int fd) {
    std::uint64_t one = 1;
    ssize_t r = ::write(fd, &one, sizeof one);
    (void)r;
}

void Drain(int fd) {
    std::uint64_t v;
    // One read takes the whole count and sets it to 0, so three signals need a single Drain.
    ssize_t r = ::read(fd, &v, sizeof v);
    (void)r;
}

}  // namespace platform::net::host
