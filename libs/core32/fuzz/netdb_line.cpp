// Network database lines (hosts, protocols, services, rpc): any line parses
// or is refused, and an entry only points into its own string area.
#include "netdb_parse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Inside(const NetdbEntry& e, const char* p) {
    return p >= e.strings && p < e.strings + sizeof e.strings && std::memchr(p, '\0', e.strings + sizeof e.strings - p);
}

void CheckAliases(const NetdbEntry& e, char** aliases) {
    int n = 0;
    for (char** a = aliases; *a; ++a, ++n) Check(Inside(e, *a));
    Check(n <= kNetdbMaxAliases);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr int kKinds[] = {NETDB_HOSTS, NETDB_PROTOCOLS, NETDB_SERVICES, NETDB_RPC};
    const int kind = kKinds[data[0] % 4];
    // A line as the reader hands it over: at most 511 bytes, no line end.
    std::string line(reinterpret_cast<const char*>(data + 1), std::min<std::size_t>(size - 1, kNetdbMaxLine));
    line = line.substr(0, line.find_first_of(std::string("\n\x1a\0", 3)));
    NetdbEntry entry;
    if (!NetdbParseLine(kind, line.c_str(), entry)) return 0;
    switch (kind) {
    case NETDB_HOSTS:
        Check(Inside(entry, entry.host.h_name));
        CheckAliases(entry, entry.host.h_aliases);
        break;
    case NETDB_PROTOCOLS:
        Check(Inside(entry, entry.proto.p_name));
        CheckAliases(entry, entry.proto.p_aliases);
        break;
    case NETDB_SERVICES:
        Check(Inside(entry, entry.serv.s_name) && Inside(entry, entry.serv.s_proto));
        CheckAliases(entry, entry.serv.s_aliases);
        break;
    default:
        Check(Inside(entry, entry.rpc.r_name));
        CheckAliases(entry, entry.rpc.r_aliases);
        break;
    }
    return 0;
}
