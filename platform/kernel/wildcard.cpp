#include "kernel/wildcard.h"

#include "kernel/hostname.h"

#include <algorithm>
#include <vector>

namespace platform::kernel {
namespace {

// Pattern tokens after the Windows rewrite of a pattern; characters stand
// for themselves as values 0 to 255, so no byte of a name can pose as one.
enum : int {
    kAny = -1,      // '*'
    kDosStar = -2,  // '*' before a '.': anything up to the name's last dot
    kDosQm = -3,    // '?': one character, or none at a dot or the end
    kDosDot = -4,   // '.' before a wildcard or at the end: a dot, or none at the end
};

std::vector<int> Rewrite(std::string_view p) {
    std::vector<int> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        const char next = i + 1 < p.size() ? p[i + 1] : '\0';
        if (c == '*') {
            out.push_back(next == '.' ? kDosStar : kAny);
        } else if (c == '?') {
            out.push_back(kDosQm);
        } else if (c == '.' && (next == '\0' || next == '*' || next == '?')) {
            out.push_back(kDosDot);
        } else {
            out.push_back(static_cast<unsigned char>(c));
        }
    }
    return out;
}

char Fold(char c) { return FoldNameChar(c); }

}  // namespace

bool HasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool MatchWildcard(std::string_view patternText, std::string_view name) {
    const std::vector<int> p = Rewrite(patternText);
    const std::size_t lastDot = name.rfind('.');
    const std::size_t n = name.size();
    // reach[j]: the pattern so far can consume exactly name[0, j).
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (int t : p) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t j = 0; j <= n; ++j) {
            if (!reach[j]) continue;
            switch (t) {
            case kAny:
                for (std::size_t k = j; k <= n; ++k) next[k] = 1;
                break;
            case kDosStar: {
                // Up to (not past) the last dot; without one, to the end.
                const std::size_t limit = lastDot == std::string_view::npos ? n : lastDot;
                for (std::size_t k = j; k <= std::max(j, limit); ++k) {
                    if (k <= n) next[k] = 1;
                }
                break;
            }
            case kDosQm:
                if (j == n || name[j] == '.') {
                    next[j] = 1;
                } else {
                    next[j + 1] = 1;
                }
                break;
            case kDosDot:
                if (j == n) next[j] = 1;
                if (j < n && name[j] == '.') next[j + 1] = 1;
                break;
            default:
                if (j < n && Fold(name[j]) == Fold(static_cast<char>(t))) next[j + 1] = 1;
                break;
            }
        }
        reach.swap(next);
    }
    return reach[n] != 0;
}

}  // namespace platform::kernel
