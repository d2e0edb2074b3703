// Replay files against the replay's line parser. The first byte chooses:
// even, the rest is a replay file of its own, split into lines as the line
// reader does (127 characters at most), and every block must be 1 to 512
// bytes and no longer in all than the text; odd, the rest is traffic that is
// dumped as the trace writes it, and replaying the dump must give back that
// traffic exactly, in 512-byte pieces and a last shorter one.
#include "tnreplay.h"

#include <tvtoolbox.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' || line.size() == 127) {
            lines.push_back(line);
            line.clear();
            if (c == '\n') continue;
        }
        line += c;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Dump(const std::string& traffic) {
    std::string text;
    int done = 0;
    while (done < static_cast<int>(traffic.size())) {
        char block[1152 + 16];
        int converted = 0;
        TV_PacketConvert(1, traffic.data() + done, static_cast<int>(traffic.size()) - done, &converted, block, 1152, 0);
        if (converted <= 0) std::abort();
        text += block;
        done += converted;
    }
    return text + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool dumped = data[0] & 1;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string text = dumped ? Dump(rest) : rest;

    std::vector<std::string> blocks;
    size_t total = 0;
    TnReplayBlock block([&](const BYTE* bytes, int length) {
        if (length < 1 || length > TnReplayBlock::kSize) std::abort();
        blocks.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        total += static_cast<size_t>(length);
    });
    block.Reset();
    for (const std::string& line : Lines(text)) {
        const char* shown = nullptr;
        block.AddLine(line.c_str(), &shown);
        if (shown && (shown < line.c_str() || shown > line.c_str() + line.size())) std::abort();
    }
    block.Flush();
    if (total > text.size()) std::abort();

    if (dumped) {
        std::string back;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i + 1 < blocks.size() && blocks[i].size() != TnReplayBlock::kSize) std::abort();
            back += blocks[i];
        }
        if (back != rest) std::abort();
    }
    return 0;
}
