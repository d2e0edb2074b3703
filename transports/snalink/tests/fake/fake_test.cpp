// The SNA layer's coax timer over a recording data link (built as
// TVDFTLINK.DLL beside this test, so the SNA layer binds it), under the
// simulated clock.
#include "../caller.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class FakeCoax : public ::testing::Test {
protected:
    void SetUp() override {
        tvsnacoresim::Reset();
        ASSERT_TRUE(c_.Load());
        const snatest::Bytes cfg = snatest::Config(0);
        ASSERT_EQ(c_.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window)), 0, 0, 0,
                          cfg.data()),
                  1);
        ASSERT_EQ(c_.Call(SNA_START_LINK, 0), 1);
        Bind();
        Codes();
    }
    // The recording link the SNA layer loaded (again after each stop).
    void Bind() {
        HMODULE link = GetModuleHandleA("TVDFTLINK.DLL");
        ASSERT_NE(link, nullptr);
        take_ = reinterpret_cast<int (*)(int*, int)>(GetProcAddress(link, "FakeTakeCodes"));
        ASSERT_NE(take_, nullptr) << "the recording link was bound";
        auto dl = reinterpret_cast<WORD (*)(DWORD, DWORD, void*, DWORD)>(GetProcAddress(link, "DLEntry"));
        void* block = nullptr;
        dl(26117, 0, &block, 0);
        sb_ = static_cast<unsigned char*>(block);
    }
    void TearDown() override { c_.Unload(); }

    std::vector<int> Codes() {
        int buf[4096];
        const int n = take_(buf, 4096);
        return std::vector<int>(buf, buf + std::min(n, 4096));
    }
    int Count(int code) {
        auto v = Codes();
        return static_cast<int>(std::count(v.begin(), v.end(), code));
    }

    platform::testing::Driver drive_;
    snatest::Caller c_;
    int (*take_)(int*, int) = nullptr;
    unsigned char* sb_ = nullptr;
};

TEST_F(FakeCoax, TheStartIssuesItsCommandsInOrder) {
    // A fresh configure and start, recorded from the beginning.
    c_.Call(SNA_RESET, 0);
    const snatest::Bytes cfg = snatest::Config(0);
    ASSERT_EQ(c_.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window)), 0, 0, 0,
                      cfg.data()),
              1);
    Bind();
    Codes();
    ASSERT_EQ(c_.Call(SNA_START_LINK, 0), 1);
    EXPECT_EQ(Codes(), (std::vector<int>{26117, 26128, 26129, 26131, 26182, 26144}));
}

TEST_F(FakeCoax, KeepAliveEveryEighteenthTickUnlessByteNineIsOne) {
    drive_.Advance(55 * 36);
    EXPECT_EQ(Count(26149), 2);
    sb_[9] = 1;
    drive_.Advance(55 * 36);
    EXPECT_EQ(Count(26149), 0);
    sb_[9] = 0;
    // Status bit 7 with bytes 10 and 11 clear: 26179 on every tick.
    sb_[0] |= 0x80;
    drive_.Advance(55 * 3);
    EXPECT_EQ(Count(26179), 3);
    sb_[10] = 1;
    drive_.Advance(55 * 36);
    auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 26179), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 26149), 0) << "byte 10 set: no keep-alive either";
}

}  // namespace
