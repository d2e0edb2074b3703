// WSAAsyncSelect against real loopback peers.
#include "fixture.h"
#include "peer/libcpeer.h"

#include <string>
#include <thread>

using namespace nettest;

namespace {

// Runs WSAAsyncSelect over real loopback sockets and checks which notices reach the window, in
// what order and how often. A test registers its event mask, gets a connection or datagram going,
// then calls Pump, which handles messages and polls descriptors until a condition holds. NoteProc
// first stores each message in Notes() and then calls the OnNote() hook, where many tests do their
// recv; CountOf and EventsOf read that list back for one socket. The hooks capture test locals by
// reference, so they rely on TearDown clearing the hook before it handles any more messages.
class AsyncSelect : public NetTest {};

using Events = std::vector<std::pair<int, int>>;

// The total is no multiple of the piece: 1048576 bytes take 10485 full pieces and a last one of 76
// bytes.
constexpr std::size_t kTotal = 1 << 20, kPiece = 100;

TEST_F(AsyncSelect, ConnectWriteReadCloseArriveInOrder) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    ASSERT_GE(listener, 0);
    // Accepting and sending happen on a thread of their own, because this thread has to stay free
    // to pump messages.
    std::thread peer([listener] {
        int c = PeerAccept(listener);
        PeerSend(c, "hello", 5);
        PeerClose(c);
    });

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE), 0);
    // WSAAsyncSelect has already made the socket non-blocking, so connect returns at once and its
    // outcome arrives later as FD_CONNECT.
    EXPECT_EQ(Connect(s, port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    std::string got;
    OnNote() = [&](const Note& n) {
        if (n.event() != FD_READ) return;
        char buf[64];
        int r = recv(s, buf, sizeof buf, 0);
        if (r > 0) got.append(buf, static_cast<std::size_t>(r));
    };
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_CLOSE) > 0; }));
    peer.join();
    PeerClose(listener);

    EXPECT_EQ(got, "hello");
    Events ev = EventsOf(s);
    // TCP may deliver the five bytes in more than one part, so there can be extra FD_READ entries.
    // Only the first three places and the last are therefore fixed.
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev.front(), (std::pair{FD_CONNECT, 0}));
    EXPECT_EQ(ev[1], (std::pair{FD_WRITE, 0}));
    EXPECT_EQ(ev[2], (std::pair{FD_READ, 0}));
    EXPECT_EQ(ev.back(), (std::pair{FD_CLOSE, 0}));
    EXPECT_EQ(CountOf(s, FD_CONNECT), 1);
    // FD_WRITE comes once after the connect. Another would need a send that failed with
    // WSAEWOULDBLOCK, and this test sends nothing.
    EXPECT_EQ(CountOf(s, FD_WRITE), 1);
    closesocket(s);
}

TEST_F(AsyncSelect, ConnectToClosedPortTellsRefusal) {
    std::uint16_t port = PeerClosedPort();
    ASSERT_NE(port, 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE), 0);
    EXPECT_EQ(Connect(s, port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_CONNECT) > 0; }));
    // Handles whatever is still queued behind the first notice, so that a stray FD_WRITE or
    // FD_CLOSE would show up in the exact comparison below.
    drive.Idle();
    // A failed connect is told by FD_CONNECT alone, with the error in the high word of lParam; the
    // other three requested events must stay silent.
    EXPECT_EQ(EventsOf(s), (Events{{FD_CONNECT, WSAECONNREFUSED}}));
    // Pins the number itself, since that is what a window procedure receives inside lParam.
    EXPECT_EQ(WSAECONNREFUSED, 10061);
    closesocket(s);
}

// The peer sends 1 MB in small pieces; the reader takes one recv per FD_READ.
// A notice is not posted again before its recv, so no FD_READ ever finds
// another queued behind it, and none comes with nothing to read.
TEST_F(AsyncSelect, ReadNoticeWaitsForRecvSoLargeDataMakesNoStorm) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    ASSERT_GE(listener, 0);
    std::thread peer([listener] {
        int c = PeerAccept(listener);
        std::string piece(kPiece, '\0');
        for (std::size_t sent = 0; sent < kTotal; sent += kPiece) {
            // Each byte depends on its offset in the whole stream, not in the piece: offset 0
            // gives 0, and offset 100, the start of the second piece, gives 700 % 251 = 198. The
            // pattern repeats every 251 bytes, out of step with the pieces, so a lost or swapped
            // piece shows up in the comparison.
            for (std::size_t i = 0; i < kPiece; ++i) piece[i] = static_cast<char>((sent + i) * 7 % 251);
            // A failed send ends the loop, so the thread still finishes and join returns; the size
            // check then reports the shortfall.
            if (PeerSend(c, piece.data(), std::min(kPiece, kTotal - sent)) < 0) break;
        }
        PeerClose(c);
    });

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    Connect(s, port);
    std::string got;
    int reads = 0, empty = 0, queuedBehind = 0;
    OnNote() = [&](const Note& n) {
        if (n.event() != FD_READ) return;
        MSG m;
        // The look into the queue must come before the recv, since the recv re-enables the notice
        // and a new one may then rightly be posted. PM_NOREMOVE leaves the message in place for
        // the pump, and a queued FD_CLOSE is not counted.
        if (PeekMessageA(&m, wnd, kSelectMsg, kSelectMsg, PM_NOREMOVE) &&
            WSAGETSELECTEVENT(m.lParam) == FD_READ)
            ++queuedBehind;
        char buf[4096];
        int r = recv(s, buf, sizeof buf, 0);
        ++reads;
        if (r > 0)
            got.append(buf, static_cast<std::size_t>(r));
        else
            ++empty;
    };
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_CLOSE) > 0; }));
    peer.join();
    PeerClose(listener);

    ASSERT_EQ(got.size(), kTotal);
    bool whole = true;
    // Stops at the first wrong byte and leaves one assertion to report, not one for each of a
    // million bytes.
    for (std::size_t i = 0; i < kTotal && whole; ++i) whole = got[i] == static_cast<char>(i * 7 % 251);
    EXPECT_TRUE(whole);
    // The hook does one recv per FD_READ, so the two counts agree only if each notice was handled
    // by it.
    EXPECT_EQ(CountOf(s, FD_READ), reads);
    EXPECT_EQ(queuedBehind, 0);
    EXPECT_EQ(empty, 0);
    // The bound is 1048576 / 100 = 10485. With a 4096-byte buffer at least 256 reads are needed,
    // so the real count lies between the two.
    EXPECT_LE(reads, static_cast<int>(kTotal / kPiece));
    EXPECT_EQ(CountOf(s, FD_CLOSE), 1);
    closesocket(s);
}

TEST_F(AsyncSelect, CloseWaitsForUnreadDataThenComesOnce) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    std::thread peer([listener] {
        int c = PeerAccept(listener);
        PeerSend(c, "abcdef", 6);
        PeerClose(c);
    });
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    Connect(s, port);
    std::string got;
    // Two bytes per notice: every FD_READ leaves data behind until the last.
    OnNote() = [&](const Note& n) {
        if (n.event() != FD_READ) return;
        char buf[2];
        int r = recv(s, buf, sizeof buf, 0);
        if (r > 0) got.append(buf, static_cast<std::size_t>(r));
    };
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_CLOSE) > 0; }));
    peer.join();
    PeerClose(listener);
    EXPECT_EQ(got, "abcdef");
    EXPECT_EQ(EventsOf(s).back(), (std::pair{FD_CLOSE, 0}));
    // Six bytes at two per recv give "ab", "cd" and "ef". A fourth notice would have come with
    // nothing to read.
    EXPECT_EQ(CountOf(s, FD_READ), 3);
    // Gives a second FD_CLOSE the chance to arrive before the count is checked.
    drive.Idle();
    EXPECT_EQ(CountOf(s, FD_CLOSE), 1);
    closesocket(s);
}

TEST_F(AsyncSelect, ListenerTellsAcceptAndTheAcceptedSocketInheritsNotices) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin = Loopback(0);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    // The listener itself only needs FD_ACCEPT; the other events are in the mask for the accepted
    // socket to inherit.
    ASSERT_EQ(WSAAsyncSelect(l, wnd, kSelectMsg, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    ASSERT_EQ(listen(l, 5), 0);
    int len = sizeof sin;
    // The bind asked for port 0, so the system chose one; it is read back here for the peer to
    // connect to.
    ASSERT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len), 0);
    std::uint16_t port = ntohs(sin.sin_port);

    // The connection completes in the listen backlog, so this returns on the same thread before
    // accept is called.
    int c = PeerConnect(port);
    ASSERT_GE(c, 0);
    EXPECT_TRUE(Pump([&] { return CountOf(l, FD_ACCEPT) > 0; }));
    drive.Idle();
    EXPECT_EQ(CountOf(l, FD_ACCEPT), 1);  // not again until accept

    sockaddr_in peer{};
    int plen = sizeof peer;
    SOCKET a = accept(l, reinterpret_cast<sockaddr*>(&peer), &plen);
    ASSERT_NE(a, INVALID_SOCKET);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    // No WSAAsyncSelect call was made for this socket. Its notices carry its own handle in wParam,
    // which is how CountOf tells them from the listener's.
    EXPECT_TRUE(Pump([&] { return CountOf(a, FD_WRITE) > 0; }));
    PeerSend(c, "x", 1);
    EXPECT_TRUE(Pump([&] { return CountOf(a, FD_READ) > 0; }));
    char b;
    EXPECT_EQ(recv(a, &b, 1, 0), 1);
    PeerClose(c);
    EXPECT_TRUE(Pump([&] { return CountOf(a, FD_CLOSE) > 0; }));
    closesocket(a);
    closesocket(l);
}

TEST_F(AsyncSelect, WriteNoticeFollowsASendThatWouldBlock) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_WRITE), 0);
    Connect(s, port);
    int c = PeerAccept(listener);
    ASSERT_TRUE(Pump([&] { return CountOf(s, FD_WRITE) > 0; }));
    // Nobody reads at the peer yet, so the buffers between the two fill up until a send fails.
    // That failure is what makes a second FD_WRITE due.
    std::string chunk(65536, 'z');
    int r;
    long sent = 0;
    while ((r = send(s, chunk.data(), static_cast<int>(chunk.size()), 0)) > 0) sent += r;
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Reading at the peer frees buffer space and makes the socket writable again. The loop stops
    // after exactly the bytes that were accepted, since the connection stays open and a further
    // read would wait.
    std::thread drain([c, sent] {
        std::string buf(65536, '\0');
        long got = 0;
        while (got < sent) {
            long n = PeerRecv(c, buf.data(), buf.size());
            if (n <= 0) break;
            got += n;
        }
    });
    // The first FD_WRITE followed the connect, the second follows the blocked send.
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_WRITE) == 2; }));
    // The socket stays writable, but the notice came once for the send
    // that would block, not once per loop turn.
    drive.Idle();
    platform::loop::PollDescriptors(20);
    drive.Idle();
    EXPECT_EQ(CountOf(s, FD_WRITE), 2);
    drain.join();
    PeerClose(c);
    PeerClose(listener);
    closesocket(s);
}

TEST_F(AsyncSelect, UrgentByteIsToldAsOob) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_OOB), 0);
    Connect(s, port);
    int c = PeerAccept(listener);
    ASSERT_TRUE(Pump([&] { return CountOf(s, FD_CONNECT) > 0; }));
    PeerSendUrgent(c, '!');
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_OOB) > 0; }));
    // Starts with the opposite of the expected answer, so that a call which wrote nothing would
    // fail the check.
    ULONG atMark = TRUE;
    EXPECT_EQ(ioctlsocket(s, SIOCATMARK, &atMark), 0);
    // WinSock answers FALSE while urgent data is still waiting to be read.
    EXPECT_EQ(atMark, static_cast<ULONG>(FALSE));
    char b = 0;
    EXPECT_EQ(recv(s, &b, 1, MSG_OOB), 1);
    EXPECT_EQ(b, '!');
    PeerClose(c);
    PeerClose(listener);
    closesocket(s);
}

TEST_F(AsyncSelect, DatagramsAreToldAsRead) {
    SOCKET a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin = Loopback(0);
    ASSERT_EQ(bind(a, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    int len = sizeof sin;
    getsockname(a, reinterpret_cast<sockaddr*>(&sin), &len);
    ASSERT_EQ(WSAAsyncSelect(a, wnd, kSelectMsg, FD_READ), 0);
    EXPECT_EQ(sendto(b, "ping", 4, 0, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 4);
    EXPECT_TRUE(Pump([&] { return CountOf(a, FD_READ) > 0; }));
    char buf[16];
    sockaddr_in from{};
    int flen = sizeof from;
    EXPECT_EQ(recvfrom(a, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    closesocket(a);
    closesocket(b);
}

TEST_F(AsyncSelect, SocketWithNoticesCannotBeMadeBlockingAndZeroMaskEndsThem) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_READ), 0);
    ULONG off = 0;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &off), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // An empty mask ends the notices but leaves the socket non-blocking; only after this does the
    // FIONBIO call below succeed.
    ASSERT_EQ(WSAAsyncSelect(s, wnd, 0, 0), 0);
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &off), 0);
    EXPECT_EQ(WSAAsyncSelect(s, reinterpret_cast<HWND>(0x7654), kSelectMsg, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(s);
}

// The notices belong to the loop of the thread that asked for them; a recv
// on another thread still re-enables them there.
TEST_F(AsyncSelect, RecvOnAnotherThreadReenablesTheReadNotice) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_READ), 0);
    Connect(s, port);
    int c = PeerAccept(listener);
    ASSERT_TRUE(Pump([&] { return CountOf(s, FD_CONNECT) > 0; }));
    PeerSend(c, "ab", 2);
    std::string got;
    OnNote() = [&](const Note& n) {
        if (n.event() != FD_READ) return;
        // The reader is joined inside the hook, so the string is never touched by two threads at
        // once. It takes one byte per notice: "b" is left after the first recv and needs a second
        // FD_READ.
        std::thread reader([&] {
            char b;
            if (recv(s, &b, 1, 0) == 1) got += b;
        });
        reader.join();
    };
    EXPECT_TRUE(Pump([&] { return got.size() == 2; }));
    EXPECT_EQ(got, "ab");
    // Closed on another thread: the loop lets the descriptor go.
    std::thread closer([s] { closesocket(s); });
    closer.join();
    // This byte would raise a third FD_READ if the loop still watched the descriptor. The count
    // stays at 2, one each for "a" and "b".
    PeerSend(c, "c", 1);
    drive.Idle();
    platform::loop::PollDescriptors(20);
    drive.Idle();
    EXPECT_EQ(CountOf(s, FD_READ), 2);
    PeerClose(c);
    PeerClose(listener);
}

// A Telnet Synch puts an urgent byte in front of ordinary data; the data
// behind it is data, not the end of the stream.
TEST_F(AsyncSelect, DataBehindAnUnreadUrgentByteIsReadNotClose) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_READ | FD_OOB | FD_CLOSE), 0);
    Connect(s, port);
    int c = PeerAccept(listener);
    ASSERT_TRUE(Pump([&] { return CountOf(s, FD_CONNECT) > 0; }));
    PeerSendUrgent(c, '!');
    PeerSend(c, "ab", 2);
    std::string got;
    OnNote() = [&](const Note& n) {
        if (n.event() != FD_READ) return;
        char buf[8];
        int r = recv(s, buf, sizeof buf, 0);
        if (r > 0) got.append(buf, static_cast<std::size_t>(r));
    };
    // Searches for the text and does not compare the whole string, so the test makes no claim on
    // whether the urgent byte turns up in the stream.
    EXPECT_TRUE(Pump([&] { return got.find("ab") != std::string::npos; }));
    EXPECT_EQ(CountOf(s, FD_CLOSE), 0);
    EXPECT_GE(CountOf(s, FD_OOB), 1);
    PeerClose(c);
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_CLOSE) > 0; }));
    EXPECT_EQ(EventsOf(s).back(), (std::pair{FD_CLOSE, 0}));
    PeerClose(listener);
    closesocket(s);
}

TEST_F(AsyncSelect, ResetIsToldAsCloseWithConnReset) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    Connect(s, port);
    int c = PeerAccept(listener);
    // Waits until the connection is reported, so that the reset hits an established connection and
    // is not told as a failed connect.
    ASSERT_TRUE(Pump([&] { return CountOf(s, FD_CONNECT) > 0; }));
    PeerAbort(c);
    EXPECT_TRUE(Pump([&] { return CountOf(s, FD_CLOSE) > 0; }));
    EXPECT_EQ(EventsOf(s).back(), (std::pair{FD_CLOSE, WSAECONNRESET}));
    PeerClose(listener);
    closesocket(s);
}

// An ordinary GetMessage loop sleeps in the loop's poll() and wakes for the
// socket, as a program's main loop does.
TEST_F(AsyncSelect, AGetMessageLoopWakesForSocketNotices) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    std::thread peer([listener] {
        int c = PeerAccept(listener);
        PeerSend(c, "bye", 3);
        PeerClose(c);
    });
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(s, wnd, kSelectMsg, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    Connect(s, port);
    OnNote() = [&](const Note& n) {
        if (n.event() == FD_READ) {
            char buf[8];
            recv(s, buf, sizeof buf, 0);
        }
        // Quitting on FD_CLOSE lets the loop below end by itself: GetMessage returns 0 for WM_QUIT
        // and hands over the 7 in wParam.
        if (n.event() == FD_CLOSE) PostQuitMessage(7);
    };
    MSG m;
    BOOL r;
    while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0) DispatchMessageA(&m);
    // The loop also stops on -1, GetMessage's error result, so this tells a proper quit from a
    // failure.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(EventsOf(s).front(), (std::pair{FD_CONNECT, 0}));
    EXPECT_EQ(EventsOf(s).back(), (std::pair{FD_CLOSE, 0}));
    peer.join();
    PeerClose(listener);
    closesocket(s);
}

}  // namespace
