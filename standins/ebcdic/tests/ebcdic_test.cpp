/*
 * Checks the code page tables against iconv byte by byte, then spot-checks both directions of
 * CodePage and its fallbacks. The first test covers the raw tables, the second the reverse map the
 * constructor builds from them.
 */
#include <ebcdic.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

// Every table still says what the C library's converter says.
TEST(Ebcdic, TablesMatchIconv) {
    for (int i = 0; i < ebcdic::kCodePageTableCount; ++i) {
        const ebcdic::CodePageTable& t = ebcdic::kCodePageTables[i];
        // The converter's names have three digits, so 37 becomes "IBM037" while 273 becomes
        // "IBM273".
        std::string name = "IBM" + std::string(t.number < 100 ? "0" : "") + std::to_string(t.number);
        // The fixed byte order keeps iconv from writing a byte order mark, so each input byte
        // yields one 32-bit value.
        iconv_t cd = iconv_open("UTF-32LE", name.c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char32_t out = 0;
            char* pin = &in;
            char* pout = reinterpret_cast<char*>(&out);
            size_t nin = 1, nout = sizeof out;
            ASSERT_NE(iconv(cd, &pin, &nin, &pout, &nout), static_cast<size_t>(-1)) << name << " " << b;
            // Beyond Latin-1 (285's overline) the table holds a free value.
            if (out < 256) {
                EXPECT_EQ(out, t.toLatin1[b]) << name << " byte " << b;
            }
        }
        iconv_close(cd);
    }
}

TEST(Ebcdic, RoundTripsAndNationalPositions) {
    struct Row {
        int page;
        uint8_t ebcdic;
        char latin1;
    };
    // Byte 0x4A appears for pages 37, 273 and 500 with three different characters, which shows
    // that the page number really selects the table.
    const Row rows[] = {
        {37, 0xC1, 'A'}, {37, 0x81, 'a'}, {37, 0x40, ' '}, {37, 0x7E, '='}, {37, 0x6E, '>'},
        {37, 0x4A, '\xA2'}, {273, 0x4A, '\xC4'}, {273, 0x5A, '\xDC'}, {285, 0x5B, '\xA3'}, {500, 0x4A, '['},
    };
    for (const Row& row : rows) {
        ebcdic::CodePage cp(row.page);
        EXPECT_EQ(cp.FromHost(row.ebcdic), static_cast<uint8_t>(row.latin1)) << row.page;
        EXPECT_EQ(cp.ToHost(static_cast<uint8_t>(row.latin1)), row.ebcdic) << row.page;
    }
    EXPECT_EQ(ebcdic::CodePage(9999).Number(), 37);
    // Lower case on purpose: aliases are matched without regard to case.
    EXPECT_EQ(ebcdic::CodePageOfCountry("ger"), 273);
    EXPECT_EQ(ebcdic::CodePageOfCountry("XYZ"), 37);
}

}  // namespace
