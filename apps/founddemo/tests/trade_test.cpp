// The demonstration program's trading lists on a private Xvfb: rows a list
// copies reach the desktop's clipboard (read with xclip), and text another
// program put there (with xclip) pastes into the other list as a row.
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT ID_VIEW_TRADE = 32783;

bool Installed(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

TEST(FoundDemoTrade, CopiedRowsReachTheDesktopAndDesktopTextPastes) {
    for (const char* tool : {"Xvfb", "xclip"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const std::string dir = tvtest::DriveC() + "/TRADE";
    std::system(("mkdir -p '" + dir + "' && cp '" FOUNDDEMO_PROGRAM "' '" + dir + "/founddemo'").c_str());
    // With a configuration file, closing asks for no file name.
    tvtest::WriteHostFile(dir + "/founddemo.CFG", "[General]\n");
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tvtest::ProgramProcess demo(dir + "/founddemo");
    ASSERT_TRUE(demo.Start({}, x.Display()));
    platform::testing::RemoteProgram& remote = demo.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(remote.WaitIdle());
    ::PostMessageA(frame, WM_COMMAND, ID_VIEW_TRADE, 0);
    ASSERT_TRUE(remote.WaitIdle());
    HWND trade = remote.FindWindow("", "Trading Lists");
    std::vector<platform::testing::RemoteProgram::Window> lists;
    for (const auto& w : remote.ListWindows()) {
        if (trade == nullptr && w.title == "Trading Lists") trade = w.hwnd;
    }
    ASSERT_NE(trade, nullptr);
    for (const auto& w : remote.ListWindows()) {
        if (w.parent == trade) lists.push_back(w);
    }
    ASSERT_EQ(lists.size(), 2u);
    if (lists[0].rect.left > lists[1].rect.left) std::swap(lists[0], lists[1]);
    HWND left = lists[0].hwnd, right = lists[1].hwnd;
    EXPECT_TRUE(remote.WaitForText(left, "apple"));

    // Ctrl+C in the left list, whose first row is selected.
    ASSERT_TRUE(remote.Key(VK_CONTROL, true));
    ASSERT_TRUE(remote.KeyPress('C'));
    ASSERT_TRUE(remote.Key(VK_CONTROL, false));
    ASSERT_TRUE(remote.WaitIdle());
    const std::string env = "DISPLAY=" + x.Display() + " ";
    std::string copied;
    for (int i = 0; i < 100 && copied.find("apple") == std::string::npos; ++i) {
        copied = tvtest::CommandOutput(env + "timeout 5 xclip -o -selection clipboard 2>/dev/null");
        if (copied.find("apple") == std::string::npos) ::usleep(50000);
    }
    EXPECT_EQ(copied, "apple\t3\n");  // the desktop's line ends

    // Text from another program pastes into the right list.
    ASSERT_EQ(0, std::system(("printf 'fig\\t7' | " + env + "xclip -i -selection clipboard").c_str()));
    ::usleep(200000);
    ASSERT_TRUE(remote.KeyPress(VK_TAB));
    ASSERT_TRUE(remote.WaitIdle());
    ASSERT_TRUE(remote.Key(VK_CONTROL, true));
    ASSERT_TRUE(remote.KeyPress('V'));
    ASSERT_TRUE(remote.Key(VK_CONTROL, false));
    ASSERT_TRUE(remote.WaitIdle());
    EXPECT_TRUE(remote.WaitForText(right, "fig"));
    EXPECT_EQ(remote.Text(right), "fig\t7\n");
    EXPECT_EQ(remote.Text(left), "apple\t3\npear\t5\nplum\t8\nquince\t1\n");
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(demo.WaitExit(), 0);
}

}  // namespace
