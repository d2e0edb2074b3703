// The WinSock calls live beside the C library's: a library in the same
// process that calls the C library's socket and connect still reaches the C
// library, and both sides talk to each other.
#include "fixture.h"
#include "peer/libcpeer.h"

#include <dlfcn.h>

#include <string>
#include <thread>

using namespace nettest;

namespace {

class Coexistence : public NetTest {};

// Where a symbol name resolves, seen from the platform library: it searches
// itself first, so a definition of its own would win.
std::string DefinerOf(void* lib, const char* name) {
    void* sym = dlsym(lib, name);
    Dl_info info{};
    if (!sym || !dladdr(sym, &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

TEST_F(Coexistence, ThePlatformLibraryDefinesNoneOfTheCLibrarysNames) {
    void* lib = dlopen("libtvplatform.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(lib);
    for (const char* name : {"socket", "connect", "bind", "listen", "accept", "send", "recv", "sendto", "recvfrom",
                             "select", "shutdown", "setsockopt", "getsockopt", "getsockname", "getpeername",
                             "gethostbyname", "gethostbyaddr", "gethostname", "getservbyname", "getservbyport",
                             "getprotobyname", "inet_addr", "inet_ntoa", "htons", "htonl", "ntohs", "ntohl"}) {
        EXPECT_EQ(DefinerOf(lib, name).find("libtvplatform"), std::string::npos) << name;
    }
    // The WinSock-only names are the platform's.
    EXPECT_NE(DefinerOf(lib, "WSAAsyncSelect").find("libtvplatform"), std::string::npos);
    dlclose(lib);

    // The C library's user got the C library's (or a sanitizer's wrapper of it).
    Dl_info info{};
    ASSERT_TRUE(dladdr(PeerConnectSymbol(), &info));
    EXPECT_EQ(std::string(info.dli_fname).find("libtvplatform"), std::string::npos);
    EXPECT_NE(PeerConnectSymbol(), reinterpret_cast<void*>(&platform::winsock::connect));
    EXPECT_NE(PeerSocketSymbol(), reinterpret_cast<void*>(&platform::winsock::socket));
}

TEST_F(Coexistence, CLibraryClientReachesAWinSockListener) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin = Loopback(0);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(listen(l, SOMAXCONN), 0);
    int len = sizeof sin;
    getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len);

    int c = PeerConnect(ntohs(sin.sin_port));
    ASSERT_GE(c, 0);
    SOCKET a = accept(l, nullptr, nullptr);
    ASSERT_NE(a, INVALID_SOCKET);
    ASSERT_EQ(PeerSend(c, "from libc", 9), 9);
    char buf[16] = {};
    int got = 0;
    while (got < 9) {
        int r = recv(a, buf + got, static_cast<int>(sizeof buf) - got, 0);
        ASSERT_GT(r, 0);
        got += r;
    }
    EXPECT_EQ(std::string(buf, 9), "from libc");
    PeerClose(c);
    closesocket(a);
    closesocket(l);
}

TEST_F(Coexistence, WinSockClientReachesACLibraryListener) {
    std::uint16_t port = 0;
    int listener = PeerListen(&port);
    ASSERT_GE(listener, 0);
    std::string heard;
    std::thread peer([&] {
        int c = PeerAccept(listener);
        char buf[32];
        long n;
        while ((n = PeerRecv(c, buf, sizeof buf)) > 0) heard.append(buf, static_cast<std::size_t>(n));
        PeerClose(c);
    });
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(Connect(s, port), 0);
    EXPECT_EQ(send(s, "from winsock", 12, 0), 12);
    closesocket(s);
    peer.join();
    PeerClose(listener);
    EXPECT_EQ(heard, "from winsock");
}

}  // namespace
