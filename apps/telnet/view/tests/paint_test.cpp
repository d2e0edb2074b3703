// What a VT100 stream looks like in the view's pixels: each cell's
// background is its attribute's colour and its ink the glyph of its face.
#include "view_fixture.h"

#include "tncolors.h"

#include <cstring>

namespace viewtest {
namespace {

class PaintTest : public ViewFixture {};

TEST_F(PaintTest, TextShowsInTheNormalColoursCellByCell) {
    Open();
    Feed("Hello\r\n");
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetNormalColors(&fg, &bg);
    EXPECT_EQ(CellBackground(View(), 0, 0), bg);
    // Every letter leaves ink; the cells after the text stay blank.
    for (int c = 0; c < 5; ++c) EXPECT_NE(CellInk(View(), c, 0).find('#'), std::string::npos) << c;
    EXPECT_EQ(CellInk(View(), 6, 0).find('#'), std::string::npos);
}

// A proportional face (a user's choice, or a face the system picked) still
// puts each character in its own cell: narrow letters do not pull the rest
// of the row to the left.
TEST_F(PaintTest, AProportionalFaceStillDrawsEachCharacterInItsCell) {
    Open();
    LOGFONTA lf{};
    lf.lfHeight = CH();
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    HFONT proportional = CreateFontIndirectA(&lf);
    ASSERT_NE(proportional, nullptr);
    const HFONT plain = g_tnFont.mainPlain;
    g_tnFont.mainPlain = proportional;
    Feed("iiiiiiiiiiW|");
    for (int c = 0; c < 12; ++c) EXPECT_NE(CellInk(View(), c, 0).find('#'), std::string::npos) << c;
    EXPECT_EQ(CellInk(View(), 12, 0).find('#'), std::string::npos);
    g_tnFont.mainPlain = plain;
    DeleteObject(proportional);
}

TEST_F(PaintTest, RenditionsPaintTheirAttributeColours) {
    Open();
    Feed("\x1b[1mB\x1b[0m \x1b[7mR\x1b[0m \x1b[1;7mX\x1b[0m");
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAttrColors(1, &fg, &bg);
    EXPECT_EQ(CellBackground(View(), 0, 0), bg);
    TNCOLORS_GetAttrColors(2, &fg, &bg);
    EXPECT_EQ(CellBackground(View(), 2, 0), bg);
    TNCOLORS_GetAttrColors(3, &fg, &bg);
    EXPECT_EQ(CellBackground(View(), 4, 0), bg);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

TEST_F(PaintTest, AVt100SampleScreen) {
    Open();
    Feed("\x1b[1mBold\x1b[0m \x1b[4mUnderline\x1b[0m \x1b[5mBlink\x1b[0m \x1b[7mReverse\x1b[0m plain\r\n"
         "\x1b(0lqqqqk\r\nx    x\r\nmqqqqj\x1b(B\r\n"
         "\x1b#3Double top\r\n\x1b#4Double top\r\n\x1b#6Double width\r\n");
    Snapshot("vt100_sample");
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAttrColors(1, &fg, &bg);
    EXPECT_EQ(CellBackground(View(), 0, 0), bg);
}

}  // namespace
}  // namespace viewtest
