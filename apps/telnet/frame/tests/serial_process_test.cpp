// The telnet program on a direct serial line: the test holds the far end of
// a pseudo-terminal that the program opens as COM1, plays the host on it,
// and types into the program's window.
#include "telnetprocess.h"

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

class TelnetSerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        setenv("TARVIC_COM1", ptsname(master), 1);
        unsetenv("TARVIC_COM1_LINES");
        cfg = tvtest::DriveC() + "/SERIAL.CFG";
        tvtest::WriteHostFile(cfg,
                              "[TELNET]\nEmulation=VT100\n"
                              "[Connection]\nType=2\nCom=1\nBaud=1152\nParity=N\nDataBits=8\nStopBits=1\n"
                              "FlowControl=0\nDial=<Direct>\nSetDtr=Yes\nSetRts=Yes\n");
    }
    void TearDown() override {
        if (master >= 0) close(master);
        unsetenv("TARVIC_COM1");
    }

    // What the program sent on the line until it holds `want` (or 10 s pass).
    std::string LineUntil(const std::string& want) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    void HostSends(const std::string& text) {
        ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    int master = -1;
    std::string cfg;
    std::string got;
};

TEST_F(TelnetSerialLine, HostTextShowsAndTypedKeysGoOutOnTheLine) {
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\SERIAL.CFG", "-DDirect"}));
    auto& remote = telnet.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    // The line is open once the program set it up: then the host speaks.
    termios2 line{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (ioctl(master, TCGETS2, &line) == 0 && line.c_ospeed == 115200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(line.c_ospeed, 115200u) << "setting 1152 runs the line at 115200 bit/s";
    HostSends("\x1b[2J\x1b[Hserial host ready\r\n$ ");
    ASSERT_TRUE(remote.WaitForText(frame, "serial host ready")) << remote.Text(frame);
    remote.Type("uname\r");
    EXPECT_NE(LineUntil("uname\r").find("uname\r"), std::string::npos) << got;
    HostSends("uname\r\nLinux\r\n$ ");
    EXPECT_TRUE(remote.WaitForText(frame, "Linux")) << remote.Text(frame);
}

}  // namespace
