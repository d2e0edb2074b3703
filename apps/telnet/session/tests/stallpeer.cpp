/*
 * Plays a TCP server on loopback that takes one client and leaves its bytes unread until told to
 * go, so a test can watch a sender stall. Start listens and launches the thread that runs Serve;
 * the atomics go_ and stop_ steer that thread, and the mutex guards the text it gathers.
 */
#include "stallpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace peers {

bool StallingPeer::Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    // Small buffers fill at once, so the sender's rings and queue fill too.
    int small = 4096;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Port 0 lets the system choose a free port; getsockname then tells which one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

StallingPeer::~StallingPeer() {
    // Serve polls with 100 ms timeouts and tests stop_ each round, so the join ends soon. go_ is
    // set too, because the wait before reading tests go_ alone.
    stop_ = true;
    go_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string StallingPeer::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void StallingPeer::Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 100) <= 0) {
    }
    if (stop_) return;
    int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    while (!go_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    char buf[8192];
    while (!stop_) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 100) <= 0) continue;
        ssize_t k = ::read(c, buf, sizeof buf);
        if (k <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the text: the Telnet layer's own negotiation is not ours.
        for (ssize_t i = 0; i < k; ++i)
            if (buf[i] >= 'a' && buf[i] <= 'z') received_ += buf[i];
        letters_ = received_.size();
    }
    ::close(c);
}

}  // namespace peers
