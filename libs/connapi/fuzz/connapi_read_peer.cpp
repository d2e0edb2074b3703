/*
 * Plays the host over loopback TCP: a listener on a free port, then sending, draining and closing
 * on each accepted connection.
 */
#include "connapi_read_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzzpeer {

int Listen(std::uint16_t* port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
    // back.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

// Without Nagle's wait, every chunk is readable as soon as it is sent.
int Accept(int listener) {
    const int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    int on = 1;
    if (s >= 0) ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

bool Send(int peer, const void* bytes, std::size_t n) {
    // MSG_NOSIGNAL makes a closed connection return false rather than raise SIGPIPE; a partial
    // send is also false.
    return ::send(peer, bytes, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
}

void Drain(int peer) {
    char b[4096];
    // An empty queue, the other end's close and an error all end the loop.
    while (peer >= 0 && ::recv(peer, b, sizeof b, MSG_DONTWAIT) > 0) {
    }
}

bool InFlight(int peer) {
    int queued = 0;
    // SIOCOUTQ counts bytes not yet acknowledged by the receiving TCP, whether or not the
    // application has read them.
    return peer >= 0 && ::ioctl(peer, SIOCOUTQ, &queued) == 0 && queued > 0;
}

void Close(int peer) {
    if (peer >= 0) ::close(peer);
}

}  // namespace fuzzpeer
