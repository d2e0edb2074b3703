// The telnet program on a desktop, started as tools/run starts it: a real
// X window of the frame's size and place on a private Xvfb, typed into with
// xdotool, and the X server's shot of it equal to the program's own pixels.
#include "telnetprocess.h"

#include "peers.h"

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

bool Installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What a command prints.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// A private X server on the first free display, 1024 x 768.
class PrivateXvfb {
public:
    bool Start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~PrivateXvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(TelnetDesktop, FrameIsARealWindowWhoseShotEqualsItsOwnPixels) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    PrivateXvfb x;
    ASSERT_TRUE(x.Start());
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({}, x.Display()));
    HWND frame = telnet.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(telnet.Remote().WaitIdle());

    const std::string env = "DISPLAY=" + x.Display() + " ";
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        std::istringstream ids(Output(env + "xdotool search --onlyvisible --pid " + std::to_string(telnet.Pid())));
        ids >> id;
        if (id.empty()) ::usleep(50000);
    }
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    const std::string geometry = Output(env + "xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Position: 128,96"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 768x576"), std::string::npos) << geometry;

    // The X server shows the frame's own pixels.
    ::usleep(300000);
    ASSERT_TRUE(telnet.Remote().WaitIdle());
    const std::string dir = tvtest::SandboxDir();
    const std::string own = dir + "/own.png", shot = dir + "/shot.png";
    ASSERT_TRUE(telnet.Remote().Png(frame, own, false));
    ASSERT_EQ(std::system((env + "import -window " + id + " " + shot).c_str()), 0);
    const std::string differing = Output("compare -metric AE " + own + " " + shot + " null: 2>&1");
    EXPECT_EQ(std::atoi(differing.c_str()), 0) << differing;
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system(("cp " + shot + " " + std::string(keep) + "/telnet-desktop.png").c_str());
    }

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(telnet.WaitExit(), 0);
}

TEST(TelnetDesktop, XdotoolTypingLogsInAndTheRowsShowTheShell) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
#ifdef TN_SESSION_STANDIN
    GTEST_SKIP() << "the session layer's connection is a stand-in in this build";
#endif
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    tvtest::WriteHostFile(tvtest::DriveC() + "/SESSION.CFG",
                          "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\nExitOnDisconnect=Yes\n");
    PrivateXvfb x;
    ASSERT_TRUE(x.Start());
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\SESSION.CFG", "127.0.0.1", std::to_string(server.port())}, x.Display()));
    auto& remote = telnet.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(remote.WaitForText(frame, "login:")) << remote.Text(frame);
    // Without a window manager the keyboard follows the pointer.
    const std::string env = "DISPLAY=" + x.Display() + " ";
    ASSERT_EQ(std::system((env + "xdotool mousemove 500 400").c_str()), 0);
    auto type = [&](const std::string& text) {
        std::system((env + "xdotool type --delay 20 '" + text + "'").c_str());
        std::system((env + "xdotool key Return").c_str());
    };
    type("alice");
    ASSERT_TRUE(remote.WaitForText(frame, "Password:")) << remote.Text(frame);
    type("secret");
    type("echo $TERM; stty size");
    ASSERT_TRUE(remote.WaitForText(frame, "24 80")) << remote.Text(frame);
    const std::string rows = remote.Text(frame);
    EXPECT_NE(rows.find("login: alice"), std::string::npos) << rows;
    EXPECT_NE(rows.find("vt100"), std::string::npos) << rows;
    type("exit");
    EXPECT_EQ(telnet.WaitExit(), 0);
}

}  // namespace
