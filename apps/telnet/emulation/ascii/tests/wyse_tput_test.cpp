// The Wyse emulations under what their terminal descriptions send: each
// capability is asked of tput (ncurses) and its bytes go through the
// emulation over a known screen.
#include <gtest/gtest.h>

#include <string>

#include "ascii/wyseemulator.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "terminfo.h"

using namespace emutest;

namespace {

bool HaveDescriptions() { return !Tput("wy50", "clear").empty() && !Tput("wy60", "clear").empty(); }

const char* TypeOf(const std::string& term) { return term == "wy50" ? "WYSE50" : "WYSE60"; }

struct Capability {
    const char* cap;
    const char* rowText;  // row 1 afterwards
    int cursorRow, cursorColumn;
};

}  // namespace

TEST(WyseTput, CapabilitiesOverAKnownScreen) {
    if (!HaveDescriptions()) GTEST_SKIP() << "no wy50/wy60 terminal descriptions (ncurses-term)";
    // Each case starts from rows "0123456789", "abcdefghij", "ABCDEFGHIJ"
    // with the cursor at row 1, column 3.
    const Capability cases[] = {
        {"cup 1 7", "abcdefghij", 1, 7}, {"el", "abc", 1, 3},         {"ed", "abc", 1, 3},
        {"dch1", "abcefghij", 1, 3},     {"il1", "", 1, 0},           {"dl1", "ABCDEFGHIJ", 1, 0},
        {"cbt", "abcdefghij", 1, 0},     {"home", "abcdefghij", 0, 0}, {"clear", "", 0, 0},
    };
    for (const char* term : {"wy50", "wy60"}) {
        for (const auto& c : cases) {
            ResetNeighbours();
            EmuSession s(TypeOf(term));
            ASSERT_TRUE(s.Made());
            s.Feed("0123456789\r\nabcdefghij\r\nABCDEFGHIJ" + Tput(term, "cup 1 3"));
            s.Feed(Tput(term, c.cap));
            SCOPED_TRACE(std::string(term) + " " + c.cap);
            EXPECT_EQ(RowText(*s.emulator, 1), c.rowText);
            EXPECT_EQ(s.emulator->CursorRow(), c.cursorRow);
            EXPECT_EQ(s.emulator->CursorColumn(), c.cursorColumn);
        }
    }
}

TEST(WyseTput, RenditionsInsertTabsAndLineDrawing) {
    if (!HaveDescriptions()) GTEST_SKIP() << "no wy50/wy60 terminal descriptions (ncurses-term)";
    for (const char* term : {"wy50", "wy60"}) {
        ResetNeighbours();
        SetFaceKind(2);
        EmuSession s(TypeOf(term));
        SCOPED_TRACE(term);
        CEmulator& e = *s.emulator;
        s.Feed(Tput(term, "smso") + "so" + Tput(term, "rmso") + "x");
        const int soColumn = RowText(e, 0).find("so");
        ASSERT_GE(soColumn, 0);
        EXPECT_TRUE(e.Ring()->RowAt(0)->CellAt(soColumn)->attr & ATTR_REVERSE);
        EXPECT_FALSE(e.Ring()->RowAt(0)->CellAt(soColumn + 2)->attr & ATTR_REVERSE);
        s.Feed(Tput(term, "cup 2 0") + "bc" + Tput(term, "cup 2 0") + Tput(term, "smir") + "a" + Tput(term, "rmir"));
        EXPECT_EQ(RowText(e, 2), "abc");
        s.Feed(Tput(term, "tbc") + Tput(term, "cup 3 30") + Tput(term, "hts") + Tput(term, "cup 3 0") + "\tT");
        EXPECT_EQ(RowText(e, 3), std::string(30, ' ') + "T");
        // The acsc horizontal line: ':' in the Wyse 50's line set, 'D' in
        // the Wyse 60's PC upper half; both glyph 0xC4 on a PC face.
        const char line = std::string(term) == "wy50" ? ':' : 'D';
        s.Feed(Tput(term, "cup 4 0") + Tput(term, "smacs") + line + Tput(term, "rmacs") + line);
        EXPECT_EQ(static_cast<BYTE>(RowGlyphs(e, 4)[0]), 0xC4);
        EXPECT_EQ(RowGlyphs(e, 4)[1], line);
        // civis hides the caret.
        s.window.ops.clear();
        s.Feed(Tput(term, "civis"));
        EXPECT_EQ(s.window.Count(DOP_CURSOR_HIDE), 1);
    }
}

TEST(WyseTput, StatusLineFunctionKeysAndPages) {
    if (!HaveDescriptions()) GTEST_SKIP() << "no wy50/wy60 terminal descriptions (ncurses-term)";
    for (const char* term : {"wy50", "wy60"}) {
        ResetNeighbours();
        SetIntSetting(EMUSET_TOP_STATUS_LINE, 1);
        EmuSession s(TypeOf(term));
        SCOPED_TRACE(term);
        CEmulator& e = *s.emulator;
        for (char c : Tput(term, "tsl") + "title" + Tput(term, "fsl") + "main")
            g_pCurrentEmulator->ParseHostChar(static_cast<BYTE>(c), 1);
        EXPECT_EQ(g_pCurrentEmulator, &e);
        EXPECT_EQ(RowText(e, 0), "main");
        CAsciiStatusLine* line = dynamic_cast<CAsciiEmulator&>(e).StatusLine();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(RowText(*line, 0).substr(33), "title");
    }
    // wy60's pfx programs F1; smcup and rmcup switch pages; smul underlines.
    ResetNeighbours();
    EmuSession s("WYSE60");
    s.Feed(Tput("wy60", "smul") + "u" + Tput("wy60", "rmul") + "n");
    EXPECT_TRUE(s.emulator->Ring()->RowAt(0)->CellAt(0)->attr & ATTR_UNDERLINE);
    EXPECT_FALSE(s.emulator->Ring()->RowAt(0)->CellAt(1)->attr & ATTR_UNDERLINE);
    s.Feed(Tput("wy60", "pfx 1 hello"));
    ASSERT_EQ(FunctionKeys().count(1), 1u);
    EXPECT_EQ(FunctionKeys().at(1), "hello");
    s.Feed(Tput("wy60", "rmcup"));
    EXPECT_EQ(s.emulator->m_pPageSet->m_current, 1);
    s.Feed(Tput("wy60", "smcup"));
    EXPECT_EQ(s.emulator->m_pPageSet->m_current, 0);
    // Known differences: wy50's ri (ESC j) and pfx (ESC z) are no Wyse 50
    // sequences; they end at their letter and change nothing.
    ResetNeighbours();
    EmuSession w50("WYSE50");
    w50.Feed(Tput("wy50", "cup 5 5") + Tput("wy50", "ri"));
    EXPECT_EQ(w50.emulator->CursorRow(), 5);
    w50.Feed(Tput("wy50", "pfx 1 x"));
    EXPECT_EQ(FunctionKeys().count(1), 0u);
}
