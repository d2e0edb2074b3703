// Device-independent bitmaps: reading any DIB layout into 0x00RRGGBB pixels
// and writing pixels back in a DIB layout. Input comes from files and
// callers, so every size is checked before memory is touched.
#pragma once

#include "gdi/objects.h"

#include <cstdint>
#include <vector>

namespace platform::gdi {

// A decoded image, rows top to bottom. `valid` marks rows that hold data
// (SetDIBitsToDevice bands fill only some).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> valid;
    bool mono = false;  // from a monochrome device bitmap: text and background colours apply
};

// The layout described by a BITMAPINFO (40-byte or 12-byte header).
struct DibFormat {
    int width = 0;
    int height = 0;       // always positive
    bool topDown = false;
    int bpp = 0;
    DWORD compression = BI_RGB;
    std::vector<std::uint32_t> colors;  // pixel values of the colour table
    DWORD masks[3] = {0, 0, 0};
    size_t headerSize = 0;  // header + colour table bytes
    size_t stride = 0;      // bytes per row
    size_t imageSize = 0;
};

// Parses the header and colour table; `available` bounds how many bytes of
// `info` may be read (SIZE_MAX when the caller vouches for it).
bool ParseDibFormat(const void* info, size_t available, UINT usage, const Dc* dc, DibFormat& out);
// Decodes `lines` scan lines starting at scan `start` (scan 0 is the bottom
// row of a bottom-up DIB). `bitsSize` bounds the bytes read.
bool DecodeDib(const DibFormat& f, const void* bits, size_t bitsSize, int start, int lines, Image& out);
// Encodes rows of `src` (top-down pixels) into the DIB layout `f`.
void EncodeDib(const DibFormat& f, const std::uint32_t* src, int srcStride, int start, int lines, void* bits);
// The colour table a format of `bpp` gets when pixels are written out.
std::vector<std::uint32_t> DefaultColorTable(int bpp);

// Reads a bitmap's pixels as an image.
Image ImageOfBitmap(const Bitmap& bm);

// A new bitmap object (registered) of the given size and depth.
std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bpp);

}  // namespace platform::gdi
