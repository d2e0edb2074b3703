// Code page 1252 <-> UTF-16 for the characters the floor stores as UTF-16
// (resources keep their text in UTF-16, as Windows does). The five codes
// that 1252 leaves undefined map to the control characters of equal value,
// so every byte survives a round trip.
#pragma once

#include <array>
#include <cstdint>

namespace platform::kernel::resource_text {

inline constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr std::uint16_t ToUtf16(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

// '?' for a character 1252 cannot hold, as the system's conversion does.
constexpr unsigned char FromUtf16(std::uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

}  // namespace platform::kernel::resource_text
