// GlobalMemoryStatusEx from /proc: whole 64-bit counts, where the classic
// GlobalMemoryStatus caps them for 32-bit callers.
#include <platform/errors.h>
#include <platform/kernel.h>
#include <platform/memstatusex.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace platform::kernel {
namespace {

constexpr DWORDLONG kUserSpace = 1ull << 47;

// The value of "Name:" in a /proc text, in bytes ("kB" lines are scaled);
// false when it is not there.
bool Field(const char* text, const char* name, DWORDLONG& out) {
    // A null text counts as one without the field, and every false return leaves out as the caller
    // set it.
    if (text == nullptr) return false;
    const size_t len = std::strlen(name);
    for (const char* line = text; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        // The colon must follow the name directly, so "MemTotal" cannot match a longer name that
        // starts the same way. line[len] is read only after len characters matched, so it stays
        // inside the string.
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            char* after = nullptr;
            const unsigned long long v = std::strtoull(line + len + 1, &after, 10);
            if (after == line + len + 1) return false;
            while (*after == ' ' || *after == '\t') ++after;
            const bool kb = after[0] == 'k' && after[1] == 'B';
            // "16 kB" gives 16 << 10 = 16384. A count too large to shift saturates at the 64-bit
            // maximum instead of losing its top bits.
            out = kb ? (v > (~0ull >> 10) ? ~0ull : v << 10) : v;
            return true;
        }
        if (end == nullptr) break;
        line = end + 1;
    }
    return false;
}

}  // namespace

std::string ReadAll(const char* path);
std::string ReadAll(const char* path) {
    // A file that cannot be opened gives an empty string, which GlobalMemoryStatusEx tests for.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// The counts are unsigned, so a plain a - b would wrap to a huge figure when b is larger, as when
// overcommit takes Committed_AS past CommitLimit.
DWORDLONG Less(DWORDLONG a, DWORDLONG b) { return a > b ? a - b : 0; }

}  // namespace

void MemoryStatusFrom(const char* meminfo, const char* status, DWORDLONG addressLimit, MEMORYSTATUSEX& out) {
    // Fields missing from the texts keep these zeros.
    DWORDLONG total = 0, avail = 0, free = 0, commitLimit = 0, committed = 0, vmSize = 0;
    Field(meminfo, "MemTotal", total);
    if (!Field(meminfo, "MemAvailable", avail)) {
        // Kernels before 3.14 have no estimate; free memory is the floor of it.
        Field(meminfo, "MemFree", free);
        avail = free;
    }
    Field(meminfo, "CommitLimit", commitLimit);
    Field(meminfo, "Committed_AS", committed);
    const bool haveSize = Field(status, "VmSize", vmSize);
    out.dwLength = sizeof(MEMORYSTATUSEX);
    out.ullTotalPhys = total;
    out.ullAvailPhys = avail < total ? avail : total;
    // With 8000 bytes in total and 2000 available, the load is 100 - 25 = 75. The clamp above
    // keeps the quotient at 100 or less, so the subtraction cannot wrap.
    out.dwMemoryLoad = total != 0 ? static_cast<DWORD>(100 - (out.ullAvailPhys * 100) / total) : 0;
    out.ullTotalPageFile = commitLimit;
    out.ullAvailPageFile = Less(commitLimit, committed);
    out.ullTotalVirtual = addressLimit != 0 && addressLimit < kUserSpace ? addressLimit : kUserSpace;
    // A 4 GiB limit with 1 GiB mapped leaves 3 GiB. Without a limit or a VmSize line, the commit
    // headroom stands in.
    if (addressLimit != 0 && haveSize) {
        out.ullAvailVirtual = Less(addressLimit, vmSize);
    } else {
        out.ullAvailVirtual = Less(commitLimit, committed);
    }
    out.ullAvailExtendedVirtual = 0;
}

}  // namespace platform::kernel

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    // The caller must set dwLength before the call.
    if (lpBuffer == nullptr || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string meminfo = platform::kernel::ReadAll("/proc/meminfo");
    if (meminfo.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // An empty status is tolerated: VmSize is then simply not found.
    const std::string status = platform::kernel::ReadAll("/proc/self/status");
    rlimit limit{};
    DWORDLONG addressLimit = 0;
    // Zero tells MemoryStatusFrom that there is no limit, whether it is unlimited or could not be
    // read.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) addressLimit = limit.rlim_cur;
    platform::kernel::MemoryStatusFrom(meminfo.c_str(), status.c_str(), addressLimit, *lpBuffer);
    return TRUE;
}
