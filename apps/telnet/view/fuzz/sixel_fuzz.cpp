// Arbitrary sixel introducers and data drawn into bands, then scrolled.
#include "sixel.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Splits the input at the first 'q': parameters before it, picture data after it. Without one,
// everything is data. The size sets the start cell, 100 giving column 20 and row 4, and a scroll
// of 1 to 3 lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t q = text.find('q');
    SIXELIMAGE image;
    SIXEL_BeginImage(&image, size % 80, size % 24, 80, 24);
    const std::string parameters = q == std::string::npos ? std::string() : text.substr(0, q);
    if (!SIXEL_ParseParameters(&image, parameters.c_str())) return 0;
    SIXEL_DrawData(&image, q == std::string::npos ? text : text.substr(q + 1), 0xFFFFFF, 0);
    SIXEL_ScrollImages(&image, 1 + static_cast<int>(size % 3), 24);
    return 0;
}
