// The run path against the per-character path: each stream fed byte by byte
// and in blocks (whole, small, random sizes) leaves the same cells, cursor,
// modes, answers and display operations.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/neighbours/display.h"
#include "core/neighbours/settings.h"
#include "doubles/feedcompare.h"
#include "doubles/neighbours_double.h"

namespace {

using emutest::CompareFeeds;
using emutest::FEEDSHAPE;

// Feeds identical streams byte by byte and in blocks, and expects CompareFeeds() to return an
// empty string, meaning no difference. Each test fills a FEEDSHAPE with the emulation type, the
// columns and a setup callback, then runs its streams against the block lists. Streams() supplies
// the common cases, and the tests for derived families and status lines append their own to a
// copy. The last test generates both the text and the block sizes from a fixed seed.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each inner list is one series of block sizes. The small uneven sizes make cuts fall inside
// escape sequences, and 79, 80 and 81 lie around the width of a row. No list may be empty, because
// the failure messages read blocks[0].
const std::vector<std::vector<size_t>> kBlocks = {{0}, {1}, {2, 3, 5, 7}, {79, 80, 81}, {4096}};

struct STREAM {
    const char* name;
    // Filled from string literals, so an embedded NUL would end the stream early.
    std::string bytes;
};

std::vector<STREAM> Streams() {
    // 54 characters long: three copies without a line break make 162 and so run past the end of an
    // 80-column row twice.
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789";
    // Some literals are split, as in "\x9b" "1mX", because a hex escape takes every hex digit that
    // follows; written together, the 1 would become part of the escape.
    return {
        {"plain lines", Repeat(line + "\r\n", 40)},
        {"lines longer than the row wrap", Repeat(line + line + line, 6)},
        {"text up to the last column then more", Repeat(std::string(79, 'a') + "b" + "c\r\n", 5)},
        {"wrap off overwrites the last column", "\x1b[?7l" + Repeat(line, 4) + "\x1b[?7h" + Repeat(line, 3)},
        {"renditions between words", Repeat("\x1b[1;31mred\x1b[0m \x1b[4;5mblink\x1b[m \x1b[7;44mrev\x1b[m\r\n", 30)},
        {"blink turns the blink note on once", "ab\x1b[5mcdef\x1b[25mgh\r\n\x1b[5mxy"},
        {"insert mode", "abcdefgh\r\x1b[4hXYZ\x1b[4lQR"},
        {"cursor addressing", Repeat("\x1b[5;70Habcdefghijklmnop\x1b[1;1Hxyz\x1b[24;75Hend of screen", 4)},
        {"scroll region and origin mode", "\x1b[5;10r\x1b[?6h" + Repeat(line + "\r\n", 12) + "\x1b[?6l\x1b[r"},
        {"left margin region by line feed at the bottom", "\x1b[2;4r\x1b[4;1H" + Repeat(line + "\n", 6)},
        {"graphics set and shifts", "abc\x1b(0lqqk\x1b(Bdef\x0egh\x0fij\x1b)0\x0eqwe\x0frty"},
        {"national sets", "\x1b(A#$@[\\]\x1b(K{|}~\x1b(Babc"},
        {"eight-bit bytes are taken to seven", "caf\xe9 \xc0\xff\xa0\x9b" "1mX\xe1\xe2\xe3"},
        {"controls inside text", "ab\bc\td\x07" "e\x7f" "f\x0bg\x0ch\x05i\r\n"},
        {"escape cut in the middle of text", "abc\x1b[1mdef\x1b" "7ghi\x1b" "8jk\x1b[10Clm"},
        {"double-width line", "\x1b#6" + Repeat(line, 2) + "\r\n\x1b#3top\r\n\x1b#4bottom"},
        {"132 columns", "\x1b[?3h" + Repeat(line, 6) + "\x1b[?3l" + Repeat(line, 2)},
        {"character editing", "abcdefghijklmnop\x1b[1;5H\x1b[3P\x1b[2@\x1b[4Xxyz\x1b[1;70H\x1b[20@abcdefghijkl"},
        {"erase and scroll", Repeat(line + "\r\n", 30) + "\x1b[2J\x1b[Hab\x1b[K\x1b[2;1H" + Repeat("x", 200)},
        {"reset in the middle", "abc\x1b[31mdef\x1b" "cghi"},
        {"can and sub", "abc\x1b[1\x18" "def\x1b[\x1aghi"},
        {"renditions and designations back to back",
         Repeat("\x1b[31m\x1b(0lqk\x1b[m\x1b(Bab\x1b[1;4;5;7;22;24;25;27mX\x1b[2;3;4mY\x1b[100;200;007mZ"
                "\x1b[1;mW\x1b[;1mV\x1b[?1mU\x1b[1;31\x1b[42mT\x0e\x1b[mq\x0fr\r\n",
                12)},
    };
}

TEST(RunPath, StreamsGiveTheSameScreenByteByByteAndInBlocks) {
    for (const auto& s : Streams()) {
        for (const auto& blocks : kBlocks) {
            FEEDSHAPE shape;
            // Turns colours on, so that the colour renditions in the streams have something to
            // change.
            shape.setup = [] { emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1); };
            EXPECT_EQ(CompareFeeds(shape, s.bytes, blocks), "") << s.name << ", first block " << blocks[0];
        }
    }
}

// The families derived from the VT100's keep bit 7 outside national
// replacement mode and take C1 controls unless full 8-bit is on, and the
// ANSI family's renditions may change its font mode: their runs and
// sequences must agree as well.
TEST(RunPath, DerivedFamiliesGiveTheSameScreen) {
    // Streams() returns by value, so the cases added here stay local to this test.
    std::vector<STREAM> streams = Streams();
    // The single byte 0x9B does the work of ESC [, so this opens with bold. The rest invokes G2
    // and the right-hand sets.
    streams.push_back({"C1 controls and G2/G3", "ab\x9b" "1mcd\x84" "ef\x1b*0\x1bnqq\x1b}\xe1\xe2\x1b~\xf1z"});
    // The same bytes come inside and outside the mode: stripped of bit 7, 0xE9 becomes 'i' and
    // 0xE1 becomes 'a'.
    streams.push_back({"national replacement strips bit 7", "\x1b[?42h\xe9\xe1xyz\x1b[?42l\xe9\xe1xyz"});
    streams.push_back({"strings between text", "ab\x1bP0;1|31/41\x1b\\cd\x1bP$qm\x1b\\ef\x90" "1;1{ @\x9cgh"});
    streams.push_back({"renditions that change the font",
                       Repeat("ab\x1b[11mcd\xe1\x1b[10mef\x1b[12mg\x01h\x1b[0;10mij\x1b[1;11;31mkl\x1b[m"
                              "\x1b(0lqk\x1b[11;10mlqk\x1b(B\r\n",
                              6)});
    // An ESC or 0x9B arriving before the final byte starts a new sequence, so the unfinished "4"
    // must be dropped alike in both feeds.
    streams.push_back({"C1 renditions and an ESC inside them",
                       Repeat("\x9b" "1;31mab\x9b" "0m \x9b" "4\x1b[7mcd\x1b\x9b" "mef\x1b[;;1;;mgh\r\n", 8)});
    // Both feeds have to give up the sequence at the same point, or the text after the "m" would
    // differ.
    streams.push_back({"a parameter run past the cap", "ab\x1b[" + std::string(1500, '1') + "mcd\x1b[1mef"});
    for (const char* type : {"VT220", "VT320", "VT420", "ANSI", "ANSI-BBS", "ANSI-SCO", "AT386"}) {
        for (int full8 : {0, 1}) {
            for (const auto& s : streams) {
                for (const auto& blocks : kBlocks) {
                    FEEDSHAPE shape;
                    shape.type = type;
                    // Captured by value, so the callback holds its own copy of the loop variable
                    // whenever it is run.
                    shape.setup = [full8] {
                        emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1);
                        emutest::SetIntSetting(EMUSET_FULL_8BIT, full8);
                    };
                    EXPECT_EQ(CompareFeeds(shape, s.bytes, blocks), "")
                        << type << " full8 " << full8 << ": " << s.name << ", first block " << blocks[0];
                }
            }
        }
    }
}

// While status lines are allowed, output moves to the host-writable line
// and back with a sequence: the text between sequences takes the run path
// and must land where byte by byte it lands.
TEST(RunPath, StatusLinesAllowedGiveTheSameScreens) {
    std::vector<STREAM> streams = Streams();
    // "2$~" provides the host-writable line, "1$}" sends output to it and "0$}" brings it back. So
    // "ab" and "main text" belong on the main screen and "status text" on the line, in every
    // round.
    streams.push_back({"text into the host's status line and back",
                       Repeat("ab\x1b[2$~\x1b[1$}status \x1b[1mtext\x1b[0$}main text\r\n\x1b[1;31mred\x1b[m\r\n", 10)});
    streams.push_back({"C1 controls move the output too", Repeat("ab\x9b" "2$~\x9b" "1$}xyz\x9b" "0$}cd\r\n", 6)});
    for (const char* type : {"VT320", "VT420"}) {
        for (int setting : {1, 2}) {
            for (const auto& s : streams) {
                for (const auto& blocks : kBlocks) {
                    FEEDSHAPE shape;
                    shape.type = type;
                    // The status line becomes the current emulator while it takes output, which is
                    // why this test, unlike the others, sets toCurrent.
                    shape.toCurrent = true;
                    shape.setup = [setting] {
                        emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1);
                        emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, setting);
                    };
                    EXPECT_EQ(CompareFeeds(shape, s.bytes, blocks), "")
                        << type << " status lines " << setting << ": " << s.name << ", first block " << blocks[0];
                }
            }
        }
    }
}

TEST(RunPath, SettingsAndTablesOfTheMappingAreHonoured) {
    // Static storage lets the captureless lambda below use the table and keeps it valid after this
    // function's frame is gone. Only 'a' and '#' get an entry; the others stay zero.
    static BYTE table[256] = {};
    table['a'] = 'A';
    table['#'] = 0xA3;
    struct SETUP {
        const char* name;
        std::function<void()> setup;
        const char* type;
        int columns;
    };
    // Most rows change one thing against a plain VT100. The 132-column row needs both the option
    // and the matching column count.
    const SETUP setups[] = {
        {"no colours", [] {}, "VT100", 80},
        {"TTY", [] { emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1); }, "TTY", 80},
        {"full 8-bit", [] { emutest::SetIntSetting(EMUSET_FULL_8BIT, 1); }, "VT100", 80},
        {"private face", [] { emutest::SetFaceKind(FACEKIND_PRIVATE); }, "VT100", 80},
        {"other face", [] { emutest::SetFaceKind(FACEKIND_OTHER); }, "VT100", 80},
        {"host-to-window table", [] { emutest::SetHostToWinTable(table); }, "VT100", 80},
        {"wrap option off", [] { emutest::SetOptions(0); }, "VT100", 80},
        {"132 columns", [] { emutest::SetOptions(TNOPT_LINE_WRAP | TNOPT_132_COLUMNS); }, "VT100", 132},
        {"core emulator", [] {}, "CORE", 80},
    };
    // Puts 'a' and '#' under several character sets, so that the table and the set mapping meet on
    // the same bytes. With the 192 digits and letters the line has 217 visible characters, which
    // passes the right edge twice at 80 columns and once at 132.
    const std::string text = "abc#def\x1b(0abcjklmnq\x1b(Bxyz \x1b(Aa#b\x1b(B\x1b[5mab\x1b[m" +
                             Repeat("0123456789abcdef", 12) + "\r\n";
    for (const auto& s : setups) {
        for (const auto& blocks : kBlocks) {
            FEEDSHAPE shape;
            shape.type = s.type;
            shape.columns = s.columns;
            shape.setup = s.setup;
            EXPECT_EQ(CompareFeeds(shape, Repeat(text, 3), blocks), "") << s.name << ", first block " << blocks[0];
        }
    }
}

TEST(RunPath, RandomStreamsInRandomBlocks) {
    // Mostly text, with the bytes that open, end or disturb runs mixed in.
    static const char* const kPieces[] = {"\r\n", "\n", "\r", "\b", "\t", "\x1b[m", "\x1b[1;5;7m", "\x1b[4h", "\x1b[4l",
                                          "\x1b[?7l", "\x1b[?7h", "\x1b(0", "\x1b(B", "\x0e", "\x0f", "\x1b[3;20r",
                                          "\x1b[r", "\x1b[H", "\x1b[12;75H", "\x1b[P", "\x1b[3@", "\x1b#6", "\x1b#5",
                                          "\x1b[?6h", "\x1b[?6l", "\x1b[K", "\x1b[2J", "\x1b" "7", "\x1b" "8", "\x85",
                                          "\xff", "\x1b[?3h", "\x1b[?3l", "\x1b[6n"};
    // The fixed seed and the use of raw generator values with % make every platform produce the
    // same streams, since the standard fixes this engine's output but not that of its
    // distributions. Adding a piece or a draw changes all the rounds.
    std::mt19937 random(20);
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        while (bytes.size() < 3000) {
            // About one draw in four adds a control piece, the others 0 to 119 printable
            // characters. The loop ends once 3000 bytes are reached, so a stream may run slightly
            // over.
            if (random() % 4 == 0) {
                // The division gives the element count only while kPieces remains an array in
                // scope, not a pointer.
                bytes += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
            } else {
                const int n = static_cast<int>(random() % 120);
                // Adds 0 to 0x5E to 0x20, giving 0x20 to 0x7E, so DEL is never drawn.
                for (int i = 0; i < n; ++i) bytes += static_cast<char>(0x20 + random() % 0x5F);
            }
        }
        std::vector<size_t> blocks;
        // The added 1 rules out an empty block; sizes run from 1 to 300.
        for (int i = 0; i < 50; ++i) blocks.push_back(1 + random() % 300);
        FEEDSHAPE shape;
        shape.setup = [] { emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1); };
        // Stops at the first failing round, whose number is enough to reproduce it.
        ASSERT_EQ(CompareFeeds(shape, bytes, blocks), "") << "round " << round;
    }
}

}  // namespace
