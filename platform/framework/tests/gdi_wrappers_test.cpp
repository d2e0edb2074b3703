// Device-context and drawing-object wrappers on a memory bitmap and a window.
#include <framework/afxwin.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

// Draws through the device-context, pen, brush, bitmap and region wrappers and reads pixels or
// boxes back to check the result. The memory test must select a bitmap first, as that is the
// surface drawn on, and puts the old objects back before its own are destroyed. For a real window,
// the message map routes WM_PAINT to OnPaint, and a client DC then reads the colour it filled.
TEST(GdiWrappers, MemoryDCDrawsWithOwnedObjects) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(20, 10, 1, 32, nullptr));
    CBitmap* pOld = dc.SelectObject(&bitmap);
    ASSERT_NE(pOld, nullptr);
    dc.FillSolidRect(0, 0, 20, 10, RGB(255, 255, 255));
    CBrush red(RGB(255, 0, 0));
    CRect rc(2, 2, 6, 6);
    dc.FillRect(&rc, &red);
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 3), RGB(255, 255, 255));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* pOldPen = dc.SelectObject(&blue);
    dc.MoveTo(0, 8);
    dc.LineTo(19, 8);
    EXPECT_EQ(dc.GetPixel(10, 8), RGB(0, 0, 255));
    dc.SelectObject(pOldPen);
    dc.Draw3dRect(CRect(10, 0, 20, 6), RGB(0, 255, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 0), RGB(0, 255, 0));
    // The rectangle's right and bottom edges are exclusive, so its last pixel is (19, 5), drawn in
    // the second colour.
    EXPECT_EQ(dc.GetPixel(19, 5), RGB(0, 0, 0));
    dc.SelectObject(pOld);
    BITMAP bm;
    ASSERT_TRUE(bitmap.GetBitmap(&bm));
    EXPECT_EQ(bm.bmWidth, 20);
    CGdiObject::DeleteTempMap();
}

TEST(GdiWrappers, RegionsCombine) {
    CRgn a, b, both;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 20, 20);
    // CombineRgn writes into a region that already exists, so an empty one is created to receive
    // the result.
    both.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(both.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    CRect box;
    both.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(5, 5, 10, 10));
    EXPECT_TRUE(a.PtInRegion(1, 1));
}

class CPaintWnd : public CWnd {
public:
    int m_nPaints = 0;
    void OnPaint() {
        // Constructing this DC begins painting and its destructor ends it. That validates the
        // window, which would otherwise keep getting WM_PAINT.
        CPaintDC dc(this);
        ++m_nPaints;
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(1, 2, 3));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(GdiWrappers, PaintAndClientDCs) {
    platform::testing::Driver drive;
    CPaintWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Paint", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
    drive.Idle();
    EXPECT_GE(wnd.m_nPaints, 1);
    {
        // The inner block releases the DC before the window is destroyed.
        CClientDC dc(&wnd);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(1, 2, 3));
    }
    wnd.DestroyWindow();
}
