// The menu-command picker: the copied menu, choices, closing, and what it
// leaves of the owner and the queue.
#include "control_fixture.h"

#include <string>

using namespace controltest;

namespace {

// Opens the command picker over a frame with a nested menu and checks the id it returns and the
// state it leaves behind. TV_GetCommandID does not return until the picker has ended, so the steps
// that inspect, choose or close are queued with drive.Later and run inside that call. The result
// is the chosen command id, 0 when the picker ends without a choice, or -1 when there is no menu
// to show.
class Picker : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        // Checked and grayed on purpose: the picker's copy must show this item without either
        // state, so that it can be chosen.
        AppendMenuA(file, MF_STRING | MF_CHECKED | MF_GRAYED, 101, "&Open");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        HMENU recent = CreatePopupMenu();
        HMENU older = CreatePopupMenu();
        AppendMenuA(older, MF_STRING, 131, "Last &year");
        AppendMenuA(recent, MF_STRING, 121, "&Today");
        AppendMenuA(recent, MF_POPUP, reinterpret_cast<UINT_PTR>(older), "&Older");
        AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_STRING, 200, "&Help");
        // The frame now owns the bar and, through it, the submenus. Destroying the window destroys
        // them all, so TearDown has no menu to free.
        frame = CreateWindowExA(0, kParentClass, "Program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 300, 200,
                                nullptr, bar, GetModuleHandleA(nullptr), nullptr);
        child = Make(kParentClass, "", 7, {0, 0, 50, 20});
        // Make creates windows under parent, which has no menu. Moving the child to the frame lets
        // a test start from a window whose menu belongs to its parent.
        SetParent(child, frame);
        drive.Idle();
    }
    static HWND PickerWindow() { return FindWindowA("TVCommandWnd", nullptr); }

    HWND frame = nullptr;
    HWND child = nullptr;
};

TEST_F(Picker, WithoutAMenuOrAWindow) {
    EXPECT_EQ(TV_GetCommandID(nullptr), -1);
    EXPECT_EQ(TV_GetCommandID(parent), -1);
    EXPECT_EQ(TV_GetCommandID(Make(kParentClass, "", 3, {0, 0, 5, 5})), -1);
}

TEST_F(Picker, CopiesTheMenuAndReturnsANestedChoice) {
    std::string title;
    bool ownerDisabled = false;
    drive.Later(10, [&] {
        // The picker exists only while the call below is running, so its title and the frame's
        // enabled state are stored in variables and checked afterwards.
        HWND picker = PickerWindow();
        ASSERT_NE(picker, nullptr);
        title = platform::testing::WindowText(picker);
        ownerDisabled = !IsWindowEnabled(frame);
        HMENU bar = GetMenu(picker);
        ASSERT_NE(bar, GetMenu(frame));
        HMENU file = GetSubMenu(bar, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(GetMenuItemCount(file), 3);
        EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), 0u);
        EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
        // Positions count separators: in the File menu Open is 0, the separator 1 and Recent 2.
        // Older is at position 1 in Recent.
        HMENU older = GetSubMenu(GetSubMenu(file, 2), 1);
        ASSERT_NE(older, nullptr);
        EXPECT_EQ(GetMenuItemID(older, 0), 131u);
        EXPECT_EQ(GetMenuItemID(bar, 1), 200u);
        PostMessageA(picker, WM_COMMAND, GetMenuItemID(older, 0), 0);
    });
    EXPECT_EQ(TV_GetCommandID(child), 131);
    EXPECT_EQ(title, "Select menu item to map");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(frame));
    // The focus returns to the window that was passed in, not to the frame that owns the menu.
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(PickerWindow(), nullptr);
    drive.Idle();
    EXPECT_FALSE(drive.QuitSeen()) << "the picker's own ending leaves no quit message";
}

// The picker disables its owner while it is open and must put back the earlier state, not simply
// enable it. Here the frame was disabled before the call.
TEST_F(Picker, ClosingYieldsZeroAndADisabledOwnerStaysDisabled) {
    EnableWindow(frame, FALSE);
    drive.Later(10, [&] { PostMessageA(PickerWindow(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(TV_GetCommandID(frame), 0);
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_EQ(PickerWindow(), nullptr);
}

// A quit message from elsewhere ends the picker without a choice but must still reach the outer
// message loop, with its exit code 3 intact.
TEST_F(Picker, AForeignQuitEndsThePickerAndIsKept) {
    drive.Later(10, [] { PostQuitMessage(3); });
    EXPECT_EQ(TV_GetCommandID(frame), 0);
    EXPECT_EQ(PickerWindow(), nullptr);
    drive.Idle();
    EXPECT_TRUE(drive.QuitSeen());
    EXPECT_EQ(drive.QuitCode(), 3);
}

TEST_F(Picker, CannotBeResized) {
    drive.Later(10, [&] {
        HWND picker = PickerWindow();
        RECT before;
        GetWindowRect(picker, &before);
        MINMAXINFO info{};
        SendMessageA(picker, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // A smallest and a largest tracking size equal to the present size leave no room for
        // resizing. The picker also opens at the frame's own corner, 20,30.
        EXPECT_EQ(info.ptMinTrackSize.x, before.right - before.left);
        EXPECT_EQ(info.ptMaxTrackSize.y, before.bottom - before.top);
        EXPECT_EQ(before.left, 20);
        EXPECT_EQ(before.top, 30);
        // Choosing an item ends the picker; without it the call below would not return.
        PostMessageA(picker, WM_COMMAND, 200, 0);
    });
    EXPECT_EQ(TV_GetCommandID(frame), 200);
}

}  // namespace
