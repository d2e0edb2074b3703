// Requests of the terminal API against the real session layer: guards and
// answers, the screen as a client reads it, the held client name, and a
// client driving a session on the Telnet server on loopback through the
// library.
#include "testframe.h"

#include "tnatapi.h"
#include "peer/peers.h"

#include <tvasciiapi.h>
#include <tvipc.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

// The helpers enter the session by its two request handlers, so a test sees the answer a client
// would get back, with no message posted in between.
class AtapiRequests : public FrameTest {
protected:
    // The block stays the caller's and travels as a pointer in the LPARAM; leaving it out passes
    // 0.
    LRESULT Request(WPARAM code, void* block = nullptr) {
        return TN_OnClientRequest(window, code, reinterpret_cast<LPARAM>(block));
    }
    LRESULT Connection(WPARAM code, void* block = nullptr) {
        return TN_OnAtapiRequest(window, code, reinterpret_cast<LPARAM>(block));
    }
    // The VT100 emulator with `text` received.
    void Screen(const std::string& text) {
        // The setting is read through a pointer, so the value needs a variable. It has to be set
        // before the emulator is recreated, and the text comes last so that it lands on the new,
        // empty screen.
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        TNEMU_Recreate();
        TNEMU_FeedChunk(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()));
    }
};

TEST_F(AtapiRequests, AnswersWithoutAClientOrAConnection) {
    ATAPI_TEXTBLOCK text{};
    ATAPI_SCREENBLOCK screen{};
    ATAPI_PAIRBLOCK pair{};
    // The braced list is evaluated from top to bottom, so each request has been answered before
    // the loop runs and before the client-driven flag is raised further down.
    struct Case {
        const char* what;
        LRESULT answer, expected;
    } cases[] = {
        {"keys, no client", Request(ATAPI_REQ_SENDKEY, &text), ATAPI_ERR_NO_CLIENT},
        {"screen, no client", Request(ATAPI_REQ_READSCREEN, &screen), ATAPI_ERR_NO_CLIENT},
        {"size, no client", Request(ATAPI_REQ_SCREENSIZE, &pair), ATAPI_ERR_NO_CLIENT},
        {"cursor, no client", Request(ATAPI_REQ_READCURSOR, &pair), ATAPI_ERR_NO_CLIENT},
        {"capture, no client", Request(ATAPI_REQ_CAPTURE, &text), ATAPI_ERR_NO_CLIENT},
        {"terminal 14", Request(14), 0},
        {"terminal 99", Request(99), 0},
        {"terminal 37", Request(ATAPI_REQ_ADDRESS), 0},
        {"connection 5", Connection(5), ATAPI_ERR_CAPTURE},
        {"hang up unconnected", Connection(ATAPI_CONN_HANGUP), ATAPI_ERR_CONNECT},
        {"dial unconnected", Connection(ATAPI_CONN_DIAL), ATAPI_ERR_CONNECT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.what;

    // A client that took the unconnected session over: now "not connected".
    TN_ClientDriven() = 1;
    // The same blocks are sent again, so only the raised flag can account for the changed answer:
    // the check for a client comes before the check for a connection.
    EXPECT_EQ(Request(ATAPI_REQ_SENDKEY, &text), ATAPI_ERR_NOT_CONNECTED);
    EXPECT_EQ(Request(ATAPI_REQ_READSCREEN, &screen), ATAPI_ERR_NOT_CONNECTED);
    EXPECT_EQ(Request(ATAPI_REQ_CAPTURE, &text), 0) << "capture off and asked to stop: nothing to do";
    // The flag is session state reached through a reference, so the test puts it back by hand.
    TN_ClientDriven() = 0;
}

TEST_F(AtapiRequests, ReadScreenStreamsRowsOfTheColumnCount) {
    // After the erase and home, row 0 holds "abc", row 1 "second row" and row 2 eighty x's; the
    // remaining rows of the 24 stay blank.
    Screen("\x1b[2J\x1b[Habc\r\nsecond row\r\n" + std::string(80, 'x'));
    // Columns and rows count from 0 here, and a read runs on from one row into the next. 84 cells
    // from the origin are the 80 of row 0 ("abc" and 77 blanks) and 4 of row 1, "seco". Column 80
    // leaves nothing of row 0, so the read starts at row 1. Column 78 of row 23 has two cells
    // left, so three of the five bytes stay as they were.
    struct Case {
        const char* what;
        int column, row, count, answer;
        // The expected start of the buffer; a '#' in it stands for a byte the read must not have
        // touched.
        std::string text;
    } cases[] = {
        {"short row padded, then the next", 0, 0, 84, 0, "abc" + std::string(77, ' ') + "seco"},
        {"the last column, then the next row", 79, 1, 3, 0, " xx"},
        {"a start column equal to the count", 80, 0, 6, 0, "second"},
        {"column above the count", 81, 0, 1, ATAPI_ERR_COLUMN, "#"},
        {"negative column", -1, 0, 1, ATAPI_ERR_COLUMN, "#"},
        {"row above the count", 0, 25, 1, ATAPI_ERR_ROW, "#"},
        {"a start row equal to the count", 0, 24, 3, 0, "###"},
        {"past the last row: the rest untouched", 78, 23, 5, 0, "  ###"},
    };
    for (const Case& c : cases) {
        char out[100];
        // The fill makes untouched bytes visible. The largest count is 84, so 100 bytes hold every
        // case.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(TNATAPI_ReadScreen(c.column, c.row, out, c.count), c.answer) << c.what;
        // The string is built with a length because the read is not expected to add a terminator.
        EXPECT_EQ(std::string(out, c.text.size()), c.text) << c.what;
    }
}

TEST_F(AtapiRequests, ANameOfAnyLengthThatDiffersIsRefused) {
    // The held name is picked against the three tried below: "AB" has the same length and differs
    // in the last letter, "ABC" is longer, and "A" is a mere prefix. A comparison cut to the
    // shorter length would let "A" through.
    lstrcpynA(TN_SessionShortName(), "AC", 80);
    ATAPI_CONNECTBLOCK connect{};
    connect.keepSettings = 1;
    ATAPI_TEXTBLOCK disconnect{};
    for (const char* name : {"AB", "ABC", "A"}) {
        std::strcpy(connect.name, name);
        EXPECT_EQ(Connection(ATAPI_CONN_CONNECT, &connect), ATAPI_ERR_OTHER_CLIENT) << name;
        EXPECT_EQ(TN_ClientDriven(), 1) << "a refused connect leaves the session client-driven";
        std::strcpy(disconnect.text, name);
        EXPECT_EQ(Connection(ATAPI_CONN_DISCONNECT, &disconnect), ATAPI_ERR_OTHER_CLIENT) << name;
    }
    EXPECT_STREQ(TN_SessionShortName(), "AC");
    // Names are compared without regard to case. The matching disconnect answers 0 although
    // nothing is connected, and gives up both the flag and the name.
    std::strcpy(disconnect.text, "ac");
    EXPECT_EQ(Connection(ATAPI_CONN_DISCONNECT, &disconnect), 0);
    EXPECT_EQ(TN_ClientDriven(), 0);
    EXPECT_STREQ(TN_SessionShortName(), "");

    // No host: the connect fails, the name stays taken.
    PORTING_SetSetting(TNSET_HOST, "");
    std::strcpy(connect.name, "AB");
    // With "AC" given up, "AB" is no longer another client, so the request gets past the name
    // check and fails at connecting instead.
    EXPECT_EQ(Connection(ATAPI_CONN_CONNECT, &connect), ATAPI_ERR_CONNECT);
    EXPECT_EQ(TN_ClientDriven(), 1);
    TN_ClientDriven() = 0;
}

TEST_F(AtapiRequests, AClientDrivesASessionOnTheTelnetServer) {
    // The skip returns from the test before a script is written or a server started.
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "no Telnet server";
    const std::string login = tvtest::SandboxDir() + "/atapi-login.sh";
    // The script plays the host: it prompts, reads one line and becomes an interactive shell. The
    // fixed PS1 gives the test a known prompt to look for.
    tvtest::WriteHostFile(login,
                          "#!/bin/sh\n"
                          "printf 'host login: '\n"
                          "read user\n"
                          "PS1='$ ' exec /bin/sh -i\n");
    // The server has to run the script as its login program, so it needs the execute bits.
    ASSERT_EQ(chmod(login.c_str(), 0755), 0);
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(login));
    // With this setting the test expects the connection to be up as soon as ATAPIConnect returns,
    // and asserts Connected() without pumping first.
    UseConfigFile("TELNET.CFG", "[Connection]\r\nWSAAsyncConnection=no\r\n");
    const int vt100 = EMU_VT100;
    PORTING_SetSetting(TNSET_EMULATION, &vt100);
    SetText(TNSET_TERMINALREPLY, "vt100");
    ASSERT_TRUE(RegisterClient(window));

    ATAPI_CONNECTBLOCK connect{};
    // The name is given in small letters and ended as "AA" below, which carries the case-blind
    // comparison through the library as well.
    std::strcpy(connect.name, "aa");
    connect.kind = ATAPI_KIND_TELNET;
    std::strcpy(connect.host, "127.0.0.1");
    connect.telnetPort = server.port();
    // The wait is made and tapped before the connect, so the prompt cannot
    // arrive unseen.
    const int wait = ATAPIWaitCreate(window);
    ASSERT_GT(wait, 0);
    ASSERT_EQ(ATAPITelnetDataRegister(window, window, 0, 0, 0, wait), 0);
    ASSERT_EQ(ATAPIWaitAddLine(wait, "login:", 0), 0);
    ASSERT_EQ(ATAPIConnect(window, &connect), 0);
    ASSERT_TRUE(Connected());
    // The wait is polled inside Pump, because the session that must receive the prompt runs in
    // this same process.
    EXPECT_TRUE(Pump([&] { return ATAPIWaitForText(wait) == 0; })) << TNEMU_ScreenText();

    // The count takes in the carriage return: six letters and one control character make 7.
    ASSERT_EQ(ATAPIScriptSendKey(window, "tester\r", 7), 0);
    EXPECT_TRUE(Pump([&] { return ScreenHas("\n$"); })) << TNEMU_ScreenText();
    const std::string capture = "C:\\ATAPI.CAP";
    ASSERT_EQ(ATAPIScriptCapture(window, capture.c_str(), 1), 0);
    // The second start is refused and leaves the first capture running; the file read further down
    // shows that it went on.
    EXPECT_EQ(ATAPIScriptCapture(window, capture.c_str(), 1), ATAPI_ERR_CAPTURE_RUNNING);
    ASSERT_EQ(ATAPIScriptSendKey(window, "echo h''i\r", 10), 0);
    int column = 1, row = 1;
    EXPECT_TRUE(Pump([&] {
        // Column and row are both the starting point and the result, so every try sets them back
        // to the top left corner.
        column = 1, row = 1;
        // The echoed command reads h''i: only the output has "hi ".
        return ATAPIScriptSearchScreen(window, &column, &row, "hi ", 3) == 0;
    })) << TNEMU_ScreenText();
    char text[3] = {};
    // The position found is passed on unchanged: the script calls count from 1, unlike
    // TNATAPI_ReadScreen above, which counts from 0.
    ASSERT_EQ(ATAPIScriptReadScreen(window, column, row, text, 2), 0);
    EXPECT_EQ(std::string(text, 2), "hi");
    EXPECT_EQ(column, 1) << "the output starts its row";
    // The capture is stopped before its file is read, so that its last write is in the file.
    ASSERT_EQ(ATAPIScriptCapture(window, "", 0), 0);
    EXPECT_NE(tvtest::ReadHostFile(tvtest::DriveC() + "/ATAPI.CAP").find("hi"), std::string::npos);

    int columns = 0, rows = 0;
    ASSERT_EQ(ATAPIScriptScreenSize(window, &columns, &rows), 0);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(rows, 24);

    // The count is taken before either disconnect, so the wait below needs a close that happened
    // after this point.
    const int closes = TheFrameLog().closes;
    EXPECT_EQ(ATAPIDisconnect(window, "AB", 1), ATAPI_ERR_OTHER_CLIENT);
    EXPECT_TRUE(Connected()) << "another client's disconnect changes nothing";
    EXPECT_EQ(ATAPIDisconnect(window, "AA", 1), 0);
    EXPECT_TRUE(Pump([&] { return !Connected() && TheFrameLog().closes > closes; }));
    EXPECT_NE(PREFERIO_TestOption(TNOPT_EXITONDISCONNECT), 0);
    // The wait and its data tap are given up before the client registration, which was made first
    // and covers them both.
    ATAPIWaitEnd(wait);
    ATAPITelnetDataUnregister(window, wait);
    UnRegisterClient(window);
}

}  // namespace
