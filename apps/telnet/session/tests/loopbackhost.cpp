/*
 * Makes a connected pair of TCP sockets within one process, so a test can send on one end and read
 * on the other. The constructor opens both ends, Received drains the host's end, and the
 * destructor closes whichever was opened.
 */
#include "loopbackhost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kbtest {

LoopbackHost::LoopbackHost() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 lets the system choose a free port; getsockname then reads back which one to connect
    // to.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listener);
        return;
    }
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    // The listen queue completes the connection before accept, so one thread can do both.
    if (::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        host = ::accept(listener, nullptr, nullptr);
    ::close(listener);
}

LoopbackHost::~LoopbackHost() {
    if (client >= 0) ::close(client);
    if (host >= 0) ::close(host);
}

std::string LoopbackHost::Received(std::vector<size_t>* chunks) {
    std::string all;
    pollfd p{host, POLLIN, 0};
    // Reading ends after 50 ms without data.
    while (host >= 0 && ::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = ::recv(host, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (chunks) chunks->push_back(static_cast<size_t>(n));
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

int SendOnSocket(int fd, const unsigned char* bytes, int count) {
    int sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<int>(n);
    }
    return sent;
}

}  // namespace kbtest
