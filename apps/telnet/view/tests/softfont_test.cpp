// Downloadable character sets: the empty load, a VT320 download of two
// glyphs into codes 65 and 66, the VT220's first-glyph check, the column
// mode a font serves, sixel bits, and glyphs past the 96 of a set.
#include "view_fixture.h"

#include "core/emumodes.h"
#include "softfont.h"

#include <memory>

namespace viewtest {
namespace {

class SoftFont : public ViewFixture {
protected:
    std::unique_ptr<CTnSoftFont> font;
    std::unique_ptr<CDecdldParser> parser;
    void Make(int generation) {
        font = std::make_unique<CTnSoftFont>(emulator.get());
        parser.reset(SOFTFONT_CreateParser(generation));
    }
};

const std::string kFull = "~~~~~~~~~~~~~~~/~~~~~~~~~~~~~~~";
const std::string kTop = "@@@@@@@@@@@@@@@/???????????????";

TEST_F(SoftFont, TheEmptyLoadLoadsNothing) {
    Open();
    Make(320);
    EXPECT_EQ(parser->LoadText("1;1;2{ @", font.get()), 0);
    EXPECT_EQ(font->m_hStrip, nullptr);
}

TEST_F(SoftFont, AVT320DownloadDefinesTwoGlyphsOfFifteenByTen) {
    Open();
    Make(320);
    const std::string text = "1;33;1;0;0;0;0;0{ @" + kFull + ";" + kTop;
    ASSERT_EQ(parser->LoadText(text.c_str(), font.get()), 1);
    EXPECT_EQ(font->m_firstCode, 65);
    EXPECT_EQ(font->m_glyphCount, 2);
    EXPECT_EQ(font->m_stripCellWidth, 15);
    EXPECT_EQ(font->m_cellHeight, 10);
    EXPECT_NE(font->m_hStrip, nullptr);
    // Strip and metrics reached the window.
    EXPECT_EQ(Split().m_stripWidth, 30);  // the whole strip: 2 glyphs of 15
    EXPECT_EQ(Split().m_stripCount, 2);
    EXPECT_EQ(font->GetGlyphIndex('A'), 0);
    EXPECT_EQ(font->GetGlyphIndex('B'), 1);
    EXPECT_EQ(font->GetGlyphIndex('C'), -1);
    EXPECT_EQ(font->GetGlyphIndex('@'), -1);
    // Ink is a 0 bit: "~" sets every pixel of the column, "@" only the top one.
    EXPECT_EQ(font->GlyphRow(33, 0), 0x0001);
    EXPECT_EQ(font->GlyphRow(33, 11), 0x0001);
    EXPECT_EQ(font->GlyphRow(34, 0), 0x0001);
    EXPECT_EQ(font->GlyphRow(34, 1), 0xFFFF);
    // The designation " @" matches character by character.
    EXPECT_EQ(font->MatchDesignation(' '), 3);
    EXPECT_EQ(font->MatchDesignation('@'), 2);
    EXPECT_EQ(font->MatchDesignation('A'), 1);
    // In 132-column mode the 80-column font is not used.
    emulator->Modes(0) |= 0x4;
    EXPECT_EQ(font->GetGlyphIndex('A'), -1);
    emulator->Modes(0) &= ~0x4u;
}

TEST_F(SoftFont, TheVT220RefusesASingleGlyphAndTakesTwo) {
    Open();
    Make(220);
    const std::string glyph = "~~~~~~~/~~~~~~~";
    EXPECT_EQ(parser->LoadText(("1;33;1;0;0;0;0;0{ @" + glyph).c_str(), font.get()), 0);
    ASSERT_EQ(parser->LoadText(("1;33;1;0;0;0;0;0{ @" + glyph + ";" + glyph).c_str(), font.get()), 1);
    EXPECT_EQ(font->m_glyphCount, 2);
    EXPECT_EQ(font->GlyphRow(33, 0), static_cast<WORD>(~(0x7F << 9)));
}

TEST_F(SoftFont, GlyphsPastTheSetStayInBounds) {
    Open();
    for (int n : {2, 97}) {
        Make(320);
        std::string text = "1;127;1;0;0;0;0;0{ @";
        for (int i = 0; i < n; ++i) text += (i ? ";" : "") + kFull;
        const int loaded = parser->LoadText(text.c_str(), font.get());
        if (n == 2) {
            EXPECT_EQ(loaded, 0);
        } else {
            // Past 94 glyphs the set starts at the blank; the 97th has no place.
            ASSERT_EQ(loaded, 1);
            EXPECT_EQ(font->m_firstCode, 32);
            EXPECT_EQ(font->m_glyphCount, 96);
        }
    }
}

TEST_F(SoftFont, AVT320HostLoadsTheFontAndTheEmptyLoadDeletesIt) {
    SessionSettings s;
    s.emulation = EMU_VT320;
    Open(s);
    Feed("\x1bP1;33;1;0;0;0;0;0{ @" + kFull + ";" + kTop + "\x1b\\");
    auto* loaded = dynamic_cast<CTnSoftFont*>(emulator->m_pSoftFont);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGlyphIndex('B'), 1);
    EXPECT_EQ(Split().m_stripCount, 2);
    Feed("\x1bP1;1;2{ @\x1b\\");
    EXPECT_EQ(emulator->m_pSoftFont, nullptr);
}

int Inked(const std::string& ink, int fromRow, int toRow, int width) {
    int n = 0;
    for (int r = fromRow; r < toRow; ++r)
        for (int c = 0; c < width; ++c) n += ink[static_cast<size_t>(r * (width + 1) + c)] == '#' ? 1 : 0;
    return n;
}

TEST_F(SoftFont, LoadedGlyphsAreDrawnInTheirCellsAndNotAt132Columns) {
    SessionSettings s;
    s.emulation = EMU_VT320;
    Open(s);
    // 'A' every pixel, 'B' the top pixel row of its ten; G0 takes the set.
    Feed("\x1bP1;33;1;0;0;0;0;0{ @" + kFull + ";" + kTop + "\x1b\\");
    Feed("\x1b( @ABC\x1b(B");
    drive.Idle();
    const std::string b = CellInk(View(), 1, 0), c = CellInk(View(), 2, 0);
    const int w = CW(), h = CH();
    // 'A' is ink all over: its cell has the colour of the text, not of the
    // blank cell beside the line's end.
    EXPECT_NE(CellBackground(View(), 0, 0), CellBackground(View(), 5, 0));
    EXPECT_EQ(CellBackground(View(), 0, 0), Pixel(View(), (1 + 0) * w + w / 2, h / 20));
    // The top tenth of B's cell is inked, its lower half is not.
    EXPECT_GE(Inked(b, 0, std::max(1, h / 10), w), w * std::max(1, h / 10) * 9 / 10) << b;
    EXPECT_EQ(Inked(b, h / 2, h, w), 0) << b;
    // 'C' is outside the set: a "?" as text, neither blank nor a full cell.
    EXPECT_GT(Inked(c, 0, h, w), 0) << c;
    EXPECT_LT(Inked(c, 0, h, w), w * h / 2) << c;
    // The 80-column font is not used at 132 columns.
    emulator->Modes(0) |= MODE_DECCOLM;
    ::InvalidateRect(View()->m_hWnd, nullptr, TRUE);
    drive.Idle();
    EXPECT_EQ(CellBackground(View(), 0, 0), CellBackground(View(), 5, 0));
    emulator->Modes(0) &= ~MODE_DECCOLM;

    // On a double-width row each glyph fills two cells: B's inked top and
    // blank lower half span both.
    Feed("\r\x1b#6\x1b( @AB\x1b(B");
    drive.Idle();
    for (int cell : {2, 3}) {
        const std::string wide = CellInk(View(), cell, 0);
        EXPECT_GE(Inked(wide, 0, std::max(1, h / 10), w), w * std::max(1, h / 10) * 9 / 10) << cell << wide;
        EXPECT_EQ(Inked(wide, h / 2, h, w), 0) << cell << wide;
    }
    for (int cell : {0, 1}) EXPECT_EQ(CellBackground(View(), cell, 0), CellBackground(View(), 0, 0)) << cell;
    EXPECT_NE(CellBackground(View(), 0, 0), CellBackground(View(), 6, 0));
}

}  // namespace
}  // namespace viewtest
