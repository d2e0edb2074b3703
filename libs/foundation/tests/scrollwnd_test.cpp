// The scroll window on the headless screen: sizes, bars against the client
// size, scroll messages and keys.
#include "widgets.h"

#include <foundation/scrollwnd.h>

#include <gtest/gtest.h>

#include <vector>

using foundtest::HasStyle;
using foundtest::HostWindow;

namespace {

// Records the scroll codes that reach OnScroll.
class RecordingScrollWnd : public CTVScrollWnd {
public:
    std::vector<UINT> codes;
    // The code is recorded first and then passed to the base class, so the window still scrolls as
    // it would without the recorder.
    BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll) override {
        codes.push_back(scrollCode);
        return CTVScrollWnd::OnScroll(scrollCode, position, doScroll);
    }
};

class ScrollWindow : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HostWindow host;
    RecordingScrollWnd wnd;

    void SetUp() override {
        ASSERT_TRUE(wnd.Create(nullptr, "scroll", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &host, 1));
        drive.Idle();
    }
    void TearDown() override {
        // The child goes before the driver destroys the remaining windows, and the temporary maps
        // are emptied last.
        wnd.DestroyWindow();
        drive.DestroyAll();
        foundtest::DeleteTempMaps();
    }
    bool HBar() const { return HasStyle(wnd.m_hWnd, WS_HSCROLL); }
    bool VBar() const { return HasStyle(wnd.m_hWnd, WS_VSCROLL); }
};

TEST_F(ScrollWindow, PageAndLineDefaultToTenthsOfTotalAndPage) {
    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    int mode = 0;
    SIZE total, page, line;
    wnd.GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(MM_TEXT, mode);
    EXPECT_EQ(CSize(1000, 500), CSize(total));
    // No page or line was given, so the page is a tenth of the total (1000 / 10 = 100) and the
    // line a tenth of the page (100 / 10 = 10).
    EXPECT_EQ(CSize(100, 50), CSize(page));
    EXPECT_EQ(CSize(10, 5), CSize(line));

    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500), CSize(300, 30), CSize(7, 3));
    wnd.GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(CSize(300, 30), CSize(page));
    EXPECT_EQ(CSize(7, 3), CSize(line));
}

TEST_F(ScrollWindow, BarsFollowTotalAgainstClient) {
    // Client 200 x 100; bars are 16 wide.
    struct Case {
        CSize total;
        bool h, v;
    } cases[] = {
        {{100, 50}, false, false},
        {{200, 100}, false, false},
        {{210, 70}, true, false},   // the horizontal bar leaves 84 rows: still no vertical range
        {{210, 90}, true, true},    // its height makes the vertical range positive
        {{150, 300}, false, true},
        {{190, 300}, true, true},   // the vertical bar's width makes the horizontal range positive
        {{1000, 500}, true, true},
    };
    // The cases run on one window in turn, so bars must also disappear again, as the horizontal
    // one does for 150 x 300. One bar can call for the other: 90 rows fit into 100 but not into
    // 100 - 16 = 84, and 190 columns do not fit into 200 - 16 = 184.
    for (const Case& c : cases) {
        wnd.SetScrollSizes(MM_TEXT, c.total);
        EXPECT_EQ(c.h, HBar()) << c.total.cx << " x " << c.total.cy;
        EXPECT_EQ(c.v, VBar()) << c.total.cx << " x " << c.total.cy;
    }
}

TEST_F(ScrollWindow, SmallTotalHidesBarsAndGoesBackToOrigin) {
    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    wnd.ScrollToPosition(CPoint(300, 200));
    EXPECT_EQ(CPoint(300, 200), wnd.GetScrollPosition());
    wnd.SetScrollSizes(MM_TEXT, CSize(50, 50));
    EXPECT_FALSE(HBar());
    EXPECT_FALSE(VBar());
    EXPECT_EQ(CPoint(0, 0), wnd.GetScrollPosition());
}

TEST_F(ScrollWindow, ThumbTrackMovesAndThumbPositionDoesNot) {
    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    // SB_THUMBPOSITION ends a drag whose SB_THUMBTRACK messages have already moved the window, so
    // by itself it moves nothing.
    wnd.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40));
    EXPECT_EQ(0, wnd.GetScrollPosition().y);
    wnd.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40));
    EXPECT_EQ(40, wnd.GetScrollPosition().y);
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 70));
    EXPECT_EQ(CPoint(70, 40), wnd.GetScrollPosition());
    // Lines, pages and the ends, limited to the range.
    wnd.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // The total height of 500 gives a page of 50 and a line of 5, so 40 becomes 45.
    EXPECT_EQ(45, wnd.GetScrollPosition().y);
    // A page up from 45 would reach -5 and is stopped at 0.
    wnd.SendMessage(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(0, wnd.GetScrollPosition().y);
    wnd.SendMessage(WM_VSCROLL, SB_BOTTOM);
    int low = 0, high = 0;
    // The upper end is read from the bar instead of being written here as a number. The check that
    // it is above 0 keeps the comparison from passing on an empty range.
    wnd.GetScrollRange(SB_VERT, &low, &high);
    EXPECT_EQ(high, wnd.GetScrollPosition().y);
    EXPECT_GT(high, 0);
    wnd.SendMessage(WM_HSCROLL, SB_TOP);
    EXPECT_EQ(0, wnd.GetScrollPosition().x);
}

TEST_F(ScrollWindow, EachKeySendsItsScrollMessage) {
    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    // Simulated keys go to the window that has the focus.
    wnd.SetFocus();
    // The low byte of a code is the horizontal scroll and the high byte the vertical one, with
    // 0xFF for no movement on that axis. End alone therefore goes to the right end, and Ctrl with
    // End goes to the bottom.
    struct Case {
        UINT modifier, vk, code;
    } cases[] = {
        {0, VK_PRIOR, MAKEWORD(0xFF, SB_PAGEUP)},     {0, VK_NEXT, MAKEWORD(0xFF, SB_PAGEDOWN)},
        {0, VK_END, MAKEWORD(SB_BOTTOM, 0xFF)},       {VK_CONTROL, VK_END, MAKEWORD(0xFF, SB_BOTTOM)},
        {0, VK_HOME, MAKEWORD(SB_TOP, 0xFF)},         {VK_CONTROL, VK_HOME, MAKEWORD(0xFF, SB_TOP)},
        {0, VK_LEFT, MAKEWORD(SB_LINEUP, 0xFF)},      {0, VK_UP, MAKEWORD(0xFF, SB_LINEUP)},
        {0, VK_RIGHT, MAKEWORD(SB_LINEDOWN, 0xFF)},   {0, VK_DOWN, MAKEWORD(0xFF, SB_LINEDOWN)},
    };
    for (const Case& c : cases) {
        wnd.codes.clear();
        if (c.modifier != 0) {
            drive.KeyWith(c.modifier, c.vk);
        } else {
            drive.Key(c.vk);
        }
        drive.Idle();
        ASSERT_EQ(1u, wnd.codes.size()) << c.vk;
        EXPECT_EQ(c.code, wnd.codes[0]) << c.vk;
    }
    wnd.codes.clear();
    drive.Key('A');
    drive.Idle();
    EXPECT_TRUE(wnd.codes.empty());
}

TEST_F(ScrollWindow, ResizeWithoutOwnSizesLeavesNoBars) {
    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    ASSERT_TRUE(HBar());
    wnd.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
    drive.Idle();
    // A total of 1000 x 500 would still exceed the new 300 x 200, yet both bars are gone: what
    // SetScrollSizes set up does not outlast a resize.
    EXPECT_FALSE(HBar());
    EXPECT_FALSE(VBar());
}

TEST_F(ScrollWindow, PreparedContextDrawsAtLogicalPositions) {
    wnd.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    wnd.ScrollToPosition(CPoint(30, 20));
    CClientDC dc(&wnd);
    // Shifts the origin by the scroll position, so the logical point (30, 20) falls on the
    // client's top left corner.
    wnd.OnPrepareDC(&dc);
    CPoint p(30, 20);
    dc.LPtoDP(&p);
    EXPECT_EQ(CPoint(0, 0), p);
}

}  // namespace
