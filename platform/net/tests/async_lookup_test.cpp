// Asynchronous database look-ups: replies posted to the window, results in
// the caller's buffer, the UI thread never held up.
#include "fixture.h"

#include "net/lookups.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

using namespace nettest;

namespace {

// Starts requests for host and service data, pumps messages until ReplyTo finds the reply carrying
// the request's handle, then reads the error and length from its lParam and the result from the
// buffer. Some tests swap the process-wide resolver: HoldLookups installs one that blocks on a
// Gate, so that a test can act while its request is still pending. The Gate lives on the test's
// stack and the resolver refers to it, so Release has to run before the test returns.
class AsyncLookup : public NetTest {
protected:
    void TearDown() override {
        // The resolver outlives the test object; left in place, it would answer the next test's
        // look-ups and might refer to a Gate that is gone.
        platform::net::SetHostResolver(nullptr);
        NetTest::TearDown();
    }

    // The handle returned by the request comes back in wParam, which tells two requests in one
    // test apart. Null means that no reply has arrived so far.
    const Note* ReplyTo(HANDLE h) const {
        for (auto& n : Notes())
            if (n.msg == kLookupMsg && n.wParam == reinterpret_cast<WPARAM>(h)) return &n;
        return nullptr;
    }

    // A resolver that answers only when released, to show who waits for it.
    struct Gate {
        // Guards the three flags. Both sides wait on the one condition variable, each for its own
        // flag, hence notify_all and the predicates.
        std::mutex mu;
        std::condition_variable cv;
        bool open = false;
        bool entered = false;
        bool left = false;
        // Opens the gate and waits until the look-up has gone through it, so
        // that the gate may end with the test.
        void Release() {
            std::unique_lock lk(mu);
            open = true;
            cv.notify_all();
            // Waiting gives up the mutex, which the resolver needs to see `open` and set `left`.
            // The resolver holds it until it returns, so the entry is filled by the time Release
            // goes on.
            cv.wait(lk, [&] { return left; });
        }
    };

    void HoldLookups(Gate& gate) {
        platform::net::SetHostResolver([&gate](const std::string&, platform::net::host::HostEntry& out) {
            std::unique_lock lk(gate.mu);
            gate.entered = true;
            gate.cv.notify_all();
            gate.cv.wait(lk, [&] { return gate.open; });
            gate.left = true;
            gate.cv.notify_all();
            out.name = "held.example";
            out.addrs = {htonl(0x0a000001)};
            return 0;
        });
    }

    // Zeroed, so that a first byte still 0 shows a buffer nobody wrote to; aligned for the hostent
    // and its pointers, which are read in place.
    alignas(8) char buf[MAXGETHOSTSTRUCT]{};
};

TEST_F(AsyncLookup, LocalhostRepliesWithLoopbackInTheBuffer) {
    HANDLE h = WSAAsyncGetHostByName(wnd, kLookupMsg, "localhost", buf, sizeof buf);
    ASSERT_TRUE(h);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    const Note* n = ReplyTo(h);
    EXPECT_EQ(WSAGETASYNCERROR(n->lParam), 0);
    // A successful reply carries the number of bytes used, which must be above 0 and fit the
    // buffer.
    EXPECT_GT(WSAGETASYNCBUFLEN(n->lParam), 0);
    EXPECT_LE(WSAGETASYNCBUFLEN(n->lParam), static_cast<int>(sizeof buf));
    auto* he = reinterpret_cast<hostent*>(buf);
    EXPECT_EQ(he->h_addrtype, AF_INET);
    EXPECT_EQ(he->h_length, 4);
    ASSERT_TRUE(he->h_addr_list[0]);
    in_addr a;
    std::memcpy(&a, he->h_addr, 4);
    EXPECT_STREQ(inet_ntoa(a), "127.0.0.1");
    // Everything the entry points to lies inside the caller's buffer.
    EXPECT_GE(he->h_name, buf);
    EXPECT_LT(he->h_name, buf + sizeof buf);
}

TEST_F(AsyncLookup, UnknownNameRepliesHostNotFound) {
    // The .invalid domain is reserved and never resolves, so the answer does not depend on the
    // network.
    HANDLE h = WSAAsyncGetHostByName(wnd, kLookupMsg, "no-such-host.invalid", buf, sizeof buf);
    ASSERT_TRUE(h);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    EXPECT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), WSAHOST_NOT_FOUND);
    // Programs may carry the number itself, so the constant's value is pinned as well.
    EXPECT_EQ(WSAHOST_NOT_FOUND, 11001);
}

TEST_F(AsyncLookup, TheWindowsThreadGoesOnWhileTheLookupWaits) {
    Gate gate;
    HoldLookups(gate);
    HANDLE h = WSAAsyncGetHostByName(wnd, kLookupMsg, "slow.example", buf, sizeof buf);
    ASSERT_TRUE(h);
    {
        std::unique_lock lk(gate.mu);
        // Without this wait the message below might be handled before the look-up has even begun,
        // and the test would prove nothing.
        gate.cv.wait(lk, [&] { return gate.entered; });
    }
    // The look-up is stuck in the name service; the thread still handles
    // its messages.
    PostMessageA(wnd, WM_USER + 9, 0, 0);
    drive.Idle();
    // Exactly one note: the posted message got through and no reply came ahead of it.
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].msg, static_cast<UINT>(WM_USER + 9));
    EXPECT_FALSE(ReplyTo(h));
    gate.Release();
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    EXPECT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), 0);
    EXPECT_STREQ(reinterpret_cast<hostent*>(buf)->h_name, "held.example");
}

TEST_F(AsyncLookup, CancelledRequestPostsNothingAndLeavesTheBuffer) {
    Gate gate;
    HoldLookups(gate);
    HANDLE h = WSAAsyncGetHostByName(wnd, kLookupMsg, "slow.example", buf, sizeof buf);
    ASSERT_TRUE(h);
    EXPECT_EQ(WSACancelAsyncRequest(h), 0);
    gate.Release();
    // A second request behind it shows that the first had its chance.
    platform::net::SetHostResolver(nullptr);
    alignas(8) char other[MAXGETHOSTSTRUCT];
    HANDLE h2 = WSAAsyncGetHostByName(wnd, kLookupMsg, "localhost", other, sizeof other);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h2) != nullptr; }));
    EXPECT_FALSE(ReplyTo(h));
    // The held look-up did produce an entry, but none of it reached the cancelled request's
    // buffer.
    EXPECT_EQ(buf[0], 0);
    // The two errors differ: a cancelled request is no longer known and gives WSAEINVAL, while one
    // that has been answered gives WSAEALREADY.
    EXPECT_EQ(WSACancelAsyncRequest(h), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSACancelAsyncRequest(h2), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEALREADY);
}

TEST_F(AsyncLookup, SmallBufferRepliesNoBuffersWithTheLengthNeeded) {
    char small[8] = {};
    HANDLE h = WSAAsyncGetHostByName(wnd, kLookupMsg, "localhost", small, sizeof small);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    EXPECT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), WSAENOBUFS);
    // With WSAENOBUFS the length field holds the size needed rather than the size used, so it must
    // exceed the 8 bytes offered.
    EXPECT_GT(WSAGETASYNCBUFLEN(ReplyTo(h)->lParam), static_cast<int>(sizeof small));
    EXPECT_EQ(small[0], 0);
}

TEST_F(AsyncLookup, ServiceByNameGivesItsPort) {
    alignas(8) char sbuf[MAXGETHOSTSTRUCT];
    HANDLE h = WSAAsyncGetServByName(wnd, kLookupMsg, "telnet", "tcp", sbuf, sizeof sbuf);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    ASSERT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), 0);
    auto* se = reinterpret_cast<servent*>(sbuf);
    // s_port is in network byte order and has to be swapped before it is compared with telnet's
    // 23.
    EXPECT_EQ(ntohs(static_cast<WORD>(se->s_port)), 23);
    EXPECT_STREQ(se->s_proto, "tcp");
}

TEST_F(AsyncLookup, AddressLookupOfLoopbackAnswers) {
    alignas(8) char hbuf[MAXGETHOSTSTRUCT];
    // The address goes in as 4 raw bytes in network order, not as text.
    ULONG a = htonl(INADDR_LOOPBACK);
    HANDLE h = WSAAsyncGetHostByAddr(wnd, kLookupMsg, reinterpret_cast<const char*>(&a), 4, AF_INET, hbuf,
                                     sizeof hbuf);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    ASSERT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), 0);
    // The name for loopback depends on the host's configuration, so it is only required not to be
    // empty.
    EXPECT_TRUE(reinterpret_cast<hostent*>(hbuf)->h_name[0] != 0);
}

TEST_F(AsyncLookup, EveryAliasAndAddressIsLaidOutInsideTheBuffer) {
    platform::net::SetHostResolver([](const std::string& name, platform::net::host::HostEntry& out) {
        out.name = name;
        out.aliases = {"one", "two.example", "three"};
        out.addrs = {htonl(0x0a000001), htonl(0x0a000002)};
        return 0;
    });
    // Ask first with too little room to learn the length, then with exactly that.
    char tiny[1];
    HANDLE h = WSAAsyncGetHostByName(wnd, kLookupMsg, "multi.example", tiny, sizeof tiny);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    ASSERT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), WSAENOBUFS);
    int need = WSAGETASYNCBUFLEN(ReplyTo(h)->lParam);
    // Whole 64-bit words give the alignment the structure needs. Rounding up covers any remainder:
    // 61 bytes would take (61 + 7) / 8 = 8 words, or 64 bytes. The request and `inside` still use
    // `need`, so the spare bytes do not count as room.
    std::vector<std::uint64_t> room((static_cast<std::size_t>(need) + 7) / 8);
    char* exact = reinterpret_cast<char*>(room.data());
    h = WSAAsyncGetHostByName(wnd, kLookupMsg, "multi.example", exact, need);
    ASSERT_TRUE(Pump([&] { return ReplyTo(h) != nullptr; }));
    ASSERT_EQ(WSAGETASYNCERROR(ReplyTo(h)->lParam), 0);
    EXPECT_EQ(WSAGETASYNCBUFLEN(ReplyTo(h)->lParam), need);
    auto inside = [&](const void* p) { return p >= exact && p < exact + need; };
    auto* he = reinterpret_cast<hostent*>(exact);
    EXPECT_STREQ(he->h_name, "multi.example");
    std::vector<std::string> aliases;
    // Both lists end with a null pointer, which is what stops these loops.
    for (char** a = he->h_aliases; *a; ++a) {
        EXPECT_TRUE(inside(*a));
        aliases.emplace_back(*a);
    }
    EXPECT_EQ(aliases, (std::vector<std::string>{"one", "two.example", "three"}));
    std::vector<std::string> addrs;
    for (char** a = he->h_addr_list; *a; ++a) {
        EXPECT_TRUE(inside(*a));
        in_addr ia;
        std::memcpy(&ia, *a, 4);
        addrs.emplace_back(inet_ntoa(ia));
    }
    // The comparison also pins the order, which must be the one the resolver gave.
    EXPECT_EQ(addrs, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // The pointer arrays themselves must lie in the buffer too, not only the strings and addresses
    // they point to.
    EXPECT_TRUE(inside(he->h_aliases) && inside(he->h_addr_list));
}

}  // namespace
