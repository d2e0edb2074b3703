// The VT100, VT220, VT320, VT340, VT420 and VT52 emulations against vttest, a VT100 test program written
// elsewhere: emu-pty runs it in a pseudo-terminal, types the keys of a
// script and prints each screen; the screens must equal the ones kept in
// tests/vttest/*.expected, which were checked against what each vttest
// screen says it must show.
#include "doubles/toolrun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using emutest::BesideTest;
using emutest::RunCommand;



std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HaveVttest() {
    int status = -1;
    RunCommand("command -v vttest >/dev/null 2>&1", &status);
    return status == 0;
}

struct MENU {
    const char* script;  // tests/vttest/SCRIPT.txt, its screens in SCRIPT.expected
    const char* type;    // the emulation
    const char* font = nullptr;  // a soft-font file in tests/vttest for vttest -f
};

class Vttest : public ::testing::TestWithParam<MENU> {};

TEST_P(Vttest, ScreensAreRight) {
    if (!HaveVttest()) GTEST_SKIP() << "vttest is not installed (tools/setup installs it)";
    const std::string dir = TV_EMULATION_VTTEST;
    const std::string menu = GetParam().script;
    int status = -1;
    const std::string out = RunCommand(BesideTest("emu-pty") + " --type " + GetParam().type +
                                           " --answerback 'tv test' --timeout 30 --script " + dir + "/" + menu +
                                           ".txt -- vttest" +
                                           (GetParam().font ? " -f " + dir + "/" + GetParam().font : std::string()) +
                                           " 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    const std::string want = ReadFile(dir + "/" + menu + ".expected");
    ASSERT_FALSE(want.empty());
    // Screen by screen, so that a failure names the screen.
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        size_t at = 0;
        while (at < text.size()) {
            size_t next = text.find("\n=== ", at + 1);
            if (next == std::string::npos) next = text.size();
            parts.push_back(text.substr(at, next - at));
            at = next;
        }
        return parts;
    };
    const auto got = split(out);
    const auto expected = split(want);
    ASSERT_EQ(got.size(), expected.size()) << out;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]);
}

INSTANTIATE_TEST_SUITE_P(Menus, Vttest,
                         ::testing::Values(MENU{"menu1", "VT100"}, MENU{"menu2", "VT100"}, MENU{"menu6", "VT100"},
                                           MENU{"menu8", "VT100"}, MENU{"vt220-reports", "VT220"},
                                           MENU{"vt220-screen", "VT220"}, MENU{"vt220-decstr-udk", "VT220"},
                                           MENU{"vt220-dld", "VT220", "vt220-font.dld"},
                                           MENU{"vt320-reports", "VT320"}, MENU{"vt320-cursor-restore", "VT320"},
                                           MENU{"vt52-menu7", "VT52"},
                                           MENU{"vt420-cursor", "VT420"}, MENU{"vt420-editing", "VT420"},
                                           MENU{"vt420-rectangles", "VT420"}, MENU{"vt420-macros", "VT420"},
                                           MENU{"vt420-dsr", "VT420"}, MENU{"vt420-decrqss", "VT420"},
                                           MENU{"vt340-pages3", "VT340"},
                                           MENU{"vt340-pages4", "VT340"}),
                         [](const ::testing::TestParamInfo<MENU>& info) {
                             std::string name;
                             for (const char* p = info.param.script; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
