// Bitmaps, DIB transfers and the block transfers with ternary raster
// operations. Monochrome sources take the destination's text colour for 0
// bits and its background colour for 1 bits; colour sources become white on
// a monochrome destination where they match the source's background colour.
#include "gdi/dib.h"
#include "gdi/printdc.h"
#include "gdi/objects.h"
#include "gdi/raster.h"

#include <cstdlib>
#include <cstring>

namespace platform::gdi {

namespace {

// Limit per side for bitmaps made here. 32768 x 32768 is 2^30 pixels, so a bitmap that passes
// SizeOk can still exceed kMaxArea when its whole area has to be copied as a source.
constexpr int kMaxSide = 32768;
// Source areas are copied before a transfer; larger ones are refused
// rather than allocated.
constexpr long long kMaxArea = 1LL << 26;

// Takes 64-bit extents so that the product of two int sides cannot overflow. Empty areas pass,
// negative ones do not; 8192 x 8192 is exactly the limit and is accepted.
bool AreaOk(long long w, long long h) { return w >= 0 && h >= 0 && w * h <= kMaxArea; }

// Unlike AreaOk this rejects zero. The creation functions that hand out the stock bitmap for a
// zero side must therefore test for zero before calling it.
bool SizeOk(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// Source pixels of a DC, with where they come from.
bool SourceImageRect(Dc& src, const RECT& want, Image& out, POINT& at) {
    // `want` is in surface coordinates of the source canvas and must already be normalized (left
    // <= right, top <= bottom), because AreaOk refuses negative extents.
    Canvas c;
    if (!MakeSourceCanvas(src, c)) return false;
    RECT r = want;
    if (!AreaOk(static_cast<long long>(r.right) - r.left, static_cast<long long>(r.bottom) - r.top)) return false;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    // Everything starts as invalid and only positions inside the canvas are filled in. A source
    // rectangle may hang over any edge: the missing pixels stay invalid, and Transfer leaves the
    // destination alone there.
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    out.valid.assign(static_cast<size_t>(out.width) * out.height, 0);  // per pixel here
    // Carried along because Transfer needs the source depth to decide whether bits become text and
    // background colours or colours become bits.
    out.mono = c.mono;
    for (int y = 0; y < out.height; ++y) {
        int sy = r.top + y;
        if (sy < 0 || sy >= c.height) continue;
        for (int x = 0; x < out.width; ++x) {
            int sx = r.left + x;
            if (sx < 0 || sx >= c.width) continue;
            out.pixels[static_cast<size_t>(y) * out.width + x] = c.Row(sy)[sx];
            out.valid[static_cast<size_t>(y) * out.width + x] = 1;
        }
    }
    at = POINT{r.left, r.top};
    return true;
}

}  // namespace

// The common block transfer. `src` (may be null) holds the source area
// in its own pixels, `srcValid` per pixel; `srcBk` is the source DC's
// background pixel for colour-to-monochrome conversion.
struct BlitSource {
    // Borrowed, not owned: the image has to outlive the Transfer call. It may stay null only when
    // no raster operation in use reads the source.
    const Image* image = nullptr;
    // Tells how Image::valid is indexed: by pixel (y * width + x) when true, by row (y) when
    // false. A wrong setting reads the wrong entries.
    bool perPixelValid = true;
    std::uint32_t srcBk = 0xFFFFFF;
    // DIB pixels have no source DC and so no background colour to match against. On a monochrome
    // destination they are reduced with MonoOf instead of being compared with srcBk.
    bool fromDib = false;
};

// Maps the destination rectangle to the surface, then walks its visible pixels, fetches the
// matching source, pattern and mask values, and combines them with what is already there through
// Rop3. Destination arguments are logical coordinates; source arguments are pixels within
// src.image, where a negative ws or hs means the area extends left or up from xs, ys. It returns
// false only when an operation needs a source and none was given; an empty rectangle or a
// destination without a canvas counts as success.
TV_INTERNAL bool Transfer(Dc& dst, int xd, int yd, int wd, int hd, const BlitSource& src, int xs, int ys, int ws,
                          int hs, DWORD rop, const Image* mask = nullptr, int xm = 0, int ym = 0) {
    if (dst.printer) {
        // On a page the mask is not applied: the foreground operation draws.
        PrintTransfer(dst, xd, yd, wd, hd, src.image, src.perPixelValid, src.fromDib, xs, ys, ws, hs, rop);
        return true;
    }
    Canvas c;
    if (!MakeCanvas(dst, c)) return true;
    // Bits 16 to 23 of the rop hold the ternary code used where the mask is 1, bits 24 to 31 the
    // one used where it is 0. Without a mask both are the same, so the source and pattern checks
    // below cover each case.
    unsigned fore = (rop >> 16) & 0xFF;
    unsigned back = mask ? (rop >> 24) & 0xFF : fore;
    bool needSource = RopUsesSource(fore) || RopUsesSource(back);
    bool needPattern = RopUsesPattern(fore) || RopUsesPattern(back);
    if (needSource && !src.image) return false;
    // Destination rectangle in surface coordinates; mirroring through signs.
    POINT a = ToSurface(dst, c, xd, yd), z = ToSurface(dst, c, xd + wd, yd + hd);
    // A flip on one side mirrors the image, flips on both cancel out. If the destination runs
    // right to left and ws is negative too, the pixels are copied unmirrored.
    bool mirrorX = (z.x < a.x) != (ws < 0), mirrorY = (z.y < a.y) != (hs < 0);
    // From here on the destination is a normalized rectangle; its direction survives only in
    // mirrorX and mirrorY.
    int dx0 = std::min(a.x, z.x), dy0 = std::min(a.y, z.y);
    int dw = std::abs(z.x - a.x), dh = std::abs(z.y - a.y);
    if (dw == 0 || dh == 0) return true;
    int sw = std::abs(ws), sh = std::abs(hs);
    // Normalizes the source the same way: xs = 6 with ws = -6 covers columns 0 to 5, so sx0 is 0.
    int sx0 = ws < 0 ? xs + ws : xs, sy0 = hs < 0 ? ys + hs : ys;
    BrushInk ink = needPattern ? MakeBrushInk(dst, c, dst.s.brush.get()) : BrushInk{};
    // A null brush still has to supply a pattern operand for the raster operation, so it counts as
    // solid 0 here instead of suppressing the drawing.
    if (needPattern && ink.null) {
        ink.null = false;
        ink.solid = true;
        ink.color = 0;
    }
    std::uint32_t textPixel = DevicePixel(dst, dst.s.textColor), bkPixel = DevicePixel(dst, dst.s.bkColor);
    int mode = dst.s.stretchMode;
    // Reads one source pixel. `ok` comes back false outside the image or where the pixel is marked
    // invalid; the returned 0 is then no colour and must not be used.
    auto sourceAt = [&](int x, int y, bool& ok) -> std::uint32_t {
        ok = false;
        if (!src.image) return 0;
        int ix = x;
        if (ix < 0 || ix >= src.image->width || y < 0 || y >= src.image->height) return 0;
        size_t i = static_cast<size_t>(y) * src.image->width + ix;
        if (src.perPixelValid ? !src.image->valid[i] : !src.image->valid[static_cast<size_t>(y)]) return 0;
        ok = true;
        return src.image->pixels[i];
    };
    // Source coordinates of destination column/row k (nearest, with the
    // extent of source pixels it covers when shrinking).
    auto range = [](int k, int d, int s, bool mirror, int& lo, int& hi) {
        // Mirroring only reverses the destination index; the scaling stays the same. The 64-bit
        // product keeps large extents from overflowing. Shrinking 8 source pixels to 4, k = 1
        // gives lo = 2, hi = 4; mirrored, k = 0 becomes kk = 3 and covers 6 to 7.
        int kk = mirror ? d - 1 - k : k;
        lo = static_cast<int>(static_cast<long long>(kk) * s / d);
        hi = static_cast<int>(static_cast<long long>(kk + 1) * s / d);
        // When enlarging, the rounded range can be empty: with s = 4 and d = 8, k = 2 gives lo = 1
        // and hi = 1. It is widened so each destination pixel has at least one source pixel.
        if (hi <= lo) hi = lo + 1;
    };
    // Shrinking on either axis is enough to merge pixels; on the other axis the range then simply
    // holds a single pixel.
    bool shrinking = sw > dw || sh > dh;
    // Only rows that can be visible are visited.
    int yFirst = std::max(0, static_cast<int>(c.clipBox.top) - dy0);
    // y stays relative to the top of the whole rectangle, not of the clipped part, so clipping
    // does not shift the scaling. With dy0 = -1000 and a clip top of 0 the loop starts at y =
    // 1000.
    int yEnd = std::min(dh, static_cast<int>(c.clipBox.bottom) - dy0);
    for (int y = yFirst; y < yEnd; ++y) {
        int py = dy0 + y;
        int ylo = 0, yhi = 1;
        if (needSource) range(y, dh, sh, mirrorY, ylo, yhi);
        ForSpan(c, py, dx0, dx0 + dw, [&](std::uint32_t* row, int x0, int x1) {
            for (int px = x0; px < x1; ++px) {
                // Spans arrive in surface columns, and x turns them back into an offset in the
                // full rectangle. `row` is indexed with px, not with x.
                int x = px - dx0;
                std::uint32_t s = 0;
                if (needSource) {
                    int xlo, xhi;
                    range(x, dw, sw, mirrorX, xlo, xhi);
                    bool ok = false;
                    if (shrinking && (mode == BLACKONWHITE || mode == WHITEONBLACK)) {
                        bool any = false;
                        // Start values that leave the first pixel unchanged: all ones for AND,
                        // zero for OR. BLACKONWHITE lets dark pixels win, WHITEONBLACK light ones,
                        // so thin lines survive shrinking.
                        std::uint32_t acc = mode == BLACKONWHITE ? 0xFFFFFF : 0;
                        for (int yy = ylo; yy < yhi; ++yy)
                            for (int xx = xlo; xx < xhi; ++xx) {
                                bool here = false;
                                std::uint32_t v = sourceAt(sx0 + xx, sy0 + yy, here);
                                if (!here) continue;
                                any = true;
                                acc = mode == BLACKONWHITE ? (acc & v) : (acc | v);
                            }
                        // One readable pixel in the block is enough; unreadable ones do not
                        // influence the merged value.
                        ok = any;
                        s = acc;
                    } else {
                        // The other modes, and transfers that do not shrink, take the first pixel
                        // of the range, with no averaging.
                        s = sourceAt(sx0 + xlo, sy0 + ylo, ok);
                    }
                    // Without a source value the destination pixel is skipped altogether, so even
                    // the pattern part of the operation is not applied.
                    if (!ok) continue;
                    // Conversion comes after merging, so a shrunken monochrome source is combined
                    // as bits and coloured afterwards. Where both sides have the same kind of
                    // pixels the value passes through unchanged.
                    if (src.image->mono && !c.mono)
                        s = s ? bkPixel : textPixel;
                    else if (!src.image->mono && c.mono)
                        s = src.fromDib ? MonoOf(s) : (s == src.srcBk ? 0xFFFFFF : 0);
                }
                unsigned code = fore;
                if (mask) {
                    // The mask is addressed by destination pixel offset and is not scaled.
                    // Positions beyond its edges count as 0 bits and so get the background
                    // operation.
                    int mx = xm + x, my = ym + y;
                    bool bit = false;
                    if (mx >= 0 && mx < mask->width && my >= 0 && my < mask->height)
                        bit = mask->pixels[static_cast<size_t>(my) * mask->width + mx] != 0;
                    code = bit ? fore : back;
                }
                // The pattern is looked up by surface position, not by offset in the rectangle.
                std::uint32_t p = needPattern ? ink.At(px, py) : 0;
                row[px] = Rop3(code, p, s, row[px]);
            }
        });
    }
    return true;
}

namespace {

// Shared path of BitBlt, StretchBlt and PatBlt. It copies the source area into an Image first and
// then lets Transfer draw from that copy.
BOOL Blt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop) {
    Guard g(GdiLock());
    auto dst = LookupDc(hdcDest);
    if (!dst) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    unsigned code = (rop >> 16) & 0xFF;
    BlitSource source;
    Image image;
    // hdcSrc is looked at only if the operation reads a source, which lets PatBlt pass null.
    if (RopUsesSource(code)) {
        auto src = LookupDc(hdcSrc);
        if (!src) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The source area is copied first, so overlapping transfers within
        // one bitmap read what was there before.
        POINT sa = ToDevice(src->s, xs, ys), sz = ToDevice(src->s, xs + ws, ys + hs);
        Canvas sc;
        if (!MakeSourceCanvas(*src, sc)) return FALSE;
        // Both corners are converted, not a corner plus an extent, so scaling or a flipped axis in
        // the source DC's mapping is taken into account.
        sa.x += sc.origin.x;
        sa.y += sc.origin.y;
        sz.x += sc.origin.x;
        sz.y += sc.origin.y;
        RECT want{std::min(sa.x, sz.x), std::min(sa.y, sz.y), std::max(sa.x, sz.x), std::max(sa.y, sz.y)};
        POINT at;
        if (!SourceImageRect(*src, want, image, at)) return FALSE;
        source.image = &image;
        source.srcBk = DevicePixel(*src, src->s.bkColor);
        // `want` lost the direction when it was normalized; the signs put it back. Corners x = 10
        // and x = 4 give want 4 to 10, sws = -6 and bx = 6, so Transfer reads columns 0 to 5 of
        // the copy, mirrored.
        int sws = (sz.x < sa.x) ? -(want.right - want.left) : (want.right - want.left);
        int shs = (sz.y < sa.y) ? -(want.bottom - want.top) : (want.bottom - want.top);
        int bx = sws < 0 ? -sws : 0, by = shs < 0 ? -shs : 0;
        return Transfer(*dst, xd, yd, wd, hd, source, bx, by, sws, shs, rop) ? TRUE : FALSE;
    }
    return Transfer(*dst, xd, yd, wd, hd, source, 0, 0, wd, hd, rop) ? TRUE : FALSE;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
    // A zero side is not an error: the caller gets the shared stock bitmap, whatever planes and
    // bpp say.
    if (w == 0 || h == 0) return static_cast<HBITMAP>(StockMonoBitmap()->handle);
    if (!SizeOk(w, h) || planes != 1 || bpp > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Guard g(GdiLock());
    // Only two depths are stored: 1 stays 1, and the other accepted values become 32.
    auto bm = NewBitmap(w, h, bpp == 1 ? 1 : 32);
    // The huge byte count means "all rows", since SetBitmapBits stops at the bitmap's height;
    // `bits` must cover the whole bitmap. The call takes GdiLock again while it is held here, so
    // the lock has to stay re-entrant.
    if (bits) SetBitmapBits(static_cast<HBITMAP>(bm->handle), 0x7FFFFFFF, bits);
    return static_cast<HBITMAP>(bm->handle);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return nullptr;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Tested after the DC lookup, so a bad DC fails even for a zero size.
    if (w == 0 || h == 0) return static_cast<HBITMAP>(StockMonoBitmap()->handle);
    if (!SizeOk(w, h)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A memory DC makes bitmaps like the one it holds: a fresh memory DC
    // holds a monochrome bitmap, so it makes monochrome ones.
    bool mono = dc->memory && dc->s.bitmap && dc->s.bitmap->bpp == 1;
    auto bm = NewBitmap(w, h, mono ? 1 : 32);
    return static_cast<HBITMAP>(bm->handle);
}

HBITMAP CreateDiscardableBitmap(HDC hdc, int w, int h) { return CreateCompatibleBitmap(hdc, w, h); }

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bitsOut, HANDLE section, DWORD) {
    Guard g(GdiLock());
    // Cleared before any check, so the caller sees null after a failure.
    if (bitsOut) *bitsOut = nullptr;
    auto dc = hdc ? LookupDc(hdc) : nullptr;
    DibFormat f;
    if (section || !ParseDibFormat(bmi, SIZE_MAX, usage, dc.get(), f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Sections are 32 bits per pixel: the drawing code works on their memory
    // directly. Other depths are built as 32-bit pixels the caller cannot map.
    if (f.bpp != 32 || (f.compression == BI_BITFIELDS &&
                        (f.masks[0] != 0xFF0000 || f.masks[1] != 0xFF00 || f.masks[2] != 0xFF))) {
        // Anything but 32 bits per pixel is refused, and so are bit fields other than red, green
        // and blue in 0xFF0000, 0xFF00 and 0xFF: the memory is shared with the caller and cannot
        // be converted on the way.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = std::make_shared<Bitmap>();
    bm->type = OBJ_BITMAP;
    bm->width = f.width;
    bm->height = f.height;
    bm->bpp = 32;
    bm->dibSection = true;
    std::memcpy(&bm->dibHeader, bmi, sizeof(BITMAPINFOHEADER));
    bm->dibHeader.biSizeImage = static_cast<DWORD>(f.imageSize);
    // The trailing parentheses zero the memory, so a new section starts out black. The bitmap
    // object owns it, and the caller's pointer is good only as long as the bitmap keeps it.
    bm->dibMemory.reset(new std::uint8_t[f.imageSize]());
    auto* base = reinterpret_cast<std::uint32_t*>(bm->dibMemory.get());
    if (f.topDown) {
        bm->bits = base;
        bm->stride = f.width;
    } else {
        // Bottom-up memory begins with the lowest row, so `bits` points at the last row in memory
        // and the stride is negative. With width 5 and height 3, bits is base + 10 and each step
        // down the picture goes back 5 pixels.
        bm->bits = base + static_cast<std::ptrdiff_t>(f.height - 1) * f.width;
        bm->stride = -f.width;
    }
    InsertObject(bm);
    // The caller gets the start of the memory, which for a bottom-up section is the bottom row and
    // not where `bits` points.
    if (bitsOut) *bitsOut = bm->dibMemory.get();
    return static_cast<HBITMAP>(bm->handle);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* h, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
    Guard g(GdiLock());
    if (!h) return nullptr;
    int w = 0, ht = 0;
    // The older core header has its own layout with 16-bit sizes, so it must be recognized by
    // biSize before any width or height is read.
    if (h->biSize == sizeof(BITMAPCOREHEADER)) {
        auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(h);
        w = core->bcWidth;
        ht = core->bcHeight;
    } else {
        w = h->biWidth;
        // A negative height only marks top-down row order; the bitmap itself needs the absolute
        // value.
        ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    }
    auto dc = hdc ? LookupDc(hdc) : nullptr;
    // The result is compatible with the DC (colour for a window or display DC).
    bool mono = dc && dc->memory && dc->s.bitmap && dc->s.bitmap->bpp == 1;
    if (!SizeOk(w, ht)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = NewBitmap(w, ht, mono ? 1 : 32);
    // `h` sets the size of the bitmap, while `bmi` describes the layout of `bits`. Pixels are
    // loaded only if CBM_INIT is set and both pointers are given.
    if ((init & CBM_INIT) && bits && bmi)
        SetDIBits(hdc, static_cast<HBITMAP>(bm->handle), 0, static_cast<UINT>(ht), bits, bmi, usage);
    return static_cast<HBITMAP>(bm->handle);
}

// Takes whole rows only, top row first, and returns the bytes used. A monochrome bitmap 10 wide
// has 2-byte rows, so cb = 5 fills 2 rows and returns 4.
LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pv) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    if (!bm || !pv) return 0;
    const auto* p = static_cast<const std::uint8_t*>(pv);
    if (bm->bpp == 1) {
        // Device rows of monochrome bitmaps are padded to 16 bits; 1 is white.
        size_t stride = ((static_cast<size_t>(bm->width) + 15) / 16) * 2;
        size_t rows = std::min<size_t>(bm->height, cb / stride);
        for (size_t y = 0; y < rows; ++y)
            for (int x = 0; x < bm->width; ++x)
                bm->Row(static_cast<int>(y))[x] = ((p[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
        return static_cast<LONG>(rows * stride);
    }
    size_t stride = static_cast<size_t>(bm->width) * 4;
    size_t rows = std::min<size_t>(bm->height, cb / stride);
    for (size_t y = 0; y < rows; ++y)
        for (int x = 0; x < bm->width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, p + y * stride + x * 4, 4);
            // The top byte is dropped so that stored pixels are plain 24-bit colours; comparisons
            // such as the one with srcBk in Transfer rely on equal colours having equal values.
            bm->Row(static_cast<int>(y))[x] = v & 0xFFFFFF;
        }
    return static_cast<LONG>(rows * stride);
}

LONG GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID pv) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    // A negative cb has to be turned away here, because converted to size_t below it would become
    // a huge count.
    if (!bm || cb < 0) return 0;
    size_t stride = bm->bpp == 1 ? ((static_cast<size_t>(bm->width) + 15) / 16) * 2 : static_cast<size_t>(bm->width) * 4;
    // A null buffer asks for the size: the result is the bytes needed for the whole bitmap.
    if (!pv) return static_cast<LONG>(stride * bm->height);
    auto* p = static_cast<std::uint8_t*>(pv);
    size_t rows = std::min<size_t>(bm->height, static_cast<size_t>(cb) / stride);
    for (size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = p + y * stride;
        // Needed for monochrome rows: set bits are ORed in, and the padding bits at the end are
        // never written otherwise.
        std::memset(row, 0, stride);
        for (int x = 0; x < bm->width; ++x) {
            std::uint32_t v = bm->Row(static_cast<int>(y))[x];
            if (bm->bpp == 1) {
                if (v) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            } else {
                std::memcpy(row + x * 4, &v, 4);
            }
        }
    }
    return static_cast<LONG>(rows * stride);
}

BOOL GetBitmapDimensionEx(HBITMAP hbm, LPSIZE size) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    if (!bm || !size) return FALSE;
    *size = bm->dimension;
    return TRUE;
}

BOOL SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE old) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    if (!bm) return FALSE;
    if (old) *old = bm->dimension;
    // Only the stored dimension changes. The pixel width and height stay as they are, so this does
    // not resize the bitmap.
    bm->dimension = SIZE{w, h};
    return TRUE;
}

// Decodes the given scan lines into an Image, then copies the part that overlaps the bitmap. The
// result is the number of rows written, 0 on failure.
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    auto dc = hdc ? LookupDc(hdc) : nullptr;
    DibFormat f;
    if (!bm || !bits || !ParseDibFormat(bmi, SIZE_MAX, usage, dc.get(), f)) return 0;
    Image img;
    if (!DecodeDib(f, bits, f.stride * lines, static_cast<int>(start), static_cast<int>(lines), img)) return 0;
    int done = 0;
    for (int y = 0; y < img.height && y < bm->height; ++y) {
        // Here `valid` has one entry per row. Rows without decoded data keep their old pixels and
        // are not counted.
        if (!img.valid[static_cast<size_t>(y)]) continue;
        ++done;
        for (int x = 0; x < img.width && x < bm->width; ++x) {
            std::uint32_t v = img.pixels[static_cast<size_t>(y) * img.width + x];
            bm->Row(y)[x] = bm->bpp == 1 ? MonoOf(v) : v;
        }
    }
    return done;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    (void)hdc;
    if (!bm || !bmi) return 0;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    // A zero bit count makes this a query: the header is filled from the bitmap, no pixels or
    // colours are written, and the height is returned.
    if (h.biBitCount == 0) {
        // Only the description is asked for.
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((bm->width * bm->bpp + 31) / 32) * 4 * bm->height);
        return bm->height;
    }
    if (h.biWidth == 0) h.biWidth = bm->width;
    if (h.biHeight == 0) h.biHeight = bm->height;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    DibFormat f;
    f.width = h.biWidth;
    f.topDown = h.biHeight < 0;
    f.height = f.topDown ? -h.biHeight : h.biHeight;
    f.bpp = bpp;
    if (f.width != bm->width || f.height != bm->height) {
        f.width = bm->width;
        f.height = bm->height;
    }
    // DIB rows are padded to 4 bytes. A 24-bit row of 3 pixels has 72 bits: (72 + 31) / 32 = 3
    // words, so 12 bytes.
    f.stride = ((static_cast<size_t>(f.width) * bpp + 31) / 32) * 4;
    f.imageSize = f.stride * f.height;
    h.biSizeImage = static_cast<DWORD>(f.imageSize);
    h.biCompression = BI_RGB;
    if (bpp <= 8) {
        f.colors = bm->bpp == 1 ? DefaultColorTable(1) : DefaultColorTable(bpp);
        if (usage == DIB_RGB_COLORS) {
            for (size_t i = 0; i < f.colors.size(); ++i) {
                std::uint32_t v = f.colors[i];
                // Table colours have blue in the lowest byte, which matches the field order of
                // RGBQUAD. The caller's BITMAPINFO must have room for the full table behind the
                // header.
                bmi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                                            static_cast<BYTE>(v >> 16), 0};
            }
        }
        h.biClrUsed = 0;
    }
    // With no buffer the call still fills in the header and colour table, and returns the height.
    if (!bits) return static_cast<int>(f.height);
    // Must come before the subtraction below, which is unsigned and would wrap for a start past
    // the last row.
    if (start >= static_cast<UINT>(f.height)) return 0;
    UINT count = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    // The rows are gathered through Row() into one block, top row first, because a bottom-up
    // section runs backwards in memory and cannot be passed on as one forward array.
    std::vector<std::uint32_t> rows(static_cast<size_t>(bm->width) * bm->height);
    for (int y = 0; y < bm->height; ++y)
        std::memcpy(&rows[static_cast<size_t>(y) * bm->width], bm->Row(y), static_cast<size_t>(bm->width) * 4);
    EncodeDib(f, rows.data(), bm->width, static_cast<int>(start), static_cast<int>(count), bits);
    return static_cast<int>(count);
}

// Bitmaps are stored with 1 or 32 bits per pixel and have no colour table of their own, so both
// functions report 0 entries.
UINT GetDIBColorTable(HDC, UINT, UINT, RGBQUAD*) { return 0; }
UINT SetDIBColorTable(HDC, UINT, UINT, const RGBQUAD*) { return 0; }

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // Equal extents do not guarantee a 1:1 copy: each DC applies its own mapping, so Transfer may
    // still scale or mirror.
    return Blt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop) {
    return Blt(hdcDest, xd, yd, wd, hd, hdcSrc, xs, ys, ws, hs, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    unsigned code = (rop >> 16) & 0xFF;
    // Refused up front, since there is no source DC to pass on.
    if (RopUsesSource(code)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Blt(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

BOOL MaskBlt(HDC hdcDest, int xd, int yd, int w, int h, HDC hdcSrc, int xs, int ys, HBITMAP hbmMask, int xm, int ym,
             DWORD rop) {
    Guard g(GdiLock());
    // Without a mask this is a plain BitBlt with the foreground operation; the background code in
    // the top byte is cut off.
    if (!hbmMask) return BitBlt(hdcDest, xd, yd, w, h, hdcSrc, xs, ys, rop & 0x00FFFFFF);
    auto mask = LookupBitmap(hbmMask);
    auto dst = LookupDc(hdcDest);
    if (!mask || mask->bpp != 1 || !dst) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Image maskImage = ImageOfBitmap(*mask);
    BlitSource source;
    Image image;
    auto src = hdcSrc ? LookupDc(hdcSrc) : nullptr;
    // A missing source DC is no error yet. Transfer fails later only if the foreground or
    // background operation reads the source.
    if (src) {
        POINT sa = ToDevice(src->s, xs, ys);
        Canvas sc;
        if (!MakeSourceCanvas(*src, sc)) return FALSE;
        RECT want{sa.x + sc.origin.x, sa.y + sc.origin.y, sa.x + sc.origin.x + w, sa.y + sc.origin.y + h};
        POINT at;
        if (!SourceImageRect(*src, want, image, at)) return FALSE;
        source.image = &image;
        source.srcBk = DevicePixel(*src, src->s.bkColor);
    }
    return Transfer(*dst, xd, yd, w, h, source, 0, 0, w, h, rop, &maskImage, xm, ym) ? TRUE : FALSE;
}

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    DibFormat f;
    if (!dc || !bits || !ParseDibFormat(bmi, SIZE_MAX, usage, dc.get(), f)) return 0;
    Image img;
    if (!DecodeDib(f, bits, f.imageSize, 0, f.height, img)) return 0;
    // Source y counts from the bottom of a bottom-up DIB.
    int top = f.topDown ? ys : f.height - ys - hs;
    if (hs < 0) top = f.topDown ? ys + hs : f.height - ys;
    BlitSource source;
    source.image = &img;
    source.perPixelValid = false;
    source.fromDib = true;
    int sx = ws < 0 ? xs + ws : xs;
    if (!AreaOk(std::abs(static_cast<long long>(ws)), std::abs(static_cast<long long>(hs)))) return 0;
    Image sub;
    sub.width = std::abs(ws);
    sub.height = std::abs(hs);
    sub.pixels.assign(static_cast<size_t>(sub.width) * sub.height, 0);
    sub.valid.assign(static_cast<size_t>(sub.width) * sub.height, 0);
    for (int y = 0; y < sub.height; ++y) {
        int iy = top + y;
        // Rows and columns outside the DIB stay invalid in `sub`, so a source rectangle that
        // reaches past the image draws only the part that exists.
        if (iy < 0 || iy >= img.height || !img.valid[static_cast<size_t>(iy)]) continue;
        for (int x = 0; x < sub.width; ++x) {
            int ix = sx + x;
            if (ix < 0 || ix >= img.width) continue;
            sub.pixels[static_cast<size_t>(y) * sub.width + x] = img.pixels[static_cast<size_t>(iy) * img.width + ix];
            sub.valid[static_cast<size_t>(y) * sub.width + x] = 1;
        }
    }
    source.image = &sub;
    source.perPixelValid = true;
    int sws = ws, shs = hs;
    // Coordinates are now relative to `sub`, which holds just the requested area. For a negative
    // extent the start is the far edge, so that start plus extent comes to 0 in Transfer.
    if (!Transfer(*dc, xd, yd, wd, hd, source, sws < 0 ? sub.width : 0, shs < 0 ? sub.height : 0, sws, shs, rop))
        return 0;
    return std::abs(hs);
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    DibFormat f;
    if (!dc || !bits || !ParseDibFormat(bmi, SIZE_MAX, usage, dc.get(), f)) return 0;
    Image img;
    // Only the band of `lines` rows from startScan is in the buffer, and its size is computed from
    // that. An image can thus be drawn in several calls, with rows outside the band left invalid
    // and untouched.
    if (!DecodeDib(f, bits, f.stride * lines, static_cast<int>(startScan), static_cast<int>(lines), img)) return 0;
    if (!AreaOk(w, h)) return 0;
    int top = f.topDown ? ys : f.height - ys - static_cast<int>(h);
    Image sub;
    sub.width = static_cast<int>(w);
    sub.height = static_cast<int>(h);
    sub.pixels.assign(static_cast<size_t>(w) * h, 0);
    sub.valid.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < sub.height; ++y) {
        int iy = top + y;
        if (iy < 0 || iy >= img.height || !img.valid[static_cast<size_t>(iy)]) continue;
        for (int x = 0; x < sub.width; ++x) {
            int ix = xs + x;
            if (ix < 0 || ix >= img.width) continue;
            sub.pixels[static_cast<size_t>(y) * sub.width + x] = img.pixels[static_cast<size_t>(iy) * img.width + ix];
            sub.valid[static_cast<size_t>(y) * sub.width + x] = 1;
        }
    }
    BlitSource source;
    source.image = &sub;
    source.fromDib = true;
    Transfer(*dc, xd, yd, sub.width, sub.height, source, 0, 0, sub.width, sub.height, SRCCOPY);
    // The Transfer result can be ignored: it fails only for a missing source image, and one is set
    // here. The count returned is the scan lines passed in, not the rows drawn.
    return static_cast<int>(lines);
}
