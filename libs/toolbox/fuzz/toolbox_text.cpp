// The toolbox's parsers of text from command lines and profile files, and
// the wait-for-text matchers fed with received blocks.
//
// The input is read as: a target count, then per target a length byte (high
// bit: let the library measure the text itself) and that many text bytes; a
// count of chunk lengths and the lengths (high bit: no check after that
// chunk); the rest is received data, cut into chunks by the lengths in turn.
// So every byte value can be target text or data, and a target can be split
// across any number of blocks.
#include "tvtoolbox.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(std::size_t n) {
        n = std::min(n, size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }
    std::string Rest() { return Bytes(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool InOrder(const std::string& text, const std::string& received) {
    std::size_t at = 0;
    for (char c : text) {
        at = received.find(c, at);
        if (at == std::string::npos) return false;
        ++at;
    }
    return true;
}

void FuzzParsers(const std::string& text, std::size_t size) {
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

    char dump[1152];
    int converted = 0;
    TV_PacketConvert(static_cast<int>(size % 4), text.data(), static_cast<int>(text.size()), &converted, dump,
                     static_cast<int>(sizeof dump), static_cast<int>(size % 3));
}

void FuzzWaits(Input& in) {
    const WORD wait = TVWaitDataCreate();
    // The library's start-up made the handle table: a failed create would
    // leave every later call answering "bad handle" and fuzz nothing.
    if (wait == 0 || wait >= 50) std::abort();

    // One more target than an object holds, so the refusal is reached too.
    const int wanted = in.Byte() % 22;
    std::vector<std::string> targets;
    for (int t = 0; t < wanted; ++t) {
        const std::uint8_t head = in.Byte();
        std::string text = in.Bytes(head & 0x0f);
        const bool measured = head & 0x80;
        if (measured) text = text.substr(0, text.find('\0'));
        const int added = TVWaitDataAddLine(wait, text.c_str(), measured ? 0 : static_cast<int>(text.size()));
        if (added == 0) targets.push_back(text);
        else if (added != TVWAIT_BAD_TEXT) std::abort();
    }

    std::vector<std::uint8_t> lengths(1 + in.Byte() % 8);
    for (auto& l : lengths) l = in.Byte();
    const std::string data = in.Rest();

    std::string received;
    std::size_t at = 0;
    for (std::size_t k = 0; at < data.size(); ++k) {
        const std::uint8_t l = lengths[k % lengths.size()];
        const std::size_t n = std::min<std::size_t>(1 + (l & 0x7f), data.size() - at);
        if (TVWaitDataSend(wait, data.data() + at, static_cast<int>(n)) != 0) std::abort();
        received.append(data, at, n);
        at += n;
        if (l & 0x80) continue;
        const int index = TVWaitDataCheckText(wait);
        if (index == -1) continue;
        // A reported match is a target that was added, and the received
        // bytes hold its text in order. (Not always in one piece: a target
        // keeps its position over the blocks that another target's match
        // or an unread match kept it from seeing.)
        if (index < 0 || index >= static_cast<int>(targets.size())) std::abort();
        if (!InOrder(targets[static_cast<std::size_t>(index)], received)) std::abort();
    }
    if (TVWaitDataDestroy(wait) != 0) std::abort();
    if (TVWaitDataSend(wait, "x", 1) != TVWAIT_BAD_HANDLE) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzParsers(std::string(reinterpret_cast<const char*>(data), size), size);
    Input in(data, size);
    FuzzWaits(in);
    return 0;
}
