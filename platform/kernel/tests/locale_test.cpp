/*
 * Checks locale data, code pages, text conversion, date and time formats and string comparison,
 * largely through tables of inputs and expected results. The fixture clears the locale variables
 * and gives each test a registry folder named after it, so stored user settings do not leak
 * between tests. Its helpers turn a failed call into text that begins with "error", which lets a
 * row compare one string. Expected ANSI text is written as bytes of its code page, not as UTF-8.
 */
#include <platform/kernel.h>
#include <platform/locale.h>
#include <platform/registry.h>

#include <tvtest/sandbox.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test starts on the default English (United States) system with a
// registry of its own.
class Locale : public ::testing::Test {
protected:
    // The variables may come from the environment the tests were started in, so they are removed
    // before each test and not only after it.
    void SetUp() override {
        unsetenv("TARVIC_LOCALE");
        unsetenv("TARVIC_SYSTEM_LOCALE");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string dir = tvtest::SandboxDir() + "/locale-registry/" + info->name();
        setenv("TARVIC_REGISTRY_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TARVIC_LOCALE");
        unsetenv("TARVIC_SYSTEM_LOCALE");
        unsetenv("TARVIC_REGISTRY_DIR");
    }

    // The returned count includes the terminating zero, so "English" gives 8. The buffer starts
    // with a marker text, which shows if a call reports success without writing. A failure
    // becomes, for example, "error 122" for a buffer that is too small.
    static std::string Info(LCID lcid, LCTYPE type) {
        char buffer[128] = "unchanged";
        const int n = GetLocaleInfoA(lcid, type, buffer, sizeof buffer);
        if (n == 0) return "error " + std::to_string(GetLastError());
        EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)) + 1);
        return buffer;
    }

    // Converts in two calls, the first for the length and the second for the text. The byte count
    // is passed, so no terminating zero is added to the result and zeros inside the text would go
    // through. A failure keeps only the last digit of the error: 1113 becomes "error 3".
    static std::u16string Wide(UINT cp, const std::string& bytes, DWORD flags = 0) {
        const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (n == 0) return u"error " + std::u16string(1, static_cast<char16_t>(u'0' + GetLastError() % 10));
        std::u16string out(static_cast<std::size_t>(n), u'\0');
        // The second call must fill exactly the length the first one gave, or the string would end
        // in stray zeros.
        EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()),
                                      reinterpret_cast<LPWSTR>(out.data()), n),
                  n);
        return out;
    }

    // The reverse of Wide, with the same two calls. A null defaultChar selects the code page's own
    // replacement. Both calls receive `used`, so the caller sees what the second one stored.
    static std::string Narrow(UINT cp, const std::u16string& text, LPCSTR defaultChar = nullptr,
                              BOOL* used = nullptr) {
        const auto* w = reinterpret_cast<LPCWSTR>(text.data());
        const int n = WideCharToMultiByte(cp, 0, w, static_cast<int>(text.size()), nullptr, 0, defaultChar, used);
        if (n == 0) return "error";
        std::string out(static_cast<std::size_t>(n), '\0');
        EXPECT_EQ(WideCharToMultiByte(cp, 0, w, static_cast<int>(text.size()), out.data(), n, defaultChar, used), n);
        return out;
    }
};

TEST_F(Locale, DefaultsAreEnglishUnitedStatesOnCodePage1252) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    // A language identifier holds the primary language in its low ten bits and the sublanguage
    // above them: English is 0x09 and United States is 1, and (1 << 10) + 9 is 0x0409.
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetThreadLocale(), 0x0409u);
    // Three letters and the terminating zero fill this exactly.
    char abbrev[4];
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME, abbrev, sizeof abbrev), 4);
    EXPECT_STREQ(abbrev, "ENU");
    for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;
}

TEST_F(Locale, EnvironmentChoosesTheLocale) {
    // Digits are tried as hexadecimal or decimal: "0407" is hexadecimal, while "1031" is the
    // decimal form of 0x0407. Names match in any case, with "_" for "-", and an encoding after the
    // dot is ignored. Unknown names and numbers fall back to 0x0409.
    struct Case {
        const char* setting;
        LCID lcid;
    } cases[] = {
        {"0x0407", 0x0407}, {"0407", 0x0407}, {"1031", 0x0407}, {"de-DE", 0x0407}, {"de_de.UTF-8", 0x0407},
        {"deu", 0x0407},    {"JPN", 0x0411},  {"0x0c0c", 0x0c0c}, {"klingon", 0x0409}, {"0x9999", 0x0409},
    };
    for (const Case& c : cases) {
        // The variable changes between rows, so an answer remembered from the first call would
        // fail here.
        setenv("TARVIC_LOCALE", c.setting, 1);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid) << c.setting;
        EXPECT_EQ(GetSystemDefaultLCID(), c.lcid) << c.setting;
    }
    setenv("TARVIC_LOCALE", "DEU", 1);
    // With one variable set, both locales followed it, as the loop showed. The system variable now
    // takes the system locale away from it and leaves the user's at German.
    setenv("TARVIC_SYSTEM_LOCALE", "JPN", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME), "JPN");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), "DEU");
    // The ANSI code page is the system locale's.
    EXPECT_EQ(GetACP(), 932u);
    // Lead bytes of code page 932 are 0x81 to 0x9f and 0xe0 to 0xfc, so 0xa0 is the first value
    // past the lower range.
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_FALSE(IsDBCSLeadByte(0xa0));
}

TEST_F(Locale, LocaleInformationTable) {
    // Some values are codes. LOCALE_IDATE is 0 for month first, 1 for day first and 2 for year
    // first, and LOCALE_IFIRSTDAYOFWEEK counts from Monday as 0, so 6 is Sunday. The month
    // constants are consecutive, which makes the first plus 11 December. The bytes 0xe4 and 0x80
    // are a-umlaut and the euro sign in code page 1252.
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char* text;
    } cases[] = {
        {0x0409, LOCALE_ILANGUAGE, "0409"},
        {0x0409, LOCALE_SLANGUAGE, "English (United States)"},
        {0x0409, LOCALE_SENGLANGUAGE, "English"},
        {0x0409, LOCALE_ICOUNTRY, "1"},
        {0x0409, LOCALE_SABBREVCTRYNAME, "USA"},
        {0x0409, LOCALE_IDEFAULTANSICODEPAGE, "1252"},
        {0x0409, LOCALE_IDEFAULTCODEPAGE, "437"},
        {0x0409, LOCALE_SSHORTDATE, "M/d/yyyy"},
        {0x0409, LOCALE_SDATE, "/"},
        {0x0409, LOCALE_STIME, ":"},
        {0x0409, LOCALE_IDATE, "0"},
        {0x0409, LOCALE_ITIME, "0"},
        {0x0409, LOCALE_ICENTURY, "1"},
        {0x0409, LOCALE_IDAYLZERO, "0"},
        {0x0409, LOCALE_S1159, "AM"},
        {0x0409, LOCALE_SDECIMAL, "."},
        {0x0409, LOCALE_SLIST, ","},
        {0x0409, LOCALE_IMEASURE, "1"},
        {0x0409, LOCALE_IFIRSTDAYOFWEEK, "6"},
        {0x0409, LOCALE_SDAYNAME1, "Monday"},
        {0x0409, LOCALE_SABBREVMONTHNAME1 + 11, "Dec"},
        {0x0409, LOCALE_SISO639LANGNAME, "en"},
        {0x0407, LOCALE_SABBREVLANGNAME, "DEU"},
        {0x0407, LOCALE_SNATIVELANGNAME, "Deutsch"},
        {0x0407, LOCALE_ICOUNTRY, "49"},
        {0x0407, LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {0x0407, LOCALE_SDATE, "."},
        {0x0407, LOCALE_IDATE, "1"},
        {0x0407, LOCALE_ITIME, "1"},
        {0x0407, LOCALE_IDAYLZERO, "1"},
        {0x0407, LOCALE_SDECIMAL, ","},
        {0x0407, LOCALE_STHOUSAND, "."},
        {0x0407, LOCALE_SMONTHNAME1 + 2, "M\xe4rz"},
        {0x0407, LOCALE_SCURRENCY, "\x80"},
        {0x0411, LOCALE_IDATE, "2"},
        {0x0411, LOCALE_IDEFAULTANSICODEPAGE, "932"},
        {0x040d, LOCALE_SABBREVLANGNAME, "HEB"},
        {0x0804, LOCALE_SABBREVLANGNAME, "CHS"},
        {0x0404, LOCALE_SABBREVLANGNAME, "CHT"},
        {0x0412, LOCALE_SABBREVLANGNAME, "KOR"},
        {0x0007, LOCALE_SABBREVLANGNAME, "DEU"},  // a language without its country
        {LOCALE_INVARIANT, LOCALE_SSHORTDATE, "M/d/yyyy"},
        {LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE, "M/d/yyyy"},
    };
    for (const Case& c : cases) EXPECT_EQ(Info(c.lcid, c.type), c.text) << std::hex << c.lcid << " " << c.type;
}

TEST_F(Locale, LocaleInformationBufferRules) {
    // No buffer and a size of 0 ask for the size needed: seven letters and the zero.
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
    // One byte short of "English" with its zero.
    char small[7] = "xxxxxx";
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SENGLANGUAGE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char exact[8];
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SENGLANGUAGE, exact, sizeof exact), 8);
    EXPECT_STREQ(exact, "English");
    // An unknown type is reported as bad flags, but an unknown locale as a bad parameter.
    EXPECT_EQ(GetLocaleInfoA(0x0409, 0x7777, exact, sizeof exact), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetLocaleInfoA(0x9999, LOCALE_SENGLANGUAGE, exact, sizeof exact), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Only a size of 0 makes a null buffer a question for the length; with any other size it is an
    // error.
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SENGLANGUAGE, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    DWORD number = 0;
    // LOCALE_RETURN_NUMBER stores a DWORD in the buffer instead of text, and the result is its
    // size, 4. The text "49" is read as decimal, but the language's "0407" as hexadecimal, which
    // gives 0x0407 and not 407.
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number),
                             sizeof number),
              4);
    EXPECT_EQ(number, 49u);
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number),
                             sizeof number),
              4);
    EXPECT_EQ(number, 0x0407u);
    // A date separator has no numeric form, so asking for one is refused.
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SDATE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number),
                             sizeof number),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(Locale, UserSettingsInTheRegistryOverrideTheUserLocale) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Control Panel\\International", &key), ERROR_SUCCESS);
    const char format[] = "dd.MM.yy";
    // sizeof counts the terminating zero, which belongs to the data of a REG_SZ value.
    ASSERT_EQ(RegSetValueExA(key, "sShortDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(format), sizeof format),
              ERROR_SUCCESS);
    const DWORD notText = 5;
    ASSERT_EQ(RegSetValueExA(key, "sDate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&notText), sizeof notText),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE), "dd.MM.yy");
    // Naming the user's locale by number still brings in the user's settings; only
    // LOCALE_NOUSEROVERRIDE or another locale avoids them.
    EXPECT_EQ(Info(0x0409, LOCALE_SSHORTDATE), "dd.MM.yy");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE), "M/d/yyyy");
    EXPECT_EQ(Info(0x0407, LOCALE_SSHORTDATE), "dd.MM.yyyy");  // not the user's locale
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDATE), "/");   // a value that is no text is ignored
    // The order is year, month, weekday, day and then the time, so the 0 is the weekday.
    SYSTEMTIME d{1998, 12, 0, 25, 0, 0, 0, 0};
    char text[32];
    // Without a format or flags the short date is used, and it must pick up the stored "dd.MM.yy".
    ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &d, nullptr, text, sizeof text), 0);
    EXPECT_STREQ(text, "25.12.98");
}

TEST_F(Locale, ThreadLocaleIsPerThread) {
    ASSERT_TRUE(SetThreadLocale(0x040d));
    EXPECT_EQ(GetThreadLocale(), 0x040du);
    // A new thread starts with the user's default, not with the locale of the thread that made it.
    std::thread other([] { EXPECT_EQ(GetThreadLocale(), 0x0409u); });
    other.join();
    SetLastError(0);
    // A refused locale must leave the one set before in force.
    EXPECT_FALSE(SetThreadLocale(0x9999));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadLocale(), 0x040du);
    // The symbolic value is resolved, so reading it back gives 0x0409. The fixture does not reset
    // the thread's locale, so this also leaves the default for the tests that follow on this
    // thread.
    ASSERT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetThreadLocale(), 0x0409u);
    EXPECT_TRUE(IsValidLocale(0x0407, LCID_SUPPORTED));
    EXPECT_FALSE(IsValidLocale(0x9999, LCID_INSTALLED));
    EXPECT_EQ(ConvertDefaultLocale(LOCALE_SYSTEM_DEFAULT), 0x0409u);
    // LANG_GERMAN is the bare language 0x07; the default sublanguage is added to give 0x0407.
    EXPECT_EQ(ConvertDefaultLocale(LANG_GERMAN), 0x0407u);
}

TEST_F(Locale, CodePageInformation) {
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(1252, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    // The list of lead byte ranges ends at the first zero, so a single-byte page has an empty
    // list.
    EXPECT_EQ(info.LeadByte[0], 0);
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    SetLastError(0);
    EXPECT_FALSE(GetCPInfo(12345, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_TRUE(IsValidCodePage(437));
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    // CP_ACP only refers to whichever page is in force. GetCPInfo follows the reference, but it
    // does not count as a code page itself.
    EXPECT_FALSE(IsValidCodePage(CP_ACP));
    EXPECT_FALSE(IsValidCodePage(12345));

    // Values at or near the ends of the ranges: in 932, 0x9f is the last of the lower range and
    // 0xfd the first past the upper one, and in 950, 0x80 lies just below the first lead byte.
    struct Lead {
        UINT cp;
        BYTE b;
        BOOL lead;
    } leads[] = {
        {932, 0x81, TRUE},  {932, 0x9f, TRUE},  {932, 0xa0, FALSE}, {932, 0xe0, TRUE}, {932, 0xfd, FALSE},
        {936, 0xa0, TRUE},  {949, 0xfe, TRUE},  {950, 0x80, FALSE}, {1252, 0x81, FALSE}, {CP_ACP, 0x81, FALSE},
    };
    // The cast prints the byte as a number instead of a character.
    for (const Lead& l : leads) EXPECT_EQ(IsDBCSLeadByteEx(l.cp, l.b), l.lead) << l.cp << " " << int(l.b);
    SetLastError(0);
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The lead byte rows above must hold on every host, but the full description of 932 is asked
    // for only where the page is available.
    if (IsValidCodePage(932)) {
        ASSERT_TRUE(GetCPInfo(932, &info));
        EXPECT_EQ(info.MaxCharSize, 2u);
        // Pairs of first and last lead byte. The elements not listed are zero, and the comparison
        // covers them too.
        const BYTE expected[MAX_LEADBYTES] = {0x81, 0x9f, 0xe0, 0xfc};
        EXPECT_EQ(std::memcmp(info.LeadByte, expected, sizeof expected), 0);
    }
}

TEST_F(Locale, MultiByteToWideCharTable) {
    // Byte 0x81 has no character in 1252 and becomes the control code U+0081, so it can be turned
    // back. In broken UTF-8 the overlong pair gives two replacement characters and the encoded
    // surrogate three, one for each byte. For CP_SYMBOL, 0x01 stays as it is, while 0x41 moves to
    // 0xf000 + 0x41.
    struct Case {
        UINT cp;
        std::string bytes;
        DWORD flags;
        std::u16string wide;
    } cases[] = {
        {1252, "A\x80\x81\x8a\x9f\xe9\xff", 0, u"A\u20ac\u0081\u0160\u0178\u00e9\u00ff"},
        {CP_ACP, "\x93quoted\x94", 0, u"\u201cquoted\u201d"},
        {437, "\xb3\xc4\xe1\x9b", 0, u"\u2502\u2500\u00df\u00a2"},
        {CP_OEMCP, "\xdb", 0, u"\u2588"},
        {CP_UTF8, "caf\xc3\xa9 \xe2\x82\xac", 0, u"caf\u00e9 \u20ac"},
        {CP_UTF8, "\xf0\x9f\x98\x80", 0, u"\U0001F600"},
        {CP_UTF8, "a\xc3", 0, u"a\ufffd"},
        {CP_UTF8, "\xc0\xaf", 0, u"\ufffd\ufffd"},  // overlong
        {CP_UTF8, "\xed\xa0\x80", 0, u"\ufffd\ufffd\ufffd"},  // a surrogate
        {20127, "abc", 0, u"abc"},
        {28591, "\x80", 0, u"\u0080"},
        {CP_SYMBOL, "\x01\x41", 0, u"\u0001\uf041"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wide(c.cp, c.bytes, c.flags), c.wide) << c.cp << " " << c.bytes;

    // With the terminating zero counted.
    char16_t out[8];
    // A length of -1 means zero-terminated, and the zero is converted and counted: 2 + 1 = 3.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, reinterpret_cast<LPWSTR>(out), 8), 3);
    EXPECT_EQ(out[2], u'\0');
    SetLastError(0);
    // "abc" and its zero need four units, one more than offered.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, reinterpret_cast<LPWSTR>(out), 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The same bytes give U+FFFD in the table; this flag turns the replacement into a failure.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xc3", 2, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // UTF-8 accepts no composition flag, while 1252 accepts one but not both together.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 1, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A length of 0 is a failure, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 0, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Code page 20127 is seven-bit ASCII, so 0x80 has no meaning in it.
    EXPECT_EQ(MultiByteToWideChar(20127, MB_ERR_INVALID_CHARS, "\x80", 1, reinterpret_cast<LPWSTR>(out), 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(Locale, DoubleByteCodePagesThroughTheHost) {
    if (!IsValidCodePage(932)) GTEST_SKIP() << "the host's iconv has no CP932";
    // One single byte and two pairs: 0x82 0xa0 is U+3042 and 0x88 0x9f is U+4e9c.
    EXPECT_EQ(Wide(932, "a\x82\xa0\x88\x9f"), u"a\u3042\u4e9c");
    EXPECT_EQ(Narrow(932, u"a\u3042\u4e9c"), "a\x82\xa0\x88\x9f");
    // The replacement here is a question mark, where UTF-8 input gives U+FFFD.
    EXPECT_EQ(Wide(932, "\x82"), u"?");  // a lead byte without its trail byte
    char16_t out[4];
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x82", 1, reinterpret_cast<LPWSTR>(out), 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // The face name the library hands out for Japanese, in Shift-JIS.
    EXPECT_EQ(Wide(932, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9"), u"\uff2d\uff33 \u660e\u671d");
}

TEST_F(Locale, WideCharToMultiByteTable) {
    // Starts as TRUE so that the first conversion must store FALSE itself.
    BOOL used = TRUE;
    EXPECT_EQ(Narrow(1252, u"\u20ac\u00e9\u0178", nullptr, &used), "\x80\xe9\x9f");
    EXPECT_FALSE(used);
    EXPECT_EQ(Narrow(1252, u"a\u0100b", nullptr, &used), "a?b");
    EXPECT_TRUE(used);
    // The caller's character takes the place of the page's "?".
    EXPECT_EQ(Narrow(1252, u"\u0100", "#", &used), "#");
    EXPECT_EQ(Narrow(1252, u"\U0001F600"), "?");  // one character, one default
    EXPECT_EQ(Narrow(437, u"\u2502\u00df"), "\xb3\xe1");
    EXPECT_EQ(Narrow(CP_UTF8, u"\u00e9\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80");
    // A surrogate without its partner is written as U+FFFD, whose UTF-8 form is these three bytes.
    EXPECT_EQ(Narrow(CP_UTF8, std::u16string(1, u'\xd800')), "\xef\xbf\xbd");
    // UTF-8 has no use for a default character, so asking whether one was used is an error.
    EXPECT_EQ(Narrow(CP_UTF8, u"a", nullptr, &used), "error");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const char16_t lone[] = {0xdc00};
    char out[8];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, reinterpret_cast<LPCWSTR>(lone), 1, out, 8, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    const char16_t ab[] = {u'a', u'b', 0};
    // The zero is counted with the two letters, so the two-byte buffer in the next call is one
    // short.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(ab), -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(ab), -1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(WideCharToMultiByte(1252, 0x8000, reinterpret_cast<LPCWSTR>(ab), -1, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));

    // Every byte of the system's code page comes back as it went.
    std::string all;
    // Starts at 1, which leaves out the zero byte. The round trip needs a code point of its own
    // for each byte, including those without a character, as 0x81 has with U+0081.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Narrow(CP_ACP, Wide(CP_ACP, all)), all);
    EXPECT_EQ(Narrow(437, Wide(437, all)), all);
}

TEST_F(Locale, DateFormats) {
    // The weekday fields do not match the dates: 25 December 1998 was a Friday, not day 0, and 5
    // March 1998 a Thursday, not day 3. The expected names therefore require the weekday to be
    // worked out from the date.
    const SYSTEMTIME christmas{1998, 12, 0, 25, 13, 5, 9, 0};
    const SYSTEMTIME march{1998, 3, 3, 5, 0, 0, 0, 0};
    // One or two y give the year in two digits and three give all of it. Inside quotes a doubled
    // quote stands for one, so 'o''clock' yields o'clock. Time letters such as hh mean nothing in
    // a date format and are copied.
    struct Case {
        LCID lcid;
        DWORD flags;
        const SYSTEMTIME* date;
        const char* format;
        const char* text;
    } cases[] = {
        {0x0409, 0, &christmas, nullptr, "12/25/1998"},
        {0x0409, DATE_SHORTDATE, &march, nullptr, "3/5/1998"},
        {0x0409, DATE_LONGDATE, &christmas, nullptr, "Friday, December 25, 1998"},
        {0x0407, DATE_LONGDATE, &christmas, nullptr, "Freitag, 25. Dezember 1998"},
        {0x0407, 0, &march, nullptr, "05.03.1998"},
        {0x040c, DATE_LONGDATE, &march, nullptr, "jeudi 5 mars 1998"},
        {0x0409, 0, &march, "d.M.yyyy", "5.3.1998"},
        {0x0409, 0, &march, "dd/MM/yy", "05/03/98"},
        {0x0409, 0, &march, "y yy yyy", "98 98 1998"},
        {0x0409, 0, &march, "ddd MMM", "Thu Mar"},
        {0x0409, 0, &march, "'day' d 'o''clock' hh:mm", "day 5 o'clock hh:mm"},
        {0x0409, 0, &march, "gg yyyy", "A.D. 1998"},
    };
    for (const Case& c : cases) {
        // Starts empty, so a call that fails without writing shows up as a mismatch in the text.
        char text[64] = "";
        const int n = GetDateFormatA(c.lcid, c.flags, c.date, c.format, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text) << c.format;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)) + 1);
    }
    char text[8];
    // "12/25/1998" has ten characters and needs eleven with the zero, so the eight bytes of the
    // next call are too few.
    EXPECT_EQ(GetDateFormatA(0x0409, 0, &christmas, nullptr, nullptr, 0), 11);
    EXPECT_EQ(GetDateFormatA(0x0409, 0, &christmas, nullptr, text, sizeof text), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // 1998 has no 29 February, but 1996 does. The day must be checked against the month and year,
    // not just against 31.
    const SYSTEMTIME bad{1998, 2, 0, 29, 0, 0, 0, 0};
    const SYSTEMTIME leap{1996, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_EQ(GetDateFormatA(0x0409, 0, &bad, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_GT(GetDateFormatA(0x0409, 0, &leap, nullptr, nullptr, 0), 0);
    // A format of the caller's own and a flag that picks a standard one exclude each other, as do
    // the short and long flags below.
    EXPECT_EQ(GetDateFormatA(0x0409, DATE_SHORTDATE, &march, "d", nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetDateFormatA(0x0409, DATE_SHORTDATE | DATE_LONGDATE, &march, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // A null date means the current one. Its text varies, so only success is checked.
    EXPECT_GT(GetDateFormatA(0x0409, 0, nullptr, nullptr, nullptr, 0), 0);  // today
}

TEST_F(Locale, TimeFormats) {
    // Two ends of the twelve-hour clock: hour 13 becomes 1 PM and hour 0 becomes 12 AM.
    const SYSTEMTIME afternoon{1998, 12, 0, 25, 13, 5, 9, 0};
    const SYSTEMTIME midnight{1998, 12, 0, 25, 0, 7, 0, 0};
    // Leaving out seconds or minutes also drops the separator before them. TIME_NOTIMEMARKER
    // removes the marker and the blank beside it, so "tt h:mm" gives "1:05" without a leading
    // blank. A single t prints only the marker's first letter.
    struct Case {
        LCID lcid;
        DWORD flags;
        const SYSTEMTIME* time;
        const char* format;
        const char* text;
    } cases[] = {
        {0x0409, 0, &afternoon, nullptr, "1:05:09 PM"},
        {0x0409, 0, &midnight, nullptr, "12:07:00 AM"},
        {0x0409, TIME_NOSECONDS, &afternoon, nullptr, "1:05 PM"},
        {0x0409, TIME_NOMINUTESORSECONDS, &afternoon, nullptr, "1 PM"},
        {0x0409, TIME_NOTIMEMARKER, &afternoon, nullptr, "1:05:09"},
        {0x0409, TIME_FORCE24HOURFORMAT, &afternoon, nullptr, "13:05:09"},
        {0x0407, 0, &afternoon, nullptr, "13:05:09"},
        {0x0407, TIME_NOSECONDS, &midnight, nullptr, "00:07"},
        {0x0409, 0, &afternoon, "hh 'o''clock' t", "01 o'clock P"},
        {0x0409, TIME_NOTIMEMARKER, &afternoon, "tt h:mm", "1:05"},
        {0x0409, 0, &afternoon, "H.m.s", "13.5.9"},
    };
    for (const Case& c : cases) {
        char text[64] = "";
        const int n = GetTimeFormatA(c.lcid, c.flags, c.time, c.format, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text) << c.flags << " " << (c.format ? c.format : "");
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)) + 1);
    }
    // Hours run from 0 to 23, so 24 is refused rather than taken as midnight.
    const SYSTEMTIME bad{1998, 12, 0, 25, 24, 0, 0, 0};
    EXPECT_EQ(GetTimeFormatA(0x0409, 0, &bad, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetTimeFormatA(0x0409, 0x100, &afternoon, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(Locale, CompareStringOrder) {
    // Letters decide first, then accents, then case. A hyphen normally counts only when all else
    // is equal: "co-op" follows "coop" but precedes "cop", as o comes before p. SORT_STRINGSORT
    // makes it an ordinary symbol, which sorts before letters, so "co-op" then precedes "coop". A
    // count limits the text, taking "abc" from "abcdef", and a zero inside the count ends it
    // early.
    struct Case {
        const char* a;
        int na;
        const char* b;
        int nb;
        DWORD flags;
        int result;
    } cases[] = {
        {"a", -1, "A", -1, 0, CSTR_LESS_THAN},
        {"a", -1, "A", -1, NORM_IGNORECASE, CSTR_EQUAL},
        {"abc", -1, "abd", -1, 0, CSTR_LESS_THAN},
        {"abc", -1, "ab", -1, 0, CSTR_GREATER_THAN},
        {"B", -1, "a", -1, 0, CSTR_GREATER_THAN},  // letters before case
        {"r\xe9sum\xe9", -1, "resume", -1, 0, CSTR_GREATER_THAN},
        {"r\xe9sum\xe9", -1, "resumf", -1, 0, CSTR_LESS_THAN},  // accents count only after letters
        {"r\xe9sum\xe9", -1, "RESUME", -1, NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
        {"co-op", -1, "coop", -1, 0, CSTR_GREATER_THAN},
        {"co-op", -1, "cop", -1, 0, CSTR_LESS_THAN},
        {"co-op", -1, "coop", -1, SORT_STRINGSORT, CSTR_LESS_THAN},
        {"1", -1, "a", -1, 0, CSTR_LESS_THAN},
        {"!", -1, "1", -1, 0, CSTR_LESS_THAN},
        {"a.b", -1, "ab", -1, NORM_IGNORESYMBOLS, CSTR_EQUAL},
        {"\xc6", -1, "AE", -1, 0, CSTR_EQUAL},
        {"", -1, "", -1, 0, CSTR_EQUAL},
        {"abcdef", 3, "abc", -1, 0, CSTR_EQUAL},
        {"ab\0cd", 5, "ab", 2, 0, CSTR_EQUAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.flags, c.a, c.na, c.b, c.nb), c.result)
            << c.a << " / " << c.b << " " << c.flags;
    }
    SetLastError(0);
    // Failure is 0, which differs from all three comparison results; equality is CSTR_EQUAL, which
    // is 2.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, -1, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The shift gives 0x20000000, a bit the function must refuse.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0x40000000 >> 1, "a", -1, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
