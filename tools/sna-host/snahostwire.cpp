// The host socket's framing over a Unix-domain stream socket.
#include "snahostwire.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace snawire {

namespace {

// Frames messages onto a stream socket and cuts them out of it again. Send builds the header and
// payload in one buffer and loops until the kernel has taken it all; on the other side Fill
// appends whatever arrived to the reader's buffer and Next removes one complete message at a time.
// A receiver therefore calls Next until it returns false, then Fill.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE could end
        // the process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool Address(const std::string& path, sockaddr_un* a) {
    *a = sockaddr_un{};
    // The path and its terminator must both fit sun_path, hence >= and not >.
    if (path.empty() || path.size() >= sizeof a->sun_path) return false;
    a->sun_family = AF_UNIX;
    std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool Send(int fd, std::uint8_t type, const std::vector<std::uint8_t>& bytes) {
    if (fd < 0 || bytes.size() > kMaxPayload) return false;
    std::vector<std::uint8_t> m;
    m.reserve(bytes.size() + 3);
    m.push_back(type);
    m.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    m.push_back(static_cast<std::uint8_t>(bytes.size()));
    m.insert(m.end(), bytes.begin(), bytes.end());
    return WriteAll(fd, m.data(), m.size());
}

bool Reader::Fill(int fd, int timeoutMs) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) return errno == EINTR;
    // A timeout is not a close: the caller gets true with nothing added and must keep its own
    // deadline.
    if (r == 0) return true;
    std::uint8_t buf[16384];
    // Does not block even if the data poll reported is no longer there; EAGAIN then counts as
    // nothing yet.
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    pending_.insert(pending_.end(), buf, buf + n);
    return true;
}

// Leaves a partial message in place until more arrives. With 46 00 02 2D 00 pending, n is 2, all
// five bytes are taken and the type is 0x46, 'F'.
bool Reader::Next(Message* out) {
    if (pending_.size() < 3) return false;
    const std::size_t n = static_cast<std::size_t>(pending_[1] << 8 | pending_[2]);
    if (pending_.size() < n + 3) return false;
    out->type = pending_[0];
    out->bytes.assign(pending_.begin() + 3, pending_.begin() + 3 + static_cast<std::ptrdiff_t>(n));
    pending_.erase(pending_.begin(), pending_.begin() + 3 + static_cast<std::ptrdiff_t>(n));
    return true;
}

int Connect(const std::string& path) {
    sockaddr_un a;
    if (!Address(path, &a)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int Listen(const std::string& path) {
    sockaddr_un a;
    // The path is checked before the unlink, so an unusable one removes nothing.
    if (!Address(path, &a)) return -1;
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int Accept(int listener, int timeoutMs) {
    pollfd p{listener, POLLIN, 0};
    // A timeout and a poll error both end as -1.
    if (::poll(&p, 1, timeoutMs) <= 0) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void Close(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace snawire
