/*
 * Checks the device contexts of real windows by drawing through GDI calls and reading the pixels
 * back from the window's surface. The tests get their window from Make, which registers a class,
 * shows the window and lets the driver go idle, so the first paint has run before pixels are read.
 * SurfacePixel turns a client point into a position in the surface. The shared driver destroys the
 * windows again in TearDown.
 */
#include <platform/internal/surface.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

// Fills only the client pixels 0 to 9 both ways, because FillRect leaves out the right and bottom
// edges; the rest keeps the class background that BeginPaint erases to.
LRESULT CALLBACK PaintRed(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT r{0, 0, 10, 10};
        FillRect(hdc, &r, red);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class WindowDcTest : public ::testing::Test {
protected:
    void TearDown() override { drive.DestroyAll(); }
    HWND Make(const char* cls, UINT style, DWORD windowStyle, WNDPROC proc) {
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = cls;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(0, cls, "T", windowStyle, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        drive.Idle();
        return w;
    }
    // Surface pixels start at the window's top left corner, not the client's, so the point goes
    // through screen coordinates first. With a stride of 100, a point 9 right and 9 down of that
    // corner is index 909.
    std::uint32_t SurfacePixel(HWND w, POINT client) {
        auto s = platform::GetWindowSurface(w);
        POINT screen = client;
        ClientToScreen(w, &screen);
        RECT wr;
        GetWindowRect(w, &wr);
        return s->pixels[static_cast<size_t>(screen.y - wr.top) * s->stride + (screen.x - wr.left)];
    }
    platform::testing::Driver drive;
};

}  // namespace

TEST_F(WindowDcTest, BeginPaintDrawsIntoTheWindowSurface) {
    HWND w = Make("GdiPaintRed", 0, WS_POPUP, PaintRed);
    EXPECT_EQ(SurfacePixel(w, {0, 0}), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(w, {9, 9}), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(w, {10, 10}), 0xFFFFFFu);  // the class background
    HDC hdc = GetDC(w);
    EXPECT_EQ(GetPixel(hdc, 5, 5), RGB(255, 0, 0));
    SetPixel(hdc, 50, 50, RGB(0, 0, 255));
    EXPECT_EQ(SurfacePixel(w, {50, 50}), 0x0000FFu);
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 96);
    EXPECT_FALSE(DeleteDC(hdc));  // window DCs go back through ReleaseDC
    EXPECT_EQ(ReleaseDC(w, hdc), 1);
}

// CS_OWNDC gives the window one DC for life, so the pen and text colour must outlast ReleaseDC.
TEST_F(WindowDcTest, OwnDcKeepsItsSelectedObjects) {
    HWND w = Make("GdiOwnDc", CS_OWNDC, WS_POPUP, DefWindowProcA);
    HDC first = GetDC(w);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    SelectObject(first, pen);
    SetTextColor(first, RGB(1, 2, 3));
    ReleaseDC(w, first);
    HDC second = GetDC(w);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetCurrentObject(second, OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(second), RGB(1, 2, 3));
    // The pen has to leave the DC before DeleteObject is expected to succeed on it.
    SelectObject(second, GetStockObject(BLACK_PEN));
    ReleaseDC(w, second);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(WindowDcTest, ChildDrawsAtItsOffsetClippedToItself) {
    HWND parent = Make("GdiParent", 0, WS_POPUP | WS_CLIPCHILDREN, DefWindowProcA);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiChild";
    RegisterClassA(&wc);
    HWND child = CreateWindowExA(0, "GdiChild", "", WS_CHILD | WS_VISIBLE, 20, 30, 10, 10, parent, nullptr, nullptr,
                                 nullptr);
    drive.Idle();
    HDC hdc = GetDC(child);
    // Reaches past the 10 by 10 child on every side, so just the clip can keep the blue inside
    // (20,30) to (29,39) of the parent.
    RECT big{-5, -5, 50, 50};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(hdc, &big, blue);
    ReleaseDC(child, hdc);
    DeleteObject(blue);
    EXPECT_EQ(SurfacePixel(parent, {20, 30}), 0x0000FFu);
    EXPECT_EQ(SurfacePixel(parent, {29, 39}), 0x0000FFu);
    EXPECT_NE(SurfacePixel(parent, {30, 40}), 0x0000FFu);
    EXPECT_NE(SurfacePixel(parent, {19, 30}), 0x0000FFu);
}

TEST_F(WindowDcTest, UpdateRegionThroughRegions) {
    HWND w = Make("GdiUpdateRgn", 0, WS_POPUP, DefWindowProcA);
    HRGN rgn = CreateRectRgn(5, 5, 15, 25);
    InvalidateRgn(w, rgn, FALSE);
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetUpdateRgn(w, got, FALSE), ERROR);
    EXPECT_TRUE(PtInRegion(got, 5, 5));
    // Right edges of regions are exclusive: 5 to 15 holds x 14 but not 15.
    EXPECT_FALSE(PtInRegion(got, 15, 5));
    ValidateRgn(w, rgn);
    DeleteObject(rgn);
    DeleteObject(got);
}

TEST_F(WindowDcTest, ControlColoursAreRealBrushes) {
    HWND w = Make("GdiCtlColor", 0, WS_POPUP, DefWindowProcA);
    HDC hdc = GetDC(w);
    auto brush = reinterpret_cast<HBRUSH>(DefWindowProcA(w, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), 0));
    EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetBkColor(hdc), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(w, hdc);
}
