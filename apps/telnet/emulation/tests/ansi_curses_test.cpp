// A curses program (dialog) through emu-pty on the ANSI emulations puts its
// text and border where it does under TERM vt100 on the VT100, in the
// colours its setaf and setab ask for. Under TERM ansi curses repeats blanks
// with rep and moves with hpa, which the ANSI emulation leaves without
// effect, so that run uses a private entry compiled from ansi without rep,
// hpa, ht and op; scoansi and at386 run as they are. dialog runs with
// LC_ALL=C (borders through the terminal's line-drawing set) and without
// shadows, which it draws only on colour terminals and which move the box.
#include "doubles/toolrun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using emutest::BesideTest;
using emutest::RunCommand;

bool HaveDialog() {
    int status = -1;
    RunCommand("command -v dialog >/dev/null 2>&1 && command -v tic >/dev/null 2>&1 && tput -T scoansi clear "
               ">/dev/null 2>&1",
               &status);
    return status == 0;
}

std::string TempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

struct DIALOGRUN {
    std::vector<std::string> screen;  // rows as received
    std::vector<std::string> attrs;   // "ROW FIRST-LAST attr=XXXX ext=XXXX"
};

DIALOGRUN MessageBox(const std::string& type, const std::string& term, int rows, const std::string& terminfo) {
    const std::string script = TempPath("ansi-dialog-" + term);
    {
        std::ofstream out(script);
        out << "wait \"hello there\"\nquiet\nsnap box\nattrs box\nsend \"\\r\"\nend\n";
    }
    int status = -1;
    const std::string env = terminfo.empty() ? "" : " TERMINFO=" + terminfo;
    const std::string out = RunCommand(BesideTest("emu-pty") + " --type " + type + " --term " + term + " --rows " +
                                           std::to_string(rows) + " --timeout 20 --script " + script + " -- env" +
                                           env + " LC_ALL=C dialog --no-shadow --msgbox 'hello there' 7 30 2>&1",
                                       &status);
    std::remove(script.c_str());
    EXPECT_EQ(status, 0) << type << ":\n" << out;
    DIALOGRUN run;
    std::istringstream in(out);
    std::string line;
    int part = 0;
    while (std::getline(in, line)) {
        if (line == "=== box") {
            ++part;
            continue;
        }
        if (part == 1 && line.rfind("cursor ", 0) != 0) run.screen.push_back(line);
        if (part == 2) run.attrs.push_back(line);
    }
    return run;
}

// Where something is drawn: every cell that is not blank.
std::vector<std::string> Shape(const std::vector<std::string>& screen) {
    std::vector<std::string> shape;
    for (std::string row : screen) {
        for (char& c : row)
            if (c != ' ') c = '#';
        shape.push_back(row);
    }
    return shape;
}

// Row and column of a text, (-1, -1) when absent.
std::pair<int, int> Find(const std::vector<std::string>& screen, const std::string& text) {
    for (size_t r = 0; r < screen.size(); ++r)
        if (const size_t c = screen[r].find(text); c != std::string::npos)
            return {static_cast<int>(r), static_cast<int>(c)};
    return {-1, -1};
}

// The attribute word of a cell from the attribute runs, -1 when none covers it.
int AttrAt(const std::vector<std::string>& runs, int row, int column) {
    for (const std::string& run : runs) {
        int r = 0, first = 0, last = 0;
        unsigned attr = 0;
        if (std::sscanf(run.c_str(), "%d %d-%d attr=%x", &r, &first, &last, &attr) == 4 && r == row &&
            column >= first && column <= last)
            return static_cast<int>(attr);
    }
    return -1;
}

TEST(AnsiCurses, MessageBoxesMatchTheVt100InTheirColours) {
    if (!HaveDialog()) GTEST_SKIP() << "dialog, tic or ncurses-term is not installed (tools/setup installs them)";
    const std::string terminfo = TempPath("ansi-terminfo");
    const std::string source = terminfo + ".src";
    {
        std::ofstream out(source);
        out << "ansi-tv|ansi less what the ANSI emulation leaves without effect,\n"
               "\trep@, hpa@, ht@, op@, use=ansi,\n";
    }
    int status = -1;
    RunCommand("mkdir -p " + terminfo + " && tic -x -o " + terminfo + " " + source + " 2>&1", &status);
    ASSERT_EQ(status, 0);

    struct RUN {
        const char* type;
        const char* term;
        int rows;
        const char* terminfo;
    };
    for (const RUN& r : {RUN{"ANSI", "ansi-tv", 24, terminfo.c_str()}, RUN{"ANSI-SCO", "scoansi", 25, ""},
                         RUN{"AT386", "at386", 25, ""}}) {
        SCOPED_TRACE(r.term);
        const DIALOGRUN vt100 = MessageBox("VT100", "vt100", r.rows, "");
        const DIALOGRUN ansi = MessageBox(r.type, r.term, r.rows, r.terminfo);
        ASSERT_EQ(ansi.screen.size(), static_cast<size_t>(r.rows));
        EXPECT_EQ(Shape(ansi.screen), Shape(vt100.screen));
        const auto hello = Find(ansi.screen, "hello there");
        const auto ok = Find(ansi.screen, "<  OK  >");
        ASSERT_GE(hello.first, 0);
        EXPECT_EQ(hello, Find(vt100.screen, "hello there"));
        EXPECT_EQ(ok, Find(vt100.screen, "<  OK  >"));
        // The border is the PC set's: the corner left of the text's row above.
        const std::string& top = ansi.screen[static_cast<size_t>(hello.first - 1)];
        EXPECT_EQ(static_cast<unsigned char>(top[static_cast<size_t>(hello.second - 2)]), 0xDA);
        // Black text on white in the box; the screen behind it blue.
        EXPECT_EQ(AttrAt(ansi.attrs, hello.first, hello.second) & 0x80FF, 0x8070);
        EXPECT_EQ(AttrAt(ansi.attrs, 0, 0) & 0x80F0, 0x8010);
    }
    RunCommand("rm -rf " + terminfo + " " + source);
}

}  // namespace
