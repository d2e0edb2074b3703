// The engine in a frame of its host: its buttons on the host's tool bar,
// the host's commands carried out by its emulation window.
#include "enginefixture.h"

#include <uikit/custmenu.h>
#include <uikit/docktoolbar.h>

namespace hosttest {
using EngineTest = EngineTestOf<hosteng::DataBlock3270>;
namespace {

class HostFrame : public CFrameWnd {
public:
    void PostNcDestroy() override {}
};

TEST_F(EngineTest, AttachFramePutsConnectAndDisconnectOnTheToolBar) {
    drive.AnswerMessageBoxesWith(IDOK);
    HostFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 400)));
    CTVCustDockToolBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    CCustMenu menu;
    OpenEngine();
    if (HasFatalFailure()) return;
    display->AttachFrame(&frame, &bar, nullptr, &menu);
    std::vector<int> ids;
    const int n = static_cast<int>(bar.SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        bar.SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
        ids.push_back(b.idCommand);
    }
    EXPECT_EQ(ids, (std::vector<int>{static_cast<int>(hosteng::kCommandConnect),
                                     static_cast<int>(hosteng::kCommandDisconnect)}));

    // The host routes its commands to the emulation window: Connect connects.
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    std::strcpy(Block()->connection.hostName, "127.0.0.1");
    Block()->connection.port = static_cast<uint16_t>(host.Port());
    EXPECT_TRUE(window->OnCmdMsg(hosteng::kCommandConnect, CN_COMMAND, nullptr, nullptr));
    ASSERT_TRUE(Pump([&] { return sink.Has("state 1"); }));
    EXPECT_TRUE(window->OnCmdMsg(hosteng::kCommandDisconnect, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(sink.Has("state 4"));
    EXPECT_FALSE(window->OnCmdMsg(12345, CN_COMMAND, nullptr, nullptr));
    bar.DestroyWindow();
    frame.DestroyWindow();
    // What an idle turn of a program's loop frees.
    CMenu::DeleteTempMap();
    CWnd::DeleteTempMap();
}

}  // namespace
}  // namespace hosttest
