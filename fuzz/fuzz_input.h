// Reads a fuzz input as a little program: bytes, 24-bit words and short
// texts without NULs, zero once the input is used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzinput {

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::uint32_t Word() { return Byte() | Byte() << 8 | static_cast<std::uint32_t>(Byte()) << 16; }
    // Up to `most` - 1 characters, none of them NUL.
    std::string Text(std::uint8_t most) {
        std::string s;
        for (std::uint8_t len = Byte() % most; len-- && n;) s += static_cast<char>(Byte() | 1);
        return s;
    }
};

}  // namespace fuzzinput
