/*
 * Tests the text scrambling, the backslash escaping, and the INI values that WRITE_inistring and
 * GET_inistring keep in scrambled form. The first argument of tv_code and tv_cfgcode picks the
 * direction: 0 scrambles, 1 reads back. A scrambled text is three characters longer than its plain
 * one, with a seed in front followed by two check characters, and a text that cannot be handled
 * comes back as an empty string. The random texts come from fixed seeds, so a failure can be
 * repeated. The INI tests share a fixture that deletes their file before each test.
 */
#include "../scrambler.h"

#include <tvcore32.h>

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>

namespace {

constexpr char kCompact[] = "0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Both limits are inclusive: the length may be 0, so empty texts occur too, and the codes run from
// 31 to 127, which makes 97 different characters.
std::string RandomWideText(std::mt19937& rng, size_t maxLength) {
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<int> code(31, 127);
    std::string text(length(rng), ' ');
    for (char& c : text) c = static_cast<char>(code(rng));
    return text;
}

// Reading the bytes as unsigned makes 0xe9 compare as 233, above the upper limit. An empty text
// passes.
bool AllWide(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 31 || c > 127) return false;
    }
    return true;
}

using Scrambler = LPCSTR (*)(int, LPCSTR);

}  // namespace

TEST(CoreScrambler, EveryWideTextRoundTripsInBothModes) {
    std::mt19937 rng(20261221);
    for (Scrambler scramble : {tv_code, tv_cfgcode}) {
        for (int i = 0; i < 1500; ++i) {
            // The last 100 rounds allow up to 512 characters, the longest text the scrambler
            // accepts; the 1400 before them stay at 40 or fewer.
            const std::string plain = RandomWideText(rng, i < 1400 ? 40 : 512);
            const std::string scrambled = scramble(0, plain.c_str());
            ASSERT_EQ(scrambled.size(), plain.size() + 3) << plain;
            ASSERT_TRUE(AllWide(scrambled)) << plain;
            ASSERT_TRUE(tv_checksum(scrambled.c_str())) << plain;
            ASSERT_EQ(std::string(scramble(1, scrambled.c_str())), plain);
        }
    }
}

TEST(CoreScrambler, AnEmptyTextScramblesToSeedAndChecksOnly) {
    const std::string scrambled = tv_cfgcode(0, "");
    EXPECT_EQ(scrambled.size(), 3u);
    EXPECT_STREQ(tv_cfgcode(1, scrambled.c_str()), "");
}

// The two words differ in their last letter alone, by one character code.
TEST(CoreScrambler, ScramblingDependsOnTheText) {
    const std::string a = tv_code(0, "password");
    const std::string b = tv_code(0, "passwore");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find("password"), std::string::npos);
}

TEST(CoreScrambler, AnAlteredCheckCharacterFailsTheChecksum) {
    const std::string scrambled = tv_code(0, "Secret password 42");
    ASSERT_TRUE(tv_checksum(scrambled.c_str()));
    for (size_t at : {size_t{1}, size_t{2}}) {
        std::string altered = scrambled;
        // Choosing B when the character is already A guarantees a real change, and both letters
        // belong to the alphabet, so it is the checksum that has to notice.
        altered[at] = altered[at] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(tv_checksum(altered.c_str())) << "check character " << at;
    }
    // Two characters cannot hold a seed and two check characters.
    EXPECT_FALSE(tv_checksum("ab"));
    EXPECT_FALSE(tv_checksum(nullptr));
}

// CORE_Scramble is told to use the compact alphabet, but tv_code is not, so reading has to
// recognise a compact text from its characters.
TEST(CoreScrambler, CompactModeOneValuesReadBackWithTheCompactAlphabet) {
    for (const char* plain : {"Secret123", "abc_XYZ", "0", "zzzzzzzzzzzzzzzzzzzz"}) {
        const std::string compact = CORE_Scramble(1, 0, plain, true);
        ASSERT_EQ(compact.size(), std::strlen(plain) + 3);
        EXPECT_EQ(compact.find_first_not_of(kCompact), std::string::npos) << compact;
        EXPECT_TRUE(tv_checksum(compact.c_str()));
        EXPECT_STREQ(tv_code(1, compact.c_str()), plain);
    }
}

// A tab has code 9 and \xe9 is 233, both outside 31 to 127. Failure gives an empty text and not a
// null pointer, which EXPECT_STREQ would tell apart.
TEST(CoreScrambler, UnscramblableTextsGiveTheEmptyText) {
    EXPECT_STREQ(tv_code(0, "tab\there"), "");
    EXPECT_STREQ(tv_code(0, "caf\xe9"), "");
    EXPECT_STREQ(tv_cfgcode(1, "ab"), "") << "shorter than three";
    // The literal is split because b, c, d, e and f are hex digits and would otherwise be taken
    // into the \x01 escape.
    EXPECT_STREQ(tv_cfgcode(1, "\x01" "bcdef"), "") << "seed outside the alphabet";
    EXPECT_STREQ(tv_cfgcode(0, nullptr), "");
}

// The limit counts plain characters: 512 of them give 512 + 3 = 515, and 513 are refused. Reading
// back an overlong text is refused in the same way.
TEST(CoreScrambler, TextsLongerThanTheResultAreRefused) {
    const std::string longest(512, 'x');
    EXPECT_EQ(std::strlen(tv_cfgcode(0, longest.c_str())), 515u);
    const std::string tooLong(513, 'x');
    EXPECT_STREQ(tv_cfgcode(0, tooLong.c_str()), "");
    const std::string hostile(4000, 'x');
    EXPECT_STREQ(tv_cfgcode(1, hostile.c_str()), "");
}

TEST(CoreEscape, EscapeThenUnescapeGivesTheTextBack) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 5);
    const char alphabet[] = {' ', '\\', '+', 'a', 'Z', '\''};
    for (int i = 0; i < 500; ++i) {
        std::string text(static_cast<size_t>(i % 40), ' ');
        for (char& c : text) c = alphabet[pick(rng)];
        // At worst each character gains a backslash, so the room is twice the length plus the
        // terminator.
        std::string escaped(2 * text.size() + 1, '\0');
        char* end = tv_escape(text.c_str(), escaped.data(), ' ', '+');
        // The returned pointer marks the end of the written text, so the difference from the start
        // is its length.
        escaped.resize(static_cast<size_t>(end - escaped.data()));
        EXPECT_EQ(escaped.find(' '), std::string::npos);
        // Unescaping drops characters or swaps one for one, so the result fits in the escaped
        // length plus the terminator.
        std::string back(escaped.size() + 1, '\0');
        end = tv_unescape(escaped.c_str(), back.data(), '+', ' ');
        back.resize(static_cast<size_t>(end - back.data()));
        ASSERT_EQ(back, text) << escaped;
    }
}

// Traced by example: an escaped plus turns into a space while a bare plus stays, and a doubled
// backslash leaves one. A backslash before an unknown letter takes that letter with it, so a\xb
// gives ab.
TEST(CoreEscape, UnescapeDropsUnknownAndTrailingBackslashes) {
    struct Case {
        const char* in;
        const char* out;
    };
    constexpr Case kCases[] = {
        {"a\\+b", "a b"}, {"a\\\\b", "a\\b"}, {"a\\xb", "ab"}, {"ab\\", "ab"}, {"+", "+"}, {"", ""},
    };
    for (const Case& c : kCases) {
        char out[16];
        char* end = tv_unescape(c.in, out, '+', ' ');
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(end, out + std::strlen(c.out));
    }
}

// The two names lead to the same file: one for the Windows calls, the other for looking at the
// stored bytes from the host, past the profile functions.
class CoreIniString : public ::testing::Test {
protected:
    const std::string file = "C:\\CORE32\\SECRET.INI";
    const std::string host = tvtest::DriveC() + "/CORE32/SECRET.INI";
    void SetUp() override {
        CreateDirectoryA("C:\\CORE32", nullptr);
        DeleteFileA(file.c_str());
    }
};

TEST_F(CoreIniString, ValuesWhoseScrambledFormHasOuterSpacesReadBack) {
    std::string plain;
    // Tries pw0, pw1 and so on until a scrambled form both starts and ends with a space, the case
    // in which a profile reader could trim part of the value.
    for (int i = 0; i < 200000 && plain.empty(); ++i) {
        const std::string candidate = "pw" + std::to_string(i);
        const std::string scrambled = tv_cfgcode(0, candidate.c_str());
        if (scrambled.front() == ' ' && scrambled.back() == ' ') plain = candidate;
    }
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(WRITE_inistring("Login", "Password", plain.c_str(), file.c_str()));
    const std::string stored = tvtest::ReadHostFile(host);
    EXPECT_EQ(stored.find(plain), std::string::npos) << "never in the clear";
    // The value is quoted, and its leading space is stored as a backslash and a plus, so the text
    // after the equals sign begins with those three characters.
    EXPECT_NE(stored.find("='\\+"), std::string::npos) << stored;
    char buffer[64] = "";
    EXPECT_TRUE(GET_inistring("Login", "Password", buffer, file.c_str(), sizeof buffer));
    EXPECT_EQ(std::string(buffer), plain);
}

TEST_F(CoreIniString, AFileMadeForScrambledValuesIsPrivate) {
    ASSERT_TRUE(WRITE_inistring("Login", "Password", "hunter2", file.c_str()));
    struct stat st{};
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A failed read returns false and leaves the caller's buffer as it was, so a default placed there
// beforehand survives.
TEST_F(CoreIniString, MissingOrBrokenValuesReadAsZero) {
    char buffer[32] = "kept";
    EXPECT_FALSE(GET_inistring("Login", "Missing", buffer, file.c_str(), sizeof buffer));
    EXPECT_STREQ(buffer, "kept");
    WritePrivateProfileStringA("Login", "Short", "ab", file.c_str());
    EXPECT_FALSE(GET_inistring("Login", "Short", buffer, file.c_str(), sizeof buffer));
    WritePrivateProfileStringA("Login", "Eight", "\x01\xe9\xe9\xe9xyz", file.c_str());
    EXPECT_FALSE(GET_inistring("Login", "Eight", buffer, file.c_str(), sizeof buffer));
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(CoreIniString, TextsThatCannotBeScrambledAreNotStored) {
    EXPECT_FALSE(WRITE_inistring("Login", "Password", "tab\there", file.c_str()));
    EXPECT_FALSE(WRITE_inistring("Login", "Password", "caf\xe9", file.c_str()));
    EXPECT_FALSE(WRITE_inistring("Login", "Password", std::string(600, 'x').c_str(), file.c_str()));
    char buffer[8] = "";
    // A refused write must not leave even an empty key: the default comes back, and its 4
    // characters are the returned length.
    EXPECT_EQ(GetPrivateProfileStringA("Login", "Password", "none", buffer, sizeof buffer, file.c_str()), 4u);
    EXPECT_STREQ(buffer, "none");
}

TEST_F(CoreIniString, AnEmptyPasswordReadsBackEmpty) {
    ASSERT_TRUE(WRITE_inistring("Login", "Password", "", file.c_str()));
    // Starts with a character in it, so an empty result shows that the buffer was written and that
    // an empty password differs from a missing one.
    char buffer[8] = "x";
    EXPECT_TRUE(GET_inistring("Login", "Password", buffer, file.c_str(), sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

// Chance decides whether a wide text also satisfies the compact check, so up to 20000 texts are
// tried until three such are found. Reading them back correctly shows that passing the compact
// check does not by itself settle the alphabet.
TEST(CoreScrambler, AWideValuePassingTheCompactTestByChanceStillReadsBack) {
    std::mt19937 rng(20261221);
    int found = 0;
    for (int i = 0; i < 20000 && found < 3; ++i) {
        const std::string plain = RandomWideText(rng, 40);
        const std::string scrambled = tv_code(0, plain.c_str());
        if (!CORE_ScramblePassesCheck(scrambled.c_str(), true)) continue;
        ++found;
        EXPECT_EQ(std::string(tv_code(1, scrambled.c_str())), plain);
    }
    // Without this the test would pass even if no such text had turned up.
    EXPECT_GE(found, 1);
}
