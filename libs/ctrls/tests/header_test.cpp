#include "ctrls_fixture.h"

using namespace ctrlstest;
using namespace tvctrls;

namespace {

class HeaderTest : public CtrlsTest {
protected:
    RECT wr{};
    void SetUp() override {
        CtrlsTest::SetUp();
        ::GetWindowRect(list, &wr);
        int widths[2] = {100, 100};
        ::SendMessageA(list, TVLBM_SETCOLUMNWIDTHS, 2, reinterpret_cast<LPARAM>(widths));
    }
    // A press on the band at band x.
    void PressBand(int x) {
        ::SendMessageA(list, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(wr.left + 1 + x, wr.top + 2));
    }
    void Release(int clientX) { ::SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(clientX, 5)); }
    std::vector<int> Widths() {
        std::vector<int> w(2);
        ::SendMessageA(list, TVLBM_GETCOLUMNWIDTHS, 2, reinterpret_cast<LPARAM>(w.data()));
        return w;
    }
    std::vector<int> Order() {
        std::vector<int> o(2);
        ::SendMessageA(list, TVLBM_GETCOLUMNORDER, 2, reinterpret_cast<LPARAM>(o.data()));
        return o;
    }
};

TEST_F(HeaderTest, WidthsSetForEveryColumnFillTheClientAndAreNotified) {
    RECT client{};
    ::GetClientRect(list, &client);
    auto w = Widths();
    EXPECT_EQ(w[0], 100);
    EXPECT_EQ(w[0] + w[1], client.right);
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().message, TVLBN_WIDTHSCHANGED);
    EXPECT_EQ(Notices().back().lParam, 211);
    // A first column too wide leaves the last one 2 pixels.
    int wide[2] = {client.right + 50, 10};
    ::SendMessageA(list, TVLBM_SETCOLUMNWIDTHS, 2, reinterpret_cast<LPARAM>(wide));
    w = Widths();
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[0] + w[1], client.right);
}

TEST_F(HeaderTest, APressWithinAPixelOfABorderResizesAndAColumnKeepsFourPixels) {
    PressBand(98);  // two pixels from the border at 100
    EXPECT_FALSE(Object(list)->m_resizing);
    Release(50);
    PressBand(99);
    EXPECT_TRUE(Object(list)->m_resizing);
    HCURSOR szh = ::LoadCursorA(::GetModuleHandleA("TVCTRLS.DLL"), "SZH");
    ASSERT_NE(szh, nullptr);
    EXPECT_EQ(::GetCursor(), szh);
    Release(1);
    EXPECT_FALSE(Object(list)->m_resizing);
    EXPECT_EQ(Widths()[0], 4);
    PressBand(4);
    ASSERT_TRUE(Object(list)->m_resizing);
    Release(60);
    EXPECT_EQ(Widths()[0], 60);
}

TEST_F(HeaderTest, AColumnDroppedPastTheEndSwapsWithTheLast) {
    PressBand(40);
    EXPECT_TRUE(Object(list)->m_moving);
    HCURSOR szcol = ::LoadCursorA(::GetModuleHandleA("TVCTRLS.DLL"), "SZCOL");
    ASSERT_NE(szcol, nullptr);
    EXPECT_EQ(::GetCursor(), szcol);
    Release(5000);
    EXPECT_EQ(Order(), (std::vector<int>{1, 0}));
    EXPECT_EQ(Notices().back().message, TVLBN_COLUMNMOVED);
    // Dropped left of the header it goes to the first place.
    PressBand(150);
    Release(-20);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1}));
    // With moving disabled a press on a title does nothing.
    ::SendMessageA(list, TVLBM_ENABLECOLUMNMOVE, 0, 0);
    PressBand(40);
    EXPECT_FALSE(Object(list)->m_moving);
}

TEST_F(HeaderTest, DoubleClicksOnTheDirectionBoxFlipTheOrderAndBack) {
    AddRow(list, {"a", "1"});
    AddRow(list, {"b", "2"});
    AddRow(list, {"c", "3"});
    ::SendMessageA(list, TVLBM_SHOWSORTARROW, 1, 0);
    Notices().clear();
    LPARAM box = MAKELPARAM(wr.right - 2, wr.top + 2);
    ::SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, box);
    EXPECT_EQ(Column(list, 0), "c,b,a");
    EXPECT_EQ(::SendMessageA(list, TVLBM_GETSORTDIRECTION, 0, 0), 2);
    ::SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, box);
    EXPECT_EQ(Column(list, 0), "a,b,c");
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[0].message, TVLBN_SORTDIRECTION);
    EXPECT_EQ(Notices()[0].wParam, 2u);
    EXPECT_EQ(Notices()[1].wParam, 0u);
    // A double-click on the second title sorts by it, after telling the parent.
    ::SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(wr.left + 1 + 150, wr.top + 2));
    EXPECT_EQ(Notices().back().message, TVLBN_SORTCOLUMN);
    EXPECT_EQ(Notices().back().lParam, 1);
    EXPECT_EQ(Object(list)->m_sortKeys, (std::vector<int>{1, 0}));
}

TEST_F(HeaderTest, OrdersAndCountsOtherThanTheColumnsAreRefused) {
    int notPermutation[2] = {1, 1};
    EXPECT_EQ(::SendMessageA(list, TVLBM_SETCOLUMNORDER, 2, reinterpret_cast<LPARAM>(notPermutation)), 0);
    int three[3] = {2, 1, 0};
    EXPECT_EQ(::SendMessageA(list, TVLBM_SETCOLUMNORDER, 3, reinterpret_cast<LPARAM>(three)), 0);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1}));
    int swapped[2] = {1, 0};
    EXPECT_EQ(::SendMessageA(list, TVLBM_SETCOLUMNORDER, 2, reinterpret_cast<LPARAM>(swapped)), 1);
    EXPECT_EQ(Order(), (std::vector<int>{1, 0}));
    auto before = Widths();
    int widths[3] = {1, 2, 3};
    ::SendMessageA(list, TVLBM_SETCOLUMNWIDTHS, 3, reinterpret_cast<LPARAM>(widths));
    EXPECT_EQ(Widths(), before);
    int extents[4] = {};
    EXPECT_EQ(::SendMessageA(list, TVLBM_GETCOLUMNEXTENTS, 2, reinterpret_cast<LPARAM>(extents)), 2);
    EXPECT_EQ(extents[2], 0);           // column 1 is shown first
    EXPECT_EQ(extents[0], before[1]);   // column 0 follows it
}

TEST_F(HeaderTest, SizingToNothingAndBackKeepsTheWidths) {
    auto before = Widths();
    RECT client{};
    ::GetClientRect(list, &client);
    ::SendMessageA(list, WM_SIZE, 0, MAKELPARAM(0, client.bottom));
    EXPECT_EQ(Widths(), before);
    ::SendMessageA(list, WM_SIZE, 0, MAKELPARAM(client.right * 2, client.bottom));
    auto after = Widths();
    EXPECT_EQ(after[0], before[0] * 2);
}

}  // namespace

namespace {

// The band as painted: button face, a separator where the first column
// ends, the primary column's title underlined, the direction box at the
// right; a list without a caption paints no band.
TEST_F(HeaderTest, TheBandShowsTitlesSeparatorsAndTheUnderline) {
    ::SendMessageA(list, TVLBM_SHOWSORTARROW, 1, 0);
    ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drive.Idle();
    ::SendMessageA(list, WM_NCPAINT, 1, 0);
    auto shot = platform::testing::CapturePixels(list, false);
    ASSERT_GT(shot.height, 0);
    POINT origin{0, 0};
    ::ClientToScreen(list, &origin);
    int bandHeight = origin.y - wr.top;
    ASSERT_GT(bandHeight, 4);
    auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y) * shot.stride + x] & 0xFFFFFF; };
    auto rgb = [](COLORREF c) { return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
    const std::uint32_t face = rgb(::GetSysColor(COLOR_BTNFACE));
    const std::uint32_t shadow = rgb(::GetSysColor(COLOR_BTNSHADOW));
    int mid = bandHeight / 2;
    EXPECT_EQ(at(60, 2), face);
    // The separator at the first column's right edge (100), band left 1.
    EXPECT_EQ(at(1 + 100, mid), shadow);
    // An unbroken line under "Type": a row of the band dark from x 6 to 16.
    bool underline = false;
    for (int y = 2; y < bandHeight - 1 && !underline; ++y) {
        bool run = true;
        for (int x = 6; x < 16; ++x) run = run && at(x, y) == 0;
        underline = run;
    }
    EXPECT_TRUE(underline);
    // The arrow in the box is black.
    int w = ::GetSystemMetrics(SM_CXHTHUMB);
    bool arrow = false;
    for (int x = shot.width - w; x < shot.width - 2; ++x)
        for (int y = 2; y < bandHeight - 2; ++y) arrow = arrow || at(x, y) == 0;
    EXPECT_TRUE(arrow);
    // The list without a caption has no band: its top row is the client's.
    auto plainShot = platform::testing::CapturePixels(plain, false);
    bool faceRow = true;
    for (int x = 4; x < 60; ++x) faceRow = faceRow && (plainShot.pixels[static_cast<size_t>(2) * plainShot.stride + x] & 0xFFFFFF) == face;
    EXPECT_FALSE(faceRow);
}

// The direction box shows the library's arrow icons: pointing down while the
// order ascends, up while it descends.
TEST_F(HeaderTest, TheDirectionBoxShowsTheArrowOfTheOrder) {
    ::SendMessageA(list, TVLBM_SHOWSORTARROW, 1, 0);
    int w = ::GetSystemMetrics(SM_CXHTHUMB);
    POINT origin{0, 0};
    ::ClientToScreen(list, &origin);
    int bandHeight = origin.y - wr.top;
    // Widths of the dark runs in the box, row by row (rows without any left out).
    auto arrowRows = [&] {
        ::SendMessageA(list, WM_NCPAINT, 1, 0);
        auto shot = platform::testing::CapturePixels(list, false);
        std::vector<int> rows;
        for (int y = 2; y < bandHeight - 2; ++y) {
            int n = 0;
            for (int x = shot.width - w + 3; x < shot.width - 3; ++x)
                n += (shot.pixels[static_cast<size_t>(y) * shot.stride + x] & 0xFFFFFF) == 0 ? 1 : 0;
            if (n > 0) rows.push_back(n);
        }
        return rows;
    };
    auto down = arrowRows();
    ASSERT_GE(down.size(), 3u);
    EXPECT_GT(down.front(), down.back()) << "ascending: pointing down";
    ::SendMessageA(list, TVLBM_SETSORTDIRECTION, 1, 0);
    auto up = arrowRows();
    ASSERT_GE(up.size(), 3u);
    EXPECT_LT(up.front(), up.back()) << "descending: pointing up";
}

}  // namespace
