// The telnet program on a desktop, started as tools/run starts it: a real
// X window of the frame's size and place on a private Xvfb, typed into with
// xdotool, and the X server's shot of it equal to the program's own pixels.
#include "cellcheck.h"
#include "telnetprocess.h"

#include "peers.h"

#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

bool Installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(TelnetDesktop, FrameIsARealWindowWhoseShotEqualsItsOwnPixels) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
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
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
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
    // Without a window manager the keyboard follows the pointer.
    const std::string env = "DISPLAY=" + x.Display() + " ";
    ASSERT_EQ(std::system((env + "xdotool mousemove 500 400").c_str()), 0);
    auto type = [&](const std::string& text) {
        std::system((env + "xdotool type --delay 20 '" + text + "'").c_str());
        std::system((env + "xdotool key Return").c_str());
    };
    type("alice");
    ASSERT_TRUE(remote.WaitForText(frame, "Password:")) << remote.Text(frame);
    type("secret");
    type("echo $TERM; stty size");
    ASSERT_TRUE(remote.WaitForText(frame, "24 80")) << remote.Text(frame);
    const std::string rows = remote.Text(frame);
    EXPECT_NE(rows.find("login: alice"), std::string::npos) << rows;
    EXPECT_NE(rows.find("vt100"), std::string::npos) << rows;

    // The X server's shot of the window is the program's own picture, and
    // that picture's cells are the rows.
    const std::string id = tvtest::DesktopWindowOf(x.Display(), telnet.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    ASSERT_TRUE(remote.WaitIdle());
    const std::string dir = tvtest::SandboxDir();
    const std::string own = dir + "/own.png", client = dir + "/client.png", shot = dir + "/shot.png";
    ASSERT_TRUE(remote.Png(frame, own, false));
    ASSERT_TRUE(remote.Png(frame, client, true));
    const std::string shown = remote.Text(frame);
    EXPECT_EQ(tvtest::ShotDifference(x.Display(), id, own, shot), 0);
    tntest::Picture picture;
    ASSERT_TRUE(tntest::ReadPng(client, &picture));
    tntest::TerminalText text;
    ASSERT_TRUE(tntest::ParseTerminalText(shown, &text)) << shown;
    EXPECT_EQ(tntest::CompareCellsWithRows(picture, text, tntest::ProgramFontFile(TN_TELNET_PROGRAM), 80), "")
        << shown;
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system(("cp " + shot + " " + std::string(keep) + "/telnet-desktop-session.png").c_str());
    }
    type("exit");
    EXPECT_EQ(telnet.WaitExit(), 0);
}

// Caps Lock and Num Lock both on at the desktop when the program starts:
// typed text reaches the host as the desktop cases it (Shift with Caps Lock
// gives lower case). Keypad keys are left out: xdotool presses Num_Lock
// around each one while Num Lock is on, which turns it off for that key.
TEST(TelnetDesktop, WithBothLocksOnAtTheStartTypingReachesTheHost) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
#ifdef TN_SESSION_STANDIN
    GTEST_SKIP() << "the session layer's connection is a stand-in in this build";
#endif
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    const std::string env = "DISPLAY=" + x.Display() + " ";
    ASSERT_EQ(std::system((env + "xdotool key Caps_Lock Num_Lock").c_str()), 0);
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"127.0.0.1", std::to_string(server.port())}, x.Display()));
    auto& remote = telnet.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(remote.WaitForText(frame, "login:")) << remote.Text(frame);
    ASSERT_EQ(std::system((env + "xdotool mousemove 500 400").c_str()), 0);
    std::system((env + "xdotool type --delay 20 'alice Hi-1*2/3.$'").c_str());
    std::system((env + "xdotool key Return").c_str());
    EXPECT_TRUE(remote.WaitForText(frame, "login: ALICE hI-1*2/3.$")) << remote.Text(frame);
    EXPECT_TRUE(remote.WaitForText(frame, "Password:")) << remote.Text(frame);
}

}  // namespace
