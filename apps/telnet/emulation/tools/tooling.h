// What emu-replay and emu-pty share: counts and escapes from the command
// line and scripts, input files, the screen sizes an emulation offers, and
// keeping the neighbour doubles from collecting what a tool never prints.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/emuinit.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace emutool {

// Whether the program builds an emulation type (the factory has a maker).
inline bool IsBuilt(int type) { return EMINIT_GetEmulatorMaker(type) != nullptr; }

// A numeric setting from the command line, "ID=VALUE".
struct SETTING {
    int id = 0;
    int value = 0;
};
inline bool ParseSetting(const char* text, SETTING* out) {
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(text, &end, 10);
    if (end == text || *end != '=' || id < 0 || id > 9999 || errno) return false;
    const char* v = end + 1;
    const long value = std::strtol(v, &end, 10);
    if (end == v || *end || errno || value < -2147483647L || value > 2147483647L) return false;
    out->id = static_cast<int>(id);
    out->value = static_cast<int>(value);
    return true;
}
inline void ApplySettings(const std::vector<SETTING>& settings) {
    for (const auto& s : settings) emutest::SetIntSetting(s.id, s.value);
}

inline bool ParseCount(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || errno || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// C escapes, \e for ESC and \xHH; false, with the bad escape in `error`,
// for a \x without two hex digits.
inline bool Unescape(const std::string& s, std::string* out, std::string* error) {
    out->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            *out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'e': *out += '\x1b'; break;
        case 'r': *out += '\r'; break;
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'b': *out += '\b'; break;
        case 'x': {
            const int high = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
            const int low = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            if (high < 0 || low < 0) {
                *error = "\\x" + s.substr(i + 1, 2);
                return false;
            }
            *out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: *out += c;
        }
    }
    return true;
}

// A file to read, or standard input for null or "-"; -1 after a message.
inline int OpenInput(const char* tool, const char* path) {
    if (!path || std::strcmp(path, "-") == 0) return STDIN_FILENO;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path, std::strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: cannot read %s: it is a directory\n", tool, path);
        close(fd);
        return -1;
    }
    return fd;
}

// "24 25 36" or "1-144": the values `fits` accepts in [low, high].
template <class Fits>
std::string Values(int low, int high, Fits fits) {
    std::string out;
    for (int v = low; v <= high; ++v) {
        if (!fits(v)) continue;
        int last = v;
        while (last < high && fits(last + 1)) ++last;
        if (!out.empty()) out += ' ';
        out += std::to_string(v);
        if (last > v + 1) out += "-" + std::to_string(last);
        else if (last == v + 1) out += " " + std::to_string(last);
        v = last;
    }
    return out;
}

// The emulation chooses its size from the rows setting and the 132-column
// option and silently falls back where they do not fit; a tool refuses the
// size instead, so that a program is never told one size while its text
// lands on another.
inline bool HasAskedSize(const char* tool, const std::string& type, CEmulator& e, int rows, int cols) {
    if (e.Page()->m_rows == rows && e.Page()->m_columns == cols) return true;
    const std::string offeredRows = Values(1, 144, [&](int r) {
        emutest::EmuSession probe(type, r, 80);
        return probe.Made() && probe.emulator->Page()->m_rows == r;
    });
    const std::string offeredCols = Values(1, 132, [&](int c) {
        emutest::EmuSession probe(type, 24, c);
        return probe.Made() && probe.emulator->Page()->m_columns == c;
    });
    std::fprintf(stderr, "%s: %s has no screen of %d rows and %d columns; it offers rows %s and columns %s\n", tool,
                 type.c_str(), rows, cols, offeredRows.c_str(), offeredCols.c_str());
    return false;
}

// Answers the tool does not print, printer calls and recorded bytes would
// grow with the stream.
inline void DropCollected(bool keepAnswers) {
    if (!keepAnswers) emutest::SentText().clear();
    emutest::PrinterLog().clear();
    emutest::RecordedBytes().clear();
}

}  // namespace emutool
