// The ASCII terminals' run path against their per-character path: each
// stream fed byte by byte and in blocks leaves the same cells, cursor,
// modes, answers and display operations; host text for a status line goes
// there inside a block as it does byte by byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ascii/statusline.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/feedcompare.h"
#include "doubles/neighbours_double.h"

namespace {

using emutest::CompareFeeds;
using emutest::FEEDSHAPE;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Block sizes to feed with. Small ones cut escape sequences apart, those around 80 end near the
// edge of a row, and 4096 is longer than any one stream from Streams().
const std::vector<std::vector<size_t>> kBlocks = {{0}, {1}, {2, 3, 5, 7}, {79, 80, 81}, {4096}};
// The random test picks from these with round % 4, so a change in their number has to be made
// there too.
constexpr const char* kTypes[] = {"TVI950", "TVI955", "WYSE50", "WYSE60"};

struct STREAM {
    const char* name;
    std::string bytes;
};

// Streams both families read alike (ESC = addressing, ESC G attributes,
// ESC & and ESC ' protect mode, ESC ) and ESC ( write protect, ESC q and
// ESC r insert mode).
std::vector<STREAM> Streams() {
    // 54 characters: one copy fits an 80-column row, while three in a row make 162 and wrap twice.
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789";
    // Literals are split after a hex escape wherever the next character is a hex digit: "\x1bA"
    // would be read as one number, "\x1b" "A" is ESC and then A.
    return {
        {"plain lines", Repeat(line + "\r\n", 40)},
        {"lines longer than the row wrap and scroll", Repeat(line + line + line, 14)},
        {"text up to the last column then more", Repeat(std::string(79, 'a') + "b" + "c\r\n", 5)},
        {"addressing between text", Repeat("\x1b=%\x60" "abcdefghijklmnop\x1b=  xyz\x1b=7j" "end of screen", 4)},
        {"field attributes under text", "ab\x1bG4cd\x1bG0ef\r\n\x1bG8underlined\x1bG0" + line + "\x1b=  " + line},
        {"half intensity and reverse attributes", "\x1bGt" + line + "\x1bGp" + line + "\x1bG0" + line},
        {"protect mode skips protected cells", "ab\x1b)PPP\x1b(cd\x1b&\x1b=  " + line + "\x1b'" + line},
        {"write protect", "\x1b)" + line + "\x1b(" + line},
        {"insert mode", "abcdefgh\r\x1bqXYZ\x1brQR" + line},
        {"controls inside text", "ab\bc\td\x07" "e\x7f" "f\x0bg\x0ch\x05i\r\n\x1e" + line + "\x1a" + line},
        {"eight-bit bytes", "caf\xe9 \xc0\xff\xa0xyz\xe1" + line},
        {"escape cut in the middle of text", "abc\x1bG4def\x1b" "=ghi" + line + "\x1b"},
        {"monitor mode", "\x1bU" + line + "\x1b" "A" + line + "\x1bX" + line},
        {"erase and edit", Repeat(line + "\r\n", 30) + "\x1b=$$\x1bT\x1b" "E\x1bR\x1bQ\x1bW" + Repeat("x", 200)},
        {"line feeds at the bottom", "\x1b=7 " + Repeat(line + "\n", 5) + Repeat(line + "\x1f", 5)},
    };
}

// Runs every terminal type with every stream and every block list, 4 x 15 x 5 comparisons.
// CompareFeeds answers with a text that must be empty, so a failure prints that text beside the
// type, the stream and the first block size.
TEST(AsciiRunPath, StreamsGiveTheSameScreenByteByByteAndInBlocks) {
    for (const char* type : kTypes) {
        for (const auto& s : Streams()) {
            for (const auto& blocks : kBlocks) {
                FEEDSHAPE shape;
                shape.type = type;
                EXPECT_EQ(CompareFeeds(shape, s.bytes, blocks), "") << type << ": " << s.name << ", first block "
                                                                    << blocks[0];
            }
        }
    }
}

TEST(AsciiRunPath, TerminalsOwnSequencesAndSettingsAgree) {
    // Static so that the setup lambdas below, which capture nothing, can name it. Entries other
    // than the two set here stay 0.
    static BYTE table[256] = {};
    table['a'] = 'A';
    table['#'] = 0xA3;
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789";
    struct CASE {
        const char* type;
        const char* name;
        std::string bytes;
        std::function<void()> setup;
    };
    // Sequences and settings tied to one terminal type, unlike the shared streams above. A null
    // setup leaves the function empty.
    const CASE cases[] = {
        {"TVI955", "dim mode", "\x1b[=5h" + line + "\x1b[=5l" + line, nullptr},
        {"TVI950", "margin bell", "\x1b[=4h\x1b=  \x17" + line + line, nullptr},
        {"TVI950", "graphics on and off", "\x1b$" + line + "\x1b%" + line, nullptr},
        {"TVI950", "pages and page wrap", "\x1b\\1\x1bw" + Repeat(line + line, 20), nullptr},
        {"TVI955", "a status line shown by the setting", Repeat(line + "\r\n", 3),
         [] { emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 1); }},
        {"WYSE50", "normal attribute reverse", "\x1b" "A04" + line + "\x1b" "A00" + line, nullptr},
        {"WYSE60", "blinking rendition", "ab\x1bG2" + line + "\x1bG0" + line, nullptr},
        {"WYSE60", "character sets", "\x1b" "cE" + line + "\x1b" "cD\x1bH\x02" + line + "\x1bH\x03" + line, nullptr},
        {"WYSE60", "a tall page", "\x1bwJ\x1bw1" + Repeat(line + "\r\n", 90), nullptr},
        {"WYSE60", "132 columns", "\x1b`;" + Repeat(line, 6), [] { emutest::SetOptions(TNOPT_132_COLUMNS); }},
        {"WYSE60", "page wrap", "\x1b" "d+" + Repeat(line + line, 20), nullptr},
        {"WYSE50", "host-to-window table", "abc#def" + line, [] { emutest::SetHostToWinTable(table); }},
        {"TVI950", "host-to-window table", "abc#def" + line, [] { emutest::SetHostToWinTable(table); }},
        {"WYSE60", "private face", line, [] { emutest::SetFaceKind(FACEKIND_PRIVATE); }},
    };
    for (const auto& c : cases) {
        for (const auto& blocks : kBlocks) {
            FEEDSHAPE shape;
            shape.type = c.type;
            // The width hangs on the case's name: renaming "132 columns" would quietly run it at
            // 80. The std::string makes this compare the characters, not the pointers.
            shape.columns = std::string(c.name) == "132 columns" ? 132 : 80;
            shape.setup = c.setup;
            // The bytes go in twice, so the second pass starts from the modes, cursor and screen
            // the first one left, such as the mode that the margin bell case sets and does not
            // reset.
            EXPECT_EQ(CompareFeeds(shape, Repeat(c.bytes, 2), blocks), "")
                << c.type << ": " << c.name << ", first block " << blocks[0];
        }
    }
}

TEST(AsciiRunPath, StatusLinesTakeTheirTextInBlocksAsByteByByte) {
    // Fed as the session feeds: to the current emulator, so host text after
    // ESC f or ESC F reaches the status line either way.
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789";
    // Two short labels come first, then one of 108 characters, more than the line has room for.
    // The final label has no CR, so the repeated stream begins in whatever state that leaves.
    const std::string stream = "before" + line + "\x1b" "flabel one\r" + line + "\x1b" "Flabel two\r" + line +
                               "\x1b`a\x1b" "F" + line + line + "\r\x1b`c\x1b" "Fgone" + line;
    for (const char* type : kTypes) {
        for (const auto& blocks : kBlocks) {
            FEEDSHAPE shape;
            shape.type = type;
            // Each piece must go to the emulator that is current at that moment; fed to the
            // terminal alone, the text would not pass through the status line's own parser.
            shape.toCurrent = true;
            shape.setup = [] {
                emutest::SetIntSetting(EMUSET_TOP_STATUS_LINE, 1);
                emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
            };
            EXPECT_EQ(CompareFeeds(shape, Repeat(stream, 2), blocks), "") << type << ", first block " << blocks[0];
        }
    }
}

TEST(AsciiRunPath, RandomStreamsInRandomBlocks) {
    static const char* const kPieces[] = {"\r\n", "\n", "\r", "\b", "\t", "\x0b", "\x0c", "\x1e", "\x1f",
                                          "\x1bG4", "\x1bG0", "\x1bGp", "\x1b&", "\x1b'", "\x1b)", "\x1b(",
                                          "\x1bq", "\x1br", "\x1b=%%", "\x1b=7o", "\x1bT", "\x1bY", "\x1b" "E",
                                          "\x1bR", "\x1bQ", "\x1bW", "\xff", "\x00", "\x1b?", "\x1bU", "\x1bX"};
    // The fixed seed and the plain remainders, in place of library distributions, give the same
    // streams on every run and platform, so a failing round can be repeated by its number.
    std::mt19937 random(33);
    for (int round = 0; round < 12; ++round) {
        std::string bytes;
        while (bytes.size() < 3000) {
            // About one step in four adds a control or escape piece, the others a run of 0 to 119
            // printable characters. The total can therefore pass 3000 by at most 118 bytes.
            if (random() % 4 == 0) {
                const char* piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
                // The "\x00" entry reads as an empty C string, so it is turned back into a single
                // zero byte here; appended as it stands it would add nothing.
                bytes += *piece ? std::string(piece) : std::string(1, '\0');
            } else {
                const int n = static_cast<int>(random() % 120);
                // 0x5F values from 0x20 up end at 0x7E, which keeps DEL and control bytes out of
                // the text runs.
                for (int i = 0; i < n; ++i) bytes += static_cast<char>(0x20 + random() % 0x5F);
            }
        }
        std::vector<size_t> blocks;
        for (int i = 0; i < 50; ++i) blocks.push_back(1 + random() % 300);
        FEEDSHAPE shape;
        // Twelve rounds over four types give each type three streams.
        shape.type = kTypes[round % 4];
        // ASSERT ends the test at the first round that differs, where the tables above use EXPECT
        // and go on.
        ASSERT_EQ(CompareFeeds(shape, bytes, blocks), "") << shape.type << " round " << round;
    }
}

TEST(AsciiRunPath, HostTextForAStatusLineGoesThereInsideABlock) {
    // The session hands a received block whole to the current emulator: the
    // bytes after ESC f (TeleVideo) or ESC F (Wyse) belong to the status
    // line up to its CR, the rest to the screen again.
    const struct {
        const char* type;
        int setting;
        const char* begin;
        // First column of host text in the line, matching the type's HostWriteStart: 33 by
        // default, 14 for TeleVideo.
        int column;
    } cases[] = {{"TVI950", EMUSET_BOT_STATUS_LINE, "\x1b" "f", 14}, {"WYSE60", EMUSET_TOP_STATUS_LINE, "\x1b" "F", 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Clears what earlier cases set, so only this case's status line is turned on when the
        // session is made.
        emutest::ResetNeighbours();
        emutest::SetIntSetting(c.setting, 1);
        emutest::EmuSession s(c.type);
        ASSERT_TRUE(s.Made());
        auto& e = dynamic_cast<CAsciiEmulator&>(*s.emulator);
        e.FlushDisplay();
        s.Feed(std::string("before") + c.begin + "label\rafter");
        EXPECT_EQ(g_pCurrentEmulator, &e);
        // The two parts join without a gap: the label neither wrote to the screen nor moved its
        // cursor.
        EXPECT_EQ(emutest::RowText(e, 0), "beforeafter");
        ASSERT_NE(e.StatusLine(), nullptr);
        // Only the part from the host's start column is compared, since the columns before it
        // belong to the terminal's own position and indicators.
        EXPECT_EQ(emutest::RowText(*e.StatusLine(), 0).substr(static_cast<size_t>(c.column)), "label");
        // A block that starts while the line takes the output.
        s.Feed(c.begin);
        // Goes straight to the current emulator, which the feed before has made the status line.
        // The 9 counts "more", the CR and "tail".
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>("more\rtail"), 9, 1);
        EXPECT_EQ(g_pCurrentEmulator, &e);
        EXPECT_EQ(emutest::RowText(e, 0), "beforeaftertail");
        // Four characters are enough: "more" is shorter than "label", so a rest of the old text
        // behind it does not matter here.
        EXPECT_EQ(emutest::RowText(*e.StatusLine(), 0).substr(static_cast<size_t>(c.column), 4), "more");
    }
}

TEST(AsciiRunPath, AStatusLineRemovedInsideItsOwnBlockLeavesTheRestToTheScreen) {
    // The block starts while the line takes the output; after its CR the
    // host removes the line and writes on.
    emutest::ResetNeighbours();
    emutest::SetIntSetting(EMUSET_TOP_STATUS_LINE, 1);
    emutest::EmuSession s("WYSE60");
    auto& e = dynamic_cast<CAsciiEmulator&>(*s.emulator);
    s.Feed("\x1b" "F");
    // Without this the block below could go to the terminal itself, and the test would pass
    // without trying the case it is for.
    ASSERT_NE(g_pCurrentEmulator, &e);
    // The c closes the escape sequence, so the screen text that follows is "after", not "cafter".
    const std::string rest = "label\r\x1b`cafter";
    // The call is made on the very line that the block removes, so the bytes behind the removal
    // have to reach the terminal from within this one call.
    g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(rest.data()), static_cast<int>(rest.size()), 1);
    EXPECT_EQ(g_pCurrentEmulator, &e);
    EXPECT_EQ(e.StatusLine(), nullptr);
    EXPECT_EQ(emutest::RowText(e, 0), "after");
}

}  // namespace
