// The toolbox's parsers of text from command lines and profile files, and
// the wait-for-text matcher fed with received bytes.
#include "tvtoolbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs one input through each parser in turn. Nothing checks the results, so a failure shows only
// as a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The string parsers get the bytes up to the first NUL, while the matcher and the packet
    // conversion below get the whole input with its length.
    std::string line = text.substr(0, text.find('\0'));

    static TVCmdLine* record = TVCmdLineAlloc(8);
    int count = 8;
    TVCmdLineParse(record, line.c_str(), &count);

    std::string tokens = line;
    char* next = tokens.data();
    for (int i = 0; i < 64 && TVStrTokSafe(next, ", \t", &next); ++i) {
    }

    LOGFONTA font{};
    TVPREF_Str2LogFont(line.c_str(), &font);
    char word[256];
    TVGetName(line.c_str(), word);

    // Created once and kept for the process, so the matcher's wait is shared by successive inputs.
    // In "aaab" the text "aab" starts at the second a, so a matcher must fall back rather than
    // start over.
    static WORD wait = [] {
        WORD h = TVWaitDataCreate();
        TVWaitDataAddLine(h, "login:", 0);
        TVWaitDataAddLine(h, "aab", 0);
        return h;
    }();
    TVWaitDataSend(wait, text.data(), static_cast<int>(text.size()));
    TVWaitDataCheckText(wait);

    char dump[1152];
    int converted = 0;
    TV_PacketConvert(static_cast<int>(size % 4), text.data(), static_cast<int>(text.size()), &converted, dump,
                     static_cast<int>(sizeof dump), static_cast<int>(size % 3));
    return 0;
}
