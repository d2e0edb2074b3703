// Reading a transfer's mode text.
#include "transfer_mode.h"

#include <tvasciiapi.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace tvasciiapi {
namespace {

// Text past this length is not read, so options beyond it have no effect.
constexpr std::size_t kModeMax = 255;

// Matches inside longer words too. Where one option word contains another, HasWhole is the one to
// use.
bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The word stands on its own: no letter or digit right before or after it.
bool HasWhole(const std::string& text, const char* word) {
    const std::size_t n = std::strlen(word);
    // The search resumes one character further on, so a rejected hit does not hide a later one. In
    // "newerlonger" the word "newer" fails because 'l' follows; in "nooverwrite" the word
    // "overwrite" fails because 'o' precedes it.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const bool after = at + n >= text.size() || !std::isalnum(static_cast<unsigned char>(text[at + n]));
        if (before && after) return true;
    }
    return false;
}

// The number after `key` (blanks allowed before it); 0 when none.
int32_t NumberAfter(const std::string& text, const char* key) {
    std::size_t at = text.find(key);
    if (at == std::string::npos) return 0;
    at += std::strlen(key);
    while (at < text.size() && text[at] == ' ') ++at;
    // Capping at INT_MAX after each digit keeps the 64-bit product far from overflow, so any run
    // of digits is accepted. "timeout= 30" gives 30, "timeout=x" gives 0.
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
    return static_cast<int32_t>(value);
}

}  // namespace

// Options are written to `o` as they are found, so after an error it may be partly filled; use it
// only when the answer is ATAPI_OK.
int ParseTransferMode(const char* mode, bool receive, TransferOptions* o, void (*trace)(const char*)) {
    auto say = [&](const char* line) {
        if (trace) trace(line);
    };
    if (!mode) {
        say("<----- Invalid FT Mode. ---------->");
        return ATAPI_ERR_PROTOCOL;
    }
    // A copy: the caller's text may be a literal, and stays as it was given.
    std::string text(mode, strnlen(mode, kModeMax));
    // Lower-casing the copy makes all words case-insensitive. The cast matters because tolower is
    // undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = text.find_first_not_of(' ');
    // A text of nothing but blanks becomes empty here and then fails as having no protocol word.
    text.erase(0, at == std::string::npos ? text.size() : at);

    // The comparison is by prefix and the first hit wins, so "/xmodem1k" has to stand before
    // "/xmodem". The numbers are the cases of the switch below.
    static const struct {
        const char* word;
        int protocol;
    } kWords[] = {{"/zmodem", 6}, {"/ascii", 0}, {"/kermit", 2}, {"/xmodem1k", 4}, {"/xmodem", 3}, {"/ymodem", 5}};
    const char* word = nullptr;
    for (const auto& w : kWords)
        if (text.compare(0, std::strlen(w.word), w.word) == 0) {
            word = w.word;
            o->protocol = w.protocol;
            break;
        }
    if (!word) {
        say("<----- Invalid FT Mode. ---------->");
        return ATAPI_ERR_PROTOCOL;
    }
    say(("Transfer mode : " + text).c_str());
    // Behind the word: the rest of it up to a blank or control character,
    // then blanks; what follows are the options.
    at = std::strlen(word);
    while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ') ++at;
    while (at < text.size() && text[at] == ' ') ++at;
    const std::string options = text.substr(at);
    // A bare protocol word is valid and leaves the other options at their defaults.
    if (options.empty()) return ATAPI_OK;

    char line[64];
    switch (o->protocol) {
    case 6: {
        // One recognised option is enough for success, and unknown words beside it are ignored; a
        // text with none recognised is an error.
        bool any = false;
        if (!receive && Has(options, "includesubdir")) o->zmodemSubDirs = 1, any = true, say("IncludeSubDir");
        if (Has(options, "usepath")) o->zmodemFullPath = 1, any = true, say("UsePath");
        if (Has(options, "resume")) o->crashRecovery = 1, any = true, say("Resume");
        // The position in this list is the value stored, so the order is fixed. The list's order
        // decides, not the text's: "newer append" stores 0.
        static const char* kMethods[] = {"append", "overwrite", "nooverwrite", "newer", "newerlonger", "different"};
        for (int m = 0; m < 6; ++m)
            if (HasWhole(options, kMethods[m])) {
                o->overwriteMethod = m;
                any = true;
                std::snprintf(line, sizeof line, "OverwriteMethod = %d", m);
                say(line);
                break;
            }
        return any ? ATAPI_OK : ATAPI_ERR_OPTIONS;
    }
    case 0:
        if (Has(options, "striplf")) o->stripLF = 1, say("StripLF");
        if (receive && Has(options, "timeout=")) {
            o->timeOut = NumberAfter(options, "timeout=");
            std::snprintf(line, sizeof line, "TimeOut = %d", o->timeOut);
            say(line);
            // Zero stands both for a missing number and for a written 0, and either is refused.
            // The option is looked at only when receiving, as the line delay is only when sending.
            if (o->timeOut == 0) return ATAPI_ERR_OPTIONS;
        }
        if (!receive && Has(options, "linedelay=")) {
            o->lineDelay = NumberAfter(options, "linedelay=");
            std::snprintf(line, sizeof line, "LineDelay = %d", o->lineDelay);
            say(line);
            if (o->lineDelay == 0) return ATAPI_ERR_OPTIONS;
        }
        return ATAPI_OK;
    case 2: {
        bool any = false;
        if (Has(options, "usepath")) o->kermitFullPath = 1, any = true, say("UsePath");
        if (Has(options, "7bit")) o->binaryPrefix = 1, any = true, say("7Bit");
        // The word sets the "disable" option, as scripts have always had it.
        if (Has(options, "rle")) o->disableRLE = 1, any = true, say("RLE");
        // Binary is what remains when "text" is absent, so the word sets nothing but still counts
        // as a recognised option.
        if (Has(options, "binary")) any = true;
        o->isTextMode = Has(options, "text") ? 1 : 0;
        if (o->isTextMode) any = true;
        say(o->isTextMode ? "Text" : "Binary");
        if (Has(options, "includesubdir")) {
            // Refused outright when receiving, even beside valid options; the Zmodem and Ymodem
            // cases just leave the word unrecognised.
            if (receive) return ATAPI_ERR_OPTIONS;
            o->kermitSubDirs = 1;
            say("IncludeSubDir");
        }
        return any ? ATAPI_OK : ATAPI_ERR_OPTIONS;
    }
    case 3: {
        const bool crc = Has(options, "crc");
        // "crc" wins when both words are given, and words that are neither also end up as CRC with
        // ATAPI_OK.
        o->additiveChecksum = Has(options, "addchecksum") && !crc ? 1 : 0;
        say(o->additiveChecksum ? "AddCheckSum" : "CRC");
        return ATAPI_OK;
    }
    case 4:
        // This is the protocol's one option, so any other option text is an error.
        if (!Has(options, "g")) return ATAPI_ERR_OPTIONS;
        o->xmodem1kG = 1;
        say("G");
        return ATAPI_OK;
    // Only 5 can arrive here, since the word table yields no other number without a case of its
    // own.
    default: {  // Ymodem
        bool any = false;
        if (Has(options, "g")) o->ymodemG = 1, any = true, say("G");
        if (Has(options, "usepath")) o->ymodemFullPath = 1, any = true, say("UsePath");
        if (!receive && Has(options, "includesubdir")) o->ymodemSubDirs = 1, any = true, say("IncludeSubDir");
        return any ? ATAPI_OK : ATAPI_ERR_OPTIONS;
    }
    }
}

}  // namespace tvasciiapi
