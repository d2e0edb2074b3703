// The line-state link of a port on a pseudo-terminal, which carries neither
// modem lines nor breaks: a Unix-domain stream socket to the peer that plays
// the far end (a modem simulator). Text lines, each ended by '\n':
//   port -> peer: "DTR 0|1", "RTS 0|1", "BREAK 0|1",
//                 "LINE <baud> <N|O|E|M|S> <5..8> <1|1.5|2>" (the framing a
//                 pseudo-terminal forgets: it always keeps 8 bits, no parity)
//   peer -> port: "CD 0|1", "DSR 0|1", "CTS 0|1", "RI 0|1"
// Unknown lines are ignored. Both sides tell their whole state on connect.
#pragma once

#include <string>

namespace platform::comm {

class LineLink {
public:
    ~LineLink();

    // Connects to the peer's socket; false with errno set.
    bool Connect(const std::string& path);
    bool Connected() const { return fd_ >= 0 && !dead_; }
    int fd() const { return fd_; }

    // Tells the peer one of our lines ("DTR", 1).
    void Send(const std::string& line);

    // Reads whatever the peer told; true when a line of the peer changed.
    // A peer that went away leaves every line off.
    bool Drain();

    bool cd = false, dsr = false, cts = false, ri = false;

private:
    void Parse(const std::string& line);
    void Lost();
    int fd_ = -1;
    bool dead_ = false;  // the descriptor stays open until the end, as the loop may watch it
    std::string partial_;
};

}  // namespace platform::comm
