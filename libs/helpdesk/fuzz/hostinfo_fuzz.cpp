// What the machine's facts are read from (/proc texts, dpkg-query's output)
// and the report's removal of secrets from profile text: any input reads
// without a fault, and no "$argon2" text survives the removal.
#include <platform/hostinfo.h>
#include <platform/memstatusex.h>

#include "tests/redact.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    namespace hi = platform::hostinfo;
    switch (data[0] % 7) {
    case 0: hi::ProcessorNameFrom(text, "x86_64"); break;
    case 1: hi::FailSafeCommandLine(text); break;
    case 2: hi::MouseInDevices(text); break;
    case 3: {
        std::string name;
        if (hi::PackageFromSearch(text, "/usr/bin/uname", name) && name.empty()) std::abort();
        break;
    }
    case 4: {
        hi::Package package;
        hi::PackageFromShow(text, package);
        break;
    }
    case 5: {
        MEMORYSTATUSEX status{};
        const size_t half = text.size() / 2;
        const std::string meminfo = text.substr(0, half), self = text.substr(half);
        platform::kernel::MemoryStatusFrom(meminfo.c_str(), self.c_str(), 1ull << 32, status);
        if (status.ullAvailPhys > status.ullTotalPhys) std::abort();
        break;
    }
    default: {
        const std::string out = helpdeskreport::RedactProfileText(text);
        if (out.find("$argon2") != std::string::npos) std::abort();
        break;
    }
    }
    return 0;
}
