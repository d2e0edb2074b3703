// The telnet program as a user starts it: a process of its own with its
// main frame, driven from the test's process.
#include "telnetprocess.h"

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tntest::TelnetProcess;

const platform::testing::RemoteProgram::Window* Find(const std::vector<platform::testing::RemoteProgram::Window>& all,
                                                     HWND hwnd) {
    for (const auto& w : all) {
        if (w.hwnd == hwnd) return &w;
    }
    return nullptr;
}

// The program's visible dialog whose title holds `title`, waited for.
HWND WaitForDialog(TelnetProcess& telnet, const std::string& title) {
    for (int i = 0; i < 500; ++i) {
        for (const auto& w : telnet.Remote().ListWindows()) {
            if (w.visible && w.className == "#32770" && w.title.find(title) != std::string::npos) return w.hwnd;
        }
        ::Sleep(20);
    }
    return nullptr;
}

TEST(TelnetProcess, OpensItsFrameWhereNoWindowSectionPutsItAndClosesCleanly) {
    const std::string cfg = tvtest::DriveC() + "/TELNET.CFG";
    tvtest::WriteHostFile(cfg, "[TELNET]\nEmulation=VT100\n");
    TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\TELNET.CFG"}));
    HWND frame = telnet.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(telnet.Remote().WaitIdle());
    auto windows = telnet.Remote().ListWindows();
    const auto* main = Find(windows, frame);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->rect.left, 128);
    EXPECT_EQ(main->rect.top, 96);
    EXPECT_EQ(main->rect.right - main->rect.left, 768);
    EXPECT_EQ(main->rect.bottom - main->rect.top, 576);
    EXPECT_TRUE(main->visible);
    // The status bar and the terminal window are the frame's children.
    int children = 0;
    for (const auto& w : windows) children += w.parent == frame ? 1 : 0;
    EXPECT_GE(children, 2);

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
    const std::string saved = tvtest::ReadHostFile(cfg);
    EXPECT_NE(saved.find("[Window]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Top=96"), std::string::npos) << saved;
}

TEST(TelnetProcess, AddressesFromAnotherProcessAreNotFollowed) {
    TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({}));
    HWND frame = telnet.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    // A macro text and a support module handle that mean nothing there.
    DWORD_PTR result = 99;
    ASSERT_TRUE(::SendMessageTimeoutA(frame, 1071, 1, 0x1234, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 0u);
    const UINT support = ::RegisterWindowMessageA("TV_TECH_SUPPORT_DLL");
    ASSERT_TRUE(::SendMessageTimeoutA(frame, support, 8, 0x5678, SMTO_NORMAL, 5000, &result));
    ASSERT_TRUE(::SendMessageTimeoutA(frame, support, 4, 0x9abc, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 0u);
    ASSERT_TRUE(telnet.Remote().WaitIdle());
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
}

// With no file named the only question on exit is the file name, so
// cancelling it is how the user leaves without saving: the program ends and
// writes no configuration.
TEST(TelnetProcess, ExitWithChangesAndNoFileAsksForANameAndCancellingItExitsWithoutSaving) {
    const std::string cfg = tvtest::DriveC() + "/TELNET.CFG";
    tvtest::WriteHostFile(cfg, "[TELNET]\nEmulation=VT100\n");
    TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\TELNET.CFG"}));
    HWND frame = telnet.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(telnet.Remote().WaitIdle());
    // File > New: the old file is saved, none is named and the settings count
    // as changed.
    ::PostMessageA(frame, WM_COMMAND, 200, 0);
    ASSERT_TRUE(telnet.Remote().WaitIdle());
    const std::string saved = tvtest::ReadHostFile(cfg);
    ::PostMessageA(frame, WM_COMMAND, 204, 0);  // File > Exit
    HWND asked = WaitForDialog(telnet, "Save Configuration File As");
    ASSERT_NE(asked, nullptr) << "no file-name dialog";
    ::PostMessageA(asked, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
    EXPECT_EQ(tvtest::ReadHostFile(cfg), saved) << "the old file is left alone";
}

}  // namespace
