// The frames between the APPC provider stand-ins (E32APPC.DLL, WAPPC32.DLL)
// and the scripted partner (appc-host) over a Unix-domain socket: every
// provider call is one request and one reply. Kept free of the
// Windows-shaped headers, whose socket names clash with the system's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace appcwire {

enum Op : std::uint32_t {
    kHello = 1,          // is the partner there (router loaded, startup)
    kDefaultSystem = 2,  // reply data: the default system / first partner
    kQuerySystems = 3,   // reply: count in `rc`, data: names, each ended by 0
    kConfig = 4,         // as kQuerySystems, `secondary` = ms the answer stays pending (~0u: never)
    kTpStarted = 10,     // opens a conversation's connection (WinAPPC)
    kAllocate = 11,      // payload: AllocateRequest then the start-up record
    kSend = 12,          // payload: the data; reply: rts
    kReceive = 13,       // reply: rc, what, raw, rts, data
    kPrepare = 14,       // the turn goes to the partner
    kConfirmed = 15,
    kRequestToSend = 16,
    kDeallocate = 17,
    kTpEnded = 18,
};

enum Kind : std::uint8_t { kRouter = 1, kWinAppc = 2 };

#pragma pack(push, 1)
struct RequestHeader {
    std::uint32_t op;
    std::uint32_t length;
};

struct ReplyHeader {
    std::int32_t rc = 0;           // router return code / WinAPPC primary code
    std::uint32_t secondary = 0;   // WinAPPC secondary code
    std::uint16_t what = 0;        // what-received code 0-6
    std::uint16_t raw = 0xFFFF;    // WinAPPC what-received value as given by the script, 0xFFFF none
    std::uint8_t rts = 0;          // request-to-send received
    std::uint8_t pad[3] = {};
    std::uint32_t length = 0;      // data bytes that follow
};

// What an allocation carries besides the start-up record; texts are
// zero-terminated, the EBCDIC fields exactly as the verb held them.
struct AllocateRequest {
    std::uint8_t kind;
    std::uint8_t tp[64];        // remote TP name (router: its 4 bytes, then zeros)
    std::uint8_t mode[8];       // EBCDIC mode name (WinAPPC)
    std::uint8_t user[10];      // EBCDIC, blank padded (WinAPPC)
    std::uint8_t password[10];  // EBCDIC, blank padded (WinAPPC); never logged
    char system[64];            // router host system name
    char partner[9];            // WinAPPC partner LU alias
    char localLu[9];            // WinAPPC local LU alias
    std::uint8_t localTp[64];   // WinAPPC local TP name (EBCDIC)
    std::uint8_t security;
    std::uint8_t syncLevel;
    std::uint16_t recordLength;
};
#pragma pack(pop)

static_assert(sizeof(ReplyHeader) == 20);

constexpr std::uint32_t kMaxFrame = 1u << 20;

// A connected stream socket to `path`; -1 when none.
int Connect(const std::string& path);
// A listening socket at `path` (an old socket file there is replaced); -1 when none.
int Listen(const std::string& path);
void Close(int fd);
bool WriteAll(int fd, const void* data, std::size_t size);
bool ReadAll(int fd, void* data, std::size_t size);
// Whether something (or the end) waits within `ms`.
bool Readable(int fd, int ms);

bool SendRequest(int fd, std::uint32_t op, const void* data, std::size_t size);
bool ReadRequest(int fd, RequestHeader& header, std::vector<std::uint8_t>& data);
bool SendReply(int fd, const ReplyHeader& reply, const void* data);
bool ReadReply(int fd, ReplyHeader& reply, std::vector<std::uint8_t>& data);

// One request and its reply; false when the partner is gone.
bool Call(int fd, std::uint32_t op, const void* data, std::size_t size, ReplyHeader& reply,
          std::vector<std::uint8_t>& out);
// The same on a connection of its own (queries outside a conversation).
bool CallOnce(const std::string& path, std::uint32_t op, const void* data, std::size_t size, ReplyHeader& reply,
              std::vector<std::uint8_t>& out);

}  // namespace appcwire
