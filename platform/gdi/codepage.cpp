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

UINT CodePageOfCharSet(BYTE charSet) {
    switch (charSet) {
        case 161: return 1253;  // Greek
        case 162: return 1254;  // Turkish
        case 163: return 1258;  // Vietnamese
        case 177: return 1255;  // Hebrew
        case 178: return 1256;  // Arabic
        case 186: return 1257;  // Baltic
        case 204: return 1251;  // Cyrillic
        case 222: return 874;   // Thai
        case 238: return 1250;  // Central European
        case OEM_CHARSET: return 437;
        default: return 1252;
    }
}

std::uint32_t CodePageToUnicode(UINT codePage, unsigned char c) {
    if (codePage == 437) return Cp437ToUnicode(c);
    if (codePage == 1252 || c < 0x80) return Cp1252ToUnicode(c);
    const kernel::CodePage* table = kernel::FindCodePage(codePage);
    // Without the table (or for a double-byte page) the system's own serves.
    if (!table || table->doubleByte) return Cp1252ToUnicode(c);
    char16_t u = table->single[c];
    return u == kernel::CodePage::kNone ? 0xFFFDu : u;
}

}  // namespace platform::gdi
