/*
 * Keeps a non-blocking socket to the far end and turns its text lines into four flags. Drain
 * gathers bytes until a newline, hands each finished line to Parse, and leaves an unfinished one
 * for the next call. When either direction fails, Lost turns the flags off and marks the link
 * dead, after which Send and Drain do nothing.
 */
#include "comm/linestate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::comm {

LineLink::~LineLink() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineLink::Connect(const std::string& path) {
    sockaddr_un addr{};
    // The path needs room for its closing NUL, so one that just fills sun_path is refused too.
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, which the caller is to see from connect.
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    return true;
}

void LineLink::Send(const std::string& line) {
    if (!Connected()) return;
    std::string text = line + "\n";
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::send(fd_, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n > 0) {
            off += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Our few bytes only wait when the peer reads nothing at all.
            ::usleep(1000);
            continue;
        }
        Lost();
        return;
    }
}

bool LineLink::Drain() {
    if (!Connected()) return false;
    // Compares start and end only: a line that goes on and off again within one call counts as
    // unchanged.
    const bool before[4] = {cd, dsr, cts, ri};
    char buf[256];
    for (;;) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\n') {
                    Parse(partial_);
                    partial_.clear();
                } else if (partial_.size() < 256) {
                    partial_ += buf[i];
                }
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        Lost();
        break;
    }
    return before[0] != cd || before[1] != dsr || before[2] != cts || before[3] != ri;
}

void LineLink::Parse(const std::string& line) {
    size_t space = line.find(' ');
    if (space == std::string::npos) return;
    std::string name = line.substr(0, space);
    // Just "1" means on: "CD 1" sets cd, while "CD 0" and "CD 11" clear it.
    bool on = line.compare(space + 1, std::string::npos, "1") == 0;
    if (name == "CD")
        cd = on;
    else if (name == "DSR")
        dsr = on;
    else if (name == "CTS")
        cts = on;
    else if (name == "RI")
        ri = on;
}

void LineLink::Lost() {
    dead_ = true;
    cd = dsr = cts = ri = false;
}

}  // namespace platform::comm
