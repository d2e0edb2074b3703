/*
 * Tests how on/off words, numbers and strings are read from and written to configuration files.
 * The fixture makes HELP.CFG the current file, and calls with a null section read its TELNET
 * section. Tests that need other contents switch to a file of their own first.
 */
#include "testhost.h"
#include "tnstrings.h"
#include "tvpref.h"

#include <string>

namespace {

class ProfileHelpers : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UseConfigFile("HELP.CFG",
                      "[TELNET]\r\nNo=no\r\nN=N\r\nDel=Delete\r\nBack=backspace\r\nTrue=TRUE\r\nOff=off\r\n"
                      "Maybe=maybe\r\nEmpty=\r\n");
    }
};

struct ToggleCase {
    int kind;
    const char* key;
    int result;
};

// The kind decides which word means off: "No" switches off kind 0 but not kind 1, and "Off"
// switches off kind 3 but not kind 2. A missing key, an empty value or an unknown word gives 1 in
// these rows, and so does "N", because a first letter is not enough.
constexpr ToggleCase kToggleCases[] = {
    {0, "No", 0}, {0, "N", 1}, {0, "Missing", 1}, {0, "Empty", 1}, {1, "No", 1}, {1, "Missing", 1},
    {2, "Missing", 1}, {2, "Off", 1}, {3, "Off", 0}, {3, "Maybe", 1},
};

TEST_F(ProfileHelpers, IsToggleOnByKind) {
    for (const auto& c : kToggleCases) {
        EXPECT_EQ(PREFERIO_IsToggleOnText(c.kind, nullptr, c.key), c.result) << "kind " << c.kind << " " << c.key;
    }
}

// The first word is the default and gives 1, the second gives 0. Only a value equal to the second
// word can therefore return 0, and a missing key counts as the first.
TEST_F(ProfileHelpers, KindFourUsesTheGivenWords) {
    EXPECT_EQ(PREFERIO_ReadToggleText(nullptr, "Del", "Backspace", "Delete"), 0);
    EXPECT_EQ(PREFERIO_ReadToggleText(nullptr, "Back", "Backspace", "Delete"), 1);
    EXPECT_EQ(PREFERIO_ReadToggleText(nullptr, "Missing", "Backspace", "Delete"), 1);
}

// Words compare as the system's case-blind collation does: by letter in
// any case, and with what it ignores or weighs alike (soft hyphens, control
// bytes, ligatures) as well.
TEST_F(ProfileHelpers, ToggleWordsCompareAsTheCollationDoes) {
    struct Case {
        const char* value;
        int result;  // of reading it with the words "Yes" (the default) and "No"
    } cases[] = {
        {"no", 0},       {"NO", 0},        {"nO", 0},      {"No ", 0},  // trailing blank trimmed by the read
        {"Nope", 1},     {"N", 1},         {"", 1},        {"yes", 1},
        {"N\xADo", 0},   {"N\x01o", 0},    {"N-o", 1},     {"N\xF6", 1},
        {"Noo", 1},      {"n", 1},
    };
    for (const auto& c : cases) {
        // Writes the file anew for each row, so Key holds only that row's value.
        UseConfigFile("WORDS.CFG", (std::string("[TELNET]\r\nKey=") + c.value + "\r\n").c_str());
        EXPECT_EQ(PREFERIO_ReadToggleText(nullptr, "Key", "Yes", "No"), c.result) << c.value;
    }
    UseConfigFile("WORDS.CFG", "[TELNET]\r\nKey=strasse\r\n");
    // The literal is split after \xDF because a hex escape would otherwise take the following e as
    // another digit.
    EXPECT_EQ(PREFERIO_ReadToggleText(nullptr, "Key", "On", "Stra\xDF" "e"), 0) << "sharp s is s s";
}

// These calls name the file and section themselves, and the last argument is the default. "maybe"
// is no known word, so key C returns 1 or 0 just as the default says.
TEST_F(ProfileHelpers, PrefTogglesReadAllWordForms) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/PREF.CFG", "[TELNET]\r\nA=TRUE\r\nB=off\r\nC=maybe\r\n");
    UseConfigFile("PREF.CFG");
    EXPECT_EQ(TVPREF_IsToggle("C:\\TEST\\PREF.CFG", "TELNET", "A", 0), 1);
    EXPECT_EQ(TVPREF_IsToggle("C:\\TEST\\PREF.CFG", "TELNET", "B", 1), 0);
    EXPECT_EQ(TVPREF_IsToggle("C:\\TEST\\PREF.CFG", "TELNET", "C", 1), 1);
    EXPECT_EQ(TVPREF_IsToggle("C:\\TEST\\PREF.CFG", "TELNET", "C", 0), 0);
}

TEST_F(ProfileHelpers, NumbersAndStrings) {
    EXPECT_EQ(PREFERIO_GetProfileInt(nullptr, "Missing", 77), 77);
    PREFERIO_WriteProfileInt(nullptr, "Minus", -1);
    char value[16];
    PREFERIO_GetProfileString(nullptr, "Minus", "", value, sizeof value);
    EXPECT_STREQ(value, "-1");
    char text[16];
    EXPECT_EQ(PREFERIO_LoadAppString(TNSTR_ON, text, sizeof text), 2);
    EXPECT_STREQ(text, "On");
    // An unknown id must also empty the buffer, which still holds "On" from the call before.
    EXPECT_EQ(PREFERIO_LoadAppString(1, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // A buffer too small holds what fits and its terminator.
    EXPECT_EQ(PREFERIO_LoadAppString(TNSTR_ON, text, 2), 1);
    EXPECT_STREQ(text, "O");
    EXPECT_EQ(PREFERIO_LoadAppString(TNSTR_ON, text, 1), 0);
    EXPECT_STREQ(text, "");
    // Three bytes are the smallest buffer that takes "On" whole, with its terminator.
    EXPECT_EQ(PREFERIO_LoadAppString(TNSTR_ON, text, 3), 2);
    // Both ids are turned into their texts, so the line written is Yes=No in section Words.
    PREFERIO_WriteProfileTextByIds("Words", TNSTR_YES, TNSTR_NO);
    PREFERIO_GetProfileString("Words", "Yes", "", value, sizeof value);
    EXPECT_STREQ(value, "No");
}

TEST_F(ProfileHelpers, WritingWithoutAFileAsksOnceForTexts) {
    // Without a file name a text write asks for one and a number write just fails. The question
    // count keeps running: the unanswered write makes it 1, the answered one 2. The answer is
    // stored as the configuration file, and the same call then writes to it.
    PORTING_Record().configFile[0] = '\0';
    EXPECT_FALSE(PREFERIO_WriteProfileInt(nullptr, "N", 1));
    EXPECT_EQ(host.fileNameQuestions, 0) << "numbers never ask";
    EXPECT_FALSE(PREFERIO_WriteProfileString(nullptr, "K", "v"));
    EXPECT_EQ(host.fileNameQuestions, 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "");

    host.fileNameAnswer = "C:\\TEST\\NAMED.CFG";
    EXPECT_TRUE(PREFERIO_WriteProfileString(nullptr, "K", "v"));
    EXPECT_EQ(host.fileNameQuestions, 2);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\TEST\\NAMED.CFG");
    EXPECT_NE(tvtest::ReadHostFile(tvtest::DriveC() + "/TEST/NAMED.CFG").find("K=v"), std::string::npos);
}

}  // namespace
