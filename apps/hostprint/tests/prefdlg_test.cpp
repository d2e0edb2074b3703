// "Printer Session Settings" run modally under the test driver: each case
// acts inside the dialog from a scheduled call and ends it with OK or Cancel.
#include "hostprint.h"
#include "prefdlg.h"
#include "prefrun.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::testing::Driver;
using platform::testing::WindowText;

// Drives the modal dialog and checks what its controls show, what lands in g_settings and whether
// g_session->modified changes. Each Prefs case starts from zeroed settings, a new session and the
// defaults. The lambda given to Run works while PRT_PrefDialog is still running, so it copies what
// it sees into locals that are checked after Run returns. Run gives 1 when OK ended the dialog and
// 0 when Cancel did.
struct Prefs : ::testing::Test {
    Driver drive;

    void SetUp() override {
        g_instance = GetModuleHandleA(nullptr);
        // The wipe has to come before PRT_DefaultConfig, whose values in g_settings it would
        // otherwise erase.
        std::memset(&g_settings, 0, sizeof g_settings);
        ASSERT_NE(PRT_AllocSession(), nullptr);
        PRT_DefaultConfig();
        g_settings.fontKind = 0;
        // Cleared after the defaults are in place, so that a 1 found later was set by the dialog.
        g_session->modified = 0;
        // This global outlives the session; a format set up by an earlier case would change the
        // margins the dialog shows.
        g_pageFormat = PRT_PAGEFORMAT{};
        WriteProfileStringA("intl", "iMeasure", "1");
        platform::user::ClearRecordedMessageBoxes();
    }
    void TearDown() override {
        // The windows go first, while the session still exists.
        drive.DestroyAll();
        PRT_FreeSession();
    }

    int Run(const std::function<void(HWND)>& act) { return hptest::RunPrefDialog(drive, act); }
    // SendMessageA returns only after the click has been handled, so its effects can be read on
    // the next line.
    static void Press(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
    static std::string Text(HWND d, int id) { return WindowText(GetDlgItem(d, id)); }
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : drive.MessageBoxes()) texts.push_back(b.text);
        return texts;
    }
};

TEST(PrefConversions, HexAndMeasures) {
    EXPECT_EQ(PRT_TextToHex("AB"), "4142");
    EXPECT_EQ(PRT_HexToText("4142"), "AB");
    EXPECT_EQ(PRT_HexToText("41G"), "A");   // odd last digit dropped
    EXPECT_EQ(PRT_HexToText("G1"), "\x01");  // a non-digit counts 0
    EXPECT_EQ(PRT_FormatMeasure(12, 0), "1.2");
    // The sign has to survive a whole part of zero: -5 tenths is -0.5.
    EXPECT_EQ(PRT_FormatMeasure(-5, 0), "-0.5");
    // The stored unit is a tenth of an inch: 12 is 1.2 inches, times 25.4 is 30.48 mm, shown as
    // 30.5.
    EXPECT_EQ(PRT_FormatMeasure(12, 1), "30.5");
    EXPECT_EQ(PRT_ReadMeasure("1.2", 0), 12);
    // Going back, 30.5 / 25.4 is 1.2008 inches, which rounds to 12 tenths, so the rounding in the
    // display loses nothing here.
    EXPECT_EQ(PRT_ReadMeasure("30.5", 1), 12);
    EXPECT_EQ(PRT_ReadMeasure("nan", 0), 0);
    // Huge input is held at 1000000 instead of overflowing the integer.
    EXPECT_EQ(PRT_ReadMeasure("1e300", 0), 1000000);
}

TEST_F(Prefs, ValuesBelowTheMinimumsAreRefusedResetAndFocused) {
    // Each typed value is one below its minimum, so a limit that is off by one shows up.
    struct Case {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {{1008, "39", "MPP value must be at least 40."},
                 {1009, "19", "MPL value must be at least 20."},
                 {1026, "4", "Printer Timeout value must be at least 5."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        platform::user::ClearRecordedMessageBoxes();
        // The refused box must go back to the stored value, so the settings are copied before the
        // dialog can touch them.
        const PRT_SETTINGS before = g_settings;
        std::string shownAfter;
        bool focused = false, stillOpen = false;
        Run([&](HWND d) {
            SetDlgItemTextA(d, c.id, c.typed);
            Press(d, IDOK);
            stillOpen = IsWindow(d) != FALSE;
            shownAfter = Text(d, c.id);
            HWND f = GetFocus();
            // The focus may sit on a window inside the control rather than on the control itself;
            // both count.
            focused = f == GetDlgItem(d, c.id) || IsChild(GetDlgItem(d, c.id), f);
            // The refused OK left the dialog open, so Cancel is needed to end the modal loop.
            Press(d, IDCANCEL);
        });
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(focused);
        char stored[16];
        std::snprintf(stored, sizeof stored, "%d",
                      c.id == 1008 ? before.maxPresPos : c.id == 1009 ? before.maxPresLine : before.timeout);
        EXPECT_EQ(shownAfter, stored);
    }
    // The minimum itself is accepted: 40 is stored and the file counts as modified.
    EXPECT_EQ(Run([](HWND d) {
                  SetDlgItemTextA(d, 1008, "40");
                  Press(d, IDOK);
              }),
              1);
    EXPECT_EQ(g_settings.maxPresPos, 40);
    EXPECT_EQ(g_session->modified, 1);
}

// With fontKind 2 the margins live in marginsMeasure as tenths of an inch, whatever unit the
// dialog shows; iMeasure "1" selects inches and "0" millimetres.
TEST_F(Prefs, AllKindMarginsInInchesOrMillimetresReadBackAsTenths) {
    for (const char* measure : {"1", "0"}) {
        SCOPED_TRACE(measure);
        WriteProfileStringA("intl", "iMeasure", measure);
        g_settings.fontKind = 2;
        g_settings.marginsMeasure[0] = 12;
        g_session->modified = 0;
        std::string label, left;
        EXPECT_EQ(Run([&](HWND d) {
                      label = Text(d, 1014);
                      left = Text(d, 1015);
                      Press(d, IDOK);
                  }),
                  1);
        if (measure[0] == '1') {
            EXPECT_EQ(label, "Margins (inches)");
            EXPECT_EQ(left, "1.2");
        } else {
            EXPECT_EQ(label, "Margins (mms)");
            EXPECT_EQ(left, "30.5");
        }
        EXPECT_EQ(g_settings.marginsMeasure[0], 12);
        // OK without an edit must not mark the file modified, even after 12 was shown as 30.5 and
        // read back.
        EXPECT_EQ(g_session->modified, 0);
    }
}

TEST_F(Prefs, SwitchingKindsShowsTheirMarginsAndParts) {
    g_settings.marginsCharsDefault[1] = 3;
    // Index 1 is the margin shown in control 1017: the character kinds show the 3 as it is, while
    // the All kind shows 25 tenths as 2.5.
    g_settings.marginsMeasure[1] = 25;
    std::string dotTop, allTop;
    // Each flag starts as the opposite of what is expected, so a check cannot pass unless the
    // lambda ran.
    bool lpiShownOnDot = false, lpiShownOnAll = true, fontEnabledOnDot = true;
    Run([&](HWND d) {
        dotTop = Text(d, 1017);
        lpiShownOnDot = IsWindowVisible(GetDlgItem(d, 1033)) != FALSE;
        fontEnabledOnDot = IsWindowEnabled(GetDlgItem(d, 1003)) != FALSE;
        Press(d, 1002);
        allTop = Text(d, 1017);
        lpiShownOnAll = IsWindowVisible(GetDlgItem(d, 1033)) != FALSE;
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dotTop, "3");
    EXPECT_EQ(allTop, "2.5");
    EXPECT_TRUE(lpiShownOnDot);
    EXPECT_FALSE(lpiShownOnAll);
    EXPECT_FALSE(fontEnabledOnDot);
}

// Once a print buffer set the page format up (and the host's controls
// moved its margins), the character kinds show the format's margins; the
// All kind keeps its own.
TEST_F(Prefs, TheActiveFormatsMarginsAreShownOnceABufferSetItUp) {
    // Inactive, kinds 0 and 1 show their own stored margins; active, both show the 7 and 9 of the
    // format. Kind 2 shows 3 and 4 tenths either way.
    struct Case {
        int kind;
        bool active;
        const char* left;
        const char* bottom;
    } cases[] = {
        {0, false, "1", "2"}, {1, false, "5", "6"}, {0, true, "7", "9"}, {1, true, "7", "9"}, {2, true, "0.3", "0.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.active ? " active" : " stored"));
        const int32_t dot[4] = {1, 0, 0, 2}, mono[4] = {5, 0, 0, 6}, all[4] = {3, 0, 0, 4};
        std::memcpy(g_settings.marginsCharsDefault, dot, sizeof dot);
        std::memcpy(g_settings.marginsCharsMono, mono, sizeof mono);
        std::memcpy(g_settings.marginsMeasure, all, sizeof all);
        g_settings.fontKind = static_cast<int16_t>(c.kind);
        // Reset on each pass, or an active format from the previous case would leak into a stored
        // one.
        g_pageFormat = PRT_PAGEFORMAT{};
        if (c.active) {
            // The format is set up before 7 and 9 are put in, the order in which a host's change
            // would arrive.
            PRT_CopyPageFormat();
            g_pageFormat.left = 7;  // as an SCS set-horizontal-format left it
            g_pageFormat.bottom = 9;
        }
        std::string left, bottom;
        Run([&](HWND d) {
            left = Text(d, 1015);
            bottom = Text(d, 1018);
            Press(d, IDCANCEL);
        });
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(bottom, c.bottom);
    }
}

// Control 1029 switches between text and hex and rewrites the boxes on each click. The third click
// leaves hex on, so "1B45" is read as the two bytes 0x1B and 0x45, and the header, by then "4142"
// again, is still stored as two bytes.
TEST_F(Prefs, InHexConvertsInPlaceAndStoresBytes) {
    std::memcpy(g_settings.header, "AB", 2);
    g_settings.headerLength = 2;
    std::string hex, back;
    Run([&](HWND d) {
        Press(d, 1029);
        hex = Text(d, 1020);
        Press(d, 1029);
        back = Text(d, 1020);
        Press(d, 1029);
        SetDlgItemTextA(d, 1021, "1B45");
        Press(d, IDOK);
    });
    EXPECT_EQ(hex, "4142");
    EXPECT_EQ(back, "AB");
    EXPECT_EQ(g_settings.inputInHex, 1u);
    EXPECT_EQ(g_settings.headerLength, 2);
    ASSERT_EQ(g_settings.trailerLength, 2);
    EXPECT_EQ(g_settings.trailer[0], 0x1B);
    EXPECT_EQ(g_settings.trailer[1], 0x45);
}

// The limit counts bytes, not typed characters: 32 hex digits make 16 bytes and are refused, 30
// make 15 and are taken, just as 16 and 15 plain characters are.
TEST_F(Prefs, AHeaderLongerThanTheFileKeepsIsRefused) {
    for (int hex : {0, 1}) {
        SCOPED_TRACE(hex);
        // Set before the dialog opens, so that it starts in the mode under test.
        g_settings.inputInHex = static_cast<uint32_t>(hex);
        platform::user::ClearRecordedMessageBoxes();
        bool stillOpen = false;
        Run([&](HWND d) {
            SetDlgItemTextA(d, 1020, hex ? "000102030405060708090A0B0C0D0E0F" : "0123456789ABCDEF");
            Press(d, IDOK);
            stillOpen = IsWindow(d) != FALSE;
            SetDlgItemTextA(d, 1020, hex ? "000102030405060708090A0B0C0D0E" : "0123456789ABCDE");
            // This OK succeeds and ends the dialog, which is why just one message is expected.
            Press(d, IDOK);
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"A header or trailer holds at most 15 bytes."});
        EXPECT_EQ(g_settings.headerLength, 15);
    }
}

TEST_F(Prefs, CancelAfterChangesLeavesEverySettingAsItWas) {
    g_settings.fontKind = 1;
    const PRT_SETTINGS before = g_settings;
    EXPECT_EQ(Run([](HWND d) {
                  Press(d, 1002);
                  Press(d, 1006);
                  Press(d, 1031);
                  Press(d, 1029);
                  Press(d, 1011);
                  SetDlgItemTextA(d, 1008, "100");
                  SetDlgItemTextA(d, 1015, "3.3");
                  Press(d, IDCANCEL);
              }),
              0);
    // Comparing the whole record also catches a change to a setting that no click above was meant
    // to touch.
    EXPECT_EQ(std::memcmp(&before, &g_settings, sizeof before), 0);
    EXPECT_EQ(g_session->modified, 0);
}

TEST_F(Prefs, OkStoresTheChoicesAndMarksTheFileModified) {
    g_settings.fontKind = 0;
    const PRT_SETTINGS before = g_settings;
    Run([](HWND d) {
        // Choosing kind 1 first decides where the margin goes: the -2 typed below lands in
        // marginsCharsMono.
        Press(d, 1001);
        Press(d, 1007);
        Press(d, 1032);
        Press(d, 1012);
        SetDlgItemTextA(d, 1015, "-2");
        Press(d, IDOK);
    });
    EXPECT_EQ(g_settings.fontKind, 1);
    EXPECT_EQ(g_settings.newLine, 3);
    EXPECT_EQ(g_settings.onPrintError, 2);
    // The click on 1012 flips a check box, so the result is compared with the earlier value
    // instead of a fixed one.
    EXPECT_NE(g_settings.sendFfAtEndOfJob, before.sendFfAtEndOfJob);
    EXPECT_EQ(g_settings.marginsCharsMono[0], -2);
    EXPECT_EQ(g_session->modified, 1);
}

}  // namespace
