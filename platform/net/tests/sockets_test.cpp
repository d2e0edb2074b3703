// WinSock's synchronous calls: start and versions, addresses, options,
// databases and error numbers.
#include "fixture.h"
#include "peer/libcpeer.h"

#include <cstring>
#include <string>

using namespace nettest;

namespace {

// Each accepted start is paired with one cleanup, so the count is back at zero when the loop ends.
// A request for 2.2 is granted as 1.1, the highest version offered, while 0.9 lies below the
// lowest and is refused.
TEST(WinSockStart, VersionsAreNegotiatedAndCleanupIsCounted) {
    struct Case {
        WORD asked;
        int result;
        WORD version;
    };
    const Case cases[] = {
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(1, 0), 0, MAKEWORD(1, 0)},
        {MAKEWORD(2, 2), 0, MAKEWORD(1, 1)},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    for (auto& c : cases) {
        WSADATA d{};
        EXPECT_EQ(WSAStartup(c.asked, &d), c.result) << std::hex << c.asked;
        // A refused start adds nothing to the count, so it gets no cleanup; one here would fail.
        if (c.result) continue;
        EXPECT_EQ(d.wVersion, c.version);
        EXPECT_EQ(d.wHighVersion, MAKEWORD(1, 1));
        EXPECT_GT(std::strlen(d.szDescription), 0u);
        EXPECT_EQ(WSACleanup(), 0);
    }
    // Three starts succeeded and three cleanups undid them, so this fourth one finds nothing
    // started, and neither does socket.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinSockStart, LastCleanupClosesTheSockets) {
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(WSACleanup(), 0);
    // Started again so that the old handle meets a running library: the error is then about the
    // handle, WSAENOTSOCK, and not WSANOTINITIALISED.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    WSACleanup();
}

TEST(WinSockAddresses, InetAddrReadsTheClassicForms) {
    struct Case {
        const char* text;
        ULONG host;  // host order; INADDR_NONE for a refusal
    };
    // The last part fills all the bytes that are left: in "10.1.515" it covers two, and 515 is
    // 0x0203, giving 10.1.2.3. A leading 0 means octal and 0x hex, so "08" is refused for its
    // digit and "0x" for having none. 65536 does not fit in the two bytes left to it. The
    // broadcast address is well formed, but its value is INADDR_NONE itself, so the caller can't
    // tell it from a refusal.
    const Case cases[] = {
        {"127.0.0.1", 0x7f000001},     {"10.1.2.3", 0x0a010203},   {"0x7f.1", 0x7f000001},
        {"127.1", 0x7f000001},         {"10.1.515", 0x0a010203},   {"0177.0.0.1", 0x7f000001},
        {"3232235777", 0xc0a80101},    {"1.2.3.4 ", 0x01020304},   {"256.1.1.1", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},    {"1.2.3.x", INADDR_NONE},   {"", INADDR_NONE},
        {"host.example", INADDR_NONE}, {"08.1.1.1", INADDR_NONE},  {"255.255.255.255", INADDR_NONE},
        {"1.2.65536", INADDR_NONE},    {"0x", INADDR_NONE},
    };
    for (auto& c : cases) {
        ULONG want = c.host == INADDR_NONE ? INADDR_NONE : htonl(c.host);
        EXPECT_EQ(inet_addr(c.text), want) << c.text;
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    in_addr a;
    a.s_addr = htonl(0xc0a80a01);
    EXPECT_STREQ(inet_ntoa(a), "192.168.10.1");
    // The swapped literals hold on a little-endian host, where network order reverses the bytes.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(htonl(0x12345678u), 0x78563412u);
    EXPECT_EQ(ntohs(htons(23)), 23);
}

TEST(WinSockLayout, StructuresKeepWinSockSizes) {
    EXPECT_EQ(sizeof(WSADATA), 400u);
    EXPECT_EQ(sizeof(sockaddr_in), 16u);
    // Two 16-bit fields; the C library's linger has two ints and takes 8 bytes.
    EXPECT_EQ(sizeof(linger), 4u);
    EXPECT_EQ(sizeof(SOCKET), 4u);
    EXPECT_EQ(offsetof(WSADATA, szDescription), 4u);
    // The two version words take 4 bytes and the description 257 with its terminator: 4 + 257 =
    // 261.
    EXPECT_EQ(offsetof(WSADATA, szSystemStatus), 261u);
    EXPECT_EQ(FIONBIO, static_cast<LONG>(0x8004667E));
    EXPECT_EQ(WSAEWOULDBLOCK, 10035);
    EXPECT_EQ(WSAETIMEDOUT, 10060);
    // The event sits in the low word and the error in the high word: 10061 is 0x274D, so the whole
    // is 0x274D0010.
    EXPECT_EQ(WSAMAKESELECTREPLY(FD_CONNECT, WSAECONNREFUSED), static_cast<LONG>((10061 << 16) | 0x10));
}

// Every test on this fixture opens sockets or asks the databases without calling WSAStartup, so
// NetTest has to have started the library.
class Sockets : public NetTest {};

TEST_F(Sockets, OptionsReadBackWhatWasSet) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    struct Case {
        int level, name, value;
    };
    // All cases run on one socket, so the later sizes replace the earlier ones, and each is read
    // back before the next is set.
    const Case cases[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1}, {SOL_SOCKET, SO_REUSEADDR, 1}, {SOL_SOCKET, SO_OOBINLINE, 1},
        {IPPROTO_TCP, TCP_NODELAY, 1}, {SOL_SOCKET, SO_RCVBUF, 8192}, {SOL_SOCKET, SO_SNDBUF, 8192},
        // Sizes below the system's default leave the kernel's buffers alone
        // and still read back as set; one above it reaches the kernel.
        {SOL_SOCKET, SO_RCVBUF, 4096}, {SOL_SOCKET, SO_SNDBUF, 512}, {SOL_SOCKET, SO_RCVBUF, 4 << 20},
    };
    for (auto& c : cases) {
        int v = c.value;
        ASSERT_EQ(setsockopt(s, c.level, c.name, reinterpret_cast<char*>(&v), sizeof v), 0) << c.name;
        int got = 0, len = sizeof got;
        ASSERT_EQ(getsockopt(s, c.level, c.name, reinterpret_cast<char*>(&got), &len), 0) << c.name;
        // A switch may read back as any non-zero value, so only its truth is compared. Sizes must
        // match exactly, although Linux itself reports a doubled buffer size.
        EXPECT_EQ(got != 0, c.value != 0) << c.name;
        if (c.value > 1) {
            EXPECT_EQ(got, c.value) << c.name;
        }
    }
    linger l{1, 5};
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&l), sizeof l), 0);
    linger back{};
    int len = sizeof back;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&back), &len), 0);
    EXPECT_EQ(back.l_onoff, 1);
    EXPECT_EQ(back.l_linger, 5);
    int type = 0;
    // getsockopt both reads and writes the length, so it is set again for each option of another
    // size.
    len = sizeof type;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len), 0);
    EXPECT_EQ(type, SOCK_STREAM);
    int v = 1;
    // An option number that the level does not know.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&v), sizeof v), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    // Two bytes are too short for an int option, and WinSock calls that a bad address, WSAEFAULT.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<char*>(&v), 2), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    closesocket(s);
}

TEST_F(Sockets, ErrorsCarryWinSockNumbers) {
    EXPECT_EQ(closesocket(12345), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(0), SOCKET_ERROR);  // a descriptor that is no socket of ours
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(socket(AF_UNSPEC + 7, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    // The family and type are fine by themselves; the protocol does not go with a stream.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEPROTONOSUPPORT);

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    char b;
    EXPECT_EQ(recv(s, &b, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(Connect(s, PeerClosedPort()), SOCKET_ERROR);  // blocking: the refusal is the result
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    sockaddr_in sin = Loopback(0);
    // 8 bytes are less than the 16 of a sockaddr_in. The refused call leaves sin at port 0, ready
    // for the bind of the next socket.
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&sin), 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    closesocket(s);

    // A port in use.
    SOCKET a = socket(AF_INET, SOCK_STREAM, 0), c = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(bind(a, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(listen(a, 1), 0);
    int len = sizeof sin;
    // Replaces port 0 in sin with the port that a was given. Without this, c would ask for any
    // free port and its bind would succeed.
    getsockname(a, reinterpret_cast<sockaddr*>(&sin), &len);
    EXPECT_EQ(bind(c, reinterpret_cast<sockaddr*>(&sin), sizeof sin), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(a);
    closesocket(c);
}

TEST_F(Sockets, BlockingStreamCarriesDataAndNamesBothEnds) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // The kernel completes the connection from the listener's backlog before anyone accepts it, so
    // one thread can play both ends without a deadlock.
    ASSERT_EQ(Connect(s, port), 0);
    int c = PeerAccept(listener);
    EXPECT_EQ(send(s, "data", 4, 0), 4);
    char buf[8] = {};
    EXPECT_EQ(PeerRecv(c, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "data");
    PeerSend(c, "back", 4);
    ULONG avail = 0;
    // FIONREAD may see the bytes a moment after they were sent: wait with select.
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(s, &rd);
    timeval tv{5, 0};
    // WinSock ignores the first argument, so 0 will do where the C library needs the highest
    // descriptor plus one. The 5 seconds only bound a failing run.
    EXPECT_EQ(platform::winsock::select(0, &rd, nullptr, nullptr, &tv), 1);
    EXPECT_TRUE(FD_ISSET(s, &rd));
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &avail), 0);
    EXPECT_EQ(avail, 4u);
    // Peeking leaves the bytes queued, which is why the next recv still gets all four.
    EXPECT_EQ(recv(s, buf, 2, MSG_PEEK), 2);
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 4);
    EXPECT_EQ(std::string(buf, 4), "back");

    sockaddr_in me{}, him{};
    int len = sizeof me;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&me), &len), 0);
    len = sizeof him;
    ASSERT_EQ(getpeername(s, reinterpret_cast<sockaddr*>(&him), &len), 0);
    EXPECT_EQ(him.sin_port, htons(port));
    EXPECT_EQ(me.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    // Ends one direction only: the peer reads the end of the stream as 0, and further sends on
    // this side fail locally.
    EXPECT_EQ(shutdown(s, SD_SEND), 0);
    EXPECT_EQ(PeerRecv(c, buf, sizeof buf), 0);
    EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    PeerClose(c);
    PeerClose(listener);
    closesocket(s);
}

TEST_F(Sockets, NonBlockingCallsSayWouldBlock) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // Connected while still blocking; on a non-blocking socket the connect itself could answer
    // WSAEWOULDBLOCK. Nobody accepts or sends, so the recv below finds nothing.
    ASSERT_EQ(Connect(s, port), 0);
    ULONG on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    char b;
    EXPECT_EQ(recv(s, &b, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    unsigned long hostLong = 0;  // code that declares u_long
    // The call has to take a pointer to unsigned long as well as one to ULONG, and fill the whole
    // variable.
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &hostLong), 0);
    EXPECT_EQ(hostLong, 0u);
    closesocket(s);
    PeerClose(listener);
}

TEST_F(Sockets, DatabasesAnswerInWinSockLayouts) {
    hostent* h = gethostbyname("localhost");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(h->h_length, 4);
    ULONG a;
    // Copied out because h_addr is a char pointer to bytes in network order. The record belongs to
    // the library and a later lookup may overwrite it, so each answer is checked before the next
    // call.
    std::memcpy(&a, h->h_addr, 4);
    EXPECT_EQ(a, htonl(INADDR_LOOPBACK));

    // A dotted address is taken as it stands and needs no entry in any database.
    h = gethostbyname("10.20.30.40");
    ASSERT_TRUE(h);
    std::memcpy(&a, h->h_addr_list[0], 4);
    EXPECT_EQ(a, inet_addr("10.20.30.40"));

    // The .invalid domain is reserved and never resolves.
    EXPECT_FALSE(gethostbyname("nothing-here.invalid"));
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

    servent* se = getservbyname("ftp", "tcp");
    ASSERT_TRUE(se);
    // The port is in network order inside a signed 16-bit field, hence the cast before comparing.
    EXPECT_EQ(se->s_port, static_cast<SHORT>(htons(21)));
    se = getservbyport(htons(23), "tcp");
    ASSERT_TRUE(se);
    EXPECT_STREQ(se->s_name, "telnet");
    EXPECT_FALSE(getservbyname("no-such-service", "tcp"));
    EXPECT_EQ(WSAGetLastError(), WSANO_DATA);

    protoent* pe = getprotobyname("tcp");
    ASSERT_TRUE(pe);
    EXPECT_EQ(pe->p_proto, IPPROTO_TCP);
    pe = getprotobynumber(IPPROTO_UDP);
    ASSERT_TRUE(pe);
    EXPECT_STREQ(pe->p_name, "udp");

    char name[256];
    EXPECT_EQ(gethostname(name, static_cast<int>(sizeof name)), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // An empty name is the local host.
    h = gethostbyname("");
    ASSERT_TRUE(h);
    EXPECT_GT(std::strlen(h->h_name), 0u);
    // One byte has room for the terminator alone, so a name that isn't empty can't fit.
    EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(Sockets, LongDatagramFillsTheBufferAndSaysTooLong) {
    SOCKET a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin = Loopback(0);
    ASSERT_EQ(bind(a, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    int len = sizeof sin;
    getsockname(a, reinterpret_cast<sockaddr*>(&sin), &len);
    // Both datagrams are sent before the first read, so the second shows what the cut one leaves
    // behind. Socket b needs no bind, as its first sendto gives it a port.
    ASSERT_EQ(sendto(b, "0123456789", 10, 0, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 10);
    ASSERT_EQ(sendto(b, "next", 4, 0, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 4);
    char buf[4] = {};
    // 10 bytes meet a buffer of 4: the first four are delivered and yet the call fails, where the
    // C library's recvfrom would cut the datagram and report success.
    EXPECT_EQ(recvfrom(a, buf, sizeof buf, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // The rest of the long datagram is gone; the next one comes whole.
    EXPECT_EQ(recv(a, buf, sizeof buf, 0), 4);
    EXPECT_EQ(std::string(buf, 4), "next");
    closesocket(a);
    closesocket(b);
}

}  // namespace
