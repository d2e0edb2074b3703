/*
 * Checks how windows collect an update area and paint it, and where the pixels and device contexts
 * come from. A test creates a window through the fixture, installs a handler for WM_PAINT or
 * relies on the log, invalidates something, and lets drive.Idle() deliver the paint. A window that
 * is shown starts with a paint pending, so several tests call Idle once beforehand and clear the
 * log, to count just what follows. The provider test replaces the source of device contexts for
 * the whole process, and the Paint fixture takes it out again. The scrolling test reads the
 * window's surface directly.
 */
#include "msglog.h"

#include <platform/internal/surface.h>

using namespace usertest;

namespace {

// The provider is removed here rather than in the test, so that it also goes when an ASSERT leaves
// the test early. It goes before the base class destroys the windows.
class Paint : public UserTest {
protected:
    void TearDown() override {
        platform::SetWindowDcProvider(nullptr);
        UserTest::TearDown();
    }
};

// The rectangle, erase flag and DC are those of the latest paint; count adds up over all of them.
struct PaintSeen {
    RECT rc{};
    BOOL erase = FALSE;
    HDC hdc = nullptr;
    int count = 0;
};

// Keeps a reference to seen, which must therefore outlive every paint of the window. BeginPaint
// validates the update area, so one invalidation leads to one count. Other messages return false
// and go on to DefWindowProc.
Handler Painter(PaintSeen& seen) {
    return [&seen](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT) return false;
        PAINTSTRUCT ps;
        seen.hdc = BeginPaint(h, &ps);
        seen.rc = ps.rcPaint;
        seen.erase = ps.fErase;
        ++seen.count;
        EndPaint(h, &ps);
        r = 0;
        return true;
    };
}

TEST_F(Paint, UpdateAreaIsTheUnionOfInvalidatedRectangles) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    PaintSeen seen;
    // Installed after creation but in time for the first paint, which waits until Idle.
    Handlers()[w] = Painter(seen);
    drive.Idle();
    EXPECT_EQ(seen.count, 1) << "a window shown is painted";
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 45};
    InvalidateRect(w, &a, FALSE);
    // The bounding box of both rectangles is now (10, 10) to (60, 45).
    InvalidateRect(w, &b, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 45);
    // Leaves b alone, so the left edge becomes 50. Cutting a out of the bounding box instead would
    // still leave 10, because the box reaches down to 45 below a.
    ValidateRect(w, &a);
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 50);
    drive.Idle();
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.rc.left, 50);
    EXPECT_EQ(seen.rc.right, 60);
    // Both rectangles were invalidated with FALSE for erase.
    EXPECT_FALSE(seen.erase);
    EXPECT_TRUE(seen.hdc) << "a placeholder DC without GDI";
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    drive.Idle();
    EXPECT_EQ(seen.count, 2) << "nothing to paint, no WM_PAINT";
}

TEST_F(Paint, EraseComesFromBeginPaintAndReportsWhetherItErased) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    PaintSeen seen;
    Handlers()[w] = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (msg == WM_ERASEBKGND) {
            r = 0;  // not erased: BeginPaint reports fErase
            return true;
        }
        // A new Painter is made for each message, but they all write to the same seen, so nothing
        // is lost between them.
        return Painter(seen)(h, msg, wp, lp, r);
    };
    drive.Idle();
    Log().clear();
    InvalidateRect(w, nullptr, TRUE);
    drive.Idle();
    // WM_ERASEBKGND is sent from inside BeginPaint, while WM_PAINT is already being handled and
    // logged, hence this order.
    EXPECT_EQ(MessagesOf(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_TRUE(seen.erase);
}

TEST_F(Paint, UnhandledPaintIsValidatedSoItDoesNotRepeat) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    int paints = 0;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT) return false;
        ++paints;
        r = 0;
        return true;  // no BeginPaint
    };
    drive.Idle();
    // Nothing in the handler validated the window, so a second count would mean the area had
    // stayed invalid after WM_PAINT returned.
    EXPECT_EQ(paints, 1);
}

TEST_F(Paint, InvalidatingDuringPaintIsKept) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    int paints = 0;
    Handlers()[w] = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        // Paints 1 and 2 each ask for another and paint 3 does not, so a single Idle runs through
        // three.
        if (++paints < 3) InvalidateRect(h, nullptr, FALSE);  // an animation's next frame
        r = 0;
        return true;
    };
    drive.Idle();
    EXPECT_EQ(paints, 3);
}

TEST_F(Paint, BeginPaintHidesTheCaretOnlyWhileItPaints) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    drive.Idle();
    CreateCaret(w, nullptr, 1, 10);
    ShowCaret(w);
    // Stays -1 if no paint happens, which the check for 1 would catch.
    int during = -1;
    Handlers()[w] = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        // A new caret has hide level 1 and ShowCaret brings it to 0; BeginPaint raises it to 1
        // again and EndPaint lowers it.
        during = platform::user::GetCaretState().hideLevel;
        EndPaint(h, &ps);
        r = 0;
        return true;
    };
    InvalidateRect(w, nullptr, FALSE);
    drive.Idle();
    EXPECT_EQ(during, 1);
    EXPECT_EQ(platform::user::GetCaretState().hideLevel, 0);
    DestroyCaret();
}

TEST_F(Paint, ChildrenShareTheInvalidationUnlessClipped) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    HWND c = Child(w, 1, {10, 10, 60, 40});
    drive.Idle();
    Log().clear();
    InvalidateRect(w, nullptr, TRUE);
    drive.Idle();
    EXPECT_EQ(MessagesOf(c, {WM_PAINT}).size(), 1u);
    // With this style the parent's update area leaves out the space its children cover, so
    // invalidating the parent no longer reaches the child.
    SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_CLIPCHILDREN);
    Log().clear();
    InvalidateRect(w, nullptr, TRUE);
    drive.Idle();
    EXPECT_EQ(MessagesOf(c, {WM_PAINT}).size(), 0u);
    EXPECT_EQ(MessagesOf(w, {WM_PAINT}).size(), 1u);
    Log().clear();
    // RDW_ALLCHILDREN includes the child in spite of WS_CLIPCHILDREN, and RDW_UPDATENOW sends the
    // paints before the call returns: one for each window.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(MessagesOf(nullptr, {WM_PAINT}).size(), 2u) << "painted at once, no pumping";
}

TEST_F(Paint, UpdateWindowPaintsAtOnce) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    drive.Idle();
    InvalidateRect(w, nullptr, FALSE);
    Log().clear();
    UpdateWindow(w);
    EXPECT_EQ(MessagesOf(w, {WM_PAINT}).size(), 1u);
    Log().clear();
    // The first call left nothing invalid, so this one sends no message.
    UpdateWindow(w);
    EXPECT_EQ(MessagesOf(w, {WM_PAINT}).size(), 0u);
}

struct ProviderLog {
    std::vector<platform::WindowDcRequest> requests;
    int released = 0;
};
// Global because Acquire and Release are plain functions with no other place to keep what they
// see.
ProviderLog g_provider;

HDC Acquire(const platform::WindowDcRequest& r) {
    g_provider.requests.push_back(r);
    // A made-up handle, never null: 0x7001 for the first request, 0x7002 for the second. Clearing
    // the list starts the numbers again.
    return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x7000 + g_provider.requests.size()));
}
bool Release(HWND, HDC) {
    ++g_provider.released;
    return true;
}

TEST_F(Paint, DeviceContextsComeFromTheProviderWithOriginAndClip) {
    // Static because the platform holds its address until TearDown, after the test body has
    // returned.
    static const platform::WindowDcProvider provider{Acquire, Release};
    g_provider = {};
    platform::SetWindowDcProvider(&provider);
    HWND w = Top("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 308, 227});
    HWND a = Child(w, 1, {10, 10, 60, 40}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND b = Child(w, 2, {40, 20, 90, 50}, WS_CHILD | WS_VISIBLE);
    // Children are created at the bottom of the z-order, so b has to be raised to lie over a.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    drive.Idle();
    // Painting during Idle may have asked for contexts; dropping those makes request 0 the one
    // from GetDC.
    g_provider.requests.clear();
    g_provider.released = 0;
    HDC dc = GetDC(a);
    ASSERT_EQ(g_provider.requests.size(), 1u);
    const auto& req = g_provider.requests[0];
    EXPECT_EQ(req.hwnd, a);
    // The origin is a's client corner within the top-level window's surface: a frame of 4 and a
    // top of 23, plus a's own 10.
    EXPECT_EQ(req.origin.x, 4 + 10);
    EXPECT_EQ(req.origin.y, 23 + 10);
    ASSERT_TRUE(req.surface);
    EXPECT_EQ(req.surface->width, 308);
    EXPECT_EQ(req.surface->height, 227);
    // b lies above a, and a clips siblings: b's corner is cut out.
    int area = 0;
    for (const RECT& r : req.clip) area += (r.right - r.left) * (r.bottom - r.top);
    // a spans 10 to 60 by 10 to 40, which is 1500 pixels. b starts at (40, 20) and covers 20 by 20
    // of them, leaving 1100. The sum works because the clip rectangles do not overlap.
    EXPECT_EQ(area, 50 * 30 - 20 * 20);
    EXPECT_EQ(WindowFromDC(dc), a);
    EXPECT_EQ(ReleaseDC(a, dc), 1);
    EXPECT_EQ(g_provider.released, 1);
    // The context was already given back, so it is no longer a's to release.
    EXPECT_EQ(ReleaseDC(a, dc), 0);
}

TEST_F(Paint, SurfacesBelongToTopLevelWindowsAndFollowTheirSize) {
    HWND w = Top("P", WS_POPUP | WS_VISIBLE, {0, 0, 40, 30});
    HWND c = Child(w, 1);
    auto s = platform::GetWindowSurface(w);
    ASSERT_TRUE(s);
    EXPECT_EQ(platform::GetWindowSurface(c), s);
    EXPECT_EQ(s->width, 40);
    // The top left pixel has index 0 whatever the row length, so it can be compared after the
    // resize.
    s->pixels[0] = 0x123456;
    SetWindowPos(w, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER);
    auto bigger = platform::GetWindowSurface(w);
    EXPECT_EQ(bigger->width, 80);
    EXPECT_EQ(bigger->pixels[0], 0x123456u) << "kept pixels survive a resize";
    RECT u;
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.right, 80);
}

}  // namespace

namespace {

class Scrolling : public UserTest {};

TEST_F(Scrolling, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
    HWND w = Top("S", WS_POPUP | WS_VISIBLE, {0, 0, 20, 10});
    drive.Idle();
    auto s = platform::GetWindowSurface(w);
    ASSERT_TRUE(s);
    // Each pixel holds the number of its row, so after the scroll its value tells which row it
    // came from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) s->pixels[static_cast<std::size_t>(y * s->stride + x)] = static_cast<std::uint32_t>(y);
    RECT update{};
    // Moving up by 2 puts row 2 in row 0 and row 9 in row 7; rows 8 and 9 have no source and
    // become the update area.
    EXPECT_EQ(ScrollWindowEx(w, 0, -2, nullptr, nullptr, nullptr, &update, SW_INVALIDATE), 2 /* SIMPLEREGION */);
    EXPECT_EQ(s->pixels[0], 2u);
    EXPECT_EQ(s->pixels[static_cast<std::size_t>(7 * s->stride + 5)], 9u);
    EXPECT_EQ(update.top, 8);
    EXPECT_EQ(update.bottom, 10);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 8);
    EXPECT_EQ(u.right, 20);
    // A popup without a frame has its client corner at the surface's corner, so this child shows
    // columns 2 to 5 of rows 3 and 4. It has not been painted yet, so the parent's pixels are
    // still there.
    HWND c = Child(w, 1, {2, 3, 6, 5});
    auto shot = platform::testing::CapturePixels(c);
    EXPECT_EQ(shot.width, 4);
    EXPECT_EQ(shot.height, 2);
    EXPECT_EQ(shot.pixels[0], 5u) << "row 3 shows what row 5 held";
}

}  // namespace
