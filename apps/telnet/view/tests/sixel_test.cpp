// Sixel drawing into bands: the introducer (omitted parameters are 0), a
// repeat, band moves, passes of one band drawn into one strip, colour
// registers, clamped counts, strips a newer one covers, scrolling.
#include "sixel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Colours are 0xRRGGBB. Ink is what data draws with when it selects no register; paper is what an
// undrawn pixel reads as.
constexpr std::uint32_t kInk = 0xFFFFFF, kPaper = 0x000000;

struct Sixel : ::testing::Test {
    // Strips and registers carry over from one Draw to the next within a test.
    SIXELIMAGE image;
    void SetUp() override { SIXEL_BeginImage(&image, 0, 0, 80, 24); }
    int Draw(const std::string& data) { return SIXEL_DrawData(&image, data, kInk, kPaper); }
};

TEST_F(Sixel, TheIntroducerReadsOmittedParametersAsZero) {
    struct Case {
        const char* text;
        int accepted, aspect, background;
    };
    // The first parameter picks the aspect: omitted or 0 gives 2, 2 gives 5, 7 gives 1. The second
    // gives background 1 only for 1; 0, 2 or nothing gives 0, and 3 is refused, as is a letter. A
    // third parameter is accepted. The zeros in refused rows are never compared.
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
    // A data character less 0x3F is six bits, lowest bit on top: "~" is 63, a full column, and "@"
    // is 1. "!10" repeats the next character ten times. The middle band draws nothing and still
    // counts as a strip, hence three.
    ASSERT_EQ(Draw("!10~--@"), 1);
    ASSERT_EQ(image.strips.size(), 3u);
    const SIXELSTRIP& block = image.strips[0];
    EXPECT_EQ(block.width, 10);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(block.Pixel(9, row), kInk);
        // Column 10 is just past the strip's width of 10; reading there gives paper.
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
    // Sixel hues start at blue: 0 is blue, 120 red and 240 green, not the usual circle that starts
    // at red.
    EXPECT_EQ(SIXEL_HlsToRgb(120, 50, 100), 0xFF0000u);
    EXPECT_EQ(SIXEL_HlsToRgb(240, 50, 100), 0x00FF00u);
    EXPECT_EQ(SIXEL_HlsToRgb(0, 50, 100), 0x0000FFu);
    // Register 1 starts as the VT340's blue.
    EXPECT_EQ(image.registers[1], 0x3333CCu);
}

TEST_F(Sixel, CountsAndColumnsStopAtTheSpaceWidth) {
    ASSERT_EQ(Draw("!99999~"), 1);
    EXPECT_EQ(image.strips.back().width, SIXEL_SPACE_WIDTH);
    // The leading "-" opens a new band, so back() is now this strip and not the one above. The
    // raster attributes and the register number 999 must not make the call fail.
    ASSERT_EQ(Draw("-" + std::string(900, '~') + "\"1;1;10;10#999;2;1;1;1~"), 1);
    EXPECT_EQ(image.strips.back().width, SIXEL_SPACE_WIDTH);
}

TEST_F(Sixel, AnImageRedrawnInOnePlaceKeepsOneStripAndScrollingDropsIt) {
    for (int i = 0; i < 5; ++i) {
        // Beginning an image moves the drawing position but keeps the strips already there. Each
        // new strip covers the old one at the same place and replaces it, so five rounds leave
        // one.
        SIXEL_BeginImage(&image, 0, 0, 80, 24);
        ASSERT_EQ(Draw("~~~~"), 1);
    }
    EXPECT_EQ(image.strips.size(), 1u);
    SIXEL_BeginImage(&image, 0, 1, 80, 24);
    ASSERT_EQ(Draw("~~"), 1);
    ASSERT_EQ(image.strips.size(), 2u);
    // Row 1 starts 20 units down. Scrolling by one row therefore takes the second strip from 20 to
    // 0, and the first, only six units high at 0, leaves the top and is dropped.
    EXPECT_EQ(image.strips[1].y, 20);
    SIXEL_ScrollImages(&image, 1, 24);
    ASSERT_EQ(image.strips.size(), 1u);
    EXPECT_EQ(image.strips[0].y, 0);
}

// A program's whole output, or "" when it could not run.
std::string RunProgram(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    // A failing exit status discards even the output already read, so callers need only test for
    // "".
    return ::pclose(p) == 0 ? out : std::string();
}

// A 16-colour picture made into sixel by a converter, its data drawn as the
// parser hands it over: the strips hold the picture pixel for pixel.
TEST_F(Sixel, ConvertedPicturesAreDrawnPixelForPixel) {
    // A writable array, since mkdtemp puts the real name over the X characters.
    char folder[] = "/tmp/sixel-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string png = std::string(folder) + "/picture.png";
    // The 18 rows make three bands. Red ends at row 8 and green starts at row 9, inside the middle
    // band, so that strip has to hold several colours. The "ok" is printed only if convert
    // succeeded.
    if (RunProgram("convert -size 40x18 xc:black -fill red -draw 'rectangle 0,0 19,8' -fill '#00ff00' "
            "-draw 'rectangle 20,9 39,17' -fill blue -draw 'rectangle 5,10 9,15' " + png + " && echo ok") != "ok\n")
        GTEST_SKIP() << "ImageMagick is not installed";
    // The reference is raw bytes, three per pixel, row by row.
    const std::string rgb = RunProgram("convert " + png + " -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), 40u * 18 * 3);
    struct Converter {
        const char* name;
        std::string command;
    };
    const Converter converters[] = {{"img2sixel", "img2sixel -d none " + png + " 2>/dev/null"},
                                    {"ImageMagick", "convert " + png + " -colors 16 +dither sixel:- 2>/dev/null"}};
    for (const Converter& c : converters) {
        const std::string out = RunProgram(c.command);
        if (out.empty()) {
            ADD_FAILURE() << c.name << " did not run (tools/setup installs libsixel-bin and imagemagick)";
            continue;
        }
        // The stream is ESC P, parameters, "q", data, ESC backslash. For "\x1bP0;1q" the "q" is at
        // 5 and the substring from 2 of length 3 is "0;1".
        const size_t q = out.find('q'), end = out.find("\x1b\\");
        ASSERT_NE(q, std::string::npos) << c.name;
        ASSERT_NE(end, std::string::npos) << c.name;
        const size_t dcs = out.find("\x1bP");
        SIXELIMAGE picture;
        SIXEL_BeginImage(&picture, 0, 0, 80, 24);
        ASSERT_EQ(SIXEL_ParseParameters(&picture, out.substr(dcs + 2, q - dcs - 2).c_str()), 1) << c.name;
        ASSERT_EQ(SIXEL_DrawData(&picture, out.substr(q + 1, end - q - 1), kInk, kPaper), 1) << c.name;
        ASSERT_GE(picture.strips.size(), 3u) << c.name;
        int wrong = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 40; ++x) {
                // Row 13 is in strip 2, which starts at 12, at its row 1.
                const SIXELSTRIP& s = picture.strips[static_cast<size_t>(y / 6)];
                ASSERT_EQ(s.y, y / 6 * 6);
                const std::uint32_t got = s.Pixel(x, y % 6);
                const auto* want = reinterpret_cast<const unsigned char*>(rgb.data() + (y * 40 + x) * 3);
                // One percent is about 2.55 levels, so a difference of up to 8 allows roughly
                // three percent per channel.
                const int channels[3] = {static_cast<int>(got >> 16 & 0xFF), static_cast<int>(got >> 8 & 0xFF),
                                         static_cast<int>(got & 0xFF)};
                // Converters give colours in percent: within rounding.
                for (int k = 0; k < 3; ++k) wrong += std::abs(channels[k] - want[k]) > 8 ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
    RunProgram(std::string("rm -rf ") + folder);
}

}  // namespace
