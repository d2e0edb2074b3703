/*
 * Lets a test play the device at the far end of a serial port: one class holds the master of a
 * pseudo-terminal, the other listens on a Unix socket for a line-state connection. Bytes written
 * to the master arrive at the slave path, and the slave's settings can be read back through the
 * master. Messages on the socket are text ended by a newline, and Accept has to succeed before
 * Tell or Next can exchange them. Both classes close their descriptors when destroyed.
 */
#include "pty.h"

#include <asm/termios.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace commtest {

Pty::Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    // ptsname may return a static buffer that a later call overwrites, so the name is copied into
    // the string here.
    slave_ = ::ptsname(master_);
}

Pty::~Pty() { CloseMaster(); }

void Pty::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    // The reset to -1 makes a second call, such as the destructor's after an explicit close, do
    // nothing.
    master_ = -1;
}

Pty::Seen Pty::Line() const {
    struct termios2 t {};
    ioctl(master_, TCGETS2, &t);
    Seen s{};
    s.speed = t.c_ospeed;
    s.cstopb = t.c_cflag & CSTOPB;
    s.parodd = t.c_cflag & PARODD;
    s.cmspar = t.c_cflag & CMSPAR;
    s.crtscts = t.c_cflag & CRTSCTS;
    s.inpck = t.c_iflag & INPCK;
    s.ixon = t.c_iflag & IXON;
    s.ixoff = t.c_iflag & IXOFF;
    s.clocal = t.c_cflag & CLOCAL;
    s.echo = t.c_lflag & ECHO;
    s.icanon = t.c_lflag & ICANON;
    return s;
}

void Pty::WriteAll(const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(master_, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            // A hard error drops the rest silently; EINTR and EAGAIN instead wait up to 100 ms for
            // room and retry, with no overall time limit.
            return;
        } else {
            pollfd f{master_, POLLOUT, 0};
            ::poll(&f, 1, 100);
        }
    }
}

std::vector<std::uint8_t> Pty::ReadFor(size_t size, int ms) {
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        pollfd f{master_, POLLIN, 0};
        // The wait starts afresh for each chunk, so the whole call may outlast `ms`. A hangup with
        // no data left reports no POLLIN and ends the loop with what has come so far.
        if (::poll(&f, 1, ms) <= 0 || !(f.revents & POLLIN)) break;
        std::uint8_t buf[65536];
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, size - out.size()));
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// A socket file left at the path would make bind fail, hence the unlink first.
LinePeer::LinePeer(const std::string& path) : path_(path) {
    ::unlink(path.c_str());
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
        throw std::runtime_error("no line socket");
}

LinePeer::~LinePeer() {
    if (conn_ >= 0) ::close(conn_);
    if (listen_ >= 0) ::close(listen_);
    ::unlink(path_.c_str());
}

bool LinePeer::Accept(int ms) {
    pollfd f{listen_, POLLIN, 0};
    if (::poll(&f, 1, ms) <= 0) return false;
    conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0;
}

void LinePeer::Tell(const std::string& line) {
    std::string t = line + "\n";
    ::send(conn_, t.data(), t.size(), MSG_NOSIGNAL);
}

std::string LinePeer::Next(int ms) {
    // A fixed deadline, so bytes trickling in without a newline cannot stretch the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        size_t nl = partial_.find('\n');
        if (nl != std::string::npos) {
            std::string line = partial_.substr(0, nl);
            // Only the returned line goes: after receiving "a\nb" this returns "a" and keeps "b"
            // for the next call.
            partial_.erase(0, nl + 1);
            return line;
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return "";
        pollfd f{conn_, POLLIN, 0};
        if (::poll(&f, 1, left) <= 0) return "";
        char buf[256];
        ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
        if (n <= 0) return "";
        partial_.append(buf, static_cast<size_t>(n));
    }
}

std::string LinePeer::NextStarting(const std::string& prefix, int ms) {
    for (;;) {
        std::string l = Next(ms);
        // Lines that do not match are dropped, and each one read gets a fresh `ms`. An empty line
        // ends the search just as a timeout does.
        if (l.empty() || l.compare(0, prefix.size(), prefix) == 0) return l;
    }
}

}  // namespace commtest
