/*
 * Exercises a number box built from an edit field and a spin control, using typed keys, arrow
 * keys, spin clicks and text set on the box. The box holds the number itself, while the edit field
 * shows the text, and the tests read both because they can differ when the text is no number.
 * Refused steps and corrected values are noticed through the beeps that the platform records.
 */
#include "control_fixture.h"

#include <platform/internal/user_internal.h>

namespace {

class NumBox : public ControlTest {
protected:
    HWND box = nullptr;
    HWND edit = nullptr;
    HWND spin = nullptr;
    // The recorded beeps are not assumed to start at zero, so each test counts from the number
    // found at set-up.
    size_t beepsAtStart = 0;

    void SetUp() override {
        ControlTest::SetUp();
        box = Child("TVNUMBOXClass", "", WS_TABSTOP, 10, 10, 60, 20, 30);
        ASSERT_NE(box, nullptr);
        edit = CORE_ChildById(box, 1);
        spin = CORE_ChildById(box, 2);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(spin, nullptr);
        beepsAtStart = platform::user::RecordedBeeps().size();
    }
    size_t Beeps() const { return platform::user::RecordedBeeps().size() - beepsAtStart; }
    std::string Text() const { return platform::testing::WindowText(edit); }
    // The value is kept in the box's window long at offset 0. The unsigned cast lets 4294967295 be
    // compared without becoming -1.
    DWORD Value() const { return static_cast<DWORD>(GetWindowLongA(box, 0)); }
    // Both bounds are packed into one 32-bit parameter, so a range set this way cannot go beyond
    // 65535.
    void Range(WPARAM step, WORD minimum, WORD maximum) {
        ASSERT_EQ(SendMessageA(box, NBM_SETRANGE, step, MAKELONG(minimum, maximum)), 1);
    }
    // Selects the whole text first, so the first key replaces it; a single backspace therefore
    // empties the field.
    void TypeInto(const std::string& text) {
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        drive.Type(text);
    }
};

}  // namespace

TEST_F(NumBox, ChildrenAreLaidOutBesideEachOther) {
    RECT rc;
    GetWindowRect(edit, &rc);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 0);
    // Of the box's 60 pixels the field takes 0 to 45, one pixel stays free, and the spin control
    // gets the last 14.
    EXPECT_EQ(rc.right, 45);
    EXPECT_EQ(rc.bottom, 20);
    GetWindowRect(spin, &rc);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 46);
    EXPECT_EQ(rc.right, 60);
    EXPECT_EQ(SendMessageA(box, WM_GETDLGCODE, 0, 0), 0x81);
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), 0x81);
}

TEST_F(NumBox, TypedValuesArePulledIntoTheRange) {
    Range(1, 1, 200);
    struct Case {
        const char* typed;
        const char* shown;
        DWORD value;
        size_t beeps;
    };
    // The check runs on each key: 5 and 50 are within 1..200, and only the third key makes 500,
    // which gives 200 and one beep. The x in "7x" is dropped without a beep.
    const Case cases[] = {{"50", "50", 50, 0}, {"500", "200", 200, 1}, {"0", "1", 1, 1}, {"7x", "7", 7, 0}};
    for (const Case& c : cases) {
        const size_t before = Beeps();
        TypeInto(c.typed);
        EXPECT_EQ(Text(), c.shown) << c.typed;
        EXPECT_EQ(Value(), c.value) << c.typed;
        EXPECT_EQ(Beeps() - before, c.beeps) << c.typed;
    }
}

TEST_F(NumBox, TextThatIsNoNumberBeepsAndKeepsTheValue) {
    Range(1, 0, 100);
    SetWindowTextA(box, "42");
    EXPECT_EQ(Value(), 42u);
    SetWindowTextA(box, "abc");
    EXPECT_EQ(Text(), "abc") << "the box's text goes to the field";
    EXPECT_EQ(Value(), 42u);
    EXPECT_EQ(Beeps(), 1u);
    SetWindowTextA(box, "12");
    // An empty field counts as text that is no number, so it beeps like "abc" did.
    TypeInto("\b");
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Value(), 12u) << "deleting every digit keeps the value";
    EXPECT_EQ(Beeps(), 2u);

    SetWindowTextA(box, "99");
    char buffer[8];
    EXPECT_EQ(GetWindowTextA(box, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "99");
    // The length is 0 although the text can be fetched, so a buffer must not be sized from it.
    EXPECT_EQ(GetWindowTextLengthA(box), 0) << "the box itself has no text of its own";
}

TEST_F(NumBox, ArrowsStepInsideTheRange) {
    Range(5, 10, 30);
    SetWindowTextA(box, "10");
    SetFocus(edit);
    drive.Key(VK_UP);
    EXPECT_EQ(Text(), "15");
    drive.Key(VK_DOWN);
    EXPECT_EQ(Value(), 10u);
    drive.Key(VK_DOWN);
    EXPECT_EQ(Value(), 10u) << "at the minimum";
    EXPECT_EQ(Beeps(), 1u);
    // Four steps of 5 lead from 10 to 30; the fifth is refused and gives the second beep.
    for (int i = 0; i < 5; ++i) drive.Key(VK_UP);
    EXPECT_EQ(Value(), 30u);
    EXPECT_EQ(Beeps(), 2u);
}

TEST_F(NumBox, SpinArrowsStepAndRepeatWhileHeld) {
    Range(2, 0, 100);
    SetWindowTextA(box, "10");
    drive.Press(spin, {7, 2});  // upper half: up
    EXPECT_EQ(Value(), 12u);
    drive.Advance(400);
    EXPECT_EQ(Value(), 14u);
    // The press gave 12 and the repeat at 400 ms 14; those at 450 and 500 ms add 2 each.
    drive.Advance(100);
    EXPECT_EQ(Value(), 18u) << "every 50 ms after the first 400";
    drive.Release(spin, {7, 2});
    drive.Click(spin, {7, 17});
    EXPECT_EQ(Value(), 16u);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(NumBox, BeforeARangeEveryStepUpIsRefused) {
    TypeInto("4294967295");
    EXPECT_EQ(Value(), 4294967295u) << "any 32-bit value is accepted";
    SetWindowTextA(box, "0");
    SetFocus(edit);
    // With no range set, a step in either direction is refused with a beep, although typing
    // accepts large numbers.
    drive.Key(VK_UP);
    drive.Key(VK_DOWN);
    EXPECT_EQ(Value(), 0u);
    EXPECT_EQ(Beeps(), 2u);
    TypeInto("99999999999999999999");
    EXPECT_EQ(Text(), "4294967295") << "numbers beyond 32 bits are pulled back to the maximum";
}

TEST_F(NumBox, OnlyDigitsAreTypedAndEveryUpdateIsReported) {
    Range(1, 0, 1000);
    log.clear();
    TypeInto("1a2");
    EXPECT_EQ(Text(), "12");
    int updates = 0;
    for (const Notification& n : log) {
        if (n.msg != WM_COMMAND) continue;
        EXPECT_EQ(n.wParam, 30u);
        // The id fills wParam alone, and lParam carries the code above the low half of the box's
        // handle, unlike the usual 32-bit WM_COMMAND.
        EXPECT_EQ(HIWORD(n.lParam), 0x0400);
        EXPECT_EQ(LOWORD(n.lParam), static_cast<WORD>(reinterpret_cast<UINT_PTR>(box) & 0xFFFF));
        ++updates;
    }
    // The refused "a" causes no update, so only the two digits are reported.
    EXPECT_EQ(updates, 2);
    SendMessageA(box, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), edit);
    // A scroll message with code 5 must not be taken as a step.
    SendMessageA(box, WM_VSCROLL, 5, 0);
    EXPECT_EQ(Text(), "12");
}
