// Reconnecting by itself, and the clipboard.
#include "enginefixture.h"

namespace hosttest {
using EngineTest = EngineTestOf<hosteng::DataBlock3270>;
namespace {

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(EngineTest, AutoReconnectComesBackAfterTheHostCloses) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", "send F5 C3 \"ONCE\"\nclose\n"));
    OpenEngine();
    if (HasFatalFailure()) return;
    Block()->connection.autoReconnect = 1;
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return sink.Has("state 4"); }));
    // The reconnect waits on a timer; the simulated clock moves it on.
    ASSERT_TRUE(Pump([&] {
        drive.Advance(500);
        return Count(host.Log(), "connection from") >= 2;
    }));
    // A disconnect asked for by the user stays a disconnect.
    ASSERT_TRUE(Pump([&] { return display->IsSessionReady() && Screen().find("ONCE") != std::string::npos; }));
    display->DisconnectHost(FALSE);
    const int connections = Count(host.Log(), "connection from");
    drive.Advance(5000);
    drive.Idle();
    EXPECT_EQ(Count(host.Log(), "connection from"), connections);
}

TEST_F(EngineTest, CopyAndPasteAsText) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; }));
    RECT r{1, 2, 11, 2};
    display->SetSelection(&r);
    ASSERT_TRUE(display->CopySelection());
    ASSERT_TRUE(OpenClipboard(window->GetSafeHwnd()));
    HANDLE mem = GetClipboardData(CF_TEXT);
    ASSERT_NE(mem, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(mem)), "USERID ===>\r\n");
    GlobalUnlock(mem);
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "alice", 6);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    ASSERT_TRUE(display->PasteClipboard());
    drive.Key(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return host.LogHas("expect ok"); }));
    EXPECT_EQ(host.LogAfter("record "), "7D C2 F2 11 C2 6D 81 93 89 83 85");
}

}  // namespace
}  // namespace hosttest
