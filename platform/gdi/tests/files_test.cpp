/*
 * Checks writing, reading and decoding of image files, and bitmaps and icons loaded from
 * resources. The BMP round trip goes from an HBITMAP through a file in the sandbox directory and
 * back into Pixels, which holds 0xRRGGBB values row by row from the top. The decoder test works on
 * byte vectors without a file, and the icon tests draw onto dc and read single pixels back.
 */
#include "gdi_fixture.h"

#include <platform/internal/gdi_support.h>
#include <platform/module.h>
#include <tvtest/sandbox.h>

#include "kernel/hostpath.h"

using platform::gdi::Pixels;
using FileTest = GdiTest;

TEST_F(FileTest, BmpRoundTripInColourAndMonochrome) {
    Make(5, 3);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 4, 2, RGB(1, 2, 3));
    std::string path = tvtest::SandboxDir() + "/colour.bmp";
    // The bitmap is taken out of dc while it is written, then selected again so that oldBitmap
    // still pairs with dc.
    SelectObject(dc, oldBitmap);
    ASSERT_TRUE(platform::gdi::WriteBmpFile(bitmap, path));
    oldBitmap = SelectObject(dc, bitmap);
    // LoadImage wants a Windows path, while WriteBmpFile takes the host path of the same file.
    // Zero sizes keep the dimensions stored in the file.
    HBITMAP back = static_cast<HBITMAP>(LoadImage(nullptr, platform::kernel::WindowsPath(path).c_str(),
                                                  IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(back, nullptr);
    Pixels px;
    ASSERT_TRUE(platform::gdi::BitmapPixels(back, px));
    EXPECT_EQ(px.width, 5);
    EXPECT_EQ(px.data[0], 0xFF0000u);
    // Row 2 of a 5-pixel-wide image starts at 10, so (4, 2) is entry 14.
    EXPECT_EQ(px.data[2 * 5 + 4], 0x010203u);
    EXPECT_EQ(px.data[1], 0xFFFFFFu);
    DeleteObject(back);

    // Each 3-pixel row fills one 16-bit word: 0xA0 starts with bits 1, 0, 1 and 0x40 with 0, 1, 0.
    BYTE bits[] = {0xA0, 0x00, 0x40, 0x00};
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, bits);
    std::string monoPath = tvtest::SandboxDir() + "/mono.bmp";
    ASSERT_TRUE(platform::gdi::WriteBmpFile(mono, monoPath));
    std::string file = tvtest::ReadHostFile(monoPath);
    ASSERT_GT(file.size(), 30u);
    // Offset 28 is the 14-byte file header plus 14 bytes of info header; a 1 here shows that the
    // image was not widened to colour.
    EXPECT_EQ(static_cast<unsigned char>(file[28]), 1);  // biBitCount
    HBITMAP monoBack = platform::gdi::ReadBmpFile(monoPath);
    ASSERT_TRUE(platform::gdi::BitmapPixels(monoBack, px));
    EXPECT_EQ(px.data[0], 0xFFFFFFu);
    EXPECT_EQ(px.data[1], 0u);
    EXPECT_EQ(px.data[4], 0xFFFFFFu);
    DeleteObject(mono);
    DeleteObject(monoBack);
}

TEST(BmpFile, CoreHeaderAndDamagedFiles) {
    // 2x1, 12-byte header, 1 bpp with a two-entry RGBTRIPLE table.
    std::vector<std::uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,  // file header
                                      12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,            // core header
                                      0, 0, 255, 0, 255, 0,                           // red, green
                                      0x40, 0, 0, 0};                                 // pixels 0 1
    Pixels px;
    ASSERT_TRUE(platform::gdi::DecodeBmp(core, px));
    // Table entries are stored blue, green, red. The top bits of 0x40 are 0 and 1, so the pixels
    // use entries 0 and 1.
    EXPECT_EQ(px.data[0], 0xFF0000u);
    EXPECT_EQ(px.data[1], 0x00FF00u);
    // Every truncation and a few wild headers are refused, never read past the end.
    for (size_t n = 0; n < core.size(); ++n) {
        // The lengths run from 0 to 35 of 36 bytes, so even losing the last padding byte of the
        // pixel row must be refused.
        std::vector<std::uint8_t> cut(core.begin(), core.begin() + static_cast<long>(n));
        EXPECT_FALSE(platform::gdi::DecodeBmp(cut, px)) << n;
    }
    std::vector<std::uint8_t> wild = core;
    // Bytes 18 and 19 are the low and high byte of the 16-bit width; at 1 bpp such a row would
    // need 8192 bytes.
    wild[18] = 0xFF;
    wild[19] = 0xFF;  // width 65535 with 4 bytes of pixels
    EXPECT_FALSE(platform::gdi::DecodeBmp(wild, px));
    wild = core;
    wild[24] = 7;  // 7 bits per pixel
    EXPECT_FALSE(platform::gdi::DecodeBmp(wild, px));
}

TEST(PngFile, WritesAPng) {
    Pixels px;
    px.width = 2;
    px.height = 2;
    px.data = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::string path = tvtest::SandboxDir() + "/out.png";
    ASSERT_TRUE(platform::gdi::WritePng(px, path));
    std::string data = tvtest::ReadHostFile(path);
    // The PNG signature is 8 bytes long with the letters at 1 to 3, so a longer file holds more
    // than the signature.
    ASSERT_GT(data.size(), 8u);
    EXPECT_EQ(data.substr(1, 3), "PNG");
    // 3x2 needs six entries and data has four, so the writer has to compare the size with the
    // dimensions.
    px.width = 3;  // more pixels claimed than given
    EXPECT_FALSE(platform::gdi::WritePng(px, path));
}

TEST_F(FileTest, LoadBitmapFromTheProgramsResources) {
    HBITMAP bm = LoadBitmap(GetModuleHandle(nullptr), "SAMPLE_BITMAP");
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    // An unknown resource name gives a null handle.
    EXPECT_EQ(LoadBitmap(GetModuleHandle(nullptr), "NO_SUCH_BITMAP"), nullptr);
}

TEST_F(FileTest, IconsFromResourcesDrawThroughTheirMask) {
    Make(6, 6);
    HICON icon = platform::gdi::LoadIconImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(7));
    ASSERT_NE(icon, nullptr);
    RECT all{0, 0, 6, 6};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // The blue fill makes pixels the icon leaves alone distinguishable from those it paints.
    FillRect(dc, &all, blue);
    // Drawn at (1, 1), the 4x4 icon covers 1 to 4 on both axes, so (4, 4) is its last pixel.
    ASSERT_TRUE(DrawIcon(dc, 1, 1, icon));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));  // transparent corner
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));  // outside the 4x4 icon
    ICONINFO info{};
    // GetIconInfo hands out new bitmaps that the caller must delete, apart from destroying the
    // icon itself.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObject(info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(platform::gdi::DestroyIconImage(icon));
    DeleteObject(blue);
}

TEST_F(FileTest, StandardIconsDraw) {
    Make(40, 40);
    HICON app = LoadIcon(nullptr, IDI_APPLICATION);  // the window manager's handle
    // Drawn at (4, 4), a 32-pixel icon has its centre at 4 + 16 = 20 on both axes.
    ASSERT_TRUE(DrawIcon(dc, 4, 4, app));
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));  // the mark in the middle
    EXPECT_EQ(GetPixel(dc, 12, 20), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));
}
