// The demonstration program as a process of its own: a second start
// restores what the first left in the configuration file beside the
// program (placement, font, hosts), headless and as a real X window.
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr UINT ID_VIEW_LOG = 32775;
constexpr UINT ID_VIEW_LARGER_FONT = 32776;

// The program is copied into a folder of drive C, so that its own folder,
// where it looks for its configuration file, is the sandbox's.
std::string InstallProgram() {
    const std::string dir = tvtest::DriveC() + "/DEMO";
    std::system(("mkdir -p '" + dir + "' && cp '" FOUNDDEMO_PROGRAM "' '" + dir + "/founddemo'").c_str());
    return dir;
}

struct Shown {
    RECT frame{};
    std::string title;
    std::string state;
};

// The frame's place and title, and the text of its settings pane.
Shown Look(platform::testing::RemoteProgram& remote, HWND frame) {
    Shown shown;
    for (const auto& w : remote.ListWindows()) {
        if (w.hwnd == frame) {
            shown.frame = w.rect;
            shown.title = w.title;
        }
        if (w.parent == frame && w.className == "Static") shown.state = w.title;
    }
    return shown;
}

std::string RectText(const RECT& r) {
    std::ostringstream out;
    out << r.left << "," << r.top << " " << (r.right - r.left) << "x" << (r.bottom - r.top);
    return out.str();
}

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(FoundDemo, ASecondStartRestoresPlacementFontAndHosts) {
    const std::string dir = InstallProgram();
    tvtest::WriteHostFile(dir + "/founddemo.CFG", "[General]\nWindowPlacement=0,1,-1,-1,-1,-1,50,40,650,740\n");
    {
        tvtest::ProgramProcess demo(dir + "/founddemo");
        ASSERT_TRUE(demo.Start({"alpha", "beta"}));
        HWND frame = demo.Remote().WaitForMainWindow();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(demo.Remote().WaitIdle());
        Shown first = Look(demo.Remote(), frame);
        EXPECT_EQ(RectText(first.frame), "50,40 600x700");
        EXPECT_EQ(first.title, "founddemo - founddemo.CFG");
        EXPECT_EQ(first.state, "Font Arial -11; Text 00000000, 00ffffff; Hosts beta, alpha");
        // A larger font, and the log, which makes room for itself.
        ::PostMessageA(frame, WM_COMMAND, ID_VIEW_LARGER_FONT, 0);
        ::PostMessageA(frame, WM_COMMAND, ID_VIEW_LOG, 0);
        ASSERT_TRUE(demo.Remote().WaitIdle());
        EXPECT_EQ(RectText(Look(demo.Remote(), frame).frame), "50,40 600x568");
        ::PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(demo.WaitExit(), 0);
    }
    const std::string file = tvtest::ReadHostFile(dir + "/founddemo.CFG");
    EXPECT_NE(file.find("WindowPlacement=0,1,"), std::string::npos) << file;
    EXPECT_NE(file.find("Recent:Number=2"), std::string::npos) << file;
    EXPECT_NE(file.find("Font=Arial, 34, 0, 0, 0, 0, 0, 0, 0, 400, 0, 0, 0, -13"), std::string::npos) << file;
    // The file beside the program is named by its full path: no namesake in
    // the Windows folder was read or written.
    struct stat st;
    EXPECT_NE(::stat((tvtest::DriveC() + "/WINDOWS/founddemo.CFG").c_str(), &st), 0);

    tvtest::ProgramProcess again(dir + "/founddemo");
    ASSERT_TRUE(again.Start({"gamma"}));
    HWND frame = again.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(again.Remote().WaitIdle());
    Shown second = Look(again.Remote(), frame);
    EXPECT_EQ(RectText(second.frame), "50,40 600x568");
    EXPECT_EQ(second.state, "Font Arial -13; Text 00000000, 00ffffff; Hosts gamma, beta, alpha");
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(again.WaitExit(), 0);
}

TEST(FoundDemo, OnTheDesktopTheXWindowHasTheStoredGeometry) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const std::string dir = InstallProgram();
    tvtest::WriteHostFile(dir + "/founddemo.CFG", "[General]\nWindowPlacement=0,1,-1,-1,-1,-1,60,50,700,530\n");
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tvtest::ProgramProcess demo(dir + "/founddemo");
    ASSERT_TRUE(demo.Start({}, x.Display()));
    HWND frame = demo.Remote().WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(demo.Remote().WaitIdle());
    const std::string env = "DISPLAY=" + x.Display() + " ";
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        std::istringstream ids(tvtest::CommandOutput(env + "xdotool search --onlyvisible --pid " + std::to_string(demo.Pid())));
        ids >> id;
        if (id.empty()) ::usleep(50000);
    }
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    const std::string geometry = tvtest::CommandOutput(env + "xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Position: 60,50"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    if (const char* keep = std::getenv("TV_SCREENSHOT_DIR")) {
        std::system((env + "import -window " + id + " " + std::string(keep) + "/founddemo-desktop.png").c_str());
    }
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(demo.WaitExit(), 0);
}

}  // namespace
