// Debugger output. There is no debugger to catch it, so it goes to a log the
// developer can follow (tail -f) while several programs of the suite run.
#include <platform/kernel.h>

#include "kernel/cp1252.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr char kLogVariable[] = "TARVIC_DEBUG_LOG";
constexpr char kDefaultName[] = "tarvic-debug.log";

// Standard error when the log is "-" or no runtime folder is known.
std::string LogPath() {
    const char* log = std::getenv(kLogVariable);
    if (log && *log) return std::strcmp(log, "-") == 0 ? std::string() : std::string(log);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::string();
    return std::string(runtime) + "/" + kDefaultName;
}

// One line per call: a line end that closes the text is dropped, and other
// control characters are shown escaped, so that text from a host can
// neither break the line apart nor drive the terminal that follows the log.
// A call that brings nothing but a line end (callers end a message that
// way) writes nothing.
std::string LineOf(const char* text) {
    std::string body = text;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    if (body.empty()) return std::string();
    std::string escaped;
    for (char c : body) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && c != '\t') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            escaped += hex;
        } else if (b == 0x7F) {
            escaped += "\\x7F";
        } else {
            escaped += c;
        }
    }
    std::string line = "[";
    line += std::to_string(getpid());
    line += ' ';
    line += program_invocation_short_name;
    line += "] ";
    line += platform::kernel::Utf8FromAnsi(escaped);
    line += '\n';
    return line;
}

void WriteAll(int fd, const std::string& s) {
    // One write with O_APPEND: lines of several processes never interleave.
    const char* p = s.data();
    std::size_t left = s.size();
    while (left) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString) return;
    const int saved = errno;
    const DWORD lastError = GetLastError();
    std::string line = LineOf(lpOutputString);
    if (line.empty()) return;
    const std::string path = LogPath();
    if (path.empty()) {
        WriteAll(STDERR_FILENO, line);
    } else {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        WriteAll(fd >= 0 ? fd : STDERR_FILENO, line);
        if (fd >= 0) close(fd);
    }
    errno = saved;
    SetLastError(lastError);
}
