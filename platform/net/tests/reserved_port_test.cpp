// Binding a reserved local port, counted down from 1023 as the connection
// library does: allowed to the superuser, refused with WinSock's number to
// anyone else.
#include "fixture.h"

#include <grp.h>
#include <unistd.h>

#include <fstream>

#include <tvtest/sandbox.h>

using namespace nettest;

namespace {

class ReservedPort : public NetTest {
protected:
    // The first port from 1023 down to 513 that binds, or minus the error
    // that stopped the count.
    static int BindReserved(SOCKET s) {
        for (int port = 1023; port >= 513; --port) {
            sockaddr_in sin{};
            sin.sin_family = AF_INET;
            sin.sin_port = htons(static_cast<WORD>(port));
            sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) return port;
            if (WSAGetLastError() != WSAEADDRINUSE) return -WSAGetLastError();
        }
        return -WSAEADDRINUSE;
    }

    // Hosts may open low ports to everyone; then there is nothing to refuse.
    static bool LowPortsArePrivileged() {
        std::ifstream f("/proc/sys/net/ipv4/ip_unprivileged_port_start");
        int start = 1024;
        if (f >> start) return start > 1023;
        return true;
    }
};

TEST_F(ReservedPort, SuperuserBindsOne) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    int port = BindReserved(s);
    EXPECT_GE(port, 513);
    EXPECT_LE(port, 1023);
    closesocket(s);
}

TEST_F(ReservedPort, OrdinaryUserIsRefusedWithAccessDenied) {
    if (!LowPortsArePrivileged()) GTEST_SKIP() << "this host lets anyone bind low ports";
    int code = tvtest::RunInChild([] {
        if (geteuid() == 0) {
            // Give the privileges up for good, as an ordinary user would run.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 10;
        }
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) return 11;
        int r = BindReserved(s);
        closesocket(s);
        return r == -WSAEACCES ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
