// Command lines come from settings files and callers: splitting never fails,
// and every argument quoted again splits back to itself.
#include "kernel/process_internal.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (line.find('\0') != std::string_view::npos) return 0;
    const auto args = platform::kernel::SplitCommandLine(line);
    for (std::size_t k = 1; k < args.size(); ++k) {
        const auto again = platform::kernel::SplitCommandLine("p " + platform::kernel::QuoteArgument(args[k]));
        if (again.size() != 2 || again[1] != args[k]) std::abort();
    }
    return 0;
}
