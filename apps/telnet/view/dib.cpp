// Packed device-independent bitmaps: the header, its colour table and the
// bits, as the clipboard and the sixel painting hand them on.
#include "sixel.h"

#include <platform/kernel.h>
#include <platform/user.h>

#include <cstring>

namespace {
// Both header formats begin with their own size, so that field can be read before the format is
// known.
bool IsCoreHeader(const BITMAPINFOHEADER* header) { return header->biSize == sizeof(BITMAPCOREHEADER); }
WORD BitCount(const BITMAPINFOHEADER* header) {
    return IsCoreHeader(header) ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcBitCount : header->biBitCount;
}
}  // namespace

// Rounds the depth up to 1, 4, 8 or 24: 5 bits become 8, and 16 or 32 become 24. The positive
// height makes the bitmap bottom-up.
void SIXEL_InitDibHeader(BITMAPINFOHEADER* header, int width, int height, int bits) {
    if (!header) return;
    std::memset(header, 0, sizeof *header);
    const int depth = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    header->biCompression = BI_RGB;
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which take 8 words or 32
    // bytes a row.
    header->biSizeImage = static_cast<DWORD>((width * depth + 31) / 32 * 4 * height);
}

// A non-zero biClrUsed overrides the depth; the core header has no such field and goes by depth
// alone. Depths above 8 have no table unless biClrUsed gives one.
int SIXEL_DibColorCount(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    if (!IsCoreHeader(header) && header->biClrUsed != 0) return static_cast<int>(header->biClrUsed);
    switch (BitCount(header)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Entries are three bytes after a core header and four after the others.
int SIXEL_DibColorTableSize(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    return SIXEL_DibColorCount(header) * (IsCoreHeader(header) ? 3 : 4);
}

// The bits follow the colour table directly: for a 40-byte header at 4 bits they start at 40 + 16
// * 4 = 104.
BYTE* SIXEL_DibBits(BITMAPINFOHEADER* header) {
    if (!header) return nullptr;
    return reinterpret_cast<BYTE*>(header) + header->biSize + SIXEL_DibColorTableSize(header);
}

// Returns a movable, unlocked block that the caller owns, or null on failure with nothing left
// allocated.
HGLOBAL SIXEL_BitmapToDib(HBITMAP bitmap, HPALETTE palette) {
    BITMAP bm{};
    if (!bitmap || !::GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
    BITMAPINFOHEADER header;
    SIXEL_InitDibHeader(&header, bm.bmWidth, bm.bmHeight, bm.bmPlanes * bm.bmBitsPixel);
    const SIZE_T size = header.biSize + static_cast<SIZE_T>(SIXEL_DibColorTableSize(&header)) + header.biSizeImage;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* dib = memory ? static_cast<BITMAPINFOHEADER*>(::GlobalLock(memory)) : nullptr;
    if (!dib) {
        if (memory) ::GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(dib, &header, sizeof header);
    HDC dc = ::GetDC(nullptr);
    // The palette has to be in the DC before GetDIBits, which translates a palette bitmap's
    // colours through it.
    HPALETTE old = palette ? ::SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) ::RealizePalette(dc);
    const int lines = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), SIXEL_DibBits(dib),
                                  reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
    if (old) ::SelectPalette(dc, old, FALSE);
    ::ReleaseDC(nullptr, dc);
    ::GlobalUnlock(memory);
    // Fewer lines than asked for count as failure, so a partly filled bitmap is never handed out.
    if (lines != bm.bmHeight) {
        ::GlobalFree(memory);
        return nullptr;
    }
    return memory;
}
