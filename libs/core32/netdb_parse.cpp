// Fields are separated by blanks and tabs; a token is a run of the printable
// characters 33 to 126; a "#" where a field starts ends the line.
#include "netdb_parse.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The cast matters where char is signed: bytes from 128 up would otherwise be negative. They end a
// token.
bool IsTokenChar(char c) { return static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 126; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Copies the token at `p` into the string area; null when none starts here.
class Strings {
public:
    // Tokens live inside the entry itself, so the pointers handed out last only until the entry is
    // parsed into again or destroyed.
    explicit Strings(NetdbEntry& entry) : area_(entry.strings), used_(0) {}

    char* Token(const char*& p) {
        // A "#" counts as a comment only where a token would start; "a#b" is a single token.
        if (!IsTokenChar(*p) || *p == '#') return nullptr;
        const char* start = p;
        while (IsTokenChar(*p)) ++p;
        const size_t n = static_cast<size_t>(p - start);
        // A token that no longer fits, with its terminator, is refused like a missing one, though
        // `p` has already moved past it.
        if (used_ + n + 1 > sizeof(NetdbEntry::strings)) return nullptr;
        char* out = area_ + used_;
        std::memcpy(out, start, n);
        out[n] = '\0';
        used_ += n + 1;
        return out;
    }

private:
    char* area_;
    size_t used_;
};

// Masking after each digit keeps the low bits: with 0xFFFF, 65537 gives 1. Without a digit the
// result is 0 and `p` stays where it is.
uint32_t Number(const char*& p, uint32_t mask) {
    uint32_t value = 0;
    while (IsDigit(*p)) {
        value = (value * 10 + static_cast<uint32_t>(*p - '0')) & mask;
        ++p;
    }
    return value;
}

// Stops at the first missing token or at kNetdbMaxAliases; further aliases are dropped. The
// closing null needs one more slot in the array.
char** Aliases(const char*& p, Strings& strings, NetdbEntry& entry) {
    int n = 0;
    while (n < kNetdbMaxAliases) {
        p = SkipBlanks(p);
        char* alias = strings.Token(p);
        if (!alias) break;
        entry.aliases[n++] = alias;
    }
    entry.aliases[n] = nullptr;
    return entry.aliases;
}

}  // namespace

// Reads one to four decimal parts, the last of which fills all the bytes that remain: "10.1"
// becomes 10.0.0.1. Returns the place where reading stopped.
const char* NetdbParseAddress(const char* text, unsigned char address[4], int* parts) {
    uint32_t value[4] = {};
    int n = 0;
    const char* p = text;
    for (;;) {
        value[n++] = Number(p, 0xFFFF);
        // After a fourth part a further dot is left unread, so the caller can see that the address
        // did not end there.
        if (*p != '.' || n == 4) break;
        ++p;
    }
    uint32_t whole = 0;
    for (int i = 0; i < n - 1; ++i) whole |= (value[i] & 0xFF) << (24 - 8 * i);
    const int lowBytes = 4 - (n - 1);
    // Shifting a 32-bit value by 32 is undefined, so a lone part gets its full mask separately.
    // Two parts leave three low bytes, mask 0xFFFFFF.
    const uint32_t mask = lowBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * lowBytes)) - 1;
    whole |= value[n - 1] & mask;
    address[0] = static_cast<unsigned char>(whole >> 24);
    address[1] = static_cast<unsigned char>(whole >> 16);
    address[2] = static_cast<unsigned char>(whole >> 8);
    address[3] = static_cast<unsigned char>(whole);
    if (parts) *parts = n;
    return p;
}

bool NetdbParseLine(int kind, const char* line, NetdbEntry& entry) {
    // Clears what the previous line left, so a rejected line leaves no old fields behind.
    std::memset(&entry, 0, sizeof entry);
    Strings strings(entry);
    const char* p = SkipBlanks(line);
    switch (kind) {
    case NETDB_HOSTS: {
        int parts = 0;
        p = NetdbParseAddress(p, entry.address, &parts);
        if (parts == 4 && !IsBlank(*p)) return false;
        p = SkipBlanks(p);
        char* name = strings.Token(p);
        if (!name) return false;
        entry.host.h_name = name;
        entry.host.h_aliases = Aliases(p, strings, entry);
        // 2 is AF_INET, and its addresses are 4 bytes long.
        entry.host.h_addrtype = 2;
        entry.host.h_length = 4;
        return true;
    }
    case NETDB_PROTOCOLS: {
        char* name = strings.Token(p);
        if (!name) return false;
        p = SkipBlanks(p);
        entry.proto.p_name = name;
        entry.proto.p_proto = static_cast<short>(Number(p, 0xFFFF));
        entry.proto.p_aliases = Aliases(p, strings, entry);
        return true;
    }
    case NETDB_SERVICES: {
        char* name = strings.Token(p);
        if (!name) return false;
        p = SkipBlanks(p);
        const uint32_t port = Number(p, 0xFFFF);
        p = SkipBlanks(p);
        // Blanks may stand on either side of the slash, but without a slash the line is rejected.
        if (*p != '/') return false;
        p = SkipBlanks(p + 1);
        char* protocol = strings.Token(p);
        if (!protocol) return false;
        entry.serv.s_name = name;
        // The port keeps the host's byte order. Ports above 32767 turn negative in a short: 40000
        // is stored as -25536.
        entry.serv.s_port = static_cast<short>(port);
        entry.serv.s_proto = protocol;
        entry.serv.s_aliases = Aliases(p, strings, entry);
        return true;
    }
    case NETDB_RPC: {
        char* name = strings.Token(p);
        if (!name) return false;
        p = SkipBlanks(p);
        entry.rpc.r_name = name;
        // RPC program numbers use all 32 bits, hence the full mask.
        entry.rpc.r_number = static_cast<LONG>(Number(p, 0xFFFFFFFFu));
        entry.rpc.r_aliases = Aliases(p, strings, entry);
        return true;
    }
    default:
        return false;
    }
}
