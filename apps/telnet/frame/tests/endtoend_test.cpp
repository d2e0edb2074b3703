// The telnet program against a real Telnet server on loopback: it logs in
// through a login program of the test's own, works as a terminal for the
// shell behind it and ends when the host ends the session.
#include "cellcheck.h"
#include "telnetprocess.h"
#include "wirepeer.h"

#include "peers.h"

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

namespace {

// The Session menu of the running program: there while connected, with its
// six items; Are You There and Break put their Telnet commands on the wire
// (a recording proxy in front of the server); gone after the disconnect.
TEST_F(TelnetEndToEnd, TheSessionMenuComesWithTheConnectionAndItsCommandsReachTheWire) {
    // A host that a Break does not end: it prompts, then reads what comes.
    const std::string host = tvtest::SandboxDir() + "/steady.sh";
    tvtest::WriteHostFile(host, "#!/bin/sh\ntrap '' INT QUIT\nprintf 'login: '\nexec cat >/dev/null\n");
    ::chmod(host.c_str(), 0700);
    peers::TelnetServer steady;
    ASSERT_TRUE(steady.Start(host));
    tntest::RecordingPeer proxy;
    ASSERT_TRUE(proxy.Start(steady.port()));
    tvtest::WriteHostFile(cfg, "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n");
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\SESSION.CFG", "127.0.0.1", std::to_string(proxy.port())}));
    auto& remote = telnet.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(remote.WaitForText(frame, "login:")) << remote.Text(frame);
    const std::string menu = remote.Menu(frame);
    EXPECT_NE(menu.find("popup Sessio&n\n"
                        "\t290 &Are You There\n"
                        "\t291 Send &Break\n"
                        "\t292 &Pause\n"
                        "\t401 &Line Mode\n"
                        "\t400 Binary &Connection\n"
                        "\t402 &On Line\n"),
              std::string::npos)
        << menu;
    EXPECT_NE(menu.find("251 &Disconnect"), std::string::npos) << menu;

    auto sentAfter = [&](std::size_t from, const std::string& bytes) {
        for (int i = 0; i < 500; ++i) {
            if (proxy.Received().find(bytes, from) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    std::size_t mark = proxy.Received().size();
    ::PostMessageA(frame, WM_COMMAND, 290, 0);
    EXPECT_TRUE(sentAfter(mark, "\xFF\xF6")) << "IAC AYT";
    mark = proxy.Received().size();
    ::PostMessageA(frame, WM_COMMAND, 291, 0);
    EXPECT_TRUE(sentAfter(mark, "\xFF\xF3")) << "IAC BRK";

    // Disconnect asks; its dialog's Disconnect button ends the connection.
    ::PostMessageA(frame, WM_COMMAND, 251, 0);
    HWND button = nullptr;
    for (int i = 0; i < 500 && button == nullptr; ++i) {
        for (const auto& w : remote.ListWindows())
            if (w.className == "Button" && w.title == "&Disconnect" && w.visible) button = w.hwnd;
        if (button == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string listed;
    if (button == nullptr)
        for (const auto& w : remote.ListWindows()) listed += "[" + w.className + " " + w.title + "]";
    ASSERT_NE(button, nullptr) << "no Disconnect dialog: " << listed;
    ASSERT_TRUE(remote.Click(button));
    std::string after;
    for (int i = 0; i < 500; ++i) {
        after = remote.Menu(frame);
        if (after.find("Sessio&n") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(after.find("Sessio&n"), std::string::npos) << after;
    EXPECT_NE(after.find("250 &Connect"), std::string::npos) << after;
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
}

}  // namespace
