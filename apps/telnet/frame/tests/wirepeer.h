// A peer on 127.0.0.1 that takes one connection and records every byte the
// client sends: answering nothing, or as a proxy in front of a server on
// another loopback port, passing both ways. On the C library's own sockets; this
// header names no socket type, so tests can include the WinSock header too.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tntest {

class RecordingPeer {
public:
    // `upstream`: the server's port, 0 for none.
    bool Start(std::uint16_t upstream = 0);
    ~RecordingPeer();
    std::uint16_t port() const { return port_; }
    bool Accepted() const { return accepted_.load(); }
    // The client closed its end.
    bool Closed() const { return closed_.load(); }
    std::string Received();

private:
    void Serve();
    int listener_ = -1;
    std::uint16_t port_ = 0, upstream_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false}, accepted_{false}, closed_{false};
    std::mutex mutex_;
    std::string received_;
};

}  // namespace tntest
