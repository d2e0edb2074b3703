// A TCP peer on loopback that reads only once it is told to (this header
// names no socket type, so tests can include the WinSock header beside it).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace peers {

class StallingPeer {
public:
    bool Start();
    ~StallingPeer();
    std::uint16_t port() const { return port_; }
    void Go() { go_ = true; }
    std::size_t Letters() const { return letters_.load(); }
    std::string Received();

private:
    void Serve();
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> go_{false}, stop_{false};
    std::atomic<std::size_t> letters_{0};
    std::mutex mutex_;
    std::string received_;
};

}  // namespace peers
