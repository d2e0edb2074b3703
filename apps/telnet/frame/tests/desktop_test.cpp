// The telnet program on a desktop, started as tools/run starts it: a real
// X window of the frame's size and place on a private Xvfb, typed into with
// xdotool, and the X server's shot of it equal to the program's own pixels.
#include "cellcheck.h"
#include "desktopsession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

TEST(TelnetDesktop, FrameIsARealWindowWhoseShotEqualsItsOwnPixels) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
        if (tvtest::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({}, x.Display()));
    HWND frame = telnet.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(telnet.Remote().WaitIdle());

    const std::string env = "DISPLAY=" + x.Display() + " ";
    const std::string id = tvtest::DesktopWindowOf(x.Display(), telnet.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    const std::string geometry = tvtest::CommandOutput(env + "xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Position: 128,96"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 768x576"), std::string::npos) << geometry;

    // The X server shows the frame's own pixels.
    ::usleep(300000);
    ASSERT_TRUE(telnet.Remote().WaitIdle());
    const std::string dir = tvtest::SandboxDir();
    const std::string own = dir + "/own.png", shot = dir + "/shot.png";
    ASSERT_TRUE(telnet.Remote().Png(frame, own, false));
    EXPECT_EQ(tvtest::ShotDifference(x.Display(), id, own, shot), 0);
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system(("cp " + shot + " " + std::string(keep) + "/telnet-desktop.png").c_str());
    }

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
}

TEST(TelnetDesktop, XdotoolTypingLogsInAndTheRowsShowTheShell) {
    const std::string missing = tntest::DesktopSessionMissing({"Xvfb", "xdotool"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    tntest::DesktopSession desk;
    ASSERT_TRUE(desk.StartHost());
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG",
                          "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\nExitOnDisconnect=Yes\n");
    ASSERT_TRUE(desk.StartProgram({"-F", "C:\\SESSION.CFG"}));
    auto& remote = desk.Remote();
    HWND frame = desk.Frame();
    ASSERT_TRUE(desk.LogIn());
    desk.Line("echo $TERM; stty size");
    ASSERT_TRUE(remote.WaitForText(frame, "24 80")) << remote.Text(frame);
    const std::string rows = remote.Text(frame);
    EXPECT_NE(rows.find("login: alice"), std::string::npos) << rows;
    EXPECT_NE(rows.find("vt100"), std::string::npos) << rows;

    // The X server's shot of the window is the program's own picture, and
    // that picture's cells are the rows.
    const std::string id = tvtest::DesktopWindowOf(desk.Display(), desk.Program().Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    ASSERT_TRUE(remote.WaitIdle());
    const std::string dir = tvtest::SandboxDir();
    const std::string own = dir + "/own.png", client = dir + "/client.png", shot = dir + "/shot.png";
    ASSERT_TRUE(remote.Png(frame, own, false));
    ASSERT_TRUE(remote.Png(frame, client, true));
    const std::string shown = remote.Text(frame);
    EXPECT_EQ(tvtest::ShotDifference(desk.Display(), id, own, shot), 0);
    tntest::Picture picture;
    ASSERT_TRUE(tntest::ReadPng(client, &picture));
    tntest::TerminalText text;
    ASSERT_TRUE(tntest::ParseTerminalText(shown, &text)) << shown;
    EXPECT_EQ(tntest::CompareCellsWithRows(picture, text, tntest::ProgramFontFile(TN_TELNET_PROGRAM), 80), "")
        << shown;
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system(("cp " + shot + " " + std::string(keep) + "/telnet-desktop-session.png").c_str());
    }
    desk.Line("exit");
    EXPECT_EQ(desk.Program().WaitExit(), 0);
}

// Caps Lock and Num Lock both on at the desktop when the program starts:
// typed text reaches the host as the desktop cases it (Shift with Caps Lock
// gives lower case). Keypad keys are left out: xdotool presses Num_Lock
// around each one while Num Lock is on, which turns it off for that key.
TEST(TelnetDesktop, WithBothLocksOnAtTheStartTypingReachesTheHost) {
    const std::string missing = tntest::DesktopSessionMissing({"Xvfb", "xdotool"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    tntest::DesktopSession desk;
    ASSERT_TRUE(desk.StartHost());
    ASSERT_EQ(desk.X("xdotool key Caps_Lock Num_Lock"), 0);
    ASSERT_TRUE(desk.StartProgram());
    auto& remote = desk.Remote();
    desk.Line("alice Hi-1*2/3.$");
    EXPECT_TRUE(remote.WaitForText(desk.Frame(), "login: ALICE hI-1*2/3.$")) << remote.Text(desk.Frame());
    EXPECT_TRUE(remote.WaitForText(desk.Frame(), "Password:")) << remote.Text(desk.Frame());
}

}  // namespace
