// The root emulator's life cycle and its display operations.
#include <gtest/gtest.h>

#include "core/blocksend.h"
#include "core/charsets.h"
#include "doubles/coreemulator.h"

namespace {

using emutest::CCoreEmulator;
using emutest::CoreSession;
using emutest::CRecordingWindow;

class EmulatorTest : public ::testing::Test {
protected:
    // Puts the shared test doubles back to their starting state before an emulator is built on
    // them.
    void SetUp() override { emutest::ResetNeighbours(); }
};

TEST_F(EmulatorTest, ThreeWritesOnOneRowPostOnePaintAndOneFlush) {
    CoreSession s;
    s.emulator->SetCursorPos(3, 5);
    s.emulator->PutChar('a');
    s.emulator->PutChar('b');
    s.emulator->PutChar('c');
    // Drops whatever was posted during setup, so the two operations counted below come from the
    // flush alone.
    s.window.ops.clear();
    s.emulator->FlushDisplay();
    ASSERT_EQ(s.window.ops.size(), 2u);
    // The right and bottom edges are exclusive: cells 5 to 7 of row 3 give left 5, right 8, top 3
    // and bottom 4.
    const DISPLAYOP& paint = s.window.ops[0];
    EXPECT_EQ(paint.code, DOP_PAINT_RECT);
    EXPECT_EQ(paint.left, 5);
    EXPECT_EQ(paint.top, 3);
    EXPECT_EQ(paint.right, 8);
    EXPECT_EQ(paint.bottom, 4);
    EXPECT_EQ(paint.paintShape, DOP_SHAPE_STREAM);
    EXPECT_EQ(paint.valueB, 1);
    EXPECT_EQ(s.window.ops[1].code, DOP_FLUSH);
    s.window.ops.clear();
    // The flush above emptied the dirty run, so another one has nothing to paint.
    s.emulator->Dirty()->Flush(false);
    EXPECT_TRUE(s.window.ops.empty());
}

// The arguments are first column, row and last column. Three cells on row 2 in mixed order must
// merge into one run from 4 to 12, which is later painted with the exclusive right edge 13.
TEST_F(EmulatorTest, DirtyRunWidensBothEndsAndFlushesOnARowChange) {
    CoreSession s;
    s.emulator->AddDirty(10, 2, 10);
    s.emulator->AddDirty(4, 2, 4);
    s.emulator->AddDirty(12, 2, 12);
    EXPECT_EQ(s.emulator->Dirty()->m_first, 4);
    EXPECT_EQ(s.emulator->Dirty()->m_last, 12);
    s.window.ops.clear();
    // Only one row is tracked at a time, so touching row 7 posts the run of row 2 at once and
    // starts a new run.
    s.emulator->AddDirty(1, 7, 1);
    ASSERT_EQ(s.window.ops.size(), 1u);
    EXPECT_EQ(s.window.ops[0].top, 2);
    EXPECT_EQ(s.window.ops[0].left, 4);
    EXPECT_EQ(s.window.ops[0].right, 13);
    EXPECT_EQ(s.emulator->Dirty()->m_row, 7);
}

// Moving the cursor posts nothing by itself. The window is told once at the next flush, however
// many moves came before, and a flush with no move since the last one tells it nothing.
TEST_F(EmulatorTest, CursorMovesAreToldOnceAtTheFlush) {
    CoreSession s;
    s.window.ops.clear();
    s.window.nopCount = 0;
    for (int i = 0; i < 1000; ++i) s.emulator->SetCursorPos(i % 24, i % 80);
    EXPECT_EQ(s.window.nopCount, 0);
    EXPECT_TRUE(s.window.ops.empty());
    s.emulator->FlushDisplay();
    EXPECT_EQ(s.window.nopCount, 1);
    s.emulator->FlushDisplay();
    EXPECT_EQ(s.window.nopCount, 1);
}

// The window is declared outside the inner block so that it outlives the emulator and can record
// what the destructor posts.
TEST_F(EmulatorTest, DestroyingABoundEmulatorPostsItsClosingOperations) {
    CRecordingWindow window;
    {
        CCoreEmulator e(24, 80);
        e.Create(&window);
        EXPECT_EQ(g_pCurrentEmulator, &e);
        e.PutChar('x');
        // Rows 0 to 4 now count as written, which is why the closing history operation reads 0 5.
        e.NoteRowWritten(4);
        window.ops.clear();
    }
    const auto ops = window.Take();
    // The count is exact: the x that was never flushed adds no paint operation to the three
    // closing ones.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0], "TO_HISTORY 0 5 final");
    EXPECT_EQ(ops[1], "TALL_PAGE_OFF");
    EXPECT_EQ(ops[2], "GRAPHICS_END");
    EXPECT_EQ(g_pCurrentEmulator, nullptr);
}

// InitializeFresh is given the window but Create is not called, so the emulator stays unbound and
// its destructor must leave the window alone.
TEST_F(EmulatorTest, AnUnboundEmulatorPostsNothingWhenDestroyed) {
    CRecordingWindow window;
    {
        CCoreEmulator e(24, 80);
        e.InitializeFresh(24, 80, 1, 132, &window, FALSE, 8, 24, nullptr);
        window.ops.clear();
    }
    EXPECT_TRUE(window.ops.empty());
}

TEST_F(EmulatorTest, ASwitchSharesPartsThatOutliveTheReplacedEmulator) {
    CRecordingWindow window;
    auto first = std::make_unique<CCoreEmulator>(24, 80);
    first->Create(&window);
    first->Feed("shared");
    // Unbinds the first emulator by hand, so that destroying it later does not post closing
    // operations to a window the second one now uses.
    first->m_bound = 0;
    auto second = std::make_unique<CCoreEmulator>(24, 80);
    ASSERT_EQ(second->CreateFromCurrent(0), 1);
    // The page set and the modes are the same objects in both emulators, not copies. That is also
    // why the cursor already stands at column 6, after the six letters of the word fed to the
    // first.
    EXPECT_EQ(second->m_pPageSet, first->m_pPageSet);
    EXPECT_EQ(second->m_pModes, first->m_pModes);
    EXPECT_EQ(g_pCurrentEmulator, second.get());
    EXPECT_EQ(second->CursorColumn(), 6);
    // Taking over from the current emulator must not attach the window a second time.
    EXPECT_EQ(window.attachCount, 1);
    window.ops.clear();
    first.reset();
    EXPECT_TRUE(window.ops.empty());
    // The shared page set and its context are still alive and usable.
    second->Feed(" text\r\n");
    EXPECT_EQ(emutest::RowText(*second, 0), "shared text");
}

// A row count of 30 is refused and leaves 24 in force. 48 is accepted and must reach both the
// emulator and its page, since each holds its own count.
TEST_F(EmulatorTest, ARowsSettingOutsideTheListChangesNothing) {
    CoreSession s;
    emutest::SetIntSetting(9, 30);
    s.emulator->ApplyRowsSetting();
    EXPECT_EQ(s.emulator->m_rows, 24);
    emutest::SetIntSetting(9, 48);
    s.emulator->ApplyRowsSetting();
    EXPECT_EQ(s.emulator->m_rows, 48);
    EXPECT_EQ(s.emulator->Page()->m_rows, 48);
}

// Both emulators live at the same time, so a width or blank cell held in common would show up here
// as a wrong value in the other one.
TEST_F(EmulatorTest, StatusLinesAndMainScreensKeepTheirOwnScreenValues) {
    CoreSession main(24, 80);
    CRecordingWindow statusWindow;
    CCoreEmulator status(1, 132);
    status.InitializeFresh(1, 132, 1, 132, &statusWindow, FALSE, 8, 1, nullptr);
    EXPECT_EQ(main.emulator->ScreenContext()->rowWidth, 80);
    EXPECT_EQ(status.ScreenContext()->rowWidth, 132);
    status.GetBlankCell()->attr = ATTR_REVERSE;
    // The blank cell was edited in place; handing it back is the step after which the screen
    // context is expected to show the new attribute.
    status.SetBlankCell(status.GetBlankCell());
    EXPECT_EQ(status.ScreenContext()->blank.attr, ATTR_REVERSE);
    EXPECT_EQ(main.emulator->ScreenContext()->blank.attr, 0);
}

TEST_F(EmulatorTest, DefaultColorsFallBackToWhiteOnBlack) {
    CoreSession s;
    s.emulator->SetDefaultColors(true, true);
    EXPECT_EQ(s.emulator->m_pRendition->color[0], 0x07);
    // The second entry is the first with its two hex digits swapped, the reversed pair.
    EXPECT_EQ(s.emulator->m_pRendition->color[1], 0x70);
    EXPECT_EQ(s.emulator->m_pRendition->color[2], 0x07);
    EXPECT_TRUE(s.emulator->SupportsPrintModes());
    EXPECT_FALSE(s.emulator->IsSoftKeyMarked(0, 0));
}

TEST_F(EmulatorTest, ProtectedCellsStopInsertModeShiftsInBlockMode) {
    CoreSession s;
    s.emulator->Feed("abcdef");
    // Protects the e in column 4. RowHasProtected looks from the given column onwards, so asking
    // from 2 finds it and asking from 5 does not.
    s.emulator->Ring()->RowAt(0)->m_pCells[4].ext |= EXT_PROTECTED;
    EXPECT_TRUE(s.emulator->BlockSend()->RowHasProtected(0, 2));
    EXPECT_FALSE(s.emulator->BlockSend()->RowHasProtected(0, 5));
    s.emulator->SetCursorPos(0, 1);
    s.emulator->Modes(0) |= MODE_IRM | MODE_BLOCK;
    // Flushes the run left by feeding the text, so that the paint checked below covers only the
    // insertion.
    s.emulator->Dirty()->Flush(false);
    s.window.ops.clear();
    s.emulator->PutChar('X');
    // With a protected cell further right, insert mode does not shift at all: X simply replaces b,
    // and the cells after it keep their places.
    EXPECT_EQ(emutest::RowText(*s.emulator, 0), "aXcdef");
    // The repaint still reaches the end of the row's used part.
    const auto ops = s.window.Take();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back(), "PAINT_RECT 1,0-6,1 stream");
}

TEST_F(EmulatorTest, DoubleByteLeadAtTheLastColumnWrapsFirst) {
    // The double-byte state must be set before the session is built, since the host mode asserted
    // next is already on by then.
    emutest::DbcsState() = DBCSSTATE{DBCSLANG_KOREAN, 1, 1, 1};
    CoreSession s(4, 10);
    ASSERT_TRUE(s.emulator->Modes(0) & MODE_DBCS_HOST);
    s.emulator->SetCursorPos(0, 9);
    // The two halves arrive as separate calls. A pair cannot be split over two rows, so with only
    // column 9 left both halves go to columns 0 and 1 of the next row, and row 0 stays blank.
    s.emulator->PutChar(0x88);
    s.emulator->PutChar(0x41);
    EXPECT_EQ(emutest::RowText(*s.emulator, 0), "");
    const CScreenRow* row = s.emulator->Ring()->RowAt(1);
    ASSERT_GE(row->m_used, 2);
    // For double-byte cells the font bits of the attribute tell the lead half from the trail half.
    EXPECT_EQ((row->m_pCells[0].attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT, DBCS_HALF_LEAD);
    EXPECT_EQ((row->m_pCells[1].attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT, DBCS_HALF_TRAIL);
    // Moving onto the trail half lands on the lead half.
    s.emulator->SetCursorPos(1, 1);
    EXPECT_EQ(s.emulator->CursorColumn(), 0);
}

}  // namespace
