// The real telnet program as the terminal: two of them are found by short
// name, and a client connects one to the Telnet server on loopback, waits
// for its prompt, types, reads, searches and captures, then disconnects and
// closes it.
#include "telnetprocess.h"

#include "peers.h"

#include <tvasciiapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

bool Poll(const std::function<bool()>& done, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

TEST(TelnetEndToEnd, AClientDrivesTheProgramBySessionName) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    const std::string login = tntest::WriteLoginProgram();
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(login));
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG", "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n");

    tntest::TelnetProcess first, second;
    ASSERT_TRUE(first.Start({"-F", "C:\\SESSION.CFG"}));
    ASSERT_NE(first.Remote().WaitForMainWindow(), nullptr);
    ASSERT_TRUE(Poll([] { return ATAPISNAMEGetWindow("AA") != nullptr; }));
    ASSERT_TRUE(second.Start({"-F", "C:\\SESSION.CFG"}));
    ASSERT_NE(second.Remote().WaitForMainWindow(), nullptr);
    ASSERT_TRUE(Poll([] { return ATAPISNAMEGetWindow("AB") != nullptr; }));
    HWND frame = ATAPISNAMEGetWindow("AA");
    EXPECT_EQ(frame, first.Remote().MainWindow());
    char free[3] = {};
    ASSERT_NE(ATAPISNAMEGetFirstFreeSName(free), nullptr);
    EXPECT_STREQ(free, "AC");

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AtapiE2EClient";
    RegisterClassA(&wc);
    HWND client = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    int columns = 0, rows = 0;
    EXPECT_EQ(ATAPIScriptScreenSize(frame, &columns, &rows), ATAPI_ERR_NO_CLIENT) << "no client holds it yet";
    const int wait = ATAPIWaitCreate(frame);
    ASSERT_GT(wait, 0);
    ASSERT_EQ(ATAPITelnetDataRegister(frame, client, 0, 0, 0, wait), 0);
    ASSERT_EQ(ATAPIWaitAddLine(wait, "login:", 0), 0);

    ATAPI_CONNECTBLOCK connect{};
    std::strcpy(connect.name, "AA");
    connect.kind = ATAPI_KIND_TELNET;
    std::strcpy(connect.host, "127.0.0.1");
    connect.telnetPort = server.port();
    ASSERT_EQ(ATAPIConnect(frame, &connect), 0);
    EXPECT_TRUE(Poll([&] { return ATAPIWaitForText(wait) == 0; })) << first.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "alice\r", 6), 0);
    ASSERT_TRUE(first.Remote().WaitForText(frame, "Password:")) << first.Remote().Text(frame);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "secret\r", 7), 0);
    ASSERT_EQ(ATAPIScriptCapture(frame, "C:\\E2E.CAP", 1), 0);
    ASSERT_EQ(ATAPIScriptSendKey(frame, "echo h''i\r", 10), 0);
    int column = 1, row = 1;
    EXPECT_TRUE(Poll([&] {
        column = 1, row = 1;
        return ATAPIScriptSearchScreen(frame, &column, &row, "hi ", 3) == 0;
    })) << first.Remote().Text(frame);
    char text[2];
    ASSERT_EQ(ATAPIScriptReadScreen(frame, column, row, text, 2), 0);
    EXPECT_EQ(std::string(text, 2), "hi");
    ASSERT_EQ(ATAPIScriptCapture(frame, "", 0), 0);
    EXPECT_NE(tvtest::ReadHostFile(tvtest::DriveC() + "/E2E.CAP").find("hi"), std::string::npos);

    EXPECT_EQ(ATAPIWaitEnd(wait), 0);
    EXPECT_EQ(ATAPITelnetDataUnregister(client, wait), 0);
    EXPECT_EQ(ATAPIDisconnect(frame, "AA", 1), 0);
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_EQ(ATAPISNAMEGetWindow("AA"), nullptr);
    DestroyWindow(client);
}

}  // namespace
