// What passes on the host socket between the scripted SNA host and the two
// data-link stand-ins (the simulated coax adapter, the 802.2 library): each
// message is a type byte, a 16-bit big-endian length and that many bytes.
// The socket calls live in snahostwire.cpp, apart from the Windows-shaped
// headers of the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace snawire {

enum Type : std::uint8_t {
    kHello = 'H',     // link -> host: [0 coax | 1 802.2]; host -> link: [] once the script's set-up is sent
    kFrame = 'F',     // host -> link: [address][frame flag][PIU]; link -> host: [address][PIU]
    kLtStatus = 'S',  // host -> coax: [LT address][status code]
    kCheck = 'C',     // host -> coax: [qualifier][window 0x47][window 0x48]
    kLinkUp = 'U',    // host -> coax: [mode][attribute][five LT addresses]
    kIdentify = 'I',  // host -> coax: [ten controller bytes]
    kResult = 'R',    // host -> 802.2: [command hi][lo][result hi][lo]
};

constexpr std::size_t kMaxPayload = 8192;

struct Message {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> bytes;
};

bool Send(int fd, std::uint8_t type, const std::vector<std::uint8_t>& bytes);

// Reassembles messages from whatever the socket gives.
class Reader {
public:
    // Reads what is there, waiting at most timeoutMs for it; false once the
    // peer has closed.
    bool Fill(int fd, int timeoutMs);
    bool Next(Message* out);

private:
    std::vector<std::uint8_t> pending_;
};

// A connected stream socket to the host at `path`, or -1.
int Connect(const std::string& path);
// A listening socket at `path` (an old one removed first), or -1.
int Listen(const std::string& path);
// The next connection on a listening socket within timeoutMs, or -1.
int Accept(int listener, int timeoutMs);
void Close(int fd);

}  // namespace snawire
