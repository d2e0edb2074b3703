// The peers of the FTP tests: vsftpd started in the foreground on a free
// loopback port with a private configuration, and a scripted fake server
// for what vsftpd never sends. Written on the C library's sockets, so this
// header names no socket type.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace ftptest {

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
int FreePort();
// A free port whose neighbour below is free too (a receiver's data
// connections come from its port - 1).
int FreePortPair();

// Starts a program (argv[0] looked up on PATH) with its output in `outFile`
// and `input` on its standard input; the pid, or -1.
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& input, const std::string& outFile);
// The program's exit status once it ended, or -1 while it runs.
int ExitedWith(pid_t pid);

class Vsftpd {
public:
    // `root` is a host folder (created); `extra` lines join the configuration.
    // False (with the log shown) when no 220 came.
    bool Start(const std::string& root, const std::vector<std::string>& extra = {});
    ~Vsftpd();
    int port() const { return port_; }
    std::string Log() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string dir_;
};

// One accepted connection of the fake server, as its script sees it.
class FakeConn {
public:
    explicit FakeConn(int fd) : fd_(fd) {}
    void Send(const std::string& bytes);
    // The next line (without CR LF); empty after a time-out or the end.
    std::string ReadLine(int timeoutMs = 5000);
    // The data connection the client asked for with PORT, or -1.
    int ConnectBack(const std::string& portArgument, const char* fromAddress = nullptr);
    // A listener on `address` and *port (0: any); its port comes back in *port.
    static int ListenOn(const char* address, int* port);
    static int AcceptOne(int listener, int timeoutMs);
    static void SendAll(int fd, const std::string& bytes);
    static std::string ReadAll(int fd, int timeoutMs);
    static void Close(int fd);
    void CloseControl();
    std::vector<std::string> lines;  // every line received

private:
    int fd_;
    std::string pending_;
};

class FakeServer {
public:
    explicit FakeServer(std::function<void(FakeConn&)> script);
    ~FakeServer();
    int port() const { return port_; }
    // Waits for the script to end.
    void Join();
    std::vector<std::string> Lines();

private:
    struct Impl;
    Impl* impl_;
    int port_ = 0;
};

}  // namespace ftptest
