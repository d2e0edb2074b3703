#include "libcpeer.h"

// The rest of the platform's API beside the C library's sockets.
#define TV_NO_WINSOCK
#include <platform/win32.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sin;
}

}  // namespace

extern "C" {

int PeerListen(std::uint16_t* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // Port 0 lets the kernel pick; getsockname then overwrites sin with the real port.
    sockaddr_in sin = Loopback(0);
    socklen_t len = sizeof sin;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) < 0 || ::listen(fd, 8) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) < 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(sin.sin_port);
    return fd;
}

int PeerAccept(int listener) {
    int fd;
    do {
        fd = ::accept(listener, nullptr, nullptr);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int PeerConnect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in sin = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long PeerSend(int fd, const void* data, std::size_t len) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < len) {
        // One send may take only part: if 6 of 10 bytes go, the next starts at p + 6 and asks for
        // 4. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end
        // the process.
        ssize_t n = ::send(fd, p + done, len - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long PeerRecv(int fd, void* data, std::size_t len) {
    ssize_t n;
    do {
        n = ::recv(fd, data, len, 0);
    } while (n < 0 && errno == EINTR);
    // 0 means the other end has finished sending.
    return n;
}

long PeerSendUrgent(int fd, char byte) { return ::send(fd, &byte, 1, MSG_OOB | MSG_NOSIGNAL); }

void PeerClose(int fd) { ::close(fd); }

void PeerAbort(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

std::uint16_t PeerClosedPort() {
    std::uint16_t port = 0;
    int fd = PeerListen(&port);
    // With the listener closed, a connect to its port is refused.
    if (fd >= 0) ::close(fd);
    return port;
}

void* PeerSocketSymbol() { return reinterpret_cast<void*>(&::socket); }
void* PeerConnectSymbol() { return reinterpret_cast<void*>(&::connect); }
}
