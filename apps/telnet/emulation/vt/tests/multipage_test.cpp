// The multi-page layer through a leaf of the tests' own: its leaves (the
// VT340 and VT420) come later, so the leaf calls the four sequence
// operations the way their parsers will, with the parameter text in the
// parser's buffer; everything else goes through the VT320 parser.
#include <gtest/gtest.h>

#include <string>

#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"
#include "vt/termparser.h"
#include "vt/vtmultipage.h"

namespace {

// Exercises the page layer in two ways: whole byte streams go through the session, while the page
// operations are called directly with their final byte. The fixture swaps in a maker so that a
// "VT340" session builds this leaf, then keeps a raw pointer to it. A direct call reads its
// parameters from the parser's buffer, so each one needs a Params() call just before it. Checks
// read the layout fields, the cells and the text sent back to the host.
class CTestPageLeaf : public CVTMultiPageEmulator {};

class MultiPage : public ::testing::Test {
protected:
    void SetUp() override {
        emutest::ResetNeighbours();
        // The maker has to be in place before the session is constructed, or the cast below finds
        // another class. The previous maker is kept because the registration outlives the test.
        saved = EMINIT_SetEmulatorMaker(EMU_VT340, [] { return static_cast<CEmulator*>(new CTestPageLeaf()); });
        session = std::make_unique<emutest::EmuSession>("VT340");
        leaf = dynamic_cast<CTestPageLeaf*>(session->emulator.get());
        ASSERT_NE(leaf, nullptr);
    }
    void TearDown() override {
        // The session owns the emulator, so leaf dangles from here on.
        session.reset();
        EMINIT_SetEmulatorMaker(EMU_VT340, saved);
    }

    // The parameter text of a sequence as the parser leaves it.
    void Params(const std::string& text) {
        // Emptying first drops what an earlier sequence left. The text includes intermediates,
        // such as the space in "1 " or the dollar in "132$"; the final byte is not part of it.
        CTermParser* parser = leaf->m_pTermParser;
        parser->Empty();
        for (char c : text) parser->Append(static_cast<BYTE>(c));
        parser->Terminate();
    }
    void Feed(const std::string& bytes) { session->Feed(bytes); }
    // m_current counts from 0, while the sequences and SelectPage() count from 1.
    int Page() const { return leaf->m_pPageSet->m_current + 1; }

    EMULATORMAKER saved = nullptr;
    std::unique_ptr<emutest::EmuSession> session;
    CTestPageLeaf* leaf = nullptr;
};

TEST_F(MultiPage, RowsSettingGivesThePageTable) {
    struct ROW {
        int rows, pages, shown;
    };
    // Heights of 24, 36, 72 and 144 share 144 rows in total, for example 36 * 4, and show 24 at a
    // time. Heights of 25 and 48 get one page, shown whole.
    for (const ROW& r : {ROW{36, 4, 24}, ROW{72, 2, 24}, ROW{144, 1, 24}, ROW{25, 1, 25}, ROW{48, 1, 48},
                         ROW{24, 6, 24}}) {
        emutest::SetIntSetting(EMUSET_SCREEN_ROWS, r.rows);
        leaf->ApplyRowsSetting();
        EXPECT_EQ(leaf->m_rows, r.rows);
        EXPECT_EQ(leaf->m_pages, r.pages) << r.rows;
        EXPECT_EQ(leaf->m_shownRows, r.shown) << r.rows;
    }
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 30);
    leaf->ApplyRowsSetting();
    EXPECT_EQ(leaf->m_rows, 24);
}

TEST_F(MultiPage, LinesPerPage) {
    Params("36");
    leaf->SetLinesPerPageSeq();
    EXPECT_EQ(leaf->m_rows, 36);
    EXPECT_EQ(leaf->m_pages, 4);
    EXPECT_EQ(leaf->m_shownRows, 24);
    // 25 and 48 are accepted from the setting but not from the sequence, so the page stays at 36
    // rows.
    for (const char* ignored : {"25", "48", "30", ""}) {
        Params(ignored);
        leaf->SetLinesPerPageSeq();
        EXPECT_EQ(leaf->m_rows, 36) << ignored;
    }
}

TEST_F(MultiPage, PageMovement) {
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
    // Starts from a layout unlike the wanted one, so the six pages asserted below must come from
    // the setting.
    leaf->SetRowsAndPages(36, 1, 24);
    leaf->ApplyRowsSetting();
    ASSERT_EQ(leaf->m_pages, 6);
    leaf->SelectPage(3);
    // Page 3 back by 1 gives 2, and 'U' with 2 then gives 4. Page 9 of 6 is ignored rather than
    // clamped, 'R' goes on to 5, and 'V' with 3 returns to 2.
    Params("1 ");
    leaf->PageMoveSeq('Q');
    EXPECT_EQ(Page(), 2);
    // Moves the cursor off the origin, so that the homing done by 'U' shows.
    Feed("\x1b[5;5H");
    Params("2");
    leaf->PageMoveSeq('U');
    EXPECT_EQ(Page(), 4);
    EXPECT_EQ(leaf->CursorRow(), 0);
    EXPECT_EQ(leaf->CursorColumn(), 0);
    Params("9 ");
    leaf->PageMoveSeq('P');
    EXPECT_EQ(Page(), 4);
    Params("1 ");
    leaf->PageMoveSeq('R');
    EXPECT_EQ(Page(), 5);
    Params("3");
    leaf->PageMoveSeq('V');
    EXPECT_EQ(Page(), 2);
    Params("1");
    leaf->PageMoveSeq('P');  // PPA needs its space
    EXPECT_EQ(Page(), 2);
}

TEST_F(MultiPage, ColumnsPerPageKeepsTheTextAndTheOption) {
    // With the option cleared first, the check after the switch to 132 proves that the sequence
    // leaves the user's option alone.
    emutest::SetOptions(emutest::Options() & ~TNOPT_132_COLUMNS);
    Feed("hello");
    Params("132$");
    leaf->SetColumnsPerPageSeq();
    EXPECT_EQ(leaf->m_columns, 132);
    EXPECT_EQ(leaf->Region()->right, 132);
    EXPECT_EQ(emutest::RowText(*leaf, 0), "hello");
    EXPECT_EQ(emutest::Options() & TNOPT_132_COLUMNS, 0u);
    Params("80$");
    leaf->SetColumnsPerPageSeq();
    EXPECT_EQ(leaf->m_columns, 80);
    EXPECT_EQ(emutest::RowText(*leaf, 0), "hello");
}

TEST_F(MultiPage, PanMovesTheShownWindowOverATallPage) {
    leaf->SetRowsAndPages(72, 2, 24);
    // Writes far below the 24 shown rows and homes again, so panning starts with the window at row
    // 0: forward 5, then back 2, gives 3.
    Feed("\x1b[40;1Hx\x1b[H");
    ASSERT_EQ(leaf->m_firstShownRow, 0);
    Params("5");
    leaf->PanSeq('T');
    EXPECT_EQ(leaf->m_firstShownRow, 5);
    Params("2");
    leaf->PanSeq('S');
    EXPECT_EQ(leaf->m_firstShownRow, 3);
}

TEST_F(MultiPage, InvisibleRenditionAndBackarrowMode) {
    Feed("\x1b[8mA\x1b[28mB");
    EXPECT_EQ(leaf->Page()->m_pRing->RowAt(0)->CellAt(0)->attr & ATTR_INVISIBLE, ATTR_INVISIBLE);
    EXPECT_EQ(leaf->Page()->m_pRing->RowAt(0)->CellAt(1)->attr & ATTR_INVISIBLE, 0);
    Feed("\x1b[?67h");
    EXPECT_EQ(emutest::BackspaceGroup(), 0);
    EXPECT_NE(leaf->Modes(0) & MODE_DECBKM, 0u);
    Feed("\x1b[?67l");
    EXPECT_EQ(emutest::BackspaceGroup(), 1);
}

TEST_F(MultiPage, ScrollRequestsAndSettingReports) {
    VT_SCROLL_REQUEST up;
    up.kind = 1;
    up.count = 3;
    up.direction = 0;
    CEmulator* root = leaf;
    root->SendScrollRequest(&up);
    up.direction = 1;
    up.kind = 2;
    root->SendScrollRequest(&up);
    up.kind = 3;
    // Three requests produce only two sequences, each carrying the count 3 as its parameter.
    root->SendScrollRequest(&up);
    EXPECT_EQ(emutest::SentText(), "\x1b[3T\x1b[3S");
    emutest::SentText().clear();
    // Asks for the settings "$|", "t" and "$x". The first two are answered with 80 columns and 24
    // lines; the last gets no answer.
    Feed("\x1bP$q$|\x1b\\\x1bP$qt\x1b\\\x1bP$q$x\x1b\\");
    EXPECT_EQ(emutest::SentText(), "\x1bP0$r80$|\x1b\\\x1bP0$r24t\x1b\\");
}

TEST_F(MultiPage, SwitchFlagsNeverShareThePageSet) {
    EXPECT_EQ(leaf->GetSwitchFlags(EMU_VT100), SHARE_COPY_SCREEN | SHARE_MODES | SHARE_RENDITION);
    EXPECT_EQ(leaf->GetSwitchFlags(EMU_WYSE50), SHARE_COPY_SCREEN);
}

}  // namespace
