/*
 * Checks the string side of the kernel layer against fixed expected results: wsprintf formatting,
 * the lstr functions, case mapping and character classes in code page 1252, the C runtime names
 * and UTF-8 conversion. Most tests run a table of cases through one loop and attach the input to
 * the failure message. Where a function writes to a buffer with a limit, the buffer is often
 * filled with '#' first, so that a write past the allowed end shows. Text outside ASCII is written
 * as 1252 byte escapes, which keeps the tests independent of the source file's encoding.
 */
#include <platform/kernel.h>

#include "kernel/cp1252.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string F(const char* format, ...) {
    // Larger than the 1024 bytes wvsprintf may fill, terminator included.
    char buffer[1100];
    va_list ap;
    va_start(ap, format);
    int n = wvsprintf(buffer, format, ap);
    va_end(ap);
    // Checks for every case that the returned count is the length of the text without its
    // terminator.
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer))) << format;
    return buffer;
}

// 0x263A has no place in code page 1252, so the conversions to 8-bit text must give '?' for it.
const WCHAR kWideHi[] = {'H', 'i', 0x263A, 0};

}  // namespace

TEST(Wsprintf, FormatsAsWindowsDoes) {
    // The got column is filled while the table is built, so every format has run before the first
    // comparison. Some worked rows: %hu keeps the low 16 bits, so 0x12345 becomes 0x2345, or 9029.
    // In %8.5d the precision gives 00042, then the sign is added and blanks fill up to 8. In %03d
    // the sign counts towards the width, so -5 gives -05.
    struct Case {
        const char* format;
        std::string got;
        const char* expected;
    } cases[] = {
        {"%d", F("%d", -42), "-42"},
        {"%i", F("%i", 7), "7"},
        {"%u", F("%u", -1), "4294967295"},
        {"%x %X", F("%x %X", 255, 255), "ff FF"},
        {"%#x", F("%#x", 255), "0xff"},
        {"%#X of 0", F("%#X", 0), "0"},
        {"%#.8lX", F("%#.8lX", 0xFF00), "0X0000FF00"},
        {"%08lX", F("%08lX", 0xABCDEF), "00ABCDEF"},
        {"%#010x", F("%#010x", 0x1f), "0x0000001f"},
        {"%04X", F("%04X", 0x1F), "001F"},
        {"%02d", F("%02d", 5), "05"},
        {"%03d", F("%03d", -5), "-05"},
        {"%3d", F("%3d", 5), "  5"},
        {"%-3d|", F("%-3d|", 5), "5  |"},
        {"%0-5d|", F("%0-5d|", 1), "1    |"},
        {"%.5d", F("%.5d", 42), "00042"},
        {"%8.5d", F("%8.5d", -42), "  -00042"},
        {"%-8s|", F("%-8s|", "ab"), "ab      |"},
        {"%-16s %s", F("%-16s %s", "TELNET.EXE", "5.0"), "TELNET.EXE       5.0"},
        {"%.2s", F("%.2s", "abcdef"), "ab"},
        {"%5.1s", F("%5.1s", "xyz"), "    x"},
        {"%05s", F("%05s", "ab"), "000ab"},
        {"%s of null", F("%s", static_cast<char*>(nullptr)), "(null)"},
        {"%c", F("%c", 'A'), "A"},
        {"%3c", F("%3c", 'x'), "  x"},
        {"%c of 1252", F("%c", 0xE9), "\xE9"},
        {"%ld", F("%ld", static_cast<LONG>(-2147483647 - 1)), "-2147483648"},
        {"%lu", F("%lu", static_cast<DWORD>(4000000000u)), "4000000000"},
        {"%li", F("%li", static_cast<LONG>(-3)), "-3"},
        {"%hd", F("%hd", 65535), "-1"},
        {"%hu", F("%hu", 0x12345), "9029"},
        {"%d%%", F("%d%%", 50), "50%"},
        {"%I64d", F("%I64d", static_cast<__int64>(-5000000000LL)), "-5000000000"},
        {"%I64u", F("%I64u", static_cast<ULONGLONG>(18446744073709551615ULL)), "18446744073709551615"},
        {"%S", F("%S", kWideHi), "Hi?"},
        {"%ls", F("%ls", kWideHi), "Hi?"},
        {"%hs", F("%hs", "narrow"), "narrow"},
        {"%f is no conversion", F("%f|%d", 3), "f|3"},
        {"%p", F("%p", reinterpret_cast<void*>(0xBEEF)), "000000000000BEEF"},
        {"trailing %", F("100%"), "100"},
        {"Connecting to %s on port %u", F("Connecting to %s on port %u", "host", 23), "Connecting to host on port 23"},
        {"\\033[?%d;%d$y", F("\033[?%d;%d$y", 6, 2), "\033[?6;2$y"},
        {"%u,%u,%d,%d", F("%u,%u,%d,%d", 1, 2, -3, 4), "1,2,-3,4"},
        {";%s,#%s,COM%d,%ld,%c", F(";%s,#%s,COM%d,%ld,%c", "a", "b", 1, 9600L, 'N'), ";a,#b,COM1,9600,N"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.format;
}

TEST(Wsprintf, StopsAt1023CharactersAndTheTerminator) {
    std::string longText(2000, 'x');
    char buffer[1100];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(wsprintf(buffer, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    // 1023 characters and the terminator fill indexes 0 to 1023, so this is the first byte that
    // must stay untouched.
    EXPECT_EQ(buffer[1024], '#');

    std::memset(buffer, '#', sizeof buffer);
    // Padding obeys the same limit as copied text, even when the width alone exceeds it.
    EXPECT_EQ(wsprintf(buffer, "%9999d", 1), 1023);
    EXPECT_EQ(buffer[1024], '#');
}

TEST(Wsprintf, BoundedFormsCutAtTheirBuffer) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // The size includes the terminator, so 8 leaves room for 7 characters. The result is the count
    // written, not the length the full text would have had.
    EXPECT_EQ(wnsprintf(buffer, 8, "Error in %s", "TELNET"), 7);
    EXPECT_STREQ(buffer, "Error i");
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(wnsprintf(buffer, 1, "%d", 42), 0);
    EXPECT_STREQ(buffer, "");
    // With size 0 not even a terminator fits, which is reported as -1. Size 1 above still succeeds
    // with an empty string.
    EXPECT_EQ(wnsprintf(buffer, 0, "%d", 42), -1);
    EXPECT_EQ(wnsprintf(buffer, sizeof buffer, "%d-%s", 42, "x"), 4);
    EXPECT_STREQ(buffer, "42-x");
}

TEST(Strings, CopyConcatenateAndLength) {
    char buffer[16];
    EXPECT_EQ(lstrcpy(buffer, "abc"), buffer);
    EXPECT_EQ(lstrcat(buffer, "def"), buffer);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(lstrlen(buffer), 6);
    // Null pointers are tolerated: the length is 0, and a copy or concatenation returns null.
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcpy(buffer, nullptr), nullptr);
    EXPECT_EQ(lstrcat(nullptr, "x"), nullptr);
}

TEST(Strings, LstrcpynCopiesOneLessThanTheCount) {
    struct Case {
        const char* source;
        int count;
        const char* expected;
    } cases[] = {
        {"hello", 3, "he"}, {"hello", 5, "hell"}, {"hello", 6, "hello"},
        {"hello", 1, ""},   {"hi", 10, "hi"},     {"", 4, ""},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lstrcpyn(buffer, c.source, c.count), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.source << " " << c.count;
        // The byte after the terminator must keep its '#': unlike strncpy, the rest of the count
        // is not filled with zeros. For "hi" with count 10 that is index 3.
        EXPECT_EQ(buffer[std::strlen(c.expected) + 1], '#');
    }
    char untouched[4] = "abc";
    // Count 0 leaves no room for a terminator, so the destination must keep its old text.
    EXPECT_EQ(lstrcpyn(untouched, "xyz", 0), untouched);
    EXPECT_STREQ(untouched, "abc");
}

TEST(Strings, ComparisonFollowsTheWordSort) {
    // Letters are compared first, and accents, case and hyphens only break ties. "co-op" against
    // "cop" is decided by o before p, but against "coop" the letters are equal and the hyphen
    // makes it greater. Literals such as "\xDF" "e" are split because the e would otherwise be
    // read as part of the hex escape.
    struct Case {
        const char* a;
        const char* b;
        int cmp;   // lstrcmp
        int cmpi;  // lstrcmpi
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"a", "A", -1, 0},          // lower case first
        {"A", "b", -1, -1},         // letters before their case
        {"Ab", "ab", 1, 0},
        {"apple", "Banana", -1, -1},
        {"\xC4rger", "Bach", -1, -1},  // Ä sorts with A, not by its byte
        {"\xE9", "\xC9", -1, 0},       // é É
        {"e", "\xE9", -1, -1},         // unaccented first
        {"\xE9t\xE9", "ete", 1, 1},
        {"z", "\xE9", 1, 1},
        {"Stra\xDF" "e", "Strasse", 0, 0},  // sharp s is "ss"
        {"\xDF", "SS", -1, 0},
        {"\xDF", "st", -1, -1},
        {"\x8Cuvre", "oeuvre", 1, 0},  // Œ is "oe"
        {"\xE6", "ae", 0, 0},
        {"\xFF", "\x9F", -1, 0},       // ÿ Ÿ
        {"1", "a", -1, -1},            // digits before letters
        {" ", "1", -1, -1},            // blanks and symbols before digits
        {"_", "a", -1, -1},
        {"co-op", "coop", 1, 1},       // hyphen counts only at the end
        {"co-op", "cop", -1, -1},
        {"it's", "its", 1, 1},
        {"a\x01" "b", "ab", 0, 0},     // control characters are ignored
        {"", "a", -1, -1},
        {"abc", "ab", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, which catches an order that depends on the
        // side. Results are compared exactly, so they must be -1, 0 or 1.
        EXPECT_EQ(lstrcmp(c.b, c.a), -c.cmp) << c.b << " vs " << c.a;
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi) << c.a << " vs " << c.b;
        EXPECT_EQ(lstrcmpi(c.b, c.a), -c.cmpi) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(lstrcmpi(nullptr, nullptr), 0);
    // A null string sorts before any text, and two nulls are equal.
    EXPECT_EQ(lstrcmpi(nullptr, "a"), -1);
}

TEST(Strings, CaseMappingInCodePage1252) {
    struct Case {
        const char* lower;
        const char* upper;
    } pairs[] = {
        {"abc xyz", "ABC XYZ"},
        {"\xE0\xE9\xEE\xF5\xFC\xE7\xF1\xF8\xFE", "\xC0\xC9\xCE\xD5\xDC\xC7\xD1\xD8\xDE"},
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // š œ ž ÿ
    };
    for (const auto& p : pairs) {
        char buffer[32];
        lstrcpy(buffer, p.lower);
        // The mapping works in place and returns its argument, so the same buffer can then be
        // mapped back to lower case.
        EXPECT_EQ(CharUpper(buffer), buffer);
        EXPECT_STREQ(buffer, p.upper);
        EXPECT_EQ(CharLower(buffer), buffer);
        EXPECT_STREQ(buffer, p.lower);
    }
    // Letters without a partner in 1252, and symbols, stay as they are.
    char unchanged[] = "\xDF\xB5\xAA\xBA\xD7\xF7\x80" "1!";
    const std::string before = unchanged;
    CharUpper(unchanged);
    EXPECT_EQ(before, unchanged);
    CharLower(unchanged);
    EXPECT_EQ(before, unchanged);

    auto single = [](auto fn, unsigned char c) {
        // CharUpper and CharLower also accept a single character in place of the pointer and
        // return the mapped one the same way. The unsigned char parameter keeps 0xE9 from being
        // sign-extended into something that looks like an address.
        return static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(fn(reinterpret_cast<LPSTR>(c))));
    };
    EXPECT_EQ(single(CharUpperA, 0xE9), 0xC9);
    EXPECT_EQ(single(CharLowerA, 'Q'), 'q');

    char buffer[] = "abcdef";
    // Only the given number of characters changes, and no terminator is needed to stop.
    EXPECT_EQ(CharUpperBuff(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "ABCdef");
    EXPECT_EQ(CharLowerBuff(buffer, 2), 2u);
    EXPECT_STREQ(buffer, "abCdef");
}

TEST(Strings, CharacterClassesInCodePage1252) {
    // Having a lower-case class does not imply an upper-case partner: 0xDF, 0xB5 and 0xAA are
    // lower here, yet the case mapping test expects CharUpper to leave them alone.
    struct Case {
        unsigned char c;
        bool alpha, alnum, upper, lower;
    } cases[] = {
        {'a', true, true, false, true},   {'Z', true, true, true, false},   {'5', false, true, false, false},
        {'_', false, false, false, false}, {0xC9, true, true, true, false}, {0xE9, true, true, false, true},
        {0xDF, true, true, false, true},  {0xB5, true, true, false, true},  {0xAA, true, true, false, true},
        {0x8A, true, true, true, false},  {0x83, true, true, false, true},  {0xD7, false, false, false, false},
        {0x80, false, false, false, false}, {0xB2, false, false, false, false}, {0xA0, false, false, false, false},
    };
    for (const auto& k : cases) {
        const CHAR c = static_cast<CHAR>(k.c);
        // The double negation turns any nonzero BOOL into true before it is compared.
        EXPECT_EQ(!!IsCharAlpha(c), k.alpha) << int(k.c);
        EXPECT_EQ(!!IsCharAlphaNumeric(c), k.alnum) << int(k.c);
        EXPECT_EQ(!!IsCharUpper(c), k.upper) << int(k.c);
        EXPECT_EQ(!!IsCharLower(c), k.lower) << int(k.c);
    }
    // Code page 1252 has one byte per character, so no byte can lead a pair.
    EXPECT_FALSE(IsDBCSLeadByte(0x82));
}

TEST(Strings, CharNextAndCharPrevStopAtTheEnds) {
    const char text[] = "ab";
    EXPECT_EQ(CharNext(text), text + 1);
    // At the terminator CharNext stays put, and at the start CharPrev does, so a loop must compare
    // pointers to notice the end.
    EXPECT_EQ(CharNext(text + 2), text + 2);
    EXPECT_EQ(CharPrev(text, text + 2), text + 1);
    EXPECT_EQ(CharPrev(text, text), text);
}

TEST(RuntimeNames, NumbersAndAsciiCaseRules) {
    // Room for the longest 32-bit result, 32 binary digits, and its terminator.
    char buffer[40];
    EXPECT_STREQ(_itoa(-42, buffer, 10), "-42");
    // Only base 10 writes a minus sign. Other bases show the 32-bit pattern as unsigned.
    EXPECT_STREQ(_itoa(-1, buffer, 16), "ffffffff");
    EXPECT_STREQ(_itoa(255, buffer, 2), "11111111");
    EXPECT_STREQ(_ltoa(-2147483647 - 1, buffer, 10), "-2147483648");
    EXPECT_STREQ(_ultoa(4294967295u, buffer, 10), "4294967295");
    EXPECT_STREQ(_ultoa(35, buffer, 36), "z");

    EXPECT_EQ(_stricmp("TELNET", "telnet"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("b", "A"), 0);
    EXPECT_NE(_stricmp("\xC9", "\xE9"), 0);  // the "C" locale folds ASCII only
    // The limit of 3 stops before x and y are compared.
    EXPECT_EQ(_strnicmp("ABCx", "abcy", 3), 0);
    char text[] = "abc\xE9";
    EXPECT_STREQ(_strupr(text), "ABC\xE9");
    EXPECT_STREQ(_strlwr(text), "abc\xE9");
}

TEST(CodePage, ConvertsToAndFromUtf8) {
    using platform::kernel::AnsiFromUtf8;
    using platform::kernel::Utf8FromAnsi;
    EXPECT_EQ(Utf8FromAnsi("\x80 caf\xE9"), "\xE2\x82\xAC caf\xC3\xA9");
    EXPECT_EQ(AnsiFromUtf8("\xE2\x82\xAC caf\xC3\xA9"), "\x80 caf\xE9");
    // A valid four-byte sequence becomes one '?', not four. An invalid byte also costs one '?',
    // and conversion goes on with the next byte.
    EXPECT_EQ(AnsiFromUtf8("\xF0\x9F\x98\x80!"), "?!");  // not in 1252
    EXPECT_EQ(AnsiFromUtf8("\xC3"), "?");                // cut short
    EXPECT_EQ(AnsiFromUtf8("\xFFx"), "?x");
    // Every byte except 0 must survive the round trip, including those that 1252 leaves
    // unassigned, such as 0x81.
    for (int c = 1; c < 256; ++c) {
        std::string one(1, static_cast<char>(c));
        EXPECT_EQ(AnsiFromUtf8(Utf8FromAnsi(one)), one) << c;
    }
}

TEST(RuntimeNames, SplitPathGivesDriveFolderNameAndExtension) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The extension starts at the last dot, so "c.d.e" splits into "c.d" and ".e". The folder
    // keeps its final separator, and both kinds of slash stay as written.
    const Case cases[] = {
        {"C:\\DIR\\SUB\\telnet.cfg", "C:", "\\DIR\\SUB\\", "telnet", ".cfg"},
        {"demo.cfg", "", "", "demo", ".cfg"},
        {"C:x.cfg", "C:", "", "x", ".cfg"},
        {"a/b\\c.d.e", "", "a/b\\", "c.d", ".e"},
        {"noext", "", "", "noext", ""},
        {"", "", "", "", ""},
        {"dir\\", "", "dir\\", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(c.drive, drive);
        EXPECT_STREQ(c.dir, dir);
        EXPECT_STREQ(c.fname, fname);
        EXPECT_STREQ(c.ext, ext);
    }
    // Parts longer than their buffers are cut, and null parts are skipped.
    std::string longName(400, 'n');
    char fname[_MAX_FNAME];
    _splitpath(longName.c_str(), nullptr, nullptr, fname, nullptr);
    // 400 characters are cut to what fits with the terminator.
    EXPECT_EQ(static_cast<size_t>(_MAX_FNAME - 1), std::strlen(fname));
}
