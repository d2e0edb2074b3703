// Capability strings of the terminfo database (tput -T vt100) each give the
// screen effect the capability names on the VT100 emulation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace {

std::string TputOutput(const std::string& term, const std::string& cap) {
    std::string out;
    FILE* p = popen(("tput -T " + term + " " + cap + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool HaveTput() {
    FILE* p = popen("command -v tput >/dev/null 2>&1 && echo yes", "r");
    if (!p) return false;
    char buf[8] = {};
    const bool yes = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    return yes;
}

struct TPUTCASE {
    const char* name;
    const char* term;
    const char* cap;      // capability and its arguments
    const char* before;   // host text before the capability
    const char* after;    // host text after it
    int row;              // the row to check
    const char* text;     // its received characters
    int cursorRow;
    int cursorColumn;
};

// Four rows of text, the cursor on row 1, column 2.
constexpr const char* kRows = "aaaa\r\nbbbb\r\ncccc\r\ndddd\x1b[2;3H";

class TputCapability : public ::testing::TestWithParam<TPUTCASE> {};

TEST_P(TputCapability, CapabilityHasItsEffect) {
    if (!HaveTput()) GTEST_SKIP() << "tput is not installed (tools/setup installs ncurses-bin)";
    const TPUTCASE& c = GetParam();
    const std::string bytes = TputOutput(c.term, c.cap);
    ASSERT_FALSE(bytes.empty()) << c.term << " has no " << c.cap;
    emutest::ResetNeighbours();
    emutest::EmuSession s("VT100");
    s.Feed(c.before);
    s.Feed(bytes);
    s.Feed(c.after);
    EXPECT_EQ(emutest::RowText(*s.emulator, c.row), c.text);
    EXPECT_EQ(s.emulator->CursorRow(), c.cursorRow);
    EXPECT_EQ(s.emulator->CursorColumn(), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Vt100, TputCapability,
    ::testing::Values(
        TPUTCASE{"cup", "vt100", "cup 5 10", "", "X", 5, "          X", 5, 11},
        TPUTCASE{"clear", "vt100", "clear", kRows, "", 1, "", 0, 0},
        TPUTCASE{"el", "vt100", "el", kRows, "", 1, "bb", 1, 2},
        TPUTCASE{"ed", "vt100", "ed", kRows, "", 2, "", 1, 2},
        TPUTCASE{"csr", "vt100", "csr 1 2", kRows, "\x1b[3;1H\n", 1, "cccc", 2, 0},
        TPUTCASE{"ind", "vt100", "ind", "a\x1b[24;1H", "", 0, "", 23, 0},
        TPUTCASE{"ri", "vt100", "ri", "a\x1b[H", "", 1, "a", 0, 0},
        TPUTCASE{"il1", "vt102", "il1", kRows, "", 2, "bbbb", 1, 2},
        TPUTCASE{"dl1", "vt102", "dl1", kRows, "", 1, "cccc", 1, 2},
        TPUTCASE{"smacsRmacs", "vt100", "smacs", "\x1b(B\x1b)0", "q\x0Fq", 0, "qq", 0, 2}),
    [](const ::testing::TestParamInfo<TPUTCASE>& info) { return std::string(info.param.name); });

// Capabilities that change the rendition: the cell written after them.
struct TPUTATTR {
    const char* name;
    const char* caps;  // capabilities in order
    WORD attr;
};

class TputRendition : public ::testing::TestWithParam<TPUTATTR> {};

TEST_P(TputRendition, CellTakesTheRendition) {
    if (!HaveTput()) GTEST_SKIP() << "tput is not installed";
    emutest::ResetNeighbours();
    emutest::EmuSession s("VT100");
    std::string caps = GetParam().caps;
    size_t at = 0;
    while (at < caps.size()) {
        size_t end = caps.find(',', at);
        if (end == std::string::npos) end = caps.size();
        s.Feed(TputOutput("vt100", caps.substr(at, end - at)));
        at = end + 1;
    }
    s.Feed("x");
    const CScreenCell* cell = s.emulator->Ring()->RowAt(0)->CellAt(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->attr, GetParam().attr);
}

INSTANTIATE_TEST_SUITE_P(Vt100, TputRendition,
                         ::testing::Values(TPUTATTR{"smso", "smso", ATTR_REVERSE}, TPUTATTR{"bold", "bold", ATTR_BOLD},
                                           TPUTATTR{"boldSmso", "bold,smso", ATTR_BOLD | ATTR_REVERSE},
                                           TPUTATTR{"sgr0", "bold,smso,sgr0", 0}),
                         [](const ::testing::TestParamInfo<TPUTATTR>& info) { return std::string(info.param.name); });

// The line-drawing set: after smacs, 'q' is drawn as a horizontal line.
TEST(TputCharset, SmacsSelectsTheLineDrawingGlyphs) {
    if (!HaveTput()) GTEST_SKIP() << "tput is not installed";
    emutest::ResetNeighbours();
    emutest::EmuSession s("VT100");
    s.Feed(TputOutput("vt100", "enacs"));
    s.Feed(TputOutput("vt100", "smacs") + "q" + TputOutput("vt100", "rmacs") + "q");
    const std::string glyphs = emutest::RowGlyphs(*s.emulator, 0);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NE(glyphs[0], 'q');
    EXPECT_EQ(glyphs[1], 'q');
}

}  // namespace
