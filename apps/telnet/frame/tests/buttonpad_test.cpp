// The button-pad bar: the family of pad settings an emulation loads, the
// bar's height by the pad's show flag, and the configurator's OK.
#include "../buttonpad.h"
#include "../mainfrm.h"
#include "../resource.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "framefixture.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvkeypad.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The stored pad sections of ANSI-BBS are "ANSI-": the cut is five characters.
TEST(PadFamily, EmulationNamesCutToTheirFamily) {
    // Letter case is kept (vt100 gives vt), names without digits can stand whole (VT, ANSI), and
    // TTY has an empty family.
    const struct {
        const char* emulation;
        const char* family;
    } cases[] = {{"VT320", "VT"},   {"vt100", "vt"},     {"VT", "VT"},          {"TVI955", "TVI"},
                 {"WYSE60", "WYSE"}, {"ANSI-BBS", "ANSI-"}, {"ANSI", "ANSI"}, {"TTY", ""}};
    for (const auto& c : cases) {
        // The buffer starts as "?" so that the empty result for TTY shows the function really
        // wrote it.
        char family[80] = "?";
        MAINFRM_PadFamily(c.emulation, family, sizeof family);
        EXPECT_STREQ(family, c.family) << c.emulation;
    }
}

// Starts a frame from a settings file that each test composes, then reads the pad's flag and the
// bar's height.
class PadFrame : public tntest::FrameFixture {
protected:
    // A failed assertion here leaves only Start; the calling test's body carries on.
    void Start(const std::string& config) {
        tvtest::WriteHostFile(tvtest::DriveC() + "/PAD.CFG", config);
        StartFrame("-F C:\\PAD.CFG");
        ASSERT_NE(MAINFRM_ButtonPadBar(), nullptr);
    }
    int BarHeight() const {
        CRect rc;
        MAINFRM_ButtonPadBar()->GetWindowRect(&rc);
        // A hidden window keeps its rectangle, so it is counted as 0 to mean that it takes no
        // room.
        return MAINFRM_ButtonPadBar()->IsWindowVisible() ? rc.Height() : 0;
    }
    // The three sections hang together: K1 names the entry Hello, which the index section maps to
    // its text. Pad("VT", 1) writes [RowCol_VT] with ShowButtonPad=1.
    static std::string Pad(const char* family, int shown) {
        return std::string("[RowCol_") + family + "]\r\nNumColumns=4\r\nShowButtonPad=" + std::to_string(shown) +
               "\r\n[IndxName_" + family + "]\r\nHello=hello\r\n[KeyName_" + family + "]\r\nK1=Hello\r\n";
    }
    static HWND PadWindow() { return TN_GetSession()->buttonPad; }
};

TEST_F(PadFrame, AShownVtPadTakesItsHeightForVt320) {
    // The two families carry opposite show flags, so the flag read back tells which one was
    // loaded.
    Start("[TELNET]\r\nEmulation=VT320\r\n" + Pad("VT", 1) + Pad("WYSE", 0));
    ASSERT_NE(PadWindow(), nullptr);
    EXPECT_EQ(::BPButtonPadIsFlag(PadWindow(), 2), 1) << "the VT family was loaded";
    EXPECT_GT(BarHeight(), 0);
    CRect client, bar, terminal;
    frame->GetClientRect(&client);
    MAINFRM_ButtonPadBar()->GetWindowRect(&bar);
    // Window rectangles are in screen coordinates; both are moved into the frame's client area
    // before their edges are compared.
    frame->ScreenToClient(&bar);
    frame->m_wndSplit.GetWindowRect(&terminal);
    frame->ScreenToClient(&terminal);
    EXPECT_EQ(bar.Width(), client.Width());
    EXPECT_LE(terminal.bottom, bar.top) << "the terminal leaves the pad its room";
}

TEST_F(PadFrame, Wyse60LoadsTheWyseFamilyWhoseShowFlagOffGivesNoRoom) {
    // The pad sections are the same as in the VT320 test, so only the emulation name can account
    // for the different flag.
    Start("[TELNET]\r\nEmulation=WYSE60\r\n" + Pad("VT", 1) + Pad("WYSE", 0));
    ASSERT_NE(PadWindow(), nullptr);
    EXPECT_EQ(::BPButtonPadIsFlag(PadWindow(), 2), 0) << "the WYSE family was loaded";
    EXPECT_EQ(BarHeight(), 0);
    EXPECT_EQ(MAINFRM_ButtonPadBar()->m_nHeight, 0);
}

TEST_F(PadFrame, ConfiguratorOkShowsThePadResizesTheBarAndMarksTheSettings) {
    Start("[TELNET]\r\nEmulation=VT320\r\n" + Pad("VT", 0));
    EXPECT_EQ(BarHeight(), 0);
    // The mark is cleared first, so finding it set at the end proves that the configurator's OK
    // set it.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    // The configurator's own dialog: its show box on, then OK.
    drive.Later(20, [] {
        // This runs from inside the dialog's own message loop, while the SendMessage below is
        // still waiting, so it has to be scheduled before the command is sent.
        HWND dialog = ::GetActiveWindow();
        ASSERT_NE(dialog, nullptr);
        HWND show = nullptr;
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The show box is found by its caption rather than its id; if several captions hold
            // "Show", the last one wins.
            if (platform::testing::WindowText(child).find("Show") != std::string::npos) show = child;
        }
        ASSERT_NE(show, nullptr) << platform::testing::DumpWindowTree(dialog);
        ::SendMessageA(show, BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(show), BN_CLICKED), reinterpret_cast<LPARAM>(show));
        ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, IDM_BUTTON_PAD, 0);
    drive.Idle();
    EXPECT_EQ(::BPButtonPadIsFlag(PadWindow(), 2), 1);
    EXPECT_GT(BarHeight(), 0);
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
}

}  // namespace
