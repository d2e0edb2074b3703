#include <tvcore32.h>

#include <gtest/gtest.h>

TEST(CoreStartup, ReportsTheNtFamily) { EXPECT_EQ(TVGetOS(), 1); }
