// What the foundation's connection windows rely on: WinSock 1.1 behind the
// start-up block, event 1 inside CONNConnect, refused writes for unknown
// ids, the accepted peer's address and new id, and ids cleared on close.
#include "fixture.h"
#include "peer/peers.h"

using namespace conntest;

namespace {

// Checks the promises that connection windows build on, over real loopback sockets: the start-up
// block, the order of events around a connect, and how ids are given and cleared. Some events must
// be there as soon as a call returns, others arrive only while Pump runs messages, and the tests
// keep the two apart by where they look.
class ServicesTest : public ConnTest {};

TEST_F(ServicesTest, StartupBlockHoldsWinSockOnePointOne) {
    ASSERT_NE(wsa, nullptr);
    auto* data = reinterpret_cast<WSADATA*>(wsa);
    EXPECT_EQ(data->wVersion, MAKEWORD(1, 1));
    HANDLE none = nullptr;
    EXPECT_NE(CONNShutdown(&none), 0) << "no block: nothing to do";
}

TEST_F(ServicesTest, ConnectSendsCodeOneBeforeItReturns) {
    const WORD port = peers::ClosedPort();
    CONNConnectionData b = Block("127.0.0.1", port, CONNS_ASYNC_CONNECT);
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    // Nothing has been pumped since the call, so an event found here must have been sent from
    // inside CONNConnect.
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().front().code, static_cast<WPARAM>(CONN_NOTIFY_STARTED));
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 255);
    // Nobody listens: the outcome comes later as code 4 with lParam 0.
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CONNECTED) > 0; }));
    EXPECT_EQ(Find(CONN_NOTIFY_CONNECTED)->lParam, 0);
}

TEST_F(ServicesTest, WriteToAnUnknownIdTakesNothing) {
    // 77 is a possible id that is not in use; 0x10000 has a low word of 0, so it must be refused
    // just as 0 is.
    for (DWORD id : {DWORD{0}, DWORD{77}, DWORD{0x10000}}) {
        int length = 5;
        EXPECT_EQ(CONNWrite(id, "hello", &length), 0) << id;
        EXPECT_EQ(length, 0) << id;
    }
    EXPECT_EQ(CONNInvalidID(), 0);
    EXPECT_EQ(CONNIsValidID(0), 0);
}

TEST_F(ServicesTest, AcceptGivesANewIdAndThePeersAddressAndDisconnectClearsIds) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0)));
    // Pair opens the listener first, which makes it the front entry.
    const WORD listening = open.front();
    EXPECT_NE(server, listening);
    EXPECT_NE(server, client);
    EXPECT_TRUE(CONNIsValidID(server));
    // Only the copy is zeroed by the disconnect; `server` keeps the old number for the checks that
    // follow.
    WORD copy = server;
    EXPECT_EQ(CONNDisconnect(&copy), 1);
    EXPECT_EQ(copy, 0);
    EXPECT_FALSE(CONNIsValidID(server));
    WORD unknown = server;
    EXPECT_EQ(CONNDisconnect(&unknown), 0);
    EXPECT_EQ(unknown, server) << "an unknown id is left as it was";
}

TEST_F(ServicesTest, AcceptedPeerAddressIsDotted) {
    CONNConnectionData listen = Block("", ClosedPortOf());
    ASSERT_EQ(CONNTCPListen(&listen), 1);
    open.push_back(listen.id);
    EXPECT_EQ(Events().front().code, static_cast<WPARAM>(CONN_NOTIFY_STARTED));
    CONNConnectionData b = Block("127.0.0.1", ntohs(listen.port));
    ASSERT_EQ(CONNConnect(1, &b), 1);
    open.push_back(b.id);
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CALLER) > 0; }));
    // The event carries the listener's id, as the caller has no id of its own until CONNTCPAccept
    // gives it one.
    EXPECT_EQ(static_cast<WORD>(Find(CONN_NOTIFY_CALLER)->lParam), listen.id);
    CONNConnectionData accept = Block("", 0);
    accept.id = listen.id;
    ASSERT_EQ(CONNTCPAccept(&accept), 1);
    open.push_back(accept.id);
    EXPECT_STREQ(accept.host, "127.0.0.1");
    EXPECT_NE(accept.id, listen.id);
    EXPECT_NE(accept.id, b.id);
}

}  // namespace
