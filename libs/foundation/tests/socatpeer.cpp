// The C library's side of the socat peer.
#include "socatpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace foundtest {

// Tries to connect to the loopback port every 20 ms until it succeeds, or returns false once the
// pauses add up to ms. The successful try is a connection the peer sees.
bool WaitListening(unsigned short port, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        // Each try takes a new socket, since one whose connect failed cannot portably be used
        // again.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace foundtest
