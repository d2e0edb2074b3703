// The sign-on screen of tools/tnhost: read, typed into, sent back.
#include "enginefixture.h"

namespace hosttest {
using EngineTest = EngineTestOf<hosteng::DataBlock3270>;
}

namespace hosttest {
namespace {

// "alice" typed into the USERID field at row 2, column 13, then Enter.
constexpr char kAliceRecord[] = "7D C2 F2 11 C2 6D 81 93 89 83 85";

// Covers the whole round trip: negotiate, show the prompt, take typed keys, send the field and
// show the host's reply.
TEST_F(EngineTest, SignOnOverTn3270eWithDeviceName) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; })) << Screen();
    EXPECT_EQ(Rows().size(), 24u);
    EXPECT_EQ(Rows()[2].substr(1, 11), "USERID ===>");
    ASSERT_TRUE(Pump([&] { return !display->IsSessionReady() || sink.Has("state 1"); }));
    drive.Type("alice");
    drive.Key(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return host.LogHas("expect ok"); })) << host.LogPath();
    EXPECT_EQ(host.LogAfter("DEVICE-TYPE "), "IBM-3278-2-E CONNECT LU1");
    // In TN3270E a five-byte header goes before the record. The plain TN3270 test below expects
    // none.
    EXPECT_EQ(host.LogAfter("header "), "00 00 00 00 00");
    // After the Enter code 7D comes the cursor, C2 F2: 2 * 64 + 50 = 178, which is row 2, column
    // 18, just past the name. 11 C2 6D gives the field's start: 2 * 64 + 45 = 173, row 2, column
    // 13. The last five bytes are "alice" in EBCDIC.
    EXPECT_EQ(host.LogAfter("record "), kAliceRecord);
    // The host's answer unlocks the keyboard and shows its text.
    ASSERT_TRUE(Pump([&] { return Screen().find("WELCOME") != std::string::npos; }));
    const std::vector<std::string> want{"state 2", "state 1"};
    ASSERT_GE(sink.events.size(), 2u);
    // Just the first two events are compared, so later ones do not matter here.
    EXPECT_EQ(std::vector<std::string>(sink.events.begin(), sink.events.begin() + 2), want);
}

// Forty is the number of the TN3270E Telnet option. Without it the device name travels as a
// terminal type, with neither the -E ending nor an LU name.
TEST_F(EngineTest, SignOnOverPlainTn3270WhenFortyIsRefused) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), false);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; })) << Screen();
    drive.Type("alice");
    drive.Key(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return host.LogHas("expect ok"); })) << host.LogPath();
    EXPECT_TRUE(host.LogHas("TN3270E refused"));
    EXPECT_EQ(host.LogAfter("TERMINAL-TYPE "), "IBM-3278-2");
    EXPECT_EQ(host.LogAfter("header "), "");
    EXPECT_EQ(host.LogAfter("record "), kAliceRecord);
}

// Model 5 has 27 rows of 132 columns as its alternate size, against the default 24 by 80.
TEST_F(EngineTest, ModelFiveShowsItsAlternateSize) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), true, 5);
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; })) << Screen();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[0].size(), 132u);
    EXPECT_EQ(host.LogAfter("DEVICE-TYPE "), "IBM-3278-5-E CONNECT LU1");
}

// Whether the window shows a pixel for which `is` holds (red, green, blue).
template <class Is>
bool Shows(HWND hwnd, Is is) {
    const platform::Surface shot = platform::testing::CapturePixels(hwnd);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // The stride counts pixels, not bytes, and rows start at its multiples, whatever the
            // width. A pixel of 0x00C8FF splits into red 0, green 200 and blue 255, the rule's
            // colour looked for below.
            const uint32_t p = shot.pixels[static_cast<size_t>(y) * shot.stride + x];
            if (is(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)))
                return true;
        }
    }
    return false;
}

// The whole screen stays in the window, also a small one: a red Z in the
// last place of a 27 x 132 screen and the operator line's rule are drawn.
TEST_F(EngineTest, TheScreenAndItsOperatorLineFitTheWindow) {
    // 7E erases and switches to the alternate size, the address is the last place counted from
    // zero, and 28 42 F2 makes the character after it red.
    ASSERT_TRUE(host.Start(TNHOST, "3270", "send 7E C3 @26,131 28 42 F2 \"Z\"\n"));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), true, 5);
    ASSERT_TRUE(Pump([&] { return Rows().size() == 27u && Rows()[26].back() == 'Z'; })) << Screen();
    HWND w = window->GetSafeHwnd();
    // At 600 pixels, 132 columns get about 4.5 pixels each, and 330 pixels must hold 27 rows and
    // the operator line, so the text has to shrink with the window.
    for (const SIZE size : {SIZE{800, 600}, SIZE{600, 330}}) {
        ::SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        ::InvalidateRect(w, nullptr, FALSE);
        // InvalidateRect just marks the window as needing paint; the painting must run before the
        // pixels are captured.
        drive.Idle();
        // The Z in red (small text is smoothed into the black), the rule in its own colour.
        EXPECT_TRUE(Shows(w, [](int r, int g, int b) { return r >= 96 && g * 2 < r && b * 2 < r; }))
            << size.cx << " x " << size.cy;
        EXPECT_TRUE(Shows(w, [](int r, int g, int b) { return r == 0 && g == 200 && b == 255; }))
            << size.cx << " x " << size.cy;
    }
}

TEST_F(EngineTest, HostClosingDisconnectsAndExitOnDisconnectQuits) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", "send F5 C3 \"BYE\"\nclose\n"));
    OpenEngine();
    if (HasFatalFailure()) return;
    // The block exists once the engine is open, and the option is set before connecting because
    // the host closes right after its screen.
    Block()->connection.exitOnDisconnect = 1;
    Connect(host.Port(), true);
    ASSERT_TRUE(Pump([&] { return sink.Has("state 4"); }));
    const std::vector<std::string> want{"state 2", "state 1", "state 3", "state 4"};
    // The full list is compared, so a repeated event or a second connection would fail the test.
    EXPECT_EQ(sink.events, want);
    // The quit is waited for separately, as it need not have arrived when state 4 is reported.
    ASSERT_TRUE(Pump([&] { return drive.QuitSeen(); }));
    EXPECT_EQ(drive.QuitCode(), 0);
}

// No Connect call here: the host and port in the command line alone must start the session, and
// the host name must end up in the data block.
TEST_F(EngineTest, CommandLineHostConnectsAtStart) {
    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    const std::string line = "127.0.0.1 " + std::to_string(host.Port());
    OpenEngine(line.c_str());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; })) << Screen();
    EXPECT_STREQ(Block()->connection.hostName, "127.0.0.1");
    EXPECT_EQ(Block()->configurationLoaded, 1);
}

}  // namespace
}  // namespace hosttest
