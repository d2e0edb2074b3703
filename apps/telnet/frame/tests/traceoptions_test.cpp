// The trace window's options: what the user sets in its Options dialog is
// kept beside the configuration file and offered again at the next start.
#include "../resource.h"
#include "framefixture.h"

#include <tvcore32.h>
#include <tvtest/sandbox.h>

#include <string>

namespace {

// Finds the dialog by a control it holds rather than by its title. The callback returns FALSE to
// stop at the first visible match; with no match the result stays null.
HWND OptionsDialog() {
    HWND found = nullptr;
    ::EnumWindows(
        [](HWND hwnd, LPARAM l) {
            if (::IsWindowVisible(hwnd) && ::GetDlgItem(hwnd, IDC_LOGOPT_FILE) != nullptr) {
                *reinterpret_cast<HWND*>(l) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class TraceOptions : public tntest::FrameFixture {
protected:
    // Ends the running frame and starts another on the same configuration file. The idle calls let
    // the old window's pending work finish before the pointer is dropped and StartFrame sets up
    // anew.
    void Restart() {
        if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
        frame = nullptr;
        StartFrame("-F C:\\TRACE.CFG");
    }
};

TEST_F(TraceOptions, OptionsSetInTheTraceWindowAreReadBackAtTheNextStart) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/TRACE.CFG", "[TELNET]\nEmulation=VT100\n");
    ::DeleteFileA("C:\\TRACE.LOG");
    ::DeleteFileA("C:\\Session.out");
    StartFrame("-F C:\\TRACE.CFG");
    drive.AnswerMessageBoxesWith(IDOK);
    bool applied = false;
    // Queued before the command is sent, since the dialog has to be answered while the command is
    // still running.
    drive.Later(50, [&] {
        HWND dialog = OptionsDialog();
        ASSERT_NE(dialog, nullptr);
        applied = true;
        ::CheckDlgButton(dialog, IDC_LOGOPT_FILE, BST_CHECKED);
        ::SendMessageA(dialog, WM_COMMAND, IDC_LOGOPT_FILE, 0);
        ::SetDlgItemTextA(dialog, IDC_LOGOPT_NAME, "C:\\Session.out");
        ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, IDM_LOG_START, 0);
    drive.Idle();
    ASSERT_TRUE(applied) << "no Options dialog";
    TNSESSION* session = TN_GetSession();
    ASSERT_NE(session->traceWindow, nullptr);
    ::DestroyWindow(session->traceWindow);
    drive.Idle();

    // Kept at once, beside the configuration file, and there after the end.
    Restart();
    // The options file takes its name from the configuration file: TRACE.CFG gives TRACE.LOG. It
    // was deleted at the top of the test, so its contents come from this run.
    const std::string kept = tvtest::ReadHostFile(tvtest::DriveC() + "/TRACE.LOG");
    EXPECT_NE(kept.find("C:\\Session.out"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Log to File=1"), std::string::npos) << kept;

    // Starts as false, so a dialog that does not appear at the second start fails the test just as
    // an unchecked box does.
    bool toFile = false;
    drive.Later(50, [&] {
        HWND dialog = OptionsDialog();
        ASSERT_NE(dialog, nullptr);
        toFile = ::IsDlgButtonChecked(dialog, IDC_LOGOPT_FILE) == BST_CHECKED;
        ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    frame->SendMessage(WM_COMMAND, IDM_LOG_START, 0);
    drive.Idle();
    EXPECT_TRUE(toFile);
}

}  // namespace
