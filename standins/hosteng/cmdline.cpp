/*
 * Splits a command line into words and picks out the configuration file, the host and the port,
 * leaving other switches alone. The first plain word is the host, and a later one is the port if
 * it is a valid number: `-f "my host.ini" mainframe 992` sets all three.
 */
#include "engine.h"

#include <cstdlib>

namespace hosteng {

namespace {
// The words of a command line; a word in double quotes keeps its spaces.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    if (text == nullptr) return words;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string word;
        if (*p == '"') {
            // Skips the opening quote; a missing closing quote lets the word run to the end of the
            // text.
            ++p;
            while (*p && *p != '"') word.push_back(*p++);
            if (*p == '"') ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t') word.push_back(*p++);
        }
        words.push_back(word);
    }
    return words;
}

bool IsPort(const std::string& word) {
    // At most five digits, so atoi cannot overflow; the range test then turns away 0 and values
    // such as 70000.
    if (word.empty() || word.size() > 5) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    const int v = std::atoi(word.c_str());
    return v > 0 && v < 65536;
}
}  // namespace

CommandLine ParseCommandLine(const char* text) {
    CommandLine out;
    const std::vector<std::string> words = Words(text);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "-f" || w == "/f" || w == "-F" || w == "/F") {
            // A switch at the very end has no value and is ignored. Otherwise the increment
            // consumes the value, so that it is not taken for the host.
            if (i + 1 < words.size()) out.configFile = words[++i];
        } else if ((w.rfind("-f", 0) == 0 || w.rfind("-F", 0) == 0) && w.size() > 2) {
            out.configFile = w.substr(2);
        } else if (!w.empty() && (w[0] == '-' || w[0] == '/')) {
            // -xOCX32, -i and every other switch are the front end's.
        } else if (out.host.empty()) {
            out.host = w;
        } else if (out.port == 0 && IsPort(w)) {
            out.port = std::atoi(w.c_str());
        }
    }
    return out;
}

}  // namespace hosteng
