// PASV replies and PORT arguments from the peer: any text parses or is
// refused, and what parses is six numbers of 0..255 that print back the same.
#include "ftp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ULONG address = 0;
    int port = 0;
    if (ftp::ParsePasv(text.c_str(), &address, &port) && (port < 0 || port > 65535)) std::abort();
    int p = TVFTPParsePort(text.c_str());
    if (p != FTPERR_ARGUMENT && (p < 0 || p > 65535)) std::abort();
    if (p >= 0) {
        char back[24];
        ftp::FormatPortArg(back, 0x0100007F, p);
        if (TVFTPParsePort(back) != p) std::abort();
    }
    return 0;
}
