/*
 * Exercises tv_code, which scrambles with a first argument of 0 and restores with 1, then
 * tv_checksum and the tv_escape and tv_unescape pair. Scrambled text is three characters longer
 * than its source, and refused input comes back as an empty string.
 */
#include "tvcode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Scrambler, RoundTripsEveryWideText) {
    std::string all;
    // Characters 31 to 127 inclusive, 97 in all; the tab and 0xE9 refused in the next test lie
    // outside this range.
    for (int c = 31; c <= 127; ++c) all += static_cast<char>(c);
    const std::string texts[] = {"", "a", "secret", "pass word, with; comma\\", all, std::string(512, 'q')};
    for (const auto& text : texts) {
        const std::string scrambled = tv_code(0, text.c_str());
        EXPECT_EQ(scrambled.size(), text.size() + 3);
        EXPECT_EQ(tv_checksum(scrambled.c_str()), 1);
        EXPECT_EQ(std::string(tv_code(1, scrambled.c_str())), text);
        if (!text.empty()) {
            EXPECT_NE(scrambled.substr(3), text);
        }
    }
}

TEST(Scrambler, RejectsWhatTheAlphabetLacks) {
    EXPECT_STREQ(tv_code(0, "tab\there"), "");
    EXPECT_STREQ(tv_code(0, "caf\xE9"), "");
    // One character more than the 512 that the round trip accepts.
    EXPECT_STREQ(tv_code(0, std::string(513, 'x').c_str()), "");
    // Shorter than the three characters that scrambling adds.
    EXPECT_STREQ(tv_code(1, "ab"), "");
    EXPECT_STREQ(tv_code(1, "\x01xyz"), "");
}

TEST(Scrambler, ChecksumNoticesChangedCheckCharacters) {
    std::string scrambled = tv_code(0, "password");
    ASSERT_EQ(tv_checksum(scrambled.c_str()), 1);
    std::string changed = scrambled;
    // Choosing between two letters guarantees a real change, whatever character stood there.
    changed[1] = changed[1] == 'A' ? 'B' : 'A';
    EXPECT_EQ(tv_checksum(changed.c_str()), 0);
    changed = scrambled;
    changed[2] = changed[2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(tv_checksum(changed.c_str()), 0);
}

TEST(Escaping, RoundTripsAndDropsStrayBackslashes) {
    const std::string text = "a, b\\c,, \\";
    char escaped[64], back[64];
    tv_escape(text.c_str(), escaped, ',', ';');
    EXPECT_STREQ(escaped, "a\\; b\\\\c\\;\\; \\\\");
    char* end = tv_unescape(escaped, back, ';', ',');
    EXPECT_EQ(std::string(back), text);
    EXPECT_EQ(*end, '\0');
    // An unknown escape loses its letter along with the backslash, and a backslash at the end is
    // dropped.
    tv_unescape("x\\qy\\", back, ';', ',');
    EXPECT_STREQ(back, "xy");
}

}  // namespace
