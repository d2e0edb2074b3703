// Profile utilities: toggles, font text, section copies, window placement,
// the tokenizer and the packed code string.
#include "tvtoolbox.h"
#include "toolbox_ids.h"

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the profile, font text, placement and tokenizer functions mostly through tables of cases,
// where a loop prepares the input, calls the function and compares its result or the text it
// stored. The profile tests write real keys through the Windows profile calls and read them back
// the same way, so the toolbox is checked against the system's own view of the file. Many of them
// share one file and stay apart by their section names; reusing a section would let a key left by
// one test reach another. The placement tests need a real window, while the font and tokenizer
// tests work on memory alone.
constexpr char kFile[] = "C:\\PREFS.CFG";

std::string Value(const char* section, const char* key, const char* file = kFile) {
    char buffer[256] = {};
    GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, file);
    return buffer;
}

// Letter case and the leading blank in " yes" make no difference. A text that is no known word
// falls back like a missing key: "maybe" gives 1 with fallback 1 and 0 with fallback 0, and an
// empty value does the same.
TEST(Toggles, ReadWordsAndDefaults) {
    struct Case {
        const char* value;  // null: key missing
        int fallback;
        int expected;
    };
    const Case cases[] = {
        {"TRUE", 0, 1}, {"off", 1, 0},  {"maybe", 1, 1}, {"maybe", 0, 0}, {"", 1, 1},  {"", 0, 0},
        {"yes", 0, 1},  {"NO", 1, 0},   {"On", 0, 1},    {"0", 1, 0},     {"1", 0, 1}, {"false", 1, 0},
        {nullptr, 1, 1}, {nullptr, 0, 0}, {" yes", 0, 1},
    };
    for (const Case& c : cases) {
        // A null value makes this call delete the key. Without that, the first missing-key row
        // would still find "false" from the row before it and read 0 where it expects the fallback
        // 1.
        WritePrivateProfileStringA("S", "Key", c.value, kFile);
        EXPECT_EQ(TVPREF_IsToggle(kFile, "S", "Key", c.fallback), c.expected) << (c.value ? c.value : "(missing)");
    }
}

TEST(Toggles, NullFileMeansWinIni) {
    // WriteProfileStringA and GetProfileStringA work on WIN.INI, the file that a null file name
    // must select for reading as well as for writing.
    WriteProfileStringA("TVTEST", "Flag", "Yes");
    EXPECT_EQ(TVPREF_IsToggle(nullptr, "TVTEST", "Flag", 0), 1);
    TVPREF_WriteToggle(nullptr, "TVTEST", "Flag", 0, 4);
    char value[16] = {};
    GetProfileStringA("TVTEST", "Flag", "", value, sizeof value);
    EXPECT_STREQ(value, "False");
}

// Styles 0 to 5 come in pairs that write the same words, so the low bit has no effect on writing,
// and 9 ends up with the On and Off words. Any nonzero value stores the true word, but the return
// value is the number passed in: 7 comes back as 7, not as 1.
TEST(Toggles, WriteStyles) {
    struct Case {
        int style;
        const char* truth;
        const char* falsehood;
    };
    const Case cases[] = {{0, "Yes", "No"}, {1, "Yes", "No"},   {2, "On", "Off"}, {3, "On", "Off"},
                          {4, "True", "False"}, {5, "True", "False"}, {6, "1", "0"}, {9, "On", "Off"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TVPREF_WriteToggle(kFile, "W", "K", 7, c.style), 7);
        EXPECT_EQ(Value("W", "K"), c.truth) << c.style;
        EXPECT_EQ(TVPREF_WriteToggle(kFile, "W", "K", 0, c.style), 0);
        EXPECT_EQ(Value("W", "K"), c.falsehood) << c.style;
    }
}

// Finds the toolbox module already loaded in the process. The handle adds no reference, so it must
// not be freed.
HINSTANCE Toolbox() { return GetModuleHandleA("TVTOOLBOX.DLL"); }

// Here the low bit of the style does count, as it turns the answer round: "No" gives 0 under style
// 0 and 1 under style 1, "off" gives 0 under 2 and 1 under 3. Under style 0 a missing key and an
// unknown word both give 1. The style 6 rows expect 1 for "0" and 0 for "1", the reverse of what
// TVPREF_IsToggle makes of the same texts.
TEST(Toggles, GetToggleByStringIds) {
    // Key name string: the toolbox's own "On" serves as a key name here.
    struct Case {
        int style;
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {0, nullptr, 1}, {0, "yes", 1}, {0, "No", 0}, {0, "other", 1},
        {1, "No", 1},    {1, "Yes", 0}, {2, "off", 0}, {3, "off", 1}, {3, "On", 0},
        {6, "0", 1},     {6, "1", 0},   {8, "Off", 0},
    };
    for (const Case& c : cases) {
        // The key written must equal the text of IDS_TOGGLE_ON, because the function receives the
        // key name as a string id; a changed resource text would make it look for another key.
        WritePrivateProfileStringA("G", "On", c.value, kFile);
        EXPECT_EQ(TVPREF_GetToggle(Toolbox(), kFile, c.style, "G", IDS_TOGGLE_ON, IDS_TOGGLE_ZERO, IDS_TOGGLE_ONE),
                  c.expected)
            << c.style << " " << (c.value ? c.value : "(missing)");
    }
}

// The comparison respects case, so "off" finds nothing and gives 0. The id of "Off" is found in
// 1100 to 1107 but not in 1100 to 1102, which shows that the upper bound is obeyed.
TEST(ResourceIds, ExactTextInTheRange) {
    EXPECT_EQ(TVPREF_GetResourceId("Off", nullptr, 1100, 1107), static_cast<UINT>(IDS_TOGGLE_OFF));
    EXPECT_EQ(TVPREF_GetResourceId("off", nullptr, 1100, 1107), 0u);
    EXPECT_EQ(TVPREF_GetResourceId("Off", nullptr, 1100, 1102), 0u);
    EXPECT_EQ(TVPREF_GetResourceId("TVFILEIO.DLL", Toolbox(), 41000, 41100), 41041u);
}

// The result is the number of keys copied, so a missing source section gives 0. Copying merges
// into the target section: C was there before and must survive next to A and B.
TEST(CopySection, CopiesEveryKeyAndKeepsTheOthers) {
    WritePrivateProfileStringA("From", "A", "1", "C:\\SRC.INI");
    WritePrivateProfileStringA("From", "B", "two words", "C:\\SRC.INI");
    WritePrivateProfileStringA("To", "C", "kept", "C:\\DST.INI");
    EXPECT_EQ(TVPREF_CopySection("C:\\SRC.INI", "C:\\DST.INI", "From", "To"), 2);
    EXPECT_EQ(Value("To", "A", "C:\\DST.INI"), "1");
    EXPECT_EQ(Value("To", "B", "C:\\DST.INI"), "two words");
    EXPECT_EQ(Value("To", "C", "C:\\DST.INI"), "kept");
    EXPECT_EQ(TVPREF_CopySection("C:\\SRC.INI", "C:\\DST.INI", "Missing", "To"), 0);
}

// Fields not passed in stay zero through the value initialization. The face must fit in lfFaceName
// with its null, so it may have at most 31 characters.
LOGFONTA Font(const char* face, LONG height, LONG weight, BYTE pitch) {
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, face);
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfPitchAndFamily = pitch;
    return font;
}

// After the face come height, width, weight and charset, then three fields that are zero in this
// font, and the pitch last. The returned length leaves out the terminating null.
TEST(FontText, WrittenForm) {
    LOGFONTA font = Font("Courier", 10, 400, 49);
    font.lfCharSet = 255;
    font.lfItalic = 1;  // not part of the text form
    char text[128];
    int length = TVPREF_LogFont2Str(text, &font);
    EXPECT_STREQ(text, "Courier, 10, 0, 400, 255, 0, 0, 0, 49");
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
}

// A field missing from the text keeps the value the font had, so "Courier New, 12" changes face
// and height alone. The face is the exception: an empty text clears it. 511 does not fit the
// one-byte charset and comes out as 255, and a face that is too long is cut to 31 characters.
TEST(FontText, ReadForms) {
    struct Case {
        const char* text;
        const char* face;
        LONG height, width, weight;
        BYTE charset, pitch;
    };
    // Fields start from a font with height 1, width 2, weight 3, charset 4, pitch 5.
    const Case cases[] = {
        {"Courier New, 12", "Courier New", 12, 2, 3, 4, 5},
        {"  Courier, 10, 0, 400, 255, 0, 0, 0, 49", "Courier", 10, 0, 400, 255, 49},
        {"Terminal, -8, 0, 700, 511", "Terminal", -8, 0, 700, 255, 5},
        {"Arial", "Arial", 1, 2, 3, 4, 5},
        {"", "", 1, 2, 3, 4, 5},
        {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF, 9" , "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 9, 2, 3, 4, 5},
    };
    for (const Case& c : cases) {
        LOGFONTA font = Font("Old", 1, 3, 5);
        font.lfWidth = 2;
        font.lfCharSet = 4;
        // "Old" and its null take the first four bytes; the rest is filled so that no zero left
        // from initialization can end a face that was copied without its null.
        std::memset(font.lfFaceName + 4, 'z', sizeof font.lfFaceName - 4);
        TVPREF_Str2LogFont(c.text, &font);
        // strnlen stops at the end of the array, so an unterminated face fails the next check
        // instead of being read past its end.
        EXPECT_EQ(std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName)), c.face) << c.text;
        EXPECT_LT(strnlen(font.lfFaceName, sizeof font.lfFaceName), sizeof font.lfFaceName);
        EXPECT_EQ(font.lfHeight, c.height) << c.text;
        EXPECT_EQ(font.lfWidth, c.width) << c.text;
        EXPECT_EQ(font.lfWeight, c.weight) << c.text;
        EXPECT_EQ(font.lfCharSet, c.charset) << c.text;
        EXPECT_EQ(font.lfPitchAndFamily, c.pitch) << c.text;
    }
}

// The placement tests further down store their coordinates through this function, so they rest on
// its result.
TEST(ProfileInt, WritesDecimal) {
    EXPECT_TRUE(TVWritePrivateProfileInt("N", "V", -42, kFile));
    EXPECT_EQ(Value("N", "V"), "-42");
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "TVPlacementTest";
        // The class stays registered after a test, so a later registration in the same process
        // fails. The result is ignored on purpose, since the window can then use the class already
        // there.
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "TVPlacementTest", "w", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { DestroyWindow(window_); }
    // Gives the restored rectangle as edges rather than as a size: a window at 10, 20 of 300 by
    // 200 reads 10, 20, 310, 220. GetWindowPlacement needs the length field filled in first.
    RECT Normal() {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(window_, &wp);
        return wp.rcNormalPosition;
    }
    HWND window_ = nullptr;
};

// The numbers fit a screen of 1024 by 768: left and top are an eighth of it (128 and 96), right
// and bottom seven times those (896 and 672).
TEST_F(Placement, DefaultsOnAnEmptySection) {
    int show = -1;
    EXPECT_TRUE(TVRenewWindowPlacement(window_, "Empty", kFile, FALSE, &show));
    EXPECT_EQ(show, 1);
    RECT r = Normal();
    EXPECT_EQ(r.left, 128);
    EXPECT_EQ(r.top, 96);
    EXPECT_EQ(r.right, 896);
    EXPECT_EQ(r.bottom, 672);
}

// The inputs run top, left, bottom, right, but a RECT runs left, top, right, bottom. One bad
// coordinate takes its default and also discards the saved right and bottom, which become seven
// times the left and top in use: top 765 gives 96, then 60 * 7 = 420 and 96 * 7 = 672. In the last
// row 9/10 of 1024 and 768, rounded down, gives 921 and 691.
TEST_F(Placement, SavedPositions) {
    struct Case {
        int top, left, bottom, right;
        RECT expected;
    };
    const Case cases[] = {
        {50, 60, 400, 500, {60, 50, 500, 400}},
        {765, 60, 400, 500, {60, 96, 420, 672}},    // top beyond the screen: out of range
        {-5, 60, 400, 500, {60, 96, 420, 672}},
        {50, 1020, 400, 500, {128, 50, 896, 350}},  // left out of range
        {50, 60, 900, 2000, {60, 50, 921, 691}},    // bottom and right cut to 9/10
    };
    for (const Case& c : cases) {
        TVWritePrivateProfileInt("P", "Top", c.top, kFile);
        TVWritePrivateProfileInt("P", "Left", c.left, kFile);
        TVWritePrivateProfileInt("P", "Bottom", c.bottom, kFile);
        TVWritePrivateProfileInt("P", "Right", c.right, kFile);
        int show = SW_SHOWNORMAL;
        TVRenewWindowPlacement(window_, "P", kFile, FALSE, &show);
        RECT r = Normal();
        EXPECT_EQ(r.left, c.expected.left) << c.top << "," << c.left;
        EXPECT_EQ(r.top, c.expected.top) << c.top << "," << c.left;
        EXPECT_EQ(r.right, c.expected.right) << c.top << "," << c.left;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.top << "," << c.left;
    }
}

// Checks the order of the keys as well as their names, then restores from the same section to show
// that saving and renewing agree.
TEST_F(Placement, SaveWritesTheNineKeys) {
    EXPECT_TRUE(TVSaveWindowPlacement(window_, "Saved", kFile));
    std::vector<std::string> keys;
    char names[1024] = {};
    GetPrivateProfileStringA("Saved", nullptr, "", names, sizeof names, kFile);
    // With a null key name the call returns the key names one after another, each ended by a null
    // and the list by an empty name, which stops this loop.
    for (const char* k = names; *k; k += std::strlen(k) + 1) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ShowCmd", "MinX", "MinY", "MaxX", "MaxY", "Top", "Left", "Bottom",
                                              "Right"}));
    EXPECT_EQ(Value("Saved", "Left"), "10");
    EXPECT_EQ(Value("Saved", "Bottom"), "220");
    int show = -1;
    TVRenewWindowPlacement(window_, "Saved", kFile, TRUE, &show);
    RECT r = Normal();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
}

// The tokenizer takes a writable pointer, so it gets a copy of the text including its null. It
// hands back the place to go on from in next, which feeds the following call. The guard ends the
// loop after 20 tokens should null never come.
std::vector<std::string> Tokens(const char* text, const char* delimiters) {
    std::vector<char> buffer(text, text + std::strlen(text) + 1);
    std::vector<std::string> tokens;
    char* next = buffer.data();
    for (int guard = 0; guard < 20; ++guard) {
        char* token = TVStrTokSafe(next, delimiters, &next);
        if (!token) break;
        tokens.push_back(token);
    }
    return tokens;
}

// Runs of delimiters yield no empty tokens. Quotes hide a delimiter and stay in the token, and an
// unclosed quote reaches to the end of the text. The \xff row covers a delimiter that is negative
// where char is signed.
TEST(StrTokSafe, Cases) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a,\"b,c\",d", ",", {"a", "\"b,c\"", "d"}},
        {",,a,,b,,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"one two\tthree", " \t", {"one", "two", "three"}},
        {"\"unclosed, quote", ",", {"\"unclosed, quote"}},
        {"x\xff y", "\xff", {"x", " y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text, c.delimiters), c.expected) << c.text;
    EXPECT_EQ(TVStrTokSafe(nullptr, ",", nullptr), nullptr);
}

// Slices count from 1 and take four characters, the first in the lowest byte: "ABCD" is 41 42 43
// 44 in hex and gives 0x44434241. An incomplete slice gives -1, as slice 2 of "ABCDEF" with only
// "EF" left. Slice 7 covers characters 25 to 28, here "4567".
TEST(GetFunc, SlicesOfTheCodeString) {
    struct Case {
        const char* value;
        int slice;
        LONG expected;
    };
    const Case cases[] = {
        {"ABCDEF", 1, 0x44434241}, {"ABCDEF", 2, -1}, {"ABCDEFGH", 2, 0x48474645}, {"", 1, -1},
        {"ABCD", 0, -1},           {"ABCD", 8, -1},
        {"0123456789012345678901234567", 7, 0x37363534},
    };
    for (const Case& c : cases) {
        WriteProfileStringA("TCPIP", "FUNC", c.value);
        EXPECT_EQ(TV_GetFunc(c.slice), c.expected) << c.value << " " << c.slice;
    }
}

}  // namespace
