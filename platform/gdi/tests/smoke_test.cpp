/*
 * Checks that the library links and supplies a stock brush.
 */
#include <platform/win32.h>
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr); }
