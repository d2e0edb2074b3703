// The telnet program's menu bar on a private Xvfb without a window manager,
// clicked with xdotool as a user clicks it: every click counts.
#include "desktopsession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// Whether a menu's popup shows.
bool MenuOpen(platform::testing::RemoteProgram& remote) {
    for (const auto& w : remote.ListWindows())
        if (w.className == "#32768" && w.visible) return true;
    return false;
}

// Clicks on the bar's first item in every way a user clicks: alone, in a
// quick pair (the second press is a double click, in the open menu and on
// the bar just after it closed) and pressed for a moment (the release comes
// after the popup went, which lost it and with it the next click).
TEST(TelnetDesktopMenuBar, EveryClickOnABarItemOpensOrClosesItsMenu) {
    const std::string missing = tntest::DesktopSessionMissing({"Xvfb", "xdotool"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    tntest::DesktopSession desk;
    ASSERT_TRUE(desk.StartHost());
    ASSERT_TRUE(desk.StartProgram());
    auto& remote = desk.Remote();
    // The bar is the row just above the frame's client area, where the
    // frame's children start.
    RECT frame{};
    int clientTop = INT_MAX;
    for (const auto& w : remote.ListWindows()) {
        if (w.hwnd == desk.Frame()) frame = w.rect;
        if (w.parent == desk.Frame() && w.visible) clientTop = std::min<int>(clientTop, w.rect.top);
    }
    ASSERT_LT(clientTop, INT_MAX);
    const std::string at = std::to_string(frame.left + 20) + " " + std::to_string(clientTop - 9);
    ASSERT_EQ(desk.X("xdotool mousemove " + at), 0);
    ::usleep(300000);

    struct Way {
        const char* what;
        const char* xdotool;
        bool open;
    };
    static const Way kWays[] = {
        {"a click opens", "click 1", true},
        {"a click closes", "click 1", false},
        {"a quick pair opens and closes", "click 1 sleep 0.15 click 1", false},
        {"a click just after opens", "click 1", true},
        {"a press held a moment closes", "mousedown 1 sleep 0.015 mouseup 1", false},
        {"the next click opens", "click 1", true},
        {"a press held a moment closes", "mousedown 1 sleep 0.015 mouseup 1", false},
        {"the next click opens", "click 1", true},
        {"a press held a moment closes", "mousedown 1 sleep 0.015 mouseup 1", false},
        {"the next click opens", "click 1", true},
        {"a quick pair closes and opens", "click 1 sleep 0.15 click 1", true},
        {"a click closes", "click 1", false},
    };
    int step = 0;
    for (const Way& way : kWays) {
        ++step;
        ASSERT_EQ(desk.X(std::string("xdotool ") + way.xdotool), 0);
        ::usleep(600000);
        bool open = MenuOpen(remote);
        for (int i = 0; i < 30 && open != way.open; ++i) {
            ::usleep(100000);
            open = MenuOpen(remote);
        }
        ASSERT_EQ(open, way.open) << "step " << step << ": " << way.what;
    }
    desk.Line("alice");
    EXPECT_TRUE(remote.WaitForText(desk.Frame(), "Password:")) << "typing reaches the host after the menus";
}

}  // namespace
