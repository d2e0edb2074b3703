// Listening and accepting with a real Telnet client, a datagram connection,
// and a connection through a SOCKS5 server.
#include "fixture.h"
#include "peer/peers.h"

#include <tvtest/sandbox.h>

using namespace conntest;

namespace {

class ListenTest : public ConnTest {};

TEST_F(ListenTest, TelnetClientCallsInAndExchangesData) {
    if (!peers::IsExecutable(peers::TelnetClient::kProgram))
        GTEST_SKIP() << "no Telnet client: " << peers::TelnetClient::kProgram
                     << " is missing (Debian package inetutils-telnet, tools/setup installs it)";
    // The number was free a moment ago but is not reserved, so the listen below follows at once.
    const WORD port = peers::ClosedPort();
    CONNConnectionData listen = Block("", port, CONNS_TELNET);
    ASSERT_EQ(CONNTCPListen(&listen), 1);
    WORD listening = listen.id;
    open.push_back(listening);
    EXPECT_EQ(listen.port, htons(port)) << "the listening port, in network order";
    EXPECT_EQ(listen.stepCode, static_cast<DWORD>(CONN_STEP_DONE));

    peers::TelnetClient client;
    ASSERT_TRUE(client.Start(port));
    // The caller notice reaches the owner window as a message, so the loop has to turn before
    // there is a connection to accept.
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CALLER) > 0; }));
    EXPECT_EQ(static_cast<WORD>(Find(CONN_NOTIFY_CALLER)->lParam), listening);

    CONNConnectionData accept = Block("", 0, CONNS_TELNET);
    // The id goes in as the listening connection and comes back as the accepted one, which is why
    // the listening id was copied beforehand.
    accept.id = listening;
    ASSERT_EQ(CONNTCPAccept(&accept), 1);
    WORD id = accept.id;
    open.push_back(id);
    EXPECT_NE(id, listening);
    EXPECT_STREQ(accept.host, "127.0.0.1");
    EXPECT_TRUE(CONNIsValidID(listening)) << "the listening connection stays";

    ASSERT_TRUE(Write(id, "hello from the library\r\n"));
    // A wait of zero keeps the client's output from blocking the pump, and since the text
    // accumulates, a match split over two reads is still found.
    EXPECT_TRUE(Pump([&] { return client.Output(0).find("hello from the library") != std::string::npos; }))
        << client.Output(0);
    client.Type("typed at the client\n");
    std::string seen;
    EXPECT_TRUE(ReadUntil(id, seen, "typed at the client")) << seen;
}

TEST_F(ListenTest, ServiceNameGivesItsPortAndUnknownListenerIsRefused) {
    // The service name in the host field wins over the port field: "telnet" with port 1 must
    // listen on 23.
    CONNConnectionData listen = Block("telnet", 1);
    ASSERT_EQ(CONNTCPListen(&listen), 1);
    open.push_back(listen.id);
    EXPECT_EQ(listen.port, htons(23));

    CONNConnectionData accept = Block("", 0);
    accept.id = 200;
    EXPECT_EQ(CONNTCPAccept(&accept), 0);
}

TEST_F(ListenTest, DatagramConnectionExchangesADatagram) {
    // The peer answers one datagram and then ends, so the test sends exactly one. The "echo:"
    // prefix proves that the text came back from the peer.
    peers::UdpEcho echo;
    ASSERT_TRUE(echo.Start());
    CONNConnectionData b = Block("127.0.0.1", echo.port());
    b.transport = CONN_TRANSPORT_UDP;
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    ASSERT_TRUE(Write(id, "ping"));
    std::string seen;
    EXPECT_TRUE(ReadUntil(id, seen, "echo:ping")) << seen;
}

TEST_F(ListenTest, DatagramListenerReceivesWithoutAPeer) {
    CONNConnectionData listen = Block("", ClosedPortOf());
    ASSERT_EQ(CONNUDPListen(&listen), 1);
    WORD listener = listen.id;
    open.push_back(listener);
    // The listener's port comes back in network order while Block takes host order, hence the
    // conversion.
    CONNConnectionData b = Block("127.0.0.1", ntohs(listen.port));
    b.transport = CONN_TRANSPORT_UDP;
    ASSERT_EQ(CONNConnect(1, &b), 1);
    open.push_back(b.id);
    ASSERT_TRUE(Write(b.id, "to the listener"));
    std::string seen;
    // There is no accept step for datagrams: the data is read from the listener's own id.
    EXPECT_TRUE(ReadUntil(listener, seen, "to the listener")) << seen;
}

// The login script prints this name from TERM, so finding it in the output shows that the terminal
// type was negotiated through to the server.
void WINAPI TermType(DWORD_PTR, char* name, DWORD) { std::strcpy(name, "vt100"); }

TEST_F(ListenTest, ConnectionThroughSocksReachesTheTelnetServer) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram))
        GTEST_SKIP() << "no Telnet server: " << peers::TelnetServer::kProgram << " is missing";
    // The final read keeps the script waiting for input, so the session does not end before the
    // test has seen the prompt.
    std::string login = tvtest::SandboxDir() + "/login.sh";
    tvtest::WriteHostFile(login, "#!/bin/sh\nprintf 'login via %s: ' \"$TERM\"\nread user\n");
    ASSERT_EQ(chmod(login.c_str(), 0755), 0);
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(login));
    peers::Socks5Server socks;
    ASSERT_TRUE(socks.Start());
    // The proxy's address is taken from this profile file, so both entries must be written before
    // the first connect.
    ASSERT_TRUE(WritePrivateProfileStringA("SOCKS", "Server", "127.0.0.1", "TVSOCKS.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("SOCKS", "Port", std::to_string(socks.port()).c_str(), "TVSOCKS.INI"));

    for (WORD async : {WORD{0}, WORD{CONNS_ASYNC_CONNECT}}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        CONNConnectionData b = Block("127.0.0.1", server.port(), CONNS_TELNET | CONNS_SOCKS | async);
        b.termTypeProc = TermType;
        // Clearing the list keeps a notice from before this pass from satisfying the wait below.
        Events().clear();
        ASSERT_EQ(CONNConnect(1, &b), 1);
        if (async) {
            ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CONNECTED) > 0; }));
        }
        WORD id = b.id;
        ASSERT_NE(id, 0);
        std::string seen;
        EXPECT_TRUE(ReadUntil(id, seen, "login via vt100: ")) << seen;
        // The proxy relays one client at a time, so this connection has to end before the next
        // pass can get through.
        EXPECT_EQ(CONNDisconnect(&id), 1);
        if (!async) {
            // telnetd serves one connection: the second goes to a new one.
            ASSERT_TRUE(server.Start(login));
        }
    }
    // The proxy counts a connection once its success reply is sent; two means that both passes
    // went through it and neither connected directly.
    EXPECT_EQ(socks.relayed(), 2);
}

}  // namespace
