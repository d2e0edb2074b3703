// dialog's message box through emu-pty, for the curses checks of the ASCII
// terminals: the snapshot's rows under an emulation type and TERM.
#pragma once

#include "doubles/toolrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tvtest/sandbox.h>

namespace emutest {

// The snapshot's rows (without the "===" line and the cursor line). What
// emu-pty says on its error output (how the program ended once it was hung
// up, which races with the snapshot) is not part of the screen.
inline std::vector<std::string> MessageBox(const std::string& type, const std::string& term = "") {
    const std::string script = tvtest::SandboxDir() + "/dialog.script";
    // The button comes last; after it the box is complete.
    std::ofstream(script) << "wait \"Hello from dialog\"\nwait \"K  >\"\nquiet\nsnap s\n";
    const std::string command = "LC_ALL=C " + emutest::BesideTest("emu-pty") + " --type " + type +
                                (term.empty() ? "" : " --term " + term) + " --script " + script +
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

inline bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Checks the box against the VT100's: the text where it is there, and a
// cell drawn under every border cell of the reference (l q k x m j t u).
// Answers the border cells compared; rows with the button skipped when
// asked (a known difference of some terminals).
inline int SameBoxCells(const std::vector<std::string>& reference, const std::vector<std::string>& screen,
                        bool skipButtonRow) {
    int borders = 0;
    for (size_t r = 0; r < reference.size() && r < screen.size(); ++r) {
        const std::string& a = reference[r];
        const std::string& b = screen[r];
        if (skipButtonRow && a.find("OK") != std::string::npos) continue;
        const size_t text = a.find("Hello from dialog");
        if (text != std::string::npos) {
            EXPECT_EQ(b.find("Hello from dialog"), text) << "row " << r;
        }
        for (size_t c = 0; c < a.size(); ++c) {
            if (std::string("lqkxmjtu").find(a[c]) == std::string::npos) continue;
            if (c > 0 && a[c - 1] != ' ' && a[c - 1] != 'q' && a[c - 1] != 'l' && a[c - 1] != 't') continue;
            ++borders;
            EXPECT_TRUE(c < b.size() && b[c] != ' ') << "row " << r << " column " << c;
        }
    }
    return borders;
}

}  // namespace emutest
