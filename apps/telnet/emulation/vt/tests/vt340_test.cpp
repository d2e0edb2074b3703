// What the VT340 scripts cannot hold: transmissions and images larger than
// a line of data, and the ReGIS echo on pages of other sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blocksend.h"
#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/graphics_double.h"
#include "doubles/neighbours_double.h"
#include "vt/vt340parser.h"

namespace {

class VT340 : public ::testing::Test {
protected:
    void SetUp() override { emutest::ResetNeighbours(); }
};

TEST_F(VT340, ASendAllOfAWholeWideScreenArrivesWhole) {
    // The option goes in before the session is made, and the column count is asserted because the
    // sizes below depend on it.
    emutest::SetOptions(emutest::Options() | TNOPT_132_COLUMNS);
    emutest::EmuSession session("VT340", 24, 132);
    ASSERT_EQ(session.emulator->m_columns, 132);
    // Every other cell guarded: with compression each run gets its
    // separator, far beyond 3300 bytes.
    std::string screen;
    // ESC V starts a guarded area and ESC W ends it, so x is guarded and y is not; 66 such pairs
    // fill the 132 columns. Addressing the start of each row keeps the fill independent of
    // autowrap.
    for (int row = 0; row < 24; ++row) {
        screen += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int c = 0; c < 66; ++c) screen += "\x1bVx\x1bWy";
    }
    session.Feed(screen);
    session.Feed("\x1b[1h\x1b[17h\x1b[16h\x1b[?10h\x1b" "5");
    ASSERT_EQ(emutest::SentCalls().size(), 1u);
    const std::string& sent = emutest::SentCalls()[0];
    // One byte for each cell and one more for each row: 24 * 133 = 3192.
    EXPECT_EQ(sent.size(), 24u * (132 + 1));
    EXPECT_EQ(sent.substr(0, 4), "xyxy");
    // Emptied so that index 0 below is the second transmission, the one made with mode ?13 set.
    emutest::SentCalls().clear();
    session.Feed("\x1b[?13h\x1b" "5");
    ASSERT_EQ(emutest::SentCalls().size(), 1u);
    EXPECT_GT(emutest::SentCalls()[0].size(), 3300u);
    EXPECT_EQ(emutest::SentCalls()[0].back(), '\r');
}

// The row decides first: (2,10) comes before (3,5) although its column is larger. The column
// counts just within one row, and equal positions stay as they are.
TEST_F(VT340, StreamPositionsOrderByRowThenColumn) {
    struct CASE {
        CURSORPOS a, b, first, last;
    };
    for (const CASE& c : {CASE{{2, 10}, {3, 5}, {2, 10}, {3, 5}}, CASE{{3, 5}, {2, 10}, {2, 10}, {3, 5}},
                          CASE{{4, 9}, {4, 2}, {4, 2}, {4, 9}}, CASE{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}) {
        // OrderPositions swaps through its pointers, so it works on copies of the constant case.
        CURSORPOS a = c.a, b = c.b;
        CBlockSend::OrderPositions(&a, &b);
        EXPECT_EQ(a.row, c.first.row);
        EXPECT_EQ(a.column, c.first.column);
        EXPECT_EQ(b.row, c.last.row);
        EXPECT_EQ(b.column, c.last.column);
    }
}

TEST_F(VT340, AnOversizedImageIsDroppedAndPrintsNothing) {
    emutest::EmuSession session("VT340");
    std::string image = "\x1bPq#0;2;100;0;0#0";
    // 1000 bytes more than the buffer holds. The parser must still follow the string to its ST, or
    // the tildes would print or "after" would be swallowed.
    image += std::string(TVREG_SIXEL_BUFFER + 1000, '~');
    image += "\x1b\\";
    session.Feed(image);
    session.Feed("after");
    EXPECT_TRUE(emutest::SixelImages().empty());
    EXPECT_EQ(emutest::RowText(*session.emulator, 0), "after");
}

TEST_F(VT340, AnImageWithoutAPaneIsCollectedInTheParsersOwnContext) {
    emutest::EmuSession session("VT340");
    // With no context offered by the window, the image must still arrive complete, from the data
    // after the q up to the ST.
    session.window.offersContext = false;
    session.Feed("\x1bPq!5~-\x1b\\");
    ASSERT_EQ(emutest::SixelImages().size(), 1u);
    EXPECT_EQ(emutest::SixelImages()[0], "!5~-");
}

TEST_F(VT340, TheRegisEchoWrapsOnThePagesLastRow) {
    for (int rows : {24, 36}) {
        emutest::ResetNeighbours();
        emutest::EmuSession session("VT340", rows);
        ASSERT_EQ(session.emulator->Page()->m_rows, rows);
        session.window.graphics.flags |= TVREGF_REGIS_ECHO;
        // Of the 85 echoed bytes 6 are left on the row after the wrap, so 79 came before it. Two
        // page heights show that the echo row follows the page and is not fixed at 23.
        session.Feed("\x1bP1p" + std::string(85, 'P') + "\x1b\\");
        const int last = rows - 1;
        EXPECT_EQ(emutest::RowText(*session.emulator, last), "PPPPPP") << rows;
        // Every byte was handed over as it came.
        EXPECT_EQ(session.window.regisData, std::string(85, 'P'));
    }
}

}  // namespace

namespace {

TEST_F(VT340, RegisEntersWithTheHostsMode) {
    emutest::EmuSession session("VT340");
    // Two complete strings, so there are two enters and two leaves. The digit before p is the mode
    // handed over, and the data of both strings is joined without their introducers.
    session.Feed("\x1bP1pS(E)\x1b\\\x1bP3pP[1,1]\x1b\\");
    std::vector<int> modes;
    for (const DISPLAYOP& op : session.window.ops)
        if (op.code == DOP_REGIS_ENTER) modes.push_back(op.mode);
    EXPECT_EQ(modes, (std::vector<int>{1, 3}));
    EXPECT_EQ(session.window.regisData, "S(E)P[1,1]");
    EXPECT_EQ(session.window.Count(DOP_REGIS_LEAVE), 2);
    EXPECT_EQ(session.window.graphics.flags & TVREGF_GRAPHICS_ACTIVE, 0u);
}

}  // namespace

namespace {

TEST_F(VT340, AVanishingPaneLeavesTheParserOnItsOwnContext) {
    emutest::EmuSession session("VT340");
    // The image begins while the window offers a context and loses it halfway. That image is given
    // up, its remaining data does not print, and the next one is collected as usual, which leaves
    // "!3~" as the sole image.
    session.Feed("\x1bPq~~");
    session.window.offersContext = false;
    session.Feed("~~\x1b\\after\x1bPq!3~\x1b\\");
    ASSERT_EQ(emutest::SixelImages().size(), 1u);
    EXPECT_EQ(emutest::SixelImages()[0], "!3~");
    EXPECT_EQ(emutest::RowText(*session.emulator, 0), "after");
}

TEST_F(VT340, SwitchingBetweenTheVtFamiliesKeepsTheScreen) {
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
    emutest::CRecordingWindow window;
    emutest::SetTerminalWindow(&window);
    emutest::SetIntSetting(EMUSET_EMULATION, EMU_VT320);
    EMINIT_RecreateEmulator();
    ASSERT_NE(g_pCurrentEmulator, nullptr);
    g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>("kept"), 4, 1);
    for (int type : {EMU_VT340, EMU_VT420, EMU_VT340, EMU_VT320}) {
        EMINIT_SwitchEmulation(type);
        emutest::SetIntSetting(EMUSET_EMULATION, type);
        ASSERT_NE(g_pCurrentEmulator, nullptr);
        EXPECT_EQ(emutest::RowText(*g_pCurrentEmulator, 0), "kept") << type;
        // Drives sequences that the types treat differently (mode 38, a macro and its call, a
        // state report request) through the parser just switched to.
        const std::string probe = "\x1b[?38h\x1b[?38l\x1bP1;0;1!z41\x1b\\\x1b[1*z\x1b[2;1$u";
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(probe.data()), static_cast<int>(probe.size()), 1);
        // Clears whatever the probe left on the row and writes "kept" again, so the next switch
        // starts from the same text. The 11 bytes are CR, two sequences of three and the four
        // letters.
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>("\r\x1b[K\x1b[Hkept"), 11, 1);
    }
    // The emulator is deleted while its window is still set; the window is a local that goes away
    // at the end of the test.
    EMINIT_DeleteEmulator();
    emutest::SetTerminalWindow(nullptr);
}

}  // namespace
