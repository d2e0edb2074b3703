/*
 * Checks how a configuration file becomes option bits, colours, a window rectangle, toolbar
 * placement and button pad calls, and how these are written back. Tests that need a file hand its
 * text to UseConfigFile first, then call the PREFERIO functions. Results are read back from the
 * profile through Value, from the option bits, or from what the fixture's host object recorded.
 * The remaining tests call the token and suffix helpers directly or run with no file named.
 */
#include "testhost.h"
#include "tnsession.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

class WindowSections : public SessionTest {
protected:
    static std::string Value(const char* section, const char* key) {
        char value[256];
        // The default text tells a key that is missing from one that is present, which the removal
        // checks depend on.
        PREFERIO_GetProfileString(section, key, "<absent>", value, sizeof value);
        return value;
    }
};

struct BarCase {
    const char* name;
    const char* file;
    DWORD bit;
    bool set;
};

// ToolBar=Off clears its bit only beside Version=BAR in exactly that case; with no version, or
// with "bar", the toolbar stays on. Absent keys leave the toolbar and status bar on and the smart
// buttons off. On and Off are accepted in differing case, while "Nope" does not count as "No".
const BarCase kBarCases[] = {
    {"toolbar off without version", "ToolBar=Off", TNOPT_TOOLBAR, true},
    {"toolbar off with version", "ToolBar=Off\r\nVersion=BAR", TNOPT_TOOLBAR, false},
    {"toolbar off with another version", "ToolBar=Off\r\nVersion=bar", TNOPT_TOOLBAR, true},
    {"toolbar absent", "Version=BAR", TNOPT_TOOLBAR, true},
    {"smart buttons absent", "Version=BAR", TNOPT_SMARTBUTTONS, false},
    {"smart buttons on", "SmartButtons=ON", TNOPT_SMARTBUTTONS, true},
    {"status bar absent", "Version=BAR", TNOPT_STATUSBAR, true},
    {"status bar off", "StatusBar=off", TNOPT_STATUSBAR, false},
    {"split history on", "SplitHist=On", TNOPT_SPLITHIST, true},
    {"script menu no", "ScriptMenu=No", TNOPT_SCRIPTMENU, false},
    {"script menu misspelt", "ScriptMenu=Nope", TNOPT_SCRIPTMENU, true},
};

class BarKeys : public SessionTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarKeys, ReadAsTheRulesSay) {
    const BarCase& c = GetParam();
    UseConfigFile("BAR.CFG", (std::string("[TELNET]\r\n") + c.file + "\r\n").c_str());
    // Cleared first, so the last check sees just what the bar reader itself does to the flag.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    PREFERIO_ReadBarSettings(nullptr, nullptr);
    EXPECT_EQ(PREFERIO_TestOption(c.bit) == 1, c.set);
    EXPECT_FALSE(Modified()) << "the bar reader does not mark the settings";
}

INSTANTIATE_TEST_SUITE_P(Bars, BarKeys, ::testing::ValuesIn(kBarCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        // Test names may hold only letters, digits and underscores, so "toolbar absent" becomes
        // "toolbar_absent". The cast matters because isalnum is undefined for negative char
        // values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

TEST_F(WindowSections, ColourPairForms) {
    UseConfigFile("COL.CFG",
                  "[Colors]\r\nNormal=00FF0000, 0000FF00\r\nBold=00FF0000 0000FF00\r\nReverse=00123456\r\n");
    PREFERIO_ReadBarSettings(nullptr, nullptr);
    // Reading and writing back normalises the pair: two numbers separated by a blank return with a
    // comma, and a missing background is written as FFFFFFFF. A colour that the file did not set
    // gains no key.
    PREFERIO_WriteColorSections();
    EXPECT_EQ(Value("Colors", "Normal"), "00FF0000, 0000FF00");
    EXPECT_EQ(Value("Colors", "Bold"), "00FF0000, 0000FF00") << "a blank alone separates the pair too";
    EXPECT_EQ(Value("Colors", "Reverse"), "00123456, FFFFFFFF") << "a single number sets only the foreground";
    EXPECT_EQ(Value("Colors", "History Bold"), "<absent>");
}

TEST_F(WindowSections, ColourBackAtItsDefaultLosesItsKey) {
    UseConfigFile("RESET.CFG", "[Ansi-Colors]\r\nRed=000000FF, 00000000\r\n");
    PREFERIO_ReadBarSettings(nullptr, nullptr);
    // Puts Red back at its default after the file changed it, so the writer has to delete the old
    // key rather than leave it to be read next time.
    host.TNCOLORS_ResetTables();
    PREFERIO_WriteColorSections();
    EXPECT_EQ(Value("Ansi-Colors", "Red"), "<absent>");
}

TEST_F(WindowSections, NextToken) {
    char word[80];
    // Each call returns where the next one must start. Leading blanks are skipped, a comma is a
    // token of its own, and the digits are not validated, so "0000FFzz" comes through whole. Null
    // means that no token was left.
    const char* p = PREFERIO_NextToken("  00FF00AA, 0000FFzz", word);
    EXPECT_STREQ(word, "00FF00AA");
    p = PREFERIO_NextToken(p, word);
    EXPECT_STREQ(word, ",");
    p = PREFERIO_NextToken(p, word);
    EXPECT_STREQ(word, "0000FFzz");
    EXPECT_EQ(PREFERIO_NextToken(p, word), nullptr);
}

TEST_F(WindowSections, DefaultRectangleOnA1024By768Screen) {
    UseConfigFile("WIN.CFG", "[TELNET]\r\nHost=x\r\n");
    PREFERIO_RestoreWindowState(nullptr);
    ASSERT_TRUE(host.moved);
    // The default leaves an eighth of the screen on each side: 1024 / 8 = 128 and 768 / 8 = 96,
    // with a size of three quarters, 768 by 576.
    EXPECT_EQ(host.movedTo.left, 128);
    EXPECT_EQ(host.movedTo.top, 96);
    EXPECT_EQ(host.movedTo.right - host.movedTo.left, 768);
    EXPECT_EQ(host.movedTo.bottom - host.movedTo.top, 576);
}

TEST_F(WindowSections, NoFileNamedMovesNothing) {
    PREFERIO_RestoreWindowState(nullptr);
    EXPECT_FALSE(host.moved);
    PREFERIO_SaveWindowState(nullptr);
    const INT placement[6] = {1, 2, 3, 4, 5, 6};
    PREFERIO_WriteToolBarPlacement(placement);
    // Without a configuration file the window calls must not prompt for one either.
    EXPECT_EQ(host.fileNameQuestions, 0);
}

struct RectCase {
    const char* name;
    RECT saved;
    // A rectangle keeps its size and is shifted until it fits: 1500 to 2000 is 500 wide, so its
    // left edge becomes 1024 - 500 = 524. One larger than the screen is cut to the screen, and one
    // whose right or bottom lies before its left or top gives way to the default rectangle.
    RECT expected;
};

// A rectangle saved on another screen is brought onto this one.
constexpr RectCase kRectCases[] = {
    {"inside", {10, 20, 500, 400}, {10, 20, 500, 400}},
    {"off to the right", {1500, 100, 2000, 500}, {524, 100, 1024, 500}},
    {"larger than the screen", {-50, -40, 3000, 2000}, {0, 0, 1024, 768}},
    {"above the top", {100, -300, 600, 200}, {100, 0, 600, 500}},
    {"empty", {500, 500, 400, 400}, {128, 96, 896, 672}},
    // Any int a file holds, without overflow on the way.
    {"widest ints", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 1024, 768}},
    {"far left and up", {INT_MIN, INT_MIN, INT_MIN + 300, INT_MIN + 200}, {0, 0, 300, 200}},
    {"far right and down", {INT_MAX - 300, INT_MAX - 200, INT_MAX, INT_MAX}, {724, 568, 1024, 768}},
    {"reversed ints", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {128, 96, 896, 672}},
};

TEST_F(WindowSections, RestoredRectangleIsClampedToTheScreen) {
    for (const auto& c : kRectCases) {
        SCOPED_TRACE(c.name);
        const std::string text = "[Window]\r\nLeft=" + std::to_string(c.saved.left) + "\r\nTop=" +
                                 std::to_string(c.saved.top) + "\r\nRight=" + std::to_string(c.saved.right) +
                                 "\r\nBottom=" + std::to_string(c.saved.bottom) + "\r\n";
        UseConfigFile("RECT.CFG", text.c_str());
        // One host object serves every row, so a flag left from the row before would hide a call
        // that moved nothing.
        host.moved = false;
        PREFERIO_RestoreWindowRect(nullptr);
        ASSERT_TRUE(host.moved);
        EXPECT_EQ(host.movedTo.left, c.expected.left);
        EXPECT_EQ(host.movedTo.top, c.expected.top);
        EXPECT_EQ(host.movedTo.right, c.expected.right);
        EXPECT_EQ(host.movedTo.bottom, c.expected.bottom);
    }
}

TEST_F(WindowSections, SavedWindowUsesTheRestoredRectangleAndTheFont) {
    UseConfigFile("SAVE.CFG", "[TELNET]\r\nHost=x\r\n");
    host.restoredRect = {11, 22, 333, 444};
    PREFERIO_SaveWindowState(nullptr);
    EXPECT_EQ(Value("Window", "Left"), "11");
    EXPECT_EQ(Value("Window", "Top"), "22");
    EXPECT_EQ(Value("Window", "Right"), "333");
    EXPECT_EQ(Value("Window", "Bottom"), "444");
    // The font is stored in the TELNET section, apart from the rectangle in Window.
    EXPECT_EQ(Value("TELNET", "Font"), "Courier New, 16, 0, 400, 0, 0, 0, 0, 49");
}

TEST_F(WindowSections, ToolBarPlacementRoundTrips) {
    UseConfigFile("TB.CFG", "[TELNET]\r\nHost=x\r\n");
    // The first number is stored as Left and the last as DockBottom. A negative position must
    // survive the text form, and a zero is written out rather than leaving its key absent.
    const INT placement[6] = {-4, 10, 300, 40, 1, 0};
    PREFERIO_WriteToolBarPlacement(placement);
    EXPECT_EQ(Value("TOOLBAR", "Left"), "-4");
    EXPECT_EQ(Value("TOOLBAR", "DockBottom"), "0");
    INT back[6] = {};
    PREFERIO_ReadToolBarPlacement(back);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], placement[i]);
}

TEST_F(WindowSections, ButtonPadSuffixes) {
    struct Suffix {
        const char* emulation;
        const char* suffix;
    };
    // VT, TVI and WYSE names lose their digits, both longer ANSI names share "ANSI-", and AT386
    // and TTY have no suffix. Letter case is kept, so "vt100" gives "vt".
    constexpr Suffix kSuffixes[] = {
        {"ANSI", "ANSI"}, {"ANSI-BBS", "ANSI-"}, {"ANSI-SCO", "ANSI-"}, {"AT386", ""}, {"VT100", "VT"},
        {"VT220", "VT"},  {"VT320", "VT"},       {"VT340", "VT"},       {"VT420", "VT"}, {"VT52", "VT"},
        {"TVI950", "TVI"}, {"TVI955", "TVI"},    {"WYSE50", "WYSE"},    {"WYSE60", "WYSE"}, {"TTY", ""},
        {"vt100", "vt"},
    };
    for (const auto& s : kSuffixes) {
        char suffix[16];
        PREFERIO_PadSuffix(s.emulation, suffix, sizeof suffix);
        EXPECT_STREQ(suffix, s.suffix) << s.emulation;
    }
}

TEST_F(WindowSections, ButtonPadLoadsAndSavesWithTheFamilySuffix) {
    UseConfigFile("PAD.CFG", "[TELNET]\r\nHost=x\r\n");
    TNSESSION* session = TNINIT_AllocSession(nullptr);
    TN_SetSession(session);
    session->buttonPad = reinterpret_cast<HWND>(0x77);
    // The emulation is chosen before the pad is restored, because the suffix passed to the host
    // follows from it: TVI955 gives "TVI".
    PREFERIO_SetEmulationDirect(EMU_TVI955);
    PREFERIO_RestoreWindowAndPad(nullptr);
    host.padShown = true;
    PREFERIO_SaveButtonPad();
    // Restoring makes the call with mode 0 and saving the one with mode 1, which also carries the
    // shown state set just before.
    ASSERT_EQ(host.padCalls.size(), 2u);
    EXPECT_EQ(host.padCalls[0].suffix, "TVI");
    EXPECT_EQ(host.padCalls[0].mode, 0);
    EXPECT_EQ(host.padCalls[1].mode, 1);
    EXPECT_EQ(host.padCalls[1].shown, 1);
    TNINIT_FreeSession(session);
}

}  // namespace
