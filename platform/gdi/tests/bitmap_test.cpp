/*
 * Checks monochrome bitmaps, blits, raster operations, stretching and DIB transfers on images
 * small enough to work out expected pixels by hand. A typical test selects a source bitmap into a
 * memory DC, blits it to the fixture's dc and reads pixels back with GetPixel. Clean-up order
 * matters: the old object is selected back first, because GDI does not delete a bitmap or brush
 * that a DC still holds.
 */
#include "gdi_fixture.h"

#include <cstring>
#include <vector>

using BitmapTest = GdiTest;

namespace {

// A 1-bpp device bitmap from rows of '#' (0 bits) and '.' (1 bits).
HBITMAP MonoBitmap(const std::vector<std::string>& rows) {
    // The first row sets the width, so rows must not be empty and no later row may be shorter.
    int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    // Rows are rounded up to 16-bit words, as CreateBitmap expects: 4 pixels take 2 bytes, 17 take
    // 4.
    int stride = ((w + 15) / 16) * 2;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * h, 0);
    // The leftmost pixel is the high bit of its byte: ".##." sets 0x80 and 0x10, giving 0x90.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '.')
                bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, bits.data());
}

}  // namespace

TEST_F(BitmapTest, MonochromeRowsAreWordAligned) {
    // 10 pixels wide: two bytes per row.
    BYTE bits[] = {0xFF, 0xC0, 0x00, 0x00, 0x80, 0x40};
    HBITMAP bm = CreateBitmap(10, 3, 1, 1, bits);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 9, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mem, 0, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 9, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 8, 2), RGB(0, 0, 0));
    BYTE back[6] = {};
    // Three rows of 2 bytes; the comparison also covers the six padding bits per row, which are
    // zero in the input.
    EXPECT_EQ(GetBitmapBits(bm, sizeof back, back), 6);
    EXPECT_EQ(std::memcmp(back, bits, 6), 0);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

TEST_F(BitmapTest, StretchBltOfMonochromeUsesTextColourForZeroAndBackgroundForOne) {
    Make(8, 4);
    HBITMAP strip = MonoBitmap({"#..#", ".##."});
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, strip);
    // A monochrome source takes its colours from the destination DC, so they are set on dc and not
    // on mem.
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    // Each source pixel becomes a 2x2 block, so (3, 3) reads source (1, 1), a '#', and is red.
    // Four '#' make 16 red pixels.
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 8, 4, mem, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
    EXPECT_EQ(Count(RGB(255, 0, 0)), 16);
    EXPECT_EQ(Count(RGB(0, 0, 255)), 16);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(strip);
}

TEST_F(BitmapTest, ColourToMonochromeMatchesTheSourceBackground) {
    Make(4, 1);
    SetPixel(dc, 0, 0, RGB(10, 20, 30));
    SetPixel(dc, 1, 0, RGB(0, 0, 0));
    // The source DC's background colour decides which pixels become 1 bits; a pixel that differs
    // from it turns black, however light it is.
    SetBkColor(dc, RGB(10, 20, 30));
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, mono);
    BitBlt(mem, 0, 0, 4, 1, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mem, 2, 0), RGB(0, 0, 0));  // white is not the background here
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(mono);
}

TEST_F(BitmapTest, RasterOpB8074APaintsThePatternThroughAMask) {
    // The mask's 0 bits take the brush, its 1 bits keep the destination.
    Make(4, 2);
    RECT all{0, 0, 4, 2};
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    HBRUSH grey = CreateSolidBrush(RGB(50, 60, 70));
    FillRect(dc, &all, grey);
    HBITMAP mask = MonoBitmap({"#.#.", "..##"});
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, mask);
    HGDIOBJ oldBrush = SelectObject(dc, green);
    // Black and white expand the mask to all-zero or all-one channels, so the operation picks
    // brush or destination for whole pixels instead of mixing their bits.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // The index byte 0xB8 is 10111000 in binary: where the source bit is 0 the result is the
    // pattern, where it is 1 the destination.
    ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 2, mem, 0, 0, 0x00B8074A));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(50, 60, 70));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(50, 60, 70));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(50, 60, 70));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 128, 0));
    SelectObject(dc, oldBrush);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(mask);
    DeleteObject(green);
    DeleteObject(grey);
}

TEST_F(BitmapTest, EveryTernaryRopFollowsItsTruthTable) {
    // Pattern, source and destination chosen so that each of the 8 bit
    // combinations appears in one channel bit: P=0xF0, S=0xCC, D=0xAA in blue.
    Make(1, 1);
    HDC src = CreateCompatibleDC(dc);
    // Made compatible with dc, because a fresh memory DC holds a monochrome bitmap and would yield
    // another one, losing the blue value.
    HBITMAP sbm = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ oldSrc = SelectObject(src, sbm);
    SetPixel(src, 0, 0, RGB(0, 0, 0xCC));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0xF0));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    for (unsigned rop = 0; rop < 256; ++rop) {
        // The previous pass overwrote the destination, so D is restored before each operation.
        SetPixel(dc, 0, 0, RGB(0, 0, 0xAA));
        BitBlt(dc, 0, 0, 1, 1, src, 0, 0, rop << 16);
        // Bit i of blue sees the P, S, D combination numbered i, so the result equals the index
        // itself. For 0x88, S AND D, 0xCC & 0xAA is 0x88.
        EXPECT_EQ(GetBValue(GetPixel(dc, 0, 0)), rop) << "rop " << rop;
    }
    SelectObject(dc, oldBrush);
    SelectObject(src, oldSrc);
    DeleteObject(brush);
    DeleteObject(sbm);
    DeleteDC(src);
}

TEST_F(BitmapTest, OverlappingBitBltWithinOneBitmap) {
    Make(6, 1);
    for (int x = 0; x < 6; ++x) SetPixel(dc, x, 0, RGB(x, 0, 0));
    // Source and destination share pixels 1 to 4. A plain left-to-right copy would smear pixel 0
    // across the row, leaving 0 everywhere instead of x - 1.
    BitBlt(dc, 1, 0, 5, 1, dc, 0, 0, SRCCOPY);
    for (int x = 1; x < 6; ++x) EXPECT_EQ(GetRValue(GetPixel(dc, x, 0)), x - 1);
}

TEST_F(BitmapTest, DibSectionBitsAreTheBitmap) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 3;
    bmi.bmiHeader.biHeight = 2;  // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The section owns the memory that bits points to, so the pointer is good only until
    // DeleteObject.
    HBITMAP section = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, section);
    // A 32-bit DIB pixel is 0x00RRGGBB, the reverse of COLORREF's byte order. With 3 pixels per
    // row, index 3 starts the second row in memory.
    SetPixel(mem, 0, 0, RGB(1, 2, 3));
    // Row 0 on screen is the last row in memory.
    EXPECT_EQ(static_cast<DWORD*>(bits)[3], 0x00010203u);
    static_cast<DWORD*>(bits)[0] = 0x00FF0000;
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
}

TEST_F(BitmapTest, StretchDibitsOfAnEightBitBandAndGetDibitsBack) {
    Make(4, 2);
    // BITMAPINFO declares room for one colour only, so this layout puts a second palette entry
    // directly behind the header.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 2;
    info.h.biHeight = -1;  // top-down
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 2;
    info.colors[0] = RGBQUAD{0, 0, 255, 0};  // red
    info.colors[1] = RGBQUAD{255, 0, 0, 0};  // blue
    // DIB rows are padded to 4 bytes, so two 8-bit pixels are followed by two unused bytes.
    BYTE pixels[4] = {0, 1, 0, 0};
    // The return value counts source scan lines, hence 1 although two destination rows are
    // painted.
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 2, 1, pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              1);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 0, 255));

    BITMAPINFO out{};
    out.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a zero biBitCount, GetDIBits only fills in the header.
    ASSERT_NE(GetDIBits(dc, bitmap, 0, 0, nullptr, &out, DIB_RGB_COLORS), 0);
    EXPECT_EQ(out.bmiHeader.biWidth, 4);
    EXPECT_EQ(out.bmiHeader.biHeight, 2);
    out.bmiHeader.biBitCount = 32;
    out.bmiHeader.biHeight = -2;
    DWORD rows[8] = {};
    SelectObject(dc, oldBitmap);  // GetDIBits reads a bitmap not selected anywhere
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, 2, rows, &out, DIB_RGB_COLORS), 2);
    // Selecting the bitmap again keeps oldBitmap paired with dc, as it was before the read.
    oldBitmap = SelectObject(dc, bitmap);
    EXPECT_EQ(rows[0], 0x00FF0000u);
    EXPECT_EQ(rows[3], 0x000000FFu);
}

TEST_F(BitmapTest, BadDibHeadersAreRefused) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = -5;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // The width is made valid again so that the bit depth is the only reason left to refuse.
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biBitCount = 7;
    BYTE data[16] = {};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, data, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_F(BitmapTest, HugeTransfersAreRefusedNotAllocated) {
    HDC mem = CreateCompatibleDC(dc);
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 10, 10, mem, 0, 0, 1 << 30, 1 << 30, SRCCOPY));
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    DWORD bits[4] = {};
    // The header describes 2x2 pixels, while the source rectangle claims 2^60, a count that
    // overflows 32-bit arithmetic.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 1 << 30, 1 << 30, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
    DeleteDC(mem);
}

TEST_F(BitmapTest, ShrinkingFollowsTheStretchMode) {
    Make(1, 1);
    HBITMAP strip = MonoBitmap({".#.."});
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, strip);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    struct Case {
        int mode;
        COLORREF expected;
    };
    // The source bits are 1, 0, 1, 1. BLACKONWHITE ANDs them to 0, WHITEONBLACK ORs them to 1, and
    // COLORONCOLOR drops pixels without combining them, here keeping a white one.
    const Case cases[] = {{BLACKONWHITE, RGB(0, 0, 0)}, {WHITEONBLACK, RGB(255, 255, 255)},
                          {COLORONCOLOR, RGB(255, 255, 255)}};
    for (const Case& c : cases) {
        SetStretchBltMode(dc, c.mode);
        StretchBlt(dc, 0, 0, 1, 1, mem, 0, 0, 4, 1, SRCCOPY);
        EXPECT_EQ(GetPixel(dc, 0, 0), c.expected) << c.mode;
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(strip);
}
