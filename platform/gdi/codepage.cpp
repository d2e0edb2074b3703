#include "gdi/font.h"

#include "kernel/codepage.h"
#include "kernel/cp1252.h"

// Text of the OEM-charset faces shows the glyphs of the PC's screen font:
// its control positions are pictures, not controls.
namespace platform::gdi {

std::uint32_t Cp1252ToUnicode(unsigned char c) { return kernel::UnicodeOf1252(c); }

std::uint32_t Cp437ToUnicode(unsigned char c) {
    static constexpr std::uint16_t kLow[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    if (c < 0x20) return kLow[c];
    if (c == 0x7F) return 0x2302;
    if (c >= 0x80) return kernel::FindCodePage(437)->single[c];
    return c;
}

}  // namespace platform::gdi
