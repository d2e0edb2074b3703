// Realised fonts: a LOGFONT matched to a face file (private fonts first,
// then the classic Windows names mapped to installed faces, then
// fontconfig), sized, with metrics and a glyph cache for the 256 codes of
// the font's code page.
#pragma once

#include "gdi/objects.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace platform::gdi {

struct Glyph {
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // rows above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;  // coverage 0..255
};

struct FontFaceImpl;

struct FontFace {
    ~FontFace();
    std::string family;       // face name reported by GetTextFace
    std::string path;
    int faceIndex = 0;        // face within the file
    int ppemX = 0, ppemY = 0; // the em in pixels (0 for bitmap faces)
    bool syntheticBold = false;
    TEXTMETRICA tm{};
    std::array<int, 256> widths{};
    int underlinePos = 0;     // rows below the baseline
    int underlineThickness = 1;
    int strikePos = 0;        // rows above the baseline
    bool underline = false;
    bool strikeOut = false;
    const Glyph& GlyphOf(unsigned char c);
    // The character a code stands for, and the face's glyph for it.
    std::uint32_t UnicodeOf(unsigned char c) const;
    unsigned GlyphIndexOf(unsigned char c) const;
    std::unique_ptr<FontFaceImpl> impl;
};

// Realises the DC's font (cached in the font object).
FontFace* RealizeFont(Font& font);

// Code page to Unicode at the FreeType boundary.
std::uint32_t Cp1252ToUnicode(unsigned char c);
std::uint32_t Cp437ToUnicode(unsigned char c);
// The Windows code page a LOGFONT's character set stands for (1252 for the
// ones without a single-byte page), and a byte of it as Unicode.
UINT CodePageOfCharSet(BYTE charSet);
std::uint32_t CodePageToUnicode(UINT codePage, unsigned char c);

}  // namespace platform::gdi
