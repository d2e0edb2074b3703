/*
 * Draws lines, arcs, filled figures and patterns on small canvases and checks the exact pixels.
 * Small results are compared with pictures in the code, curves with stored references, and the
 * rest by probing single pixels or counting a colour. Make gives a fresh white canvas with a DC in
 * its initial state, so a test selects only the pens, brushes and modes that differ from the
 * defaults. Objects a test creates itself are taken out of the DC before they are deleted.
 */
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
    // The box spans columns 1-4 and rows 1-3. Without a pen the last column and row are dropped,
    // which leaves columns 1-3 and rows 1-2.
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
    // The diagonal covers (0, 3), (1, 2) and (2, 1), the last of which is already on the first
    // line. Its end point (3, 0) stays white.
    LineTo(dc, 3, 0);
    EXPECT_EQ(Picture(),
              "......\n"
              "#####.\n"
              ".#....\n"
              "#.....\n");
    POINT p;
    GetCurrentPositionEx(dc, &p);
    // The current position moves to the end point even though that pixel is not drawn.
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
    // The arc begins at the height of the centre, y = 8, and runs upwards: the pixel above that
    // line is drawn and the one below it is not. Column 1 belongs to the left half, which must
    // stay empty.
    EXPECT_EQ(GetPixel(dc, 14, 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 14, 8), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 7), RGB(255, 255, 255));
}

TEST_F(ShapeTest, AnArcShorterThanAPixelDrawsThePixelsItRunsThrough) {
    Make(32, 32);
    struct Case {
        POINT start, end;
        RECT near;  // where the arc runs: drawn there, and nowhere else
        // The largest number of black pixels accepted inside `near`.
        int most;
    };
    // An ellipse of radius 15 around (15, 15); radials given far out.
    const Case cases[] = {
        {{1000, 15}, {1000, 14}, {28, 13, 30, 15}, 1},    // a fiftieth of a pixel above 3 o'clock
        {{15, -1000}, {14, -1000}, {13, 0, 15, 2}, 1},    // just left of 12 o'clock
        {{1000, 1001}, {1000, 1000}, {24, 24, 27, 27}, 2},  // on the lower right diagonal
        {{-1000, 13}, {-1000, 16}, {0, 13, 2, 17}, 4},    // three pixels' worth at 9 o'clock
    };
    // Count looks at the whole bitmap, so the previous arc has to be wiped first.
    for (const Case& c : cases) {
        RECT all{0, 0, 32, 32};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        Arc(dc, 0, 0, 30, 30, c.start.x, c.start.y, c.end.x, c.end.y);
        int inside = 0;
        for (int y = c.near.top; y < c.near.bottom; ++y)
            for (int x = c.near.left; x < c.near.right; ++x) inside += GetPixel(dc, x, y) == RGB(0, 0, 0);
        // The arc must not vanish because it is shorter than a pixel.
        EXPECT_GE(inside, 1) << "arc from " << c.start.x << "," << c.start.y << "\n" << Picture();
        EXPECT_LE(inside, c.most) << Picture();
        // Equal counts mean no ink outside `near`. A full ellipse, which is what Arc draws when
        // start and end coincide, would fail here.
        EXPECT_EQ(Count(RGB(0, 0, 0)), inside) << "only where the arc runs\n" << Picture();
    }
}

TEST_F(ShapeTest, ArcDirectionClockwiseDrawsTheOtherPart) {
    Make(16, 16);
    SetArcDirection(dc, AD_CLOCKWISE);
    // The same points as in the quarter arc test. Going clockwise from 3 to 12 o'clock takes the
    // other three quarters, so the left side is drawn and the upper right is left out.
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
    // The chord runs from (16, 8) to (8, 0), the line where x - y = 8. Pixel (12, 3) has a
    // difference of 9 and lies between line and arc; (7, 7) has 0 and lies on the far side.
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
    // Pixel (5, 5) is inside both squares. A ray from it crosses two edges, an even number, so
    // ALTERNATE leaves it out; both squares turn the same way, so its winding number is 2 and
    // WINDING fills it.
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, pts, 10);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, pts, 10);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
    // The corner at (10, 10) is exclusive when there is no pen.
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
}

TEST_F(ShapeTest, PolygonFillMeetsItsOutline) {
    // Convex figures of every slope: along each row the outline's pixels
    // close the figure, and the fill covers everything between them.
    const std::vector<std::vector<POINT>> figures = {
        {{2, 2}, {25, 6}, {9, 27}},           // shallow and steep edges
        {{15, 1}, {29, 15}, {15, 29}, {1, 15}},  // a diamond: all four diagonals
        {{3, 28}, {28, 3}, {28, 28}},         // a right angle at the bottom right
        {{4, 4}, {27, 10}, {24, 26}, {6, 22}},
    };
    // No pen is selected here, so the outline comes from the DC's initial black pen; fill and ink
    // must differ for the checks to tell them apart.
    const COLORREF fill = RGB(255, 0, 0), ink = RGB(0, 0, 0), paper = RGB(255, 255, 255);
    HBRUSH red = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, red);
    for (size_t f = 0; f < figures.size(); ++f) {
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        Polygon(dc, figures[f].data(), static_cast<int>(figures[f].size()));
        int filled = 0;
        for (int y = 0; y < height; ++y) {
            // The outermost pixels of the row that are not paper; -1 means none was found.
            int first = -1, last = -1;
            for (int x = 0; x < width; ++x)
                if (GetPixel(dc, x, y) != paper) {
                    if (first < 0) first = x;
                    last = x;
                }
            // Rows above or below the figure have nothing to check.
            if (first < 0) continue;
            EXPECT_EQ(GetPixel(dc, first, y), ink) << "figure " << f << " row " << y << ": fill outside the outline";
            EXPECT_EQ(GetPixel(dc, last, y), ink) << "figure " << f << " row " << y << ": fill outside the outline";
            // This holds only for convex figures: a concave one may have paper between its
            // outermost pixels. Keep new entries in the list convex.
            for (int x = first; x <= last; ++x) {
                EXPECT_NE(GetPixel(dc, x, y), paper) << "figure " << f << ": gap at " << x << "," << y << "\n"
                                                     << Picture();
                filled += GetPixel(dc, x, y) == fill;
            }
        }
        // A canvas left blank would skip every row above and pass, so a minimum of filled pixels
        // is required.
        EXPECT_GT(filled, 100) << "figure " << f;
    }
    SelectObject(dc, oldBrush);
    DeleteObject(red);
}

TEST_F(ShapeTest, Rop2XorPenDrawnTwiceRestores) {
    Make(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // XOR with red flips just the red channel: white (255, 255, 255) becomes (0, 255, 255), and
    // the second pass flips it back.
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
    // In opaque mode the gaps would be painted in the background colour; here they must leave the
    // canvas untouched.
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 40, 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // Dashes are 18 pixels with gaps of 6: columns 0-17 are drawn, 18-23 are left, and the next
    // dash starts at 24.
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
    // The one-pixel border of a 6x6 square: 4 * 6 less the 4 corners counted twice.
    EXPECT_EQ(Count(RGB(255, 0, 0)), 20);
    InvertRect(dc, &r);
    // Inverting turns the red frame cyan and the white inside black; a second InvertRect undoes
    // both.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
    InvertRect(dc, &r);
    DrawFocusRect(dc, &r);
    // The focus rectangle inverts every other border pixel, so (1, 1) changes while its neighbour
    // (2, 1) stays red. Drawing it again erases it.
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
    // The hatch pattern repeats every 8 pixels, so an 8x8 canvas gets one line of 8 and the other
    // 56 pixels keep their white.
    EXPECT_EQ(Count(RGB(0, 0, 255)), 8);
    EXPECT_EQ(Count(RGB(255, 255, 255)), 56);
    DeleteObject(hatch);
}

TEST_F(ShapeTest, ViewportAndWindowOriginsShiftDrawing) {
    Make(8, 8);
    SetViewportOrgEx(dc, 2, 0, nullptr);
    SetWindowOrgEx(dc, 0, -3, nullptr);
    // The device point is logical minus window origin plus viewport origin: x = 0 - 0 + 2 and y =
    // 0 + 3 + 0, that is (2, 3). GetPixel maps the same way, so the pixel is found at (0, 0) now
    // and at (2, 3) once the origins are reset.
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 0, 0));
}

TEST_F(ShapeTest, AnisotropicMappingScales) {
    Make(8, 8);
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    // The extents take effect only in a scalable mode, so the mode is set first. 100 logical units
    // become 4 pixels: (50, 75) maps to (2, 3) and (100, 150) to (4, 6).
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 4, 4, nullptr);
    POINT p{50, 75};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
    SetPixel(dc, 100, 150, RGB(0, 0, 0));
    // Back to one unit per pixel, so that GetPixel takes device coordinates.
    SetMapMode(dc, MM_TEXT);
    EXPECT_EQ(GetPixel(dc, 4, 6), RGB(0, 0, 0));
}
