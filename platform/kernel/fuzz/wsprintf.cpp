// Formats with any flags, widths and precisions stay within the 1024-byte
// output. Every argument is the same small text, which reads as a narrow
// string, a wide string or a number alike.
#include <platform/kernel.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// "a" both as narrow and as wide (little-endian) text.
alignas(8) const char kArgument[16] = {'a', 0, 0, 0};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string format(reinterpret_cast<const char*>(data), size);
    format = format.c_str();  // up to the first terminator
    // Each conversion takes at most one argument; cap their number.
    std::size_t percents = 0;
    for (char c : format) percents += c == '%';
    if (percents > 24) return 0;
    char out[1100];
    std::memset(out, 0x5A, sizeof out);
    const char* a = kArgument;
    int n = wsprintf(out, format.c_str(), a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a);
    if (n < 0 || n > 1023 || std::strlen(out) != static_cast<std::size_t>(n) || out[1024] != 0x5A) std::abort();
    return 0;
}
