/*
 * Checks region arithmetic, clipping and scrolling by comparing the returned region types with
 * point tests, boxes and pixels. RectsOf unpacks a region into its rectangles so that a test can
 * count them. Tests that draw call Make first for a canvas of a known size, since the expected
 * edges and counts depend on it.
 */
#include "gdi_fixture.h"

#include <vector>

using RegionTest = GdiTest;

namespace {

std::vector<RECT> RectsOf(HRGN rgn) {
    // The first call, without a buffer, only asks for the size needed; the second fills the
    // buffer.
    DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    GetRegionData(rgn, size, data);
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(r, r + data->rdh.nCount);
}

}  // namespace

TEST_F(RegionTest, CombineModes) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int type;
        POINT in, out;
    };
    // Each mode has one point that must be in the result and one that must not. For RGN_COPY, (10,
    // 10) lies just past the exclusive corner of a.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
        {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
        {RGN_DIFF, COMPLEXREGION, {2, 8}, {6, 6}},
        {RGN_COPY, SIMPLEREGION, {9, 9}, {10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
        EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
    }
    RECT box;
    CombineRgn(d, a, b, RGN_OR);
    EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 15);
    // The union falls into three bands: rows 0-4 span columns 0-9, rows 5-9 span 0-14, rows 10-14
    // span 5-14.
    EXPECT_EQ(RectsOf(d).size(), 3u);
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
}

TEST_F(RegionTest, ClippingLimitsDrawing) {
    Make(10, 10);
    HRGN clip = CreateRectRgn(2, 2, 8, 8);
    EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
    DeleteObject(clip);  // the DC keeps its own copy
    EXPECT_EQ(ExcludeClipRect(dc, 4, 4, 6, 6), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 8);
    RECT all{0, 0, 10, 10};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The 6x6 clip square less its 2x2 hole.
    EXPECT_EQ(Count(RGB(0, 0, 0)), 36 - 4);
    EXPECT_EQ(GetPixel(dc, 4, 4), CLR_INVALID);  // outside the clipping, as on Windows
    // Just pixel (2, 2) is left, so the region is a plain rectangle again.
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 3, 3), SIMPLEREGION);
    // A null region removes the clipping, and the box grows back to the whole bitmap.
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));
}

TEST_F(RegionTest, EllipticRegionMatchesTheFilledEllipse) {
    Make(16, 12);
    HRGN rgn = CreateEllipticRgn(1, 1, 15, 11);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 1, 1, 15, 11);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(PtInRegion(rgn, x, y) != 0, GetPixel(dc, x, y) == RGB(0, 0, 0)) << x << "," << y;
    DeleteObject(rgn);
}

TEST_F(RegionTest, ScrollDcReportsTheUncoveredArea) {
    Make(20, 20);
    // Each row stores its own number as red, so a pixel tells which row it came from.
    for (int y = 0; y < 20; ++y) SetPixel(dc, 5, y, RGB(y, 0, 0));
    RECT scroll{0, 0, 20, 20};
    RECT update{};
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(ScrollDC(dc, 0, -4, &scroll, &scroll, rgn, &update));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 16);
    EXPECT_EQ(update.right, 20);
    EXPECT_EQ(update.bottom, 20);
    EXPECT_EQ(GetRValue(GetPixel(dc, 5, 0)), 4);
    EXPECT_EQ(GetRValue(GetPixel(dc, 5, 15)), 19);
    EXPECT_TRUE(PtInRegion(rgn, 3, 17));
    EXPECT_FALSE(PtInRegion(rgn, 3, 15));

    // Scrolling a part sideways within a clip rectangle: the strip the
    // part leaves behind, inside the clip rectangle, is uncovered.
    RECT part{4, 4, 12, 12}, clip{0, 0, 14, 14};
    ASSERT_TRUE(ScrollDC(dc, 3, 0, &part, &clip, rgn, &update));
    // The part covers columns 4-11 and lands on 7-14, which leaves 4-6 uncovered.
    EXPECT_EQ(update.left, 4);
    EXPECT_EQ(update.right, 7);
    EXPECT_EQ(update.top, 4);
    EXPECT_EQ(update.bottom, 12);
    EXPECT_EQ(GetRValue(GetPixel(dc, 8, 5)), 9);  // column 5 moved to 8

    // A visible area that excludes part of the source uncovers its image too.
    HRGN hole = CreateRectRgn(0, 0, 20, 10);
    SelectClipRgn(dc, hole);
    // Rows 0-9 are visible. Moving down by 5 fills rows 5-9 from rows 0-4, so only rows 0-4 need
    // repainting.
    ASSERT_TRUE(ScrollDC(dc, 0, 5, &scroll, nullptr, rgn, &update));
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.bottom, 5);
    DeleteObject(hole);
    DeleteObject(rgn);
}
