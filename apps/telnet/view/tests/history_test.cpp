// The scroll-back history: in one view above the live screen, and in the
// upper row of a split window.
#include "view_fixture.h"

#include "core/history.h"
#include "panes.h"
#include "tncolors.h"

#include <string>

namespace viewtest {
namespace {

class HistoryView : public ViewFixture {
protected:
    std::string Lines(int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i) s += std::to_string(i) + "\r\n";
        return s;
    }
};

TEST_F(HistoryView, LinesThatLeaveTheTopAreKeptAndTheRangeCoversThem) {
    Open();
    Feed(Lines(1, 100));
    CHistoryBuffer* h = Split().History();
    ASSERT_NE(h, nullptr);
    // 100 lines and the empty line under them on 24 rows.
    EXPECT_EQ(h->m_count, 77);
    int lo = 0, hi = 0;
    View()->GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(hi - lo, 77);
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), hi);
    // The live screen fills the view.
    EXPECT_EQ(View()->ScreenPane()->PaneRect().top, 0);
}

TEST_F(HistoryView, ScrolledBackTheSingleViewShowsHistoryAboveTheScreen) {
    Open();
    Feed(Lines(1, 100));
    const int end = View()->GetScrollPos(SB_VERT);
    View()->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, end - 10), 0);
    drive.Idle();
    EXPECT_EQ(View()->HistoryPane()->PaneRect().bottom, 10 * CH());
    EXPECT_EQ(View()->ScreenPane()->PaneRect().top, 10 * CH());
    COLORREF fg = 0, hbg = 0, nbg = 0;
    TNCOLORS_GetHistoryColors(&fg, &hbg);
    TNCOLORS_GetNormalColors(&fg, &nbg);
    EXPECT_EQ(CellBackground(View(), 5, 0), hbg);
    EXPECT_EQ(CellBackground(View(), 5, 12), nbg);
    // History line 67 ("68") sits in the first row and carries ink.
    EXPECT_NE(CellInk(View(), 0, 0).find('#'), std::string::npos);
    Snapshot("history_single");
}

// The mouse wheel scrolls back through the history and forth again, three
// lines a notch, and no further than the live screen's end.
TEST_F(HistoryView, TheWheelScrollsTheHistoryThreeLinesANotch) {
    Open();
    Feed(Lines(1, 100));
    const int end = View()->GetScrollPos(SB_VERT);
    View()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * 120), 0);
    drive.Idle();
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), end - 6);
    EXPECT_EQ(View()->ScreenPane()->PaneRect().top, 6 * CH());
    View()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    drive.Idle();
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), end - 3);
    View()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-5 * 120)), 0);
    drive.Idle();
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), end);
    EXPECT_EQ(View()->ScreenPane()->PaneRect().top, 0);
}

TEST_F(HistoryView, ASplitWindowShowsTheHistoryInTheUpperRow) {
    Open();
    Feed(Lines(1, 60));
    ASSERT_TRUE(Split().SplitRow(8 * CH()));
    drive.Idle();
    CPSMgr* upper = Split().UpperView();
    CPSMgr* lower = Split().LowerView();
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->HistoryLinesSeen(), Split().History()->m_count);
    COLORREF fg = 0, hbg = 0;
    TNCOLORS_GetHistoryColors(&fg, &hbg);
    EXPECT_EQ(CellBackground(upper, 3, 0), hbg);
    // More lines scroll the history half along.
    const int before = Split().History()->m_count;
    Feed(Lines(61, 70));
    EXPECT_EQ(upper->HistoryLinesSeen(), before + 10);
    Snapshot("history_split");
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

TEST_F(HistoryView, TheSplitHistorySwitchSplitsAndJoinsTheWindow) {
    Open();
    PSMGR_SetSplitHistory(1);
    drive.Idle();
    EXPECT_TRUE(Split().IsSplit());
    EXPECT_EQ(g_splitActive, 1);
    EXPECT_EQ(Split().UpperView()->Role(), PSROLE_HISTORY);
    PSMGR_SetSplitHistory(0);
    drive.Idle();
    EXPECT_FALSE(Split().IsSplit());
    EXPECT_EQ(Split().UpperView()->Role(), PSROLE_SINGLE);
    EXPECT_EQ(g_splitActive, 0);
}

}  // namespace
}  // namespace viewtest
namespace viewtest {
namespace {
// A window taller than the screen: a burst that scrolls and then writes the
// last row (a shell's output and its prompt) shows that row, and every row
// above it, once the burst ends.
TEST_F(HistoryView, InAWindowTallerThanTheScreenTheRowsAScrollBringsInArePainted) {
    for (int last : {25, 27, 40}) {
        SessionSettings settings;
        settings.emulation = EMU_VT320;
        Open(settings, 93, 29);
        Feed("$ seq\r\n");
        Feed(Lines(1, last) + "$ ");
        for (int row = 0; row < 24; ++row)
            EXPECT_NE(CellInk(View(), 0, row).find('#'), std::string::npos) << "row " << row << " after " << last;
        TearDown();
    }
}
}  // namespace
}  // namespace viewtest
namespace viewtest {
namespace {
// Clearing the screen (ED 2) with history already kept moves the whole page
// into the history at once: the single view takes the rows in and stays at
// the live screen, whose later rows then show in the screen's colours.
TEST_F(HistoryView, AClearedPageGoesToTheHistoryAndTheViewStaysOnTheLiveScreen) {
    for (int windowRows : {24, 29}) {
        SessionSettings settings;
        settings.emulation = EMU_VT320;
        Open(settings, 93, windowRows);
        Feed(Lines(1, 40));
        Feed("\x1b[H\x1b[2J$ x\r\n");
        Feed(Lines(1, 30) + "$ ");
        int lo = 0, hi = 0;
        View()->GetScrollRange(SB_VERT, &lo, &hi);
        EXPECT_EQ(View()->GetScrollPos(SB_VERT), hi) << windowRows;
        EXPECT_EQ(View()->ScreenPane()->PaneRect().top, 0) << windowRows;
        COLORREF fg = 0, normal = 0;
        TNCOLORS_GetNormalColors(&fg, &normal);
        for (int row = 0; row < 24; ++row) {
            EXPECT_EQ(CellBackground(View(), 5, row), normal) << "row " << row << " of " << windowRows;
            EXPECT_NE(CellInk(View(), 0, row).find('#'), std::string::npos) << "row " << row << " of " << windowRows;
        }
        TearDown();
    }
}
}  // namespace
}  // namespace viewtest
