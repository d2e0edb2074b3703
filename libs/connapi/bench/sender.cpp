/*
 * Sets up a loopback listener on the caller's thread, then leaves accepting, sending and closing
 * to a worker thread. The socket is already listening and its port known when Start returns true,
 * so a client may connect at once, even before the worker reaches accept. After a successful
 * Start, Join must run before the object is destroyed, because destroying a joinable std::thread
 * ends the program.
 */
#include "sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

namespace bench {

bool Sender::Start(std::size_t total, const std::string& block, int deadlineMs) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || block.empty() || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, total, block, deadlineMs] {
        pthread_setname_np(pthread_self(), "bench-sender");
        pollfd p{listener_, POLLIN, 0};
        int c = ::poll(&p, 1, deadlineMs) == 1 ? ::accept(listener_, nullptr, nullptr) : -1;
        if (c >= 0) {
            // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
            timeval tv{deadlineMs / 1000, (deadlineMs % 1000) * 1000};
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        }
        // A partial send goes on where it stopped, so the stream is the
        // block repeated exactly.
        std::size_t at = 0;
        for (std::size_t left = total; c >= 0 && left > 0;) {
            // MSG_NOSIGNAL turns a reader that has gone into an error return, which ends the loop,
            // instead of a SIGPIPE that would kill the process.
            ssize_t k = ::send(c, block.data() + at, std::min(left, block.size() - at), MSG_NOSIGNAL);
            if (k <= 0) break;
            left -= static_cast<std::size_t>(k);
            at = (at + static_cast<std::size_t>(k)) % block.size();
        }
        if (c >= 0) ::close(c);
        ::close(listener_);
    });
    return true;
}

void Sender::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace bench
