// The colour tables: defaults resolved through the system colours, the text
// form, the VT340's attribute entries by name and as palette indexes, the
// ANSI default entry.
#include "view_fixture.h"

#include "tncolors.h"

#include <cstring>

namespace viewtest {
namespace {

class Colors : public ::testing::Test {
protected:
    // Tests below write straight into the shared colour tables through pointers, so each one
    // starts by resetting them.
    void SetUp() override {
        emutest::ResetNeighbours();
        TNCOLORS_ResetTables();
    }
};

TEST_F(Colors, TheNormalEntryIsTheSystemWindowColours) {
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAttrColors(0, &fg, &bg);
    EXPECT_EQ(fg, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(bg, GetSysColor(COLOR_WINDOW));
    TNCOLORS_GetAttrColors(2, &fg, &bg);
    EXPECT_EQ(fg, GetSysColor(COLOR_WINDOW));
    // Entry 9 holds plain colours. A COLORREF is 0x00BBGGRR, so 0x0000FFFF is full red plus full
    // green: yellow on black.
    TNCOLORS_GetAttrColors(9, &fg, &bg);
    EXPECT_EQ(fg, 0x0000FFFFu);
    EXPECT_EQ(bg, 0u);
}

TEST_F(Colors, TheTextFormParsesHexadecimalAndLeavesUnsetPartsAtTheirDefault) {
    TNCOLORPAIR* active = nullptr;
    const TNCOLORPAIR* defaults = nullptr;
    TNCOLORS_SelectTables(0, &active, &defaults);
    TNCOLORS_ParseColorPair(active, defaults, 4, "00FF0000", "");
    EXPECT_EQ(active[4].foreground, 0x00FF0000u);
    EXPECT_EQ(active[4].background, defaults[4].background);
    // Leading hexadecimal digits count; the unset value keeps the default.
    TNCOLORS_ParseColorPair(active, defaults, 1, "12zz", "FF000000");
    // Parsing stops at the first character that is not a hexadecimal digit, so "12zz" gives 0x12.
    EXPECT_EQ(active[1].foreground, 0x12u);
    EXPECT_EQ(active[1].background, defaults[1].background);
    char text[40] = {};
    EXPECT_EQ(TNCOLORS_FormatColorPair(active, 4, text), 1);
    EXPECT_STREQ(text, "00FF0000, 00000000");
    TNCOLORPAIR unset[1] = {{TNCOLOR_UNSET, TNCOLOR_UNSET}};
    // The buffer still holds the previous pair's text; clearing it lets the last check catch
    // anything written for a pair with both parts unset.
    text[0] = 0;
    EXPECT_EQ(TNCOLORS_FormatColorPair(unset, 0, text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(Colors, TheVt340TakesEachTextIndexFromTheEntryOfTheSameName) {
    emutest::SetIntSetting(EMUSET_EMULATION, EMU_VT340);
    const TNCOLORPAIR* vt = TNCOLORS_GetVT340Table();
    struct Case {
        // The attribute number asked for, then the row of the VT340 table expected to answer it.
        // Several numbers may share a row, as 6 and 7 do with row 5.
        int index, entry;
    };
    // Reverse half intensity, the history entries and history reverse half
    // intensity, and the unlisted indexes.
    for (const Case& c : {Case{6, 5}, Case{8, 6}, Case{9, 7}, Case{12, 10}, Case{14, 11}, Case{5, 4}, Case{7, 5},
                          Case{13, 10}, Case{15, 11}}) {
        COLORREF fg = 0, bg = 0;
        TNCOLORS_GetAttrColors(c.index, &fg, &bg);
        EXPECT_EQ(fg, vt[c.entry].foreground) << c.index;
        EXPECT_EQ(bg, vt[c.entry].background) << c.index;
    }
    // History reverse half intensity is not the black-on-black colour map.
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAttrColors(14, &fg, &bg);
    EXPECT_NE(fg, bg);
}

TEST_F(Colors, WithAPaletteTheVt340GivesPaletteIndexes) {
    emutest::SetIntSetting(EMUSET_EMULATION, EMU_VT340);
    TNCOLORPAIR* vt = TNCOLORS_GetVT340Table();
    const TNCOLORPAIR saved = vt[0];
    CSplitWnd window;
    // Any non-null handle selects palette indexes over colours. This one is not a real palette, so
    // it is taken out again before the window is destroyed.
    window.m_hPalette = reinterpret_cast<HPALETTE>(1);
    emutest::CoreSession session;
    // The foreground equals the colour map's entry 3 and so becomes index 3; the background
    // matches no entry and falls back to 0. The high byte 0x01 marks a palette index, as
    // PALETTEINDEX does.
    vt[0] = {vt[TNCOLORS_VT340_MAP + 3].background, 0x123456};
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAttrColors(0, &fg, &bg);
    EXPECT_EQ(fg, 0x01000003u);
    EXPECT_EQ(bg, 0x01000000u);
    // With neither colour in the map the fallback depends on the part: 0x123456 gave 0 as a
    // background and gives 7 as a foreground.
    vt[0] = {0x123456, 0x654321};
    TNCOLORS_GetAttrColors(0, &fg, &bg);
    EXPECT_EQ(fg, 0x01000007u);
    EXPECT_EQ(bg, 0x01000000u);
    vt[0] = saved;
    window.m_hPalette = nullptr;
}

TEST_F(Colors, TheAnsiNormalEntryBecomesWhiteOnBlackWhenAskedFor) {
    TNCOLORPAIR* ansi = nullptr;
    TNCOLORS_SelectTables(TNCOLORS_CLASS_ANSI, &ansi, nullptr);
    TNCOLORS_ResolveDefaultEntry(ansi);
    // The resolved entry holds standard colour numbers, not COLORREFs: 7 is the number found for
    // 0xC0C0C0 below.
    EXPECT_EQ(ansi[16].background, 0u);
    EXPECT_EQ(ansi[16].foreground, 7u);
    EXPECT_EQ(TNCOLORS_FindStandardColor(0xC0C0C0), 7);
    EXPECT_EQ(TNCOLORS_FindStandardColor(0x123456), -1);
    // The system colour is resolved before the search, so the result follows the desktop: 15 when
    // the window colour is white.
    EXPECT_EQ(TNCOLORS_FindStandardColor(TNCOLOR_WINDOW), GetSysColor(COLOR_WINDOW) == 0xFFFFFF ? 15 : -1);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

class ColorCommand : public ViewFixture {};

TEST_F(ColorCommand, EditingHistoryBoldsBackgroundChangesEntryNineOnly) {
    Open();
    TNCOLORS_ResetTables();
    TNCOLORPAIR* text = nullptr;
    TNCOLORS_SelectTables(0, &text, nullptr);
    TNCOLORPAIR before[TNCOLORS_TEXT_ENTRIES];
    std::copy(text, text + TNCOLORS_TEXT_ENTRIES, before);
    // The dialog call below returns only once the dialog closes, so its input is scheduled first
    // and runs while it is open.
    drive.Later(10, [&] {
        HWND dialog = GetActiveWindow();
        ASSERT_NE(dialog, nullptr);
        // "History Bold" is the eighth entry of the list; the background box
        // 122 + 9 is the palette's bright blue.
        SendDlgItemMessageA(dialog, 102, LB_SETSEL, FALSE, -1);
        // List positions count from zero and differ from table indexes: position 7 edits table
        // entry 9.
        SendDlgItemMessageA(dialog, 102, LB_SETSEL, TRUE, 7);
        // A list box sends no LBN_SELCHANGE for a selection made by message, so the dialog is told
        // by hand.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 102)));
        SendDlgItemMessageA(dialog, 122 + 9, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(TNCOLORS_DoColorDialog(Split().m_hWnd), 1);
    // Applied entries hold plain colours: system colours are resolved.
    auto resolved = [](COLORREF c) { return c > 0xFFFFFF ? GetSysColor(static_cast<int>(c >> 24)) : c; };
    for (int i = 0; i < TNCOLORS_TEXT_ENTRIES; ++i) {
        if (i == 9) continue;
        EXPECT_EQ(text[i].foreground, resolved(before[i].foreground)) << i;
        EXPECT_EQ(text[i].background, resolved(before[i].background)) << i;
    }
    EXPECT_EQ(text[9].foreground, before[9].foreground);
    EXPECT_NE(text[9].background, before[9].background);
    // The edit went into the shared table, so it is undone for the tests that follow.
    TNCOLORS_ResetTables();
}

}  // namespace
}  // namespace viewtest
