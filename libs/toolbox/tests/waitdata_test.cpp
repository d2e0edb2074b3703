// Wait-for-text matchers.
#include "tvtoolbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WaitData : public ::testing::Test {
protected:
    void TearDown() override {
        // Objects come from a limited set of handles that outlasts a test, so each test gives back
        // what it created.
        for (WORD h : handles_) TVWaitDataDestroy(h);
    }
    WORD Create() {
        WORD h = TVWaitDataCreate();
        // Valid handles are 1 to 49; 50 is the answer when none is free and must not be kept for
        // destruction.
        if (h < 50) handles_.push_back(h);
        return h;
    }
    // Passes the size explicitly, so zero bytes inside the data are sent as well.
    static int Send(WORD h, const std::string& data) {
        return TVWaitDataSend(h, data.data(), static_cast<int>(data.size()));
    }
    std::vector<WORD> handles_;
};

struct MatchCase {
    std::vector<std::string> targets;
    std::vector<std::string> blocks;
    std::vector<int> checks;  // the check after each block
};

TEST_F(WaitData, MatchCases) {
    // A check gives the index of the matched target or -1. Progress carries over from block to
    // block, so "lo" and "gin:" together match, while "x" after "pa" discards the partial match.
    // In "words" the target "or" is complete one character before "word", yet "word" is reported
    // because it was added first.
    const MatchCase cases[] = {
        {{"login:"}, {"lo", "gin:"}, {-1, 0}},
        {{"aab"}, {"aaab"}, {-1}},           // no rescan after the partial "aa" fails
        {{"aab"}, {"aab"}, {0}},
        {{"aab"}, {"aa", "ab"}, {-1, -1}},
        {{"word", "or"}, {"words"}, {0}},    // the first added wins
        {{"xyz", "or"}, {"words"}, {1}},
        {{"pass"}, {"pa", "x", "pass"}, {-1, -1, 0}},
        {{"$ "}, {"login ok\r\n$ "}, {0}},
        {{"a"}, {"", "b"}, {-1, -1}},
    };
    for (const MatchCase& c : cases) {
        WORD h = Create();
        for (const std::string& t : c.targets) ASSERT_EQ(TVWaitDataAddLine(h, t.c_str(), 0), 0);
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(Send(h, c.blocks[i]), 0);
            EXPECT_EQ(TVWaitDataCheckText(h), c.checks[i]) << c.targets[0] << " block " << i;
        }
    }
}

TEST_F(WaitData, MatchedObjectIgnoresDataUntilChecked) {
    WORD h = Create();
    TVWaitDataAddLine(h, "ok", 0);
    TVWaitDataAddLine(h, "more", 0);
    Send(h, "ok");
    Send(h, "more");  // ignored: the object has matched
    EXPECT_EQ(TVWaitDataCheckText(h), 0);
    // The check that reports a match also resets the object, so a second check finds nothing and
    // new data counts again.
    EXPECT_EQ(TVWaitDataCheckText(h), -1);
    Send(h, "ok");
    EXPECT_EQ(TVWaitDataCheckText(h), 0);
}

TEST_F(WaitData, LengthGivenAndEmbeddedZeros) {
    WORD h = Create();
    // A length of 0 elsewhere means text up to its terminator; the explicit 4 keeps the zero byte
    // as part of the target.
    EXPECT_EQ(TVWaitDataAddLine(h, "ab\0c", 4), 0);
    Send(h, std::string("xab\0c", 5));
    EXPECT_EQ(TVWaitDataCheckText(h), 0);
    // A target may contain a zero byte but not begin with one, even when a length is given.
    EXPECT_EQ(TVWaitDataAddLine(h, "\0bc", 3), TVWAIT_BAD_TEXT);
    EXPECT_EQ(TVWaitDataAddLine(h, "", 0), TVWAIT_BAD_TEXT);
    EXPECT_EQ(TVWaitDataAddLine(h, nullptr, 5), TVWAIT_BAD_TEXT);
}

TEST_F(WaitData, TwentyTargetsAndNoMore) {
    WORD h = Create();
    // The semicolon keeps "t1;" from matching inside "t19;", so the result can only be the last
    // target.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(TVWaitDataAddLine(h, ("t" + std::to_string(i) + ";").c_str(), 0), 0);
    EXPECT_EQ(TVWaitDataAddLine(h, "extra", 0), TVWAIT_BAD_TEXT);
    Send(h, "extra t19;");
    EXPECT_EQ(TVWaitDataCheckText(h), 19);
}

TEST_F(WaitData, BadHandles) {
    WORD h = Create();
    TVWaitDataDestroy(h);
    // Forgets the destroyed handle so that TearDown does not destroy it again.
    handles_.clear();
    // Covers values outside 1 to 49 as well as h, which is in range but no longer in use.
    for (WORD bad : {WORD(0), WORD(50), WORD(51), WORD(0xFFFF), h}) {
        EXPECT_EQ(TVWaitDataAddLine(bad, "x", 0), TVWAIT_BAD_HANDLE) << bad;
        EXPECT_EQ(TVWaitDataSend(bad, "x", 1), TVWAIT_BAD_HANDLE) << bad;
        EXPECT_EQ(TVWaitDataCheckText(bad), TVWAIT_BAD_HANDLE) << bad;
        EXPECT_EQ(TVWaitDataDestroy(bad), TVWAIT_BAD_HANDLE) << bad;
    }
}

TEST_F(WaitData, FortyNineObjectsThenFifty) {
    for (int i = 1; i <= 49; ++i) EXPECT_EQ(Create(), i);
    EXPECT_EQ(Create(), 50);
    EXPECT_EQ(TVWaitDataAddLine(50, "x", 0), TVWAIT_BAD_HANDLE);
    TVWaitDataDestroy(7);
    // Handles were given out in order from 1, so handle 7 sits at index 6. Its freed place is the
    // only one, and the next creation must return it.
    handles_.erase(handles_.begin() + 6);
    EXPECT_EQ(Create(), 7);
}

}  // namespace
