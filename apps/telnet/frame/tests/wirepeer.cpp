/*
 * Start opens the listener and hands it to one background thread, which accepts a single client,
 * logs each chunk read from it and, when an upstream port was given, relays bytes both ways. The
 * thread reports back through atomics, with a mutex around the recorded bytes. Destruction raises
 * the stop flag, joins the thread and only then closes the listener, since the thread may still be
 * polling it.
 */
#include "wirepeer.h"

#include "peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tntest {

namespace {

int ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool WriteAll(int fd, const char* data, ssize_t n) {
    // write may take fewer bytes than asked: if 1000 of 4096 go out, the next turn sends the
    // remaining 3096.
    while (n > 0) {
        const ssize_t k = ::write(fd, data, static_cast<std::size_t>(n));
        if (k <= 0) return false;
        data += k;
        n -= k;
    }
    return true;
}

}  // namespace

bool RecordingPeer::Start(std::uint16_t upstream) {
    upstream_ = upstream;
    listener_ = peers::ListenLoopback(SOCK_STREAM, &port_);
    if (listener_ < 0) return false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

RecordingPeer::~RecordingPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string RecordingPeer::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void RecordingPeer::Serve() {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout lets the thread notice stop_ when no client ever connects; otherwise the
    // destructor's join would wait forever.
    while (!stop_ && ::poll(&p, 1, 50) <= 0) {
    }
    if (stop_) return;
    const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    const int server = upstream_ != 0 ? ConnectTo(upstream_) : -1;
    accepted_ = true;
    char buf[4096];
    while (!stop_) {
        pollfd q[2] = {{c, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(q, server >= 0 ? 2 : 1, 50) <= 0) continue;
        if (server >= 0 && (q[1].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t k = ::read(server, buf, sizeof buf);
            if (k <= 0 || !WriteAll(c, buf, k)) break;
        }
        // The poll may have woken for the server alone, and a read from the client would then
        // block.
        if ((q[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t k = ::read(c, buf, sizeof buf);
        if (k <= 0) {
            closed_ = true;
            break;
        }
        {
            // Recording comes before forwarding, so anything the server answers to is already in
            // Received().
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buf, static_cast<std::size_t>(k));
        }
        if (server >= 0 && !WriteAll(server, buf, k)) break;
    }
    if (server >= 0) ::close(server);
    ::close(c);
}

}  // namespace tntest
