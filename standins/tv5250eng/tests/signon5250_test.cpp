// The 5250 engine on tools/tnhost's TN5250 sign-on screen.
#include "enginefixture.h"

namespace hosttest {
namespace {

using Engine5250Test = EngineTestOf<hosteng::DataBlock5250>;

TEST_F(Engine5250Test, SignOnNegotiatesDeviceAndSendsTheField) {
    ASSERT_TRUE(host.Start(TNHOST, "5250", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    Connect(host.Port(), false, 2, "QPADEV01");
    ASSERT_TRUE(Pump([&] { return Screen().find("User  . . .") != std::string::npos; })) << Screen();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].substr(35, 7), "Sign On");
    EXPECT_EQ(rows[5].substr(17, 5), "User ");
    EXPECT_EQ(host.LogAfter("TERMINAL-TYPE "), "IBM-3179-2");
    EXPECT_EQ(host.LogAfter("NEW-ENVIRON "), "DEVNAME QPADEV01");
    // The empty User field is drawn (underlined) in the input colour.
    ::UpdateWindow(window->GetSafeHwnd());
    drive.Idle();
    const platform::Surface shot = platform::testing::CapturePixels(window->GetSafeHwnd());
    int input = 0;
    for (const uint32_t p : shot.pixels) input += (p & 0xFFFFFF) == 0x00FFFF;
    EXPECT_GT(input, 40);
    drive.Type("alice");
    drive.Key(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return host.LogHas("expect ok"); })) << host.LogPath();
    // Header (length 21, GDS, put/get), cursor row 6 column 58, AID Enter,
    // SBA to the field at row 6 column 53 and the field's text, one record.
    EXPECT_EQ(host.LogAfter("record "), "00 15 12 A0 00 00 04 00 00 03 06 3A F1 11 06 35 81 93 89 83 85");
    ASSERT_TRUE(Pump([&] { return Screen().find("WELCOME") != std::string::npos; }));
    EXPECT_TRUE(sink.Has("state 1"));
}

TEST_F(Engine5250Test, ModelessDialogSlotAnswersNone) {
    OpenEngine();
    if (HasFatalFailure()) return;
    EXPECT_EQ(display->ModelessDialog5250(), nullptr);
    EXPECT_EQ(Block()->configurationLoaded, 1);
}

}  // namespace
}  // namespace hosttest
