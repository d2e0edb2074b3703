// Dotted IPv4 addresses in WinSock's classic form.
#include "socktable.h"

#include <cstdio>

namespace platform::winsock {

// "a.b.c.d", "a.b.c" (c fills 16 bits), "a.b" (b fills 24 bits) or "a",
// each part decimal, octal (leading 0) or hexadecimal (leading 0x), as the
// classic parser reads them; blanks may follow. Anything else, and a part
// too large for its place, is INADDR_NONE.
ULONG inet_addr(const char* cp) {
    if (!cp || !*cp) return INADDR_NONE;
    std::uint64_t parts[4];
    int n = 0;
    const char* p = cp;
    for (;;) {
        if (n == 4) return INADDR_NONE;
        int base = 10;
        if (*p == '0') {
            base = 8;
            if (p[1] == 'x' || p[1] == 'X') {
                base = 16;
                p += 2;
            }
        }
        std::uint64_t v = 0;
        int digits = 0;
        for (;; ++p) {
            int d;
            char c = *p;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            if (d >= base) return INADDR_NONE;
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (v > 0xffffffffu) return INADDR_NONE;
            ++digits;
        }
        if (digits == 0 && base != 8) return INADDR_NONE;
        parts[n++] = v;
        if (*p != '.') break;
        ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return INADDR_NONE;
    std::uint64_t limit[] = {0xffffffffu, 0xffffffu, 0xffffu, 0xffu};
    for (int i = 0; i < n - 1; ++i)
        if (parts[i] > 0xff) return INADDR_NONE;
    if (parts[n - 1] > limit[n - 1]) return INADDR_NONE;
    std::uint64_t host = parts[n - 1];
    for (int i = 0; i < n - 1; ++i) host |= parts[i] << (24 - 8 * i);
    return htonl(static_cast<ULONG>(host));
}

char* inet_ntoa(in_addr in) {
    thread_local char text[16];
    const BYTE* b = reinterpret_cast<const BYTE*>(&in.S_un.S_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace platform::winsock
