// The terminal fonts: the private bitmap files made at build time, the
// default cell by screen height, the face classes and companions, the text
// form, the cell fit by table and by TrueType scaling, and where the
// private files are sought.
#include "view_fixture.h"

#include "../frame/fontdlg.h"

#include <platform/internal/user_internal.h>
#include <tvtest/sandbox.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace viewtest {
namespace {

// Checks the terminal font code by asking for fonts and measuring what comes back: text metrics,
// drawn pixels, or the fields of a font record. The fixture loads the private files into the
// global record before a test, and its helpers build a font request and render one character as
// text. Later tests drive a real view through frame resizes and start from an empty record. Font
// record, loaded files, screen size and folder list are shared by the whole process, so what a
// test changes has to be put back.
class Fonts : public ::testing::Test {
protected:
    // The record is wiped before the load result is stored in it; the other order would lose the
    // flag that default face selection reads.
    void SetUp() override {
        emutest::ResetNeighbours();
        g_tnFont = TNFONT{};
        g_tnFont.privateBitmapFonts = TNFONT_AddPrivateFonts();
    }
    // The font handles go before the files they came from. Height 768 brings back the 9 by 18
    // default cell that tests without a screen size of their own expect.
    void TearDown() override {
        TNFONT_DeleteFonts(&g_tnFont);
        TNFONT_RemovePrivateFonts();
        TNFONT_SetFontFolders(nullptr);
        platform::user::SetScreenSize(1024, 768);
    }
    // A positive height asks for the full cell height, so w and h are cell sizes. The name must
    // fit LF_FACESIZE, 31 characters and the terminator, as the copy has no bound.
    static LOGFONTA Face(const char* face, int w, int h) {
        LOGFONTA lf{};
        lf.lfHeight = h;
        lf.lfWidth = w;
        lf.lfCharSet = OEM_CHARSET;
        std::strcpy(lf.lfFaceName, face);
        return lf;
    }
    // One glyph drawn in a cell-sized bitmap: '#' ink, '.' background.
    static std::string Glyph(const char* face, int w, int h, BYTE ch) {
        LOGFONTA lf = Face(face, w, h);
        HFONT font = CreateFontIndirectA(&lf);
        HDC dc = CreateCompatibleDC(nullptr);
        // No initial bits are given, so the contents are undefined until the opaque text
        // background covers the cell.
        HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
        HGDIOBJ oldBm = SelectObject(dc, bm);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, OPAQUE);
        const char text[1] = {static_cast<char>(ch)};
        TextOutA(dc, 0, 0, text, 1);
        std::string out;
        // Each row is w characters and a newline, so row y starts at y * (w + 1).
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) out += GetPixel(dc, x, y) == RGB(0, 0, 0) ? '#' : '.';
            out += '\n';
        }
        // A bitmap or font still selected into a device context cannot be deleted properly, so the
        // old objects go back first.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBm);
        DeleteObject(bm);
        DeleteDC(dc);
        DeleteObject(font);
        return out;
    }
};

TEST_F(Fonts, EveryCellOfTheFontDialogIsAnExactFaceOfEachPrivateFile) {
    // Stops here if loading failed, because the font mapper would substitute other faces and each
    // cell below would fail.
    ASSERT_EQ(g_tnFont.privateBitmapFonts, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    for (const char* face : {TNFONT_FACE_ZARN, TNFONT_FACE_ZARN_SPECIAL, TNFONT_FACE_ZARN_PC}) {
        for (const FONTDLGCELL& cell : g_fontDlgCells) {
            LOGFONTA lf = Face(face, cell.width, cell.height);
            HFONT font = CreateFontIndirectA(&lf);
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            SIZE a{};
            GetTextExtentPoint32A(dc, "A", 1, &a);
            char name[LF_FACESIZE] = {};
            // Returns the face actually realised, not the one requested, so a substitution shows
            // up.
            GetTextFaceA(dc, LF_FACESIZE, name);
            EXPECT_STREQ(name, face);
            EXPECT_EQ(tm.tmHeight, cell.height) << face << " " << int(cell.width) << "x" << int(cell.height);
            EXPECT_EQ(a.cx, cell.width) << face << " " << int(cell.width) << "x" << int(cell.height);
            EXPECT_EQ(tm.tmCharSet, 255);
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
    DeleteDC(dc);
}

TEST_F(Fonts, LineGlyphsOfTheSpecialFaceTouchTheCellEdges) {
    for (const FONTDLGCELL& cell : {FONTDLGCELL{9, 18}, FONTDLGCELL{6, 11}, FONTDLGCELL{16, 16}}) {
        const std::string h = Glyph(TNFONT_FACE_ZARN_SPECIAL, cell.width, cell.height, 0x71);
        const std::string v = Glyph(TNFONT_FACE_ZARN_SPECIAL, cell.width, cell.height, 0x78);
        // Length of a row with its newline: for the 9 by 18 cell it is 10, and the bottom row
        // starts at 17 * 10 = 170.
        const size_t line = static_cast<size_t>(cell.width) + 1;
        // The horizontal line runs from the left edge to the right edge of one row.
        bool across = false;
        // One fully inked row is enough; which row it is may differ with the cell size.
        for (int y = 0; y < cell.height; ++y)
            if (h.substr(static_cast<size_t>(y) * line, cell.width) == std::string(cell.width, '#')) across = true;
        EXPECT_TRUE(across) << h;
        // The vertical line has ink in the top and the bottom row.
        EXPECT_NE(v.substr(0, cell.width).find('#'), std::string::npos) << v;
        EXPECT_NE(v.substr(static_cast<size_t>(cell.height - 1) * line, cell.width).find('#'), std::string::npos) << v;
    }
    // A letter of the normal face keeps clear of the cell's edges.
    const std::string a = Glyph(TNFONT_FACE_ZARN, 9, 18, 'A');
    EXPECT_NE(a.find('#'), std::string::npos);
    EXPECT_EQ(a.substr(0, 9), ".........");
}

TEST_F(Fonts, TheDefaultCellFollowsTheScreenHeight) {
    struct Case {
        int screen, w, h;
    };
    // The heights 768 and 769 sit on either side of a step: 768 still gives 9 by 18, one line more
    // gives 10 by 20.
    for (const Case& c : {Case{480, 6, 11}, Case{600, 7, 14}, Case{768, 9, 18}, Case{769, 10, 20}}) {
        platform::user::SetScreenSize(1024, c.screen);
        LOGFONTA lf{};
        TNFONT_GetDefaultFont(nullptr, &lf);
        EXPECT_STREQ(lf.lfFaceName, "Zarn") << c.screen;
        EXPECT_EQ(lf.lfWidth, c.w) << c.screen;
        EXPECT_EQ(lf.lfHeight, c.h) << c.screen;
        EXPECT_EQ(lf.lfCharSet, 255);
    }
    // Without the private files the face is the plain fixed one.
    g_tnFont.privateBitmapFonts = 0;
    // Just the flag was cleared while the files stay loaded, so the fallback depends on the record
    // and not on which fonts exist.
    LOGFONTA lf{};
    TNFONT_GetDefaultFont(nullptr, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Courier");
    EXPECT_EQ(lf.lfHeight, 10);
}

TEST_F(Fonts, ThePrivateFaceHasItsCompanionsAndATrueTypeFaceTheTrueTypePair) {
    // The main face must be filled in first, since the selection derives the companions, the cell
    // and the face class from it.
    TNFONT_GetDefaultFont(nullptr, &g_tnFont.main);
    TNFONT_SelectTerminalFont(nullptr, &g_tnFont);
    EXPECT_EQ(g_tnFont.faceClass, 1);
    for (HFONT h : {g_tnFont.mainPlain, g_tnFont.mainUnderlined, g_tnFont.specialPlain, g_tnFont.specialUnderlined,
                    g_tnFont.pcPlain, g_tnFont.pcUnderlined})
        EXPECT_NE(h, nullptr);
    EXPECT_STREQ(g_tnFont.special.lfFaceName, "ZarnSpecial");
    EXPECT_STREQ(g_tnFont.pc.lfFaceName, "ZarnPC");
    EXPECT_EQ(g_tnFont.cellWidth, 9);
    EXPECT_EQ(g_tnFont.cellHeight, 18);

    // The skip comes after the bitmap checks, so those run even without the TrueType pair.
    if (!TNFONT_PrivateTrueTypeLoaded()) GTEST_SKIP() << "the TrueType pair was not made (python3-fonttools)";
    // Clearing the request keeps the bitmap face's width and character set out of the TrueType
    // one.
    g_tnFont.main = LOGFONTA{};
    g_tnFont.main.lfHeight = 16;
    std::strcpy(g_tnFont.main.lfFaceName, "Courier New");
    TNFONT_SelectTerminalFont(nullptr, &g_tnFont);
    EXPECT_EQ(g_tnFont.faceClass, 0);
    EXPECT_STREQ(g_tnFont.special.lfFaceName, "Tarvic Special");
    EXPECT_STREQ(g_tnFont.pc.lfFaceName, "Tarvic PC");
    EXPECT_EQ(TNFONT_PrivateTrueTypeLoaded(), 1);
    EXPECT_EQ(FONTDLG_GetFaceType(nullptr, "Tarvic Special"), FONTDLG_FACE_TV_SPECIAL);
    EXPECT_EQ(FONTDLG_GetFaceType(nullptr, "ZarnPC"), FONTDLG_FACE_ZARN_PC);
}

TEST_F(Fonts, TheTrueTypeCompanionsReadTheirBytesFromTheSymbolCmap) {
    if (!TNFONT_PrivateTrueTypeLoaded()) GTEST_SKIP() << "the TrueType pair was not made (python3-fonttools)";
    // 0x71 of the special companion is the horizontal line, as wide as a letter.
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading, unlike the cell
    // heights used for the bitmap faces.
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "Tarvic Special");
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE q{}, a{};
    GetTextExtentPoint32A(dc, "\x71", 1, &q);
    GetTextExtentPoint32A(dc, "A", 1, &a);
    EXPECT_GT(q.cx, 0);
    EXPECT_EQ(q.cx, a.cx);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
}

TEST_F(Fonts, TheTextFormKeepsTheFieldsItHasAndTheDefaultsForTheRest) {
    LOGFONTA lf{};
    TNFONT_GetDefaultFont(nullptr, &lf);
    char text[128] = {};
    TNFONT_FormatFontText(&lf, text);
    EXPECT_STREQ(text, "Zarn, 18, 9, 400, 255, 0, 0, 2, 0");
    LOGFONTA back{};
    TNFONT_ParseFontText(&back, text);
    // The whole record is compared, including fields the text does not carry and the bytes behind
    // the name; both records started zeroed, so these match too.
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
    // A short text changes only what it names.
    TNFONT_ParseFontText(&back, "  Courier New, 12");
    EXPECT_STREQ(back.lfFaceName, "Courier New");
    EXPECT_EQ(back.lfHeight, 12);
    // The width is still the 9 parsed from the earlier text.
    EXPECT_EQ(back.lfWidth, 9);
    // No face leaves the record as it was.
    TNFONT_ParseFontText(&back, "   ");
    EXPECT_STREQ(back.lfFaceName, "Courier New");
    // A face name stops at the first character a name cannot hold and is cut at 31 bytes.
    TNFONT_ParseFontText(&back, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij;12");
    // The name part before the semicolon has 36 characters; 31 is LF_FACESIZE less the terminator.
    EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
}

TEST_F(Fonts, TheTableFitTakesTheLargestCellThatFits) {
    struct Case {
        int width, height, columns, rows, kind, w, h;
    };
    // 640 / 80 = 8 and 480 / 24 = 20 give the plain 8 by 20, while the other two kinds settle for
    // lower cells in the same window. 300 / 80 is under 4, yet the result stays at the 4 by 8
    // minimum, as it does for a zero width or a height of 100.
    const Case cases[] = {
        {640, 480, 80, 24, FONTDLG_TABLE_PLAIN, 8, 20},
        {640, 480, 80, 24, FONTDLG_TABLE_GRAPHICS, 8, 16},
        {640, 480, 80, 24, FONTDLG_TABLE_TEKTRONIX, 8, 12},
        {300, 480, 80, 24, FONTDLG_TABLE_PLAIN, 4, 8},
        {0, 480, 80, 24, FONTDLG_TABLE_PLAIN, 4, 8},
        {1300, 900, 80, 24, FONTDLG_TABLE_PLAIN, 16, 16},
        {330, 100, 80, 24, FONTDLG_TABLE_PLAIN, 4, 8},
    };
    for (const Case& c : cases) {
        TNFONT f{};
        FONTDLG_FitFontSize(&f, c.width, c.height, c.columns, c.rows, 1, c.kind);
        EXPECT_EQ(f.cellWidth, c.w) << c.width << "x" << c.height << " kind " << c.kind;
        EXPECT_EQ(f.cellHeight, c.h) << c.width << "x" << c.height << " kind " << c.kind;
    }
}

TEST_F(Fonts, TrueTypeScalingFitsRowsAndColumnsIntoTheWindow) {
    emutest::SetIntSetting(59, 1);
    g_tnFont.main = LOGFONTA{};
    std::strcpy(g_tnFont.main.lfFaceName, "Courier New");
    g_tnFont.main.lfHeight = 20;
    // 400 / 24 allows a cell height of at most 16 and 480 / 80 a width of at most 6, so the
    // requested height of 20 has to shrink.
    TNFONT_FitFontToWindow(nullptr, 24, 80, 480, 400, 1, 0);
    EXPECT_GT(g_tnFont.cellHeight, 0);
    EXPECT_LE(24 * g_tnFont.cellHeight, 400);
    EXPECT_LE(80 * g_tnFont.cellWidth, 480);
    EXPECT_GE(g_tnFont.cellWidth, 4);
}

TEST_F(Fonts, PrivateFilesAreNotTakenFromTheCurrentDirectory) {
    // The fixture has already loaded the files, so they are dropped to make the later call search
    // again.
    TNFONT_RemovePrivateFonts();
    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string planted = tvtest::SandboxDir() + "/planted";
    mkdir(planted.c_str(), 0700);
    // The working directory belongs to the process. Between here and the change back there are
    // just EXPECT checks, since a failing ASSERT would return early and leave later tests in this
    // folder.
    ASSERT_EQ(chdir(planted.c_str()), 0);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // search.
    std::ofstream("zarnfnt.FON") << "not a font";
    // The list ends at a null entry, so this one is empty.
    const char* none[] = {nullptr};
    TNFONT_SetFontFolders(none);
    EXPECT_EQ(TNFONT_AddPrivateFonts(), 0);
    EXPECT_EQ(TNFONT_PrivateTrueTypeLoaded(), 0);
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

class FitToWindow : public ViewFixture {};

TEST_F(FitToWindow, AResizedViewTakesTheLargestCellThatFits) {
    Open();
    Feed("fit\r\n");
    emutest::SetIntSetting(28, 1);
    CRect rc;
    frame->GetWindowRect(&rc);
    // Room for 80 x 24 cells of 10 x 20.
    const int extraW = rc.Width() - View()->Geometry()->pixelWidth, extraH = rc.Height() - View()->Geometry()->pixelHeight;
    // The 2 spare pixels are far below the 80 more that a cell one pixel wider would need.
    frame->SetWindowPos(nullptr, 0, 0, 80 * 10 + extraW + 2, 24 * 20 + extraH + 2, SWP_NOMOVE | SWP_NOZORDER);
    drive.Idle();
    EXPECT_EQ(Split().CellWidth(), 10);
    EXPECT_EQ(Split().CellHeight(), 20);
    EXPECT_EQ(g_tnFont.main.lfHeight, 20);
    // Smaller again: the cell shrinks with it.
    frame->SetWindowPos(nullptr, 0, 0, 80 * 7 + extraW + 2, 24 * 14 + extraH + 2, SWP_NOMOVE | SWP_NOZORDER);
    drive.Idle();
    // The second size checks the bounds and not an exact cell.
    EXPECT_LE(80 * Split().CellWidth(), View()->Geometry()->pixelWidth);
    EXPECT_LE(24 * Split().CellHeight(), View()->Geometry()->pixelHeight);
    EXPECT_NE(CellInk(View(), 0, 0).find('#'), std::string::npos);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// A first start has no stored font text and the frame may ask for the
// terminal font before choosing one itself: the default face still wins.
TEST(FontsFirstStart, AnEmptyFontRecordSelectsTheDefaultPrivateFace) {
    // There is no fixture here, so the test resets the shared state itself and cleans up at its
    // end.
    emutest::ResetNeighbours();
    g_tnFont = TNFONT{};
    TNFONTRECORD record{};
    // The chosen face and the loaded flag land in the global record, while the cell size comes
    // back in the record passed in.
    TNFONT_SelectTerminalFont(nullptr, &record);
    EXPECT_STREQ(g_tnFont.main.lfFaceName, TNFONT_FACE_ZARN);
    EXPECT_EQ(g_tnFont.privateBitmapFonts, 1);
    EXPECT_EQ(g_tnFont.faceClass, 1);
    EXPECT_EQ(record.cellWidth, 9);
    EXPECT_EQ(record.cellHeight, 18);
    TNFONT_DeleteFonts(&g_tnFont);
    TNFONT_RemovePrivateFonts();
}

}  // namespace
}  // namespace viewtest
