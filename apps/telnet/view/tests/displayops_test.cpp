// Display operations as the window and its views carry them out: scroll
// accumulation by the cached scroll mode, paints dropped while lines are
// pending, the history, role-0 views, the destroyed window, the cursor
// position shown after the last burst.
#include "view_fixture.h"

#include "core/history.h"
#include "panes.h"
#include "tncolors.h"

namespace viewtest {
namespace {

class DisplayOps : public ViewFixture {
protected:
    // Paints the view's rows [first, last] over with a colour no rendition has.
    void Spoil(int first, int last) {
        HDC dc = GetDC(View()->m_hWnd);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT r{0, first * CH(), 80 * CW(), (last + 1) * CH()};
        FillRect(dc, &r, red);
        DeleteObject(red);
        ReleaseDC(View()->m_hWnd, dc);
    }
    int ShownWindowMoved(int direction) {
        DISPLAYOP op;
        op.code = DOP_NEWLINE_HISTORY;
        op.direction = direction;
        op.count = 0;
        return Split().Dispatch(&op);
    }
};

TEST_F(DisplayOps, ModeZeroMovesInStepsOfFourLines) {
    Open(SessionSettings{.scrollMode = 0});
    for (int i = 0; i < 3; ++i) Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(View()->PendingLines(), 3);
    Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(View()->PendingLines(), 0);
}

TEST_F(DisplayOps, ModeOneMovesNothingBeforeTheEndOfTheBurst) {
    Open(SessionSettings{.scrollMode = 1});
    for (int i = 0; i < 6; ++i) Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(View()->PendingLines(), 6);
    Post(DOP_FLUSH);
    EXPECT_EQ(View()->PendingLines(), 0);
}

TEST_F(DisplayOps, TheScrollModeOperationChangesTheSettingNotTheCachedMode) {
    Open(SessionSettings{.scrollMode = 0});
    Post(DOP_SETTING10_ON);
    EXPECT_EQ(EMU_GetIntSetting(10), 1);
    for (int i = 0; i < 4; ++i) Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(View()->PendingLines(), 0);
}

TEST_F(DisplayOps, APaintNowWhileLinesArePendingIsDropped) {
    Open(SessionSettings{.scrollMode = 1});
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAttrColors(2, &fg, &bg);
    FeedOnly("\x1b[7mXXXX");
    Post(DOP_SCROLL_LINES, 1);
    DISPLAYOP op;
    op.code = DOP_PAINT_RECT;
    op.left = 0, op.top = 0, op.right = 4, op.bottom = 1;
    op.valueB = 1;
    Split().Dispatch(&op);
    EXPECT_NE(CellBackground(View(), 0, 0), bg);
    // Without lines pending the same paint shows.
    Post(DOP_FLUSH);
    Split().Dispatch(&op);
    EXPECT_EQ(CellBackground(View(), 0, 0), bg);
}

TEST_F(DisplayOps, RowsGoToTheHistoryOnlyWhenItHasRoom) {
    Open(SessionSettings{.historyKb = 0});
    Feed("one\r\ntwo\r\n");
    DISPLAYOP op;
    op.code = DOP_TO_HISTORY;
    op.firstRow = 0;
    op.count = 2;
    EXPECT_EQ(Split().Dispatch(&op), 1);
    ASSERT_NE(Split().History(), nullptr);
    EXPECT_EQ(Split().History()->m_count, 0);
}

TEST_F(DisplayOps, TheHistoryHalfOfASplitWindowIgnoresOperations) {
    Open(SessionSettings{.scrollMode = 1});
    ASSERT_TRUE(Split().SplitRow(100));
    drive.Idle();
    ASSERT_NE(Split().LowerView(), nullptr);
    CPSMgr* upper = Split().UpperView();
    EXPECT_EQ(upper->Role(), PSROLE_HISTORY);
    EXPECT_EQ(Split().LowerView()->Role(), PSROLE_SCREEN);
    DISPLAYOP op;
    op.code = DOP_SCROLL_LINES;
    op.count = 1;
    EXPECT_EQ(upper->DoDisplayOp(&op), 1);
    EXPECT_EQ(upper->PendingLines(), 0);
    // The window hands its operations to the screen half.
    Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(Split().LowerView()->PendingLines(), 1);
}

TEST_F(DisplayOps, AfterDestructionEveryOperationIsAcknowledgedAndDropped) {
    Open();
    CSplitWnd* split = &Split();
    split->DestroyWindow();
    drive.Idle();
    DISPLAYOP op;
    for (int code : {DOP_PAINT_RECT, DOP_SCROLL_LINES, DOP_FLUSH, DOP_TO_HISTORY, DOP_INVALIDATE}) {
        op.code = code;
        EXPECT_EQ(split->Dispatch(&op), 1) << code;
    }
    emulator.reset();
}

// While the host writes a status line, that line is the current emulator;
// a page change the terminal posts then (a page flip, another page size)
// binds the views again. They stay with the terminal: a view bound to the
// line would show its one row and, once the terminal deleted the line,
// draw from freed memory (the terminal's own end posts to the views).
TEST_F(DisplayOps, TheViewsStayWithTheTerminalWhileTheHostWritesItsStatusLine) {
    struct Case {
        int emulation;
        const char* startWriting;  // shows the host's line and directs output to it
    };
    const Case cases[] = {
        {EMU_TVI950, "\033g\033f"},
        {EMU_VT420, "\033[2$~\033[1$}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("emulation " + std::to_string(c.emulation));
        Open(SessionSettings{.blinkingCursor = 0, .emulation = c.emulation});
        emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
        Feed(c.startWriting);
        ASSERT_NE(g_pCurrentEmulator, emulator.get()) << "the host's line takes the output";
        Post(DOP_PAGE_CHANGED);
        EXPECT_EQ(View()->Emulator(), emulator.get());
        // The terminal's end deletes its lines before its last operations
        // reach the view.
        emulator.reset();
        TearDown();
    }
}

TEST_F(DisplayOps, TheCursorPositionShowsFourHundredMillisecondsAfterTheLastBurst) {
    Open();
    Feed("ab");
    frameServices.cursorPositions.clear();
    drive.Advance(300);
    Feed("c");
    drive.Advance(399);
    EXPECT_TRUE(frameServices.cursorPositions.empty());
    drive.Advance(2);
    ASSERT_EQ(frameServices.cursorPositions.size(), 1u);
    EXPECT_EQ(frameServices.cursorPositions[0].x, 4);
    EXPECT_EQ(frameServices.cursorPositions[0].y, 1);
}

TEST_F(DisplayOps, TheShownWindowMovingPaintsItsLowerEdgeNowAndOnceMoreAtTheEndOfTheBurst) {
    Open();
    Feed("\x1b[23;1Hnext to last\x1b[24;1Hlast row");
    const int shown = emulator->m_shownRows;
    ASSERT_EQ(shown, 24);
    const std::string nextToLast = CellInk(View(), 0, shown - 2), last = CellInk(View(), 0, shown - 1);
    const COLORREF bg = CellBackground(View(), 0, shown - 1);
    auto shows = [&] {
        return CellBackground(View(), 0, shown - 2) == bg && CellBackground(View(), 0, shown - 1) == bg &&
               CellInk(View(), 0, shown - 2) == nextToLast && CellInk(View(), 0, shown - 1) == last;
    };
    ASSERT_NE(last.find('#'), std::string::npos);

    Spoil(shown - 3, shown - 1);
    ShownWindowMoved(1);
    EXPECT_TRUE(shows()) << "painted at once";
    EXPECT_EQ(CellBackground(View(), 0, shown - 3), RGB(255, 0, 0)) << "above the band nothing is painted";
    // The mark brings the band back at the end of the burst, once.
    Spoil(shown - 2, shown - 1);
    Post(DOP_FLUSH);
    EXPECT_TRUE(shows()) << "painted at the end of the burst";
    Spoil(shown - 2, shown - 1);
    Post(DOP_FLUSH);
    EXPECT_EQ(CellBackground(View(), 0, shown - 1), RGB(255, 0, 0)) << "the mark was cleared";

    // A move sideways paints at once but sets no mark.
    ShownWindowMoved(3);
    EXPECT_TRUE(shows());
    Spoil(shown - 2, shown - 1);
    Post(DOP_FLUSH);
    EXPECT_EQ(CellBackground(View(), 0, shown - 1), RGB(255, 0, 0));
}

TEST_F(DisplayOps, OperationOneNeverReachesAView) {
    DISPLAYOP op;
    op.code = DOP_NOP;
    CSplitWnd lone;
    EXPECT_EQ(lone.Dispatch(&op), 1);
}

TEST_F(DisplayOps, TheSameCellSizeChangesNothing) {
    Open();
    drive.Idle();
    EXPECT_FALSE(::GetUpdateRect(View()->m_hWnd, nullptr, FALSE));
    Split().SetCharSize(Split().CellWidth(), Split().CellHeight());
    EXPECT_FALSE(::GetUpdateRect(Split().m_hWnd, nullptr, FALSE));
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

TEST_F(DisplayOps, WithoutACurrentPageTheCursorPositionIsNotShown) {
    Open();
    Feed("ab");
    frameServices.cursorPositions.clear();
    CScreenPage* page = emulator->m_pPage;
    emulator->m_pPage = nullptr;
    Split().RebindEmulator();
    drive.Advance(500);
    EXPECT_TRUE(frameServices.cursorPositions.empty());
    emulator->m_pPage = page;
    Split().RebindEmulator();
    ASSERT_EQ(frameServices.cursorPositions.size(), 1u);
    EXPECT_EQ(frameServices.cursorPositions[0].x, 3);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

TEST_F(DisplayOps, AWindowSmallerThanThePageScrollsOverItsRows) {
    Open();
    Feed("top\r\n" + std::string(22, '\n') + "bottom");
    CRect rc;
    frame->GetWindowRect(&rc);
    frame->SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() - 10 * CH(), SWP_NOMOVE | SWP_NOZORDER);
    drive.Idle();
    EXPECT_LT(View()->Geometry()->visibleRows, 24);
    int lo = 0, hi = 0;
    View()->GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_GE(hi - lo, 24 - View()->Geometry()->visibleRows);
    // The view keeps its position; at the end of the range the bottom row is in it.
    View()->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, hi), 0);
    drive.Idle();
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), hi);
    EXPECT_GE(View()->ScreenPane()->VisibleCells().bottom, 24);
    EXPECT_NE(CellInk(View(), 0, View()->Geometry()->visibleRows - 1).find('#'), std::string::npos);
}

TEST_F(DisplayOps, A132ColumnPageWiderThanTheViewGetsAHorizontalBar) {
    Open();
    auto* splitter = static_cast<CSplitterWnd*>(&Split());
    EXPECT_FALSE(splitter->GetScrollStyle() & WS_HSCROLL);
    Feed("\x1b[?3h");
    EXPECT_EQ(emulator->Page()->m_columns, 132);
    View()->UpdateScrollRanges(2);
    EXPECT_TRUE(splitter->GetScrollStyle() & WS_HSCROLL);
    EXPECT_EQ(View()->Geometry()->horzMaximum, 132 - View()->Geometry()->visibleColumns);
    Feed("\x1b[?3l");
    View()->UpdateScrollRanges(2);
    EXPECT_FALSE(splitter->GetScrollStyle() & WS_HSCROLL);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
// Defined by the tests' keyboard translation.
int& MapLoads();

namespace {

// Binding the view to a refreshed or another emulator loads the keyboard
// map of its keyboard kind again.
TEST_F(DisplayOps, RebindingTheEmulatorReloadsTheKeyboardMap) {
    Open();
    MapLoads() = 0;
    Post(DOP_SCREEN_RESIZED);
    EXPECT_EQ(MapLoads(), 1);
}

// The colour map's palette goes into every view there is: the lower view
// made by a split takes it, a join and the end of graphics put back what
// it replaced, and a null palette restores only what was replaced.
TEST_F(DisplayOps, ThePaletteFollowsTheViewsThroughASplitAndAJoin) {
    Open();
    HPALETTE palette = nullptr;
    {
        struct {
            WORD version, entries;
            PALETTEENTRY e[2];
        } lp{0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
        palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    }
    ASSERT_NE(palette, nullptr);
    DISPLAYOP op;
    op.code = DOP_PALETTE;
    op.palette = palette;
    Split().Dispatch(&op);
    EXPECT_NE(Split().m_savedPalettes[0], nullptr);
    EXPECT_EQ(Split().m_savedPalettes[1], nullptr);
    PSMGR_SetSplitHistory(1);
    drive.Idle();
    EXPECT_NE(Split().m_savedPalettes[1], nullptr);
    PSMGR_SetSplitHistory(0);
    drive.Idle();
    EXPECT_EQ(Split().m_savedPalettes[1], nullptr);
    EXPECT_NE(Split().m_savedPalettes[0], nullptr);
    op.palette = nullptr;
    Split().Dispatch(&op);
    for (HPALETTE saved : Split().m_savedPalettes) EXPECT_EQ(saved, nullptr);
    DeleteObject(palette);
}

// A window shorter than the page: when the written rows grow past the rows
// shown so far the view goes to the end of its range, and the rows on
// screen follow exactly the move of the position: one line back from a
// view scrolled up by one, none for a view already at the end.
TEST_F(DisplayOps, GrowingWrittenRowsMoveTheShownRowsWithThePositionOnly) {
    struct Case {
        const char* name;
        int linesBack;      // the user scrolled back this many lines first
        const char* write;  // then the host writes below the rows shown so far
    };
    const Case cases[] = {
        {"at the end", 0, "\x1b[13;1Hy"},
        {"at the end, more rows than the window", 0, "\x1b[22;1Hy"},
        {"one line back", 1, "\x1b[13;1Hy"},
        {"one line back, more rows than the window", 1, "\x1b[22;1Hy"},
        {"three lines back", 3, "\x1b[22;1Hy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(SessionSettings{.historyKb = 0}, 80, 20);
        ASSERT_FALSE(Split().m_partialPage);
        // A reverse-video mark on page row 10, then the view at the end of
        // its range: page rows 4 to 23 are shown.
        Feed("\x1b[11;6H\x1b[7mX\x1b[m");
        int lo = 0, hi = 0;
        View()->GetScrollRange(SB_VERT, &lo, &hi);
        ASSERT_EQ(hi, 24 - 20);
        ASSERT_EQ(View()->GetScrollPos(SB_VERT), hi);
        for (int i = 0; i < c.linesBack; ++i) {
            View()->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
            drive.Idle();
        }
        ASSERT_EQ(View()->GetScrollPos(SB_VERT), hi - c.linesBack);
        const COLORREF mark = CellBackground(View(), 5, 10 - hi + c.linesBack);
        const COLORREF plain = CellBackground(View(), 5, 0);
        ASSERT_NE(mark, plain);
        Feed(c.write);
        EXPECT_EQ(View()->GetScrollPos(SB_VERT), hi);
        for (int row = 4; row < 9; ++row)
            EXPECT_EQ(CellBackground(View(), 5, row), row == 10 - hi ? mark : plain) << "visible row " << row;
        TearDown();
    }
}

}  // namespace
}  // namespace viewtest
