// Code pages: byte <-> UTF-16 tables. 1252 (the system's own), 437, ASCII
// and Latin-1 are built in; other Windows code pages, the double-byte ones
// included, are read once from the host's iconv when it has them.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform::kernel {

class TV_INTERNAL CodePage {
public:
    UINT number = 0;
    bool doubleByte = false;
    BYTE defaultChar = '?';
    // Single bytes (and, for double-byte pages, bytes that are not lead
    // bytes): 0xffff where the byte means nothing.
    char16_t single[256] = {};
    bool lead[256] = {};
    // Double-byte characters by (lead << 8 | trail).
    std::unordered_map<std::uint16_t, char16_t> pairs;
    // UTF-16 unit to its bytes (one byte, or lead << 8 | trail).
    std::unordered_map<char16_t, std::uint16_t> reverse;

    static constexpr char16_t kNone = 0xffff;
};

// The table of a code page (CP_ACP and the other aliases already resolved),
// or null when it is not available. Tables live for the whole process.
TV_INTERNAL const CodePage* FindCodePage(UINT number);

// Lead-byte ranges of the double-byte code pages, whether or not iconv has
// their tables: pairs of first and last byte, ending with 0, 0.
TV_INTERNAL const BYTE* LeadByteRanges(UINT number);

}  // namespace platform::kernel
