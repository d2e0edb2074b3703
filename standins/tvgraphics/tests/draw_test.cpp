// The drawing engine read back pixel by pixel from its page bitmaps: ReGIS
// strings split anywhere, Tektronix lines in both address sizes, scrolling,
// redrawing at a new cell size, erasing, copying out and printing.
#include <tvregdraw.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Drives the engine through its exported entries and judges the result by pixels read back from
// page 1's memory DC. The fixture gives every test a freshly initialised context of 80 x 24 cells
// at 10 x 20 pixels, a page of 800 x 480. Within a test the drawing position, the colours and the
// scroll carry over from call to call, so the order of calls matters. Calls that draw nothing are
// checked through the engine's record instead.
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct Engine : ::testing::Test {
    TVREGCONTEXT context{};
    // The cell counts and sizes must be set before TVREG_Init, which sizes the pages from them: 80
    // x 10 by 24 x 20. A fatal failure here keeps the test body from running.
    void SetUp() override {
        context.rows = 24;
        context.columns = 80;
        context.cellHeight = 20;
        context.cellWidth = 10;
        ASSERT_EQ(TVREG_Init(&context, nullptr, 0), 1);
        ASSERT_NE(context.initialised, 0);
    }
    void TearDown() override { TVREG_Release(&context); }
    HDC Page() { return TVREG_GetMemDC(&context, 1); }
    // GetPixel answers CLR_INVALID outside the bitmap, which also differs from black, so the
    // coordinates must lie on the page.
    bool Ink(int x, int y) { return GetPixel(Page(), x, y) != kBlack; }
    // Every inked pixel of page 1.
    std::vector<POINT> Inked() {
        std::vector<POINT> out;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 800; ++x)
                if (Ink(x, y)) out.push_back(POINT{x, y});
        return out;
    }
    // A function that returns a value cannot use ASSERT_EQ; if the lookup fails, the test is
    // marked failed and goes on with a zeroed record.
    TVREGRECORD Record() {
        TVREGRECORD r{};
        EXPECT_EQ(TVREG_GetRecord(&context, &r), 1);
        return r;
    }
};

TEST_F(Engine, PagesHaveTheScreenSizeAndBothExist) {
    ASSERT_NE(Page(), nullptr);
    ASSERT_NE(TVREG_GetMemDC(&context, 2), nullptr);
    EXPECT_EQ(TVREG_GetMemDC(&context, 3), nullptr);
    EXPECT_NE(TVREG_GetPalette(&context), nullptr);
    EXPECT_NE(GetPixel(Page(), 799, 479), CLR_INVALID);
    EXPECT_EQ(GetPixel(Page(), 800, 480), CLR_INVALID);
    // This context never went through TVREG_Init, so it has no page and no commands are drawn for
    // it.
    TVREGCONTEXT stranger{};
    EXPECT_EQ(TVREG_GetMemDC(&stranger, 1), nullptr);
    EXPECT_EQ(TVREG_HandleNextString(&stranger, "P[0,0]V[799,479]"), 0);
}

TEST_F(Engine, RegisVectorSplitAcrossCallsLiesOnItsLine) {
    // The cut falls inside the number 300: V already counts as the second command, and the "3"
    // must be kept until "00" arrives.
    EXPECT_EQ(TVREG_HandleNextString(&context, "P[100,100]V[3"), 2);
    TVREG_HandleNextString(&context, "00,200]");
    std::vector<POINT> ink = Inked();
    ASSERT_GE(ink.size(), 200u);
    // The line drops one pixel for every two across, so x = 200 should give y = 150.
    for (POINT p : ink) {
        // On the line from (100,100) to (300,200) within the rounding of
        // the 800 x 480 space onto 800 x 480 pixels.
        double expected = 100 + (p.x - 100) / 2.0;
        EXPECT_GE(p.x, 99);
        EXPECT_LE(p.x, 301);
        EXPECT_NEAR(p.y, expected, 1.5) << p.x;
    }
    EXPECT_TRUE(Ink(100, 100));
    // The last point may fall one pixel short in either direction.
    EXPECT_TRUE(Ink(299, 199) || Ink(300, 199) || Ink(299, 200) || Ink(300, 200));
    EXPECT_EQ(Record().skipped, 0);
}

TEST_F(Engine, RelativeAndEmptyCoordinatesColourAndErase) {
    // [+50,] moves only x, to (150,100), and [,+50] only y, to (150,150). The point (125,125)
    // would be inked only if both moves were merged into one diagonal.
    TVREG_HandleNextString(&context, "W(I12)P[100,100]V[+50,][,+50]");
    EXPECT_EQ(GetPixel(Page(), 125, 100), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(Page(), 150, 125), RGB(255, 0, 0));
    EXPECT_FALSE(Ink(125, 125));
    TVREG_HandleNextString(&context, "S(E)");
    EXPECT_TRUE(Inked().empty());
    // A position is kept across the erase: the next vector starts there.
    TVREG_HandleNextString(&context, "V[150,160]");
    // Had the erase sent the position back to (0,0), the vector would reach x = 150 only at y =
    // 160 and miss this pixel.
    EXPECT_TRUE(Ink(150, 155));
}

TEST_F(Engine, ColoursByLetterAndTheCursorOptionAreNotSkipped) {
    // The white background is chosen before S(E) erases with it; (5,5) lies off the vector and
    // shows that background.
    TVREG_HandleNextString(&context, "S(C0)S(I(W))S(E)W(I(R))P[10,10]V[20,10]");
    EXPECT_EQ(Record().skipped, 0);
    EXPECT_EQ(GetPixel(Page(), 5, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(Page(), 15, 10), RGB(255, 0, 0));
}

TEST_F(Engine, UnknownCommandsOptionsAndStringsAreSkippedAndCounted) {
    // L and F must not count as carried out, while W does although its option Z is unknown. The
    // bracket inside T's quoted text must not be taken for a position.
    TVREG_HandleNextString(&context, "L'AB'F(X)");
    TVREG_HandleNextString(&context, "T'text with [1,2] inside'W(Z)");
    TVREGRECORD r = Record();
    EXPECT_GE(r.skipped, 4);
    EXPECT_EQ(r.commands, 2);  // T and W
    EXPECT_TRUE(Inked().empty());
}

TEST_F(Engine, TektronixCornersInBothAddressSizes) {
    struct Case { int x, y, wide; } cases[] = {{1023, 767, 0}, {4095, 3071, 1}};
    for (const Case& c : cases) {
        // Without the erase, ink from the first case could satisfy the checks of the second.
        TVREG_Erase(&context);
        TVREGPOINT at = TVREG_DrawLine(&context, 0, 0, c.x, c.y, c.wide);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
        // Tektronix y grows upwards, so the largest y lands on pixel row 0 and y = 0 on row 479.
        EXPECT_TRUE(Ink(799, 0)) << c.wide;   // top right
        EXPECT_TRUE(Ink(0, 479)) << c.wide;   // origin bottom left
        EXPECT_TRUE(Ink(400, 239) || Ink(400, 240)) << c.wide;
        EXPECT_EQ(TVREG_Get4010CurPos(&context, c.wide).x, c.x);
    }
    TVREG_Erase(&context);
    TVREG_DrawPoint(&context, 512, 384, 0);
    EXPECT_EQ(Inked().size(), 1u);
}

TEST_F(Engine, LinePatternsLeaveGaps) {
    TVREG_SetLinePattern(&context, 3);
    TVREG_DrawLine(&context, 0, 384, 1023, 384, 0);
    int inked = 0;
    // A column counts once even if both rows are inked; a solid line would give 800.
    for (int x = 0; x < 800; ++x) inked += Ink(x, 240) || Ink(x, 239) ? 1 : 0;
    EXPECT_GT(inked, 300);
    EXPECT_LT(inked, 500);
}

TEST_F(Engine, LineFeedScrollsAndRedrawAtNewCellSizeKeepsTheScroll) {
    TVREG_HandleNextString(&context, "P[0,300]V[799,300]");
    ASSERT_TRUE(Ink(400, 300));
    // Two rows of 20 pixels move the line from 300 up to 260; the next call brings it one row down
    // again, to 280.
    TVREG_LineFeed(&context, 2, nullptr);
    EXPECT_FALSE(Ink(400, 300));
    EXPECT_TRUE(Ink(400, 260));
    TVREG_LineFeed(&context, -1, nullptr);
    EXPECT_TRUE(Ink(400, 280));
    // A smaller cell: 8 x 16 on 80 x 24 is 640 x 384; the line at 300/479
    // of the height sits at 239, scrolled by one 16-pixel row.
    context.cellHeight = 16;
    context.cellWidth = 8;
    TVREG_RefreshFromBuf(&context);
    EXPECT_EQ(GetPixel(Page(), 640, 0), CLR_INVALID);
    // Integer division gives 239, less 16 is 223. The scroll is kept in rows: 20 old pixels would
    // have put the line at 219.
    int y = 300 * 383 / 479 - 16;
    EXPECT_TRUE(GetPixel(Page(), 320, y) != kBlack);
    EXPECT_TRUE(GetPixel(Page(), 320, y + 16) == kBlack);
}

TEST_F(Engine, ClearRectClearsCellsOnly) {
    TVREG_HandleNextString(&context, "P[0,50]V[799,50]");
    TVREG_ClearRect(&context, 10, 2, 19, 2);  // columns 10-19 of row 2 (pixels 40-59)
    EXPECT_TRUE(Ink(50, 50));
    EXPECT_FALSE(Ink(150, 50));
    EXPECT_TRUE(Ink(250, 50));
    context.cellHeight = 20;
    // The height is unchanged; the redraw shows that the cleared cells stay clear when the page is
    // rebuilt from the display list.
    TVREG_RefreshFromBuf(&context);
    EXPECT_FALSE(Ink(150, 50));
}

TEST_F(Engine, RefreshCopiesToTheOriginAndPrintStretches) {
    TVREG_HandleNextString(&context, "W(I15)P[0,0]V[799,0]");
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 900, 600);
    HGDIOBJ old = SelectObject(target, bitmap);
    PatBlt(target, 0, 0, 900, 600, BLACKNESS);
    context.originX = 30;
    context.originY = 40;
    // Page pixel (0,0) lands on (30,40), so target (430,40) is page pixel (400,0) on the line, and
    // row 39 is above the page.
    TVREG_Refresh(&context, target, 30, 40, 830, 520);
    EXPECT_EQ(GetPixel(target, 430, 40), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target, 430, 39), kBlack);
    // Rows 0-1, columns 0-39 onto a 400 x 100 page: the top line doubled.
    PatBlt(target, 0, 0, 900, 600, BLACKNESS);
    // The cells cover 400 x 40 pixels, stretched 2.5 times in height, so target row 50 shows page
    // row 20, which is black.
    EXPECT_EQ(TVREG_Print(&context, target, 400, 100, 0, 1, 0, 40), 1);
    EXPECT_EQ(GetPixel(target, 200, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target, 200, 50), kBlack);
    // The first row lies after the last, so the range is empty and nothing is drawn.
    EXPECT_EQ(TVREG_Print(&context, target, 400, 100, 5, 1, 0, 40), 0);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
}

TEST_F(Engine, RecordsTheCallsThatDrawNothing) {
    TVREG_OutCursor(&context, 8);
    TVREG_SetSmooth(&context, 1);
    TVREG_SetNrc(&context, 1, 5);
    TVREG_SetScrollRange(&context, 3, 40);
    TVREG_SetScrollPos(&context, 1, 12);
    TVREG_WindowChanged(&context);
    TVREGRECORD r = Record();
    EXPECT_EQ(r.lastCursor, 8);
    EXPECT_EQ(r.smooth, 1);
    EXPECT_EQ(r.national, 1);
    EXPECT_EQ(r.nationalSet, 5);
    // Index 1 holds the vertical part: the range 40 here and row 12 below.
    EXPECT_EQ(r.scrollRange[1], 40);
    EXPECT_EQ(r.scrollPos[1], 12);
    EXPECT_EQ(r.windowChanges, 1);
}

}  // namespace
