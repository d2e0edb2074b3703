// Urgent data: a plain connection reports the host's urgent byte apart from
// the stream; a Telnet connection leaves it to the Telnet layer.
#include "fixture.h"
#include "peer/peers.h"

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

}  // namespace
