// Lines of the network databases (hosts, protocols, services, rpc) turned
// into entries in the WinSock layouts. Pure: no files, no state.
#pragma once

#include <tvcore32.h>

#include <cstdint>

inline constexpr int kNetdbMaxLine = 511;
inline constexpr int kNetdbMaxAliases = 31;

enum NetdbKind : int { NETDB_HOSTS = 1, NETDB_PROTOCOLS = 2, NETDB_SERVICES = 4, NETDB_RPC = 8 };

// The storage an entry points into: the strings of the line, its aliases
// and, for a host, its address in network byte order.
struct NetdbEntry {
    char strings[kNetdbMaxLine + 1];
    char* aliases[kNetdbMaxAliases + 1];
    unsigned char address[4];
    TVHOSTENT host;
    TVPROTOENT proto;
    TVSERVENT serv;
    TVRPCENT rpc;
};

// Parses one line (no line end) of the given kind into `entry`; false for a
// malformed line. A host entry's address list is left to the caller (it is
// one array per process).
TV_INTERNAL bool NetdbParseLine(int kind, const char* line, NetdbEntry& entry);

// The classic address form: one to four decimal parts separated by dots.
// Returns the position behind the address; `parts` gets the number of parts.
TV_INTERNAL const char* NetdbParseAddress(const char* text, unsigned char address[4], int* parts);
