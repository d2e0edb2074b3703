// The host's name service behind the WinSock databases (see host.h).
#include "host.h"

#include <platform/winsock_errors.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace platform::net::host {

namespace {

// Room for the reentrant look-ups, grown while they say ERANGE.
template <class Fn>
int WithBuffer(Fn&& fn) {
    // The entry's strings point into this buffer, which dies on return, so fn must copy what it
    // needs before returning. It may run up to nine times, with 4096 bytes doubling to 1048576,
    // and must bear being started over; an ERANGE at the largest size goes back to the caller.
    std::vector<char> buf(4096);
    for (;;) {
        int r = fn(buf.data(), buf.size());
        if (r != ERANGE || buf.size() >= (1u << 20)) return r;
        buf.resize(buf.size() * 2);
    }
}

int HostError(int herr) {
    switch (herr) {
    case HOST_NOT_FOUND:
        return WSAHOST_NOT_FOUND;
    case TRY_AGAIN:
        return WSATRY_AGAIN;
    case NO_RECOVERY:
        return WSANO_RECOVERY;
    case NO_DATA:
        return WSANO_DATA;
    // Also takes NETDB_INTERNAL and the 0 a caller starts with.
    default:
        return WSANO_RECOVERY;
    }
}

// Copies the entry out of the look-up's buffer, replacing whatever out held. An address of another
// family leaves addrs empty, which HostByName and HostByAddr handle differently.
void TakeHost(const hostent& h, HostEntry& out) {
    out = {};
    out.name = h.h_name ? h.h_name : "";
    for (char** a = h.h_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
    if (h.h_addrtype == AF_INET && h.h_length == 4)
        for (char** a = h.h_addr_list; a && *a; ++a) {
            std::uint32_t v;
            // Copied bytewise, since the list gives char pointers with no promise of alignment;
            // the value stays in network order.
            std::memcpy(&v, *a, 4);
            out.addrs.push_back(v);
        }
}

void TakeServ(const servent& s, ServEntry& out) {
    out = {};
    out.name = s.s_name ? s.s_name : "";
    for (char** a = s.s_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
    // The host keeps the 16-bit port in an int, already in network order, so it is narrowed and
    // not swapped.
    out.port = static_cast<std::uint16_t>(s.s_port);
    out.proto = s.s_proto ? s.s_proto : "";
}

void TakeProto(const protoent& p, ProtoEntry& out) {
    out = {};
    out.name = p.p_name ? p.p_name : "";
    for (char** a = p.p_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
    out.number = p.p_proto;
}

// Names of the reserved top-level domain "invalid" never exist, so they are
// answered at once instead of waiting on a name server.
bool IsInvalidDomain(const std::string& name) {
    std::string n = name;
    while (!n.empty() && n.back() == '.') n.pop_back();
    constexpr const char kTld[] = "invalid";
    constexpr std::size_t k = sizeof kTld - 1;
    if (n.size() < k) return false;
    if (strcasecmp(n.c_str() + n.size() - k, kTld) != 0) return false;
    // The match must be a whole label: "a.invalid" has a dot at index 9 - 7 - 1 = 1 and passes,
    // while "notinvalid" has a t at index 2 and fails. Testing for equal length first keeps the
    // index from going below zero for plain "invalid".
    return n.size() == k || n[n.size() - k - 1] == '.';
}

}  // namespace

int HostByName(const std::string& name, HostEntry& out) {
    if (name.empty() || IsInvalidDomain(name)) return WSAHOST_NOT_FOUND;
    int herr = 0;
    bool found = false;
    int r = WithBuffer([&](char* buf, std::size_t len) {
        hostent h{}, *res = nullptr;
        int e = ::gethostbyname_r(name.c_str(), &h, buf, len, &res, &herr);
        if (e == 0 && res) {
            TakeHost(*res, out);
            found = true;
        }
        return e;
    });
    // A name that exists without an IPv4 address is told apart from an unknown name.
    if (found) return out.addrs.empty() ? WSANO_DATA : 0;
    // Still ERANGE at the largest buffer says nothing about the name, so herr isn't consulted.
    if (r == ERANGE) return WSAENOBUFS;
    return HostError(herr);
}

int HostByAddr(std::uint32_t addr, HostEntry& out) {
    int herr = 0;
    bool found = false;
    int r = WithBuffer([&](char* buf, std::size_t len) {
        hostent h{}, *res = nullptr;
        int e = ::gethostbyaddr_r(&addr, sizeof addr, AF_INET, &h, buf, len, &res, &herr);
        if (e == 0 && res) {
            TakeHost(*res, out);
            found = true;
        }
        return e;
    });
    if (found) {
        // An entry without addresses still answers the question asked, so the asked address fills
        // the list.
        if (out.addrs.empty()) out.addrs.push_back(addr);
        return 0;
    }
    if (r == ERANGE) return WSAENOBUFS;
    return HostError(herr);
}

// A null proto matches any protocol. Every failure, a too small buffer included, comes back as
// WSANO_DATA.
int ServByName(const std::string& name, const char* proto, ServEntry& out) {
    bool found = false;
    WithBuffer([&](char* buf, std::size_t len) {
        servent s{}, *res = nullptr;
        int e = ::getservbyname_r(name.c_str(), proto, &s, buf, len, &res);
        if (e == 0 && res) {
            TakeServ(*res, out);
            found = true;
        }
        return e;
    });
    return found ? 0 : WSANO_DATA;
}

int ServByPort(std::uint16_t port, const char* proto, ServEntry& out) {
    bool found = false;
    WithBuffer([&](char* buf, std::size_t len) {
        servent s{}, *res = nullptr;
        int e = ::getservbyport_r(port, proto, &s, buf, len, &res);
        if (e == 0 && res) {
            TakeServ(*res, out);
            found = true;
        }
        return e;
    });
    return found ? 0 : WSANO_DATA;
}

int ProtoByName(const std::string& name, ProtoEntry& out) {
    bool found = false;
    WithBuffer([&](char* buf, std::size_t len) {
        protoent p{}, *res = nullptr;
        int e = ::getprotobyname_r(name.c_str(), &p, buf, len, &res);
        if (e == 0 && res) {
            TakeProto(*res, out);
            found = true;
        }
        return e;
    });
    return found ? 0 : WSANO_DATA;
}

int ProtoByNumber(int number, ProtoEntry& out) {
    bool found = false;
    WithBuffer([&](char* buf, std::size_t len) {
        protoent p{}, *res = nullptr;
        int e = ::getprotobynumber_r(number, &p, buf, len, &res);
        if (e == 0 && res) {
            TakeProto(*res, out);
            found = true;
        }
        return e;
    });
    return found ? 0 : WSANO_DATA;
}

int HostName(std::string& out) {
    char buf[256] = {};
    // One byte is held back in a zeroed buffer, so the name ends in a null even if the host cuts
    // it.
    if (::gethostname(buf, sizeof buf - 1) < 0) return WSAENETDOWN;
    out = buf;
    return 0;
}

}  // namespace platform::net::host
