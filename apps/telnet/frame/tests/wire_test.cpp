// The connection commands on the wire: the frame in this process with the
// real session layer, connected over loopback to a peer that records every
// byte the client sends.
#include "../mainfrm.h"
#include "../resource.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "telnetprocess.h"
#include "wirepeer.h"

#include "keyboard.h"
#include "tnclpbrd.h"

#include "peers.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, out.empty() ? "%02X" : " %02X", b);
        out += two;
    }
    return out;
}

class WireTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    tntest::RecordingPeer peer;
    std::unique_ptr<CTnApp> app;
    CMainFrame* frame = nullptr;
    HWND w = nullptr;
    std::string commandLine;
    std::size_t mark = 0;

    void SetUp() override {
        MAINFRM_ResetSessionCalls();
    }
    // Starts the frame on `config` and connects to the peer.
    // `upstream`: the port of a server behind the peer, 0 for none.
    void Connect(const std::string& config, std::uint16_t upstream = 0) {
        ASSERT_TRUE(peer.Start(upstream));
        tntest::UseSandboxInstallFolder();
        const std::string cfg = tvtest::DriveC() + "/WIRE.CFG";
        tvtest::WriteHostFile(cfg, "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n" + config);
        commandLine = "-F C:\\WIRE.CFG 127.0.0.1 " + std::to_string(peer.port());
        app = std::make_unique<CTnApp>();
        app->m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(app->InitInstance());
        frame = MAINFRM_GetFrame();
        ASSERT_NE(frame, nullptr);
        w = frame->m_hWnd;
        const bool up = PumpUntil([&] { return peer.Accepted() && TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED); });
        ASSERT_TRUE(up) << "accepted " << peer.Accepted() << ", session state 0x" << std::hex << TN_GetSession()->state;
        // The opening negotiation is the session's; the commands' bytes come after.
        Settle();
        mark = peer.Received().size();
    }
    void TearDown() override {
        if (frame != nullptr && ::IsWindow(w)) {
            if (TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED)) MAINFRM_SessionCalls().Disconnect(w, 0, 1);
            frame->DestroyWindow();
        }
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
    }
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            drive.Idle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Pumps until the peer has received nothing new for a while.
    void Settle() {
        std::size_t seen = peer.Received().size();
        for (int quiet = 0; quiet < 20;) {
            PumpUntil([] { return false; }, 10);
            const std::size_t now = peer.Received().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }
    // What the command put on the wire.
    std::string Run(UINT id, LPARAM lParam = 0) {
        frame->SendMessage(WM_COMMAND, id, lParam);
        Settle();
        const std::string all = peer.Received();
        std::string sent = all.substr(mark);
        mark = all.size();
        return Hex(sent);
    }
    static void SetType(DWORD type) { PORTING_SetSetting(38, &type); }
};

TEST_F(WireTest, LineModeBinaryAndAreYouThereSendTheirTelnetCommands) {
    // The host's replies matter: answers to them stay held until they came.
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    Connect("", server.port());
    ASSERT_TRUE(TNAPP_EmulatorExists());
    const bool lineMode = PREFERIO_TestOption(TNOPT_LINEMODE) != 0;
    ASSERT_FALSE(lineMode);
    // Line mode on: the host is to stop echoing and suppressing go-ahead;
    // off again: it is to echo. Each time the settings are modified.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    EXPECT_EQ(Run(IDM_TELNET_OPTION), "FF FE 03 FF FE 01");
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_LINEMODE));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    EXPECT_EQ(Run(IDM_TELNET_OPTION), "FF FD 01");
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_LINEMODE));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));

    // Binary: both directions of option 0, on and then off. The server
    // asked for our side at the start, so only the host's side is asked for
    // now; before the mend the line-mode hold stayed and nothing went out.
    ASSERT_NE(Hex(peer.Received()).find("FF FB 00"), std::string::npos);
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    EXPECT_EQ(Run(IDM_BINARY_7BIT), "FF FD 00");
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_BINARY));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    EXPECT_EQ(Run(IDM_BINARY_7BIT), "FF FC 00 FF FE 00");
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_BINARY));

    // An rlogin stream has no negotiation: nothing reaches it, no option moves.
    SetType(4);
    const DWORD options = PORTING_GetInt(5);
    EXPECT_EQ(Run(IDM_BINARY_7BIT), "");
    EXPECT_EQ(Run(IDM_TELNET_OPTION), "");
    EXPECT_EQ(PORTING_GetInt(5), options);
    SetType(1);

    EXPECT_EQ(Run(IDM_SEND_AYT), "FF F6");
    EXPECT_FALSE(peer.Closed());
}

TEST_F(WireTest, DisconnectAsksFromTheMenuButNotForASerialLineAskedByAProgram) {
    Connect("");
    bool asked = false;
    auto answerCancel = [&] {
        drive.Later(50, [&] {
            if (HWND dialog = ::FindWindowA(nullptr, "Disconnect  ")) {
                asked = true;
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
    };
    // From the menu the Disconnect dialog asks; cancelled, the line stays.
    for (LPARAM lParam : {0, 1}) {
        asked = false;
        answerCancel();
        Run(IDM_DISCONNECT, lParam);
        EXPECT_TRUE(asked) << lParam;
        EXPECT_FALSE(peer.Closed()) << lParam;
        EXPECT_TRUE(TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED)) << lParam;
    }
    // A serial line sent 251 with lParam 1 closes without a question.
    asked = false;
    SetType(2);
    answerCancel();
    frame->SendMessage(WM_COMMAND, IDM_DISCONNECT, 1);
    EXPECT_TRUE(PumpUntil([&] { return peer.Closed(); }));
    EXPECT_FALSE(asked);
    SetType(1);
}

TEST_F(WireTest, DisconnectNeverAsksUnderExitOnDisconnect) {
    Connect("ExitOnDisconnect=Yes\n");
    ASSERT_TRUE(PREFERIO_TestOption(TNOPT_EXITONDISCONNECT));
    bool asked = false;
    drive.Later(50, [&] {
        if (HWND dialog = ::FindWindowA(nullptr, "Disconnect  ")) {
            asked = true;
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    frame->SendMessage(WM_COMMAND, IDM_DISCONNECT, 0);
    EXPECT_TRUE(PumpUntil([&] { return peer.Closed(); }));
    EXPECT_FALSE(asked);
}

TEST_F(WireTest, PastedLinesEndOnceOnTheWireHoweverTheClipboardSplitsThem) {
    // Behind the peer a real host, which echoes: the session sends each
    // character as it is typed.
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    Connect("", server.port());
    auto wire = [&](const std::function<void()>& act) {
        act();
        Settle();
        const std::string all = peer.Received();
        const std::string sent = all.substr(mark);
        mark = all.size();
        return sent;
    };
    auto paste = [&](const std::string& text) {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(::GlobalLock(mem), text.c_str(), text.size() + 1);
        ::GlobalUnlock(mem);
        ::SetClipboardData(CF_TEXT, mem);
        ::CloseClipboard();
    };
    wire([&] { KEYBOARD_SendToEmulator(w, "alice\rsecret\r", 13); });
    // What the Return key sends, as the keyboard hands it on.
    const std::string enter = wire([&] { KEYBOARD_SendToEmulator(w, "\r", 1); });
    ASSERT_FALSE(enter.empty());
    // A clipboard line ends in CR LF; the host gets one Return for it, as
    // typed, not a Return and a line feed (two line ends to a shell).
    paste("ls\r\npwd\r\n");
    EXPECT_EQ(Hex(wire([&] { frame->SendMessage(WM_COMMAND, IDM_PASTE, 0); })),
              Hex("ls" + enter + "pwd" + enter));
    // A piece boundary between CR and LF (Line paste's 512 characters, Block
    // paste's 132) loses the LF all the same; a lone LF goes as it is.
    const DWORD fast = 20;
    PORTING_SetSetting(12, &fast);
    paste(std::string(511, 'a') + "\r\nb\nc\r\n");
    const std::string line = wire([&] {
        frame->SendMessage(WM_COMMAND, IDM_PASTE, 0);
        // The rest goes at the paste timer's next tick.
        for (int tick = 0; tick < 10 && TNCLPBRD_IsPasting(); ++tick) drive.Advance(fast);
        EXPECT_FALSE(TNCLPBRD_IsPasting());
    });
    EXPECT_EQ(Hex(line), Hex(std::string(511, 'a') + enter + "b\nc" + enter));
    const DWORD block = 1;
    PORTING_SetSetting(37, &block);
    paste(std::string(131, 'z') + "\r\nq\r\n");
    EXPECT_EQ(Hex(wire([&] { frame->SendMessage(WM_COMMAND, IDM_PASTE, 0); })),
              Hex(std::string(131, 'z') + enter + "q" + enter));
}

}  // namespace
