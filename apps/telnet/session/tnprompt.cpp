// The auto-login's prompt matcher, on its own so that its fuzz target needs
// nothing else of the program.
#include "tnprompt.h"

#include <cstring>

namespace {

bool Printable(BYTE b) { return b >= ' ' && b <= '~'; }

BYTE Lower(BYTE b) { return (b >= 'A' && b <= 'Z') ? static_cast<BYTE>(b + ('a' - 'A')) : b; }

}  // namespace

// The prompt may stand anywhere in the chunk's final run of printable bytes
// ("localhost login: " answers the prompt "login:"), as long as it ends the
// chunk or is followed only by printable bytes of that run.
int TN_MatchPromptIn(const BYTE* chunk, int count, const char* prompt) {
    if (!chunk || count <= 0 || !prompt || !prompt[0]) return 0;
    if (!Printable(chunk[count - 1])) return 0;
    int start = count;
    while (start > 0 && Printable(chunk[start - 1])) --start;
    const int length = static_cast<int>(std::strlen(prompt));
    for (int at = start; at + length <= count; ++at) {
        int i = 0;
        while (i < length && Lower(chunk[at + i]) == Lower(static_cast<BYTE>(prompt[i]))) ++i;
        if (i == length) return 1;
    }
    return 0;
}

