// A free loopback port below the ephemeral range, for "Connect To".
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Tests a port by binding it on the loopback address. The socket is closed again at once, so the
// answer reserves nothing and the caller should use the port soon.
bool Free(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return free;
}

}  // namespace

std::string FreeDialogPort() {
    for (int i = 0; i < 2000; ++i) {
        // Process 1000 tries 27000, then 27013, staying within 20000 to 31999.
        const int port = 20000 + (static_cast<int>(getpid()) * 7 + i * 13) % 12000;
        if (Free(port)) return std::to_string(port);
    }
    // "0" means that no port tried was free.
    return "0";
}

std::string FreePortFrom(int first) {
    for (int port = first; port < 65536; ++port)
        if (Free(port)) return std::to_string(port);
    return "0";
}
