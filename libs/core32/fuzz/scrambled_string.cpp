// Stored profile strings as read back from a file: unescaping and
// unscrambling take any bytes, never write past their results, and what
// unscrambles scrambles and unscrambles back to itself.
#include <tvcore32.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    std::vector<char> unescaped(input.size() + 1);
    char* end = tv_unescape(input.c_str(), unescaped.data(), '+', ' ');
    Check(end >= unescaped.data() && end < unescaped.data() + unescaped.size() && *end == '\0');

    for (auto unscramble : {tv_cfgcode, tv_code}) {
        const std::string plain = unscramble(1, unescaped.data());
        Check(plain.size() <= 512);
        const std::string again = unscramble(0, plain.c_str());
        if (!again.empty()) Check(plain == unscramble(1, again.c_str()));
    }
    (void)tv_checksum(unescaped.data());

    std::vector<char> escaped(2 * input.size() + 1);
    end = tv_escape(input.c_str(), escaped.data(), ' ', '+');
    Check(end < escaped.data() + escaped.size() && *end == '\0');
    std::vector<char> back(escaped.size() + 1);
    tv_unescape(escaped.data(), back.data(), '+', ' ');
    Check(input == back.data());
    return 0;
}
