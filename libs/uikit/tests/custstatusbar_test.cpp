// The owner-drawn status bar: pane text blue on the button face, the
// progress meter white on blue over its filled part.
#include "uikit_fixture.h"

using namespace uikittest;

namespace {

constexpr UINT kIndicators[] = {0, 3100, 3101};

struct Counts {
    int blue = 0, white = 0, face = 0, other = 0;
};

class StatusBarTest : public UikitTest {
protected:
    CTVCustStatusBar bar;
    void SetUp() override {
        UikitTest::SetUp();
        ASSERT_TRUE(bar.TVCreate(&frame, 0x50008200, 59393));
        ASSERT_TRUE(bar.SetIndicators(kIndicators, 3));
        bar.SetPaneInfo(1, 3100, SBPS_NORMAL, 120);
        bar.SetPaneInfo(2, 3101, SBPS_NORMAL, 80);
        frame.RecalcLayout();
        drive.Idle();
    }
    void TearDown() override {
        // The bar is a child of the frame, so its window goes before the base class cleans up.
        bar.DestroyWindow();
        UikitTest::TearDown();
    }
    // The colours inside a pane's inner rectangle.
    Counts Pane(int nIndex) {
        // Forces a fresh paint and lets it run, so that the capture shows the pane's current text.
        bar.Invalidate();
        drive.Idle();
        platform::Surface s = platform::testing::CapturePixels(bar.m_hWnd);
        CRect rc;
        bar.GetItemRect(nIndex, &rc);
        rc.DeflateRect(5, 3);
        Counts c;
        std::uint32_t face = ::GetSysColor(COLOR_BTNFACE);
        // GetSysColor keeps red in the low byte, the surface keeps it in the high one, so red and
        // blue are swapped: 0x00112233 becomes 0x00332211.
        std::uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                std::uint32_t p = s.pixels[static_cast<size_t>(y * s.stride + x)];
                // The face colour is tested first, so a light face is not counted as white. Blue
                // must lead both other channels by 40: 100, 100, 140 counts, 100, 100, 139 falls
                // into other.
                int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
                // Text is smoothed: its edges mix with what is behind.
                if (p == faceRgb)
                    ++c.face;
                else if (b >= r + 40 && b >= g + 40)
                    ++c.blue;
                else if (r > 210 && g > 210 && b > 210)
                    ++c.white;
                else
                    ++c.other;
            }
        return c;
    }
};

}  // namespace

TEST_F(StatusBarTest, EveryPaneIsOwnerDrawnInBlue) {
    for (int i = 0; i < bar.GetCount(); ++i) EXPECT_TRUE(bar.GetPaneStyle(i) & SBPS_OWNERDRAW) << i;
    bar.SetPaneStyle(1, SBPS_POPOUT);
    // SetPaneStyle adds the owner-draw flag back, so a caller cannot switch off the bar's own
    // painting.
    EXPECT_EQ(bar.GetPaneStyle(1), static_cast<UINT>(SBPS_POPOUT | SBPS_OWNERDRAW));
    bar.TVSetPaneText(1, "");
    Counts empty = Pane(1);
    // With no text there is no blue, so the blue counted next comes from the letters.
    EXPECT_EQ(empty.blue, 0);
    ASSERT_TRUE(bar.TVSetPaneText(1, "WWWWWW"));
    Counts c = Pane(1);
    EXPECT_GT(c.blue, 10);
    EXPECT_EQ(c.white, 0);
    EXPECT_GT(c.face, c.blue);
}

TEST_F(StatusBarTest, ProgressMeterFillsToItsPercentage) {
    bar.TVProgressMeter(1, 0, "WWWWWW");
    EXPECT_EQ(bar.GetPaneText(1), "WWWWWW");
    Counts none = Pane(1);
    EXPECT_GT(none.blue, 10);
    // At 0 percent no part is filled: blue letters on the face, as in a plain pane.
    EXPECT_EQ(none.white, 0);
    EXPECT_GT(none.face, none.blue);

    bar.TVProgressMeter(1, 100, "WWWWWW");
    Counts full = Pane(1);
    EXPECT_GT(full.white, 10);
    // Filled to the end: no face is left, and the blue background outweighs the white letters.
    EXPECT_EQ(full.face, 0);
    EXPECT_GT(full.blue, full.white);

    bar.TVProgressMeter(1, 50, "WWWWWW");
    Counts half = Pane(1);
    EXPECT_GT(half.white, 0);
    EXPECT_GT(half.face, 0);

    // Out of range: nothing changes, not even the text.
    bar.TVProgressMeter(1, 101, "other");
    bar.TVProgressMeter(1, -1, "other");
    EXPECT_EQ(bar.GetPaneText(1), "WWWWWW");
    EXPECT_EQ(bar.m_nProgressPercent, 50);

    // Any pane's text ends the meter.
    bar.TVSetPaneText(2, "x");
    // -1 means no meter is running. The text went to pane 2, yet pane 1 loses its fill.
    EXPECT_EQ(bar.m_nProgressPane, -1);
    Counts plain = Pane(1);
    EXPECT_EQ(plain.white, 0);
    EXPECT_GT(plain.face, plain.blue);
}

TEST(StatusBarWindowless, MeterWithoutWindowIsIgnored) {
    CTVCustStatusBar bar;
    bar.TVProgressMeter(0, 50, "x");
    // Without a window the call leaves the meter unset, even though 50 is a valid percentage.
    EXPECT_EQ(bar.m_nProgressPane, -1);
    SIZE size = bar.GetSize();
    EXPECT_EQ(size.cx, 0);
}
