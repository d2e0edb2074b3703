// File > Exit with changed settings: the save question decides whether the
// program ends.
#include "../resource.h"
#include "framefixture.h"

#include <gtest/gtest.h>

namespace {

// The configuration has to be on disk before StartFrame, because the command line names it with
// -F.
class ExitWithChanges : public tntest::FrameFixture {
protected:
    void SetUp() override {
        cfg = tvtest::DriveC() + "/ASK.CFG";
        tvtest::WriteHostFile(cfg, "[TELNET]\r\nEmulation=VT100\r\nAskSave=Yes\r\n");
        StartFrame("-F C:\\ASK.CFG");
    }
    std::string cfg;
};

TEST_F(ExitWithChanges, CancellingTheSaveQuestionKeepsTheProgramAndWritesNothing) {
    // The handle is copied out because IsWindow can still be asked about it after the exit
    // command, whatever became of the frame object.
    HWND window = frame->m_hWnd;
    ::SendMessageA(window, WM_COMMAND, IDM_STATUS_BAR, 0);  // a changed setting
    ASSERT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    // Read after the setting has changed but before the exit, so the comparison at the end shows
    // what the exit command alone wrote.
    const std::string before = tvtest::ReadHostFile(cfg);
    drive.AnswerMessageBoxesWith(IDCANCEL);
    ::SendMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    drive.Idle();
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Save changes to file:\nC:\\ASK.CFG");
    EXPECT_TRUE(::IsWindow(window)) << "cancel ended the program";
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED)) << "the changes are still to be saved";
    EXPECT_EQ(tvtest::ReadHostFile(cfg), before);
}

}  // namespace
