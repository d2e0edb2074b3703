#include <platform/win32.h>
#include <platform/testing/driver.h>

#include <gtest/gtest.h>

TEST(Windows, Placeholder) { EXPECT_TRUE(GetDesktopWindow() != nullptr); }
