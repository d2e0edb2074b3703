// Tests of one binary run in one process when it is run whole: what one test
// leaves in the message-box floor must not reach the next. The first test
// leaves its answers and records behind on purpose; the second, run after it,
// starts clean.
#include <platform/internal/user_internal.h>
#include <platform/user.h>

#include <gtest/gtest.h>

TEST(TestReset, ALeftPolicyAndRecordAreHere) {
    platform::user::SetMessageBoxPolicy([](const platform::user::MessageBoxRecord&) { return IDNO; });
    EXPECT_EQ(MessageBoxA(nullptr, "left behind", "Left", MB_YESNO | MB_ICONQUESTION), IDNO);
    WinHelpA(nullptr, "LEFT.HLP", HELP_CONTENTS, 0);
    EXPECT_EQ(platform::user::RecordedMessageBoxes().size(), 1u);
}

TEST(TestReset, AreGoneInTheNextTest) {
    EXPECT_TRUE(platform::user::RecordedMessageBoxes().empty());
    EXPECT_TRUE(platform::user::RecordedBeeps().empty());
    EXPECT_TRUE(platform::user::RecordedHelpRequests().empty());
    EXPECT_EQ(MessageBoxA(nullptr, "fresh", "Fresh", MB_YESNO), IDYES) << "the default button answers";
}
