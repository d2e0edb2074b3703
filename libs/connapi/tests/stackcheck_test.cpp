// The library's load runs the stack-window check: with no stack window the
// common library is loaded by its file name and the load goes on.
#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

TEST(ConnapiStackCheck, TheLoadBringsInTheCommonLibraryWhenTheStackWindowIsMissing) {
    ASSERT_EQ(FindWindowA("ZarnClass", nullptr), nullptr);
    ASSERT_NE(GetModuleHandleA("TVCONNAPI.DLL"), nullptr);
    EXPECT_NE(GetModuleHandleA("TVCORE32.DLL"), nullptr);
    WNDCLASSA task{};
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA("TVCONNAPI.DLL"), "TarvicConnectionTaskClass", &task))
        << "the attach went on to register the task class";
}

}  // namespace
