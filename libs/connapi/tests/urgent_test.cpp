// Urgent data: a plain connection reports the host's urgent byte apart from
// the stream; a Telnet connection leaves it to the Telnet layer.
#include "fixture.h"
#include "peer/peers.h"

#include <tvtest/sandbox.h>

#include <sys/stat.h>

using namespace conntest;

namespace {

class Urgent : public ConnTest {};

TEST_F(Urgent, PlainConnectionReportsTheUrgentByteAndKeepsEveryInBandByte) {
    peers::UrgentSender host;
    ASSERT_TRUE(host.Start("A\x80", static_cast<char>(0x80), "B"));
    CONNConnectionData b = Block("127.0.0.1", host.port());
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    std::string seen;
    ASSERT_TRUE(Pump([&] {
        ReadAll(id, seen);
        return CountOf(CONN_NOTIFY_URGENT) > 0 && seen.size() >= 3;
    })) << seen.size();
    EXPECT_EQ(seen, std::string("A\x80" "B")) << "the in-band 0x80 is data";
    BYTE urgent = 0;
    EXPECT_EQ(CONNReadUrgent(id, &urgent), 1);
    EXPECT_EQ(urgent, 0x80);
    EXPECT_EQ(CONNReadUrgent(id, &urgent), 0) << "taken once";
    EXPECT_EQ(CONNReadUrgent(0, &urgent), 0);
}

TEST_F(Urgent, TelnetConnectionSelectsNoUrgentData) {
    peers::UrgentSender host;
    ASSERT_TRUE(host.Start("x", 'y', "z"));
    CONNConnectionData b = Block("127.0.0.1", host.port(), CONNS_TELNET);
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    std::string seen;
    ASSERT_TRUE(Pump([&] {
        ReadAll(id, seen);
        return seen.find('z') != std::string::npos;
    }));
    EXPECT_EQ(CountOf(CONN_NOTIFY_URGENT), 0);
    BYTE urgent = 0;
    EXPECT_EQ(CONNReadUrgent(id, &urgent), 0);
}

// A Telnet Synch is IAC DM with the urgent pointer on it. Servers mark it
// differently (telnetd sends the IAC alone as the urgent byte, others the DM
// or both), and a stack that takes the urgent byte out of the stream leaves a
// lone DM (0xF2) as data or a lone IAC that swallows the next data byte.
// Every shape must give exactly the data bytes.
struct SynchCase {
    const char* name;
    std::vector<peers::UrgentSender::Piece> pieces;
    std::string data;
};

TEST_F(Urgent, TelnetSynchInTheStreamGivesExactlyTheDataBytes) {
    const std::string iac = "\xFF", dm = "\xF2";
    const SynchCase cases[] = {
        {"IAC urgent, DM in band", {{"before"}, {iac, true}, {dm + "after|"}}, "beforeafter|"},
        {"DM urgent", {{"before" + iac}, {dm, true}, {"after|"}}, "beforeafter|"},
        {"IAC DM in one urgent send", {{"before"}, {iac + dm, true}, {"after|"}}, "beforeafter|"},
        {"two Synchs at once", {{"a"}, {iac, true, 0}, {dm + "b", false, 0}, {iac, true, 0}, {dm + "c|"}}, "abc|"},
        {"a doubled 0xFF whose second half is urgent", {{"x" + iac}, {iac, true}, {"y|"}}, "x\xFFy|"},
    };
    for (const SynchCase& c : cases) {
        SCOPED_TRACE(c.name);
        peers::UrgentSender host;
        ASSERT_TRUE(host.Start(c.pieces));
        CONNConnectionData b = Block("127.0.0.1", host.port(), CONNS_TELNET);
        ASSERT_EQ(CONNConnect(1, &b), 1);
        WORD id = b.id;
        open.push_back(id);
        std::string seen;
        EXPECT_TRUE(ReadUntil(id, seen, "|", 5)) << seen;
        // A stray byte could still come behind the end mark.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        Pump([&] {
            ReadAll(id, seen);
            return std::chrono::steady_clock::now() > until;
        });
        EXPECT_EQ(seen, c.data);
        EXPECT_EQ(CountOf(CONN_NOTIFY_URGENT), 0);
        CONNDisconnect(&id);
        open.pop_back();
    }
}

// The accepted end of a Telnet listener keeps the urgent byte in the stream
// too (a Telnet client sends a Synch behind an interrupt).
TEST_F(Urgent, AcceptedTelnetConnectionReadsTheClientsSynchWhole) {
    CONNConnectionData listen = Block("", 0);
    for (int tries = 0; tries < 5 && !listen.id; ++tries) {
        listen = Block("", ClosedPortOf());
        if (CONNTCPListen(&listen) != 1) listen.id = 0;
    }
    ASSERT_NE(listen.id, 0);
    open.push_back(listen.id);
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(client, INVALID_SOCKET);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = listen.port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CALLER) > 0; }));
    CONNConnectionData accept = Block("", 0, CONNS_TELNET);
    accept.id = listen.id;
    ASSERT_EQ(CONNTCPAccept(&accept), 1);
    open.push_back(accept.id);
    // The interrupt, then the Synch with the mark on its IAC, as telnet sends it.
    ASSERT_EQ(send(client, "ab\xFF\xF4", 4, 0), 4);
    ASSERT_EQ(send(client, "\xFF", 1, MSG_OOB), 1);
    ASSERT_EQ(send(client, "\xF2" "cd|", 4, 0), 4);
    std::string seen;
    EXPECT_TRUE(ReadUntil(accept.id, seen, "|", 5)) << seen;
    EXPECT_EQ(seen, "abcd|");
    closesocket(client);
}

// telnetd sends a Synch when the program on its terminal flushes its
// output (as a file-transfer program does when it ends).
TEST_F(Urgent, TelnetServerSynchOnAnOutputFlushLeavesOnlyTheText) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram) || !peers::IsExecutable("/usr/bin/python3"))
        GTEST_SKIP() << "needs " << peers::TelnetServer::kProgram << " and python3";
    std::string login = tvtest::SandboxDir() + "/login.sh";
    tvtest::WriteHostFile(login,
                          "#!/bin/sh\nprintf 'before:'\nsleep 0.3\n"
                          "python3 -c 'import sys, termios; termios.tcflush(1, termios.TCOFLUSH)'\n"
                          "sleep 0.3\nprintf 'after|'\nsleep 5\n");
    ASSERT_EQ(chmod(login.c_str(), 0755), 0);
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(login));
    CONNConnectionData b = Block("127.0.0.1", server.port(), CONNS_TELNET);
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    std::string seen;
    ASSERT_TRUE(ReadUntil(id, seen, "after|")) << seen;
    EXPECT_EQ(seen.find('\xF2'), std::string::npos) << seen;
    EXPECT_NE(seen.find("before:after|"), std::string::npos) << seen;
}

}  // namespace
