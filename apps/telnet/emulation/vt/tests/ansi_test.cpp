// The ANSI family beyond the scripts: the rendition table on all four
// emulations, the limits of a function-key text, and the device attributes
// of a run that never made a VT100.
#include <gtest/gtest.h>

#include <string>

#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/feedcompare.h"
#include "doubles/neighbours_double.h"
#include "doubles/toolrun.h"
#include "vt/ansiemulator.h"

namespace {

constexpr const char* kAnsiTypes[] = {"ANSI", "ANSI-BBS", "ANSI-SCO", "AT386"};

struct SGRCASE {
    const char* name;
    const char* bytes;  // after a reset of the screen
    int color0;         // the rendition's colour bytes afterwards
    int color1;
    WORD rendition;     // its attribute word
    WORD cell;          // the attribute word of an 'x' written then (0: none written)
};

// White (7) on black (0) is the normal colour of the doubles' table: colour
// bytes 0x07 and 0x70 before any SGR.
constexpr SGRCASE kSgrCases[] = {
    {"boldBlueIsBrightBlue", "\x1b[1;34mx", 0x01, 0x10, ATTR_BOLD, 0x8009},
    {"redOnBlue", "\x1b[31;44mx", 0x14, 0x41, 0, 0x8014},
    {"sevenWithTwoColoursStoresReverseColoursOnly", "\x1b[7;1;4m", 0x07, 0x41, 0, 0},
    {"sevenWithAColourOutsideIsReverseThenBold", "\x1b[7;1;20m", 0x07, 0x70, ATTR_REVERSE | ATTR_BOLD, 0},
    {"twoTakesTwoColoursAndIgnoresTheRest", "\x1b[2;1;4;5mx", 0x41, 0x70, 0, 0x8041},
    {"emptyFirstParameterIsSkipped", "\x1b[;5m", 0x07, 0x70, ATTR_BLINK, 0},
    {"threeSwitchesBlink", "\x1b[3;1m\x1b[3;0;4m\x1b[3;1;4m", 0x07, 0x70, ATTR_BLINK, 0},
    {"twoOutsideTheTableChangesNothing", "\x1b[2;99;-5m\x1b[=99F\x1b[=-3G", 0x07, 0x70, 0, 0},
    {"offsClearTheirBits", "\x1b[1;4;5;7;8m\x1b[22;24;25;27m", 0x07, 0x70, ATTR_INVISIBLE, 0},
    {"unknownNumbersAndMarkersChangeNothing", "\x1b[?9;6;99;38;48m", 0x07, 0x70, 0, 0},
    {"colourControlsSetBothBytes", "\x1b[=2F\x1b[=3G\x1b[=4H\x1b[=5I", 0x32, 0x54, 0, 0},
};

class AnsiRendition : public ::testing::TestWithParam<const char*> {};

TEST_P(AnsiRendition, TheTableActsOnEveryEmulation) {
    for (const SGRCASE& c : kSgrCases) {
        SCOPED_TRACE(std::string(GetParam()) + " " + c.name);
        emutest::ResetNeighbours();
        emutest::EmuSession s(GetParam());
        ASSERT_TRUE(s.Made());
        s.Feed(c.bytes);
        const RENDITION* r = s.emulator->m_pRendition;
        EXPECT_EQ(r->color[0], c.color0);
        EXPECT_EQ(r->color[1], c.color1);
        EXPECT_EQ(r->current.attr, c.rendition);
        if (c.cell) {
            const CScreenCell* cell = s.emulator->Ring()->RowAt(0)->CellAt(0);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->attr, c.cell);
        }
    }
}

// SGR 0 returns to the default colours in ANSI-BBS and AT386 only.
TEST_P(AnsiRendition, ResetKeepsOrRestoresTheColours) {
    emutest::ResetNeighbours();
    emutest::SetAnsiNormalColors(0x00FFFF, 0x800000);  // yellow on blue
    emutest::EmuSession s(GetParam());
    ASSERT_TRUE(s.Made());
    EXPECT_EQ(s.emulator->m_pRendition->color[0], 0x1E);
    s.Feed("\x1b[1;31;42m\x1b[0m");
    const std::string type = GetParam();
    const bool restores = type == "ANSI-BBS" || type == "AT386";
    EXPECT_EQ(s.emulator->m_pRendition->color[0], restores ? 0x1E : 0x24);
    EXPECT_EQ(s.emulator->m_pRendition->current.attr, 0);
}

INSTANTIATE_TEST_SUITE_P(Family, AnsiRendition, ::testing::ValuesIn(kAnsiTypes),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

TEST(AnsiKeyString, TakesTwoHundredFiftyFourCharacters) {
    emutest::ResetNeighbours();
    emutest::EmuSession s("ANSI-BBS");
    const std::string text(254, 'k');
    s.Feed("\x1bQ9'" + text + "'");
    ASSERT_EQ(emutest::FunctionKeys().count(10), 1u);
    EXPECT_EQ(emutest::FunctionKeys().at(10), text);
    EXPECT_EQ(emutest::RowText(*s.emulator, 0), "");
}

TEST(AnsiKeyString, TheTwoHundredFiftyFifthAbandonsItAndTheRestIsShown) {
    emutest::ResetNeighbours();
    emutest::EmuSession s("ANSI");
    s.Feed("\x1bQ9'" + std::string(254, 'k') + "Xshown'");
    EXPECT_TRUE(emutest::FunctionKeys().empty());
    EXPECT_EQ(emutest::RowText(*s.emulator, 0), "shown'");
    // The collector starts again with the next string.
    s.Feed("\x1bQ0'ok'");
    ASSERT_EQ(emutest::FunctionKeys().count(1), 1u);
    EXPECT_EQ(emutest::FunctionKeys().at(1), "ok");
}

TEST(AnsiKeyString, CancelInsideAStringLeavesTheNextOneWhole) {
    emutest::ResetNeighbours();
    emutest::EmuSession s("AT386");
    s.Feed("\x1bQ2'ab\x18\x1bQ3'cd'");
    EXPECT_EQ(emutest::FunctionKeys().count(3), 0u);
    ASSERT_EQ(emutest::FunctionKeys().count(4), 1u);
    EXPECT_EQ(emutest::FunctionKeys().at(4), "cd");
}

// Each parser keeps its own collector: a string half received by one
// emulator does not continue in another.
TEST(AnsiKeyString, TheCollectorIsPerParser) {
    emutest::ResetNeighbours();
    emutest::EmuSession first("ANSI");
    first.Feed("\x1bQ4'half");
    emutest::EmuSession second("ANSI-SCO");
    second.Feed("'x");
    EXPECT_TRUE(emutest::FunctionKeys().empty());
    EXPECT_EQ(emutest::RowText(*second.emulator, 0), "'x");
}

// Text the ANSI emulations write as runs gives what byte-by-byte writing
// gives: colours, gap cells, the font modes, national replacement mode, the
// PC consoles' immediate wrap and 8-bit bytes.
TEST(AnsiRuns, BlocksGiveWhatSingleBytesGive) {
    const std::string art = "\x1b[0;5;31;41mabc\x1b[0;1;30;45m  xy\x1b[0m\r\n\x1b[44m\x1b[1;30Hgap text here\r\n";
    const std::string streams[] = {
        art + art + art,
        "\x1b[11mab\x01\x02" "cd\x1b[12mABC\x1b[10mplain\x1b[0m after",
        "\x1b[?42hnational \xc1\xe9 text\x1b[?42l back \xc9\xcd",
        std::string(200, 'w') + "\x1b[7;2;3m\x1b[7mreversed run\x1b[27m" + std::string(100, 'z'),
        "\x1b[1;75Hwrapping across the edge\x1b[1;80Hx\x1b[sq\n\x1b[u" + std::string(90, 'e'),
    };
    for (const char* type : kAnsiTypes) {
        for (const int full8 : {0, 1}) {
            emutest::FEEDSHAPE shape;
            shape.type = type;
            shape.rows = 25;
            shape.setup = [full8] { emutest::SetIntSetting(EMUSET_FULL_8BIT, full8); };
            for (const std::string& bytes : streams) {
                const std::string difference = emutest::CompareFeeds(shape, bytes, {7, 1, 64, 3});
                EXPECT_EQ(difference, "") << type << " full8 " << full8 << ": " << bytes;
            }
        }
    }
}

TEST(AnsiTools, EmuReplayListsTheFourAsBuilt) {
    const std::string help = emutest::RunCommand(emutest::BesideTest("emu-replay") + " --help");
    const size_t built = help.find("built:");
    const size_t notBuilt = help.find("not built yet:");
    ASSERT_NE(built, std::string::npos) << help;
    for (const char* type : kAnsiTypes) {
        const size_t at = help.find(std::string(" ") + type + " ", built);
        EXPECT_LT(at, notBuilt) << type << " in\n" << help;
    }
}

// Without --rows the tools take the rows the emulation has: 25 on the PC
// consoles, which the program in emu-pty is told.
TEST(AnsiTools, TheToolsTakeThePcConsolesTwentyFiveRows) {
    int status = -1;
    const std::string screen = emutest::RunCommand(
        "printf 'x\\033[99;1Hlast' | " + emutest::BesideTest("emu-replay") + " --type ANSI-BBS", &status);
    EXPECT_EQ(status, 0) << screen;
    EXPECT_NE(screen.find("last\ncursor 24 4"), std::string::npos) << screen;
    const std::string pty = emutest::RunCommand(
        emutest::BesideTest("emu-pty") + " --type AT386 --term at386 -- sh -c 'stty size; printf \"\\n\"' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << pty;
    EXPECT_NE(pty.find("25 80"), std::string::npos) << pty;
}

// A process that makes only an ANSI emulator answers ESC Z and CSI c.
TEST(AnsiAnswers, AFreshRunAnswersTheDeviceAttributes) {
    for (const char* type : kAnsiTypes) {
        int status = -1;
        const std::string out = emutest::RunCommand(
            "printf '\\033Z\\033[c' | " + emutest::BesideTest("emu-replay") + " --type " + type +
                " --rows 25 --answers",
            &status);
        EXPECT_EQ(status, 0) << type << ": " << out;
        EXPECT_NE(out.find("answer \"\\x1B[?1;0c\\x1B[?1;0c\""), std::string::npos) << type << ": " << out;
    }
}

}  // namespace
