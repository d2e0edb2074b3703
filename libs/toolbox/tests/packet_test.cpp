// Packet dump lines, byte for byte.
#include "tvtoolbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer is filled with '#' first, so a missing terminating null would leave these marks in
// the result. The length is passed separately, which allows zero bytes in the data.
std::string Convert(int kind, const std::string& data, int outSize, int mode, int* converted, LPCSTR* rest) {
    std::string out(static_cast<size_t>(outSize), '#');
    *rest = TV_PacketConvert(kind, data.data(), static_cast<int>(data.size()), converted, out.data(), outSize, mode);
    return out.substr(0, out.find('\0'));
}

std::string Pad(std::string s, size_t column) {
    // Fills with blanks up to the column; a longer string would be cut.
    s.resize(column, ' ');
    return s;
}

TEST(PacketConvert, LineLayouts) {
    const std::string sixteen = "0123456789ABCDE\x01";
    const std::string hex16 = "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 01 ";
    struct Case {
        int kind, mode;
        std::string data;
        std::string expected;
    };
    // Kind 2 starts the line with ">", kind 1 with "<", and 0 and 3 with nothing. Sixteen bytes
    // take 48 columns of hex and two blanks follow, so the text begins at column 50, or 51 behind
    // a marker; short lines are padded to the same place. Mode 1 leaves out the text, mode 5 the
    // hex as well.
    const Case cases[] = {
        {2, 0, "\x41\x0D\x7F", Pad(">41 0D 7F ", 51) + "A..\r\n"},
        {1, 0, "\x41\x0D\x7F", Pad("<41 0D 7F ", 51) + "A..\r\n"},
        {0, 0, "\x41\x0D\x7F", Pad("41 0D 7F ", 50) + "A..\r\n"},
        {0, 0, sixteen, hex16 + "  0123456789ABCDE.\r\n"},
        {2, 0, sixteen, ">" + hex16 + "  0123456789ABCDE.\r\n"},
        {2, 1, "\x41\x0D\x7F", Pad(">41 0D 7F ", 51) + "\r\n"},
        {0, 1, sixteen, hex16 + "  \r\n"},
        {2, 5, "\x41\x0D\x7F", Pad(">", 51) + "\r\n"},
        {3, 5, "\x41", Pad("", 50) + "\r\n"},
        {2, 0, std::string("\x00\xff ~", 4), Pad(">00 FF 20 7E ", 51) + ".. ~\r\n"},
    };
    for (const Case& c : cases) {
        int converted = -1;
        LPCSTR rest = "x";
        EXPECT_EQ(Convert(c.kind, c.data, 200, c.mode, &converted, &rest), c.expected) << c.kind << "/" << c.mode;
        EXPECT_EQ(converted, static_cast<int>(c.data.size()));
        EXPECT_EQ(rest, nullptr);
    }
    int converted = 0;
    LPCSTR rest = nullptr;
    // A full line is 1 marker, 48 of hex, 2 blanks, 16 of text and the line end of 2.
    EXPECT_EQ(Convert(2, sixteen, 200, 0, &converted, &rest).size(), 69u);
}

TEST(PacketConvert, BudgetOfSeventyTwoPerLine) {
    std::string data(40, 'z');
    int converted = 0;
    LPCSTR rest = nullptr;
    std::string out(200, '#');
    // A buffer of 100 has room for one line at 72 each, so 16 of the 17 bytes are converted and
    // the result points at the last one.
    rest = TV_PacketConvert(1, data.data(), 17, &converted, out.data(), 100, 0);
    EXPECT_EQ(converted, 16);
    EXPECT_EQ(rest, data.data() + 16);

    rest = TV_PacketConvert(1, data.data(), 40, &converted, out.data(), 144, 0);
    EXPECT_EQ(converted, 32);
    EXPECT_EQ(rest, data.data() + 32);
    std::string lines(out.data());
    EXPECT_EQ(lines.size(), 2u * 69u);

    // Below 72 no line fits. All 40 bytes are then reported as converted and the result is null,
    // so a caller's loop ends instead of repeating the same call.
    rest = TV_PacketConvert(1, data.data(), 40, &converted, out.data(), 71, 0);
    EXPECT_EQ(converted, 40);
    EXPECT_EQ(rest, nullptr);
}

TEST(PacketConvert, CallersLoopUntilNull) {
    std::string data(300, 'q');
    const char* p = data.data();
    int left = static_cast<int>(data.size());
    int lines = 0;
    // Sixteen lines at 72 each, or 256 bytes of data a call, so 300 bytes take two calls: 16
    // lines, then 3 for the remaining 44 bytes.
    char out[1152];
    while (p && left > 0) {
        int converted = 0;
        p = TV_PacketConvert(2, p, left, &converted, out, sizeof out, 0);
        left -= converted;
        for (const char* c = out; *c; ++c) lines += *c == '\n';
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(lines, 19);  // 18 full lines and one of 12 bytes
}

TEST(TempFileName, PrefixInTheFolder) {
    char name[MAX_PATH] = {};
    EXPECT_NE(TV_GetTempFileName("C:\\", 0, 0, name), 0u);
    // A folder that already ends in a backslash must not get a second one before the prefix.
    EXPECT_EQ(std::string(name).rfind("C:\\tll", 0), 0u) << name;
    DeleteFileA(name);
}

}  // namespace
