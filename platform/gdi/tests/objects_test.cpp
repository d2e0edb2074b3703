/*
 * Checks the rules for handling GDI objects on the fixture's colour memory DC: selecting and
 * deleting them, saving and restoring the DC, reading capabilities and rejecting bad handles. A DC
 * holds on to whatever is selected into it and deletion is refused meanwhile, so a test first gets
 * its object out of the DC, by reselecting the old one or restoring a saved state, and then
 * deletes it.
 */
#include "gdi_fixture.h"

using ObjectTest = GdiTest;

TEST_F(ObjectTest, SelectObjectReturnsThePreviousObject) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HGDIOBJ first = SelectObject(dc, pen);
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, first), pen);
    LOGPEN lp{};
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
}

TEST_F(ObjectTest, DeleteObjectRefusesSelectedObjects) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dc, brush);
    EXPECT_FALSE(DeleteObject(brush));
    // The fixture's own bitmap has been selected since Make, so it is refused too.
    EXPECT_FALSE(DeleteObject(bitmap));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(ObjectTest, StockObjectsSurviveDeleteObject) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success yet leaves it usable.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetStockObject(9), nullptr);
}

TEST_F(ObjectTest, SaveDcAndRestoreDc) {
    SetTextColor(dc, RGB(1, 1, 1));
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SetTextColor(dc, RGB(2, 2, 2));
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    SelectObject(dc, brush);
    EXPECT_EQ(SaveDC(dc), 2);
    // Restoring level 1 also discards level 2, so RestoreDC(-1) below finds nothing left. It puts
    // the white brush back as well, which is what lets the new brush be deleted at the end.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(ObjectTest, DeviceCaps) {
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
    HDC mono = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(mono, BITSPIXEL), 1);
    DeleteDC(mono);
}

TEST_F(ObjectTest, MemoryDcStartsMonochromeAndMakesMonochromeBitmaps) {
    HDC mem = CreateCompatibleDC(dc);
    // The format follows mem, which still holds its initial monochrome bitmap, and not the colour
    // dc.
    HBITMAP bm = CreateCompatibleBitmap(mem, 4, 4);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // Rows are padded to 16 bits: 4 pixels of 1 bit need one byte, rounded up to 2.
    EXPECT_EQ(info.bmWidthBytes, 2);
    DeleteObject(bm);
    bm = CreateCompatibleBitmap(dc, 4, 4);
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 32);
    DeleteObject(bm);
    DeleteDC(mem);
}

TEST_F(ObjectTest, BadHandlesFailCleanly) {
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x20000001)));
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
}
