/*
 * Draws image lists and reads pixels back to check masks, background colours and dragging. The
 * first two tests draw into a 32-bit bitmap selected into a memory DC and compare single pixels
 * through PixelAt. The drag test works on the live host window instead: it captures the window's
 * pixels again for each check, while a WM_MOUSEMOVE handler moves the drag image. The colours are
 * picked so that image, masked pixel and background can be told apart.
 */
#include "fixture.h"

#include <platform/internal/surface.h>

using namespace comctltest;

namespace {

class ImageList : public ComctlTest {};

// Only the three colour bytes are kept, so the result compares equal to an RGB() value whatever
// the top byte holds.
COLORREF PixelAt(HDC dc, int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }

TEST_F(ImageList, MaskedImagesDrawTransparently) {
    HIMAGELIST il = ImageList_Create(8, 8, ILC_MASK | ILC_COLOR32, 2, 2);
    ASSERT_TRUE(il);
    // The strip is 16 x 8: a red and a blue image, each with a green pixel at (1,1) that becomes
    // the transparent one.
    HBITMAP bmp = Strip(8, 8, {RGB(255, 0, 0), RGB(0, 0, 255)}, RGB(0, 255, 0));
    // The result is the index of the first image added. The 16-pixel width holds two 8-pixel
    // images, so the count becomes 2.
    EXPECT_EQ(ImageList_AddMasked(il, bmp, RGB(0, 255, 0)), 0);
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    DeleteObject(bmp);

    HBITMAP target = CreateBitmap(16, 8, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 16, 8};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &all, white);
    // Image 1 is drawn at x = 8, so its masked pixel (1,1) lands on (9,1) of the target.
    EXPECT_TRUE(ImageList_Draw(il, 1, dc, 8, 0, ILD_TRANSPARENT));
    EXPECT_EQ(PixelAt(dc, 8, 0), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(dc, 9, 1), RGB(255, 255, 255)) << "the masked pixel lets the background through";
    EXPECT_EQ(PixelAt(dc, 0, 0), RGB(255, 255, 255)) << "nothing drawn outside";
    // ILD_MASK draws the mask itself: opaque pixels come out black and transparent ones white.
    EXPECT_TRUE(ImageList_Draw(il, 0, dc, 0, 0, ILD_MASK));
    EXPECT_EQ(PixelAt(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(dc, 1, 1), RGB(255, 255, 255));
    ImageList_SetBkColor(il, RGB(10, 20, 30));
    EXPECT_TRUE(ImageList_Draw(il, 0, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(PixelAt(dc, 1, 1), RGB(10, 20, 30)) << "a background colour fills the masked pixels";
    EXPECT_FALSE(ImageList_Draw(il, 5, dc, 0, 0, ILD_NORMAL));

    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(il, 1, &info));
    EXPECT_TRUE(info.hbmImage);
    EXPECT_TRUE(info.hbmMask);
    // Image 1 starts one image width, 8 pixels, into the list's bitmap.
    EXPECT_EQ(info.rcImage.left, 8);
    EXPECT_TRUE(ImageList_Remove(il, 0));
    EXPECT_EQ(ImageList_GetImageCount(il), 1);
    // The target must leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    EXPECT_TRUE(ImageList_Destroy(il));
    EXPECT_FALSE(ImageList_Destroy(il)) << "a destroyed list is refused";
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
}

TEST_F(ImageList, AddWithAMaskBitmap) {
    HIMAGELIST il = ImageList_Create(4, 4, ILC_MASK, 1, 1);
    HBITMAP img = Strip(4, 4, {RGB(200, 0, 0)});
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mask);
    // In the mask black means opaque and white means transparent, so only (2,2) will let the
    // background through.
    PatBlt(mdc, 0, 0, 4, 4, BLACKNESS);
    SetPixelV(mdc, 2, 2, RGB(255, 255, 255));
    // A bitmap can be selected into only one DC at a time, so the mask is released before the
    // image list has to read it.
    SelectObject(mdc, old);
    DeleteDC(mdc);
    EXPECT_EQ(ImageList_Add(il, img, mask), 0);
    HBITMAP target = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, target);
    PatBlt(dc, 0, 0, 4, 4, WHITENESS);
    ImageList_Draw(il, 0, dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(PixelAt(dc, 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(dc, 2, 2), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(img);
    DeleteObject(mask);
    ImageList_Destroy(il);
}

// The drag image is drawn over the lock window where the mouse is and
// the window's own pixels come back where it was.
TEST_F(ImageList, DragImageFollowsTheMouse) {
    HIMAGELIST il = ImageList_Create(8, 8, ILC_MASK, 1, 1);
    HBITMAP bmp = Strip(8, 8, {RGB(255, 0, 0)});
    ImageList_Add(il, bmp, nullptr);
    DeleteObject(bmp);
    drive.Idle();
    // Coordinates count from the window's corner, not the client area's. A point outside the
    // capture gives 0xFFFFFFFF, which no RGB() value can equal. Captured pixels hold red in the
    // high colour byte, so the channels are repacked in COLORREF order.
    auto windowPixel = [&](int x, int y) {
        platform::Surface s = platform::testing::CapturePixels(host, false);
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) return COLORREF(0xFFFFFFFF);
        std::uint32_t rgb = s.pixels[static_cast<size_t>(y * s.stride + x)];
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    COLORREF background = windowPixel(100, 100);
    ASSERT_NE(background, RGB(255, 0, 0));
    // With the hot spot at (2,2), entering at (100,100) puts the image's corner at (98,98), so
    // (97,97) is just outside it.
    EXPECT_TRUE(ImageList_BeginDrag(il, 0, 2, 2));
    EXPECT_FALSE(ImageList_BeginDrag(il, 0, 0, 0)) << "one drag at a time";
    EXPECT_TRUE(ImageList_DragEnter(host, 100, 100));
    EXPECT_EQ(windowPixel(100, 100), RGB(255, 0, 0));
    EXPECT_EQ(windowPixel(98, 98), RGB(255, 0, 0)) << "the hot spot is at the point";
    EXPECT_EQ(windowPixel(97, 97), background);

    struct Follow {
        bool on = true;
    } follow;
    // The drag functions take positions relative to the whole window, frame included, so the
    // client point goes through screen coordinates. The casts to short keep negative coordinates
    // negative.
    OnMessage() = [&](HWND h, UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
        if (h != host || msg != WM_MOUSEMOVE || !follow.on) return false;
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT wr;
        GetWindowRect(host, &wr);
        ClientToScreen(host, &p);
        ImageList_DragMove(p.x - wr.left, p.y - wr.top);
        return false;
    };
    POINT client{200, 150};
    drive.MoveTo(host, client);
    POINT screen = client;
    ClientToScreen(host, &screen);
    RECT wr;
    GetWindowRect(host, &wr);
    // This is the same conversion as in the handler, giving the place where the hot spot should
    // now be.
    POINT at{screen.x - wr.left, screen.y - wr.top};
    EXPECT_EQ(windowPixel(at.x, at.y), RGB(255, 0, 0));
    EXPECT_EQ(windowPixel(100, 100), background) << "the old place is restored";
    POINT pos{}, hot{};
    EXPECT_TRUE(ImageList_GetDragImage(&pos, &hot));
    EXPECT_EQ(pos.x, at.x);
    // The hot spot is still that of the first BeginDrag; the refused second call, with (0,0), did
    // not change it.
    EXPECT_EQ(hot.x, 2);

    ImageList_DragShowNolock(FALSE);
    EXPECT_EQ(windowPixel(at.x, at.y), background) << "hidden while the window draws";
    ImageList_DragShowNolock(TRUE);
    EXPECT_EQ(windowPixel(at.x, at.y), RGB(255, 0, 0));
    ImageList_DragLeave(host);
    ImageList_EndDrag();
    EXPECT_EQ(windowPixel(at.x, at.y), background);
    follow.on = false;
    ImageList_Destroy(il);
}

}  // namespace
