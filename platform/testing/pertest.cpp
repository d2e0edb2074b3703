#include "pertest.h"

#include <platform/internal/user_internal.h>

#include <gtest/gtest.h>

namespace tvtest {
namespace {

// The headless window floor keeps its message-box answers and records (and
// the beeps and help requests beside them) for the whole process.
class ResetListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        platform::user::SetMessageBoxPolicy(nullptr);
        platform::user::SetMessageBoxWindows(platform::user::MessageBoxWindows::Auto);
        platform::user::ClearRecordedMessageBoxes();
        platform::user::SetKeyboardLayout(platform::user::KeyboardLayout::Us);
    }
};

}  // namespace

void ResetStateBeforeEachTest() { testing::UnitTest::GetInstance()->listeners().Append(new ResetListener); }

}  // namespace tvtest
