// Windows names from configuration files and users: pattern matching, name
// checks and full-path folding must take any bytes, and a full path always
// comes out absolute, with backslashes only and no "." or ".." left.
#include <platform/kernel.h>

#include "kernel/fileobject.h"
#include "kernel/wildcard.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    platform::kernel::MatchWildcard(pattern, name);
    if (name.find_first_of("*?") == std::string::npos && !platform::kernel::MatchWildcard(name, name)) std::abort();
    platform::kernel::ValidWindowsName(pattern, true);
    const std::string full = platform::kernel::FullWindowsPath(pattern);
    const bool rooted = (full.size() >= 3 && full[1] == ':' && full[2] == '\\') ||
                        (full.size() >= 2 && full[0] == '\\' && full[1] == '\\');
    if (!rooted || full.find('/') != std::string::npos) std::abort();
    // After the server and share of a network name (which may be "." as in
    // \\.\COM1) no "." or ".." component is left.
    std::size_t from = 0;
    if (full[0] == '\\') {
        from = full.find('\\', 2);
        from = from == std::string::npos ? full.size() : full.find('\\', from + 1);
        if (from == std::string::npos) from = full.size();
    }
    const std::string rest = full.substr(from) + "\\";
    if (rest.find("\\.\\") != std::string::npos || rest.find("\\..\\") != std::string::npos) std::abort();
    return 0;
}
