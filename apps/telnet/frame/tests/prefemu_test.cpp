// Terminal Preferences on the program's live emulator: the frame in this
// process, its emulator switched and its modes set by the dialog.
#include "../mainfrm.h"
#include "../menuedit.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "dialogtest.h"
#include "dlgres.h"
#include "prefdlg.h"
#include "prefemu.h"
#include "telnetprocess.h"

#include <memory>

namespace {

// Runs the real program in the test process on a settings file that selects VT320, then drives the
// Terminal Preferences dialog against its running emulator. Each test gets a fresh app and frame,
// and teardown takes the window down before the app's last idle pass. The test clears two emulator
// modes, picks new values in the dialog and its nested Keys dialog, and checks both the emulator
// and the stored settings.
class LivePreferencesTest : public tntest::DialogTest {
protected:
    std::unique_ptr<CTnApp> app;
    CMainFrame* frame = nullptr;
    std::string commandLine;

    void SetUp() override {
        MAINFRM_ResetSessionCalls();
        tntest::UseSandboxInstallFolder();
        tvtest::WriteHostFile(tvtest::DriveC() + "/LIVE.CFG", "[TELNET]\nEmulation=VT320\n");
        commandLine = "-F C:\\LIVE.CFG";
        app = std::make_unique<CTnApp>();
        // m_lpCmdLine points into the commandLine member's own buffer, so that string must stay
        // unchanged while the app uses it.
        app->m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(app->InitInstance());
        drive.Idle();
        frame = MAINFRM_GetFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed or skipped SetUp, when frame may still be null.
        if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
    }
};

TEST_F(LivePreferencesTest, OkSwitchesTheEmulatorAndSetsItsModes) {
    if (!PREFEMU_Exists()) GTEST_SKIP() << "no emulator before a connection";
    // Both modes start clear, so finding them set at the end shows that the dialog set them.
    PREFEMU_SetModes(PREFEMU_AUTOWRAP | PREFEMU_KEYPAD, false);
    const int r = WithDialog("Terminal Preferences", [&](HWND dlg) {
        EXPECT_EQ(Selected(dlg, IDC_PRF_EMULATION), "VT320");
        EXPECT_FALSE(DLG_IsChecked(dlg, IDC_PRF_WRAP));  // the emulator's mode, not the option bits
        SelectCombo(dlg, IDC_PRF_EMULATION, "ANSI-BBS");
        DLG_Check(dlg, IDC_PRF_WRAP, true);
        // Keys: the application keypad and normal cursor keys.
        drive.Later(10, [&] {
            HWND keys = ::FindWindowA(nullptr, "Keys");
            ASSERT_NE(keys, nullptr);
            EXPECT_TRUE(DLG_IsChecked(keys, IDC_KEY_NUMERIC));  // the emulator's keypad mode is clear
            Press(keys, IDC_KEY_APPKEYPAD);
            Press(keys, IDC_KEY_NORMAL);
            Press(keys, IDOK);
        });
        Press(dlg, IDC_PRF_KEYS);
        Press(dlg, IDOK);
    }, [&] { return PREFER_DoTerminalPreferences(frame->m_hWnd); });
    EXPECT_NE(r, 0);
    ASSERT_TRUE(PREFEMU_Exists());
    EXPECT_EQ(PORTING_GetInt(TNSET_EMULATION), static_cast<DWORD>(EMU_ANSIBBS));
    EXPECT_TRUE(PREFEMU_Modes() & PREFEMU_AUTOWRAP);
    EXPECT_EQ(PREFEMU_Rows(), 25);
    EXPECT_TRUE(PREFEMU_Modes() & PREFEMU_KEYPAD);
    EXPECT_FALSE(PREFEMU_Modes() & PREFEMU_CURSORKEYS);
    // The two settings run opposite ways: the application keypad is stored as 0, normal cursor
    // keys as 1.
    EXPECT_EQ(PORTING_GetInt(TNSET_KEYPADMODE), 0u);
    EXPECT_EQ(PORTING_GetInt(TNSET_CURSORMODE), 1u);
}

}  // namespace
