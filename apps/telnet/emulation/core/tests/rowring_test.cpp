// Cells, rows and row rings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rowring.h"

namespace {

// Exercises cells, rows and rings of rows. The usual ring test writes marked text, applies a move,
// copy or scroll and reads the rows back as strings; where rows must be moved and not copied, row
// pointers are compared before and after. Several tests build a ring of another shape on the
// fixture's blank cell and context. The plain line and character moves take an exclusive end,
// while the corners of a copied or scrolled rectangle are inclusive.
CScreenCell Cell(char c, WORD attr = 0, WORD ext = 0) {
    CScreenCell cell;
    cell.attr = attr;
    cell.glyph = static_cast<BYTE>(c);
    cell.host = static_cast<BYTE>(c);
    cell.ext = ext;
    return cell;
}

class RingTest : public ::testing::Test {
protected:
    RingTest() : ring(&blank, 24, 80, 132, &context) {}

    void Write(int row, const std::string& text, int column = 0) {
        for (size_t i = 0; i < text.size(); ++i) ring.SetCell(Cell(text[i]), row, column + static_cast<int>(i));
    }
    // Trailing spaces are cut off, so a row ending in written spaces reads the same as a shorter
    // one. A row without a cell array gives an empty string.
    std::string Text(int row) const {
        const CScreenRow* r = ring.RowAt(row);
        std::string s(200, 0);
        const int n = r->GetPaddedText(s.data(), 0, 132, false, true);
        s.resize(static_cast<size_t>(n));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return r->m_pCells ? s : std::string();
    }
    // Row pointers in logical order, to show rows moved without copies.
    std::vector<CScreenRow*> Rows() const {
        std::vector<CScreenRow*> v;
        for (int i = 0; i < ring.m_rowCount; ++i) v.push_back(ring.RowAt(i));
        return v;
    }

    // The ring is handed the addresses of blank and context, so they are declared before it:
    // members are constructed in this order and destroyed in reverse.
    CScreenCell blank;
    CScreenModelContext context;
    CRowRing ring;
};

TEST(ScreenCell, FreshCellIsBlankNeverWritten) {
    CScreenCell c;
    EXPECT_EQ(c.attr, 0);
    EXPECT_EQ(c.glyph, ' ');
    // Host 0 beside a space glyph tells a blank cell from one where the host wrote a space.
    EXPECT_EQ(c.host, 0);
    EXPECT_EQ(c.ext, 0);
}

TEST(ScreenRow, FreshRowAnswersEmptyRuns) {
    CScreenRow row;
    row.m_width = 80;
    char buf[200];
    EXPECT_EQ(row.GetText(buf, 0, 80, false), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(row.GetText(buf, 0, 80, true), 2);
    EXPECT_STREQ(buf, "\r\n");
    EXPECT_EQ(row.GetPaddedText(buf, 0, 10, true, false), 10);
    EXPECT_EQ(std::string(buf, 10), std::string(10, ' '));
    WORD attr = 0;
    int column = 0;
    EXPECT_EQ(row.GetNextAttrRun(buf, &attr, &column, 80), 0);
}

TEST(ScreenRow, PartialEraseKeepsRenditionAndProtection) {
    CScreenModelContext ctx;
    CScreenRow row(&ctx);
    row.m_width = 80;
    row.AllocCells();
    row.m_pCells[3] = Cell('x', ATTR_REVERSE | (1 << ATTR_FONT_SHIFT), EXT_PROTECTED | (5 << EXT_CHARSET_SHIFT));
    row.m_used = 4;
    // Without ERASE_FULL the reverse and protected bits stay, while the font and character set
    // bits packed into the same words are cleared.
    row.EraseCell(3, 0);
    EXPECT_EQ(row.m_pCells[3].attr, ATTR_REVERSE);
    EXPECT_EQ(row.m_pCells[3].ext, EXT_PROTECTED);
    EXPECT_EQ(row.m_pCells[3].glyph, ' ');
    EXPECT_EQ(row.m_pCells[3].host, 0);
    row.EraseCell(3, ERASE_FULL);
    EXPECT_EQ(row.m_pCells[3], CScreenCell());
}

TEST(ScreenRow, RightShiftOfAFullRowDropsTheLastCell) {
    struct Case {
        int used;
        int expectUsed;
    };
    for (const Case& c : {Case{80, 80}, Case{10, 11}}) {
        CScreenRow row;
        row.m_width = 80;
        row.AllocCells();
        for (int i = 0; i < c.used; ++i) row.m_pCells[i] = Cell(static_cast<char>('A' + i % 26));
        row.m_used = c.used;
        const CScreenCell before = row.m_pCells[c.used - 2];
        // Cells from column 5 on move one to the right. With 80 used, the cell at 78 ends at 79
        // and the old last cell is lost; with 10 used, the cell at 8 ends at 9 and the row grows
        // to 11.
        row.ShiftCells(5, 1, -1, false);
        EXPECT_EQ(row.m_used, c.expectUsed);
        EXPECT_EQ(row.m_pCells[c.used - 1], before) << "used " << c.used;
        EXPECT_EQ(row.m_pCells[6].host, 'A' + 5);
    }
}

TEST(ScreenRow, GraphicsDrawnCellsNeverJoinARun) {
    CScreenRow row;
    row.m_width = 80;
    row.AllocCells();
    for (int i = 0; i < 6; ++i) row.m_pCells[i] = Cell('a' + i, ATTR_BOLD);
    row.m_pCells[2].attr |= ATTR_GRAPHICS_DRAWN;
    row.m_used = 6;
    char buf[100];
    WORD attr = 0;
    int column = 0;
    EXPECT_EQ(row.GetNextAttrRun(buf, &attr, &column, 80), 2);
    EXPECT_STREQ(buf, "ab");
    column = 2;
    // The search starts on the drawn cell at 2, skips it and moves column to 3, where the run
    // begins. The caller advances the column itself and passes the cells that remain, 80 - 2 = 78.
    EXPECT_EQ(row.GetNextAttrRun(buf, &attr, &column, 78), 3);
    EXPECT_EQ(column, 3);
    EXPECT_STREQ(buf, "def");
}

TEST_F(RingTest, ScrollRotatesTheRingWithoutCopyingCells) {
    Write(0, "top");
    Write(23, "bottom");
    auto before = Rows();
    ring.ScrollUp(1);
    auto after = Rows();
    EXPECT_EQ(after[23], before[0]);
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(Text(23), "");
    EXPECT_EQ(Text(22), "bottom");
    // The recycled row has given up its cell array, so code that reads rows must allow for a null
    // m_pCells.
    EXPECT_EQ(after[23]->m_pCells, nullptr);
    ring.ScrollDown(1);
    EXPECT_EQ(Rows()[0], before[0]);
    EXPECT_EQ(Text(0), "");
    EXPECT_EQ(Text(23), "bottom");
}

TEST_F(RingTest, LineMovesKeepTheirEndBounds) {
    struct Case {
        const char* name;
        bool insert;
        int top, count, end;
        std::vector<std::string> expect;  // rows 0..5
    };
    // With top 1 and end 5, only rows 1 to 4 take part: deleting two moves r3 and r4 up, blanks
    // rows 3 and 4 and leaves r5 in place. A count of 99 is cut to the two rows between 2 and 4.
    const Case cases[] = {
        {"delete 2 at 1 within 5", false, 1, 2, 5, {"r0", "r3", "r4", "", "", "r5"}},
        {"insert 2 at 1 within 5", true, 1, 2, 5, {"r0", "", "", "r1", "r2", "r5"}},
        {"delete more than fit", false, 2, 99, 4, {"r0", "r1", "", "", "r4", "r5"}},
        {"insert at the end bound", true, 4, 1, 5, {"r0", "r1", "r2", "r3", "", "r5"}},
    };
    for (const Case& c : cases) {
        CRowRing r(&blank, 6, 80, 132, &context);
        for (int i = 0; i < 6; ++i) r.SetCell(Cell('r'), i, 0), r.SetCell(Cell(static_cast<char>('0' + i)), i, 1);
        if (c.insert)
            r.InsertLines(c.top, c.count, c.end);
        else
            r.DeleteLines(c.top, c.count, c.end);
        for (int i = 0; i < 6; ++i) {
            std::string s(200, 0);
            s.resize(static_cast<size_t>(r.RowAt(i)->GetPaddedText(s.data(), 0, 132, false, true)));
            while (!s.empty() && s.back() == ' ') s.pop_back();
            EXPECT_EQ(s, c.expect[static_cast<size_t>(i)]) << c.name << " row " << i;
        }
    }
}

TEST_F(RingTest, CharacterMovesFillOnlyWhatTheRowReaches) {
    struct Case {
        const char* name;
        bool insert;
        int column, count, end;
        const char* expect;
    };
    // With an end of 6, deleting two cells at 1 moves "def" to columns 1 to 3 and fills 4 and 5,
    // while "ghij" stays. Inserting five at 7 with end 9 has room for two fill cells only, and 'j'
    // at column 9 is untouched.
    const Case cases[] = {
        {"delete 3 at 2 of 10 used fills 7-9", false, 2, 3, 80, "abfghij..."},
        {"insert 2 at 3", true, 3, 2, 80, "abc..defghij"},
        {"insert past the end bound shifts nothing", true, 7, 5, 9, "abcdefg..j"},
        {"delete inside a right bound of 6", false, 1, 2, 6, "adef..ghij"},
    };
    for (const Case& c : cases) {
        CRowRing r(&blank, 2, 80, 132, &context);
        for (int i = 0; i < 10; ++i) r.SetCell(Cell(static_cast<char>('a' + i)), 0, i);
        const CScreenCell dot = Cell('.');
        if (c.insert)
            r.InsertChars(0, c.column, c.count, c.end, &dot);
        else
            r.DeleteChars(0, c.column, c.count, c.end, &dot);
        std::string s(200, 0);
        s.resize(static_cast<size_t>(r.RowAt(0)->GetPaddedText(s.data(), 0, 132, false, true)));
        // The text is compared untrimmed, so the used length is checked too: it stays 10 after the
        // first delete and grows to 12 after the first insert.
        EXPECT_EQ(s, c.expect) << c.name;
    }
}

TEST_F(RingTest, CopyRectOverlappingDownwardCopiesBottomUp) {
    for (int i = 0; i < 10; ++i) Write(i, "row" + std::to_string(i));
    // Rows 0 to 9 go to rows 1 to 10. Copied from the top down, row 1 would be overwritten before
    // it is read and "row0" would spread to every target.
    ring.CopyRect(0, 0, 9, 9, 0, 1);
    EXPECT_EQ(Text(0), "row0");
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(Text(i), "row" + std::to_string(i - 1)) << i;
}

TEST_F(RingTest, CopyRectClipsTheDestinationToTheRow) {
    CRowRing wide(&blank, 24, 132, 132, &context);
    for (int c = 0; c < 132; ++c) wide.SetCell(Cell('x'), 0, c);
    // A destination at column 130 takes two cells; nothing lands past 132.
    wide.CopyRect(0, 0, 99, 0, 130, 5);
    EXPECT_EQ(wide.RowAt(5)->m_used, 132);
    // A destination below the page and far right clips to nothing.
    wide.CopyRect(0, 0, 131, 23, 500, 30);
    wide.CopyRect(0, 0, 131, 23, -50, -7);
    // An overlapping copy of rows past the bottom stops at the last row.
    wide.CopyRect(0, 0, 131, 23, 0, 20);
    EXPECT_EQ(wide.RowAt(23)->m_used, 132);
}

TEST_F(RingTest, ScrollRectByMoreThanItsHeightOnlyFills) {
    for (int i = 0; i < 5; ++i) Write(i, "abcdefgh");
    const CScreenCell dot = Cell('.');
    // The rectangle is three rows high, columns 2 to 4, so a shift of 10 leaves no row to move and
    // all of it is filled.
    ring.ScrollRect(2, 1, 4, 3, 0, 10, &dot);
    EXPECT_EQ(Text(0), "abcdefgh");
    EXPECT_EQ(Text(1), "ab...fgh");
    EXPECT_EQ(Text(3), "ab...fgh");
    EXPECT_EQ(Text(4), "abcdefgh");
    // Here the content moves down one row: row 0 is filled and its old text appears in row 1.
    ring.ScrollRect(0, 0, 7, 4, 1, 1, &dot);
    EXPECT_EQ(Text(0), "........");
    EXPECT_EQ(Text(1), "abcdefgh");
}

TEST_F(RingTest, LockedRowsStayWhileOthersScroll) {
    CRowRing r(&blank, 5, 80, 132, &context);
    for (int i = 0; i < 5; ++i) r.SetCell(Cell(static_cast<char>('0' + i)), i, 0);
    // A dash stands for a row with no used cells, so blank rows show up in the joined string.
    auto text = [&](int i) {
        const CScreenRow* row = r.RowAt(i);
        return row->m_used ? std::string(1, static_cast<char>(row->m_pCells[0].host)) : std::string("-");
    };
    auto all = [&] {
        std::string s;
        for (int i = 0; i < 5; ++i) s += text(i);
        return s;
    };
    // With no locked rows the keep-locked scrolls are the plain ones.
    r.ScrollDownKeepLocked(1);
    EXPECT_EQ(all(), "01234");
    r.LockRows(2, 1);
    EXPECT_EQ(r.m_lockedCount, 1);
    // Row 2 is locked, so the others move through slots 0, 1, 3 and 4: '0' is dropped, '1', '3'
    // and '4' each take the slot before, and the last slot is left blank.
    r.DeleteLinesKeepLocked(0, 1);
    EXPECT_EQ(all(), "1324-");
    // The same slots are used in the other direction, and the blank last row is what falls off,
    // which restores all but '0'.
    r.InsertLinesKeepLocked(0, 1);
    EXPECT_EQ(all(), "-1234");
    // Content scrolls up while the locked row moves down by the shift.
    r.ScrollUpKeepLocked(1, 1);
    // From "-1234", the unlocked rows become '1', '3', '4' and a blank, while the locked '2' goes
    // from row 2 to row 3.
    EXPECT_EQ(all(), "1342-");
    // A locked row among the last `shift` rows stops the scroll.
    r.UnlockAllRows();
    r.LockRows(4, 1);
    r.ScrollUpKeepLocked(1, 1);
    EXPECT_EQ(all(), "1342-");
    r.UnlockAllRows();
    EXPECT_EQ(r.m_lockedCount, 0);
    r.ScrollUpKeepLocked(0, 1);
    EXPECT_EQ(all(), "342--");
}

TEST_F(RingTest, ScrollUpKeepLockedWithoutLocksEqualsScrollUp) {
    for (int i = 0; i < 24; ++i) Write(i, "line" + std::to_string(i));
    auto before = Rows();
    ring.ScrollUpKeepLocked(0, 3);
    auto after = Rows();
    for (int i = 0; i < 21; ++i) EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i + 3)]);
    for (int i = 21; i < 24; ++i) {
        // The three rows scrolled off the top are reused at the bottom in their old order.
        EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i - 21)]);
        EXPECT_EQ(Text(i), "");
    }
}

TEST_F(RingTest, CharactersCarriedAcrossRowsSkipALockedMiddleRow) {
    CRowRing r(&blank, 3, 4, 132, &context);
    const char* rows[] = {"abcd", "efgh", "ijkl"};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) r.SetCell(Cell(rows[i][c]), i, c);
    r.LockRows(1, 1);
    auto line = [&](int i) {
        std::string s(8, 0);
        s.resize(static_cast<size_t>(r.RowAt(i)->GetPaddedText(s.data(), 0, 4, false, true)));
        return s;
    };
    // The 'd' pushed out of row 0 skips the locked row 1 and enters row 2 at its start, where 'l'
    // falls off the end.
    r.InsertCharAcrossRows(0, 1, 2, 3, Cell('X'));
    EXPECT_EQ(line(0), "aXbc");
    EXPECT_EQ(line(1), "efgh");
    EXPECT_EQ(line(2), "dijk");
    // Removing the 'X' pulls 'd' back from row 2 into row 0. The lost 'l' does not return; the
    // fill cell 'Y' takes the freed last place.
    r.DeleteCharAcrossRows(0, 1, 2, 3, Cell('Y'));
    EXPECT_EQ(line(0), "abcd");
    EXPECT_EQ(line(1), "efgh");
    EXPECT_EQ(line(2), "ijkY");
}

TEST_F(RingTest, ChangeAttributesAsAStreamWrapsRows) {
    CScreenCell mask;
    mask.attr = ATTR_RENDITION;
    // A fresh cell carries a space glyph, whose bits would otherwise be part of the mask.
    mask.glyph = 0;
    CScreenCell value;
    value.attr = ATTR_REVERSE;
    // As a stream, the change runs from column 70 to the end of row 2 and then from column 0 to
    // column 5 of row 3, both ends included.
    ring.ChangeAttributes(mask, value, false, 70, 2, 5, 3, true);
    EXPECT_EQ(ring.RowAt(2)->m_pCells[69].attr, 0);
    EXPECT_EQ(ring.RowAt(2)->m_pCells[70].attr, ATTR_REVERSE);
    EXPECT_EQ(ring.RowAt(2)->m_pCells[79].attr, ATTR_REVERSE);
    EXPECT_EQ(ring.RowAt(3)->m_pCells[0].attr, ATTR_REVERSE);
    EXPECT_EQ(ring.RowAt(3)->m_pCells[5].attr, ATTR_REVERSE);
    EXPECT_EQ(ring.RowAt(3)->m_pCells[6].attr, 0);
}

TEST_F(RingTest, NarrowingColumnsClipsUsedLengths) {
    Write(0, std::string(100, 'w'));
    ring.SetColumns(132, true);
    Write(1, std::string(120, 'w'));
    ring.SetColumns(80, true);
    // The row held 120 characters at 132 columns. Its used length must shrink with the width, or
    // it would reach past the last column.
    EXPECT_EQ(ring.RowAt(1)->m_used, 80);
    EXPECT_EQ(ring.RowAt(1)->m_width, 80);
    EXPECT_EQ(context.rowWidth, 80);
}

TEST_F(RingTest, CopyFromRepeatsTheLastRowOfAShorterSource) {
    CRowRing small(&blank, 2, 80, 132, &context);
    small.SetCell(Cell('a'), 0, 0);
    small.SetCell(Cell('b'), 1, 0);
    CRowRing big(&blank, 4, 80, 132, &context);
    big.CopyFrom(small);
    EXPECT_EQ(big.RowAt(0)->m_pCells[0].host, 'a');
    // The source has only two rows, so its last one, 'b', also fills the rows below.
    EXPECT_EQ(big.RowAt(3)->m_pCells[0].host, 'b');
}

}  // namespace
