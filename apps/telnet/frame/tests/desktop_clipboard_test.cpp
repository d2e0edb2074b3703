// The program's clipboard on a desktop: a copy of the history and screen is
// read back by another program (xclip), and text xclip put there is pasted
// into the shell, on a private Xvfb with the real Telnet server.
#include "desktopsession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr UINT kCopy = 220, kPaste = 221, kSelectBoth = 231;

TEST(TelnetDesktopClipboard, ACopyOfHistoryAndScreenReadsBackInOrderThenThePrompt) {
    const std::string missing = tntest::DesktopSessionMissing({"Xvfb", "xdotool", "xclip"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    tntest::DesktopSession desk;
    ASSERT_TRUE(desk.StartHost());
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG",
                          "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\nExitOnDisconnect=Yes\n");
    ASSERT_TRUE(desk.StartProgram({"-F", "C:\\SESSION.CFG"}));
    auto& remote = desk.Remote();
    HWND frame = desk.Frame();
    ASSERT_TRUE(desk.LogIn());
    const std::string env = desk.Env();
    auto line = [&](const std::string& text) { desk.Line(text); };

    // 1300 characters another program put on the desktop's clipboard,
    // pasted into `cat`: the file holds them whole, and the clipboard stays
    // readable by other programs while the paste runs on.
    const std::string file = tvtest::SandboxDir() + "/pasted.txt";
    line("cat > " + file);
    ASSERT_TRUE(remote.WaitForText(frame, "cat > " + file + "\n")) << remote.Text(frame);
    ASSERT_TRUE(remote.WaitIdle());
    std::string text;
    for (int n = 0; text.size() < 1300; ++n) {
        std::string row = "row " + std::to_string(n) + " of the paste abcdefghijklmnopqrstuvwxyz";
        row.resize(std::min<size_t>(row.size(), 1300 - text.size() - 1));
        text += row + "\n";
    }
    ASSERT_EQ(text.size(), 1300u);
    tvtest::WriteHostFile(tvtest::SandboxDir() + "/topaste.txt", text);
    ASSERT_EQ(std::system((env + "xclip -i -selection clipboard < " + tvtest::SandboxDir() + "/topaste.txt").c_str()), 0);
    // xclip takes the selection from the background, a moment later.
    for (int i = 0; i < 50 && tvtest::CommandOutput(env + "xclip -o -selection clipboard") != text; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::PostMessageA(frame, WM_COMMAND, kPaste, 0);
    EXPECT_EQ(tvtest::CommandOutput(env + "xclip -o -selection clipboard"), text);
    // Every row arrives, whole and in order. Each line end reaches the
    // shell as two (CR and LF each make one), a matter of how line ends are
    // sent, so the rows are compared without the empty lines.
    auto rowsOf = [](const std::string& all) {
        std::string out;
        std::istringstream in(all);
        for (std::string r; std::getline(in, r);)
            if (!r.empty()) out += r + "\n";
        return out;
    };
    std::string pasted;
    for (int i = 0; i < 100 && rowsOf(pasted) != text; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pasted = tvtest::ReadHostFile(file);
    }
    EXPECT_EQ(rowsOf(pasted), text) << remote.Text(frame);
    desk.X("xdotool key ctrl+d");
    ASSERT_TRUE(remote.WaitIdle());

    // seq's lines in history and screen, all selected and copied: the
    // clipboard ends with its last lines in order, then the prompt.
    line("clear; seq 1 3000");
    ASSERT_TRUE(remote.WaitForText(frame, "3000\n$")) << remote.Text(frame);
    ASSERT_TRUE(remote.WaitIdle());
    ::PostMessageA(frame, WM_COMMAND, kSelectBoth, 0);
    ::PostMessageA(frame, WM_COMMAND, kCopy, 0);
    ASSERT_TRUE(remote.WaitIdle());
    std::string copied;
    for (int i = 0; i < 50 && copied.find("3000") == std::string::npos; ++i) {
        copied = tvtest::CommandOutput(env + "xclip -o -selection clipboard");
        if (copied.find("3000") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The numbers from the history into the screen run on without a gap or
    // a repeat, more than a screen's worth, up to 3000; the prompt follows.
    std::istringstream rows(copied);
    std::string row;
    std::vector<int> numbers;
    std::string after;
    while (std::getline(rows, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        while (!row.empty() && row.back() == ' ') row.pop_back();
        if (!row.empty() && row.find_first_not_of("0123456789") == std::string::npos) {
            numbers.push_back(std::atoi(row.c_str()));
            after.clear();
        } else if (!numbers.empty() && !row.empty()) {
            after += row + "|";
        }
    }
    ASSERT_GT(numbers.size(), 24u) << copied.substr(copied.size() > 400 ? copied.size() - 400 : 0);
    EXPECT_EQ(numbers.back(), 3000);
    for (size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << i;
    EXPECT_EQ(after, "$|");

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    desk.Program().WaitExit();
}

}  // namespace
