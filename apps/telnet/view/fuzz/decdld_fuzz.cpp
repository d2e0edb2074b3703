// Arbitrary DECDLD strings through each generation's parser into a soft font
// without an emulator.
#include "softfont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The first byte picks the parser, so 5 gives index 1, generation 320; the rest is its text, read
// up to the first zero byte. A font that loads is then asked for all 256 glyphs and matched
// against its own designation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr int kGenerations[] = {220, 320, 340, 420};
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CTnSoftFont font(nullptr);
    std::unique_ptr<CDecdldParser> parser(SOFTFONT_CreateParser(kGenerations[data[0] % 4]));
    if (parser->LoadText(text.c_str(), &font)) {
        for (int c = 0; c < 256; ++c) font.GetGlyphIndex(static_cast<BYTE>(c));
        for (const char* d = parser->Designation(); *d; ++d) font.MatchDesignation(static_cast<BYTE>(*d));
    }
    return 0;
}
