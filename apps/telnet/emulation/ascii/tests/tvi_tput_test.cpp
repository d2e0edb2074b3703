// The TeleVideo emulations under what their terminal descriptions send: each
// capability is asked of tput (ncurses) and its bytes go through the
// emulation over a known screen.
#include <gtest/gtest.h>

#include <string>

#include "ascii/tviemulator.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "terminfo.h"

using namespace emutest;

namespace {

bool HaveDescriptions() { return !Tput("tvi950", "clear").empty() && !Tput("tvi955", "clear").empty(); }

struct Capability {
    const char* cap;
    const char* rowText;  // row 1 afterwards
    int cursorRow, cursorColumn;
};

}  // namespace

TEST(TeleVideoTput, CapabilitiesOverAKnownScreen) {
    if (!HaveDescriptions()) GTEST_SKIP() << "no tvi950/tvi955 terminal descriptions (ncurses-term)";
    // Each case starts from rows "0123456789", "abcdefghij", "ABCDEFGHIJ"
    // with the cursor at row 1, column 3.
    const Capability cases[] = {
        {"cup 1 7", "abcdefghij", 1, 7},
        {"el", "abc", 1, 3},
        {"ed", "abc", 1, 3},
        {"ich1", "abc defghij", 1, 3},
        {"dch1", "abcefghij", 1, 3},
        {"il1", "", 1, 0},
        {"dl1", "ABCDEFGHIJ", 1, 0},
        {"cbt", "abcdefghij", 1, 0},
        {"home", "abcdefghij", 0, 0},
        {"clear", "", 0, 0},
    };
    for (const char* term : {"tvi950", "tvi955"}) {
        for (const auto& c : cases) {
            ResetNeighbours();
            SetIntSetting(EMUSET_ATTR_SPACE, 0);
            EmuSession s(std::string(term) == "tvi950" ? "TVI950" : "TVI955");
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

TEST(TeleVideoTput, RenditionsTabsAndLineDrawing) {
    if (!HaveDescriptions()) GTEST_SKIP() << "no tvi950/tvi955 terminal descriptions (ncurses-term)";
    for (const char* term : {"tvi950", "tvi955"}) {
        ResetNeighbours();
        SetIntSetting(EMUSET_ATTR_SPACE, 0);
        EmuSession s(std::string(term) == "tvi950" ? "TVI950" : "TVI955");
        SCOPED_TRACE(term);
        CEmulator& e = *s.emulator;
        // Standout is a field attribute: the text after it is reverse.
        s.Feed(Tput(term, "smso") + "so" + Tput(term, "rmso") + "x");
        const int soColumn = RowText(e, 0).find("so");
        ASSERT_GE(soColumn, 0);
        EXPECT_TRUE(e.Ring()->RowAt(0)->CellAt(soColumn)->attr & ATTR_REVERSE);
        // Insert mode shifts the row.
        s.Feed(Tput(term, "cup 2 0") + "bc" + Tput(term, "cup 2 0") + Tput(term, "smir") + "a" + Tput(term, "rmir"));
        EXPECT_EQ(RowText(e, 2), "abc");
        // A tab stop set at column 30 after clearing all.
        s.Feed(Tput(term, "tbc") + Tput(term, "cup 3 30") + Tput(term, "hts") + Tput(term, "cup 3 0") + "\tT");
        EXPECT_EQ(RowText(e, 3), std::string(30, ' ') + "T");
        // The line-drawing horizontal line. tvi950's rmacs is written with a
        // doubled '%' that tput passes on unescaped; only ESC % is the
        // sequence, the second '%' would show as text.
        const std::string rmacs = Tput(term, "rmacs").substr(0, 2);
        s.Feed(Tput(term, "cup 4 0") + Tput(term, "smacs") + "K" + rmacs + "K");
        EXPECT_EQ(RowText(e, 4), "KK");
        EXPECT_NE(RowGlyphs(e, 4)[0], 'K');
        EXPECT_EQ(RowGlyphs(e, 4)[1], 'K');
    }
}

TEST(TeleVideoTput, StatusLineAndUnderline) {
    if (!HaveDescriptions()) GTEST_SKIP() << "no tvi950/tvi955 terminal descriptions (ncurses-term)";
    for (const char* term : {"tvi950", "tvi955"}) {
        ResetNeighbours();
        SetIntSetting(EMUSET_ATTR_SPACE, 0);
        SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
        EmuSession s(std::string(term) == "tvi950" ? "TVI950" : "TVI955");
        SCOPED_TRACE(term);
        CEmulator& e = *s.emulator;
        e.FlushDisplay();
        // tsl and fsl: host text into the status line, then back; the bytes
        // go to whichever emulator is current, as the session hands them.
        for (char c : Tput(term, "tsl") + "title" + Tput(term, "fsl") + "main")
            g_pCurrentEmulator->ParseHostChar(static_cast<BYTE>(c), 1);
        EXPECT_EQ(g_pCurrentEmulator, &e);
        EXPECT_EQ(RowText(e, 0), "main");
        CTviStatusLine* line = dynamic_cast<CTviEmulator&>(e).Line(1);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(RowText(*line, 0).substr(14), "title");
        // Underline is a field attribute too.
        s.Feed(Tput(term, "cup 1 0") + Tput(term, "smul") + "ul" + Tput(term, "rmul"));
        const int at = RowText(e, 1).find("ul");
        ASSERT_GE(at, 0);
        EXPECT_TRUE(e.Ring()->RowAt(1)->CellAt(at)->attr & ATTR_UNDERLINE);
    }
}
