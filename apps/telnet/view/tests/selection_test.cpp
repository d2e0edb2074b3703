// The mouse selection: a click selects nothing, a drag from the screen up
// into the history in Line and in Block mode, moving the start or the end
// within one row, a double-click on a word; the panes invert what is
// selected.
#include "view_fixture.h"

#include "core/history.h"
#include "panes.h"
#include "selection.h"
#include "tncolors.h"

namespace viewtest {
namespace {

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class Selection : public ViewFixture {
protected:
    // Looked up afresh on each use, and only after Open(), which every test calls first.
    CSelection& Sel() { return *Split().m_pSelection; }
};

TEST_F(Selection, AClickWithoutADragSelectsNothing) {
    Open();
    Feed("some text\r\n");
    drive.Click(View()->m_hWnd, {3 * CW() + 1, 1});
    EXPECT_TRUE(Sel().IsEmpty());
    EXPECT_FALSE(Sel().IsTracking());
}

TEST_F(Selection, ADragFromTheScreenIntoTheHistoryInLineAndInBlockMode) {
    Open();
    // Forty line feeds push rows off the screen into the history. The cases use history row 5, so
    // the count has to be above 6 before their rectangles mean anything.
    Feed(std::string(40, '\n'));
    const int lines = Split().History()->m_count;
    ASSERT_GT(lines, 6);
    struct Case {
        int mode;
        RECT history, screen;
    };
    // The anchor is screen cell (10,3) and the drag ends at history cell (4,5). Right and bottom
    // are exclusive, so the screen part ends at 11 and 4. Mode 0 follows the text: the history
    // part runs from column 4 to the end of the line and the screen part starts at column 0. Mode
    // 1 keeps columns 4 to 10 in both parts.
    const Case cases[] = {
        {0, RECT{4, 5, SEL_END_OF_LINE + 1, lines + 1}, RECT{0, 0, 11, 4}},
        {1, RECT{4, 5, 11, lines + 1}, RECT{4, 0, 11, 4}},
    };
    for (const Case& c : cases) {
        // The mode has to be in the setting before the selection begins, as each case starts its
        // own.
        emutest::SetIntSetting(24, c.mode);
        Sel().Begin(1, SELBAND_SCREEN, POINT{10, 3});
        Sel().Extend(1, SELBAND_HISTORY, POINT{4, 5});
        Sel().StopTracking(1, POINT{4, 5});
        EXPECT_TRUE(Same(Sel().GetHistoryRect(1), c.history)) << c.mode << " " << Show(Sel().GetHistoryRect(1));
        EXPECT_TRUE(Same(Sel().GetScreenRect(1), c.screen)) << c.mode << " " << Show(Sel().GetScreenRect(1));
        // Readers asking for another kind get nothing.
        EXPECT_TRUE(Same(Sel().GetScreenRect(2), RECT{0, 0, 0, 0}));
    }
}

TEST_F(Selection, WithinOneRowTheStartMovesLeftOfTheAnchorAndTheEndRightOfIt) {
    Open();
    Sel().Begin(1, SELBAND_SCREEN, POINT{10, 2});
    Sel().Extend(1, SELBAND_SCREEN, POINT{6, 2});
    EXPECT_TRUE(Same(Sel().GetScreenRect(1), RECT{6, 2, 11, 3})) << Show(Sel().GetScreenRect(1));
    // Each Extend is measured from the anchor, not from the previous end: after 6..10 the left
    // edge returns to 10 and the right becomes 14 + 1. The anchor's own cell stays selected in
    // both directions.
    Sel().Extend(1, SELBAND_SCREEN, POINT{14, 2});
    EXPECT_TRUE(Same(Sel().GetScreenRect(1), RECT{10, 2, 15, 3})) << Show(Sel().GetScreenRect(1));
}

TEST_F(Selection, AMouseDragSelectsAndThePaneInvertsTheCells) {
    Open();
    Feed("hello world\r\n");
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetNormalColors(&fg, &bg);
    drive.Drag(View()->m_hWnd, {1 * CW() + 2, CH() / 2}, {4 * CW() + 2, CH() / 2});
    drive.Idle();
    EXPECT_TRUE(Same(Sel().GetScreenRect(1), RECT{1, 0, 5, 1})) << Show(Sel().GetScreenRect(1));
    EXPECT_EQ(CellBackground(View(), 0, 0), bg);
    // Inverting takes each channel from 255. Cell 2 lies inside columns 1 to 4, cells 0 and 6
    // outside.
    EXPECT_EQ(CellBackground(View(), 2, 0), RGB(255 - GetRValue(bg), 255 - GetGValue(bg), 255 - GetBValue(bg)));
    EXPECT_EQ(CellBackground(View(), 6, 0), bg);
}

TEST_F(Selection, ADoubleClickSelectsTheWordAndTheColumnAfterIt) {
    Open();
    Feed("one two three\r\n");
    drive.DoubleClick(View()->m_hWnd, {5 * CW() + 2, CH() / 2});
    drive.Idle();
    // "two" fills columns 4 to 6; the blank at 7 is taken too, so the exclusive right edge is 8.
    EXPECT_TRUE(Same(Sel().GetScreenRect(1), RECT{4, 0, 8, 1})) << Show(Sel().GetScreenRect(1));
    emutest::SetIntSetting(24, 1);
    // Time passes so that the next presses do not count as a continuation of the first
    // double-click.
    drive.Advance(1000);
    drive.DoubleClick(View()->m_hWnd, {9 * CW() + 2, CH() / 2});
    drive.Idle();
    // "three" fills columns 8 to 12, and in mode 1 the right edge is 13, with no further column.
    EXPECT_TRUE(Same(Sel().GetScreenRect(1), RECT{8, 0, 13, 1})) << Show(Sel().GetScreenRect(1));
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

TEST_F(Selection, DraggingToTheTopEdgeScrollsIntoTheHistory) {
    Open();
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
    Feed(lines);
    const int end = View()->GetScrollPos(SB_VERT);
    drive.Press(View()->m_hWnd, {2 * CW() + 1, 3 * CH() + 2});
    // The button stays down at the top edge while Idle runs, which gives the view the chance to
    // scroll all the way to position 0 before the release.
    drive.MoveTo(View()->m_hWnd, {5 * CW() + 1, 0});
    drive.Idle();
    // The view scrolled back as far as it goes; the selection reaches into the history.
    EXPECT_LT(View()->GetScrollPos(SB_VERT), end);
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), 0);
    drive.Release(View()->m_hWnd, {5 * CW() + 1, 0});
    const RECT h = Sel().GetHistoryRect(1);
    EXPECT_EQ(h.top, 0) << Show(h);
    EXPECT_FALSE(Sel().IsTracking());
}

TEST_F(Selection, AShiftClickExtendsTheSelection) {
    Open();
    Feed("one two three four\r\n");
    drive.Drag(View()->m_hWnd, {1 * CW() + 1, CH() / 2}, {3 * CW() + 1, CH() / 2});
    drive.Advance(1000);
    // Shift must be down during the click. The drag's start at column 1 stays the anchor and the
    // click at column 9 replaces its end, giving 1 to 10.
    drive.KeyDown(VK_SHIFT);
    drive.Click(View()->m_hWnd, {9 * CW() + 1, CH() / 2});
    drive.KeyUp(VK_SHIFT);
    drive.Idle();
    EXPECT_TRUE(Same(Sel().GetScreenRect(1), RECT{1, 0, 10, 1})) << Show(Sel().GetScreenRect(1));
}

}  // namespace
}  // namespace viewtest
