// A curses program (dialog) through emu-pty under TERM vt52, vt220 and
// vt320 puts its text and borders where it does under TERM vt100 on the
// VT100 emulation. dialog runs with LC_ALL=C so that it draws its borders
// through the terminal's line-drawing set, not as UTF-8.
#include "doubles/toolrun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using emutest::BesideTest;

using emutest::RunCommand;



bool HaveDialog() {
    int status = -1;
    RunCommand("command -v dialog >/dev/null 2>&1 && test -e /usr/share/terminfo/v/vt320 -o -e /lib/terminfo/v/vt320",
        &status);
    return status == 0;
}

// The screen of a message box under the emulation type, its TERM the type in
// lower case.
std::string MessageBox(const std::string& type) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string script = std::string(tmp ? tmp : "/tmp") + "/dialog-" + type + "-" + std::to_string(getpid());
    {
        std::ofstream out(script);
        out << "wait \"hello there\"\nquiet\nsnap box\nsend \"\\r\"\nend\n";
    }
    int status = -1;
    const std::string screen = RunCommand(BesideTest("emu-pty") + " --type " + type + " --timeout 20 --script " + script +
                                       " -- env LC_ALL=C dialog --msgbox 'hello there' 7 30 2>&1",
                                   &status);
    std::remove(script.c_str());
    EXPECT_EQ(status, 0) << type << ":\n" << screen;
    return screen;
}

// Where something is drawn: every cell that is not blank.
std::string Shape(const std::string& screen) {
    std::string shape = screen;
    for (char& c : shape)
        if (c != ' ' && c != '\n') c = '#';
    return shape;
}

TEST(CursesPrograms, MessageBoxesMatchTheVt100) {
    if (!HaveDialog()) GTEST_SKIP() << "dialog or the vt320 terminfo entry is not installed (tools/setup installs them)";
    const std::string vt100 = MessageBox("VT100");
    ASSERT_NE(vt100.find("x hello there"), std::string::npos) << vt100;
    ASSERT_NE(vt100.find("<  OK  >"), std::string::npos) << vt100;
    // The VT220 and VT320 entries draw exactly as the VT100's does.
    EXPECT_EQ(MessageBox("VT220"), vt100);
    EXPECT_EQ(MessageBox("VT320"), vt100);
    // The VT52 has no line-drawing corners: the same places, other glyphs.
    const std::string vt52 = MessageBox("VT52");
    EXPECT_EQ(Shape(vt52), Shape(vt100)) << vt52;
    EXPECT_NE(vt52.find("| hello there"), std::string::npos) << vt52;
}

}  // namespace
