/*
 * Opens, uses and closes a TCP socket that stays non-blocking throughout. Because of that, waiting
 * is done with poll: Connect and SendAll wait inside themselves with a limit, while Receive
 * returns at once and leaves the waiting to Readable.
 */
#include "socketio.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dsnet {

int Connect(const std::string& host, const std::string& port, const std::atomic<bool>* cancel) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        // A host that never answers must not hold the caller for the
        // system's long connect timeout.
        bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            // In slices, so that a close while connecting is not held up.
            pollfd p{fd, POLLOUT, 0};
            int ready = 0;
            // A poll error also ends the loop, since `ready` is then negative; it counts as not
            // connected, as does a cancel.
            for (int waited = 0; waited < kConnectTimeoutMs && ready == 0; waited += 100) {
                if (cancel && cancel->load()) break;
                ready = poll(&p, 1, 100);
            }
            int error = 0;
            socklen_t length = sizeof error;
            // Writable only means that the attempt has finished; SO_ERROR tells whether it
            // succeeded.
            connected = ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (!connected) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that could end the process.
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            // If no room appears in five seconds the send fails, and part of the bytes may already
            // have gone out.
            if (poll(&p, 1, 5000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

long Receive(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = recv(fd, buffer, size, 0);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        // A recv result of 0 is the peer's orderly close; it becomes -1 because 0 here means
        // nothing is waiting.
        return -1;
    }
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

void Close(int fd) {
    if (fd >= 0) close(fd);
}

}  // namespace dsnet
