// Host addresses typed by users or read from settings: the dotted-address
// parser must take any bytes, and an address it accepts prints as dotted
// text that reads back as the same address.
#include <platform/winsock.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ULONG a = inet_addr(text.c_str());
    if (a == INADDR_NONE) return 0;
    in_addr in;
    in.s_addr = a;
    if (inet_addr(inet_ntoa(in)) != a) std::abort();
    return 0;
}
