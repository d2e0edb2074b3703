// Replies and data that vsftpd never sends, from a scripted server of the
// tests' own: pieces of lines, odd replies, hostile addresses.
#include "fixture.h"

#include "ftp.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace ftptest {
namespace {

using Script = std::function<void(FakeConn&)>;

// Base for tests that play the server's side from a script. The script runs on the server's own
// thread while the test thread pumps messages for the client, so Join has to come before reading
// what the script has written.
class FakeTest : public FtpTest {
protected:
    int OpenTo(FakeServer& server) { return Open(server.port()); }
    // Keeps dispatching messages for the whole time instead of sleeping, so that an event too many
    // has the chance to show up. The condition given to Pump turns true only once the time has
    // passed.
    void Settle(int ms = 150) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Pump([&] { return std::chrono::steady_clock::now() > end; });
    }
    // Keeps one session's events in order, without progress and data-open events. Sent-command
    // events are dropped too unless asked for, so a test can compare the exact list of replies.
    std::vector<Event> Of(int s, bool withSent = false) const {
        std::vector<Event> out;
        for (const Event& e : Events())
            if (e.session == s && (withSent || e.code != FTPEV_CMDSENT) && e.code != FTPEV_PROGRESS &&
                e.code != FTPEV_DATAOPEN)
                out.push_back(e);
        return out;
    }
};

// What the reply reader makes of replies cut and joined every which way.
TEST_F(FakeTest, ReplyShapesAreToldOncePerReply) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // sent with a pause between them
        // Pairs of code and status. 35 is the greeting, 37 a reply that no command was waiting
        // for, and -8 the status for a reply that breaks the multi-line form.
        std::vector<std::pair<int, int>> expected;
        const char* greeting;
    } cases[] = {
        {"split line", {"22", "0 Ready\r\n"}, {{35, 220}}, "Ready\r\n"},
        {"three-line greeting", {"220-one\r\n220-two\r\n220 three\r\n"}, {{35, 220}}, "one\r\n220-two\r\n220 three\r\n"},
        {"bare code", {"220\r\n"}, {{35, 220}}, "\n"},
        {"inner lines without codes", {"220-a\r\n text\r\nxyz\r\n220 b\r\n"}, {{35, 220}}, nullptr},
        {"greeting then unsolicited in one read", {"220 hi\r\n421 idle\r\n"}, {{35, 220}, {37, 421}}, nullptr},
        {"another code ends a multi-line reply", {"220-a\r\n230 b\r\n", "x\r\n"}, {{35, -8}, {35, -8}}, nullptr},
        {"5000 bytes of reply", {"220-" + std::string(2500, 'x') + "\r\n220-" + std::string(2500, 'y') + "\r\n", "220 end\r\n"},
         {{35, 220}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        FakeServer server([&](FakeConn& conn) {
            for (const std::string& piece : c.pieces) {
                conn.Send(piece);
                // The pause makes the pieces arrive in separate reads, which is what puts a cut in
                // the middle of a line or a reply.
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            // Holds the connection open after the last piece, so that a close does not mix with
            // the replies under test.
            conn.ReadLine(400);
        });
        int s = OpenTo(server);
        ASSERT_GT(s, 0);
        Settle(500);
        std::vector<Event> want;
        for (auto [code, status] : c.expected) want.push_back({s, code, status});
        std::vector<Event> got = Of(s);
        // The script ends after 60 ms per piece plus up to 400 ms of waiting, so 460 or 520 ms
        // against the 500 ms settled above. Whether the close has been seen by then is a matter of
        // timing, so it is left out.
        std::erase_if(got, [](const Event& e) { return e.code == FTPEV_CLOSED; });
        EXPECT_EQ(got, want);
        if (c.greeting) {
            char greeting[128];
            TVFTPGreeting(s, greeting);
            EXPECT_STREQ(greeting, c.greeting);
        }
        // Each row opens its own session, so it is closed here and taken off the fixture's list
        // before the next row starts.
        TVFTPClose(s);
        Forget(s);
        server.Join();
    }
}

TEST_F(FakeTest, LinesGoOutExactlyAsBuilt) {
    FakeServer server([&](FakeConn& conn) {
        conn.Send("220 ok\r\n");
        for (int i = 0; i < 4; ++i) {
            // An empty line means that nothing came in time or the client has gone, and the script
            // gives up instead of answering.
            if (conn.ReadLine().empty()) return;
            conn.Send("200 ok\r\n");
        }
    });
    int s = OpenTo(server);
    std::size_t at = 0;
    ASSERT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
    // An empty argument must give the bare word, with no space after it. The null argument to STOU
    // below must do the same.
    ASSERT_EQ(TVFTPHelp(s, ""), 0);
    ASSERT_EQ(WaitFor(FTPC_HELP, &at), 200);
    ASSERT_EQ(TVFTPHelp(s, "SITE"), 0);
    ASSERT_EQ(WaitFor(FTPC_HELP, &at), 200);
    ASSERT_EQ(TVFTPQuote(s, "SITE CHMOD 644 x"), 0);
    ASSERT_EQ(WaitFor(FTPC_QUOTE, &at), 200);
    ASSERT_EQ(TVFTPSendCommand(s, FTPC_STOU, nullptr), 0);
    ASSERT_EQ(WaitFor(FTPC_STOU, &at), 200);
    // The server thread collects the lines, so it has to end before they are compared.
    server.Join();
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"HELP", "HELP SITE", "SITE CHMOD 644 x", "STOU"}));
}

// A server that stops reading: lines queued while one is stuck half-sent
// follow it whole, never glued to its torn end.
TEST_F(FakeTest, LinesQueuedBehindAStuckLineStayWhole) {
    // Set by the test thread and read by the server thread, hence atomic. Until it turns true the
    // server reads nothing, and the client's socket fills up.
    std::atomic<bool> drain{false};
    std::vector<std::string> got;
    FakeServer server([&](FakeConn& conn) {
        conn.Send("220 ok\r\n");
        while (!drain) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (;;) {
            // Reading goes on until the client has been silent for 1.5 seconds or has closed.
            std::string line = conn.ReadLine(1500);
            if (line.empty()) break;
        }
        got = conn.lines;
    });
    int s = OpenTo(server);
    std::size_t at = 0;
    ASSERT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
    const std::string pad(480, 'p');
    // Each line is 488 to 492 bytes with its line end, so the loop offers close to 20 MB, meant to
    // be far more than the socket buffers take in. Every call must still return 0 while a line is
    // stuck.
    for (int i = 0; i < 40000; ++i) {
        ASSERT_EQ(TVFTPQuote(s, ("NOOP " + pad + std::to_string(i)).c_str()), 0);
        drive.Idle();
    }
    drain = true;
    // The condition never holds, so the pump runs its full time and the client can finish the
    // stuck line and what is queued behind it.
    Pump([&] { return false; }, 3);
    server.Join();
    ASSERT_GT(got.size(), 100u);
    EXPECT_LT(got.size(), 40000u) << "the socket never filled: nothing was tested";
    for (const std::string& line : got) {
        // A line that lost its front, or was glued to a torn one before the padding ended, fails
        // this check.
        ASSERT_EQ(line.rfind("NOOP " + pad, 0), 0u) << line.substr(0, 40);
        // The counter stops at 39999, so five digits are the most that can follow the padding. A
        // longer line would be two run together.
        ASSERT_LE(line.size(), 5 + pad.size() + 5);
    }
}

TEST_F(FakeTest, PasvAndPortNumbers) {
    ULONG address = 0;
    int port = 0;
    // The last two numbers are the high and low byte of the port: 19 * 256 + 137 = 5001.
    ASSERT_TRUE(ftp::ParsePasv(" Entering Passive Mode (10,1,2,3,19,137).\r\n", &address, &port));
    EXPECT_EQ(port, 5001);
    EXPECT_EQ(address, inet_addr("10.1.2.3"));
    // The bad ones have a number above 255 in either port place, five numbers instead of six, or
    // no numbers at all.
    for (const char* bad : {"(10,1,2,3,1000,1)", "(10,1,2,3,256,1)", "(10,1,2,3,19)", "(1,2,3,4,5,6000)", "nothing"})
        EXPECT_FALSE(ftp::ParsePasv(bad, &address, &port)) << bad;
    char text[24];
    // The same port the other way round: 5001 / 256 is 19, with 137 left over.
    ftp::FormatPortArg(text, inet_addr("192.168.1.5"), 5001);
    EXPECT_STREQ(text, "192,168,1,5,19,137");
}

TEST_F(FakeTest, TextConversionBothWays) {
    BYTE last = 0;
    int taken = 0;
    BYTE out[16];
    const BYTE in[] = {'\r', '\r', '\n'};
    // The first CR has no LF after it and goes out as CR NUL, while the second belongs to a CR LF
    // pair and stays as it is. Three bytes in give four out. The length is spelled out in the
    // expected string because of the NUL inside it.
    int n = ftp::EncodeText(in, 3, out, sizeof out, &last, &taken);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), std::string("\r\0\r\n", 4));
    // A CR ending one block and the NUL starting the next come back as one CR.
    last = 0;
    const BYTE a[] = {'x', '\r'};
    const BYTE b[] = {0, 'y'};
    BYTE o1[4], o2[4];
    // The last byte of the first block is remembered in "last", which is how the second call knows
    // that its leading NUL belongs to a CR and must be dropped.
    int n1 = ftp::DecodeText(a, 2, o1, &last);
    int n2 = ftp::DecodeText(b, 2, o2, &last);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(o1), n1) + std::string(reinterpret_cast<char*>(o2), n2), "x\ry");
}

// A transfer in text mode against the fake server: the wire and the file.
TEST_F(FakeTest, TextTransfersConvertOnTheWire) {
    std::string wire;
    // 4095 letters and the CR fill exactly 4096 bytes, the data size a new session starts with, so
    // the NUL that belongs to the CR falls at the start of the next block. The explicit length 6
    // keeps the NUL in the string.
    const std::string download = std::string(4095, 'a') + std::string("\r\0b\r\nc", 6);
    FakeServer server([&](FakeConn& conn) {
        conn.Send("220 ok\r\n");
        std::string port = conn.ReadLine();
        conn.Send("200 ok\r\n");
        conn.ReadLine();  // STOR
        conn.Send("150 go\r\n");
        // Cuts off "PORT " and leaves the six numbers to connect back to.
        int data = conn.ConnectBack(port.substr(5));
        wire = FakeConn::ReadAll(data, 3000);
        FakeConn::Close(data);
        conn.Send("226 done\r\n");
        port = conn.ReadLine();
        conn.Send("200 ok\r\n");
        conn.ReadLine();  // RETR
        conn.Send("150 go\r\n");
        data = conn.ConnectBack(port.substr(5));
        conn.Send("226 done\r\n");  // before the data has gone
        // The 226 reaches the client well ahead of the data, so the client has to hold it back
        // until the data connection has closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FakeConn::SendAll(data, download);
        FakeConn::Close(data);
        conn.ReadLine(1000);
    });
    std::string local = tvtest::DriveC() + "/t";
    std::filesystem::create_directories(local);
    tvtest::WriteHostFile(local + "/up.txt", "\r\r\n");
    int s = OpenTo(server);
    std::size_t at = 0;
    ASSERT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
    char port[24];
    ASSERT_EQ(TVFTPOpenPort(s, 0, port), 0);
    ASSERT_EQ(TVFTPPort(s, port), 0);
    ASSERT_EQ(WaitFor(FTPC_PORT, &at), 200);
    ASSERT_EQ(TVFTPStore(s, "up.txt"), 0);
    ASSERT_EQ(TVFTPSendFile(s, "C:\\t\\up.txt"), 0);
    ASSERT_EQ(WaitFinal(FTPC_STOR, &at), 226);
    // The file's CR CR LF, three bytes, becomes CR NUL CR LF on the wire.
    EXPECT_EQ(wire, std::string("\r\0\r\n", 4));
    ASSERT_EQ(TVFTPOpenPort(s, 0, port), 0);
    ASSERT_EQ(TVFTPPort(s, port), 0);
    ASSERT_EQ(WaitFor(FTPC_PORT, &at), 200);
    // Remembers where the download's events begin, so the count at the end covers only those.
    std::size_t before = at;
    ASSERT_EQ(TVFTPRetrieve(s, "down.txt"), 0);
    ASSERT_EQ(TVFTPRecvFile(s, "C:\\t\\down.txt", FALSE), 0);
    ASSERT_EQ(WaitFinal(FTPC_RETR, &at), 226);
    // Leaves time for a second 226 to show up, if one were told.
    Settle(300);
    // The NUL is gone, the lone CR before "b" is kept, and the CR LF stays a pair.
    EXPECT_EQ(tvtest::ReadHostFile(local + "/down.txt"), std::string(4095, 'a') + "\rb\r\nc");
    int finals = 0;
    for (std::size_t i = before; i < Events().size(); ++i) finals += Events()[i].code == FTPC_RETR && Events()[i].status == 226;
    EXPECT_EQ(finals, 1) << "226 is told once, after the data has closed";
}

TEST_F(FakeTest, PassiveDataGoesToTheControlPeerWhateverTheReplyNames) {
    int port = 0;
    int here = FakeConn::ListenOn("127.0.0.1", &port);
    // Both listeners share one port number on two loopback addresses, so only the address decides
    // which of them the client reaches.
    int elsewhere = FakeConn::ListenOn("127.0.0.2", &port);
    ASSERT_GE(here, 0);
    ASSERT_GE(elsewhere, 0);
    bool gotHere = false;
    FakeServer server([&](FakeConn& conn) {
        conn.Send("220 ok\r\n");
        conn.ReadLine();
        conn.Send("227 Entering Passive Mode (127,0,0,2," + std::to_string(port >> 8) + "," +
                  std::to_string(port & 255) + ").\r\n");
        conn.ReadLine();
        conn.Send("150 here it comes\r\n");
        int data = FakeConn::AcceptOne(here, 3000);
        gotHere = data >= 0;
        FakeConn::SendAll(data, "one\r\ntwo\r\n");
        FakeConn::Close(data);
        conn.Send("226 done\r\n");
        conn.ReadLine(500);
    });
    int s = OpenTo(server);
    std::size_t at = 0;
    ASSERT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
    ASSERT_EQ(TVFTPPassive(s), 0);
    ASSERT_EQ(WaitFor(FTPC_PASV, &at), 227);
    ASSERT_EQ(TVFTPList(s, nullptr), 0);
    EXPECT_EQ(WaitFinal(FTPC_LIST, &at), 226);
    server.Join();
    EXPECT_TRUE(gotHere);
    // A wait of zero only looks for a connection already pending. By now the transfer is over, so
    // one made by the client would be there.
    EXPECT_LT(FakeConn::AcceptOne(elsewhere, 0), 0) << "nothing may reach the host the reply named";
    EXPECT_STREQ(TVFTPDataLock(s), "one\r\ntwo\r\n");
    TVFTPDataUnlock(s);
    FakeConn::Close(here);
    FakeConn::Close(elsewhere);
}

TEST_F(FakeTest, ActiveDataFromAnotherHostIsTurnedAway) {
    bool strangerRefused = false;
    FakeServer server([&](FakeConn& conn) {
        conn.Send("220 ok\r\n");
        std::string port = conn.ReadLine();
        conn.Send("200 ok\r\n");
        conn.ReadLine();
        conn.Send("150 go\r\n");
        int stranger = conn.ConnectBack(port.substr(5), "127.0.0.2");
        // Either outcome counts as refused: the connection fails, or it is accepted and closed
        // again without any data.
        strangerRefused = stranger < 0 || FakeConn::ReadAll(stranger, 1000).empty();
        FakeConn::Close(stranger);
        // The stranger must not use up the client's one chance: the listener still has to take the
        // real server's connection afterwards.
        int data = conn.ConnectBack(port.substr(5));
        FakeConn::SendAll(data, "listing\r\n");
        FakeConn::Close(data);
        conn.Send("226 done\r\n");
        conn.ReadLine(500);
    });
    int s = OpenTo(server);
    std::size_t at = 0;
    ASSERT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
    char port[24];
    ASSERT_EQ(TVFTPOpenPort(s, 0, port), 0);
    ASSERT_EQ(TVFTPPort(s, port), 0);
    ASSERT_EQ(WaitFor(FTPC_PORT, &at), 200);
    ASSERT_EQ(TVFTPList(s, nullptr), 0);
    EXPECT_EQ(WaitFinal(FTPC_LIST, &at), 226);
    server.Join();
    EXPECT_TRUE(strangerRefused);
    EXPECT_STREQ(TVFTPDataLock(s), "listing\r\n");
    TVFTPDataUnlock(s);
}

TEST_F(FakeTest, ListingOfTwentyThousandBytesIsKeptWhole) {
    std::string listing;
    for (int i = 0; listing.size() < 20000; ++i) listing += "file" + std::to_string(i) + "\r\n";
    // The loop overshoots by part of a name, so the text is cut to exactly 20000 bytes. That is
    // almost five times the 4096 a session starts with, so the buffer has to grow during the
    // transfer.
    listing.resize(20000);
    FakeServer server([&](FakeConn& conn) {
        conn.Send("220 ok\r\n");
        std::string port = conn.ReadLine();
        conn.Send("200 ok\r\n");
        conn.ReadLine();
        conn.Send("150 go\r\n");
        int data = conn.ConnectBack(port.substr(5));
        FakeConn::SendAll(data, listing);
        FakeConn::Close(data);
        conn.Send("226 done\r\n");
        conn.ReadLine(500);
    });
    int s = OpenTo(server);
    std::size_t at = 0;
    ASSERT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
    char port[24];
    ASSERT_EQ(TVFTPOpenPort(s, 0, port), 0);
    ASSERT_EQ(TVFTPPort(s, port), 0);
    ASSERT_EQ(WaitFor(FTPC_PORT, &at), 200);
    ASSERT_EQ(TVFTPList(s, nullptr), 0);
    EXPECT_EQ(WaitFinal(FTPC_LIST, &at), 226);
    EXPECT_EQ(TVFTPGetListSize(s), 20000);
    // The string is built from a plain pointer, so this also needs a terminator right after the
    // 20000th byte.
    EXPECT_TRUE(std::string(TVFTPDataLock(s)) == listing);
    TVFTPDataUnlock(s);
}

// The login sequence against servers that refuse it.
TEST_F(FakeTest, LoginStopsWhereTheServerSaysNo) {
    struct Case {
        const char* name;
        // A row with fewer replies than the login needs lines makes the server stop there.
        std::vector<std::string> replies;  // greeting, then one per line received
        int outcome;                        // of (100, outcome); 0: any negative
        std::vector<std::string> lines;     // what the server may have received
    } cases[] = {
        {"greeting 421", {"421 busy\r\n"}, 421, {}},
        {"user refused", {"220 ok\r\n", "530 no\r\n"}, 530, {"USER joe"}},
        {"user needs no password", {"220 ok\r\n", "230 in\r\n"}, 230, {"USER joe"}},
        {"password refused", {"220 ok\r\n", "331 pass\r\n", "530 bad\r\n"}, 530, {"USER joe", "PASS pw"}},
        {"closed in the middle", {"220 ok\r\n"}, 0, {"USER joe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        FakeServer server([&](FakeConn& conn) {
            conn.Send(c.replies[0]);
            for (std::size_t i = 1; i < c.replies.size(); ++i) {
                if (conn.ReadLine().empty()) return;
                conn.Send(c.replies[i]);
            }
            // For the row that closes, one line is read and the script ends, which drops the
            // connection with USER unanswered. For the others the extra 300 ms would catch a line
            // sent after the login should have stopped.
            if (c.outcome == 0) conn.ReadLine();
            else conn.ReadLine(300);
        });
        int s = TVFTPLogin(owner, kOwnerMsg, "127.0.0.1", server.port(), "joe", "pw");
        ASSERT_GT(s, 0);
        // Hands the session to the fixture's list of open ones, as it was not opened through the
        // fixture.
        open.push_back(s);
        std::size_t at = 0;
        int outcome = WaitFor(FTPSEQ_LOGIN, &at);
        if (c.outcome)
            EXPECT_EQ(outcome, c.outcome);
        else
            EXPECT_LT(outcome, 0);
        server.Join();
        // After a 530 or a 230 to USER the password must not have been sent, and the exact list of
        // lines shows it.
        EXPECT_EQ(server.Lines(), c.lines);
        // A login has several replies on the way but only one outcome, so the host must hear of it
        // once.
        EXPECT_EQ(CountOf(s, FTPSEQ_LOGIN), 1);
    }
}

}  // namespace
}  // namespace ftptest
