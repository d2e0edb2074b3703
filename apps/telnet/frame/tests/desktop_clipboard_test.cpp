// The program's clipboard on a desktop: a copy of the history and screen is
// read back by another program (xclip), and text xclip put there is pasted
// into the shell, on a private Xvfb with the real Telnet server.
#include "telnetprocess.h"

#include "peers.h"

#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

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
    for (const char* tool : {"Xvfb", "xdotool", "xclip"}) {
        if (tvtest::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
#ifdef TN_SESSION_STANDIN
    GTEST_SKIP() << "the session layer's connection is a stand-in in this build";
#endif
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG",
                          "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\nExitOnDisconnect=Yes\n");
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\SESSION.CFG", "127.0.0.1", std::to_string(server.port())}, x.Display()));
    auto& remote = telnet.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(remote.WaitForText(frame, "login:")) << remote.Text(frame);
    // Typed at the desktop; without a window manager the keyboard follows
    // the pointer.
    const std::string env = "DISPLAY=" + x.Display() + " ";
    ASSERT_EQ(std::system((env + "xdotool mousemove 500 400").c_str()), 0);
    auto line = [&](const std::string& text) {
        std::system((env + "xdotool type --delay 20 '" + text + "'").c_str());
        std::system((env + "xdotool key Return").c_str());
    };
    line("alice");
    ASSERT_TRUE(remote.WaitForText(frame, "Password:")) << remote.Text(frame);
    line("secret");
    ASSERT_TRUE(remote.WaitForText(frame, "\n$")) << remote.Text(frame);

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
    std::system((env + "xdotool key ctrl+d").c_str());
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
    telnet.WaitExit();
}

}  // namespace
