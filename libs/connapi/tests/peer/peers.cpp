/*
 * Supplies the far ends that the connection tests talk to: real telnet programs run as child
 * processes, and small socket peers run on threads or driven directly by the test. Except for the
 * telnet client, each peer gets its socket from ListenLoopback, where the kernel picks the port,
 * so its port means something only after Start has succeeded. Destructors join a peer's thread
 * before closing the listening or datagram socket it uses, and children are terminated and reaped.
 */
#include "peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace peers {

// The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
// back. On failure the result is -1 and *port is left alone.
int ListenLoopback(int type, std::uint16_t* port) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Only stream sockets are put into listening; a datagram socket is ready once bound.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 8) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

namespace {

// A write may take only part of the data, so it repeats from where the last one stopped. An error
// partway gives false with some bytes already sent.
bool WriteAll(int fd, const void* data, std::size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// The stream ending before n bytes have come counts as failure. A count of zero succeeds without
// reading.
bool ReadAll(int fd, void* data, std::size_t n) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t k = ::read(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// The guard matters because kill with 0 or -1 would signal a whole group of processes. Setting pid
// to -1 makes a second call do nothing.
void StopChild(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

bool IsExecutable(const char* path) { return ::access(path, X_OK) == 0; }

// Returns 0 when no port could be had. The port is not held after the return.
std::uint16_t ClosedPort() {
    std::uint16_t port = 0;
    int fd = ListenLoopback(SOCK_STREAM, &port);
    if (fd < 0) return 0;
    ::close(fd);
    return port;
}

// Serves a single connection; another Start ends the previous child and listens on a new port.
// Listening begins before the fork, so a client can connect at once and wait in the backlog until
// the child accepts.
bool TelnetServer::Start(const std::string& login) {
    StopChild(pid_);
    int listener = ListenLoopback(SOCK_STREAM, &port_);
    if (listener < 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        int c = ::accept(listener, nullptr, nullptr);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // process.
        if (c < 0) ::_exit(126);
        ::dup2(c, 0);
        ::dup2(c, 1);
        ::dup2(c, 2);
        // The socket now stands as descriptors 0, 1 and 2. Those copies survive the exec, while
        // the close-on-exec originals do not.
        execl(kProgram, kProgram, "-h", "-E", login.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(listener);
    return true;
}

TelnetServer::~TelnetServer() { StopChild(pid_); }

bool TelnetClient::Start(std::uint16_t port) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::string p = std::to_string(port);
        execl(kProgram, kProgram, "127.0.0.1", p.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed here, a read from out_ can reach end of file once the client
    // has exited.
    in_ = in[1];
    out_ = out[0];
    return true;
}

// The output pipe is closed last, after the child is reaped, so the client never writes into a
// pipe without a reader.
TelnetClient::~TelnetClient() {
    if (in_ >= 0) ::close(in_);
    StopChild(pid_);
    if (out_ >= 0) ::close(out_);
}

void TelnetClient::Type(const std::string& text) { WriteAll(in_, text.data(), text.size()); }

// Only the first wait lasts up to ms; after that, whatever is ready is drained without waiting.
// The result is everything seen since Start, not just the new part.
std::string TelnetClient::Output(int ms) {
    pollfd p{out_, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
        char buf[512];
        ssize_t k = ::read(out_, buf, sizeof buf);
        if (k <= 0) break;
        seen_.append(buf, static_cast<std::size_t>(k));
        ms = 0;
    }
    return seen_;
}

bool Socks5Server::Start() {
    listener_ = ListenLoopback(SOCK_STREAM, &port_);
    if (listener_ < 0) return false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// The listener is shut down first but closed only after the join, because Serve may still be
// polling that descriptor.
Socks5Server::~Socks5Server() {
    stop_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

// Handles one client at a time: greeting, connect request, then relaying until either side ends.
// The 100 ms polls let it notice stop_.
void Socks5Server::Serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // The method count is one byte, so 255 entries always suffice. The request is 4 header
        // bytes, 4 of IPv4 address and 2 of port.
        unsigned char hello[2], methods[255], request[10];
        bool ok = ReadAll(c, hello, 2) && hello[0] == 5 && ReadAll(c, methods, hello[1]);
        // Version 5, method 0: no authentication, whatever methods the client offered.
        const unsigned char choose[2] = {5, 0};
        ok = ok && WriteAll(c, choose, 2) && ReadAll(c, request, 10) && request[0] == 5 && request[1] == 1 &&
             request[3] == 1;
        int target = -1;
        if (ok) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            // Address and port are already in network order in the request, so they are copied
            // unconverted.
            std::memcpy(&to.sin_addr, request + 4, 4);
            std::memcpy(&to.sin_port, request + 8, 2);
            // Only loopback destinations are relayed.
            target = ntohl(to.sin_addr.s_addr) >> 24 == 127 ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
            if (target >= 0 && ::connect(target, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(target);
                target = -1;
            }
        }
        // The second byte is 0 for success or 5 for refused; the rest describes an all-zero IPv4
        // address and port. A malformed exchange is closed without this reply.
        unsigned char reply[10] = {5, static_cast<unsigned char>(target >= 0 ? 0 : 5), 0, 1};
        if (!ok || !WriteAll(c, reply, sizeof reply) || target < 0) {
            if (target >= 0) ::close(target);
            ::close(c);
            continue;
        }
        ++relayed_;
        pollfd both[2] = {{c, POLLIN, 0}, {target, POLLIN, 0}};
        bool open = true;
        while (open && !stop_) {
            if (::poll(both, 2, 100) <= 0) continue;
            for (int i = 0; i < 2 && open; ++i) {
                // Hang-ups and errors must also lead to a read: it then fails or returns 0, which
                // ends the relay instead of polling in a tight loop.
                if (!(both[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                ssize_t k = ::read(both[i].fd, buf, sizeof buf);
                // Index 1 - i is the opposite side. The end of either direction closes both.
                open = k > 0 && WriteAll(both[1 - i].fd, buf, static_cast<std::size_t>(k));
            }
        }
        ::close(target);
        ::close(c);
    }
}

// Answers one datagram, waiting up to 20 seconds for it, and cuts it to 1024 bytes.
bool UdpEcho::Start() {
    fd_ = ListenLoopback(SOCK_DGRAM, &port_);
    if (fd_ < 0) return false;
    thread_ = std::thread([this] {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return;
        char buf[1024];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t k = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (k < 0) return;
        std::string reply = "echo:" + std::string(buf, static_cast<std::size_t>(k));
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    });
    return true;
}

// No stop flag exists here, so the join can last until that wait runs out if nothing was sent.
UdpEcho::~UdpEcho() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

bool UrgentSender::Start(const std::string& before, char urgent, const std::string& after) {
    return Start({{before}, {std::string(1, urgent), true}, {after}});
}

bool UrgentSender::Start(std::vector<Piece> pieces) {
    listener_ = ListenLoopback(SOCK_STREAM, &port_);
    if (listener_ < 0) return false;
    // The pieces are moved into the thread's function, so they outlive this call.
    thread_ = std::thread([this, pieces = std::move(pieces)] {
        pollfd p{listener_, POLLIN, 0};
        while (!stop_ && ::poll(&p, 1, 100) <= 0) {
        }
        if (stop_) return;
        int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        // After the last piece the connection stays open until the destructor sets stop_, so the
        // receiver does not see a close mixed in with the data.
        for (const Piece& piece : pieces) {
            if (piece.urgent)
                ::send(c, piece.bytes.data(), piece.bytes.size(), MSG_OOB | MSG_NOSIGNAL);
            else
                WriteAll(c, piece.bytes.data(), piece.bytes.size());
            // A pause lets the receiver read one piece before the next arrives; TCP could
            // otherwise join them.
            if (piece.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
        }
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(c);
    });
    return true;
}

UrgentSender::~UrgentSender() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

bool EndingPeer::Start() {
    listener_ = ListenLoopback(SOCK_STREAM, &port_);
    return listener_ >= 0;
}

// The kernel completes connections from the backlog, so the other side may be connected well
// before this call.
bool EndingPeer::Accept(int ms) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0;
}

void EndingPeer::End(bool reset) {
    if (conn_ < 0) return;
    if (reset) {
        // Lingering for zero seconds makes the close send a reset; without it the close is
        // orderly.
        linger l{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(conn_);
    conn_ = -1;
}

EndingPeer::~EndingPeer() {
    End(false);
    if (listener_ >= 0) ::close(listener_);
}

}  // namespace peers
