// Pen and brush objects.
#include "gdi/dib.h"
#include "gdi/objects.h"

#include <cstring>

using namespace platform::gdi;

namespace {

// Checks the arguments of the pen and brush calls and funnels them into NewPen or NewBrush, which
// fill in one object and enter it in the handle table. Pixels that a brush needs are first copied
// or decoded into a Bitmap of its own. CreateBrushIndirect only picks among the other brush calls
// by lbStyle, so their checks hold for it too.
HPEN NewPen(UINT style, int width, COLORREF color) {
    if ((style & PS_STYLE_MASK) > PS_ALTERNATE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<Pen>();
    pen->type = OBJ_PEN;
    pen->style = style;
    // Zero and negative widths become 1, so drawing code can count on a width of at least one.
    pen->width = width < 1 ? 1 : width;
    pen->color = color;
    return static_cast<HPEN>(InsertObject(pen));
}

HBRUSH NewBrush(UINT style, COLORREF color, int hatch, std::shared_ptr<Bitmap> pattern) {
    auto brush = std::make_shared<Brush>();
    brush->type = OBJ_BRUSH;
    brush->style = style;
    brush->color = color;
    brush->hatch = hatch;
    brush->pattern = std::move(pattern);
    return static_cast<HBRUSH>(InsertObject(brush));
}

// Pattern brushes keep their own copy, so the bitmap may be deleted after.
std::shared_ptr<Bitmap> CopyOf(const Bitmap& bm) {
    auto copy = std::make_shared<Bitmap>();
    copy->type = OBJ_BITMAP;
    copy->Allocate(bm.width, bm.height, bm.bpp);
    // Rows are copied one at a time because the source stride may be negative or wider than the
    // picture. A pixel takes four bytes at either depth, monochrome included.
    for (int y = 0; y < bm.height; ++y)
        std::memcpy(copy->Row(y), bm.bits + static_cast<std::ptrdiff_t>(y) * bm.stride, static_cast<size_t>(bm.width) * 4);
    return copy;
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) { return NewPen(static_cast<UINT>(style), width, color); }

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return nullptr;
    return NewPen(lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD, const DWORD*) {
    if (!lb) return nullptr;
    // A null brush makes the pen invisible, whatever style and width were asked for.
    if (lb->lbStyle == BS_NULL) return NewPen(PS_NULL, 1, 0);
    // The mask drops the pen type, cap and join bits, so only the line style reaches NewPen.
    return NewPen(style & PS_STYLE_MASK, static_cast<int>(width), lb->lbColor);
}

HBRUSH CreateSolidBrush(COLORREF color) { return NewBrush(BS_SOLID, color, 0, nullptr); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewBrush(BS_HATCHED, color, hatch, nullptr);
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(hbm);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The lock is still held while the pixels are copied, so drawing under the same lock can't
    // change the bitmap midway.
    return NewBrush(BS_PATTERN, 0, 0, CopyOf(*bm));
}

HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT usage) {
    Guard g(GdiLock());
    DibFormat f;
    if (!ParseDibFormat(packed, SIZE_MAX, usage, nullptr, f)) return nullptr;
    Image img;
    if (!DecodeDib(f, static_cast<const std::uint8_t*>(packed) + f.headerSize, f.imageSize, 0, f.height, img))
        return nullptr;
    auto bm = std::make_shared<Bitmap>();
    bm->type = OBJ_BITMAP;
    bm->Allocate(img.width, img.height, 32);
    // One block copy is enough only while the rows of bm lie top-down without gaps, with a stride
    // equal to the width.
    std::memcpy(bm->bits, img.pixels.data(), img.pixels.size() * 4);
    return NewBrush(BS_DIBPATTERNPT, 0, 0, bm);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    // lbStyle decides what lbHatch holds: a hatch number, a bitmap handle or a pointer to a packed
    // DIB. For the DIB case lbColor carries the usage value instead of a colour.
    switch (lb->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(lb->lbColor);
        // This hands out the shared stock brush; no new object is made.
        case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
        case BS_DIBPATTERNPT:
            return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), static_cast<UINT>(lb->lbColor));
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}
