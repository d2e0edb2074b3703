// A curses program under the TeleVideo descriptions: dialog's message box
// through emu-pty, its text and border cells where TERM=vt100 on the VT100
// emulation puts them.
#include "dialogbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using emutest::Have;
using emutest::MessageBox;

}  // namespace

TEST(TeleVideoCurses, DialogMessageBoxLandsWhereItDoesOnAVt100) {
    if (!Have("dialog") || std::system("infocmp tvi950 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dialog or the tvi950 description is not installed";
    const auto reference = MessageBox("VT100");
    ASSERT_GE(reference.size(), 17u);
    for (const char* type : {"TVI950", "TVI955"}) {
        SCOPED_TRACE(type);
        const auto screen = MessageBox(type);
        ASSERT_EQ(screen.size(), reference.size());
        // tvi950's attributes are cookies (xmc#1) that take a cell each;
        // curses writes the button row's highlights as more cells than the
        // row has, so that row runs wider there: a known difference.
        EXPECT_GT(emutest::SameBoxCells(reference, screen, std::string(type) == "TVI950"), 40);
    }
}
