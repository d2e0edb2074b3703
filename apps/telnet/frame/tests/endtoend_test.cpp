// The telnet program against a real Telnet server on loopback: it logs in
// through a login program of the test's own, works as a terminal for the
// shell behind it and ends when the host ends the session.
#include "cellcheck.h"
#include "telnetprocess.h"

#include "peers.h"

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

namespace {

class TelnetEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
        login = tntest::WriteLoginProgram();
        cfg = tvtest::DriveC() + "/SESSION.CFG";
        tvtest::WriteHostFile(cfg, "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\nExitOnDisconnect=Yes\n");
        ASSERT_TRUE(server.Start(login));
    }
    // Starts the program on the server and logs in as the login program
    // asks; the main window, or null (with the failure said) when a step
    // did not come.
    HWND StartAndLogIn(tntest::TelnetProcess& telnet) {
        if (!telnet.Start({"-F", "C:\\SESSION.CFG", "127.0.0.1", std::to_string(server.port())})) {
            ADD_FAILURE() << "the program did not start";
            return nullptr;
        }
        auto& remote = telnet.Remote();
        HWND frame = remote.WaitForMainWindow();
        for (const auto& [prompt, answer] : {std::pair{"login:", "alice\r"}, std::pair{"Password:", "secret\r"}}) {
            if (!frame || !remote.WaitForText(frame, prompt)) {
                ADD_FAILURE() << "no " << prompt << " in: " << (frame ? remote.Text(frame) : "(no window)");
                return nullptr;
            }
            remote.Type(answer);
        }
        return frame;
    }
    std::string login, cfg;
    peers::TelnetServer server;
};

TEST_F(TelnetEndToEnd, LogsInWorksAsATerminalAndEndsWithTheSession) {
    tntest::TelnetProcess telnet;
    HWND frame = StartAndLogIn(telnet);
    ASSERT_NE(frame, nullptr);
    auto& remote = telnet.Remote();
    remote.Type("echo $TERM; stty size\r");
    ASSERT_TRUE(remote.WaitForText(frame, "24 80")) << remote.Text(frame);
    const std::string rows = remote.Text(frame);
    EXPECT_NE(rows.find("vt100"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("secret"), std::string::npos) << "the password was echoed";
    EXPECT_NE(rows.find("\n$"), std::string::npos) << rows;

    // The picture shows those rows, cell by cell, at the reported cell size.
    ASSERT_TRUE(remote.WaitIdle());
    const std::string png = tvtest::SandboxDir() + "/frame.png";
    ASSERT_TRUE(remote.Png(frame, png, true));
    const std::string shown = remote.Text(frame);
    tntest::Picture picture;
    ASSERT_TRUE(tntest::ReadPng(png, &picture)) << png;
    tntest::TerminalText text;
    ASSERT_TRUE(tntest::ParseTerminalText(shown, &text)) << shown;
    EXPECT_EQ(text.rows.size(), 24u);
    EXPECT_EQ(tntest::CompareCellsWithRows(picture, text, tntest::ProgramFontFile(TN_TELNET_PROGRAM), 80), "")
        << shown;

    // Are You There reaches the server as IAC AYT, which it answers.
    ::PostMessageA(frame, WM_COMMAND, 290, 0);
    EXPECT_TRUE(remote.WaitForText(frame, "[Yes]", 5000)) << remote.Text(frame);

    remote.Type("exit\r");
    EXPECT_EQ(telnet.WaitExit(), 0);
    const std::string saved = tvtest::ReadHostFile(cfg);
    EXPECT_NE(saved.find("[Window]"), std::string::npos) << saved;
}

}  // namespace

namespace {

// A host that switches the screen to 132 columns and back has the shell's
// terminal follow: the program tells each new size as it told the first.
TEST_F(TelnetEndToEnd, TheHostLearnsEachNewScreenSize) {
    tntest::TelnetProcess telnet;
    HWND frame = StartAndLogIn(telnet);
    ASSERT_NE(frame, nullptr);
    auto& remote = telnet.Remote();
    ASSERT_TRUE(remote.WaitForText(frame, "\n$")) << remote.Text(frame);
    remote.Type("printf '\\033[?3h'; sleep 1; stty size\r");
    EXPECT_TRUE(remote.WaitForText(frame, "24 132")) << remote.Text(frame);
    remote.Type("printf '\\033[?3l'; sleep 1; stty size\r");
    EXPECT_TRUE(remote.WaitForText(frame, "24 80")) << remote.Text(frame);
    remote.Type("exit\r");
    EXPECT_EQ(telnet.WaitExit(), 0);
}

}  // namespace
