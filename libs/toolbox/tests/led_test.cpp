// The LED indicator: layouts, state tables and colours.
#include "control_fixture.h"

using namespace controltest;

namespace {

class Led : public ControlTest {
protected:
    void TearDown() override {
        // The default table is the process's: leave it as a fresh process has it.
        HWND led = TV_CreateLED(parent, 14, 14, 0, 0, "", 0);
        // Setting a state takes a window, so a throwaway LED on the default table puts its current
        // state back to 0. It is created under the parent, hence before the base class tears down.
        TV_SetLEDState(led, 0);
        ControlTest::TearDown();
    }
    HWND Shown(HWND led) {
        ShowWindow(led, SW_SHOW);
        // Lets pending painting happen before a test reads pixels.
        drive.Idle();
        return led;
    }
};

struct LayoutCase {
    int position;
    int width, height;
    const char* reference;
    const char* text;
};

TEST_F(Led, LabelPositionsLayOutTheLampAndLabel) {
    const LayoutCase cases[] = {
        {0, 40, 16, "led_position0", "0/I"}, {1, 40, 16, "led_position1", "1/I"},
        {2, 18, 34, "led_position2", "2/I"}, {3, 18, 34, "led_position3", "3/I"},
        // 4 to 6 are accepted at creation and laid out as 0.
        {5, 40, 16, "led_position0", "5/I"},
    };
    for (const LayoutCase& c : cases) {
        // Height comes before width in this call: position 2 is 18 wide and 34 high, and passes
        // 34, 18.
        HWND led = Shown(TV_CreateLED(parent, c.height, c.width, 10, 10, "I", c.position));
        ASSERT_NE(led, nullptr);
        EXPECT_EQ(platform::testing::WindowText(led), "I") << c.position;
        ExpectPicture(led, c.reference);
        DestroyWindow(led);
    }
}

TEST_F(Led, TemplateTextGivesThePositionAndTheLabel) {
    // The digit and slash are taken off the template text: "2/Online" gives position 2 and the
    // label "Online". Text without such a prefix, like "Plain" below, is kept whole.
    HWND led = Make("TVLEDControl32", "2/Online", 5, {10, 10, 28, 44});
    drive.Idle();
    EXPECT_EQ(platform::testing::WindowText(led), "Online");
    ExpectPicture(led, "led_template_top");
    HWND plain = Make("TVLEDControl32", "Plain", 6, {40, 10, 80, 26});
    EXPECT_EQ(platform::testing::WindowText(plain), "Plain");
}

// A successful call returns the state that was current before it, so setting 1 gives 0 and then
// setting 0 gives 1. Failures are negative: -1 for a null window, -2 when the LED has no table, -3
// for an index outside the table.
TEST_F(Led, SetStateResults) {
    HWND led = Shown(TV_CreateLED(parent, 16, 16, 10, 10, "", 0));
    EXPECT_EQ(TV_SetLEDState(nullptr, 0), -1);
    EXPECT_EQ(TV_SetLEDState(led, 2), -3);
    EXPECT_EQ(TV_SetLEDState(led, -1), -3);
    EXPECT_EQ(PixelAt(led, 8, 8), '.');
    EXPECT_EQ(TV_SetLEDState(led, 1), 0);
    drive.Idle();
    EXPECT_EQ(PixelAt(led, 7, 7), 'R');
    EXPECT_EQ(TV_SetLEDState(led, 0), 1);
    EXPECT_EQ(TV_DefineLEDStates(led, nullptr), 1);
    EXPECT_EQ(TV_SetLEDState(led, 0), -2);
    EXPECT_EQ(TV_DefineLEDStates(nullptr, nullptr), 0);
    EXPECT_EQ(TV_CreateLED(nullptr, 16, 16, 0, 0, "x", 0), nullptr);
}

TEST_F(Led, LedsOnTheDefaultTableShareItsCurrentState) {
    HWND a = Shown(TV_CreateLED(parent, 16, 16, 10, 10, "", 0));
    HWND b = Shown(TV_CreateLED(parent, 16, 16, 10, 40, "", 0));
    EXPECT_EQ(TV_SetLEDState(a, 1), 0);
    // The state was set through the first LED, so the second is invalidated here to make it paint
    // again from the shared table.
    InvalidateRect(b, nullptr, TRUE);
    drive.Idle();
    EXPECT_EQ(PixelAt(a, 7, 7), 'R');
    EXPECT_EQ(PixelAt(b, 7, 7), 'R');
}

TEST_F(Led, OwnTablesChooseTheColours) {
    // The first element is the number of states, the second the current index, and the colour
    // codes follow: here four states, index 0, codes 1, 5, 6 and 9.
    SHORT table[] = {4, 0, 1, 5, 6, 9};
    HWND led = Shown(TV_CreateLED(parent, 16, 16, 10, 10, "", 0));
    EXPECT_EQ(TV_DefineLEDStates(led, table), 1);
    const char expected[] = {'G', 'C', 'M'};
    for (int i = 0; i < 3; ++i) {
        TV_SetLEDState(led, i);
        drive.Idle();
        EXPECT_EQ(PixelAt(led, 7, 7), expected[i]) << i;
    }
    // An unknown code is off: light grey with a black outline.
    EXPECT_EQ(TV_SetLEDState(led, 3), 2);
    // The index is written into the caller's own array, which the LED uses in place of a copy.
    EXPECT_EQ(table[1], 3);
    drive.Idle();
    ExpectPicture(led, "led_unknown_code");
}

}  // namespace
