/*
 * Checks how the environment decides the library's language, and what follows from it: file names,
 * loaded language libraries, character sets and the country code. The base fixture clears the
 * locale variables and starts from US English; a test then sets a variable and calls the library,
 * which reads the language anew. The derived fixture adds a Japanese system locale for the string
 * functions, which must treat a two-byte character as one unit. Library loads are counted per
 * component, so the tests balance them with frees.
 */
#include "../core32_internal.h"

#include <platform/module.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The system's language for one test: a POSIX locale name, or the
// platform's own system locale (which also picks the ANSI code page).
class CoreLanguage : public ::testing::Test {
protected:
    // A leftover variable such as LC_ALL would outrank LANG and hide what a test sets, so the
    // variables are cleared first.
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "TARVIC_LOCALE", "TARVIC_SYSTEM_LOCALE"})
            unsetenv(name);
        setenv("LANG", "en_US.UTF-8", 1);
    }
    static void Posix(const char* locale) { setenv("LANG", locale, 1); }
    static void SystemLocale(const char* locale) { setenv("TARVIC_SYSTEM_LOCALE", locale, 1); }
};

// The buffer starts as "junk" so that a failing call must also empty it: the tests expect "0:",
// and an untouched buffer would give "0:junk". The size passed on may be smaller than the real
// buffer but never larger than 64.
std::string FileName(int component, int kind, int size = 64) {
    char name[64] = "junk";
    const BOOL ok = INTGetFileName(component, kind, name, size);
    return ok ? std::string(name) : "0:" + std::string(name);
}

// For a null module GetModuleFileNameA gives the path of the program itself, so a library that is
// not loaded shows up as a name that does not match.
std::string ModuleFile(HINSTANCE module) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    return path;
}

}  // namespace

TEST_F(CoreLanguage, TheLanguageComesFromTheLocale) {
    struct Case {
        const char* variable;
        const char* locale;
        int id;
    };
    // The part after a dot or an at sign does not change the result, but the country can: de_DE
    // gives 2, de_CH 16 and de_AT 55. The hexadecimal form 0x0411 gives the same 13 as ja_JP.
    constexpr Case kCases[] = {
        {"LANG", "de_DE.UTF-8", 2}, {"LANG", "fr_FR", 3},       {"LANG", "ja_JP.eucJP", 13},
        {"LANG", "C", 0},           {"LC_ALL", "de_AT@euro", 55}, {"LANG", "de_CH", 16}, {"LC_ALL", "it", 7},
        {"TARVIC_SYSTEM_LOCALE", "ko-KR", 0}, {"TARVIC_SYSTEM_LOCALE", "zh-TW", 20},
        {"TARVIC_SYSTEM_LOCALE", "0x0411", 13},
    };
    for (const Case& c : kCases) {
        // Resets the variables for each row. Without it the LC_ALL of the de_AT row would still
        // win over LANG in the de_CH row.
        SetUp();
        setenv(c.variable, c.locale, 1);
        EXPECT_EQ(INTGetLanguageID(), c.id) << c.variable << "=" << c.locale;
    }
}

TEST_F(CoreLanguage, GermanNamesTheGermanFiles) {
    Posix("de_DE.UTF-8");
    EXPECT_EQ(FileName(5, 1), "TVCFGDEU.DLL");
    EXPECT_EQ(FileName(5, 2), "TVCFGDEU.HLP");
    EXPECT_EQ(FileName(5, 3), "TVCFGDEU");
    // Kinds 1 to 3 give the library, the help file and the bare name; 4 is out of range, fails and
    // empties the buffer.
    EXPECT_EQ(FileName(5, 4), "0:");
    EXPECT_EQ(FileName(5, 1, 12), "0:") << "no room for the terminating zero";
    // "TVCFGDEU.DLL" has 12 characters, so 13 bytes are the least that will do.
    EXPECT_EQ(FileName(5, 1, 13), "TVCFGDEU.DLL");
    EXPECT_EQ(FileName(2, 1), "0:") << "no component code";
    EXPECT_EQ(FileName(32, 1), "0:");
}

TEST_F(CoreLanguage, LanguagesWithoutResourceFilesNameNone) {
    Posix("ru_RU");
    // The language is recognised and has a number; what fails below is finding files for it.
    EXPECT_EQ(INTGetLanguageID(), 71);
    EXPECT_EQ(FileName(5, 1), "0:");
    EXPECT_EQ(INTLoadLibrary(3), nullptr);
    EXPECT_FALSE(INTWinHelp(nullptr, 3, 0, 0));
}

TEST_F(CoreLanguage, DoubleByteLanguages) {
    EXPECT_FALSE(TVINTIsLangDBCS());
    for (const char* locale : {"ja_JP", "zh_CN", "zh_TW", "ko_KR"}) {
        Posix(locale);
        // Compared with the language number, because a locale that maps to 0 must not count as
        // double-byte. The plain check of ja_JP after the loop keeps this from passing with FALSE
        // throughout.
        EXPECT_EQ(TVINTIsLangDBCS(), INTGetLanguageID() != 0) << locale;
    }
    Posix("ja_JP");
    EXPECT_TRUE(TVINTIsLangDBCS());
}

TEST_F(CoreLanguage, CharacterSetsAndFixedFonts) {
    struct Case {
        int id;
        BYTE charset;
        const char* face;
    };
    constexpr Case kCases[] = {
        {13, 128, "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"}, {18, 129, "\xB1\xBC\xB8\xB2\xC3\xBC"},
        {19, 134, "FixedSys"},                             {20, 136, "\xB2\xD3\xA9\xFA\xC5\xE9"},
        {2, 0, "FixedSys"},
    };
    for (const Case& c : kCases) {
        char face[32];
        EXPECT_EQ(TVGetDefaultCharSet(c.id), c.charset) << c.id;
        EXPECT_STREQ(TVGetDefaultFixedFont(c.id, face, 0), c.face) << c.id;
    }
    // -1 stands for the current language.
    EXPECT_EQ(TVGetDefaultCharSet(-1), TVGetDefaultCharSet(CORE_CurrentLanguage()));
}

TEST_F(CoreLanguage, LanguageLibrariesAreCountedPerComponent) {
    HINSTANCE first = INTLoadLibrary(3);
    // By the old LoadLibrary convention values below 32 are error codes, so a test for null would
    // not be enough.
    ASSERT_GT(reinterpret_cast<UINT_PTR>(first), 31u);
    EXPECT_NE(ModuleFile(first).find("tvtelenu"), std::string::npos);
    EXPECT_EQ(INTLoadLibrary(3), first);
    // This lookup adds no use: two loads and two frees are enough to unload the library.
    EXPECT_EQ(INTGetWindowInstance(3), first);
    INTFreeLibrary(3);
    EXPECT_NE(GetModuleHandleA("TVTELENU.DLL"), nullptr) << "one use left";
    INTFreeLibrary(3);
    EXPECT_EQ(GetModuleHandleA("TVTELENU.DLL"), nullptr);
    EXPECT_EQ(INTGetWindowInstance(3), nullptr);
    // A free with nothing loaded must do no harm.
    INTFreeLibrary(3);
    EXPECT_EQ(INTLoadLibrary(33), nullptr);
    EXPECT_EQ(INTGetWindowInstance(2), GetModuleHandleA("TVCORE32.DLL")) << "the library itself";
}

TEST_F(CoreLanguage, ANewLanguageReloadsTheLibrariesUnderItsOwnNames) {
    ASSERT_NE(INTLoadLibrary(3), nullptr);
    // With TRUE the change takes effect at once: the English library of component 3 is replaced by
    // the German one and the number is stored as text in the registry.
    ASSERT_TRUE(INTSetLanguageID(2, TRUE));
    EXPECT_NE(ModuleFile(INTGetWindowInstance(3)).find("tvteldeu"), std::string::npos);
    EXPECT_EQ(GetModuleHandleA("TVTELENU.DLL"), nullptr) << "the old library is freed";
    EXPECT_EQ(CORE_CurrentLanguage(), 2);
    char stored[8] = "";
    TVREGKEY key = TV_RegOpenKey("Software\\Tarvic\\TCPIP");
    TV_RegGetStrValue(key, "Language", stored, sizeof stored, "", 0);
    TV_RegCloseKey(key);
    EXPECT_STREQ(stored, "2");

    EXPECT_FALSE(INTSetLanguageID(3, TRUE)) << "there is no French library";
    // A refused change leaves the loaded library and the current language as they were.
    EXPECT_NE(ModuleFile(INTGetWindowInstance(3)).find("tvteldeu"), std::string::npos);
    EXPECT_EQ(CORE_CurrentLanguage(), 2);
    // 24 is refused even when it would only be stored, while 3 can be stored although its library
    // cannot be loaded.
    EXPECT_FALSE(INTSetLanguageID(24, FALSE));
    EXPECT_TRUE(INTSetLanguageID(3, FALSE)) << "stored only";
    INTFreeLibrary(3);
}

TEST_F(CoreLanguage, CountryCodeFromTheUsersSettings) {
    // -1 means that the settings hold no iCountry value yet.
    EXPECT_EQ(TVINTGetCountryCode(), -1);
    TVREGKEY key = TV_RegOpenKey("Control Panel\\International");
    TV_RegSetStrValue(key, "iCountry", "49", 0);
    TV_RegCloseKey(key);
    EXPECT_EQ(TVINTGetCountryCode(), 49);
}

// Shift-JIS: 0x83 0x5C is one character whose second byte is a backslash.
class CoreDoubleByteStrings : public CoreLanguage {
protected:
    void SetUp() override {
        // The base must run first, since it clears the system locale that is set next.
        CoreLanguage::SetUp();
        SystemLocale("ja-JP");
        ASSERT_EQ(GetACP(), 932u);
    }
};

TEST_F(CoreDoubleByteStrings, SearchesNeverStopInsideACharacter) {
    // The bytes are a, 0x83, 0x5C, b, backslash, c, so the real backslash is at 4 and the end at
    // 6. The literal is split because b is a hexadecimal digit and would be read into the escape.
    const char text[] = "a\x83\x5C" "b\\c";
    EXPECT_EQ(TVstrchr(text, '\\'), text + 4);
    EXPECT_EQ(TVstrchr(text, 0), text + 6);
    // The lead byte 0x83 is the low byte of the value and the trail byte 0x5C the high one.
    EXPECT_EQ(TVstrchr(text, 0x5C83), text + 1) << "the double-byte character's own value";
    const char back[] = "\\\x83\x5C";
    EXPECT_EQ(TVstrrchr(back, '\\'), back);
    EXPECT_EQ(TVstrstr(text, "\\c"), text + 4);
    EXPECT_EQ(TVstrstr("\x83\x5C" "c", "\\c"), nullptr) << "a match may not start inside a character";
    EXPECT_EQ(TVstrstr(text, ""), text);
    EXPECT_EQ(TVstrpbrk(text, "\\"), text + 4);
    EXPECT_EQ(TVstrchr(nullptr, 'a'), nullptr);
}

TEST_F(CoreDoubleByteStrings, CountsAreInCharacters) {
    EXPECT_EQ(TVstrspn("123a", "0123456789"), 3);
    EXPECT_EQ(TVstrcspn("123a", "abcdefghijklmnopqrstuvwxyz"), 3);
    EXPECT_EQ(TVstrspn("\x83\x5C\x83\x5C" "x", "\x83\x5C"), 2);
    EXPECT_EQ(TVstrcspn("\x83\x5C" "\\", "\\"), 1) << "the second byte is no backslash";
    EXPECT_EQ(TVstrspn(nullptr, "a"), 0);

    char destination[16] = "ab";
    // Two characters are appended, which are three bytes: the double-byte one and c.
    EXPECT_EQ(TVstrncat(destination, "\x83\x5C" "cd", 2), destination);
    EXPECT_STREQ(destination, "ab\x83\x5C" "c");
    EXPECT_EQ(TVstrncat(destination, "x", -1), nullptr);

    EXPECT_EQ(TVstrncmp("\x83\x5C" "a", "\x83\x5C" "b", 1), 0);
    EXPECT_NE(TVstrncmp("\x83\x5C" "a", "\x83\x5C" "b", 2), 0);
    EXPECT_EQ(TVstrnicmp("ABCx", "abcy", 3), 0);
}

TEST_F(CoreDoubleByteStrings, BoundedAppendNeverSplitsOrOverflows) {
    // Members of type char need no padding, so guard follows buffer directly and shows a write
    // past the end.
    struct Guarded {
        char buffer[5];
        char guard[4];
    } g;
    std::memset(&g, '#', sizeof g);
    std::strcpy(g.buffer, "ab");
    // After "abc" one byte is left beside the terminator. The append stops there: d would fit but
    // must not follow a character that was left out.
    EXPECT_EQ(CORE_strncat_s(g.buffer, sizeof g.buffer, "c\x83\x5C" "d", 10), g.buffer);
    EXPECT_STREQ(g.buffer, "abc") << "the double-byte character does not fit whole";
    EXPECT_EQ(std::string(g.guard, 4), "####");
    std::strcpy(g.buffer, "ab");
    // 2 + 2 bytes and the terminator fill the 5 exactly.
    CORE_strncat_s(g.buffer, sizeof g.buffer, "\x83\x5C" "xyz", 10);
    EXPECT_STREQ(g.buffer, "ab\x83\x5C");
    EXPECT_EQ(CORE_strncat_s(g.buffer, 0, "x", 1), nullptr);
}

TEST_F(CoreDoubleByteStrings, ReverseKeepsEachCharactersBytes) {
    char out[8];
    EXPECT_STREQ(TVstrrev("a\x83\x5C" "b", out, sizeof out), "b\x83\x5C" "a");
    // Eight characters need nine bytes with the terminator.
    EXPECT_STREQ(TVstrrev("abcdefgh", out, sizeof out), "") << "does not fit";
}

TEST_F(CoreDoubleByteStrings, SetFillsBytesOrCharacters) {
    char text[16] = "abcdefghij";
    EXPECT_STREQ(TVstrset(text, 'x', FALSE, 0), "xxxxxxxxxx");
    // With TRUE the length is 6 bytes, which makes three double-byte characters, and the text ends
    // there.
    EXPECT_STREQ(TVstrset(text, 0x5C83, TRUE, 6), "\x83\x5C\x83\x5C\x83\x5C");
    std::strcpy(text, "abcde");
    // Of the 5 bytes 4 take two whole characters; the odd one is cut off, not filled with half a
    // character.
    EXPECT_STREQ(TVstrset(text, 0x5C83, FALSE, 0), "\x83\x5C\x83\x5C");
    EXPECT_EQ(TVstrset(nullptr, 'x', FALSE, 0), nullptr);
}
