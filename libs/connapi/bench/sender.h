// A loopback peer on the C library's sockets that sends a fixed number of
// bytes to whoever connects, then closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

namespace bench {

class Sender {
public:
    // Listens on 127.0.0.1 and a free port; serves one connection.
    bool Start(std::size_t total);
    std::uint16_t port() const { return port_; }
    void Join();

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace bench
