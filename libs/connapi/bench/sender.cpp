#include "sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace bench {

bool Sender::Start(std::size_t total) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, total] {
        int c = ::accept(listener_, nullptr, nullptr);
        std::vector<char> block(65536, 'x');
        for (std::size_t left = total; c >= 0 && left > 0;) {
            ssize_t k = ::send(c, block.data(), std::min(left, block.size()), MSG_NOSIGNAL);
            if (k <= 0) break;
            left -= static_cast<std::size_t>(k);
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
