/*
 * Converts between packed DIB memory and plain 0x00RRGGBB pixels. ParseDibFormat checks a header
 * and reduces it to a DibFormat, whose stride, row order, masks and colour table then steer
 * DecodeDib and EncodeDib, so the format has to be filled in before either runs. Indexed depths
 * differ by direction: decoding looks an index up in the colour table, while encoding searches the
 * table for the closest colour. ImageOfBitmap yields the same Image form from a bitmap object,
 * with no DIB layout in between.
 */
#include "gdi/dib.h"

#include <cstring>
#include <limits>

namespace platform::gdi {

namespace {

// Bytes are stored blue, green, red, so 10 20 30 (hex) becomes 0x302010. Reading just three bytes
// lets the same helper serve 3-byte and 4-byte table entries as well as 24-bit and 32-bit pixels.
std::uint32_t Quad(const std::uint8_t* q) { return (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0]; }

// Counts the zero bits below the mask's lowest set bit: 0x03E0 gives 5. The test for a zero mask
// is what ends the loop when no bit is set.
int MaskShift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales a masked field to 0..255, adding half the maximum so the division rounds to nearest. With
// a 5-bit field, m is 31 and a value of 16 gives (4080 + 15) / 31 = 132. A zero mask means the
// channel is absent and reads as 0.
std::uint32_t Channel(std::uint32_t v, DWORD mask) {
    if (!mask) return 0;
    int shift = MaskShift(mask);
    DWORD m = mask >> shift;
    std::uint32_t c = (v & mask) >> shift;
    return m ? (c * 255 + m / 2) / m : 0;
}

}  // namespace

// Depths other than 1, 4 and 8 get an empty table, since their pixels carry the colour themselves.
std::vector<std::uint32_t> DefaultColorTable(int bpp) {
    std::vector<std::uint32_t> t;
    if (bpp == 1) return {0x000000, 0xFFFFFF};
    if (bpp == 4) {
        static constexpr std::uint32_t k16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        return std::vector<std::uint32_t>(k16, k16 + 16);
    }
    if (bpp == 8) {
        // 6x6x6 colour cube, then greys.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back((static_cast<std::uint32_t>(r * 51) << 16) | (static_cast<std::uint32_t>(g * 51) << 8) |
                                static_cast<std::uint32_t>(b * 51));
        // The cube supplies 216 entries, so 40 greys bring the table to exactly 256. Dividing by
        // 39 makes the ramp run from 0 to 255 inclusive.
        for (int i = 0; i < 40; ++i) {
            std::uint32_t v = static_cast<std::uint32_t>(i * 255 / 39);
            t.push_back((v << 16) | (v << 8) | v);
        }
    }
    return t;
}

// The result is reset first, so nothing survives from an earlier parse. After a false return it
// may be partly filled and must not be used.
bool ParseDibFormat(const void* info, size_t available, UINT usage, const Dc* dc, DibFormat& f) {
    f = DibFormat{};
    if (!info || available < 12) return false;
    const auto* p = static_cast<const std::uint8_t*>(info);
    DWORD size;
    // Fields are copied out with memcpy because the header may sit at an unaligned address. This
    // first DWORD decides which header layout follows.
    std::memcpy(&size, p, 4);
    size_t entry = 4;
    size_t tableCount = 0;
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, p, sizeof h);
        f.width = h.bcWidth;
        f.height = h.bcHeight;
        f.bpp = h.bcBitCount;
        // Core headers use three-byte table entries and have no colour count, so the table is
        // taken as full for the depth.
        entry = 3;
        if (f.bpp <= 8) tableCount = size_t{1} << f.bpp;
    } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 4096) {
        if (available < sizeof(BITMAPINFOHEADER)) return false;
        BITMAPINFOHEADER h;
        std::memcpy(&h, p, sizeof h);
        // The most negative LONG has no positive counterpart, so it must be rejected before the
        // height is negated below.
        if (h.biHeight == std::numeric_limits<LONG>::min()) return false;
        f.width = h.biWidth;
        f.topDown = h.biHeight < 0;
        f.height = f.topDown ? -h.biHeight : h.biHeight;
        f.bpp = h.biBitCount;
        f.compression = h.biCompression;
        if (f.bpp <= 8) tableCount = h.biClrUsed ? h.biClrUsed : size_t{1} << f.bpp;
        // A zero biClrUsed means a full table, and a larger count than the depth can index is cut
        // down: 8 bits never gives more than 256 entries. This also bounds the loop that reads the
        // table.
        if (f.bpp <= 8 && tableCount > (size_t{1} << f.bpp)) tableCount = size_t{1} << f.bpp;
        if (f.compression == BI_BITFIELDS) {
            if (f.bpp != 16 && f.bpp != 32) return false;
            // Headers of 52 bytes or more hold the masks at offset 40. For shorter ones the masks
            // follow the header, and size grows by 12 so that the colour table is looked for after
            // them.
            if (size >= 52 && available >= 52) {
                std::memcpy(f.masks, p + 40, 12);
            } else {
                if (available < size + 12) return false;
                std::memcpy(f.masks, p + size, 12);
                size += 12;
            }
        } else if (f.compression != BI_RGB) {
            return false;
        }
    } else {
        return false;
    }
    if (f.width <= 0 || f.height <= 0 || f.width > 65535 || f.height > 65535) return false;
    // 64 M pixels (256 MB decoded) is more than any image this system draws.
    if (static_cast<std::uint64_t>(f.width) * static_cast<std::uint64_t>(f.height) > (std::uint64_t{1} << 26))
        return false;
    switch (f.bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    // Uncompressed 16-bit pixels have an implied 5-5-5 layout. Filling in the masks lets DecodeDib
    // use one path for both 16-bit forms.
    if (f.compression == BI_RGB && f.bpp == 16) {
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    }
    // Palette mode stores 16-bit palette indices in place of colours, whichever header was used.
    if (usage == DIB_PAL_COLORS) entry = 2;
    // This check has to precede the loop below, which reads the table without further bounds
    // tests. A 40-byte header with 256 four-byte entries needs 1064 bytes.
    f.headerSize = size + tableCount * entry;
    if (available < f.headerSize) return false;
    const std::uint8_t* table = p + size;
    for (size_t i = 0; i < tableCount; ++i) {
        if (usage == DIB_PAL_COLORS) {
            WORD index;
            std::memcpy(&index, table + i * 2, 2);
            COLORREF c = dc ? ResolveColor(*dc, PALETTEINDEX(index)) : 0;
            f.colors.push_back(ToPixel(c));
        } else {
            f.colors.push_back(Quad(table + i * entry));
        }
    }
    // Rows are padded to a multiple of four bytes. Ten pixels at 24 bits take 240 bits, giving
    // (271 / 32) * 4 = 32 bytes.
    f.stride = ((static_cast<size_t>(f.width) * f.bpp + 31) / 32) * 4;
    f.imageSize = f.stride * static_cast<size_t>(f.height);
    return true;
}

// The image gets the full height even for a partial band. Running out of data is not an error: the
// remaining rows stay zero and unmarked in valid, and the result is still true.
bool DecodeDib(const DibFormat& f, const void* bits, size_t bitsSize, int start, int lines, Image& out) {
    if (!bits || start < 0 || lines < 0) return false;
    out.width = f.width;
    out.height = f.height;
    out.pixels.assign(static_cast<size_t>(f.width) * f.height, 0);
    out.valid.assign(static_cast<size_t>(f.height), 0);
    out.mono = false;
    const auto* p = static_cast<const std::uint8_t*>(bits);
    for (int i = 0; i < lines; ++i) {
        int scan = start + i;
        if (scan >= f.height) break;
        // The offset counts from the start of the band, not of the image: with start 10, the first
        // line is read at offset 0 but lands in the row for scan 10.
        size_t offset = static_cast<size_t>(i) * f.stride;
        if (offset + f.stride > bitsSize) break;
        const std::uint8_t* row = p + offset;
        int y = f.topDown ? scan : f.height - 1 - scan;
        std::uint32_t* dst = &out.pixels[static_cast<size_t>(y) * f.width];
        auto color = [&](unsigned index) -> std::uint32_t {
            // Tables may be shorter than the depth allows, so an index past the end decodes as
            // black.
            return index < f.colors.size() ? f.colors[index] : 0;
        };
        for (int x = 0; x < f.width; ++x) {
            switch (f.bpp) {
                // The leftmost pixel is in the highest bit: x = 10 reads bit 5 of byte 1. In the
                // 4-bit case below, even x likewise takes the high nibble.
                case 1: dst[x] = color((row[x >> 3] >> (7 - (x & 7))) & 1); break;
                case 4: dst[x] = color((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
                case 8: dst[x] = color(row[x]); break;
                case 16: {
                    std::uint32_t v = row[x * 2] | (std::uint32_t{row[x * 2 + 1]} << 8);
                    dst[x] = (Channel(v, f.masks[0]) << 16) | (Channel(v, f.masks[1]) << 8) | Channel(v, f.masks[2]);
                    break;
                }
                case 24: dst[x] = Quad(row + x * 3); break;
                case 32:
                    if (f.compression == BI_BITFIELDS) {
                        std::uint32_t v;
                        std::memcpy(&v, row + x * 4, 4);
                        dst[x] = (Channel(v, f.masks[0]) << 16) | (Channel(v, f.masks[1]) << 8) |
                                 Channel(v, f.masks[2]);
                    } else {
                        dst[x] = Quad(row + x * 4);
                    }
                    break;
                default: break;
            }
        }
        out.valid[static_cast<size_t>(y)] = 1;
    }
    return true;
}

namespace {

// Compares squared RGB distances. Ties keep the lowest index, an exact match ends the search
// early, and an empty table yields 0.
unsigned Nearest(const std::vector<std::uint32_t>& table, std::uint32_t p) {
    unsigned best = 0;
    long long bestDistance = -1;
    for (unsigned i = 0; i < table.size(); ++i) {
        long long dr = static_cast<long long>((p >> 16) & 0xFF) - ((table[i] >> 16) & 0xFF);
        long long dg = static_cast<long long>((p >> 8) & 0xFF) - ((table[i] >> 8) & 0xFF);
        long long db = static_cast<long long>(p & 0xFF) - (table[i] & 0xFF);
        long long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

}  // namespace

// There is no size argument, so bits must have room for every line written, at f.stride bytes
// each. As in DecodeDib, output lines count from the start of the band, while src is addressed by
// its full-image row.
void EncodeDib(const DibFormat& f, const std::uint32_t* src, int srcStride, int start, int lines, void* bits) {
    auto* p = static_cast<std::uint8_t*>(bits);
    for (int i = 0; i < lines; ++i) {
        int scan = start + i;
        if (scan >= f.height) break;
        int y = f.topDown ? scan : f.height - 1 - scan;
        const std::uint32_t* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        std::uint8_t* row = p + static_cast<size_t>(i) * f.stride;
        // The 1-bit and 4-bit cases OR pixels into the row, so it must start at zero. This also
        // clears the padding bytes.
        std::memset(row, 0, f.stride);
        for (int x = 0; x < f.width; ++x) {
            std::uint32_t v = s[x] & 0xFFFFFF;
            switch (f.bpp) {
                case 1:
                    if (Nearest(f.colors, v)) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                    break;
                // The index has to fit in four bits or it would spill into the neighbouring pixel;
                // ParseDibFormat keeps tables within that limit.
                case 4: row[x >> 1] |= static_cast<std::uint8_t>(Nearest(f.colors, v) << ((x & 1) ? 0 : 4)); break;
                case 8: row[x] = static_cast<std::uint8_t>(Nearest(f.colors, v)); break;
                case 16: {
                    std::uint32_t w = (((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31);
                    row[x * 2] = static_cast<std::uint8_t>(w);
                    row[x * 2 + 1] = static_cast<std::uint8_t>(w >> 8);
                    break;
                }
                case 24:
                    row[x * 3] = static_cast<std::uint8_t>(v);
                    row[x * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
                    row[x * 3 + 2] = static_cast<std::uint8_t>(v >> 16);
                    break;
                case 32: std::memcpy(row + x * 4, &v, 4); break;
                default: break;
            }
        }
    }
}

// Rows are copied one at a time because the bitmap's stride need not equal its width, whereas
// Image rows are contiguous. Every row is marked valid.
Image ImageOfBitmap(const Bitmap& bm) {
    Image img;
    img.width = bm.width;
    img.height = bm.height;
    img.mono = bm.bpp == 1;
    img.pixels.resize(static_cast<size_t>(bm.width) * bm.height);
    img.valid.assign(static_cast<size_t>(bm.height), 1);
    for (int y = 0; y < bm.height; ++y)
        std::memcpy(&img.pixels[static_cast<size_t>(y) * bm.width], bm.bits + static_cast<std::ptrdiff_t>(y) * bm.stride,
                    static_cast<size_t>(bm.width) * 4);
    return img;
}

// Type and storage are set up before InsertObject is called, so the object is complete when it is
// registered.
std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bpp) {
    auto bm = std::make_shared<Bitmap>();
    bm->type = OBJ_BITMAP;
    bm->Allocate(w, h, bpp);
    InsertObject(bm);
    return bm;
}

}  // namespace platform::gdi
