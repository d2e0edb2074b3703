// term3270 as a process of its own, headless, with the real 3270 engine on
// the scripted host tools/tnhost (loopback, a free port): the sign-on screen
// in its rows, a typed user id arriving as the host expects it, with and
// without TN3270E, and the program ending when the host goes under
// ExitOnDisconnect.
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The scripted host: started on a free port of its choosing, which it prints.
class TnHost {
public:
    ~TnHost() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Start(const std::vector<std::string>& args) {
        log_ = tvtest::SandboxDir() + "/tnhost" + std::to_string(++count_) + ".log";
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> all = {"python3", TV_TNHOST, "--log", log_};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line.push_back(c);
        close(out[0]);
        const size_t blank = line.find_last_of(' ');
        if (line.compare(0, 7, "tnhost:") != 0 || blank == std::string::npos) return false;
        port_ = std::stoi(line.substr(blank + 1));
        return port_ > 0;
    }
    int Port() const { return port_; }
    std::string Log() const { return tvtest::ReadHostFile(log_); }
    bool WaitLog(const std::string& needle, int ms = 20000) const {
        for (int waited = 0; waited < ms; waited += 50) {
            if (Log().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
    static inline int count_ = 0;
};

// The engine and the scripted host come with the engines' stand-ins.
bool EngineBuilt(const char* engine = TV_TERM3270_ENGINE) {
    return access(engine, R_OK) == 0 && access(TV_TNHOST, R_OK) == 0;
}

// The engine's configuration: the connection record's fields.
std::string WriteConfig(const std::string& name, const std::string& body) {
    const std::string host = tvtest::DriveC() + "/" + name;
    tvtest::WriteHostFile(host, "; WWW_VERSION(1)\r\n" + body);
    return "C:\\" + name;
}

// The window of the program whose text holds `needle` (the engine's
// emulation window answers with its rows).
HWND WindowShowing(platform::testing::RemoteProgram& remote, const std::string& needle, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 100) {
        for (const auto& w : remote.ListWindows()) {
            if (remote.Text(w.hwnd).find(needle) != std::string::npos) return w.hwnd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// The caption of the program's main window.
std::string MainTitle(platform::testing::RemoteProgram& remote) {
    for (const auto& w : remote.ListWindows())
        if (w.hwnd == remote.MainWindow()) return w.title;
    return "(no main window)";
}

// The sign-on screen's user field starts at 173 (row 2, column 13); after
// "alice" the cursor stands at 178. AID Enter, the cursor, SBA to the field,
// "alice" in EBCDIC.
constexpr const char* kUserRecord = "7D C2 F2 11 C2 6D 81 93 89 83 85";

TEST(Term3270Process, SignOnRowsAndTypedUserReachTheHostWithAndWithoutTn3270e) {
    if (!EngineBuilt()) GTEST_SKIP() << "the 3270 engine is not built";
    struct Case {
        bool tn3270e;
        const char* negotiated;
        const char* record;  // as the host logs it
    };
    // The terminal asks for TN3270E both times; the second host refuses
    // option 40 and the terminal goes on as plain TN3270.
    const Case cases[] = {
        {true, "DEVICE-TYPE IBM-3278-2-E CONNECT TERMLU01\nFUNCTIONS", "record "},
        {false, "TERMINAL-TYPE IBM-3278-2\nnegotiated TN3270\n", "record "},
    };
    for (const Case& c : cases) {
        TnHost host;
        std::vector<std::string> args = {"3270", "--once"};
        if (!c.tn3270e) args.push_back("--no-tn3270e");
        ASSERT_TRUE(host.Start(args));
        const std::string config =
            WriteConfig("signon.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                                          "\r\nModel=2\r\nTN3270E=1" +
                                          "\r\nDeviceName=TERMLU01\r\nConnectAtStart=1\r\n");
        tvtest::ProgramProcess term(TV_TERM3270_PROGRAM);
        ASSERT_TRUE(term.Start({"-f", config}));
        ASSERT_NE(term.Remote().WaitForMainWindow(), nullptr);
        HWND screen = WindowShowing(term.Remote(), "USERID ===>");
        ASSERT_NE(screen, nullptr) << host.Log();
        // The caption names the program and the host.
        EXPECT_EQ(MainTitle(term.Remote()), "term3270 - 127.0.0.1");
        EXPECT_TRUE(host.WaitLog(c.negotiated)) << host.Log();
        ASSERT_TRUE(term.Remote().Type("alice"));
        ASSERT_TRUE(term.Remote().KeyPress(VK_RETURN));
        EXPECT_TRUE(host.WaitLog(std::string(c.record) + kUserRecord)) << host.Log();
        EXPECT_TRUE(host.WaitLog("expect ok")) << host.Log();
    }
}

TEST(Term3270Process, TheControlsCommandLineGivesABareFrameOnTheSession) {
    if (!EngineBuilt()) GTEST_SKIP() << "the 3270 engine is not built";
    TnHost host;
    ASSERT_TRUE(host.Start({"3270", "--once"}));
    const std::string config =
        WriteConfig("bare.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                                    "\r\nConnectAtStart=1\r\n");
    tvtest::ProgramProcess term(TV_TERM3270_PROGRAM);
    ASSERT_TRUE(term.Start({"-xOCX32", "-f", config}));
    ASSERT_NE(term.Remote().WaitForMainWindow(), nullptr);
    ASSERT_NE(WindowShowing(term.Remote(), "USERID ===>"), nullptr) << host.Log();
    // No bars: the control gives the window its own.
    for (const auto& w : term.Remote().ListWindows()) EXPECT_NE(w.className, "ToolbarWindow32");
    ASSERT_TRUE(term.Remote().Type("alice"));
    ASSERT_TRUE(term.Remote().KeyPress(VK_RETURN));
    EXPECT_TRUE(host.WaitLog(std::string("record ") + kUserRecord)) << host.Log();
}

TEST(Term3270Process, Model5ShowsTwentySevenRowsOf132) {
    if (!EngineBuilt()) GTEST_SKIP() << "the 3270 engine is not built";
    TnHost host;
    ASSERT_TRUE(host.Start({"3270", "--once"}));
    const std::string config =
        WriteConfig("model5.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                                      "\r\nModel=5\r\nConnectAtStart=1\r\n");
    tvtest::ProgramProcess term(TV_TERM3270_PROGRAM);
    ASSERT_TRUE(term.Start({"-f", config}));
    ASSERT_NE(term.Remote().WaitForMainWindow(), nullptr);
    HWND screen = WindowShowing(term.Remote(), "USERID ===>");
    ASSERT_NE(screen, nullptr) << host.Log();
    EXPECT_TRUE(host.WaitLog("IBM-3278-5")) << host.Log();
    std::istringstream rows(term.Remote().Text(screen));
    int count = 0;
    for (std::string row; std::getline(rows, row); ++count) EXPECT_EQ(row.size(), 132u) << count;
    EXPECT_EQ(count, 27);
}

TEST(Term3270Process, EndsWithStatusZeroWhenTheHostClosesUnderExitOnDisconnect) {
    if (!EngineBuilt()) GTEST_SKIP() << "the 3270 engine is not built";
    const std::string script = tvtest::SandboxDir() + "/close.script";
    tvtest::WriteHostFile(script, "send F5 C3 @2,0 \"BYE\"\nwait 300\nclose\n");
    TnHost host;
    ASSERT_TRUE(host.Start({"3270", script, "--once"}));
    const std::string config = WriteConfig(
        "bye.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                       "\r\nExitOnDisconnect=1\r\nConnectAtStart=1\r\n");
    tvtest::ProgramProcess term(TV_TERM3270_PROGRAM);
    ASSERT_TRUE(term.Start({"-f", config}));
    ASSERT_NE(term.Remote().WaitForMainWindow(), nullptr);
    EXPECT_TRUE(host.WaitLog("closed")) << host.Log();
    EXPECT_EQ(term.WaitExit(), 0);
}

// Alt+F4 while the terminal has the keyboard, as a user closes the window:
// both builds end cleanly (closing frees the engine, whose window took the
// key).
TEST(HostTermProcess, AltF4InTheTerminalEndsTheProgramCleanly) {
    struct Build {
        const char* program;
        const char* engine;
        const char* kind;
        const char* signOn;
    };
    const Build builds[] = {{TV_TERM3270_PROGRAM, TV_TERM3270_ENGINE, "3270", "USERID ===>"},
                            {TV_TERM5250_PROGRAM, TV_TERM5250_ENGINE, "5250", "User  . . ."}};
    for (const Build& b : builds) {
        if (!EngineBuilt(b.engine)) continue;
        TnHost host;
        ASSERT_TRUE(host.Start({b.kind, "--once"}));
        const std::string config = WriteConfig(
            "altf4.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                             "\r\nConnectAtStart=1\r\n");
        tvtest::ProgramProcess term(b.program);
        ASSERT_TRUE(term.Start({"-f", config}));
        ASSERT_NE(term.Remote().WaitForMainWindow(), nullptr);
        ASSERT_NE(WindowShowing(term.Remote(), b.signOn), nullptr) << host.Log();
        ASSERT_TRUE(term.Remote().Key(VK_MENU, true));
        ASSERT_TRUE(term.Remote().Key(VK_F4, true));
        // The press ends the program: the releases may find nobody.
        term.Remote().Key(VK_F4, false);
        term.Remote().Key(VK_MENU, false);
        EXPECT_EQ(term.WaitExit(), 0) << b.program;
    }
}

// The 5250 sign-on's user field starts at row 6, column 53; after "alice"
// the cursor stands at column 58: cursor row and column, AID Enter (F1),
// SBA to the field, "alice" in EBCDIC.
constexpr const char* kUser5250Record = "06 3A F1 11 06 35 81 93 89 83 85";

TEST(Term5250Process, SignOnRowsAndTypedUserReachTheHostInOneRecord) {
    if (!EngineBuilt(TV_TERM5250_ENGINE)) GTEST_SKIP() << "the 5250 engine is not built";
    TnHost host;
    ASSERT_TRUE(host.Start({"5250", "--once"}));
    const std::string config =
        WriteConfig("signon5.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                                       "\r\nDeviceName=TERM5A\r\nConnectAtStart=1\r\n");
    tvtest::ProgramProcess term(TV_TERM5250_PROGRAM);
    ASSERT_TRUE(term.Start({"-f", config}));
    ASSERT_NE(term.Remote().WaitForMainWindow(), nullptr);
    ASSERT_NE(WindowShowing(term.Remote(), "User  . . ."), nullptr) << host.Log();
    EXPECT_EQ(MainTitle(term.Remote()), "term5250 - 127.0.0.1");
    EXPECT_TRUE(host.WaitLog("TERMINAL-TYPE IBM-3179-2")) << host.Log();
    EXPECT_TRUE(host.WaitLog("TERM5A")) << host.Log();
    ASSERT_TRUE(term.Remote().Type("alice"));
    ASSERT_TRUE(term.Remote().KeyPress(VK_RETURN));
    EXPECT_TRUE(host.WaitLog(kUser5250Record)) << host.Log();
    EXPECT_TRUE(host.WaitLog("expect ok")) << host.Log();
}

TEST(Term3270Desktop, AWindowAtTheStoredPlaceTypedIntoWithXdotoolShowsItsOwnPixels) {
    if (!EngineBuilt()) GTEST_SKIP() << "the 3270 engine is not built";
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
        if (tvtest::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
    TnHost host;
    ASSERT_TRUE(host.Start({"3270", "--once"}));
    const std::string config = WriteConfig(
        "desk.cfg", "[Connection]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(host.Port()) +
                        "\r\nConnectAtStart=1\r\n[Window]\r\nX=60\r\nY=40\r\nWidth=800\r\nHeight=560\r\n");
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tvtest::ProgramProcess term(TV_TERM3270_PROGRAM);
    ASSERT_TRUE(term.Start({"-f", config}, x.Display()));
    HWND frame = term.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(WindowShowing(term.Remote(), "USERID ===>"), nullptr) << host.Log();

    const std::string env = "DISPLAY=" + x.Display() + " ";
    const std::string id = tvtest::DesktopWindowOf(x.Display(), term.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    const std::string geometry = tvtest::CommandOutput(env + "xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Position: 60,40"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 800x560"), std::string::npos) << geometry;

    // Without a window manager the keyboard follows the pointer.
    ASSERT_EQ(std::system((env + "xdotool mousemove 400 300").c_str()), 0);
    ASSERT_EQ(std::system((env + "xdotool type --delay 20 alice").c_str()), 0);
    ASSERT_EQ(std::system((env + "xdotool key Return").c_str()), 0);
    EXPECT_TRUE(host.WaitLog(std::string("record ") + kUserRecord)) << host.Log();

    ::usleep(300000);
    ASSERT_TRUE(term.Remote().WaitIdle());
    const std::string dir = tvtest::SandboxDir();
    const std::string own = dir + "/own.png", shot = dir + "/shot.png";
    ASSERT_TRUE(term.Remote().Png(frame, own, false));
    EXPECT_EQ(tvtest::ShotDifference(x.Display(), id, own, shot), 0);
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system(("cp " + shot + " " + std::string(keep) + "/term3270-desktop.png").c_str());
    }
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(term.WaitExit(), 0);
}

}  // namespace
