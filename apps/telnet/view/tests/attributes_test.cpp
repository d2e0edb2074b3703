// How each attribute shows: the colours of bold, reverse, half intensity,
// invisible, background-only, screen reverse, blink in both phases,
// underline, colour pairs; sized lines as the single-size row stretched.
#include "view_fixture.h"

#include "tncolors.h"

#include <platform/internal/surface.h>
#include <tvtest/reference.h>

#include <cstdio>

namespace viewtest {
namespace {

// Checks colours and shapes in the pixels the view has drawn, taking the expected colours from the
// tncolors tables. Some tests write cells straight into the page's ring and dispatch a paint
// themselves; others feed escape sequences, so that the emulation sets the attributes. Pixels are
// captured after painting and read cell by cell, so a change to the model must be followed by a
// repaint before a check. The last test turns a whole row of cells into text and compares it with
// a stored reference.
class Attributes : public ViewFixture {
protected:
    // Puts 'H' with `attr` at (column, row) of the page and paints it.
    void Put(int column, int row, WORD attr, BYTE glyph = 'H') {
        CScreenCell cell;
        cell.attr = attr;
        cell.glyph = glyph;
        cell.host = glyph;
        emulator->Page()->m_pRing->SetCell(cell, row, column);
        CScreenRow* r = emulator->Page()->m_pRing->RowAt(row);
        // The row's used length, the page's highest row and the view's shown rows are only raised,
        // so a cell put further left or higher up does not cut off earlier ones. A cell at column
        // 40 raises m_used to 41.
        if (r->m_used < column + 1) r->m_used = column + 1;
        if (emulator->Page()->m_highestRow < row) emulator->Page()->m_highestRow = row;
        View()->SetShownRows(std::max(View()->ShownRows(), row + 1));
        Repaint();
    }
    // Paints 80 by 24 cells through the split window's dispatcher, the way a paint operation
    // reaches the panes. Tests that write to the ring directly need it, as no host output asks for
    // the paint.
    void Repaint() {
        DISPLAYOP op;
        op.code = DOP_PAINT_RECT;
        op.left = 0, op.top = 0, op.right = 80, op.bottom = 24;
        op.paintShape = DOP_SHAPE_RECT;
        Split().Dispatch(&op);
    }
    // The colour of the cell's ink (a pixel that is not the background), or
    // CLR_NONE without ink.
    COLORREF Ink(int column, int row) {
        // Scans the cell from the top left and returns the first pixel that differs from the
        // background, so of several ink colours only the first met is reported.
        const COLORREF bg = CellBackground(View(), column, row);
        const platform::Surface s = platform::testing::CapturePixels(View()->m_hWnd);
        for (int y = 0; y < CH(); ++y)
            for (int x = 0; x < CW(); ++x) {
                // The index counts pixels, so stride is in pixels, not bytes.
                const std::uint32_t rgb = s.pixels[static_cast<size_t>((row * CH() + y) * s.stride + column * CW() + x)];
                // Surface pixels hold red in the high byte and COLORREF holds it in the low one,
                // so the channels are taken apart and put together again: 0xFF0000 becomes
                // 0x0000FF.
                const COLORREF c = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
                if (c != bg) return c;
            }
        return CLR_NONE;
    }
    static COLORREF Fg(int index) {
        COLORREF fg = 0;
        TNCOLORS_GetAttrColors(index, &fg, nullptr);
        return fg;
    }
    static COLORREF Bg(int index) {
        COLORREF bg = 0;
        TNCOLORS_GetAttrColors(index, nullptr, &bg);
        return bg;
    }
    // The foreground of an entry in the alternate table. Colour pairs take both of their colours
    // from it, so the tests use it for expected backgrounds too.
    static COLORREF AnsiFg(int index) {
        COLORREF fg = 0;
        TNCOLORS_GetAltAttrColors(index, &fg, nullptr);
        return fg;
    }
};

TEST_F(Attributes, EachAttributeShowsItsColours) {
    Open();
    struct Case {
        const char* what;
        WORD attr;
        COLORREF ink, background;  // CLR_NONE: no ink
    };
    // Blanked and invisible cells show entry 0's background, even with bold set as well. Blink in
    // phase 0 swaps the normal pair. For colour pairs the low byte holds the background in its
    // high four bits and the foreground in its low four: 0x24 is 4 on 2, 0x1F is 15 on 1.
    const Case cases[] = {
        {"normal", 0, Fg(0), Bg(0)},
        {"bold", ATTR_BOLD, Fg(1), Bg(1)},
        {"reverse", ATTR_REVERSE, Fg(2), Bg(2)},
        {"bold reverse", ATTR_BOLD | ATTR_REVERSE, Fg(3), Bg(3)},
        {"half intensity", 0x4, Fg(4), Bg(4)},
        {"invisible", ATTR_INVISIBLE, CLR_NONE, Bg(0)},
        {"background only", ATTR_BLANKED | ATTR_BOLD, CLR_NONE, Bg(0)},
        {"blink, phase 0", ATTR_BLINK, Bg(0), Fg(0)},
        {"underline", ATTR_UNDERLINE, Fg(0), Bg(0)},
        {"colour pair 4 on 2", static_cast<WORD>(ATTR_COLOR | 0x24), AnsiFg(4), AnsiFg(2)},
        {"colour pair 15 on 1", static_cast<WORD>(ATTR_COLOR | 0x1F), AnsiFg(15), AnsiFg(1)},
    };
    int column = 0;
    for (const Case& c : cases) {
        Put(column, 0, c.attr);
        EXPECT_EQ(CellBackground(View(), column, 0), c.background) << c.what;
        EXPECT_EQ(Ink(column, 0), c.ink) << c.what;
        // Every second column stays unwritten, so no two cases touch; the cases fill the even
        // columns 0 to 20.
        column += 2;
    }
    // Underlined ink reaches the cell's lower rows, where the plain H has none.
    Put(40, 1, 0);
    Put(42, 1, ATTR_UNDERLINE);
    const std::string plain = CellInk(View(), 40, 1), under = CellInk(View(), 42, 1);
    EXPECT_NE(plain, under);
    Snapshot("attributes");
}

// The mode is set after the text, so cells already written must change too. Each cell swaps the
// colours of its own pair: N shows entry 0's foreground as background, R entry 2's, and the
// unwritten cell (10, 5) follows entry 0.
TEST_F(Attributes, ScreenReverseExchangesEveryPair) {
    Open();
    Feed("N\x1b[7mR\x1b[0m\x1b[?5h");
    Repaint();
    EXPECT_EQ(CellBackground(View(), 0, 0), Fg(0));
    EXPECT_EQ(CellBackground(View(), 1, 0), Fg(2));
    EXPECT_EQ(CellBackground(View(), 10, 5), Fg(0));
}

// The first phase shows the cell exchanged, one caret blink time later it is normal, and after
// another it is exchanged again. The plain n in column 2 must keep its background when the phase
// changes.
TEST_F(Attributes, BlinkingTextAlternatesWithTheCaretBlinkTime) {
    Open();
    Feed("\x1b[5mB\x1b[0m n");
    EXPECT_EQ(CellBackground(View(), 0, 0), Fg(0));
    EXPECT_EQ(Split().m_blinkTimerOn, 1);
    drive.Advance(GetCaretBlinkTime());
    EXPECT_EQ(CellBackground(View(), 0, 0), Bg(0));
    EXPECT_EQ(CellBackground(View(), 2, 0), Bg(0));
    drive.Advance(GetCaretBlinkTime());
    EXPECT_EQ(CellBackground(View(), 0, 0), Fg(0));
}

TEST_F(Attributes, SizedLinesAreTheSingleSizeRowStretched) {
    Open();
    // Row 10 holds the single-size reference.
    Feed("\x1b[11;1HWq!");
    struct Case {
        int kind;
        int scaleX;   // 2 for the double-width kinds
        int sourceY;  // 0 whole row, 1 upper half, 2 lower half
    };
    // Each kind is also the number of the row it is put on, so rows 1 to 5 are compared with row
    // 10.
    const Case cases[] = {{1, 2, 0}, {2, 2, 2}, {3, 2, 1}, {4, 1, 1}, {5, 1, 2}};
    platform::Surface s;
    for (const Case& c : cases) {
        const int row = c.kind;
        for (int col = 0; col < 3; ++col) {
            CScreenCell cell;
            cell.glyph = cell.host = static_cast<BYTE>("Wq!"[col]);
            emulator->Page()->m_pRing->SetCell(cell, row, col);
        }
        CScreenRow* r = emulator->Page()->m_pRing->RowAt(row);
        r->m_used = std::max(r->m_used, 3);
        r->SetLineSize(c.kind);
    }
    View()->SetShownRows(24);
    Repaint();
    s = platform::testing::CapturePixels(View()->m_hWnd);
    auto at = [&](int x, int y) { return s.pixels[static_cast<size_t>(y * s.stride + x)]; };
    const int h = CH(), w = 3 * CW();
    for (const Case& c : cases) {
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * c.scaleX; ++x) {
                // Finds the reference row's pixel line for line y of the sized row. Multiplying
                // before dividing keeps the integer result from falling to 0: with h = 18, the
                // upper half maps y = 17 to 8 and the lower half to 17.
                int sy = y;
                if (c.sourceY == 1) sy = y * (h / 2) / h;
                if (c.sourceY == 2) sy = h / 2 + y * (h / 2) / h;
                // Dividing x by scaleX makes pixels 0 and 1 of a double-width line both come from
                // reference pixel 0.
                if (at(x, c.kind * h + y) != at(x / c.scaleX, 10 * h + sy)) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "line kind " << c.kind;
    }
    Snapshot("sized_lines");
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// The cells as a picture: one letter per pixel naming its colour.
std::string Picture(CPSMgr* view, int columns, int rows, int cw, int ch) {
    const platform::Surface s = platform::testing::CapturePixels(view->m_hWnd);
    std::string out;
    std::string legend;
    std::vector<std::uint32_t> seen;
    for (int y = 0; y < rows * ch; ++y) {
        for (int x = 0; x < columns * cw; ++x) {
            const std::uint32_t p = s.pixels[static_cast<size_t>(y * s.stride + x)] & 0xFFFFFF;
            size_t i = 0;
            while (i < seen.size() && seen[i] != p) ++i;
            // A new colour is added at index i, which therefore already names it below. Letters
            // are distinct for up to 26 colours; after that they start again at 'a'.
            if (i == seen.size()) seen.push_back(p);
            out += static_cast<char>('a' + i % 26);
        }
        out += '\n';
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%c %06X\n", static_cast<char>('a' + i % 26), static_cast<unsigned>(seen[i]));
        legend += line;
    }
    return legend + out;
}

TEST_F(Attributes, ARowOfRenditionsMatchesItsReferencePicture) {
    Open();
    // Eight cells in all: N, B, R, U, K, then q and x drawn as line graphics between the two
    // character set switches, and Z in bold reverse.
    Feed("N\x1b[1mB\x1b[0m\x1b[7mR\x1b[0m\x1b[4mU\x1b[0m\x1b[5mK\x1b[0m\x1b(0qx\x1b(B\x1b[1;7mZ\x1b[0m");
    tvtest::ExpectReference(TV_VIEW_REFERENCE_DIR, "renditions_9x18", Picture(View(), 8, 1, CW(), CH()));
}

}  // namespace
}  // namespace viewtest
