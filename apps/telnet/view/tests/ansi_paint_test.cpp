// What the ANSI-BBS emulation's colour cells look like in the view's
// pixels: backgrounds from the ANSI colour table, erases in the current
// background, PC line drawing.
#include "view_fixture.h"

#include "tncolors.h"

namespace viewtest {
namespace {

class AnsiPaintTest : public ViewFixture {};

TEST_F(AnsiPaintTest, ColourCellsPaintTheAnsiTableColours) {
    SessionSettings s;
    s.emulation = EMU_ANSIBBS;
    Open(s, 80, 25);
    COLORREF blue = 0, red = 0, unused = 0;
    TNCOLORS_GetAltAttrColors(1, &blue, &unused);
    TNCOLORS_GetAltAttrColors(4, &red, &unused);
    Feed("\x1b[44m\x1b[2J\x1b[1;33;41m Title \x1b[0;44m\r\n\r\n\x1b[37m\xda\xc4\xc4\xc4\xbf\r\n\xb3 x \xb3\r\n"
         "\xc0\xc4\xc4\xc4\xd9");
    Snapshot("ansi-bbs-colours");
    // The erase filled the screen with the blue background, the title sits
    // on red, the box's cells on blue.
    EXPECT_EQ(CellBackground(View(), 40, 10), blue);
    EXPECT_EQ(CellBackground(View(), 79, 24), blue);
    EXPECT_EQ(CellBackground(View(), 2, 0), red);
    EXPECT_NE(CellInk(View(), 1, 0).find('#'), std::string::npos);
    EXPECT_EQ(CellBackground(View(), 2, 2), blue);
    EXPECT_NE(CellInk(View(), 2, 2).find('#'), std::string::npos);
}

}  // namespace
}  // namespace viewtest
