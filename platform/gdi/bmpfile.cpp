// BMP files, packed DIBs and bitmap loading from files and resources.
#include <platform/internal/gdi_support.h>

#include "gdi/dib.h"
#include "gdi/objects.h"
#include "kernel/hostpath.h"

#if __has_include(<platform/module.h>)
#include <platform/module.h>
#define TV_GDI_HAS_MODULES 1
#endif

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::gdi {

namespace {

// Turns BMP files, packed DIBs and bitmap resources into 32-bit GDI bitmaps, and writes bitmaps
// back out as BMP files. The readers parse a header into a DibFormat, check that the bits are all
// present, decode into an Image and copy its pixels into a new bitmap. LoadImageA chooses between
// the file path (ReadBmpFile) and the resource path (LoadBitmapA), then stretches the result if a
// size was asked for. Bitmap objects are looked up and created under GdiLock.
constexpr size_t kMaxFile = 256u << 20;

bool ReadAll(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast to size_t would turn it
    // into a huge number.
    if (size < 0 || static_cast<size_t>(size) > kMaxFile) return false;
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in);
}

bool DecodePacked(const std::uint8_t* data, size_t size, Image& img) {
    DibFormat f;
    if (!ParseDibFormat(data, size, DIB_RGB_COLORS, nullptr, f)) return false;
    // The bits must all be there before anything is allocated for them.
    if (f.headerSize > size || size - f.headerSize < f.imageSize) return false;
    return DecodeDib(f, data + f.headerSize, size - f.headerSize, 0, f.height, img);
}

// Callers hold GdiLock. The copy relies on the bitmap storing its rows at four bytes per pixel
// with no padding, just as Image does.
HBITMAP BitmapOf(const Image& img) {
    auto bm = NewBitmap(img.width, img.height, 32);
    std::memcpy(bm->bits, img.pixels.data(), img.pixels.size() * 4);
    return static_cast<HBITMAP>(bm->handle);
}

}  // namespace

bool BitmapPixels(HBITMAP bitmap, Pixels& out) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(bitmap);
    if (!bm) return false;
    Image img = ImageOfBitmap(*bm);
    out.width = img.width;
    out.height = img.height;
    out.data = std::move(img.pixels);
    return true;
}

HBITMAP BitmapFromPackedDib(const void* data, size_t size) {
    Guard g(GdiLock());
    Image img;
    if (!data || !DecodePacked(static_cast<const std::uint8_t*>(data), size, img)) return nullptr;
    return BitmapOf(img);
}

bool DecodeBmp(const std::vector<std::uint8_t>& bytes, Pixels& out) {
    // 14 bytes of file header plus 12 for the smallest DIB header make 26, so the signature bytes
    // and the copy into fh stay in bounds.
    if (bytes.size() < sizeof(BITMAPFILEHEADER) + 12 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, bytes.data(), sizeof fh);
    const std::uint8_t* dib = bytes.data() + sizeof fh;
    size_t dibSize = bytes.size() - sizeof fh;
    DibFormat f;
    if (!ParseDibFormat(dib, dibSize, DIB_RGB_COLORS, nullptr, f)) return false;
    // The bits start at bfOffBits when it is sensible, else right after the table.
    size_t offset = f.headerSize + sizeof fh;
    // With a 40-byte header and no colour table, offset starts at 14 + 40 = 54. A bfOffBits of 0,
    // or one past the end of the file, leaves it at 54; a value of 70 in a longer file skips the
    // gap.
    if (fh.bfOffBits >= offset && fh.bfOffBits < bytes.size()) offset = fh.bfOffBits;
    if (offset > bytes.size() || bytes.size() - offset < f.imageSize) return false;
    Image img;
    if (!DecodeDib(f, bytes.data() + offset, bytes.size() - offset, 0, f.height, img)) return false;
    out.width = img.width;
    out.height = img.height;
    out.data = std::move(img.pixels);
    return true;
}

HBITMAP ReadBmpFile(const std::string& hostPath) {
    std::vector<std::uint8_t> bytes;
    Pixels px;
    if (!ReadAll(hostPath, bytes) || !DecodeBmp(bytes, px)) return nullptr;
    // Reading and decoding are done by now, so the lock is not held during disk access.
    Guard g(GdiLock());
    auto bm = NewBitmap(px.width, px.height, 32);
    std::memcpy(bm->bits, px.data.data(), px.data.size() * 4);
    return static_cast<HBITMAP>(bm->handle);
}

bool WriteBmpFile(HBITMAP bitmap, const std::string& hostPath) {
    Guard g(GdiLock());
    auto bm = LookupBitmap(bitmap);
    if (!bm) return false;
    DibFormat f;
    f.width = bm->width;
    f.height = bm->height;
    // Monochrome bitmaps stay at 1 bit with a colour table; other depths are written as 24-bit,
    // which needs no table.
    f.bpp = bm->bpp == 1 ? 1 : 24;
    if (f.bpp == 1) f.colors = DefaultColorTable(1);
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    f.stride = ((static_cast<size_t>(f.width) * f.bpp + 31) / 32) * 4;
    f.imageSize = f.stride * f.height;
    size_t table = f.colors.size() * 4;
    BITMAPFILEHEADER fh{};
    // Stored little-endian, this puts the bytes 'B' and 'M' first, which DecodeBmp looks for.
    fh.bfType = 0x4D42;
    fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof(BITMAPINFOHEADER) + table);
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + f.imageSize);
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = f.width;
    ih.biHeight = f.height;
    ih.biPlanes = 1;
    ih.biBitCount = static_cast<WORD>(f.bpp);
    ih.biSizeImage = static_cast<DWORD>(f.imageSize);
    // 3780 pixels per metre is 96 dpi.
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3780;
    ih.biClrUsed = static_cast<DWORD>(f.colors.size());
    std::vector<std::uint8_t> out(fh.bfSize);
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &ih, sizeof ih);
    for (size_t i = 0; i < f.colors.size(); ++i) std::memcpy(out.data() + sizeof fh + sizeof ih + i * 4, &f.colors[i], 4);
    std::vector<std::uint32_t> rows(static_cast<size_t>(bm->width) * bm->height);
    // Row(y) is read at four bytes per pixel even for a 1-bit bitmap; EncodeDib does the reduction
    // to f.bpp.
    for (int y = 0; y < bm->height; ++y)
        std::memcpy(&rows[static_cast<size_t>(y) * bm->width], bm->Row(y), static_cast<size_t>(bm->width) * 4);
    EncodeDib(f, rows.data(), bm->width, 0, f.height, out.data() + fh.bfOffBits);
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace platform::gdi

using namespace platform::gdi;

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
#ifdef TV_GDI_HAS_MODULES
    // Type 2 is RT_BITMAP. Such a resource is a packed DIB without a BITMAPFILEHEADER, hence
    // BitmapFromPackedDib and not DecodeBmp.
    HRSRC res = FindResourceA(reinterpret_cast<HMODULE>(instance), name, MAKEINTRESOURCE(2));
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(reinterpret_cast<HMODULE>(instance), res);
    const void* bits = data ? LockResource(data) : nullptr;
    DWORD size = SizeofResource(reinterpret_cast<HMODULE>(instance), res);
    if (!bits) return nullptr;
    HBITMAP bm = BitmapFromPackedDib(bits, size);
    if (!bm) SetLastError(ERROR_INVALID_DATA);
    return bm;
#else
    (void)instance;
    (void)name;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
#endif
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type == IMAGE_ICON) return LoadIconImage(instance, name);
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bm = nullptr;
    if (flags & LR_LOADFROMFILE) {
        // An integer resource id is not a pointer to text and must not reach HostPath.
        if (!name || IS_INTRESOURCE(name)) return nullptr;
        bm = ReadBmpFile(platform::kernel::HostPath(name));
        if (!bm) SetLastError(ERROR_FILE_NOT_FOUND);
    } else {
        bm = LoadBitmapA(instance, name);
    }
    if (bm && (cx > 0 || cy > 0)) {
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        // A dimension that is zero or negative keeps the bitmap's own: a 32x16 bitmap with cx 64
        // and cy 0 becomes 64x16.
        int w = cx > 0 ? cx : info.bmWidth, h = cy > 0 ? cy : info.bmHeight;
        HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
        // A bitmap compatible with a fresh memory DC would be monochrome under GDI rules, so a
        // display DC supplies the colour format.
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP sized = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        HGDIOBJ o1 = SelectObject(src, bm), o2 = SelectObject(dst, sized);
        SetStretchBltMode(dst, COLORONCOLOR);
        StretchBlt(dst, 0, 0, w, h, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        // Both bitmaps are deselected before the DCs go, so that bm can be deleted and sized is
        // handed to the caller unselected.
        SelectObject(src, o1);
        SelectObject(dst, o2);
        DeleteDC(src);
        DeleteDC(dst);
        DeleteObject(bm);
        bm = sized;
    }
    return bm;
}
