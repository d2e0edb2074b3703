// Peers of the session layer's tests, on the C library's own sockets (this
// header names no socket type, so tests can include the WinSock header
// beside it): a TCP peer that reads only once it is told to, and an rlogin
// server on 127.0.0.2:513.
#pragma once

#include <atomic>
#include <cstddef>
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

// An rlogin server for one connection (RFC 1282) on 127.0.0.2, port 513
// (which needs root). It checks that the client comes from a reserved port,
// records the start string, answers with the NUL byte, asks for the window
// size by urgent data, records the 12-byte answer, sends `data` and
// records one more window-size message if the client sends one.
class RloginServer {
public:
    bool Start(const std::string& data);
    ~RloginServer();
    bool Done() const { return done_.load(); }
    bool FromReservedPort() const { return reserved_.load(); }
    std::string StartString();
    std::string WindowMessage();
    // A window-size message the client sent later on its own.
    std::string LaterWindowMessage();

private:
    void Serve();
    int listener_ = -1;
    std::string data_;
    std::string later_;
    std::thread thread_;
    std::atomic<bool> done_{false}, stop_{false}, reserved_{false};
    std::mutex mutex_;
    std::string start_, window_;
};

// A Telnet host on 127.0.0.1 for one connection whose bytes the test
// writes itself (negotiation as a host that follows RFC 1143 would send
// it); everything the client sends is recorded.
class ScriptedHost {
public:
    bool Start();
    ~ScriptedHost();
    std::uint16_t port() const { return port_; }
    void Send(const std::string& bytes);
    std::string Received();

private:
    void Serve();
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string outgoing_, received_;
};

}  // namespace peers
