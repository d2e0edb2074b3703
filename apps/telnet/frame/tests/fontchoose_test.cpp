/*
 * Checks the font dialog's cell-size tables by themselves and then the dialog working on them. The
 * table tests need no window: they look up a plain cell size, map it to a graphics size and map it
 * back. The dialog tests load the private faces, store the matching flags and fill a TNFONT before
 * the dialog opens, since it reads them as it starts. WithDialog then runs the presses and checks
 * while FILESPEC_ChooseFontWithKind sits in its modal loop, and the font and settings are compared
 * once it has returned.
 */
#include "dialogtest.h"
#include "fontchoose.h"
#include "fontdlg.h"

#include "tnfont.h"

#include <cstring>

namespace {

using tntest::DialogTest;

TEST(FontDialogTables, GraphicsProportionsMapBothWays) {
    // Gives the position of a plain size in g_fontDlgCells, or -1 when the table does not hold it.
    auto plain = [](int w, int h) {
        for (size_t i = 0; i < std::size(g_fontDlgCells); ++i)
            if (g_fontDlgCells[i].width == w && g_fontDlgCells[i].height == h) return static_cast<int>(i);
        return -1;
    };
    struct Case {
        int w, h, kind;
        FONTDLGCELL graphics;
    };
    // The graphics size never exceeds the plain one in width or height: 9x21 becomes 9x18 for kind
    // 1 and 9x14 for kind 2, 8x14 becomes 7x14, and 10x20 stays. The way back is therefore no
    // inverse, since 9x18 leads to plain 9x18 and not to 9x21.
    const Case cases[] = {{9, 21, 1, {9, 18}}, {10, 20, 1, {10, 20}}, {8, 14, 1, {7, 14}}, {9, 21, 2, {9, 14}}};
    for (const Case& c : cases) {
        const int g = FONTDLG_PlainToGraphicsIndex(plain(c.w, c.h), c.kind);
        // Each kind has its own table, so an index from kind 1 means nothing in the table of kind
        // 2.
        const FONTDLGCELL got = c.kind == 1 ? g_fontDlgGraphicsCells[g] : g_fontDlgTekCells[g];
        EXPECT_EQ(got.width, c.graphics.width) << c.w << "x" << c.h;
        EXPECT_EQ(got.height, c.graphics.height) << c.w << "x" << c.h;
        // Back to the largest plain size within the graphics one.
        EXPECT_EQ(FONTDLG_GraphicsToPlainIndex(g, c.kind), plain(c.graphics.width, c.graphics.height));
    }
    // Nothing small enough: the first entry; the plain kind keeps the position.
    EXPECT_EQ(FONTDLG_PlainToGraphicsIndex(plain(4, 11), 2), 0);
    EXPECT_EQ(FONTDLG_PlainToGraphicsIndex(17, 0), 17);
}

TEST(FontDialogTables, ProportionKindNeedsVt340AGraphicsPaneAndNoAdjusting) {
    // The later calls vary this one. A true fourth argument gives kind 2, unless the fifth is 1. A
    // false first, a true second or a false third argument gives 0.
    EXPECT_EQ(FONTDLG_ProportionKind(true, false, true, false, 0), 1);
    EXPECT_EQ(FONTDLG_ProportionKind(true, false, true, true, 0), 2);
    EXPECT_EQ(FONTDLG_ProportionKind(true, false, true, true, 1), 1);
    EXPECT_EQ(FONTDLG_ProportionKind(false, false, true, false, 0), 0);
    EXPECT_EQ(FONTDLG_ProportionKind(true, true, true, false, 0), 0);
    EXPECT_EQ(FONTDLG_ProportionKind(true, false, false, false, 0), 0);
}

// The private faces, from the font files beside the test program.
void AddPrivateFaces() {
    // The static loads the fonts once per process, however many tests ask. A failed assertion here
    // returns from this helper alone, so the calling test is marked failed but runs on.
    static const bool added = TNFONT_AddPrivateFonts() != 0;
    ASSERT_TRUE(added);
}

TEST_F(DialogTest, MatchOnWith9x21Selects9x18AndOffAgain9x18) {
    AddPrivateFaces();
    const DWORD off = 0;
    PORTING_SetSetting(TNSET_MATCHFONT, &off);
    PORTING_SetSetting(TNSET_ADJUSTFONT, &off);
    TNFONT font{};
    font.main.lfHeight = 21;
    font.main.lfWidth = 9;
    font.main.lfPitchAndFamily = FIXED_PITCH;
    std::strcpy(font.main.lfFaceName, "Zarn");
    font.cellWidth = 9;
    font.cellHeight = 21;
    // A whole copy, so that the memcmp after Cancel notices a change in any field.
    const TNFONT before = font;
    const int r = WithDialog("Font", [&](HWND dlg) {
        auto selected = [&] { return Selected(dlg, 1147); };
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg, 1147)));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg, 1137)));
        EXPECT_EQ(::SendDlgItemMessageA(dlg, 1147, CB_GETCOUNT, 0, 0), 51);
        EXPECT_EQ(selected(), " 9x21");
        // Ticking the box and sending its click are separate steps, and the list is looked at
        // after the click. The 51 plain sizes shrink to 7 widths, and 9x21 maps to graphics 9x18,
        // shown as a blank-padded " 9".
        DLG_Check(dlg, 1050, true);
        Press(dlg, 1050);
        EXPECT_EQ(::SendDlgItemMessageA(dlg, 1147, CB_GETCOUNT, 0, 0), 7);
        EXPECT_EQ(selected(), " 9");
        DLG_Check(dlg, 1050, false);
        Press(dlg, 1050);
        EXPECT_EQ(::SendDlgItemMessageA(dlg, 1147, CB_GETCOUNT, 0, 0), 51);
        // Unticking maps back from the graphics size, so the selection lands on 9x18 and the 9x21
        // from the start is not restored.
        EXPECT_EQ(selected(), " 9x18");
        Press(dlg, IDCANCEL);
    }, [&] { return FILESPEC_ChooseFontWithKind(&font, nullptr, 1); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
    EXPECT_EQ(PORTING_GetInt(TNSET_MATCHFONT), 0u);

    // OK with another cell size: the private face at that size, the flags
    // stored.
    const int ok = WithDialog("Font", [&](HWND dlg) {
        // Selecting an entry from code sends no notice of its own in Windows, so CBN_SELCHANGE is
        // sent by hand for the dialog to learn of it.
        DLG_ComboSelectText(dlg, 1147, " 8x16");
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1147, CBN_SELCHANGE), 0);
        DLG_Check(dlg, 1050, true);
        Press(dlg, 1050);
        drive.Idle();
        Press(dlg, IDOK);
    }, [&] { return FILESPEC_ChooseFontWithKind(&font, nullptr, 1); });
    EXPECT_EQ(ok, 1);
    EXPECT_STREQ(font.main.lfFaceName, "Zarn");
    EXPECT_EQ(font.cellWidth, 8);
    EXPECT_EQ(font.cellHeight, 16);
    EXPECT_EQ(font.faceClass, 1);
    EXPECT_EQ(PORTING_GetInt(TNSET_MATCHFONT), 1u);
}

TEST_F(DialogTest, MatchingListIsAskedForFirstAndShowsTheKindsWidths) {
    AddPrivateFaces();
    const DWORD on = 1;
    PORTING_SetSetting(TNSET_MATCHFONT, &on);
    TNFONT font{};
    font.main.lfHeight = 20;
    font.main.lfWidth = 10;
    std::strcpy(font.main.lfFaceName, "Zarn");
    // Must be set before the dialog opens, because with matching already stored the "Select Font"
    // question is asked on the way in.
    drive.AnswerMessageBoxesWith(IDYES);
    WithDialog("Font", [&](HWND dlg) {
        // The kind-1 widths, "10" selected for 10 x 20.
        EXPECT_EQ(::SendDlgItemMessageA(dlg, 1147, CB_GETCOUNT, 0, 0), 7);
        EXPECT_EQ(Selected(dlg, 1147), "10");
        EXPECT_TRUE(DLG_IsChecked(dlg, 1050));
        Press(dlg, IDCANCEL);
    }, [&] { return FILESPEC_ChooseFontWithKind(&font, nullptr, 1); });
    ASSERT_FALSE(drive.MessageBoxes().empty());
    EXPECT_EQ(drive.MessageBoxes()[0].caption, "Select Font");
}

}  // namespace
