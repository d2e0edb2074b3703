// A loopback peer on the C library's sockets that sends a fixed number of
// bytes, a block repeated, to whoever connects, then closes. Every wait has
// a deadline, so a reader that stops reading fails the run instead of
// hanging it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace bench {

class Sender {
public:
    // Listens on 127.0.0.1 and a free port; serves one connection with
    // `total` bytes of `block` repeated (cut at the end).
    bool Start(std::size_t total, const std::string& block, int deadlineMs);
    std::uint16_t port() const { return port_; }
    void Join();

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace bench
