// The ASCII terminal base through its test leaf: status lines, protected
// fields and field attributes, cursor motion over tall pages and locked
// rows, editing, reports and block sends.
#include <gtest/gtest.h>

#include "ascii/statusline.h"
#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/asciileaf.h"
#include "doubles/coreemulator.h"

using namespace emutest;

namespace {

// Host text written straight into cells, with the given extended bits.
void Put(CAsciiEmulator& e, int row, int column, const std::string& text, WORD ext = 0, WORD attr = 0) {
    // Writes through the ring, not the parser, so no mode or protection changes what lands. Both
    // character bytes of the cell get the same value, and the text is not clipped here: the caller
    // keeps it within the row.
    for (size_t i = 0; i < text.size(); ++i) {
        CScreenCell cell{attr, static_cast<BYTE>(text[i]), static_cast<BYTE>(text[i]), ext};
        e.Ring()->SetCell(cell, row, column + static_cast<int>(i));
    }
}

// Returns a copy, so a test has to call it again after a change. AllocCells runs first so that a
// row nothing has written to yet still has cells to read.
CScreenCell Cell(CAsciiEmulator& e, int row, int column) {
    CScreenRow* r = e.Ring()->RowAt(row);
    r->AllocCells();
    return *r->CellAt(column);
}

// The brackets keep call boundaries visible: two sends "a" and "b" give "[a][b]", while one send
// of "ab" gives "[ab]".
std::string Joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const auto& c : calls) out += "[" + c + "]";
    return out;
}

int CountOps(CRecordingWindow& w, int code) { return w.Count(code); }

}  // namespace

TEST(AsciiBase, SoftResetIsAFullResetOfTheModeWord) {
    // Whatever bits are added beforehand, the mode word must come out as exactly 0x1480, so a bit
    // that the reset merely left alone would fail here.
    for (DWORD extra : {0u, AMODE_PROTECT, AMODE_PAGE_WRAP, AMODE_PROTECT | AMODE_PAGE_WRAP | AMODE_MONITOR}) {
        AsciiSession s;
        s.emulator->m_asciiModes |= extra;
        // Any value other than 72 would do; it proves that the reset writes the bell column rather
        // than finding it already right.
        s.emulator->Region()->marginBell = 10;
        s.emulator->SoftReset();
        EXPECT_EQ(s.emulator->m_asciiModes, 0x1480u);
        EXPECT_EQ(s.emulator->Region()->marginBell, 72);
    }
}

TEST(AsciiBase, SwitchFlagsShareModesOnlyBetweenAsciiTerminals) {
    AsciiSession s;
    for (int type : {10, 11, 12, 13}) EXPECT_EQ(s.emulator->GetSwitchFlags(type), 0x80000006u) << type;
    // Includes 9 and 14, the values on either side of the 10 to 13 range, so a range check that is
    // off by one shows up.
    for (int type : {0, 4, 5, 9, 14}) EXPECT_EQ(s.emulator->GetSwitchFlags(type), 0x80000000u) << type;
}

TEST(AsciiBase, HostBytesReachTheByteInput) {
    AsciiSession s;
    // The backspace puts the cursor back on column 0 of row 1, so D replaces C and the row reads
    // "D", not "CD".
    s.emulator->Feed("AB\r\nC\bD");
    EXPECT_EQ(RowText(*s.emulator, 0), "AB");
    EXPECT_EQ(RowText(*s.emulator, 1), "D");
}

TEST(AsciiStatusLine, NewLinePostsShowAndClearsDeletePostsRemove) {
    AsciiSession s;
    auto* line = new CAsciiStatusLine();
    // Cleared between construction and Init, so that ops[0] below is the first thing Init posts:
    // the show operation has to precede any painting of the line.
    s.window.ops.clear();
    line->Init(132, 1, &s.window, s.emulator.get(), STATUSLINE_BOTTOM);
    ASSERT_FALSE(s.window.ops.empty());
    EXPECT_EQ(s.window.ops[0].code, DOP_STATUSLINE_BOTTOM_SHOW);
    EXPECT_EQ(s.window.ops[0].valueB, 1);
    EXPECT_EQ(s.window.ops[0].emulator, line);
    EXPECT_GE(CountOps(s.window, DOP_PAINT_RECT), 1);
    s.window.ops.clear();
    delete line;
    // Exactly one operation is allowed here: destroying the line posts its removal and no further
    // painting.
    ASSERT_EQ(s.window.ops.size(), 1u);
    EXPECT_EQ(s.window.ops[0].code, DOP_STATUSLINE_BOTTOM_REMOVE);
}

TEST(AsciiStatusLine, FieldsAndFlushes) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    e.ShowStatusLine();
    CAsciiStatusLine* line = e.StatusLine();
    ASSERT_NE(line, nullptr);
    e.ShowStatusLine();
    EXPECT_EQ(e.StatusLine(), line);  // a second call only clears it
    line->ShowCursorPosition(2, 24, 80);
    // The three numbers appear as passed, with nothing added: the first padded with blanks to
    // three places, the other two with zeros.
    EXPECT_EQ(RowText(*line, 0), "  2 024 080");
    line->ShowProtect();
    line->ShowMarker();
    // The marker sits in column 16 and PROT in columns 25 to 28: the star plus eight blanks make
    // nine characters, and 16 + 9 = 25.
    EXPECT_EQ(RowText(*line, 0).substr(16, 13), "*        PROT");
    line->HideProtect();
    // With PROT gone the marker in column 16 is the last visible character, hence 17. The freed
    // cells hold blanks, not nulls, as the next check shows.
    EXPECT_EQ(RowText(*line, 0).size(), 17u);
    EXPECT_EQ(Cell(*line, 0, 25).host, ' ');
    // Brings the line up to date first, so the flush after the clear has nothing left to do and
    // must post nothing.
    e.UpdateStatusLine();
    s.window.ops.clear();
    line->FlushUpdate();
    EXPECT_TRUE(s.window.ops.empty());
    // Indicators follow the modes.
    e.m_asciiModes |= AMODE_PROTECT;
    e.m_writeProtectMode = 1;
    e.UpdateStatusIndicators();
    // WRPT takes columns 20 to 23 and PROT 25 to 28, so both indicators can stand side by side.
    EXPECT_EQ(RowText(*line, 0).substr(20, 9), "WRPT PROT");
}

TEST(AsciiStatusLine, HostTextLimitFollowsTheOwnersColumns) {
    for (int columns : {80, 132}) {
        AsciiSession s(24, columns);
        s.emulator->ShowStatusLine();
        // Makes the line the current emulator, so host bytes go into it until EndUpdate hands
        // output back to the terminal. Writing starts at column 33 for either width; only the
        // limit moves, to the owner's last column: 80 - 1 = 79, 132 - 1 = 131.
        s.emulator->BeginStatusLineText();
        CAsciiStatusLine* line = s.emulator->StatusLine();
        EXPECT_EQ(g_pCurrentEmulator, line);
        EXPECT_EQ(line->WriteStart(), 33);
        EXPECT_EQ(line->WriteLimit(), columns == 80 ? 79 : 131);
        EXPECT_EQ(line->CursorColumn(), 33);
        line->EndUpdate();
        EXPECT_EQ(g_pCurrentEmulator, s.emulator.get());
    }
}

TEST(AsciiStatusLine, DeletingALineBeingWrittenReturnsOutputToTheOwner) {
    AsciiSession s;
    s.emulator->ShowStatusLine();
    s.emulator->BeginStatusLineText();
    // The line is the current emulator at this point. If deletion did not hand output back, the
    // global pointer would be left on a line that no longer exists.
    s.emulator->DeleteStatusLine();
    EXPECT_EQ(g_pCurrentEmulator, s.emulator.get());
}

TEST(AsciiFields, VideoAttributeWithAndWithoutAttributeSpace) {
    {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        e.SetCursorPos(2, 5);
        // In the default modes the attribute takes a cell of its own: column 5 becomes a
        // protected, blanked field cell with a null character, and the cursor steps on to column
        // 6. The rendition then runs on through the cells behind it, past the end of the row.
        e.SetVideoAttribute(0, ATTR_REVERSE);
        const CScreenCell c = Cell(e, 2, 5);
        EXPECT_EQ(c.ext & (EXT_PROTECTED | EXT_FIELD), EXT_PROTECTED | EXT_FIELD);
        EXPECT_TRUE(c.attr & ATTR_BLANKED);
        EXPECT_EQ(c.host, 0);
        EXPECT_EQ(e.CursorColumn(), 6);
        EXPECT_TRUE(Cell(e, 2, 40).attr & ATTR_REVERSE);
        EXPECT_TRUE(Cell(e, 5, 0).attr & ATTR_REVERSE);  // attributes span rows
    }
    {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        // Without the space bit the attribute is stored in the cell under the cursor, so X
        // survives and the cursor stays. Without the span bit the fill ends at column 79 of the
        // same row.
        e.m_asciiModes &= ~(AMODE_ATTR_SPACE | AMODE_ATTR_SPAN);
        Put(e, 2, 5, "X");
        e.SetCursorPos(2, 5);
        e.SetVideoAttribute(0, ATTR_REVERSE);
        EXPECT_EQ(e.CursorColumn(), 5);
        EXPECT_EQ(Cell(e, 2, 5).host, 'X');
        EXPECT_TRUE(Cell(e, 2, 5).ext & EXT_FIELD);
        EXPECT_EQ(e.m_writtenSinceAttribute, 0);
        EXPECT_TRUE(Cell(e, 2, 79).attr & ATTR_REVERSE);
        EXPECT_FALSE(Cell(e, 3, 0).attr & ATTR_REVERSE);  // keeps to its row
    }
}

TEST(AsciiFields, PropagationStopsAtTheNextFieldCell) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    CScreenCell other{ATTR_BOLD, ' ', 0, EXT_FIELD};
    e.Ring()->SetCell(other, 0, 20);
    // Starts at column 0 and fills up to column 19. The field cell at 20 ends the run and keeps
    // its own bold, and column 21 behind it is not reached.
    e.PropagateFieldAttribute(0, 0, CScreenCell{ATTR_REVERSE, ' ', 0, 0});
    EXPECT_TRUE(Cell(e, 0, 19).attr & ATTR_REVERSE);
    EXPECT_EQ(Cell(e, 0, 20).attr, ATTR_BOLD);
    EXPECT_FALSE(Cell(e, 0, 21).attr & ATTR_REVERSE);
}

TEST(AsciiFields, ReverseOnReverseProtectedCellShowsNormal) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    // Protected cells are now shown in reverse themselves, so a reverse field over them cancels
    // out. The cell in column 3 ends up normal while its unprotected neighbour in column 2 turns
    // reverse.
    e.SetWriteProtectAttribute(0, ATTR_REVERSE, true);
    Put(e, 0, 3, "P", EXT_PROTECTED);
    e.PropagateFieldAttribute(0, 0, CScreenCell{ATTR_REVERSE, ' ', 0, 0});
    EXPECT_FALSE(Cell(e, 0, 3).attr & ATTR_REVERSE);
    EXPECT_TRUE(Cell(e, 0, 2).attr & ATTR_REVERSE);
}

TEST(AsciiFields, Searches) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    Put(e, 3, 0, std::string(80, 'p'), EXT_PROTECTED);
    // Protect mode off: every cell counts as unprotected.
    EXPECT_EQ(e.FindNextUnprotected(3, 7).row, 3);
    EXPECT_EQ(e.FindNextUnprotected(3, 7).column, 7);
    e.m_asciiModes |= AMODE_PROTECT;
    EXPECT_EQ(e.FindUnprotectedInRow(3, 0), -1);
    // Row 3 is fully protected and row 4 is now locked, so the search from (3, 10) passes both and
    // lands on the first cell of row 5.
    e.Ring()->LockRows(4, 1);
    const CURSORPOS next = e.FindNextUnprotected(3, 10);
    EXPECT_EQ(next.row, 5);
    EXPECT_EQ(next.column, 0);
    // Starting on a locked row keeps the start column.
    const CURSORPOS fromLocked = e.FindNextUnprotected(4, 10);
    EXPECT_EQ(fromLocked.row, 5);
    EXPECT_EQ(fromLocked.column, 10);
    // Far starts stay in bounds.
    EXPECT_EQ(e.FindUnprotectedInRow(0, 131), 131);
    EXPECT_EQ(e.FindUnprotectedInRow(3, 200), -1);
}

TEST(AsciiCursor, RegionLockOutsideScrollsOnlyTheRegion) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    // Rows 0 to 23 are labelled 'a' to 'x', so a row's letter tells where it came from after the
    // scroll.
    for (int r = 0; r < 24; ++r) Put(e, r, 0, std::string(1, static_cast<char>('a' + r)));
    // The second bound is exclusive: rows 4 to 19 stay unlocked and scroll, while 0 to 3 and 20 to
    // 23 are locked.
    e.SetRegionLockOutside(4, 20);
    for (int r = 0; r < 24; ++r) EXPECT_EQ(e.Ring()->RowAt(r)->IsLocked(), r < 4 || r >= 20) << r;
    e.AddressCursor(-1, 19, 0);
    // The cursor is on row 19, the region's last, so the feed scrolls: 'e' leaves row 4, 'f' takes
    // its place, 't' moves from 19 to 18 and row 19 comes up blank. Rows 3 and 20 keep 'd' and
    // 'u'.
    e.LineFeed();
    EXPECT_EQ(RowText(e, 3), "d");
    EXPECT_EQ(RowText(e, 4), "f");
    EXPECT_EQ(RowText(e, 18), "t");
    EXPECT_EQ(RowText(e, 19), "");
    EXPECT_EQ(RowText(e, 20), "u");
}

TEST(AsciiCursor, AutowrapAtTheRegionsLastCell) {
    struct Case {
        DWORD modes;
        const char* row22;
        int cursorRow;
        int page;
    } cases[] = {
        {AMODE_SCROLL_BOTTOM, "", 23, 0},  // scrolled: the row moved up
        {0, "x", 23, 0},                   // stays on the row
        {AMODE_PAGE_WRAP, "x", 23, 1},     // the next page
    };
    for (const auto& c : cases) {
        AsciiSession s(24, 80, 2);
        CAsciiEmulator& e = *s.emulator;
        // Both bits are cleared before the case's own are added, so the terminal's default modes
        // cannot decide the outcome.
        e.m_asciiModes = (e.m_asciiModes & ~(AMODE_SCROLL_BOTTOM | AMODE_PAGE_WRAP)) | c.modes;
        Put(e, 22, 0, "x");
        e.SetCursorPos(23, 79);
        s.window.historyRows = 0;
        e.AdvanceCursor(false);
        EXPECT_EQ(e.m_pPageSet->m_current, c.page) << c.modes;
        // Cursor and row text are compared only while page 0 is still current; the page-wrap case
        // is decided by the page number alone.
        if (c.page == 0) {
            EXPECT_EQ(e.CursorRow(), c.cursorRow) << c.modes;
            EXPECT_EQ(e.CursorColumn(), 0) << c.modes;
            EXPECT_EQ(RowText(e, 22), c.row22) << c.modes;
        }
    }
}

TEST(AsciiCursor, DoubleWidthRowWrapsAfterColumn39) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    CScreenRow* row = e.Ring()->RowAt(2);
    row->SetLineSize(LINESIZE_DOUBLE_WIDTH);
    // The width is set by hand next to the line size. With 40 columns, column 39 is the last one,
    // so the advance returns 1 and goes to the start of row 3.
    row->m_width = 40;
    e.SetCursorPos(2, 39);
    EXPECT_EQ(e.AdvanceCursor(false), 1);
    EXPECT_EQ(e.CursorRow(), 3);
    EXPECT_EQ(e.CursorColumn(), 0);
}

TEST(AsciiCursor, LineFeedOnLastRowWithoutScrollSendsThePageToHistory) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    e.m_asciiModes &= ~AMODE_SCROLL_BOTTOM;
    Put(e, 5, 0, "text");
    e.SetCursorPos(23, 4);
    s.window.ops.clear();
    // With scrolling off, a feed on row 23 wraps to row 0 and starts on an empty page. The old
    // text goes to the history first, which is why the operation is counted as well as the cleared
    // row.
    e.LineFeed();
    EXPECT_EQ(e.CursorRow(), 0);
    EXPECT_EQ(RowText(e, 5), "");
    EXPECT_GE(CountOps(s.window, DOP_TO_HISTORY), 1);
}

TEST(AsciiCursor, PagesAndAddressing) {
    AsciiSession s(24, 80, 4);
    CAsciiEmulator& e = *s.emulator;
    // Page numbers wrap both ways over the four pages: one back from 0 is 3, and one forward from
    // 3 is 0.
    e.PrevPage();
    EXPECT_EQ(e.m_pPageSet->m_current, 3);
    e.NextPage();
    EXPECT_EQ(e.m_pPageSet->m_current, 0);
    e.AddressCursor(-1, 24, 5);
    EXPECT_EQ(e.CursorRow(), 23);
    // Moves off row 23 first, so the next check can only pass if row 500 is really clamped to 23
    // and not just ignored.
    e.AddressCursor(-1, 3, 5);
    e.AddressCursor(-1, 500, 5);
    EXPECT_EQ(e.CursorRow(), 23);
    e.AddressCursor(2, 1, 1);
    EXPECT_EQ(e.m_pPageSet->m_current, 2);
    // Unlike AddressCursor, which clamps, SetCursorPos ignores a row outside the page: row 24 of
    // 24 leaves the cursor on row 1, where the previous call put it.
    e.SetCursorPos(24, 0);
    EXPECT_EQ(e.CursorRow(), 1);
}

TEST(AsciiEditing, InsertInProtectModeKeepsTheField) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    std::string text;
    // Thirty letters, A to Z and then A to D, fill columns 0 to 29 right up to the protected
    // cells. Neighbours always differ, so a shift by one is visible.
    for (int i = 0; i < 30; ++i) text += static_cast<char>('A' + i % 26);
    Put(e, 0, 0, text);
    Put(e, 0, 30, "PROT", EXT_PROTECTED);
    e.m_asciiModes |= AMODE_PROTECT;
    e.SetCursorPos(0, 10);
    e.InsertChars(AFILL_SPACE, 1);
    const std::string row = RowText(e, 0);
    EXPECT_EQ(row.substr(0, 10), text.substr(0, 10));
    EXPECT_EQ(row[10], ' ');
    EXPECT_EQ(row.substr(11, 19), text.substr(10, 19));  // 10-28 moved, 29 lost
    EXPECT_EQ(row.substr(30, 4), "PROT");
}

TEST(AsciiEditing, PageEditInsertCarriesRowEndsPastLockedRows) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    // Rows 5 to 23 get 'a' to 's' in their last column, so each letter names the row whose end was
    // pushed out.
    for (int r = 5; r < 24; ++r) Put(e, r, 79, std::string(1, static_cast<char>('a' + r - 5)));
    e.Ring()->LockRows(10, 1);
    e.m_asciiModes |= AMODE_PAGE_EDIT;
    e.SetCursorPos(5, 70);
    // In page edit mode the character pushed off column 79 enters column 0 of the next unlocked
    // row: 'a' from row 5 goes to row 6, 'e' from row 9 skips locked row 10 and goes to row 11,
    // and 'r' from row 22 goes to row 23.
    e.InsertChars(AFILL_SPACE, 1);
    EXPECT_EQ(Cell(e, 6, 0).host, 'a');
    EXPECT_EQ(Cell(e, 7, 0).host, 'b');
    EXPECT_EQ(Cell(e, 10, 0).host, 0);       // locked: passed over
    EXPECT_EQ(Cell(e, 11, 0).host, 'e');     // row 9's end
    EXPECT_EQ(Cell(e, 23, 0).host, 'r');
}

TEST(AsciiEditing, LinesInProtectModeOnlyMoveTheCursor) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    Put(e, 3, 0, "keep");
    e.m_asciiModes |= AMODE_PROTECT;
    e.SetCursorPos(3, 7);
    // Protect mode blocks the deletion, yet the cursor still goes from column 7 to column 0.
    e.DeleteLines(1, AFILL_SPACE);
    EXPECT_EQ(RowText(e, 3), "keep");
    EXPECT_EQ(e.CursorColumn(), 0);
    e.m_asciiModes &= ~AMODE_PROTECT;
    // Only 21 rows, 3 to 23, are left from the cursor down, far fewer than the count asked for.
    e.DeleteLines(100, AFILL_NULL);  // clamped
    EXPECT_EQ(RowText(e, 3), "");
}

TEST(AsciiEditing, EraseInWriteProtectModeLeavesProtectedHalfIntenseCells) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    Put(e, 0, 0, "abcdef");
    e.m_writeProtectMode = 1;
    e.SetCursorPos(0, 2);
    // In write-protect mode the erase leaves blanks that are themselves protected and carry
    // attribute bit 0x0004, so the cells are rewritten rather than just emptied. Column 2 onwards
    // is affected and "ab" stays.
    e.EraseToEndOfRow(AFILL_SPACE, 3);
    EXPECT_EQ(RowText(e, 0), "ab");
    EXPECT_TRUE(Cell(e, 0, 3).ext & EXT_PROTECTED);
    EXPECT_TRUE(Cell(e, 0, 3).attr & 0x0004);
    // Null fill leaves cells the sends skip.
    e.m_writeProtectMode = 0;
    e.EraseToEndOfRow(AFILL_NULL, 2);
    EXPECT_EQ(Cell(e, 0, 3).host, 0);
    // Selector 5 names no cell.
    Put(e, 1, 0, "z");
    e.SetCursorPos(1, 0);
    e.EraseToEndOfRow(5, 2);
    EXPECT_EQ(RowText(e, 1), "z");
}

TEST(AsciiEditing, BoxesJoinOverLinesAndClip) {
    {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        // Lays a horizontal line over columns 0 to 19 of row 3. The font bits in the attribute are
        // what make 'K' a line piece and not the letter.
        for (int c = 0; c < 20; ++c)
            e.Ring()->SetCell(CScreenCell{static_cast<WORD>(1 << ATTR_FONT_SHIFT), 'K', 'K', 0}, 3, c);
        e.SetCursorPos(1, 5);
        // Five rows by six columns from (1, 5), so the box covers rows 1 to 5 and columns 5 to 10.
        // Its sides meet the line on row 3 at columns 5 and 10.
        e.DrawBox(5, 6, true);
        EXPECT_EQ(Cell(e, 3, 5).host, 'I');  // a side across the line: a cross
        EXPECT_EQ(Cell(e, 3, 10).host, 'I');
        EXPECT_EQ(Cell(e, 3, 7).host, 'K');  // inside the box: untouched
        EXPECT_EQ(Cell(e, 1, 5).host, 'F');
        EXPECT_EQ(Cell(e, 5, 10).host, 'H');
        EXPECT_TRUE(Cell(e, 1, 5).ext & EXT_PROTECTED);
        // Corners on the line: tees.
        e.SetCursorPos(3, 12);
        e.DrawBox(3, 4, true);
        EXPECT_EQ(Cell(e, 3, 12).host, 'N');
        EXPECT_EQ(Cell(e, 3, 15).host, 'N');
    }
    {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        for (int c = 0; c < 20; ++c)
            e.Ring()->SetCell(CScreenCell{static_cast<WORD>(1 << ATTR_FONT_SHIFT), 'K', 'K', 0}, 3, c);
        e.SetCursorPos(1, 5);
        // The same box with joining off: the side simply replaces the line cell, giving a plain
        // vertical 'J' where the joined box has the cross 'I'.
        e.DrawBox(5, 6, false);
        EXPECT_EQ(Cell(e, 3, 5).host, 'J');
    }
    {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        e.m_asciiModes |= AMODE_PROTECT;
        s.window.ops.clear();
        // Protect mode refuses the whole box: one bell and no cell drawn.
        e.DrawBox(3, 3, false);
        EXPECT_EQ(CountOps(s.window, DOP_BELL), 1);
        EXPECT_EQ(Cell(e, 0, 0).host, 0);
    }
    {
        AsciiSession s(24, 132);
        CAsciiEmulator& e = *s.emulator;
        e.SetCursorPos(20, 100);
        // Asks for rows 20 to 29 and columns 100 to 274 on a 24 by 132 page. The part outside is
        // dropped, and the cells at the edge stay plain sides, 'K' at column 131 and 'J' at row
        // 23, because the true corners lie beyond the page.
        e.DrawBox(10, 175, true);
        EXPECT_EQ(Cell(e, 20, 100).host, 'F');
        EXPECT_EQ(Cell(e, 20, 131).host, 'K');
        EXPECT_EQ(Cell(e, 23, 100).host, 'J');
        e.DrawBoxRect(0, 0, 400, 400, true);
        EXPECT_EQ(Cell(e, 0, 0).host, 'F');
        EXPECT_EQ(Cell(e, 0, 131).host, 'K');
    }
}

TEST(AsciiReports, CursorReports) {
    // The short form adds 32 to row and column: row 2 is '"' (34) and column 3 is '#' (35), with
    // the page as a leading digit. Column 100 goes out as '~' and '4': 100 - 80 = 20, and 20 + 32
    // = 52. The ANSI form counts row and column from 1 but leaves the page as it is, so page 0,
    // row 4, column 9 gives 0;5;10.
    struct Case {
        int row, column, page;
        bool ansi, withPage;
        const char* sent;
    } cases[] = {
        {0, 0, 0, false, false, "  \r"},
        {0, 100, 0, false, false, " ~4\r"},
        {0, 0, 0, true, false, "\033[1;1R"},
        {4, 9, 0, true, true, "\033[0;5;10R"},
        {2, 3, 1, false, true, "1\"#\r"},
    };
    for (const auto& c : cases) {
        AsciiSession s(24, 132, 2);
        CAsciiEmulator& e = *s.emulator;
        if (c.page) e.NextPage();
        e.SetCursorPos(c.row, c.column);
        e.ReportCursorPosition(c.ansi, c.withPage);
        EXPECT_EQ(SentText(), c.sent);
    }
}

TEST(AsciiReports, RowSegmentsWithProtectedText) {
    // With protect mode on, sending all puts ESC ) and ESC ( round the protected run, while the
    // other form replaces each protected cell with 0x1c. With the mode off protection is ignored.
    // The literal before "E" is split because E is a hex digit and would otherwise be read as part
    // of the escape.
    struct Case {
        bool protect;
        bool all;
        const char* sent;
    } cases[] = {
        {true, true, "AB\033)CD\033(E"},
        {true, false, "AB\x1c\x1c" "E"},
        {false, true, "ABCDE"},
        {false, false, "ABCDE"},
    };
    for (const auto& c : cases) {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        Put(e, 0, 0, "AB");
        Put(e, 0, 2, "CD", EXT_PROTECTED);
        Put(e, 0, 4, "E");
        if (c.protect) e.m_asciiModes |= AMODE_PROTECT;
        // The return value counts the bytes sent, not the cells: 9 for the first case, where four
        // bytes of escapes join five characters.
        EXPECT_EQ(e.SendRowSegment(0, 0, 79, c.all, false), static_cast<int>(std::string(c.sent).size()));
        EXPECT_EQ(SentText(), c.sent);
    }
}

TEST(AsciiReports, RegionsLinesAndMessages) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    Put(e, 0, 0, "one");
    Put(e, 1, 0, "two");
    e.SendRegion(0, 0, 79, 1, true);
    // Each row is followed by its own 0x1f, the last one included, and a single \r closes the
    // transfer.
    EXPECT_EQ(Joined(SentCalls()), "[one][\x1f][two][\x1f][\r]");
    SentCalls().clear();
    e.SendRegion(0, 0, 79, 0, true);
    EXPECT_EQ(Joined(SentCalls()), "[one][\x1f][\r]");
    SentCalls().clear();
    e.SetCursorPos(1, 0);
    e.SendLine(2, true);
    EXPECT_EQ(Joined(SentCalls()), "[two][\r]");
    SentCalls().clear();
    // The start lies past the end, so no row and no separator goes out, but the closing \r still
    // does.
    e.SendRegion(5, 0, 2, 0, true);
    EXPECT_EQ(Joined(SentCalls()), "[\r]");
}

TEST(AsciiReports, StxEtxMessages) {
    {
        AsciiSession s(6, 80);
        CAsciiEmulator& e = *s.emulator;
        Put(e, 0, 0, "all");
        e.SetCursorPos(2, 2);
        // The page holds no STX or ETX, so all of it is sent wherever the cursor stands: each of
        // the six rows gives its text and one separator, and the blank rows give just the
        // separator.
        e.SendMessage(true);
        EXPECT_EQ(SentText(), std::string("all\x1f\x1f\x1f\x1f\x1f\x1f\r"));
    }
    {
        AsciiSession s;
        CAsciiEmulator& e = *s.emulator;
        Put(e, 3, 0, "x\x02msg");
        Put(e, 4, 0, "more");
        Put(e, 5, 0, "\x03tail");
        e.SetCursorPos(3, 6);
        // Sending starts after the STX in column 1 of row 3 and stops at the ETX that opens row 5,
        // so neither 'x' nor "tail" goes out, and row 5 adds no separator.
        e.SendMessage(true);
        EXPECT_EQ(SentText(), std::string("msg\x1fmore\x1f\r"));
    }
}

TEST(AsciiReports, WholeRowOfAlternatelyProtectedCellsIsSent) {
    AsciiSession s(24, 132);
    CAsciiEmulator& e = *s.emulator;
    for (int c = 0; c < 132; ++c) Put(e, 0, c, "x", (c & 1) ? EXT_PROTECTED : 0);
    e.m_asciiModes |= AMODE_PROTECT;
    const int n = e.SendRowSegment(0, 0, 131, true, false);
    // The 66 odd columns are protected runs of one cell, each wrapped in two 2-byte escapes: 132 +
    // 264 = 396 bytes. Column 131 is one of them, so a run that reaches the row's end must be
    // closed too.
    EXPECT_EQ(n, 132 + 66 * 4);
    EXPECT_EQ(static_cast<int>(SentText().size()), n);
}

TEST(AsciiReports, AnswerbackIsSessionState) {
    AsciiSession s;
    CAsciiEmulator& e = *s.emulator;
    SetTextSetting(EMUSET_ANSWERBACK, "configured");
    e.SendAnswerback();
    EXPECT_EQ(SentText(), "\x06");
    // The sent text builds up within a session, so it is emptied before each further answer is
    // compared.
    SentText().clear();
    e.m_asciiModes |= AMODE_ANSWERBACK;
    e.SendAnswerback();
    EXPECT_EQ(SentText(), "configured\x06");
    SentText().clear();
    // The host's text replaces the configured one for this session only; the last check makes sure
    // the setting itself was not written.
    e.StoreAnswerback("from host");
    e.SendAnswerback();
    EXPECT_EQ(SentText(), "from host\x06");
    EXPECT_EQ(TextSetting(EMUSET_ANSWERBACK), "configured");
}

TEST(AsciiReports, PrintModesAndPagePrints) {
    AsciiSession s(24, 80, 2);
    CAsciiEmulator& e = *s.emulator;
    // Emptied first, so that the size and the indexes below count only what this test prints.
    PrinterLog().clear();
    e.SetAutoPrint(1);
    e.SetAutoPrint(0);
    e.m_asciiModes |= AMODE_PRINT_ADVANCES;
    // With the advance mode set, printing the page also moves on from page 0 to page 1, which the
    // last check confirms.
    e.PrintPageFieldsLined();
    ASSERT_EQ(PrinterLog().size(), 4u);
    EXPECT_EQ(PrinterLog()[1], "begin 12");
    EXPECT_EQ(PrinterLog()[2], "end 12");
    EXPECT_EQ(PrinterLog()[3], "pages -1 2 1 1");
    EXPECT_EQ(e.m_pPageSet->m_current, 1);
}

TEST(AsciiStatusLine, EveryFactoryOperationWorksOnTheTerminal) {
    AsciiSession s;
    s.emulator->ShowStatusLine();
    s.emulator->BeginStatusLineText();
    ASSERT_EQ(g_pCurrentEmulator, s.emulator->StatusLine());
    s.window.ops.clear();
    // Called while the status line is the current emulator. The operation has to switch back to
    // the terminal first, or the wrap mode would be changed on the line instead.
    EMINIT_SetAutoWrap(0);
    EXPECT_EQ(g_pCurrentEmulator, s.emulator.get());
    EXPECT_EQ(s.window.Count(DOP_FOCUS_MAIN2), 1);
    EXPECT_FALSE(s.emulator->Modes(0) & MODE_DECAWM);
    s.emulator->BeginStatusLineText();
    // A mere query switches back as well, so the column count is the terminal's.
    EXPECT_EQ(EMINIT_GetColumns(), 80);
    EXPECT_EQ(g_pCurrentEmulator, s.emulator.get());
}
