// The far side of a test's port: a pseudo-terminal whose master the test
// holds, and a line-state peer on a Unix socket. Plain Linux, no floor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace commtest {

class Pty {
public:
    Pty();
    ~Pty();
    int master() const { return master_; }
    const std::string& slave() const { return slave_; }
    void CloseMaster();

    // The line as the master sees it (the slave's termios).
    struct Seen {
        std::uint32_t speed;
        bool cstopb, parodd, cmspar, crtscts, inpck, ixon, ixoff, clocal, echo, icanon;
    };
    Seen Line() const;

    void WriteAll(const void* data, size_t size);
    // Reads until `size` bytes came or `ms` passed with nothing.
    std::vector<std::uint8_t> ReadFor(size_t size, int ms);

private:
    int master_ = -1;
    std::string slave_;
};

class LinePeer {
public:
    explicit LinePeer(const std::string& path);
    ~LinePeer();
    const std::string& path() const { return path_; }
    // Accepts the port's connection (it connects when the port opens).
    bool Accept(int ms = 2000);
    void Tell(const std::string& line);
    // Next line from the port, "" after `ms` without one.
    std::string Next(int ms = 2000);
    // Lines until one starting with `prefix`; that line or "".
    std::string NextStarting(const std::string& prefix, int ms = 2000);

private:
    std::string path_;
    int listen_ = -1;
    int conn_ = -1;
    std::string partial_;
};

}  // namespace commtest
