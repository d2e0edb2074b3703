// Pages, page sets, tab stops and the dirty region's page side.
#include <gtest/gtest.h>

#include "core/screenpage.h"

namespace {

// Drives tab stops, single pages and page sets directly and reads their public members back. The
// cell helper gives glyph and host the same byte, so a kept or copied character can be recognised
// by its host value. Page sets are built either from a linked list of descriptions or from one
// shape for all pages, and later steps in a test build on the state the earlier ones left.
CScreenCell Cell(char c) {
    CScreenCell cell;
    cell.glyph = cell.host = static_cast<BYTE>(c);
    return cell;
}

TEST(TabStops, NextAndPreviousStops) {
    struct Case {
        int interval, width;
        bool clear;
        int column, n;
        bool next;
        int expect;
    };
    // From column 70 the next two stops would be 72 and 80, but 80 lies past an 80-column page, so
    // the result is 79. Going left from 20, the stops met are 16 and then 8.
    const Case cases[] = {
        {8, 80, false, 75, 1, true, 75},   // no stop to the right: the cursor stays
        {8, 80, false, 70, 2, true, 79},   // fewer than n stops: the last column
        {8, 80, false, 3, 1, false, 0},
        {8, 80, false, 20, 2, false, 8},
        {8, 80, false, 0, 1, true, 8},
        {8, 80, true, 20, 1, true, 20},    // no stops at all
        {8, 80, true, 20, 1, false, 20},
        {0, 80, false, 5, 1, false, 0},    // interval 0: column 0 alone
        {0, 80, false, 5, 1, true, 5},
        {8, 132, false, 120, 1, true, 128},
    };
    for (const Case& c : cases) {
        CTabStops tabs(c.interval, c.width);
        if (c.clear) tabs.ClearAll();
        const int got = c.next ? tabs.NextStop(c.column, c.n) : tabs.PrevStop(c.column, c.n);
        EXPECT_EQ(got, c.expect) << "interval " << c.interval << " from " << c.column << " n " << c.n
                                 << (c.next ? " next" : " prev");
    }
}

TEST(TabStops, DefaultStopsAndWidthBound) {
    CTabStops tabs(8, 80);
    for (int c = 0; c < 132; ++c) EXPECT_EQ(tabs.IsStop(c), c % 8 == 0) << c;
    // Column 100 is no multiple of 8, so it starts without a stop. Setting one past the width of
    // 80 must change nothing, even though the default stops reach beyond it.
    tabs.Set(100);
    EXPECT_FALSE(tabs.IsStop(100));
    tabs.Set(3);
    EXPECT_TRUE(tabs.IsStop(3));
    tabs.Clear(8);
    EXPECT_FALSE(tabs.IsStop(8));
}

TEST(ScreenPage, ReconfiguringKeepsTextOnlyWithUnchangedSizes) {
    CScreenCell blank;
    CScreenPage page;
    page.Configure(&blank, 24, 24, 80, 132, 8);
    page.m_pRing->SetCell(Cell('k'), 3, 3);
    page.m_cursor = {5, 5};
    page.m_pRegion->top = 4;
    page.m_pTabs->ClearAll();
    page.Configure(&blank, 24, 24, 80, 132, 8);
    // Writing column 3 made the used length 4. It survives here, while cursor, region and tab
    // stops go back to their defaults.
    EXPECT_EQ(page.m_pRing->RowAt(3)->m_used, 4);
    EXPECT_EQ(page.m_cursor.row, 0);
    EXPECT_EQ(page.m_pRegion->top, 0);
    EXPECT_TRUE(page.m_pTabs->IsStop(8));
    page.Configure(&blank, 12, 24, 80, 132, 8);
    EXPECT_EQ(page.m_pRing->RowAt(3)->m_used, 0);
    EXPECT_EQ(page.m_pRegion->bottom, 12);
    page.Clear();
    EXPECT_EQ(page.m_pRegion->bottom, 24);
}

TEST(ScreenPage, ClearKeepsTheHighestWrittenRow) {
    CScreenCell blank;
    CScreenPage page;
    page.Configure(&blank, 24, 24, 80, 132, 8);
    page.m_highestRow = 10;
    page.m_saved = {2, 2};
    page.Clear();
    EXPECT_EQ(page.m_highestRow, 10);
    EXPECT_EQ(page.m_saved.row, 2);
}

TEST(PageSet, FromAListOfDescriptions) {
    // Each description points to the next, so the list is declared from its tail.
    PAGEDESC third{12, 132, 132, 8, nullptr};
    PAGEDESC second{25, 80, 132, 8, &third};
    PAGEDESC first{24, 80, 132, 0, &second};
    CScreenCell blank;
    CPageSet set(&blank, &first);
    ASSERT_EQ(set.m_count, 3);
    EXPECT_EQ(set.m_current, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.m_pPages[i].m_shownRows, 24);
    EXPECT_EQ(set.m_pPages[2].m_columns, 132);
    EXPECT_EQ(set.m_pPages[1].m_rows, 25);
    EXPECT_FALSE(set.m_pPages[0].m_pTabs->IsStop(8));
}

TEST(PageSet, CopyRectBetweenPagesAndOutOfRangePages) {
    CScreenCell blank;
    CPageSet set(&blank, 24, 80, 3, 132, 8, 24);
    for (int r = 0; r < 10; ++r) set.m_pPages[0].m_pRing->SetCell(Cell(static_cast<char>('a' + r)), r, 0);
    set.CopyRect(0, 2, 0, 0, 0, 9, 78, 20);
    // The ten source rows land from row 20 on and the page ends at row 23, so only 'a' to 'd'
    // arrive.
    EXPECT_EQ(set.m_pPages[2].m_pRing->RowAt(20)->m_pCells[78].host, 'a');
    EXPECT_EQ(set.m_pPages[2].m_pRing->RowAt(23)->m_pCells[78].host, 'd');
    // Both page numbers out of range: a copy inside the current page, with
    // overlap protection.
    set.CopyRect(-1, 7, 0, 0, 0, 9, 0, 1);
    // Copying from the top down would overwrite each row before it is read and leave 'a'
    // everywhere.
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(set.m_pPages[0].m_pRing->RowAt(r)->m_pCells[0].host, 'a' + r - 1) << r;
    // A destination at column 130 copies only what fits the 80-column row.
    set.CopyRect(0, 1, 0, 0, 40, 0, 130, 0);
    // Column 130 is within the 132 maximum but past this page's 80 columns, so the row stays
    // unused.
    EXPECT_EQ(set.m_pPages[1].m_pRing->RowAt(0)->m_used, 0);
    set.ResetAll();
    EXPECT_EQ(set.m_current, 0);
    EXPECT_EQ(set.m_pPages[0].m_pRing->RowAt(1)->m_used, 0);
}

}  // namespace
