// A curses program under the TeleVideo descriptions: dialog's message box
// through emu-pty, its text and border cells where TERM=vt100 on the VT100
// emulation puts them.
#include "doubles/toolrun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tvtest/sandbox.h>

namespace {

using emutest::BesideTest;

// The snapshot's rows (without the "===" line and the cursor line). What
// emu-pty says on its error output (how the program ended once it was hung
// up, which races with the snapshot) is not part of the screen.
std::vector<std::string> MessageBox(const std::string& type) {
    const std::string script = tvtest::SandboxDir() + "/dialog.script";
    // The button comes last; after it the box is complete.
    std::ofstream(script) << "wait \"Hello from dialog\"\nwait \"K  >\"\nquiet\nsnap s\n";
    const std::string command = "LC_ALL=C " + BesideTest("emu-pty") + " --type " + type + " --script " + script +
                                " -- dialog --msgbox 'Hello from dialog' 8 40 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (p) pclose(p);
    std::vector<std::string> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("===", 0) != 0 && line.rfind("cursor", 0) != 0) rows.push_back(line);
    return rows;
}

bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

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
        int borders = 0;
        for (size_t r = 0; r < reference.size(); ++r) {
            const std::string& a = reference[r];
            const std::string& b = screen[r];
            // tvi950's attributes are cookies (xmc#1) that take a cell each;
            // curses writes the button row's highlights as more cells than
            // the row has, so that row runs wider there: a known difference.
            if (std::string(type) == "TVI950" && a.find("OK") != std::string::npos) continue;
            const size_t text = a.find("Hello from dialog");
            if (text != std::string::npos) {
                EXPECT_EQ(b.find("Hello from dialog"), text) << "row " << r;
            }
            // The border: line-drawing characters on the VT100 (l q k x m j
            // t u), something drawn on the TeleVideo.
            for (size_t c = 0; c < a.size(); ++c) {
                if (std::string("lqkxmjtu").find(a[c]) == std::string::npos) continue;
                if (c > 0 && a[c - 1] != ' ' && a[c - 1] != 'q' && a[c - 1] != 'l' && a[c - 1] != 't') continue;
                ++borders;
                EXPECT_TRUE(c < b.size() && b[c] != ' ') << "row " << r << " column " << c;
            }
        }
        EXPECT_GT(borders, 40);
    }
}
