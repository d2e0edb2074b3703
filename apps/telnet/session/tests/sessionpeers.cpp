/*
 * Runs three small TCP servers for the session tests, each serving one connection on its own
 * thread. Start binds and listens before it creates the thread, so a client can connect as soon as
 * it has returned true. Serve waits in short polls so that it notices stop_, and the destructors
 * set stop_ and join the thread before they close the listener it polls. Text shared between the
 * threads is guarded by mutex_ and handed out as copies; flags and the letter count are atomics.
 */
#include "sessionpeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace peers {

// The receive buffer is shrunk on the listener because an accepted socket inherits it, and the
// window is already offered during the handshake, before accept4 returns.
bool StallingPeer::Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    // Small buffers fill at once, so the sender's rings and queue fill too.
    int small = 4096;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in `a` is still 0, so bind picks a free one and getsockname writes it back into
    // `a`.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

StallingPeer::~StallingPeer() {
    stop_ = true;
    // Serve may be waiting for go_ in a loop that does not look at stop_; without this the join
    // would never return.
    go_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string StallingPeer::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void StallingPeer::Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 100) <= 0) {
    }
    if (stop_) return;
    // The connection is accepted at once but not read until Go(), so the client's data backs up on
    // its side.
    int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    while (!go_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    char buf[8192];
    while (!stop_) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 100) <= 0) continue;
        ssize_t k = ::read(c, buf, sizeof buf);
        if (k <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the text: the Telnet layer's own negotiation is not ours.
        for (ssize_t i = 0; i < k; ++i)
            if (buf[i] >= 'a' && buf[i] <= 'z') received_ += buf[i];
        // Published as an atomic so that a test can poll the progress without taking the lock or
        // copying the text.
        letters_ = received_.size();
    }
    ::close(c);
}

}  // namespace peers

namespace peers {

namespace {

// Reads exactly n bytes, waiting at most about five seconds.
bool ReadExactly(int fd, std::string& into, std::size_t n) {
    // Only idle polls count, 50 of 100 ms each; arriving bytes do not use up the allowance.
    for (int waits = 0; into.size() < n && waits < 50;) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 100) <= 0) {
            ++waits;
            continue;
        }
        char b[64];
        // Asking for no more than is missing leaves later bytes in the socket for the next reader.
        ssize_t k = ::read(fd, b, std::min(sizeof b, n - into.size()));
        if (k <= 0) return false;
        into.append(b, static_cast<std::size_t>(k));
    }
    return into.size() == n;
}

}  // namespace

bool RloginServer::Start(const std::string& data) {
    // Stored before the thread exists, so Serve can read it without the lock.
    data_ = data;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    // Lets a later server bind the same fixed port while connections of an earlier one are still
    // in TIME_WAIT.
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000002);
    a.sin_port = htons(513);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0) {
        ::close(listener_);
        // Keeps the destructor from closing the same descriptor a second time.
        listener_ = -1;
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

RloginServer::~RloginServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string RloginServer::StartString() {
    std::lock_guard<std::mutex> lock(mutex_);
    return start_;
}

std::string RloginServer::LaterWindowMessage() {
    std::lock_guard<std::mutex> lock(mutex_);
    return later_;
}

std::string RloginServer::WindowMessage() {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_;
}

void RloginServer::Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 100) <= 0) {
    }
    if (stop_) return;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    int c = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (c < 0) return;
    reserved_ = ntohs(from.sin_port) < 1024;
    // The start string: NUL, then three NUL-terminated texts.
    std::string start;
    int nuls = 0;
    // Reading byte by byte consumes nothing beyond the fourth NUL. For "\0me\0you\0vt100/9600\0"
    // the leading NUL counts as the first. If the client goes quiet or closes, the part received
    // so far is recorded.
    while (nuls < 4 && !stop_) {
        std::string one;
        if (!ReadExactly(c, one, 1)) break;
        start += one;
        if (one[0] == '\0') ++nuls;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        start_ = start;
    }
    const char ok = '\0';
    ::send(c, &ok, 1, 0);
    const char ask = static_cast<char>(0x80);
    ::send(c, &ask, 1, MSG_OOB);
    std::string window;
    // The result is not checked: after a timeout the shorter text is recorded, and the test sees
    // it by its length.
    ReadExactly(c, window, 12);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_ = window;
    }
    ::send(c, data_.data(), data_.size(), 0);
    done_ = true;
    std::string later;
    // Each piece is published as it arrives, so a reader may see fewer than 12 bytes. Leaving this
    // loop does not close the connection; it is held until the destructor sets stop_.
    while (!stop_ && later.size() < 12) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        char b[12];
        ssize_t k = ::read(c, b, 12 - later.size());
        if (k <= 0) break;
        later.append(b, static_cast<std::size_t>(k));
        std::lock_guard<std::mutex> lock(mutex_);
        later_ = later;
    }
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(c);
}

}  // namespace peers

namespace peers {

bool ScriptedHost::Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

ScriptedHost::~ScriptedHost() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

// Only queues the bytes; Serve sends them on its next turn. It may be called before the client
// connects, and several calls may go out as one send.
void ScriptedHost::Send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_ += bytes;
}

std::string ScriptedHost::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void ScriptedHost::Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 100) <= 0) {
    }
    if (stop_) return;
    int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    char buf[4096];
    while (!stop_) {
        std::string out;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Takes the whole queue and empties it in one step, so the send below runs without
            // holding the mutex.
            out.swap(outgoing_);
        }
        // A short or failed send ends the connection. MSG_NOSIGNAL turns a peer that has closed
        // into an error instead of a SIGPIPE that would end the test process.
        if (!out.empty() && ::send(c, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) break;
        pollfd q{c, POLLIN, 0};
        // This short wait also limits how long newly queued bytes lie before the next turn sends
        // them.
        if (::poll(&q, 1, 10) <= 0) continue;
        ssize_t k = ::read(c, buf, sizeof buf);
        if (k <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(k));
    }
    ::close(c);
}

}  // namespace peers
