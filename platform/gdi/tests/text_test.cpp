/*
 * Checks font selection, text measurement, text drawing and the registration of font files. Most
 * expected numbers rest on one cell: PointFont turns 10 points at 96 dpi into a 13-pixel em, whose
 * fixed-pitch cell is 8 pixels wide and 15 high, so widths are multiples of 8 and line heights
 * multiples of 15. The tests that register a font file write it under DriveC first, add it by its
 * C: path, and remove it at the end so that later tests do not see it.
 */
#include "gdi_fixture.h"

#include <tvtest/sandbox.h>

#include <cstring>
#include <fstream>
#include <sstream>

using TextTest = GdiTest;

// Adding half the divisor rounds to the nearest pixel for sizes that are not negative: 10 * 96 +
// 36 = 996, and 996 / 72 gives 13.
int MulDivPoints(int points, int dpi) { return (points * dpi + 36) / 72; }

namespace {

HFONT PointFont(HDC dc, const char* face, int points, int weight = FW_NORMAL) {
    // A negative height asks for the em height; a positive one would mean the whole cell,
    // including internal leading.
    int height = -MulDivPoints(points, GetDeviceCaps(dc, LOGPIXELSY));
    return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face);
}

}  // namespace

TEST_F(TextTest, CourierNewTenPointHasAFixedCell) {
    HFONT font = PointFont(dc, "Courier New", 10);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // 13-pixel em (10 points at 96 dpi) of a face with the classic
    // monospace metrics: 8 wide, ascent 11 plus descent 4.
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(tm.tmMaxCharWidth, 8);
    EXPECT_EQ(tm.tmHeight, 15);
    EXPECT_EQ(tm.tmAscent, 11);
    // The flag reads backwards: TMPF_FIXED_PITCH is set for variable pitch faces, so a fixed face
    // must have it clear.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Wi.,MM", 6, &size));
    // Narrow and wide characters alike advance 8 pixels, 6 * 8 in all.
    EXPECT_EQ(size.cx, 48);
    EXPECT_EQ(size.cy, 15);
    int widths[3] = {};
    // The range includes both ends, so 'i' to 'k' fills three widths.
    ASSERT_TRUE(GetCharWidth(dc, 'i', 'k', widths));
    EXPECT_EQ(widths[0], 8);
    EXPECT_EQ(widths[2], 8);
    char face[LF_FACESIZE] = {};
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, "Courier New");
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(TextTest, ProportionalFaceHasVaryingWidths) {
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    int w[2] = {};
    GetCharWidth(dc, 'i', 'i', &w[0]);
    GetCharWidth(dc, 'W', 'W', &w[1]);
    EXPECT_LT(w[0], w[1]);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Set here means variable pitch, the reverse of what the name suggests.
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(TextTest, ExtTextOutOpaqueFillsExactlyTheRectangle) {
    Make(40, 20);
    HFONT font = PointFont(dc, "Courier New", 10);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkColor(dc, RGB(0, 0, 128));
    SetTextColor(dc, RGB(255, 255, 0));
    // ETO_OPAQUE fills the rectangle even though the background mode is transparent.
    SetBkMode(dc, TRANSPARENT);
    RECT r{3, 2, 30, 19};
    // The length is 0, so no glyph is drawn and the count below measures the fill alone.
    ASSERT_TRUE(ExtTextOut(dc, 3, 2, ETO_OPAQUE, &r, "", 0, nullptr));
    // Columns 3-29 and rows 2-18; the right and bottom edges are exclusive.
    EXPECT_EQ(Count(RGB(0, 0, 128)), 27 * 17);
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(dc, 29, 18), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(dc, 30, 18), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 29, 19), RGB(255, 255, 255));
    // Text clipped to the rectangle never leaves it.
    RECT small{0, 0, 6, 20};
    FillRect(dc, &small, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Four cells would reach column 31, so without the clipping ink would show up beyond column 5.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &small, "MMMM", 4, nullptr);
    // The first rectangle is still blue from column 6 on, so its area is left out of the check.
    for (int y = 0; y < 20; ++y)
        for (int x = 6; x < 40; ++x)
            if (!(x >= 3 && x < 30 && y >= 2 && y < 19)) {
                ASSERT_EQ(GetPixel(dc, x, y), RGB(255, 255, 255)) << x << "," << y;
            }
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(TextTest, TextOutDrawsGlyphsInTheTextColourAndOpaqueCellsInBackground) {
    Make(40, 20);
    HFONT font = PointFont(dc, "Courier New", 10);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    TextOut(dc, 0, 0, "H", 1);
    // One opaque cell 8x15; some of it white ink.
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 255, 255));
    int dark = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 8; ++x) dark += GetPixel(dc, x, y) != RGB(255, 255, 255);
    // The cell has 8 * 15 = 120 pixels. More than half must be background, and fewer than all, or
    // no glyph was drawn.
    EXPECT_GT(dark, 60);
    EXPECT_LT(dark, 120);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(TextTest, DrawTextCalcRectPrefixesAndWordBreak) {
    HFONT font = PointFont(dc, "Courier New", 10);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 1000, 0};
    // DT_CALCRECT draws nothing: it stores the measured size in r and returns the height, so r is
    // reset before each call. The '&' marks the underlined letter and takes no room, which leaves
    // 4 characters, 32 pixels.
    EXPECT_EQ(DrawText(dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE), 15);
    EXPECT_EQ(r.right, 32);
    r = RECT{0, 0, 1000, 0};
    DrawText(dc, "A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    // A doubled '&' stands for a single one, giving 3 characters; with DT_NOPREFIX below both
    // count, giving 4.
    EXPECT_EQ(r.right, 24);
    r = RECT{0, 0, 1000, 0};
    DrawText(dc, "A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right, 32);
    r = RECT{0, 0, 40, 0};
    // 40 pixels hold 5 characters. "one two" would need 7, so each word gets its own line: 3 * 15
    // = 45, and "three" fills the full 40.
    EXPECT_EQ(DrawText(dc, "one two three", -1, &r, DT_CALCRECT | DT_WORDBREAK), 45);
    EXPECT_EQ(r.right, 40);
    r = RECT{0, 0, 100, 0};
    // Without DT_SINGLELINE the newline starts a second line, 2 * 15.
    EXPECT_EQ(DrawText(dc, "a\nb", -1, &r, DT_CALCRECT), 30);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(TextTest, TabbedTextOutAdvancesToTheStops) {
    HFONT font = PointFont(dc, "Courier New", 10);
    HGDIOBJ old = SelectObject(dc, font);
    INT stops[] = {50, 120};
    // 'a' ends at 8, the tab jumps to 50, 'b' ends at 58, the next tab jumps to 120 and 'c' ends
    // at 128. The result packs the width in the low word and the height in the high word.
    DWORD extent = GetTabbedTextExtent(dc, "a\tb\tc", 5, 2, stops);
    EXPECT_EQ(LOWORD(extent), 128);
    EXPECT_EQ(HIWORD(extent), 15);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST(PrivateFont, AddFontResourceMakesTheFaceKnownUntilRemoved) {
    // A copy of an installed face with its family renamed, so that only
    // the private registration can find it.
    if (!tvtest::WriteRenamedFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono",
                                  "Tarvic Test Face", tvtest::DriveC() + "/FONTS/TVTEST.TTF"))
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";

    // Tells whether the enumeration reports the face at all. The callback captures nothing, as a
    // plain function pointer requires, so it reaches the flag through the LPARAM.
    auto known = [] {
        bool found = false;
        EnumFontFamilies(nullptr, "Tarvic Test Face",
                         [](const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM p) {
                             *reinterpret_cast<bool*>(p) = true;
                             return 1;
                         },
                         reinterpret_cast<LPARAM>(&found));
        return found;
    };
    // Shows that the face is unknown beforehand; otherwise the check after adding would prove
    // nothing.
    EXPECT_FALSE(known());
    // The path and, further down, the face name differ in case from what was written, so both
    // lookups have to ignore case.
    ASSERT_EQ(AddFontResource("C:\\fonts\\tvtest.ttf"), 1);
    EXPECT_TRUE(known());
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "tarvic test face");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // 20 * 0.602 = 12.04, which rounds to 12.
    EXPECT_EQ(tm.tmAveCharWidth, 12);  // DejaVu Sans Mono advances 0.602 em
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // Spelled in another case than when it was added, yet it must find the same registration.
    EXPECT_TRUE(RemoveFontResource("C:\\FONTS\\TVTEST.TTF"));
    EXPECT_FALSE(known());
    // One add allows one removal; a second finds nothing.
    EXPECT_FALSE(RemoveFontResource("C:\\FONTS\\TVTEST.TTF"));
}

TEST(FontEnum, ClassicNamesAreListed) {
    int count = 0;
    // The callback runs once per match, so the count also shows that the name is not listed twice.
    EnumFontFamilies(nullptr, "MS Sans Serif",
                     [](const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM p) {
                         EXPECT_STREQ(lf->lfFaceName, "MS Sans Serif");
                         EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
                         ++*reinterpret_cast<int*>(p);
                         return 1;
                     },
                     reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count, 1);
}

TEST(PrivateFont, BitmapFaceHasItsExactCell) {
    std::string host = tvtest::DriveC() + "/FONTS/CELL8X12.FNT";
    tvtest::WriteHostFile(host, tvtest::ReadHostFile(std::string(TV_GDI_REFERENCE_DIR) + "/../data/cell8x12.fnt"));
    ASSERT_EQ(AddFontResource("C:\\FONTS\\CELL8X12.FNT"), 1);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because the new memory DC is still monochrome.
    HBITMAP bm = CreateCompatibleBitmap(screen, 20, 14);
    HGDIOBJ oldBitmap = SelectObject(dc, bm);
    RECT all{0, 0, 20, 14};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A positive height asks for the cell height, which is 12 in this face.
    HFONT font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Tarvic Cell");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 12);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    // '#' is a solid block in this face: exactly one 8x12 cell of ink.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // The cell's top left corner is at (2, 1), so it covers columns 2-9 and rows 1-12, with a
    // white margin on every side to show stray ink.
    TextOut(dc, 2, 1, "#", 1);
    int ink = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inCell = x >= 2 && x < 10 && y >= 1 && y < 13;
            bool black = GetPixel(dc, x, y) == RGB(0, 0, 0);
            ink += black;
            EXPECT_EQ(black, inCell) << x << "," << y;
        }
    // 8 * 12 pixels.
    EXPECT_EQ(ink, 96);
    // The font and bitmap leave the DC first, since a selected object cannot be deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteDC(screen);
    EXPECT_TRUE(RemoveFontResource("C:\\FONTS\\CELL8X12.FNT"));
}
