/*
 * Draws meters, edges and bitmaps into real windows and reads the pixels back, then checks the
 * shared control fonts and the stock font choice. The fixture gives a drawing test its own 200 by
 * 20 popup, and Pixel reads from it through a fresh device context. The resource tests need no
 * window: they pair acquires with releases, because the font set lives as long as its reference
 * count is above zero. The two locale tests change LANG and then ask the library again, so the
 * order of setenv and call matters.
 */
#include "../controlres.h"
#include "../core32_internal.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr char kClass[] = "Core32Meter";

class CoreDrawing : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND meter = nullptr;

    // The result of RegisterClassA goes unchecked because the window assertion covers it: no
    // window comes from an unknown class. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        meter = CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 20, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(meter, nullptr);
        drive.Idle();
    }
    void TearDown() override { drive.DestroyAll(); }

    COLORREF Pixel(int x, int y) {
        HDC dc = GetDC(meter);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(meter, dc);
        return c;
    }
};

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

TEST_F(CoreDrawing, HalfAMeterOfTwoHundredPixelsIsAHundredBlue) {
    // 50 percent of 200 pixels is 100, so the bar fills columns 0 to 99 and the face colour starts
    // at 100. The last argument is TRUE here; the text test passes FALSE and looks for letters
    // around the same column.
    ASSERT_TRUE(TVProgressMeter(meter, nullptr, 50, nullptr, TRUE));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int y : {0, 10, 19}) {
        EXPECT_EQ(Pixel(0, y), kBlue);
        EXPECT_EQ(Pixel(99, y), kBlue);
        EXPECT_EQ(Pixel(100, y), face);
        EXPECT_EQ(Pixel(199, y), face);
    }
}

// Text is drawn smoothed, so its pixels are told by their leading colour.
bool Whitish(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; }
// The gap between the limits leaves blended edge pixels out: RGB(128, 128, 255) is neither Bluish
// nor Whitish.
bool Bluish(COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60; }

TEST_F(CoreDrawing, TheTextIsWhiteOverTheBarAndBlueBesideIt) {
    ASSERT_TRUE(TVProgressMeter(meter, nullptr, 50, nullptr, FALSE));
    int whiteOver = 0;
    int blueBeside = 0;
    int whiteBeside = 0;
    for (int y = 0; y < 20; ++y) {
        // Columns 80 to 99 are the end of the bar and 100 to 119 the start of the rest, so the
        // text in the middle crosses the border between the two loops.
        for (int x = 80; x < 100; ++x) whiteOver += Whitish(Pixel(x, y));
        for (int x = 100; x < 120; ++x) {
            blueBeside += Bluish(Pixel(x, y));
            // This count can be zero only while the face colour itself is not Whitish, that is,
            // has a channel of 200 or less.
            whiteBeside += Whitish(Pixel(x, y));
        }
    }
    EXPECT_GT(whiteOver, 0) << "\"50%\" over the bar";
    EXPECT_GT(blueBeside, 0) << "the rest of \"50%\" beside it";
    EXPECT_EQ(whiteBeside, 0) << "the white text is clipped to the bar";
    for (int y = 0; y < 20; ++y) EXPECT_EQ(Pixel(199, y), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CoreDrawing, AThreeDimensionalFrameKeepsItsEdges) {
    HWND frame = CreateWindowExA(0, "TV3DIMENSION", "", WS_POPUP | WS_VISIBLE, 0, 40, 200, 20, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HDC dc = GetDC(frame);
    const RECT all{0, 0, 200, 20};
    // White is painted first so that edge pixels the meter leaves alone have a known colour.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Edges of 4 pixels left and right leave columns 4 to 195, which is 192 wide. Half of that is
    // 96, so column 50 lies in the bar and column 195 in the rest.
    ASSERT_TRUE(TVProgressMeter(frame, dc, 50, nullptr, TRUE));
    EXPECT_EQ(GetPixel(dc, 3, 10), kWhite) << "4 pixels from the left";
    EXPECT_EQ(GetPixel(dc, 4, 10), kBlue);
    EXPECT_EQ(GetPixel(dc, 50, 1), kWhite) << "2 pixels from the top";
    EXPECT_EQ(GetPixel(dc, 50, 2), kBlue);
    EXPECT_EQ(GetPixel(dc, 50, 18), kWhite) << "2 pixels from the bottom";
    EXPECT_EQ(GetPixel(dc, 196, 10), kWhite) << "4 pixels from the right";
    EXPECT_EQ(GetPixel(dc, 195, 10), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(frame, dc);
}

TEST_F(CoreDrawing, APercentOutOfRangeOnlyInvalidates) {
    // 101 and -1 lie just outside 0 to 100 and still report success; a null window gives 0.
    EXPECT_TRUE(TVProgressMeter(meter, nullptr, 101, nullptr, TRUE));
    EXPECT_TRUE(TVProgressMeter(meter, nullptr, -1, nullptr, TRUE));
    EXPECT_EQ(TVProgressMeter(nullptr, nullptr, 50, nullptr, TRUE), 0);
}

TEST_F(CoreDrawing, SunkenWinsOverRaised) {
    HDC dc = GetDC(meter);
    // Right and bottom of a RECT are exclusive, so the last column drawn is 29 and the last row
    // 11.
    const RECT r{10, 2, 30, 12};
    CORE_Draw3DEdge(dc, &r, CORE_EDGE_SUNKEN | CORE_EDGE_RAISED);
    ReleaseDC(meter, dc);
    const COLORREF grey = RGB(128, 128, 128);
    EXPECT_EQ(Pixel(10, 6), grey) << "left";
    EXPECT_EQ(Pixel(20, 2), grey) << "top";
    EXPECT_EQ(Pixel(29, 6), kWhite) << "right";
    EXPECT_EQ(Pixel(20, 11), kWhite) << "bottom";
    EXPECT_NE(Pixel(20, 6), kWhite) << "inside untouched";
}

TEST_F(CoreDrawing, BitmapsAreCopiedToTheCornerOrCentre) {
    HDC dc = GetDC(meter);
    // Made from the window's context, because a new memory context holds a monochrome bitmap and
    // would give one without colour.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT all{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, red);
    DeleteObject(red);
    // A bitmap can be selected into one memory context at a time, so it is taken out here before
    // TVDrawBitmap gets it.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(meter, dc);

    // Without a rectangle and with FALSE the bitmap goes to the bottom right corner: 200 - 4 = 196
    // and 20 - 4 = 16.
    EXPECT_TRUE(TVDrawBitmap(meter, nullptr, nullptr, bitmap, 0, FALSE));
    EXPECT_EQ(Pixel(199, 19), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(196, 16), RGB(255, 0, 0));
    EXPECT_NE(Pixel(195, 15), RGB(255, 0, 0));
    const RECT box{0, 0, 20, 20};
    // With TRUE it is centred in the box: (20 - 4) / 2 = 8.
    EXPECT_TRUE(TVDrawBitmap(meter, nullptr, &box, bitmap, 0, TRUE));
    EXPECT_EQ(Pixel(8, 8), RGB(255, 0, 0));
    EXPECT_NE(Pixel(7, 7), RGB(255, 0, 0));
    DeleteObject(bitmap);
    EXPECT_FALSE(TVDrawBitmap(nullptr, nullptr, nullptr, nullptr, 1, FALSE));
}

TEST(CoreControlResources, OneSetWhileAnyReferenceLives) {
    const CORE_ControlResources& first = CORE_AcquireControlResources();
    // Exactly 1 requires that no earlier test still holds a reference.
    EXPECT_EQ(first.references, 1);
    const HFONT font = first.fonts[0];
    EXPECT_NE(font, nullptr);
    EXPECT_TRUE(first.created[0]);
    EXPECT_NE(first.face, nullptr);
    const CORE_ControlResources& second = CORE_AcquireControlResources();
    EXPECT_EQ(second.fonts[0], font) << "shared";
    CORE_ReleaseControlResources();
    EXPECT_EQ(CORE_PeekControlResources().fonts[0], font) << "one reference left";
    CORE_ReleaseControlResources();
    EXPECT_EQ(CORE_PeekControlResources().fonts[0], nullptr);
    EXPECT_EQ(CORE_PeekControlResources().face, nullptr);
    // One release more than there were acquires must leave the count at 0, not below it.
    CORE_ReleaseControlResources();
    EXPECT_EQ(CORE_PeekControlResources().references, 0);
}

TEST(CoreControlResources, FontsFollowTheLanguage) {
    struct Case {
        const char* locale;
        int points;
        LONG lastWeight;
    };
    constexpr Case kCases[] = {{"en_US", 8, FW_BOLD}, {"ja_JP", 10, FW_NORMAL}};
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const Case& c : kCases) {
        unsetenv("LC_ALL");
        unsetenv("TARVIC_SYSTEM_LOCALE");
        unsetenv("TARVIC_LOCALE");
        setenv("LANG", c.locale, 1);
        const CORE_ControlResources& set = CORE_AcquireControlResources();
        for (int i = 0; i < 4; ++i) {
            LOGFONTA lf{};
            ASSERT_TRUE(GetObjectA(set.fonts[i], sizeof lf, &lf));
            // Integer division: at 96 dpi, 8 points give 768 / 72 = 10 and 10 points give 960 / 72
            // = 13, stored negative as a character height.
            EXPECT_EQ(lf.lfHeight, -(c.points * dpi / 72)) << c.locale << " font " << i + 1;
            EXPECT_EQ(lf.lfWeight, i == 3 ? c.lastWeight : FW_NORMAL) << c.locale << " font " << i + 1;
            EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
            EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        }
        // Dropping the last reference makes the next pass build its fonts for the new locale
        // instead of sharing these.
        CORE_ReleaseControlResources();
    }
}

TEST(CoreControlResources, StockFontOfADoubleByteLanguage) {
    unsetenv("LC_ALL");
    setenv("LANG", "en_US", 1);
    EXPECT_EQ(TVGetStockFont(ANSI_VAR_FONT), GetStockObject(ANSI_VAR_FONT));
    setenv("LANG", "ja_JP", 1);
    EXPECT_EQ(TVGetStockFont(ANSI_VAR_FONT), GetStockObject(SYSTEM_FONT));
    // Objects other than the replaced font pass through unchanged, even under ja_JP.
    EXPECT_EQ(TVGetStockFont(WHITE_BRUSH), GetStockObject(WHITE_BRUSH));
}
