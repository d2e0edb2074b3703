#include "gdi_fixture.h"

#include <vector>

using ShapeTest = GdiTest;

TEST_F(ShapeTest, RectangleOutlineIsInsideTheBoxAndRightBottomAreExclusive) {
    Make(8, 6);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 1, 1, 6, 5);
    EXPECT_EQ(Picture(),
              "........\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#####..\n"
              "........\n");
}

TEST_F(ShapeTest, RectangleWithoutPenFillsOnePixelLess) {
    Make(6, 5);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 1, 1, 5, 4);
    EXPECT_EQ(Picture(),
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n"
              "......\n");
}

TEST_F(ShapeTest, LineToLeavesOutTheEndPoint) {
    Make(6, 4);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, 5, 1);
    MoveToEx(dc, 0, 3, nullptr);
    LineTo(dc, 3, 0);
    EXPECT_EQ(Picture(),
              "......\n"
              "#####.\n"
              ".#....\n"
              "#.....\n");
    POINT p;
    GetCurrentPositionEx(dc, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 0);
}

TEST_F(ShapeTest, EllipseWithOnePixelOutline) {
    Make(16, 12);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 1, 1, 15, 11);
    ExpectPicture("ellipse_14x10");
}

TEST_F(ShapeTest, ArcCounterClockwiseBetweenTwoPoints) {
    Make(16, 16);
    // From the right (3 o'clock) counter-clockwise to the top (12 o'clock):
    // the upper right quarter.
    Arc(dc, 1, 1, 15, 15, 15, 8, 8, 1);
    ExpectPicture("arc_quarter");
    EXPECT_EQ(GetPixel(dc, 14, 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 14, 8), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 7), RGB(255, 255, 255));
}

TEST_F(ShapeTest, ArcDirectionClockwiseDrawsTheOtherPart) {
    Make(16, 16);
    SetArcDirection(dc, AD_CLOCKWISE);
    Arc(dc, 1, 1, 15, 15, 15, 8, 8, 1);
    EXPECT_EQ(GetPixel(dc, 1, 8), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 12, 3), RGB(255, 255, 255));
}

TEST_F(ShapeTest, PieAndChordFillTheirParts) {
    Make(16, 16);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Pie(dc, 0, 0, 16, 16, 16, 8, 8, 0);
    EXPECT_EQ(GetPixel(dc, 11, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4, 11), RGB(255, 255, 255));
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Chord(dc, 0, 0, 16, 16, 16, 8, 8, 0);
    EXPECT_EQ(GetPixel(dc, 12, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 255, 255));
}

TEST_F(ShapeTest, PolygonAlternateAndWinding) {
    Make(12, 12);
    // Two overlapping squares drawn as one figure of the same orientation.
    POINT pts[] = {{1, 1}, {7, 1}, {7, 7}, {1, 7}, {1, 1}, {4, 4}, {10, 4}, {10, 10}, {4, 10}, {4, 4}};
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, pts, 10);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, pts, 10);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
}

TEST_F(ShapeTest, Rop2XorPenDrawnTwiceRestores) {
    Make(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    for (int i = 0; i < 2; ++i) {
        MoveToEx(dc, 0, 3, nullptr);
        LineTo(dc, 8, 3);
        if (i == 0) {
            EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 255, 255));
        }
    }
    EXPECT_EQ(Count(RGB(255, 255, 255)), 64);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(ShapeTest, DashedPenLeavesGaps) {
    Make(40, 2);
    HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 40, 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 17, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 18, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 24, 0), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(pen);
}

TEST_F(ShapeTest, FillFrameInvertAndFocusRect) {
    Make(8, 8);
    RECT r{1, 1, 7, 7};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FrameRect(dc, &r, red);
    EXPECT_EQ(Count(RGB(255, 0, 0)), 20);
    InvertRect(dc, &r);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
    InvertRect(dc, &r);
    DrawFocusRect(dc, &r);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
    DrawFocusRect(dc, &r);
    EXPECT_EQ(Count(RGB(255, 0, 0)), 20);
    DeleteObject(red);
}

TEST_F(ShapeTest, HatchBrushWithTransparentBackground) {
    Make(8, 8);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 8, 8};
    FillRect(dc, &r, hatch);
    EXPECT_EQ(Count(RGB(0, 0, 255)), 8);
    EXPECT_EQ(Count(RGB(255, 255, 255)), 56);
    DeleteObject(hatch);
}

TEST_F(ShapeTest, ViewportAndWindowOriginsShiftDrawing) {
    Make(8, 8);
    SetViewportOrgEx(dc, 2, 0, nullptr);
    SetWindowOrgEx(dc, 0, -3, nullptr);
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 0, 0));
}

TEST_F(ShapeTest, AnisotropicMappingScales) {
    Make(8, 8);
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 4, 4, nullptr);
    POINT p{50, 75};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
    SetPixel(dc, 100, 150, RGB(0, 0, 0));
    SetMapMode(dc, MM_TEXT);
    EXPECT_EQ(GetPixel(dc, 4, 6), RGB(0, 0, 0));
}
