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

}  // namespace
