// The connection log: time-stamped lines to the owner and the file, packet
// lines, negotiation lines, private files and secrets.
#include "fixture.h"

#include "outside.h"
#include "peer/peers.h"
#include "records.h"

#include <tvtest/sandbox.h>

#include <sys/stat.h>

#include <thread>

using namespace conntest;

namespace {

class ConnLog : public ConnTest {
protected:
    WORD Open(WORD flags, const std::string& logFile) {
        CONNConnectionDataNoSocket b;
        CONNInitConnectionData(2, &b);
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = kOwnerMsg;
        b.connectionFlags = flags;
        std::strncpy(b.logFile, logFile.c_str(), sizeof b.logFile - 1);
        EXPECT_EQ(CONNConnect(2, &b), 1);
        open.push_back(b.id);
        return b.id;
    }

    std::vector<std::string> OwnerLines() const {
        std::vector<std::string> lines;
        for (const Event& e : Events())
            if (e.code == CONN_NOTIFY_LOG) lines.push_back(e.text);
        return lines;
    }
};

TEST_F(ConnLog, TimedLinesGoToOwnerAndPrivateFile) {
    WORD id = Open(CONNF_LOG | CONNF_LOG_FILE | CONNF_LOG_OWNER, "C:\\conn.log");
    Events().clear();
    CONNLogMsgWithTime(id, "hello log");
    CONNLogMsg(id, "plain");
    std::vector<std::string> lines = OwnerLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("; [", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("] hello log"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "plain");
    std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/conn.log");
    EXPECT_EQ(file.rfind(";; [", 0), 0u) << file;
    EXPECT_NE(file.find("] hello log\r\n;plain\r\n"), std::string::npos) << file;
    struct stat st{};
    ASSERT_EQ(stat((tvtest::DriveC() + "/conn.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConnLog, OwnerStillGetsTheLineWhenTheFileCannotBeOpened) {
    WORD id = Open(CONNF_LOG | CONNF_LOG_FILE | CONNF_LOG_OWNER, "C:\\no\\such\\folder\\conn.log");
    Events().clear();
    CONNLogMsg(id, "still here");
    EXPECT_EQ(OwnerLines(), std::vector<std::string>{"still here"});
}

TEST_F(ConnLog, NothingWithoutLoggingOnAndSetLogInfoAloneWritesNoFile) {
    WORD id = Open(CONNF_LOG_OWNER, "");
    Events().clear();
    CONNLogMsg(id, "not logged");
    EXPECT_TRUE(OwnerLines().empty());
    EXPECT_EQ(CONNSetLogInfo(id, "C:\\later.log", 1), 0);
    CONNLogMsg(id, "now logged");
    EXPECT_EQ(OwnerLines(), std::vector<std::string>{"now logged"});
    EXPECT_TRUE(tvtest::ReadHostFile(tvtest::DriveC() + "/later.log").empty());
    CONNSetFlag(id, CONNF_LOG_FILE);
    CONNLogMsg(id, "to the file");
    EXPECT_EQ(tvtest::ReadHostFile(tvtest::DriveC() + "/later.log"), ";to the file\r\n");
}

TEST_F(ConnLog, LongLogFileNamesAreCutTo255) {
    std::string name = "C:\\" + std::string(252, 'n') + "tail";  // 259 characters
    WORD id = Open(CONNF_LOG | CONNF_LOG_FILE, name);
    CONNLogMsg(id, "x");
    EXPECT_EQ(tvtest::ReadHostFile(tvtest::DriveC() + "/" + std::string(252, 'n')), ";x\r\n");
}

TEST_F(ConnLog, PacketLinesInTheDumpFormat) {
    WORD id = Open(CONNF_LOG | CONNF_LOG_OWNER, "");
    Events().clear();
    BYTE data[300];
    for (int i = 0; i < 300; ++i) data[i] = static_cast<BYTE>(i);
    EXPECT_EQ(CONNLogPkt(id, data, 17, 2, 0), 1);
    EXPECT_EQ(CONNLogPkt(id, data, -1, 2, 0), 0);
    std::vector<std::string> lines = OwnerLines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_NE(lines[0].find("] Packet Length [17]"), std::string::npos) << lines[0];
    // Logging to a file without a file name writes no packet at all.
    CONNSetFlag(id, CONNF_LOG_FILE);
    EXPECT_EQ(CONNLogPkt(id, data, 17, 2, 0), 0);
    // The dump comes from tvtoolbox, which the suite always builds: a header
    // without its dump line means the library did not find it.
    ASSERT_EQ(lines.size(), 2u) << "no dump lines: TV_PacketConvert was not found";
    EXPECT_EQ(lines[1].substr(0, 4), ">00 ");
    EXPECT_NE(lines[1].find("\r\n>10 "), std::string::npos);
    CONNClearFlag(id, CONNF_LOG_FILE);
    Events().clear();
    EXPECT_EQ(CONNLogPkt(id, data, 300, 1, 0), 1);
    EXPECT_EQ(OwnerLines().size(), 3u) << "header, 256 bytes, 44 bytes";
}

// Stands in for the packet dump: the bytes as they come, so the test sees
// exactly what the library handed over.
LPCSTR WINAPI RawConvert(int, LPCSTR data, int count, int* converted, LPSTR out, int outSize, int) {
    int n = std::min(count, outSize - 1);
    std::memcpy(out, data, static_cast<std::size_t>(n));
    out[n] = '\0';
    *converted = n;
    return n < count ? data + n : nullptr;
}

TEST_F(ConnLog, SecretWritesAreMaskedInThePacketDump) {
    connapi::SetPacketConvert(RawConvert);
    struct Restore {
        ~Restore() { connapi::SetPacketConvert(nullptr); }
    } restore;
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0, 0, CONNF_LOG | CONNF_LOG_FILE | CONNF_LOG_OWNER);
    std::strcpy(b.logFile, "C:\\secret.log");
    ASSERT_TRUE(Pair(&client, &server, b));
    const char password[] = "Hunter2pw";
    int n = 9;
    ASSERT_EQ(CONNWriteSecret(client, password, &n), 1);
    n = 5;
    ASSERT_EQ(CONNWrite(client, "plain", &n), 1);
    std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/secret.log");
    EXPECT_EQ(file.find("Hunter2pw"), std::string::npos);
    EXPECT_NE(file.find("Packet Length [9]"), std::string::npos) << file;
    EXPECT_NE(file.find("*********\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("plain\r\n"), std::string::npos) << file;
    for (const std::string& line : OwnerLines()) EXPECT_EQ(line.find("Hunter2pw"), std::string::npos) << line;
}

TEST_F(ConnLog, NegotiationLinesOfARealExchange) {
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0, CONNS_TELNET, CONNF_LOG | CONNF_LOG_OWNER);
    ASSERT_TRUE(Pair(&client, &server, b));
    ASSERT_TRUE(Write(server, std::string("\xff\xfd\x01", 3)));  // DO ECHO
    std::string seen;
    ASSERT_TRUE(ReadUntil(server, seen, std::string("\xff\xfc\x01", 3)));
    std::vector<std::string> lines = OwnerLines();
    auto has = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l == text) return true;
        return false;
    };
    EXPECT_TRUE(has("; Negotiation - Recv: DO Echo"));
    EXPECT_TRUE(has("; Negotiation - Send: WONT Echo"));
    bool connecting = false;
    for (const std::string& l : lines) connecting |= l.find("] Connecting to 127.0.0.1 on port") != std::string::npos;
    EXPECT_TRUE(connecting);
}

// A read notice that finds the connection reset (the read fails) adds no
// packet to the log; one that finds the host's orderly close (a read of
// nothing) adds an empty one. The notice is the one a readiness queues; it
// is handled before the loop looks at the socket again, as when the host
// ends the connection while the notice waits in the queue.
TEST_F(ConnLog, AFailedReadIsNotLoggedWhileAnOrderlyCloseIsAnEmptyPacket) {
    struct Case {
        const char* name;
        bool reset;
        int emptyPackets;
    };
    const Case cases[] = {{"reset", true, 0}, {"orderly close", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peers::EndingPeer host;
        ASSERT_TRUE(host.Start());
        CONNConnectionData b = Block("127.0.0.1", host.port(), 0, CONNF_LOG | CONNF_LOG_OWNER);
        ASSERT_EQ(CONNConnect(1, &b), 1);
        WORD id = b.id;
        open.push_back(id);
        ASSERT_TRUE(host.Accept(5000));
        drive.Idle();
        connapi::ControlBlock* r = connapi::FindByID(id);
        ASSERT_TRUE(r && r->proto && r->taskWindow);
        host.End(c.reset);
        // The end reaches this side at once on loopback; the loop is not
        // turned meanwhile, so nothing has read the socket's error yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Events().clear();
        ASSERT_TRUE(PostMessageA(r->taskWindow, connapi::kTaskSelectMsg, r->proto->socket,
                                 WSAMAKESELECTREPLY(FD_READ, 0)));
        ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_HOST_CLOSED) > 0; }));
        int empty = 0;
        for (const std::string& line : OwnerLines()) empty += line.find("] Packet Length [0]") != std::string::npos;
        EXPECT_EQ(empty, c.emptyPackets);
        EXPECT_EQ(CountOf(CONN_NOTIFY_DATA), 0);
        CONNDisconnect(&id);
    }
}

}  // namespace
