// Icons: a mask (AND) and a colour (XOR) image, drawn mask first.
#include "gdi/dib.h"
#include "gdi/objects.h"

#include <platform/internal/gdi_support.h>

#if __has_include(<platform/module.h>)
#include <platform/module.h>
// Set only where the module header exists. Without it LoadIconImage can't search resources and
// returns null for a non-null instance, while the standard icons still work.
#define TV_GDI_HAS_MODULES 1
#endif

#include <cstring>

using namespace platform::gdi;

namespace {

constexpr int kIconSize = 32;

std::shared_ptr<Icon> Get(HICON h) { return Lookup<Icon>(h, kObjIcon); }

// Deep copy that shares no pixels with the source. Rows go one at a time through Row() because the
// source may have another stride than the tightly packed copy. A row is width * 4 bytes even at 1
// bit, since Allocate stores a 32-bit word per pixel. Null gives null, which keeps a missing
// colour image missing.
std::shared_ptr<Bitmap> Copy(const std::shared_ptr<Bitmap>& bm) {
    if (!bm) return nullptr;
    auto c = std::make_shared<Bitmap>();
    c->type = OBJ_BITMAP;
    c->Allocate(bm->width, bm->height, bm->bpp);
    for (int y = 0; y < bm->height; ++y) std::memcpy(c->Row(y), bm->Row(y), static_cast<size_t>(bm->width) * 4);
    return c;
}

// Keeps the bitmaps it is given without copying them, so a caller holding somebody else's bitmap
// must pass a Copy. Returns null when the handle table is full.
HICON NewIcon(std::shared_ptr<Bitmap> mask, std::shared_ptr<Bitmap> color, bool isIcon, POINT hotspot) {
    auto icon = std::make_shared<Icon>();
    icon->type = kObjIcon;
    icon->mask = std::move(mask);
    icon->color = std::move(color);
    icon->isIcon = isIcon;
    icon->hotspot = hotspot;
    return static_cast<HICON>(InsertObject(icon));
}

// The system's standard icons, drawn once: a coloured disc with a mark.
HICON StandardIcon(int id) {
    static HICON cache[6] = {};
    // Ids 32512 to 32517 map to slots 0 to 5; any other id gives null.
    int slot = id - 32512;
    if (slot < 0 || slot > 5) return nullptr;
    if (cache[slot]) return cache[slot];
    static constexpr COLORREF kColors[6] = {RGB(0, 0, 128), RGB(192, 0, 0), RGB(0, 0, 192),
                                            RGB(224, 192, 0), RGB(0, 0, 192), RGB(0, 128, 0)};
    auto color = std::make_shared<Bitmap>();
    color->type = OBJ_BITMAP;
    color->Allocate(kIconSize, kIconSize, 32);
    auto mask = std::make_shared<Bitmap>();
    mask->type = OBJ_BITMAP;
    mask->Allocate(kIconSize, kIconSize, 1);
    std::uint32_t fill = ToPixel(kColors[slot]);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            // Doubled coordinates keep pixel centres integral: dx runs over the odd numbers -31 to
            // 31. The radius 30 means 15 pixels, so at y = 15 pixel x = 0 (dx = -31) is outside
            // and x = 1 (dx = -29) is inside.
            int dx = 2 * x + 1 - kIconSize, dy = 2 * y + 1 - kIconSize;
            bool inside = dx * dx + dy * dy <= (kIconSize - 2) * (kIconSize - 2);
            // An exclamation mark in columns 14 to 17: the bar covers rows 7 to 16, rows 17 and 18
            // are the gap, and the dot covers rows 19 to 21.
            bool mark = std::abs(dx) <= 3 && dy > -18 && dy < 12 && !(dy > 2 && dy < 6);
            // Outside the disc the mask is white and the colour 0, so AND followed by XOR leaves
            // the destination as it was. Inside, the mask's 0 clears the pixel and XOR then writes
            // the colour.
            mask->Row(y)[x] = inside ? 0 : 0xFFFFFF;
            color->Row(y)[x] = inside ? (mark ? 0xFFFFFF : fill) : 0;
        }
    cache[slot] = NewIcon(mask, color, true, POINT{kIconSize / 2, kIconSize / 2});
    // The flag makes DestroyIconImage report success without removing the icon; otherwise the
    // cached handle would go stale.
    if (auto icon = Get(cache[slot])) icon->stock = true;
    return cache[slot];
}

}  // namespace

HICON CreateIconIndirect(PICONINFO info) {
    Guard g(GdiLock());
    if (!info) return nullptr;
    auto mask = LookupBitmap(info->hbmMask);
    if (!mask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto color = info->hbmColor ? LookupBitmap(info->hbmColor) : nullptr;
    // The icon gets its own copies, so the caller still owns both bitmaps and may change or delete
    // them afterwards.
    return NewIcon(Copy(mask), Copy(color), info->fIcon != 0,
                   POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)});
}

BOOL GetIconInfo(HICON h, PICONINFO info) {
    Guard g(GdiLock());
    auto icon = Get(h);
    if (!icon || !info) return FALSE;
    // Hands out a new bitmap with its own handle on every call, which the caller has to delete. An
    // icon without a colour image yields a null handle.
    auto register_ = [](const std::shared_ptr<Bitmap>& bm) -> HBITMAP {
        if (!bm) return nullptr;
        auto c = Copy(bm);
        return static_cast<HBITMAP>(InsertObject(c));
    };
    info->fIcon = icon->isIcon;
    info->xHotspot = static_cast<DWORD>(icon->hotspot.x);
    info->yHotspot = static_cast<DWORD>(icon->hotspot.y);
    info->hbmMask = register_(icon->mask);
    info->hbmColor = register_(icon->color);
    return TRUE;
}

// Icon handles with pixels. The window manager's LoadIcon and DestroyIcon
// hand out and accept name-only handles; these are the drawing side.
TV_INTERNAL BOOL platform::gdi::DestroyIconImage(HICON h) {
    Guard g(GdiLock());
    auto icon = Get(h);
    if (!icon) return FALSE;
    if (icon->stock) return TRUE;
    return RemoveObject(h) ? TRUE : FALSE;
}

HICON CopyIcon(HICON h) {
    Guard g(GdiLock());
    auto icon = Get(h);
    if (!icon) return nullptr;
    // The stock flag isn't carried over, so a copy of a standard icon can really be destroyed.
    return NewIcon(Copy(icon->mask), Copy(icon->color), icon->isIcon, icon->hotspot);
}

HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL isIcon, DWORD, int, int, UINT) {
    Guard g(GdiLock());
    // A cursor image has 4 bytes of hotspot before its header, hence the larger minimum. The
    // version, wanted size and flags are ignored: the icon keeps the size stored in the image.
    if (!bits || size < sizeof(BITMAPINFOHEADER) + (isIcon ? 0 : 4)) return nullptr;
    POINT hotspot{kIconSize / 2, kIconSize / 2};
    if (!isIcon) {
        WORD hx, hy;
        std::memcpy(&hx, bits, 2);
        std::memcpy(&hy, bits + 2, 2);
        hotspot = POINT{hx, hy};
        bits += 4;
        size -= 4;
    }
    // An icon image is a DIB of twice the height: the colour image, then
    // the 1-bit mask below it.
    BITMAPINFOHEADER h;
    std::memcpy(&h, bits, sizeof h);
    // The height counts both halves, so it must be positive and even: a 32 x 32 icon says 64.
    if (h.biSize != sizeof h || h.biHeight <= 0 || (h.biHeight & 1) || h.biWidth <= 0 || h.biWidth > 1024) return nullptr;
    DibFormat f;
    if (!ParseDibFormat(bits, size, DIB_RGB_COLORS, nullptr, f)) return nullptr;
    int w = f.width, hh = f.height / 2;
    // Rows are padded to 4 bytes. For width 20 at 24 bits, 480 bits give 60 bytes, and the mask's
    // 20 bits give 4.
    size_t colorStride = ((static_cast<size_t>(w) * f.bpp + 31) / 32) * 4;
    size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    size_t need = f.headerSize + colorStride * hh + maskStride * hh;
    // Both halves must lie within the buffer before either is decoded, as the mask's address is
    // computed from the colour half's size.
    if (size < need) return nullptr;
    DibFormat cf = f;
    cf.height = hh;
    cf.imageSize = colorStride * hh;
    Image color;
    if (!DecodeDib(cf, bits + f.headerSize, colorStride * hh, 0, hh, color)) return nullptr;
    // The mask has no header of its own, so its format is built by hand: same width and height, 1
    // bit, default two-colour table.
    DibFormat mf;
    mf.width = w;
    mf.height = hh;
    mf.bpp = 1;
    mf.colors = DefaultColorTable(1);
    mf.stride = maskStride;
    mf.imageSize = maskStride * hh;
    Image mask;
    if (!DecodeDib(mf, bits + f.headerSize + colorStride * hh, maskStride * hh, 0, hh, mask)) return nullptr;
    auto cb = std::make_shared<Bitmap>();
    cb->type = OBJ_BITMAP;
    cb->Allocate(w, hh, 32);
    // One block copy is enough because Allocate packs rows without gaps; it relies on the decoder
    // yielding w * hh pixels.
    std::memcpy(cb->bits, color.pixels.data(), color.pixels.size() * 4);
    auto mb = std::make_shared<Bitmap>();
    mb->type = OBJ_BITMAP;
    mb->Allocate(w, hh, 1);
    std::memcpy(mb->bits, mask.pixels.data(), mask.pixels.size() * 4);
    return NewIcon(mb, cb, isIcon != 0, hotspot);
}

HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL isIcon, DWORD version) {
    return CreateIconFromResourceEx(bits, size, isIcon, version, 0, 0, 0);
}

TV_INTERNAL HICON platform::gdi::LoadIconImage(HINSTANCE instance, LPCSTR name) {
    // Without an instance only the numbered standard icons exist; a string name finds nothing.
    if (!instance) {
        if (!IS_INTRESOURCE(name)) return nullptr;
        return StandardIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    }
#ifdef TV_GDI_HAS_MODULES
    auto module = reinterpret_cast<HMODULE>(instance);
    HRSRC group = FindResourceA(module, name, MAKEINTRESOURCE(14));
    if (!group) return nullptr;
    HGLOBAL gdata = LoadResource(module, group);
    const BYTE* dir = gdata ? static_cast<const BYTE*>(LockResource(gdata)) : nullptr;
    DWORD gsize = SizeofResource(module, group);
    if (!dir || gsize < 6) return nullptr;
    // GRPICONDIR: reserved, type, count; then 14-byte entries ending in the RT_ICON id.
    WORD count;
    std::memcpy(&count, dir + 4, 2);
    int best = -1, bestScore = 1 << 30;
    WORD bestId = 0;
    // The bound on gsize stops at the last complete entry if the count claims more: with 34 bytes
    // and a count of 3, two entries are read.
    for (int i = 0; i < count && 6 + (i + 1) * 14 <= static_cast<int>(gsize); ++i) {
        const BYTE* e = dir + 6 + i * 14;
        // The width is a single byte, in which 0 stands for 256.
        int w = e[0] ? e[0] : 256;
        WORD bits;
        std::memcpy(&bits, e + 6, 2);
        // Lowest score wins. A pixel of width difference costs 64, so depth decides only between
        // similar widths: 32 wide at 8 bits scores -8, 32 wide at 32 bits -32, 48 wide at 32 bits
        // 992. On a tie the earlier entry stays.
        int score = std::abs(w - kIconSize) * 64 - bits;
        if (score < bestScore) {
            bestScore = score;
            best = i;
            std::memcpy(&bestId, e + 12, 2);
        }
    }
    if (best < 0) return nullptr;
    HRSRC res = FindResourceA(module, MAKEINTRESOURCE(bestId), MAKEINTRESOURCE(3));
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    BYTE* image = data ? static_cast<BYTE*>(LockResource(data)) : nullptr;
    if (!image) return nullptr;
    return CreateIconFromResourceEx(image, SizeofResource(module, res), TRUE, 0x30000, 0, 0, 0);
#else
    return nullptr;
#endif
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON h, int cx, int cy, UINT, HBRUSH background, UINT flags) {
    Guard g(GdiLock());
    // The window manager's handles of the standard icons carry their id.
    auto value = reinterpret_cast<std::uintptr_t>(h);
    // The low 16 bits are the id: 0x00C37F00 is 32512, slot 0. These values lie below the object
    // table's handle range, so they can't collide with a real icon handle.
    if ((value & 0xFFFF0000u) == 0x00C30000u) h = StandardIcon(static_cast<int>(value & 0xFFFF));
    auto icon = Get(h);
    if (!icon || !icon->mask) return FALSE;
    if (!flags) flags = DI_NORMAL;
    // Without a colour image the mask bitmap holds two stacked images, AND above XOR, so a 32 x 64
    // mask draws as 32 x 32.
    int w = icon->mask->width, hh = icon->color ? icon->mask->height : icon->mask->height / 2;
    if (cx <= 0 || (flags & DI_DEFAULTSIZE)) cx = w;
    if (cy <= 0 || (flags & DI_DEFAULTSIZE)) cy = hh;
    if (background) {
        RECT r{x, y, x + cx, y + cy};
        FillRect(hdc, &r, background);
    }
    HDC mem = CreateCompatibleDC(hdc);
    // SelectObject works on handles, and an icon's images get one only here, when first drawn.
    HGDIOBJ old = SelectObject(mem, icon->mask->handle ? icon->mask->handle : InsertObject(icon->mask));
    // A monochrome source is painted in the DC's text and background colours. Black and white make
    // the mask's bits act as all-clear and all-set in the raster operations; the caller's colours
    // are put back below.
    COLORREF text = SetTextColor(hdc, RGB(0, 0, 0)), bk = SetBkColor(hdc, RGB(255, 255, 255));
    if (flags & DI_MASK) StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, hh, SRCAND);
    // XOR relies on the mask pass having cleared the opaque pixels. With DI_IMAGE alone nothing
    // was cleared, so the image is copied over the destination instead.
    if (flags & DI_IMAGE) {
        if (icon->color) {
            SelectObject(mem, icon->color->handle ? icon->color->handle : InsertObject(icon->color));
            StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, hh, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
        } else {
            StretchBlt(hdc, x, y, cx, cy, mem, 0, hh, w, hh, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
        }
    }
    SetTextColor(hdc, text);
    SetBkColor(hdc, bk);
    // Deselects the icon's image, since SelectObject refuses a bitmap whose selection count is
    // still above zero in another DC.
    SelectObject(mem, old);
    DeleteDC(mem);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON h) { return DrawIconEx(hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }
