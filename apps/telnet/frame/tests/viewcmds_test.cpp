// The settings commands' handling of what their dialogs return: buffer
// sizes below their least and the history's erase question.
#include "../viewcmds.h"
#include "framefixture.h"

#include <gtest/gtest.h>

namespace {

class SettingsCommands : public tntest::FrameFixture {
protected:
    void SetUp() override { StartFrame(""); }
    // Puts known sizes in place before a case: setting 52 takes the first and setting 53 the
    // second, so a later read shows whether the command wrote them.
    static void Sizes(DWORD tx, DWORD rx) {
        PORTING_SetSetting(52, &tx);
        PORTING_SetSetting(53, &rx);
    }
};

TEST_F(SettingsCommands, BufferSizesBelowTheirLeastBecomeTheDefaultsOrStayOnCancel) {
    drive.AnswerMessageBoxesWith(IDOK);
    Sizes(1000, 3000);
    // Both sizes are below their least, so there are two questions, and OK to each puts in the
    // defaults 512 and 2048 instead of 100 and 100.
    EXPECT_TRUE(MAINFRM_StoreBufferSizes(frame->m_hWnd, 100, 100, PREFERIO_TestOption(TNOPT_SUPNVT) != 0));
    EXPECT_EQ(PORTING_GetInt(52), 512u);
    EXPECT_EQ(PORTING_GetInt(53), 2048u);
    EXPECT_EQ(drive.MessageBoxes().size(), 2u);

    drive.AnswerMessageBoxesWith(IDCANCEL);
    Sizes(1000, 3000);
    // Only the second size is too small here. Cancelling its question also keeps the acceptable
    // 600 from being stored.
    EXPECT_FALSE(MAINFRM_StoreBufferSizes(frame->m_hWnd, 600, 100, false));
    EXPECT_EQ(PORTING_GetInt(52), 1000u) << "a cancelled question stores nothing";
    EXPECT_EQ(PORTING_GetInt(53), 3000u);

    // Valid sizes with the NVT choice unchanged are still written.
    PREFERIO_ClearOption(TNOPT_SUPNVT);
    EXPECT_TRUE(MAINFRM_StoreBufferSizes(frame->m_hWnd, 700, 2500, false));
    EXPECT_EQ(PORTING_GetInt(52), 700u);
    EXPECT_EQ(PORTING_GetInt(53), 2500u);
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_SUPNVT));
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    // The sizes are the same as before and only the NVT choice differs, which is enough to set the
    // option and mark the settings as modified.
    EXPECT_TRUE(MAINFRM_StoreBufferSizes(frame->m_hWnd, 700, 2500, true));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_SUPNVT));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
}

// The call takes the old line count and folder, a replacement folder, and then the new count and
// folder. It answers true only in the case where something changed and the question was answered
// with OK.
TEST_F(SettingsCommands, HistoryIsErasedOnlyWhenItsValuesChangeAndTheQuestionIsAnswered) {
    drive.AnswerMessageBoxesWith(IDOK);
    EXPECT_FALSE(MAINFRM_StoreHistorySettings(frame->m_hWnd, 100, "C:\\hist", "", 100, "C:\\hist"));
    EXPECT_FALSE(MAINFRM_StoreHistorySettings(frame->m_hWnd, 100, "C:\\gone", "C:\\tmp", 100, "C:\\tmp"))
        << "the folder put in place of a missing one is no change";
    EXPECT_TRUE(drive.MessageBoxes().empty());
    drive.AnswerMessageBoxesWith(IDCANCEL);
    // Going from 100 to 200 lines is a change, so one question appears; Cancel makes the answer
    // false.
    EXPECT_FALSE(MAINFRM_StoreHistorySettings(frame->m_hWnd, 100, "C:\\hist", "", 200, "C:\\hist"));
    EXPECT_EQ(drive.MessageBoxes().size(), 1u);
    drive.AnswerMessageBoxesWith(IDOK);
    EXPECT_TRUE(MAINFRM_StoreHistorySettings(frame->m_hWnd, 100, "C:\\hist", "", 200, "C:\\new"));
    EXPECT_EQ(PORTING_GetInt(31), 200u);
    EXPECT_STREQ(PORTING_SettingText(32), "C:\\new");
}

}  // namespace
