// Real peers for the connection library's tests, on the C library's own
// sockets and processes (this header names no socket type, so the tests can
// include the WinSock header beside it): a Telnet server started the way
// inetd starts it, a Telnet client, a SOCKS5 server and a datagram echo.
// Everything listens on 127.0.0.1 only.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace peers {

bool IsExecutable(const char* path);
// A socket of `type` bound to 127.0.0.1 on a free port (stored in *port),
// listening when it is a stream socket; -1 on failure.
int ListenLoopback(int type, std::uint16_t* port);

// A port on 127.0.0.1 that nothing listens on just now.
std::uint16_t ClosedPort();

// telnetd for one connection on a free loopback port, with `login` run in
// place of the system's login program.
class TelnetServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/telnetd";
    bool Start(const std::string& login);
    ~TelnetServer();
    std::uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// The Telnet client talking to 127.0.0.1:port, its terminal fed from a pipe.
class TelnetClient {
public:
    static constexpr const char* kProgram = "/usr/bin/inetutils-telnet";
    bool Start(std::uint16_t port);
    ~TelnetClient();
    void Type(const std::string& text);
    // What the client printed so far (waits at most `ms` for more).
    std::string Output(int ms);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string seen_;
};

// A SOCKS5 server without authentication (RFC 1928, CONNECT to IPv4
// addresses) on a thread; counts the connections it relayed.
class Socks5Server {
public:
    bool Start();
    ~Socks5Server();
    std::uint16_t port() const { return port_; }
    int relayed() const { return relayed_.load(); }

private:
    void Serve();
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> relayed_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Answers one datagram with "echo:" and the datagram, to its sender.
class UdpEcho {
public:
    bool Start();
    ~UdpEcho();
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// Accepts one connection, sends `before` in band, one urgent byte and then
// `after` in band, and keeps the connection open until destroyed.
class UrgentSender {
public:
    // One send: an urgent one makes its last byte the urgent byte, the way
    // BSD-style stacks (and so Telnet servers) mark it. A pause after it
    // lets the piece arrive as a segment of its own.
    struct Piece {
        std::string bytes;
        bool urgent = false;
        int pauseMs = 50;
    };
    bool Start(const std::string& before, char urgent, const std::string& after);
    bool Start(std::vector<Piece> pieces);
    ~UrgentSender();
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Accepts one connection and ends it when told: an orderly close (FIN) or
// a reset (SO_LINGER of 0, then close, which sends RST).
class EndingPeer {
public:
    bool Start();
    ~EndingPeer();
    std::uint16_t port() const { return port_; }
    // Waits at most `ms` for the connection; false when none came.
    bool Accept(int ms);
    void End(bool reset);

private:
    int listener_ = -1;
    int conn_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace peers
