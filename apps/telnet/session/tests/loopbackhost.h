// A host on a loopback TCP connection for the keyboard tests. Kept apart
// from the floor's headers, whose socket names are WinSock's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kbtest {

// `client` is the session's end, `host` the peer's.
class LoopbackHost {
public:
    LoopbackHost();
    ~LoopbackHost();
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    // Everything the host has received so far; each read adds its size to
    // `chunks`.
    std::string Received(std::vector<size_t>* chunks = nullptr);

    int client = -1;
    int host = -1;
};

// Writes all of the bytes; the count written.
int SendOnSocket(int fd, const unsigned char* bytes, int count);

}  // namespace kbtest
