// Capability strings of the terminfo database (tput -T vt100, vt52, vt220,
// vt320) each give the screen effect the capability names on the matching
// emulation.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"
#include "vt/vtemulator.h"
#include "vt/vtstatusline.h"

namespace {

// The emulation a terminfo entry describes.
std::string TypeOf(const std::string& term) {
    // A name with no line here gets the VT100 emulation. The il1 and dl1 cases rely on this: they
    // take their bytes from the vt102 entry and feed them to a VT100.
    if (term == "vt52") return "VT52";
    if (term == "vt220") return "VT220";
    if (term == "vt320") return "VT320";
    return "VT100";
}

// Both arguments go into the shell line unquoted, so "cup 5 10" reaches tput as a capability and
// two parameters. A failed popen and a capability that writes nothing both come back as an empty
// string.
std::string TputOutput(const std::string& term, const std::string& cap) {
    std::string out;
    FILE* p = popen(("tput -T " + term + " " + cap + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[256];
    // The bytes are appended by count and not as a C string, so a NUL in the output would not cut
    // it short.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The shell echoes a word just when it finds tput; with no output fgets meets end of file, returns
// null and the answer is false.
bool HaveTput() {
    FILE* p = popen("command -v tput >/dev/null 2>&1 && echo yes", "r");
    if (!p) return false;
    char buf[8] = {};
    const bool yes = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    return yes;
}

// Rows and columns count from zero. The struct holds bare pointers and gtest keeps the cases until
// the tests run, so the strings must live that long.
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
// VT52 addressing adds 32 to each coordinate: '!' is 33, so row 1, and '"' is 34, so column 2, the
// same place kRows reaches with ESC [2;3H.
constexpr const char* kRows52 = "aaaa\r\nbbbb\r\ncccc\r\ndddd\x1bY!\"";

class TputCapability : public ::testing::TestWithParam<TPUTCASE> {};

TEST_P(TputCapability, CapabilityHasItsEffect) {
    if (!HaveTput()) GTEST_SKIP() << "tput is not installed (tools/setup installs ncurses-bin)";
    const TPUTCASE& c = GetParam();
    const std::string bytes = TputOutput(c.term, c.cap);
    // Without this check an entry that lacks the capability would feed nothing, and a case such as
    // civis, whose screen stays as it was, would pass.
    ASSERT_FALSE(bytes.empty()) << c.term << " has no " << c.cap;
    emutest::ResetNeighbours();
    emutest::EmuSession s(TypeOf(c.term));
    s.Feed(c.before);
    s.Feed(bytes);
    s.Feed(c.after);
    // The row is compared as received, not as drawn: smacsRmacs expects "qq" although its first q
    // is sent while the line-drawing set is shifted in.
    EXPECT_EQ(emutest::RowText(*s.emulator, c.row), c.text);
    EXPECT_EQ(s.emulator->CursorRow(), c.cursorRow);
    EXPECT_EQ(s.emulator->CursorColumn(), c.cursorColumn);
}

// tput counts cup and csr arguments from zero, so "cup 5 10" puts the X in row 5, column 10, and
// leaves the cursor in column 11. "csr 1 2" makes rows 1 and 2 the region; the line feed on row 2
// then scrolls cccc up to row 1. vt52Moves goes up, right, down and left, and so ends where it
// began, on row 1, column 2.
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
        TPUTCASE{"smacsRmacs", "vt100", "smacs", "\x1b(B\x1b)0", "q\x0Fq", 0, "qq", 0, 2},
        // VT52: direct cursor address, erases, reverse index; graphics mode
        // changes nothing.
        TPUTCASE{"vt52Cup", "vt52", "cup 23 5", "", "X", 23, "     X", 23, 6},
        TPUTCASE{"vt52Clear", "vt52", "clear", kRows52, "", 1, "", 0, 0},
        TPUTCASE{"vt52El", "vt52", "el", kRows52, "", 1, "bb", 1, 2},
        TPUTCASE{"vt52Ed", "vt52", "ed", kRows52, "", 2, "", 1, 2},
        TPUTCASE{"vt52RiAtTheTop", "vt52", "ri", "a\x1bH", "", 1, "a", 0, 0},
        TPUTCASE{"vt52Moves", "vt52", "cuu1", kRows52, "\x1b" "C\x1b" "B\x1b" "D", 1, "bbbb", 1, 2},
        TPUTCASE{"vt52Smacs", "vt52", "smacs", "", "q", 0, "q", 0, 1}),
    [](const ::testing::TestParamInfo<TPUTCASE>& info) { return std::string(info.param.name); });

// The same capabilities of the VT220 and VT320 entries.
std::vector<TPUTCASE> Vt200Cases() {
    std::vector<TPUTCASE> cases;
    for (const char* term : {"vt220", "vt320"}) {
        const std::string t = term;
        auto add = [&](const char* name, const char* cap, const char* before, const char* after, int row,
                       const char* text, int cursorRow, int cursorColumn) {
            // push_back on a deque does not move the strings already in it, and static keeps them
            // past the return, so the c_str pointers hold until the tests run. "vt220" and "Cup"
            // give the test name vt220Cup.
            static std::deque<std::string> names;  // stable: the cases point into it
            names.push_back(t + name);
            cases.push_back({names.back().c_str(), term, cap, before, after, row, text, cursorRow, cursorColumn});
        };
        add("Cup", "cup 5 10", "", "X", 5, "          X", 5, 11);
        add("Csr", "csr 1 2", kRows, "\x1b[3;1H\n", 1, "cccc", 2, 0);
        add("El", "el", kRows, "", 1, "bb", 1, 2);
        // el1 erases from the start of the row through the cursor: columns 0 to 2 go blank and the
        // b in column 3 stays.
        add("El1", "el1", kRows, "", 1, "   b", 1, 2);
        add("Ed", "ed", kRows, "", 2, "", 1, 2);
        // ech blanks columns 2 and 3 without moving the cursor; the expected text leaves out the
        // trailing blanks.
        add("Ech", "ech 2", kRows, "", 1, "bb", 1, 2);
        // Two blank rows go in at the cursor, so bbbb moves from row 1 to row 3. The dl case is
        // the reverse: rows 1 and 2 go and dddd rises to row 1.
        add("Il", "il 2", kRows, "", 3, "bbbb", 1, 2);
        add("Dl", "dl 2", kRows, "", 1, "dddd", 1, 2);
        add("Ich", "ich 2", kRows, "", 1, "bb  bb", 1, 2);
        add("Dch", "dch 1", kRows, "", 1, "bbb", 1, 2);
        add("Ri", "ri", "a\x1b[H", "", 1, "a", 0, 0);
        add("Civis", "civis", kRows, "", 1, "bbbb", 1, 2);
        // In insert mode X and Y push the last two b's right instead of replacing them, and the
        // cursor ends at 2 + 2 = 4.
        add("Smir", "smir", kRows, "XY", 1, "bbXYbb", 1, 4);
        add("Smacs", "smacs", "", "q", 0, "q", 0, 1);
        // The two entries' reset strings differ in where they leave the cursor: on the last row,
        // 23, for vt320 and at the top for vt220.
        add("Is2", "is2", "", "", 0, "", t == "vt320" ? 23 : 0, 0);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Vt200, TputCapability, ::testing::ValuesIn(Vt200Cases()),
                         [](const ::testing::TestParamInfo<TPUTCASE>& info) { return std::string(info.param.name); });

// sgr with its nine parameters on the VT220 and VT320: standout, underline,
// blink, bold and the line-drawing set.
TEST(TputSgr, ActsOnTheVt220AndVt320) {
    if (!HaveTput()) GTEST_SKIP() << "tput is not installed";
    for (const char* term : {"vt220", "vt320"}) {
        emutest::ResetNeighbours();
        emutest::EmuSession s(TypeOf(term));
        // The nine parameters are standout, underline, reverse, blink, dim, bold, invisible,
        // protect and alternate character set. Standout shows up as ATTR_REVERSE. The first q
        // takes them all in; the second comes after sgr0 and must be plain.
        s.Feed(TputOutput(term, "sgr 1 1 0 1 0 1 0 0 1") + "q" + TputOutput(term, "sgr0") + "q");
        const CScreenCell* cell = s.emulator->Ring()->RowAt(0)->CellAt(0);
        ASSERT_NE(cell, nullptr) << term;
        EXPECT_EQ(cell->attr & (ATTR_REVERSE | ATTR_UNDERLINE | ATTR_BLINK | ATTR_BOLD),
                  ATTR_REVERSE | ATTR_UNDERLINE | ATTR_BLINK | ATTR_BOLD)
            << term;
        const std::string glyphs = emutest::RowGlyphs(*s.emulator, 0);
        ASSERT_EQ(glyphs.size(), 2u) << term;
        EXPECT_NE(glyphs[0], 'q') << term;
        EXPECT_EQ(glyphs[1], 'q') << term;
        // sgr0 has to undo both halves of sgr: the glyph check above covers the character set,
        // this one the rendition.
        EXPECT_EQ(s.emulator->Ring()->RowAt(0)->CellAt(1)->attr & ATTR_RENDITION, 0) << term;
    }
}

// The VT320 entry's status-line capabilities reach the host-writable line.
TEST(TputStatusLine, TslTextFslAndDsl) {
    if (!HaveTput()) GTEST_SKIP() << "tput is not installed";
    emutest::ResetNeighbours();
    emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 2);
    emutest::EmuSession s("VT320");
    auto* vt = dynamic_cast<CVTEmulator*>(s.emulator.get());
    ASSERT_NE(vt, nullptr);
    // tsl moves output to the status line at column 0 and fsl brings it back, so "main" must start
    // at the top left of the main screen, with the main emulator current again.
    s.Feed(TputOutput("vt320", "tsl 0") + "on the line" + TputOutput("vt320", "fsl") + "main");
    ASSERT_NE(vt->m_pHostLine, nullptr);
    EXPECT_EQ(emutest::RowText(*vt->m_pHostLine, 0), "on the line");
    EXPECT_EQ(emutest::RowText(*vt, 0), "main");
    EXPECT_EQ(g_pCurrentEmulator, vt);
    // dsl removes the host line and its pointer becomes null, so the line's text has to be checked
    // before this.
    s.Feed(TputOutput("vt320", "dsl"));
    EXPECT_EQ(vt->m_pHostLine, nullptr);
    EXPECT_EQ(vt->m_statusKind, VTSTATUS_NONE);
}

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
    // Feeds the comma-separated names one by one. "bold,smso,sgr0" is cut at 4 and 9; for the last
    // name find returns npos, end becomes 14, and at = 15 ends the loop.
    while (at < caps.size()) {
        size_t end = caps.find(',', at);
        if (end == std::string::npos) end = caps.size();
        s.Feed(TputOutput("vt100", caps.substr(at, end - at)));
        at = end + 1;
    }
    s.Feed("x");
    const CScreenCell* cell = s.emulator->Ring()->RowAt(0)->CellAt(0);
    ASSERT_NE(cell, nullptr);
    // The whole attribute word is compared, so a stray bit fails the case as surely as a missing
    // one.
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
    // enacs designates the line-drawing set into G1; smacs merely shifts to G1, so it needs this
    // first.
    s.Feed(TputOutput("vt100", "enacs"));
    s.Feed(TputOutput("vt100", "smacs") + "q" + TputOutput("vt100", "rmacs") + "q");
    const std::string glyphs = emutest::RowGlyphs(*s.emulator, 0);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NE(glyphs[0], 'q');
    EXPECT_EQ(glyphs[1], 'q');
}

}  // namespace
