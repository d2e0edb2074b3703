// The version marks of configuration files, read from copies of their
// bytes (the bytes themselves go on unchanged).
#include "cfgversion.h"

#include <cstdio>
#include <string>

namespace hostctl {

namespace {

// The text upper-cased, as a copy: the bytes read are written out as they
// came.
std::string Upper(const char* text, size_t size) {
    std::string out(text, size);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

float VersionIn(const std::string& upper) {
    const size_t at = upper.find("WWW_VERSION");
    if (at == std::string::npos) {
        return 0;
    }
    float version = 0;
    if (std::sscanf(upper.c_str() + at + 11, "(%f)", &version) != 1) {
        return 0;
    }
    return version;
}

}  // namespace

float RemoteConfigVersion(const char* chunk, size_t size, bool* errorPage) {
    const std::string upper = Upper(chunk, size);
    *errorPage = upper.find("ERROR") != std::string::npos || upper.find("NOT FOUND") != std::string::npos;
    return *errorPage ? 0 : VersionIn(upper);
}

float LocalConfigVersion(const char* line, size_t size) { return VersionIn(Upper(line, size)); }

}  // namespace hostctl
