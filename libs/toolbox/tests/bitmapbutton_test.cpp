// Bitmap, icon and toggle buttons: images, bevels, notifications and focus.
#include "control_fixture.h"

using namespace controltest;

namespace {

// Sends mouse and key input to the toolbox's button classes and checks what they draw, which
// WM_COMMAND messages reach the parent and where the focus goes. Tests create their controls
// through Button, act on them through drive, and call Idle before they read pixels or the command
// list, so that queued work is done by then. Plain labels need a window class named Static, so the
// fixture registers one and remembers whether it has to remove it again.
class Buttons : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Static";
        // RegisterClassA returns 0 when this module already has a class of that name. ownStatic
        // then stays false and TearDown leaves the existing class alone.
        ownStatic = RegisterClassA(&wc) != 0;
    }
    void TearDown() override {
        // The base TearDown runs first because it destroys the windows; UnregisterClassA fails
        // while a window of the class still exists.
        ControlTest::TearDown();
        if (ownStatic) UnregisterClassA("Static", GetModuleHandleA(nullptr));
    }
    // Creates the control hidden and 5 by 5 pixels, then shows it and runs the queue, so a test
    // starts from a settled button. The window text lists the image names, separated by slashes.
    // The small starting size lets a test tell a button that took its image's size from one that
    // kept its own.
    HWND Button(LPCSTR cls, LPCSTR images, int id, POINT at = {10, 10}) {
        HWND b = Make(cls, images, id, {at.x, at.y, at.x + 5, at.y + 5}, WS_CHILD);
        ShowWindow(b, SW_SHOW);
        drive.Idle();
        return b;
    }
    bool ownStatic = false;
};

TEST_F(Buttons, BitmapButtonTakesTheSizeOfItsImage) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    RECT r;
    GetWindowRect(b, &r);
    // The image's 8 by 7 pixels plus 6 each way make a window of 14 by 13.
    EXPECT_EQ(r.right - r.left, 8 + 6);
    EXPECT_EQ(r.bottom - r.top, 7 + 6);
    HWND none = Button("TVBBControl32", "NOSUCHBITMAP", 101, {40, 10});
    GetWindowRect(none, &r);
    EXPECT_EQ(r.right - r.left, 5) << "without its first image the button keeps its size";
}

TEST_F(Buttons, SingleBitmapRaisedPressedAndEmbossed) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    ExpectPicture(b, "bb_raised");
    drive.Press(b, {5, 5});
    drive.Idle();
    ExpectPicture(b, "bb_pressed");
    drive.Release(b, {5, 5});
    // A focused button draws a focus rectangle. Moving the focus to the parent first keeps that
    // rectangle out of the disabled picture.
    SetFocus(parent);
    EnableWindow(b, FALSE);
    drive.Idle();
    ExpectPicture(b, "bb_disabled");
}

TEST_F(Buttons, PressedImageShowsWhileTheCursorIsInside) {
    HWND b = Button("TVBBControl32", "ARROW/ARROWDN", 100);
    drive.Press(b, {5, 5});
    drive.Idle();
    EXPECT_EQ(PixelAt(b, 3, 3), 'R');
    // The point 40,40 lies outside the button while the mouse button is still down. Pixel 3,3
    // tells the two images apart: red in the pressed image, plain grey once the normal one is
    // back.
    drive.MoveTo(b, {40, 40});
    drive.Idle();
    EXPECT_EQ(PixelAt(b, 3, 3), '.');
    drive.Release(b, {40, 40});
}

TEST_F(Buttons, ReleaseOutsideDoesNotNotifyAndComingBackDoes) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    drive.Press(b, {5, 5});
    drive.MoveTo(b, {40, 40});
    drive.Release(b, {40, 40});
    drive.Idle();
    EXPECT_TRUE(Commands().empty());

    drive.Advance(1000);  // not a double click
    drive.Press(b, {5, 5});
    // Leaving and coming back between press and release still counts as one click; only the
    // position at the release decides.
    drive.MoveTo(b, {40, 40});
    drive.MoveTo(b, {6, 6});
    drive.Release(b, {6, 6});
    drive.Idle();
    ASSERT_EQ(Commands().size(), 1u);
    // The low word is the control id and the notification code is 0. lParam is 0 too, not the
    // control's window handle, so a parent can tell its buttons apart only by id.
    EXPECT_EQ(Commands()[0].wParam, MAKEWPARAM(100, 0));
    EXPECT_EQ(Commands()[0].lParam, 0);
}

// Unlike the bitmap button, which notifies on release, the toggle flips and notifies as soon as it
// is pressed. The count therefore stays at 1 across the release.
TEST_F(Buttons, ToggleNotifiesOnPressAndFlips) {
    HWND t = Button("TVTBControl32", "TOFF/TON", 200);
    drive.Press(t, {4, 4});
    drive.Idle();
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_EQ(TV_IsTBChecked(parent, 200), 1);
    EXPECT_EQ(PixelAt(t, 3, 3), 'v');
    drive.Release(t, {4, 4});
    drive.Idle();
    EXPECT_EQ(Commands().size(), 1u) << "the release does not notify";

    // Clearing a checked toggle returns 1 and redraws it with the first image, whose pixel 3,3 is
    // black rather than green. For id 999, which no control has, both functions return 0.
    EXPECT_EQ(TV_CheckTB(parent, 200, 0), 1);
    drive.Idle();
    EXPECT_EQ(Commands().size(), 1u) << "TV_CheckTB does not notify";
    EXPECT_EQ(TV_IsTBChecked(parent, 200), 0);
    EXPECT_EQ(PixelAt(t, 3, 3), 'K');
    EXPECT_EQ(TV_IsTBChecked(parent, 999), 0);
    EXPECT_EQ(TV_CheckTB(parent, 999, 1), 0);
}

// Each key goes to the control that has the focus, so the two commands arrive in the order of the
// keys. Space also flips the toggle, as a mouse press does.
TEST_F(Buttons, EnterAndSpaceNotify) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    HWND t = Button("TVTBControl32", "TOFF/TON", 200, {40, 10});
    SetFocus(b);
    drive.Key(VK_RETURN);
    SetFocus(t);
    drive.Key(VK_SPACE);
    drive.Idle();
    ASSERT_EQ(Commands().size(), 2u);
    EXPECT_EQ(LOWORD(Commands()[0].wParam), 100);
    EXPECT_EQ(LOWORD(Commands()[1].wParam), 200);
    EXPECT_EQ(TV_IsTBChecked(parent, 200), 1);
}

TEST_F(Buttons, DialogCodes) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    HWND i = Button("TVIBControl32", "YELLOW", 101, {40, 10});
    HWND t = Button("TVTBControl32", "TOFF", 102, {80, 10});
    // Both values have the DLGC_WANTARROWS bit (1) set, so a dialog leaves the arrow keys to the
    // button. The bitmap button's reply is 48 higher than that of the other two.
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), 8241);
    EXPECT_EQ(SendMessageA(i, WM_GETDLGCODE, 0, 0), 8193);
    EXPECT_EQ(SendMessageA(t, WM_GETDLGCODE, 0, 0), 8193);
}

// Right and down look for the next sibling, left for the previous one, and labels are passed over.
// From second only a label follows, so the focus stays there and does not wrap round to first.
TEST_F(Buttons, ArrowKeysSkipStaticSiblings) {
    HWND first = Button("TVBBControl32", "ARROW", 100);
    Make("Static", "label", 101, {30, 10, 40, 20});
    HWND second = Button("TVBBControl32", "ARROW", 102, {50, 10});
    Make("Static", "label", 103, {70, 10, 80, 20});
    SetFocus(first);
    drive.Key(VK_RIGHT);
    EXPECT_EQ(GetFocus(), second);
    drive.Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), second) << "no further sibling but labels";
    drive.Key(VK_LEFT);
    EXPECT_EQ(GetFocus(), first);
    drive.KeyDown(VK_RIGHT);
    EXPECT_EQ(GetFocus(), first) << "the key acts when it is released";
    drive.KeyUp(VK_RIGHT);
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(Buttons, IconButtonShowsItsNormalIconWhenTheDisabledOneIsMissing) {
    // The third name belongs to the disabled state, and the second is left empty. A name that
    // cannot be loaded falls back to the first icon, so disabling changes nothing in the picture.
    HWND i = Button("TVIBControl32", "YELLOW//NOSUCHICON", 100);
    RECT r;
    GetWindowRect(i, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICON) + 6);
    std::string enabled = Picture(i);
    EnableWindow(i, FALSE);
    drive.Idle();
    EXPECT_EQ(Picture(i), enabled);
    // Two blank pictures would also be equal; the yellow pixel shows that the icon really was
    // drawn.
    EXPECT_EQ(PixelAt(i, 5, 3), 'Y');
}

TEST_F(Buttons, DoubleClickDoesNotPress) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    drive.DoubleClick(b, {5, 5});
    drive.Idle();
    EXPECT_EQ(Commands().size(), 1u) << "the first click notifies, the double click does not";
}

TEST_F(Buttons, FocusRectangleFollowsTheFocus) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    // Button does not set the focus, so this picture is the unfocused state that the last check
    // must get back exactly.
    std::string plain = Picture(b);
    SetFocus(b);
    drive.Idle();
    EXPECT_NE(Picture(b), plain);
    SetFocus(parent);
    drive.Idle();
    EXPECT_EQ(Picture(b), plain);
}

}  // namespace

namespace {

// A release counts only after a press on the same button, even when the cursor is inside.
TEST_F(Buttons, ReleaseWithoutAPressDoesNotNotify) {
    HWND b = Button("TVBBControl32", "ARROW", 100);
    drive.Release(b, {5, 5});
    drive.Idle();
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
