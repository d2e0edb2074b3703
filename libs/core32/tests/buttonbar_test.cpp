/*
 * Builds button bars from a block of control descriptions and checks what the user and the parent
 * would notice: layout, toggling, forwarded commands, help texts and painting. The fixture's Make
 * creates the usual bar of four controls, which the tests then find by id, counting from 300.
 * Mouse input goes through the base fixture's driver, and commands reaching the parent are counted
 * in its log.
 */
#include "control_fixture.h"

namespace {

// A window rectangle is in screen coordinates; mapping its two corners gives it relative to the
// parent, so positions can be compared with layout numbers.
RECT ChildRect(HWND parent, HWND child) {
    RECT rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

class ButtonBar : public ControlTest {
protected:
    HWND help = nullptr;
    HWND bar = nullptr;

    // A button, a two-state button, a labelled list box and an edit field
    // (the platform has no combo box yet).
    HWND Make(DWORD style = 0) {
        help = Child("TV3DIMENSION", "", 0, 0, 150, 300, 20, 99);
        // Four slots with first id 300, so slot n becomes control 300 + n. The help pane is made
        // first because its handle goes into the block.
        HGLOBAL block = BBAllocPtr(4, 300, GetModuleHandleA(nullptr), help);
        EXPECT_TRUE(BBInitCtl(block, 0, 0, 0, 0, 0, 100, 0, nullptr, nullptr));
        EXPECT_TRUE(BBInitCtl(block, 1, 4, 0, 0, 0, 101, 0, nullptr, "BBAutoCheckBox"));
        EXPECT_TRUE(BBInitCtl(block, 2, 6, 0, 0, 102, 0, 0, nullptr, "listbox"));
        EXPECT_TRUE(BBInitCtl(block, 3, 6, 0, 0, 0, 0, 0, nullptr, "edit"));
        // Slot 4 is one past the end and must be refused.
        EXPECT_FALSE(BBInitCtl(block, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr));
        bar = CreateWindowExA(0, "TVButtonBar", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(50), nullptr, block);
        BBFreePtr(block);  // the bar keeps its own copy
        // These numbers are deliberately not where the bar belongs; the layout test expects it to
        // overrule them.
        SetWindowPos(bar, nullptr, 5, 5, 10, 1, SWP_NOZORDER);
        drive.Idle();
        return bar;
    }
    HWND Control(int id) { return CORE_ChildById(bar, id); }
};

}  // namespace

TEST_F(ButtonBar, LaysOutItsControlsAndKeepsToTheTop) {
    ASSERT_NE(Make(), nullptr);
    RECT parentClient;
    GetClientRect(parent, &parentClient);
    const RECT barRect = ChildRect(parent, bar);
    EXPECT_EQ(barRect.left, -1);
    EXPECT_EQ(barRect.top, -1);
    EXPECT_EQ(barRect.right - barRect.left, parentClient.right + 2);
    EXPECT_EQ(barRect.bottom - barRect.top, 28);

    const RECT button = ChildRect(bar, Control(300));
    EXPECT_EQ(button.left, 8);
    EXPECT_EQ(button.right - button.left, 24);
    EXPECT_EQ(button.bottom - button.top, 22);
    // The first button ends at 8 + 24 = 32, and a gap of 4 puts the next at 36.
    EXPECT_EQ(ChildRect(bar, Control(301)).left, 8 + 24 + 4);
    // The label has no id to look up, but it is the sibling directly before its control.
    HWND label = GetWindow(Control(302), GW_HWNDPREV);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(platform::testing::WindowText(label), "Port:");
    EXPECT_EQ(ChildRect(bar, Control(302)).left, ChildRect(bar, label).right + 1) << "one pixel after its label";
    WORD value = 0;
    SendMessageA(bar, WM_USER + 1, 2, reinterpret_cast<LPARAM>(&value));
    EXPECT_EQ(value, 103);
}

TEST_F(ButtonBar, LargeModeMakesEveryControlSixtyByThirtyFour) {
    // Style bit 1 selects the large mode. The bar is six pixels higher than its controls in both
    // modes: 34 gives 40, and 22 gives 28.
    Make(0x0001);
    for (int id = 300; id < 304; ++id) {
        const RECT rc = ChildRect(bar, Control(id));
        EXPECT_EQ(rc.right - rc.left, 60) << id;
        EXPECT_EQ(rc.bottom - rc.top, 34) << id;
    }
    const RECT barRect = ChildRect(parent, bar);
    EXPECT_EQ(barRect.bottom - barRect.top, 40);
    // The same bar goes back to the small size, so the switch must lay out existing controls
    // again.
    BBSwitchButtonBar(bar, 1, TRUE);
    drive.Idle();
    const RECT small = ChildRect(bar, Control(300));
    EXPECT_EQ(small.right - small.left, 24);
    EXPECT_EQ(ChildRect(parent, bar).bottom - ChildRect(parent, bar).top, 28);
}

TEST_F(ButtonBar, TwoStateButtonsToggleOnThePressAndCommandsGoToTheParent) {
    Make();
    EXPECT_EQ(BBIsButtonChecked(bar, 301), 0);
    drive.Press(Control(301), {5, 5});
    EXPECT_EQ(BBIsButtonChecked(bar, 301), 1) << "toggled on the press";
    drive.Release(Control(301), {5, 5});
    drive.Idle();
    EXPECT_EQ(BBIsButtonChecked(bar, 301), 1);
    // No control has id 400; -1 keeps that apart from the 0 of an unchecked button.
    EXPECT_EQ(BBIsButtonChecked(bar, 400), -1);
    BBCheckButton(bar, 301, 0);
    EXPECT_EQ(BBIsButtonChecked(bar, 301), 0);

    // Clears what the toggling above has logged, so that exactly one command is expected from the
    // click.
    log.clear();
    drive.Click(Control(300), {5, 5});
    drive.Idle();
    ASSERT_EQ(Count(WM_COMMAND), 1);
    EXPECT_EQ(LOWORD(log.back().wParam), 300);
    // 999 lies outside 300 to 303, so the count must stay at 1.
    SendMessageA(bar, WM_COMMAND, 999, 0);
    drive.Idle();
    EXPECT_EQ(Count(WM_COMMAND), 1) << "ids outside the bar are not passed on";
}

TEST_F(ButtonBar, HelpTextsFollowTheMouse) {
    Make();
    // Sets the text that comes back when the mouse is over no control.
    SendMessageA(bar, WM_USER + 3, 0, reinterpret_cast<LPARAM>("Ready"));
    POINT pt{5, 5};
    ClientToScreen(Control(300), &pt);
    // The hit test goes to the button, not to the bar, and the help must appear all the same. Hit
    // tests carry screen coordinates, hence the conversion before.
    SendMessageA(Control(300), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(platform::testing::WindowText(help), "Help for pane A");
    // A point on the bar that no control covers.
    POINT empty{380, 5};
    ClientToScreen(bar, &empty);
    SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(empty.x, empty.y));
    EXPECT_EQ(platform::testing::WindowText(help), "Ready");
}

TEST_F(ButtonBar, OwnerDrawnButtonPictures) {
    Make();
    // Turns pixel colours into the letters of the stored pictures. Light grey and the system's
    // face colour share a letter; where they are the same colour, the map simply keeps one entry.
    const std::map<COLORREF, char> key = {{RGB(192, 192, 192), '.'},
                                          {GetSysColor(COLOR_BTNFACE), '.'},
                                          {RGB(128, 128, 128), 'g'},
                                          {RGB(255, 255, 255), 'w'},
                                          {RGB(0, 0, 0), '#'}};
    ExpectPicture("buttonbar_raised", Picture(Control(300), key));
    drive.Press(Control(300), {5, 5});
    // Taken while the mouse button is still down, as the pressed look lasts only that long.
    ExpectPicture("buttonbar_pressed", Picture(Control(300), key));
    drive.Release(Control(300), {5, 5});
}

TEST_F(ButtonBar, AControlThatCannotBeMadeEndsTheRowAndTheBarStays) {
    HGLOBAL block = BBAllocPtr(3, 300, GetModuleHandleA(nullptr), nullptr);
    // Slot 1 names a class that does not exist. Slots 0 and 2 are left as allocated: 0 still
    // becomes a control, while 2 is not made because the row ends at the failure.
    BBInitCtl(block, 1, 0, 0, 0, 0, 0, 0, nullptr, "NoSuchClass");
    bar = CreateWindowExA(0, "TVButtonBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, block);
    BBFreePtr(block);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(Control(300), nullptr);
    EXPECT_EQ(Control(301), nullptr);
    EXPECT_EQ(Control(302), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "TVButtonBar", "", WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr), nullptr)
        << "no block, no bar";
}
