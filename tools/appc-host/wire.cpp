/*
 * Moves length-prefixed frames over a Unix-domain stream socket, for both the calling and the
 * answering end. Connect or Listen yields a descriptor; the request and reply functions then build
 * on WriteAll and ReadAll, which deal with short transfers and interrupted calls. Headers travel
 * as raw packed structs, so both ends must share layout and byte order. After a failed frame the
 * stream may stand in mid-frame and can't be used further.
 */
#include "wire.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace appcwire {

namespace {

bool Address(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    // The test is >= so that at least one zero byte from the memset remains to end the path.
    if (path.empty() || path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

int Connect(const std::string& path) {
    sockaddr_un a;
    if (!Address(path, a)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int Listen(const std::string& path) {
    sockaddr_un a;
    if (!Address(path, a)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // bind fails when a file already has this name, even one left by a process that has ended.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Close(int fd) {
    if (fd >= 0) close(fd);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        // With MSG_NOSIGNAL a closed peer shows as an error here; otherwise SIGPIPE would by
        // default end the process.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size) {
        ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

bool SendRequest(int fd, std::uint32_t op, const void* data, std::size_t size) {
    if (size > kMaxFrame) return false;
    std::vector<std::uint8_t> frame(sizeof(RequestHeader) + size);
    RequestHeader h{op, static_cast<std::uint32_t>(size)};
    std::memcpy(frame.data(), &h, sizeof h);
    if (size) std::memcpy(frame.data() + sizeof h, data, size);
    return WriteAll(fd, frame.data(), frame.size());
}

bool ReadRequest(int fd, RequestHeader& header, std::vector<std::uint8_t>& data) {
    // The length is checked before the resize, so a bad header can't ask for more than kMaxFrame
    // bytes.
    if (!ReadAll(fd, &header, sizeof header) || header.length > kMaxFrame) return false;
    data.resize(header.length);
    return header.length == 0 || ReadAll(fd, data.data(), header.length);
}

// reply.length decides how many bytes are taken from data, so the caller must set it to the
// payload's size.
bool SendReply(int fd, const ReplyHeader& reply, const void* data) {
    if (reply.length > kMaxFrame) return false;
    std::vector<std::uint8_t> frame(sizeof reply + reply.length);
    std::memcpy(frame.data(), &reply, sizeof reply);
    if (reply.length) std::memcpy(frame.data() + sizeof reply, data, reply.length);
    return WriteAll(fd, frame.data(), frame.size());
}

bool ReadReply(int fd, ReplyHeader& reply, std::vector<std::uint8_t>& data) {
    if (!ReadAll(fd, &reply, sizeof reply) || reply.length > kMaxFrame) return false;
    data.resize(reply.length);
    return reply.length == 0 || ReadAll(fd, data.data(), reply.length);
}

// Frames carry no number; a reply belongs to its request by order alone, so calls on one
// descriptor must not overlap.
bool Call(int fd, std::uint32_t op, const void* data, std::size_t size, ReplyHeader& reply,
          std::vector<std::uint8_t>& out) {
    return fd >= 0 && SendRequest(fd, op, data, size) && ReadReply(fd, reply, out);
}

bool CallOnce(const std::string& path, std::uint32_t op, const void* data, std::size_t size, ReplyHeader& reply,
              std::vector<std::uint8_t>& out) {
    int fd = Connect(path);
    if (fd < 0) return false;
    bool ok = Call(fd, op, data, size, reply, out);
    Close(fd);
    return ok;
}

}  // namespace appcwire
