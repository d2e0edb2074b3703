// Host chunks against the auto-login's prompt matcher, checked against a
// plain model of the rule: the prompt, ignoring case, inside the chunk's
// final run of printable bytes, which must end the chunk.
//
// The input is read as: a length byte and that many prompt bytes (cut at a
// NUL), then chunks, each a length byte and that many host bytes.
#include "tnprompt.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

int Model(const std::string& chunk, const std::string& prompt) {
    if (chunk.empty() || prompt.empty()) return 0;
    auto printable = [](char c) { return c >= ' ' && c <= '~'; };
    if (!printable(chunk.back())) return 0;
    size_t start = chunk.size();
    while (start > 0 && printable(chunk[start - 1])) --start;
    return Lower(chunk.substr(start)).find(Lower(prompt)) != std::string::npos ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t at = 0;
    const size_t promptLength = std::min<size_t>(data[at++] % 80, size - 1);
    std::string prompt(reinterpret_cast<const char*>(data + at), promptLength);
    at += promptLength;
    prompt = prompt.substr(0, prompt.find('\0'));
    while (at < size) {
        const size_t wanted = data[at++];
        const size_t n = std::min(wanted, size - at);
        const std::string chunk(reinterpret_cast<const char*>(data + at), n);
        at += n;
        const int got = TN_MatchPromptIn(reinterpret_cast<const BYTE*>(chunk.data()), static_cast<int>(chunk.size()),
                                         prompt.c_str());
        if (got != Model(chunk, prompt)) std::abort();
    }
    return 0;
}
