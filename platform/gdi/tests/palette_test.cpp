/*
 * Checks how palette colours reach the pixels of a 32-bit DC. MakePalette builds a logical palette
 * from a list of entries; the tests select it, draw with palette-relative colours and read back
 * plain RGB values, then reselect the old palette before deleting theirs.
 */
#include "gdi_fixture.h"

#include <vector>

using PaletteTest = GdiTest;

namespace {

HPALETTE MakePalette(std::vector<PALETTEENTRY> entries) {
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is copied.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    std::copy(entries.begin(), entries.end(), lp->palPalEntry);
    return CreatePalette(lp);
}

}  // namespace

TEST_F(PaletteTest, PaletteIndexResolvesThroughTheSelectedPalette) {
    HPALETTE pal = MakePalette({{10, 20, 30, 0}, {200, 0, 0, PC_RESERVED}});
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(dc), 2u);
    SetPixel(dc, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(0));
    RECT r{1, 0, 2, 1};
    FillRect(dc, &r, brush);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
    // The palette has no such colour; the pixel still gets exactly this RGB value instead of the
    // nearest entry.
    SetPixel(dc, 2, 0, PALETTERGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(1, 2, 3));
    DeleteObject(brush);
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
}

TEST_F(PaletteTest, AnimatePaletteChangesOnlyReservedEntries) {
    HPALETTE pal = MakePalette({{1, 1, 1, 0}, {2, 2, 2, PC_RESERVED}});
    PALETTEENTRY next[2] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
    EXPECT_TRUE(AnimatePalette(pal, 0, 2, next));
    PALETTEENTRY now[2] = {};
    EXPECT_EQ(GetPaletteEntries(pal, 0, 2, now), 2u);
    EXPECT_EQ(now[0].peRed, 1);
    EXPECT_EQ(now[1].peRed, 8);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    SetPixel(dc, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(8, 8, 8));
    // Entry 1 is now (8, 8, 8), 1 away per channel, while the unreserved entry 0 stayed at (1, 1,
    // 1), 6 away.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(7, 7, 7)), 1u);
    SelectPalette(dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
}
