// The replay file's lines: hex pairs, literal text, comments and block ends.
#include "tnreplay.h"

#include <cstring>

void TnReplayBlock::Reset() {
    std::memset(block_, 0, sizeof block_);
    length_ = 0;
    high_ = true;
    pending_ = 0;
}

void TnReplayBlock::Put(BYTE byte) {
    // A block longer than the buffer goes out in full pieces, so nothing
    // is lost and nothing written past the buffer.
    if (length_ == kSize) {
        sink_(block_, length_);
        std::memset(block_, 0, sizeof block_);
        length_ = 0;
    }
    block_[length_++] = byte;
}

bool TnReplayBlock::Flush() {
    if (length_ == 0) return false;
    sink_(block_, length_);
    std::memset(block_, 0, sizeof block_);
    length_ = 0;
    return true;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void TnReplayBlock::AddHex(const char* text) {
    // Two spaces with no hex digit between them end the data, so the
    // printable column of a dump line is never read as data.
    bool spaceSeen = false;
    bool digitSinceSpace = false;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') {
            if (spaceSeen && !digitSinceSpace) return;
            spaceSeen = true;
            digitSinceSpace = false;
            continue;
        }
        const int value = HexValue(*p);
        if (value < 0) continue;
        digitSinceSpace = true;
        if (high_) {
            pending_ = static_cast<BYTE>(value << 4);
            high_ = false;
        } else {
            Put(static_cast<BYTE>(pending_ | value));
            high_ = true;
        }
    }
}

TnReplayBlock::Kind TnReplayBlock::AddLine(const char* line, const char** shown) {
    if (shown) *shown = nullptr;
    if (!line) return Skipped;
    while (*line == ' ') ++line;
    if (*line == '#' || *line == ';' || *line == '>') return Skipped;
    if (*line == '\0' && length_ > 0) {
        Flush();
        return EndOfBlock;
    }
    if (*line == '<') ++line;
    const bool literal = *line == '@';
    if (literal) ++line;
    if (shown) *shown = line;
    if (literal) {
        for (const char* p = line; *p; ++p) Put(static_cast<BYTE>(*p));
    } else {
        AddHex(line);
    }
    return Data;
}
