// Keys the ANSI emulations' hosts define, through the real keyboard map:
// ESC Q gives a function key its text, DECUDK keys arrive as PC key numbers.
#include "keyboardtest.h"

#include <platform/win32.h>

namespace kbtest {
namespace {

using AnsiKeys = KeyboardTest;

TEST_F(AnsiKeys, EscQDefinesTheFunctionKeysText) {
    for (const int type : {EMU_ANSI, EMU_ANSIBBS, EMU_AT386}) {
        UseEmulation(type);
        FromHost("\x1bQ3'dir'");
        Press(VK_F4);
        EXPECT_EQ(peer.Received(), "dir") << type;
    }
}

TEST_F(AnsiKeys, ADecudkKeySeventeenIsTheSixthFunctionKey) {
    UseEmulation(EMU_ANSISCO);
    FromHost("\x1bP1;1|17/6162\x1b\\");
    Press(VK_F6);
    EXPECT_EQ(peer.Received(), "ab");
}

}  // namespace
}  // namespace kbtest
