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

// The same from the keyboard: Ctrl+C or Ctrl+Insert copies, Ctrl+V or
// Shift+Insert pastes.
TEST_F(EngineTest, CopyAndPasteFromTheKeyboard) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; }));
    struct Case {
        UINT copyModifier, copyKey, pasteModifier, pasteKey;
        const char* pasted;
    };
    const Case cases[] = {{VK_CONTROL, 'C', VK_CONTROL, 'V', "bob"}, {VK_CONTROL, VK_INSERT, VK_SHIFT, VK_INSERT, "eve"}};
    for (const Case& c : cases) {
        RECT r{1, 2, 11, 2};
        display->SetSelection(&r);
        drive.KeyWith(c.copyModifier, c.copyKey);
        ASSERT_TRUE(OpenClipboard(window->GetSafeHwnd()));
        HANDLE mem = GetClipboardData(CF_TEXT);
        ASSERT_NE(mem, nullptr) << c.pasted;
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(mem)), "USERID ===>\r\n");
        GlobalUnlock(mem);
        EmptyClipboard();
        HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
        std::memcpy(GlobalLock(text), c.pasted, 4);
        GlobalUnlock(text);
        SetClipboardData(CF_TEXT, text);
        CloseClipboard();
        drive.Key(VK_HOME);
        drive.Key(VK_END);  // Erase EOF
        drive.KeyWith(c.pasteModifier, c.pasteKey);
        EXPECT_EQ(Rows()[2].substr(13, 4), std::string(c.pasted) + " ");
    }
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

// The painted window: text where the rows have it, the operator line below
// them, nothing drawn in an empty row.
TEST_F(EngineTest, PaintsRowsAndTheOperatorLine) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; }));
    ::UpdateWindow(window->GetSafeHwnd());
    drive.Idle();
    const platform::Surface shot = platform::testing::CapturePixels(window->GetSafeHwnd());
    ASSERT_GT(shot.width, 0);
    // Which pixel rows have anything drawn on the black background.
    std::vector<bool> lit(static_cast<size_t>(shot.height), false);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if ((shot.pixels[static_cast<size_t>(y * shot.stride + x)] & 0xFFFFFF) != 0) lit[static_cast<size_t>(y)] = true;
    int first = 0;
    while (first < shot.height && !lit[static_cast<size_t>(first)]) ++first;
    int last = shot.height - 1;
    while (last > 0 && !lit[static_cast<size_t>(last)]) --last;
    // The longest empty band: the rows between the sign-on fields and the
    // operator line.
    int band = 0, run = 0, bandEnd = 0;
    for (int y = first; y <= last; ++y) {
        run = lit[static_cast<size_t>(y)] ? 0 : run + 1;
        if (run > band) {
            band = run;
            bandEnd = y;
        }
    }
    EXPECT_LT(first, 20);           // the title row
    EXPECT_GT(band, 150);           // the empty rows
    EXPECT_GT(last, bandEnd);       // the operator line below them
    EXPECT_GT(last, 24 * 12);
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

// A host that disconnects from inside the connected event: the engine is
// then inside its Telnet client, which must outlive the call.
class DisconnectingSink : public RecordingSink {
public:
    void ConnectionStateChanged(int state) override {
        RecordingSink::ConnectionStateChanged(state);
        if (state == hosteng::kStateConnected && display != nullptr) display->DisconnectHost(FALSE);
    }
    hosteng::DisplayInterface* display = nullptr;
};

TEST_F(EngineTest, HostMayDisconnectFromInsideAnEvent) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    DisconnectingSink inside;
    inside.display = display;
    display->SetEventSink(&inside);
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return inside.Has("state 4"); }));
    const std::vector<std::string> want{"state 2", "state 1", "state 3", "state 4"};
    EXPECT_EQ(inside.events, want);
    display->SetEventSink(nullptr);
}

}  // namespace
}  // namespace hosttest
