// Records, ids, flags, the library's start and end, and closing from inside
// the events the library sends.
#include "fixture.h"

#include <memory>

using namespace conntest;

namespace {

// Checks a connection's record and id from creation to closing, mostly with connections that need
// no socket, and the library's own start, refusals and error texts. CONNConnect fills the id into
// the caller's block and CONNDisconnect zeroes the variable it is handed, so tests keep a second
// copy of an id to ask about it after the close. Events go to the owner window and are counted by
// the fixture; a handler set through OnEvent() can run in the middle of a library call, which the
// closing tests depend on.
class Records : public ConnTest {
protected:
    // The block is initialised first because CONNInitConnectionData writes the whole of it; owner
    // fields set earlier would be lost. The block is returned by value, and CONNConnect then
    // writes the id into the caller's copy.
    CONNConnectionDataNoSocket NoSocket(DWORD type = 2) {
        CONNConnectionDataNoSocket b;
        CONNInitConnectionData(type, &b);
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = kOwnerMsg;
        return b;
    }
};

TEST_F(Records, InitConnectionDataByType) {
    CONNConnectionData one;
    // A non-zero fill shows that the values below, the null callback among them, come from the
    // call and not from what the stack happened to hold.
    std::memset(&one, 0x5a, sizeof one);
    EXPECT_EQ(CONNInitConnectionData(1, &one), 0);
    EXPECT_EQ(one.type, 1);
    EXPECT_EQ(one.transport, 1);
    EXPECT_EQ(one.receiveSize, 512u);
    EXPECT_EQ(one.sendSize, 512u);
    EXPECT_EQ(one.termTypeProc, nullptr);

    // One byte more than the block: index 580 is a guard that must keep its 0x5a, while index 579,
    // the block's last byte, must be cleared. Type 3 shares the block of type 2, so byte 0 reads 2
    // and byte 1 holds the 3 asked for.
    BYTE three[sizeof(CONNConnectionDataNoSocket) + 1];
    std::memset(three, 0x5a, sizeof three);
    EXPECT_EQ(CONNInitConnectionData(3, three), 0);
    EXPECT_EQ(three[0], 2);
    EXPECT_EQ(three[1], 3);
    EXPECT_EQ(three[579], 0);
    EXPECT_EQ(three[580], 0x5a) << "580 bytes and no more";

    BYTE five[4] = {9, 9, 9, 9};
    // Here 0 is success and 1 a refusal. Four bytes are enough room only because a refused type
    // leaves the block untouched.
    EXPECT_EQ(CONNInitConnectionData(0x105, five), 1);
    EXPECT_EQ(five[0], 9);
}

TEST_F(Records, CapsAndShutdown) {
    // 77 tells "not written" from "written as 0": index 2 is refused and leaves it, index 1
    // succeeds and overwrites it with 0.
    DWORD caps = 77;
    EXPECT_EQ(CONNGetCaps(&wsa, 2, &caps), 0);
    EXPECT_EQ(caps, 77u);
    EXPECT_EQ(CONNGetCaps(&wsa, 1, &caps), 1);
    EXPECT_EQ(caps, 0u) << "neither the maker's nor Microsoft's stack";

    HANDLE second = nullptr;
    ASSERT_EQ(CONNStartup(&second), 1);
    EXPECT_EQ(CONNShutdown(&second), 1);
    EXPECT_EQ(second, nullptr) << "the handle no longer names freed memory";
    EXPECT_EQ(CONNShutdown(&second), 1);
}

TEST_F(Records, NoSocketConnectionsLiveAndDie) {
    CONNConnectionDataNoSocket b = NoSocket();
    ASSERT_EQ(CONNConnect(2, &b), 1);
    WORD id = b.id;
    ASSERT_NE(id, 0);
    EXPECT_EQ(b.progress, 0u);
    EXPECT_EQ(CONNConnectionType(id), 2);
    EXPECT_EQ(CONNIsValidID(0xABCD0000u | id), 1) << "the upper 16 bits are not looked at";
    char text[64];
    DWORD state = 0;
    EXPECT_EQ(CONNStatus(id, text, sizeof text, &state), 1);
    EXPECT_EQ(state, 1u);
    EXPECT_STREQ(text, "Ready");
    EXPECT_EQ(CONNSetFlag(id, 0x0100), 1);
    // The answer is the set bits that the mask covers, not a yes or no: with 0x0100 set, asking
    // for 0x0300 gives 0x0100.
    EXPECT_EQ(CONNIsFlag(id, 0x0300), 0x0100);
    EXPECT_EQ(CONNClearFlag(id, 0x0100), 1);
    EXPECT_EQ(CONNIsFlag(id, 0x0100), 0);
    EXPECT_GE(CountOf(CONN_NOTIFY_STARTED), 1);
    EXPECT_GE(CountOf(CONN_NOTIFY_STATE), 2);
    EXPECT_EQ(CONNDisconnect(&id), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(CONNIsValidID(b.id), 0);
    EXPECT_EQ(CONNSetFlag(b.id, 1), 0);
}

TEST_F(Records, ReservedTypeClosesWithSuccess) {
    CONNConnectionDataReserved b;
    CONNInitConnectionData(4, &b);
    ASSERT_EQ(CONNConnect(4, &b), 1);
    // The id of a type-4 connection is not written into its block: find it.
    WORD id = 0;
    for (WORD i = 1; i < 256 && !id; ++i)
        if (CONNConnectionType(i) == 4) id = i;
    ASSERT_NE(id, 0);
    EXPECT_EQ(CONNDisconnect(&id), 1);
    EXPECT_EQ(id, 0);
}

// Ids run from 1 to 255 and 0 means none, so 255 connections use them up and the next one fails
// with its block's id still 0.
TEST_F(Records, AllIdsTakenRefusesTheNextConnection) {
    std::vector<WORD> ids;
    for (int i = 0; i < 255; ++i) {
        CONNConnectionDataNoSocket b = NoSocket();
        ASSERT_EQ(CONNConnect(2, &b), 1) << i;
        ids.push_back(b.id);
    }
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 255);
    CONNConnectionDataNoSocket extra = NoSocket();
    EXPECT_EQ(CONNConnect(2, &extra), 0);
    EXPECT_EQ(extra.id, 0);
    // A freed id goes to the next connection.
    WORD seven = 7;
    EXPECT_EQ(CONNDisconnect(&seven), 1);
    CONNConnectionDataNoSocket again = NoSocket();
    ASSERT_EQ(CONNConnect(2, &again), 1);
    EXPECT_EQ(again.id, 7);
    ids[6] = again.id;
    // Taken by reference, since CONNDisconnect clears each id in place. Closing all of them checks
    // that the reused 7 is as good as the others.
    for (WORD& id : ids) EXPECT_EQ(CONNDisconnect(&id), 1);
}

TEST_F(Records, CloseAskedInsideASentEventWaitsForTheLibrary) {
    // The owner disconnects from the first state change, in the middle of
    // CONNConnect: the record must outlive the call.
    WORD seen = 0;
    OnEvent() = [&](const Event& e) {
        // `seen` is set before the disconnect, so a further state event sent while closing does
        // not enter this branch again.
        if (e.code == CONN_NOTIFY_STATE && !seen) {
            seen = static_cast<WORD>(e.lParam);
            WORD id = seen;
            EXPECT_EQ(CONNDisconnect(&id), 1);
            EXPECT_EQ(id, 0);
            EXPECT_EQ(CONNIsValidID(seen), 0) << "dead for the caller at once";
        }
    };
    CONNConnectionData b = Block("127.0.0.1", ClosedPortOf(), CONNS_ASYNC_CONNECT);
    // The result is 0 because the connection was closed before the call could return, not because
    // the port is closed: that outcome would come later, as an event.
    EXPECT_EQ(CONNConnect(1, &b), 0);
    ASSERT_NE(seen, 0);
    EXPECT_EQ(CONNIsValidID(seen), 0);
    drive.Idle();

    // The same from a log line sent while writing.
    OnEvent() = nullptr;
    CONNConnectionDataNoSocket n = NoSocket();
    n.connectionFlags = CONNF_LOG | CONNF_LOG_OWNER;
    ASSERT_EQ(CONNConnect(2, &n), 1);
    WORD logged = n.id;
    // Installed only after CONNConnect has returned, as the handler needs the id. It closes
    // through a local copy because CONNDisconnect zeroes its argument and `logged` is checked
    // afterwards.
    OnEvent() = [&](const Event& e) {
        if (e.code == CONN_NOTIFY_LOG) {
            WORD id = logged;
            CONNDisconnect(&id);
        }
    };
    CONNLogMsgWithTime(logged, "closing from the log event");
    EXPECT_EQ(CONNIsValidID(logged), 0);
}

TEST_F(Records, DestroyingTheOwnerClosesItsConnections) {
    CONNConnectionDataNoSocket b = NoSocket(3);
    ASSERT_EQ(CONNConnect(3, &b), 1);
    WORD id = b.id;
    ASSERT_TRUE(CONNIsValidID(id));
    DestroyWindow(owner);
    // The handle is dead from here on, so it is cleared to keep later code from using it.
    owner = nullptr;
    drive.Idle();
    EXPECT_EQ(CONNIsValidID(id), 0);
}

TEST_F(Records, UnknownIdsAreRefusedEverywhere) {
    // 199 lies within the id range but is not in use in this test. The refusal value differs by
    // call: most give 0, while the Telnet commands and CONNSetLogInfo give 3, the code for
    // "Invalid connection ID." Reads and writes also zero the count, which is why n is set to 4
    // again in between.
    const DWORD bad = 199;
    int n = 4;
    char buf[4];
    EXPECT_EQ(CONNRead(bad, buf, &n), 0);
    EXPECT_EQ(n, 0);
    n = 4;
    EXPECT_EQ(CONNWrite(bad, "abcd", &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(CONNTelnetCmdAYT(bad), 3);
    EXPECT_EQ(CONNTelnetCmdAO(bad), 3);
    EXPECT_EQ(CONNTelnetCmdWindowSize(bad), 3);
    EXPECT_EQ(CONNTelnetState(bad), 0u);
    EXPECT_EQ(CONNSetLogInfo(bad, "x", 1), 3);
    EXPECT_EQ(CONNLogPkt(bad, "x", 1, 1, 0), 0);
    EXPECT_EQ(CONN_RXFree(bad), 0);
    EXPECT_EQ(CONNStatus(bad, nullptr, 0, nullptr), 0);
    EXPECT_EQ(CONNNotifyApp(bad, 16), 0);
    WORD id = 199;
    EXPECT_EQ(CONNDisconnect(&id), 0);
    EXPECT_EQ(CONNConnect(1, nullptr), 0);
}

struct TextCase {
    DWORD code;
    const char* text;
};

TEST(ConnTexts, ErrorTexts) {
    const TextCase cases[] = {
        {1, "Connection Failed"},
        {3, "Invalid connection ID."},
        {5002, "Unable to connect to host"},
        {5003, "Unable to resolve host"},
        {5004, "**INTERNAL ERROR**\nSOCKET: Unable to bind to window"},
        {5006, "Unable to listen to specified port"},
        {5007, "Unable to accept connection"},
        {5000, "INTERNAL ERROR: Unknown error"},
        {42, "INTERNAL ERROR: Unknown error"},
    };
    for (const TextCase& c : cases) {
        char text[128];
        EXPECT_EQ(CONNGetErrorStr(c.code, text, sizeof text), 1);
        EXPECT_STREQ(text, c.text) << c.code;
    }
    // Eight bytes hold seven characters and the terminator, so "Connection Failed" is cut to
    // "Connect".
    char small[8];
    CONNGetErrorStr(1, small, sizeof small);
    EXPECT_STREQ(small, "Connect");
}

}  // namespace

namespace {

TEST_F(Records, DisconnectDuringAnAsynchronousConnectFinishesWithoutEvent4) {
    CONNConnectionData listen = Block("", ClosedPortOf());
    ASSERT_EQ(CONNTCPListen(&listen), 1);
    open.push_back(listen.id);
    // The listen call leaves the port in network byte order, while Block takes it in host order,
    // hence ntohs.
    CONNConnectionData b = Block("127.0.0.1", ntohs(listen.port), CONNS_ASYNC_CONNECT);
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    ASSERT_NE(id, 0);
    char text[64];
    DWORD state = 0;
    CONNStatus(id, text, sizeof text, &state);
    // Proves the connect is still pending when the disconnect comes; no messages are pumped in
    // between, so its outcome cannot have been handled yet.
    ASSERT_EQ(state, static_cast<DWORD>(CONN_STATE_CONNECTING));
    EXPECT_STREQ(text, "Connecting to %s ...");
    EXPECT_EQ(CONNDisconnect(&id), 1);
    EXPECT_EQ(id, b.id) << "the id is left until the connect ends";
    ASSERT_TRUE(Pump([&] { return !CONNIsValidID(b.id); }));
    drive.Idle();
    EXPECT_EQ(CountOf(CONN_NOTIFY_CONNECTED), 0);
}

TEST_F(Records, TwoCallersGiveTwoEventsAndTwoAccepts) {
    CONNConnectionData listen = Block("", ClosedPortOf());
    ASSERT_EQ(CONNTCPListen(&listen), 1);
    open.push_back(listen.id);
    for (int i = 0; i < 2; ++i) {
        CONNConnectionData b = Block("127.0.0.1", ntohs(listen.port));
        ASSERT_EQ(CONNConnect(1, &b), 1);
        open.push_back(b.id);
    }
    // As WinSock re-enables the accept notice only with an accept, the
    // second caller is announced after the first is taken.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CALLER) > i; })) << i;
        CONNConnectionData accept = Block("", 0);
        // The id works both ways: it names the listener going in and the new connection coming
        // out, so the listener's id must be set again for each accept.
        accept.id = listen.id;
        ASSERT_EQ(CONNTCPAccept(&accept), 1) << i;
        EXPECT_EQ(accept.stepCode, static_cast<DWORD>(CONN_STEP_DONE));
        open.push_back(accept.id);
    }
    EXPECT_EQ(CountOf(CONN_NOTIFY_CALLER), 2);
}

}  // namespace
