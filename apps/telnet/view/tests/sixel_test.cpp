// Sixel drawing into bands: the introducer (omitted parameters are 0), a
// repeat, band moves, passes of one band drawn into one strip, colour
// registers, clamped counts, strips a newer one covers, scrolling.
#include "sixel.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kInk = 0xFFFFFF, kPaper = 0x000000;

struct Sixel : ::testing::Test {
    SIXELIMAGE image;
    void SetUp() override { SIXEL_BeginImage(&image, 0, 0, 80, 24); }
    int Draw(const std::string& data) { return SIXEL_DrawData(&image, data, kInk, kPaper); }
};

TEST_F(Sixel, TheIntroducerReadsOmittedParametersAsZero) {
    struct Case {
        const char* text;
        int accepted, aspect, background;
    };
    const Case cases[] = {{"0;1", 1, 2, 1}, {"", 1, 2, 0}, {"0", 1, 2, 0}, {"2;0", 1, 5, 0},
                          {"7;2;0", 1, 1, 0}, {"0;3", 0, 0, 0}, {"a", 0, 0, 0}};
    for (const Case& c : cases) {
        SIXELIMAGE fresh;
        EXPECT_EQ(SIXEL_ParseParameters(&fresh, c.text), c.accepted) << c.text;
        if (!c.accepted) continue;
        EXPECT_EQ(fresh.aspect, c.aspect) << c.text;
        EXPECT_EQ(fresh.background, c.background) << c.text;
    }
}

TEST_F(Sixel, ARepeatDrawsABlockAndBandsMoveSixUnitsEach) {
    ASSERT_EQ(Draw("!10~--@"), 1);
    ASSERT_EQ(image.strips.size(), 3u);
    const SIXELSTRIP& block = image.strips[0];
    EXPECT_EQ(block.width, 10);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(block.Pixel(9, row), kInk);
        EXPECT_EQ(block.Pixel(10, row), kPaper);
    }
    // "--" moved the last band 12 units down; "@" is its top pixel only.
    EXPECT_EQ(image.strips[2].y, 12);
    EXPECT_EQ(image.strips[2].Pixel(0, 0), kInk);
    EXPECT_EQ(image.strips[2].Pixel(0, 1), kPaper);
}

TEST_F(Sixel, PassesOfABandGoIntoOneStripInTheirColours) {
    ASSERT_EQ(Draw("#3;2;100;0;0~~~~$#4;1;120;50;100??@@"), 1);
    ASSERT_EQ(image.strips.size(), 1u);
    const SIXELSTRIP& s = image.strips[0];
    EXPECT_EQ(s.Pixel(0, 5), 0xFF0000u);
    // The second pass left the first's columns and rows alone where it drew nothing.
    EXPECT_EQ(s.Pixel(2, 1), 0xFF0000u);
    EXPECT_EQ(s.Pixel(2, 0), SIXEL_HlsToRgb(120, 50, 100));
    EXPECT_EQ(SIXEL_HlsToRgb(120, 50, 100), 0xFF0000u);
    EXPECT_EQ(SIXEL_HlsToRgb(240, 50, 100), 0x00FF00u);
    EXPECT_EQ(SIXEL_HlsToRgb(0, 50, 100), 0x0000FFu);
    // Register 1 starts as the VT340's blue.
    EXPECT_EQ(image.registers[1], 0x3333CCu);
}

TEST_F(Sixel, CountsAndColumnsStopAtTheSpaceWidth) {
    ASSERT_EQ(Draw("!99999~"), 1);
    EXPECT_EQ(image.strips.back().width, SIXEL_SPACE_WIDTH);
    ASSERT_EQ(Draw("-" + std::string(900, '~') + "\"1;1;10;10#999;2;1;1;1~"), 1);
    EXPECT_EQ(image.strips.back().width, SIXEL_SPACE_WIDTH);
}

TEST_F(Sixel, AnImageRedrawnInOnePlaceKeepsOneStripAndScrollingDropsIt) {
    for (int i = 0; i < 5; ++i) {
        SIXEL_BeginImage(&image, 0, 0, 80, 24);
        ASSERT_EQ(Draw("~~~~"), 1);
    }
    EXPECT_EQ(image.strips.size(), 1u);
    SIXEL_BeginImage(&image, 0, 1, 80, 24);
    ASSERT_EQ(Draw("~~"), 1);
    ASSERT_EQ(image.strips.size(), 2u);
    EXPECT_EQ(image.strips[1].y, 20);
    SIXEL_ScrollImages(&image, 1, 24);
    ASSERT_EQ(image.strips.size(), 1u);
    EXPECT_EQ(image.strips[0].y, 0);
}

}  // namespace
