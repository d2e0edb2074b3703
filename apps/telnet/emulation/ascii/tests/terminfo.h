// The bytes of a terminal description's capability, as tput (ncurses)
// gives them with parameters; empty when the description has none.
#pragma once

#include <cstdio>
#include <string>

namespace emutest {

inline std::string Tput(const std::string& term, const std::string& cap) {
    FILE* p = popen(("tput -T " + term + " " + cap + " 2>/dev/null").c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace emutest
