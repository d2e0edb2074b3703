// A curses program under the Wyse descriptions: dialog's message box
// through emu-pty, its text and border cells where TERM=vt100 on the VT100
// emulation puts them.
#include "dialogbox.h"

#include <gtest/gtest.h>

#include <string>

TEST(WyseCurses, DialogMessageBoxLandsWhereItDoesOnAVt100) {
    if (!emutest::Have("dialog") || std::system("infocmp wy60 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dialog or the wy60 description is not installed";
    const auto reference = emutest::MessageBox("VT100");
    ASSERT_GE(reference.size(), 17u);
    for (const char* term : {"wy50", "wy60"}) {
        SCOPED_TRACE(term);
        const auto screen = emutest::MessageBox(std::string(term) == "wy50" ? "WYSE50" : "WYSE60", term);
        ASSERT_EQ(screen.size(), reference.size());
        // wy50's standout is a write-protect attribute (xmc#1 cookies on the
        // button row): that row is a known difference there.
        EXPECT_GT(emutest::SameBoxCells(reference, screen, std::string(term) == "wy50"), 40);
    }
}
