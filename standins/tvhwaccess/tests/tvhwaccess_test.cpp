#include "tvhwaccess.h"
#include "tvhwsim.h"

#include <gtest/gtest.h>

namespace {

TEST(HwAccess, ParamsDefaultThenKeptInTheStateFile) {
    tvhwsim::Reset();
    TVHW_PARAMS p{};
    ASSERT_EQ(VavaZizavGetParams(&p), 0);
    EXPECT_EQ(p.ioPort, TVHW_DEFAULT_PORT);
    EXPECT_EQ(p.memAddress, TVHW_DEFAULT_MEMORY);
    EXPECT_EQ(p.param3, 0u);
    const TVHW_PARAMS set{0x310, 0xD0000, 7};
    ASSERT_EQ(VavaZizavSetParams(&set), 0);
    EXPECT_EQ(GetPrivateProfileIntA("Adapter", "IoPort", 0, "TVHWACCESS.INI"), 0x310u);
    tvhwsim::Reset();  // reads the file again
    ASSERT_EQ(VavaZizavGetParams(&p), 0);
    EXPECT_EQ(p.ioPort, 0x310u);
    EXPECT_EQ(p.memAddress, 0xD0000u);
    EXPECT_EQ(p.param3, 7u);
    EXPECT_EQ(VavaZizavGetParams(nullptr), 1);
    EXPECT_EQ(VavaZizavSetParams(nullptr), 1);
    EXPECT_EQ(VavaZizavInstall(), 0);
    EXPECT_EQ(VavaZizavUnInstall(), 0);
}

TEST(HwAccess, TheAdapterAnswersOnlyAtItsPortAndAddress) {
    tvhwsim::Reset();
    void* w = nullptr;
    TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
    ASSERT_EQ(VavaZizavMapMemory(&here, &w), 0);
    ASSERT_NE(w, nullptr);
    VavaZizavOutput(TVHW_DEFAULT_PORT + 7, 0xCE);
    EXPECT_EQ(VavaZizavInput(TVHW_DEFAULT_PORT + 7), 0xCE);
    EXPECT_EQ(VavaZizavInput(0x300 + 7), 0xFF);
    TVHW_MAPREQ elsewhere{TVHW_DEFAULT_PORT, 0xD0000};
    ASSERT_EQ(VavaZizavMapMemory(&elsewhere, &w), 0);
    EXPECT_EQ(VavaZizavInput(TVHW_DEFAULT_PORT + 7), 0xFF);
    VavaZizavUnMapMemory();
    EXPECT_FALSE(tvhwsim::Mapped());
    EXPECT_EQ(VavaZizavMapMemory(nullptr, &w), 1);
}

TEST(HwAccess, OneEventAtATimeEachAfterTheLastAcknowledgement) {
    tvhwsim::Reset();
    void* w = nullptr;
    TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
    ASSERT_EQ(VavaZizavMapMemory(&here, &w), 0);
    auto* win = static_cast<std::uint8_t*>(w);
    const DWORD base = TVHW_DEFAULT_PORT;
    VavaZizavOutput(base, 0xFF);
    VavaZizavOutput(base + 4, 0x83);  // run after reset: link up
    tvhwsim::QueueLtStatus(2, 0xF6);
    EXPECT_EQ(VavaZizavInput(base) & 1, 1);
    EXPECT_EQ(win[0x44], 2);
    EXPECT_EQ(win[0x46], 16);
    VavaZizavOutput(base, 1);
    EXPECT_EQ(VavaZizavInput(base) & 1, 0) << "the next waits for the acknowledgement";
    win[0x02] = 4;
    win[0x01] = 1;
    VavaZizavOutput(base + 4, 0x93);
    EXPECT_EQ(win[0x01], 0);
    EXPECT_EQ(VavaZizavInput(base) & 1, 1);
    EXPECT_EQ(win[0x44], 6);
    EXPECT_EQ(win[0x46], 0xF6);
    VavaZizavUnMapMemory();
}

}  // namespace
