// Capability strings of the terminfo entries ansi, scoansi and at386 each
// give their effect on the matching emulation (ANSI, ANSI-SCO, AT386). The
// sequences the emulations leave without effect (hpa in ansi and at386;
// ht, rep and op in ansi; invis in at386) are checked as the known
// differences they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"
#include "doubles/toolrun.h"

namespace {

std::string TypeOf(const std::string& term) {
    if (term == "scoansi") return "ANSI-SCO";
    if (term == "at386") return "AT386";
    return "ANSI";
}

std::string Tput(const std::string& term, const std::string& cap) {
    return emutest::RunCommand("tput -T " + term + " " + cap + " 2>/dev/null");
}

bool HaveEntries() {
    int status = -1;
    emutest::RunCommand("tput -T scoansi clear >/dev/null 2>&1 && tput -T at386 clear >/dev/null 2>&1", &status);
    return status == 0;
}

constexpr int kLastRow = -1;

struct ANSITPUT {
    const char* name;
    const char* term;
    const char* cap;
    const char* before;
    const char* after;
    int row;           // the row to check (kLastRow: the last)
    const char* text;  // its received characters
    int cursorRow;     // kLastRow: the last
    int cursorColumn;
};

// Four rows of text, the cursor on row 1, column 2.
constexpr const char* kRows = "aaaa\r\nbbbb\r\ncccc\r\ndddd\x1b[2;3H";

class AnsiTput : public ::testing::TestWithParam<ANSITPUT> {};

TEST_P(AnsiTput, CapabilityHasItsEffect) {
    if (!HaveEntries()) GTEST_SKIP() << "the scoansi and at386 entries are not installed (tools/setup installs ncurses-term)";
    const ANSITPUT& c = GetParam();
    const std::string bytes = Tput(c.term, c.cap);
    ASSERT_FALSE(bytes.empty()) << c.term << " has no " << c.cap;
    emutest::ResetNeighbours();
    emutest::EmuSession s(TypeOf(c.term));
    ASSERT_TRUE(s.Made());
    const int last = s.emulator->m_rows - 1;
    s.Feed(c.before);
    s.Feed(bytes);
    s.Feed(c.after);
    EXPECT_EQ(emutest::RowText(*s.emulator, c.row == kLastRow ? last : c.row), c.text);
    EXPECT_EQ(s.emulator->CursorRow(), c.cursorRow == kLastRow ? last : c.cursorRow);
    EXPECT_EQ(s.emulator->CursorColumn(), c.cursorColumn);
}

std::vector<ANSITPUT> Cases() {
    std::vector<ANSITPUT> cases;
    static std::vector<std::string> names;  // stable: the cases point into it
    names.reserve(256);
    auto add = [&](const char* term, const char* name, const char* cap, const char* before, const char* after, int row,
                   const char* text, int cursorRow, int cursorColumn) {
        names.push_back(std::string(term) + name);
        cases.push_back({names.back().c_str(), term, cap, before, after, row, text, cursorRow, cursorColumn});
    };
    for (const char* term : {"ansi", "scoansi", "at386"}) {
        const std::string t = term;
        add(term, "Cup", "cup 5 10", "", "X", 5, "          X", 5, 11);
        add(term, "Clear", "clear", kRows, "", 1, "", 0, 0);
        add(term, "El", "el", kRows, "", 1, "bb", 1, 2);
        add(term, "Ed", "ed", kRows, "", 2, "", 1, 2);
        add(term, "Il1", "il1", kRows, "", 2, "bbbb", 1, 2);
        add(term, "Il", "il 2", kRows, "", 3, "bbbb", 1, 2);
        add(term, "Dl1", "dl1", kRows, "", 1, "cccc", 1, 2);
        add(term, "Dl", "dl 2", kRows, "", 1, "dddd", 1, 2);
        add(term, "Ich", "ich 2", kRows, "", 1, "bb  bb", 1, 2);
        add(term, "Dch1", "dch1", kRows, "", 1, "bbb", 1, 2);
        add(term, "Dch", "dch 2", kRows, "", 1, "bb", 1, 2);
        add(term, "IndAtTheBottom", "ind", "top\r\nnext\x1b[99;1H", "", 0, "next", kLastRow, 0);
        add(term, "Indn", "indn 2", "a\r\nb\r\nc\x1b[99;1H", "", 0, "c", kLastRow, 0);
        add(term, "Rin", "rin 2", "a\x1b[H", "", 2, "a", 0, 0);
        if (t != "ansi") {
            add(term, "RiAtTheTop", "ri", "a\x1b[H", "", 1, "a", 0, 0);
            add(term, "IndMovesDown", "ind", kRows, "", 2, "cccc", 2, 2);
            add(term, "Ich1", "ich1", kRows, "", 1, "bb bb", 1, 2);
        }
        if (t != "scoansi") {
            add(term, "Vpa", "vpa 5", kRows, "", 1, "bbbb", 5, 2);
            add(term, "Ech", "ech 2", kRows, "", 1, "bb", 1, 2);
            // Known difference: CSI Pn G has no effect.
            add(term, "HpaDoesNotMove", "hpa 7", kRows, "", 1, "bbbb", 1, 2);
        }
        if (t == "ansi") {
            // Known differences: CSI I and CSI Pn b have no effect.
            add(term, "HtDoesNotMove", "ht", kRows, "", 1, "bbbb", 1, 2);
            add(term, "RepShowsOneCharacter", "rep 65 3", "", "", 0, "A", 0, 1);
        }
        if (t == "scoansi") add(term, "Ht", "ht", kRows, "", 1, "bbbb", 1, 8);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Entries, AnsiTput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ANSITPUT>& info) { return std::string(info.param.name); });

const CScreenCell* Cell(emutest::EmuSession& s, int column) { return s.emulator->Ring()->RowAt(0)->CellAt(column); }

class AnsiTputColours : public ::testing::TestWithParam<const char*> {};

// setaf 1 and setab 4 are ANSI red and blue: PC colours 4 and 1; bold
// brightens the foreground; sgr0 ends bold and underline.
TEST_P(AnsiTputColours, SetafSetabBoldAndSgr0) {
    if (!HaveEntries()) GTEST_SKIP() << "ncurses-term is not installed";
    const std::string term = GetParam();
    emutest::ResetNeighbours();
    emutest::EmuSession s(TypeOf(term));
    s.Feed(Tput(term, "setaf 1") + Tput(term, "setab 4") + "x" + Tput(term, "bold") + Tput(term, "smul") + "y" +
           Tput(term, "sgr0") + "z");
    ASSERT_NE(Cell(s, 2), nullptr);
    EXPECT_EQ(Cell(s, 0)->attr, 0x8014);
    EXPECT_EQ(Cell(s, 1)->attr, ATTR_COLOR | ATTR_UNDERLINE | 0x1C);
    EXPECT_EQ(Cell(s, 2)->attr & (ATTR_UNDERLINE | 0x08), 0);
    EXPECT_EQ(emutest::RowGlyphs(*s.emulator, 0), "xyz");
}

// smacs, then the character acsc gives for the horizontal line, shows the
// PC set's line glyph 0xC4; rmacs brings the plain 'q' back.
TEST_P(AnsiTputColours, SmacsShowsTheLineDrawingGlyph) {
    if (!HaveEntries()) GTEST_SKIP() << "ncurses-term is not installed";
    const std::string term = GetParam();
    const std::string acsc = Tput(term, "acsc");
    std::string line;
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == 'q') line = acsc.substr(i + 1, 1);
    ASSERT_FALSE(line.empty()) << term << " acsc has no q";
    if (term == "scoansi") {
        EXPECT_EQ(line, "D");
    }
    emutest::ResetNeighbours();
    emutest::EmuSession s(TypeOf(term));
    s.Feed(Tput(term, "smacs") + line + Tput(term, "rmacs") + "q");
    EXPECT_EQ(emutest::RowGlyphs(*s.emulator, 0), "\xC4q");
}

// op: scoansi and at386 return to white on black; ansi's SGR 39;49 is a
// known difference and changes nothing.
TEST_P(AnsiTputColours, OpReturnsToTheOriginalPair) {
    if (!HaveEntries()) GTEST_SKIP() << "ncurses-term is not installed";
    const std::string term = GetParam();
    emutest::ResetNeighbours();
    emutest::EmuSession s(TypeOf(term));
    s.Feed(Tput(term, "setaf 2") + Tput(term, "setab 5") + Tput(term, "op") + "x");
    EXPECT_EQ(Cell(s, 0)->attr, term == "ansi" ? 0x8052 : 0x8007);
}

// invis: SGR 8 hides in ansi and scoansi; at386's SGR 9 is a known
// difference.
TEST_P(AnsiTputColours, Invis) {
    if (!HaveEntries()) GTEST_SKIP() << "ncurses-term is not installed";
    const std::string term = GetParam();
    emutest::ResetNeighbours();
    emutest::EmuSession s(TypeOf(term));
    s.Feed(Tput(term, "invis") + "x");
    EXPECT_EQ((Cell(s, 0)->attr & ATTR_INVISIBLE) != 0, term != "at386");
}

INSTANTIATE_TEST_SUITE_P(Entries, AnsiTputColours, ::testing::Values("ansi", "scoansi", "at386"));

}  // namespace
