#include "bplus_line.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bplusline {

bool Pair(int* ours, int* theirs) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
    *ours = sv[0];
    *theirs = sv[1];
    return true;
}

int ReadNow(int fd, void* buffer, int count) {
    const ssize_t n = recv(fd, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;
}

int WriteNow(int fd, const void* data, int count) {
    const ssize_t n = send(fd, data, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

int ReadByte(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    unsigned char b = 0;
    return recv(fd, &b, 1, 0) == 1 ? b : -1;
}

void WriteAll(int fd, const char* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (k <= 0) return;
        done += static_cast<std::size_t>(k);
    }
}

void Close(int fd) {
    if (fd >= 0) close(fd);
}

}  // namespace bplusline
