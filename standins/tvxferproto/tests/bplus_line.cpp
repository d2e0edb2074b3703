/*
 * Gives tests a connected pair of Unix stream sockets and plain calls to read and write them by
 * descriptor; a terminal can be written as well. The immediate calls never wait: they turn a full,
 * silent or interrupted line into 0 and a closed or broken one into -1. Both writers go through
 * one helper that picks send() or write(), and only the blocking writer loops until its bytes are
 * out.
 */
#include "bplus_line.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bplusline {

namespace {

// A socket's peer may be gone: no SIGPIPE then. A terminal takes write().
ssize_t Put(int fd, const void* data, std::size_t n, bool wait) {
    const ssize_t k = send(fd, data, n, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    if (k >= 0 || errno != ENOTSOCK) return k;
    // write() has no flag for a single call that must not wait, so a poll with no timeout stands
    // in for MSG_DONTWAIT and reports a full terminal as EAGAIN, which WriteNow turns into 0.
    if (!wait) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0) {
            errno = EAGAIN;
            return -1;
        }
    }
    return write(fd, data, n);
}

}  // namespace

bool Pair(int* ours, int* theirs) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
    *ours = sv[0];
    *theirs = sv[1];
    return true;
}

int ReadNow(int fd, void* buffer, int count) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready == 0) return 0;
    if (ready < 0) return errno == EINTR ? 0 : -1;
    const ssize_t n = read(fd, buffer, static_cast<size_t>(count));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    // End of file lands here too: poll found the descriptor ready, yet read() gave 0.
    return -1;
}

int WriteNow(int fd, const void* data, int count) {
    const ssize_t n = Put(fd, data, static_cast<size_t>(count), false);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

int ReadByte(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    unsigned char b = 0;
    return read(fd, &b, 1) == 1 ? b : -1;
}

void WriteAll(int fd, const char* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = Put(fd, data + done, n - done, true);
        if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (k <= 0) return;
        done += static_cast<std::size_t>(k);
    }
}

void Close(int fd) {
    if (fd >= 0) close(fd);
}

}  // namespace bplusline
