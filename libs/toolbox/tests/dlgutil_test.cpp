// Dialog utilities: fields, combo and list boxes, resizing, message boxes
// by string id, the wait and the time-out dialog.
#include "control_fixture.h"

#include <tvtest/sandbox.h>

#include <algorithm>
#include <string>

using namespace controltest;

namespace {

// Checks the dialog helpers, the timed wait and the time-out dialog. DialogUtilities opens a
// modeless dialog, and its tests call a helper and then ask the controls for their state. The
// waiting tests and the time-out dialog block inside the call, so what should happen meanwhile is
// queued with drive.Later. For the time-out dialog the fixture registers a small window class in
// place of the numeric box and records the range message it receives. The dialog procedure only
// accepts WM_INITDIALOG and leaves the rest to the system.
INT_PTR CALLBACK PlainDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class DialogUtilities : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The template is looked up in the test program's own resources.
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "UTIL_DLG", parent, PlainDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
        drive.Idle();
    }
    std::string ComboItem(int id, int index) {
        // CB_GETLBTEXT is not told the size of the buffer, so an item must fit in 64 bytes with
        // its terminator.
        char text[64] = "";
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
        return text;
    }
    HWND dialog = nullptr;
};

TEST_F(DialogUtilities, FillListBoxTakesTheStringsThatExist) {
    // Five ids give only three entries, because ids without a string are skipped. With -1 as the
    // last argument nothing is selected; the later call passes 1 and leaves a selection.
    EXPECT_EQ(TV_FillListBox(dialog, 10, 2000, 2004, -1), 2004);
    ASSERT_EQ(SendDlgItemMessageA(dialog, 10, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ComboItem(10, 0), "alpha");
    EXPECT_EQ(ComboItem(10, 2), "delta");
    EXPECT_EQ(SendDlgItemMessageA(dialog, 10, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(TV_LBHasSelection(dialog, 10), 0);
    EXPECT_EQ(TV_FillListBox(dialog, 10, 2002, 2002, 1), 1);
    EXPECT_EQ(TV_LBHasSelection(dialog, 10), 1);
}

TEST_F(DialogUtilities, ListBoxSelection) {
    HWND list = GetDlgItem(dialog, 11);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    // With nothing selected there is nothing to undo, and the helper reports -1.
    EXPECT_EQ(TV_LBUnselectItem(dialog, 11), -1);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    TV_LBUnselectItem(dialog, 11);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(DialogUtilities, EditFieldSelectsAllAndTakesTheFocus) {
    SetDlgItemTextA(dialog, 12, "hello");
    HWND before = GetDlgItem(dialog, 13);
    SetFocus(before);
    // The return value is the window that had the focus before, so a caller can give it back.
    EXPECT_EQ(TVDlgEditField(dialog, 12, FALSE), before);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 12));
    DWORD start = 0, end = 0;
    SendDlgItemMessageA(dialog, 12, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
}

// Both ends of the range count: 13 and 14 are hidden while 15 stays visible.
TEST_F(DialogUtilities, ShowFieldsOverAnIdRange) {
    TVDlgShowFields(dialog, 13, 14, FALSE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 13)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 14)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 15)));
    TVDlgShowFields(dialog, 10, 20, TRUE);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 13)));
}

TEST_F(DialogUtilities, ResizeControl) {
    HWND edit = GetDlgItem(dialog, 12);
    RECT r;
    GetWindowRect(edit, &r);
    // Window rectangles are in screen coordinates, while the helper works in those of the dialog.
    // Mapping two points converts both corners at once.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(TVResizeControl(dialog, 12, 50, r.top - 1), r.top - 1) << "a bottom above the top changes nothing";
    RECT same;
    GetWindowRect(edit, &same);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&same), 2);
    EXPECT_EQ(same.left, r.left);
    // The arguments are the new right and bottom edges. The control moves to the left edge and
    // keeps its top, so with its top at t it ends up as 0, t, 50, t + 40.
    EXPECT_NE(TVResizeControl(dialog, 12, 50, r.top + 40), 0);
    RECT moved;
    GetWindowRect(edit, &moved);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&moved), 2);
    EXPECT_EQ(moved.left, 0);
    EXPECT_EQ(moved.top, r.top);
    EXPECT_EQ(moved.right, 50);
    EXPECT_EQ(moved.bottom, r.top + 40);
}

TEST_F(DialogUtilities, MessageBoxTextsFromStringIds) {
    drive.AnswerMessageBoxesWith(IDOK);
    // String 2100 is the caption and 2101 the text, whose placeholder takes the number 42. An
    // argument of 0 switches formatting off, so a zero cannot be shown this way.
    EXPECT_EQ(TV_MsgBoxById(dialog, MB_OK, 2100, 2101, 42), IDOK);
    EXPECT_EQ(TV_MsgBoxById(dialog, MB_OK, 2100, 2102, 0), IDOK);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Value 42");
    EXPECT_EQ(boxes[0].caption, "Title");
    EXPECT_EQ(boxes[1].text, "Keep %d") << "argument 0 shows the text unchanged";
}

class Waiting : public ControlTest {};

TEST_F(Waiting, DestroyedWindowReturnsAtOnce) {
    HWND w = Make(kParentClass, "", 1, {0, 0, 10, 10});
    DestroyWindow(w);
    // 0 means the window no longer exists; a wait on a live window returns 1.
    EXPECT_EQ(TV_TimeOut(w, 1000, nullptr), 0);
}

TEST_F(Waiting, WaitsWhileOtherWindowsWork) {
    int fired = 0;
    // This step can only run if the wait keeps handling messages, so fired shows that the program
    // is not frozen meanwhile.
    drive.Later(100, [&] { ++fired; });
    DWORD before = GetTickCount();
    EXPECT_EQ(TV_TimeOut(parent, 500, nullptr), 1);
    EXPECT_EQ(fired, 1);
    // Unsigned subtraction gives the right span even if the tick count wraps round to 0 during the
    // wait.
    EXPECT_GE(GetTickCount() - before, 500u);
}

TEST_F(Waiting, QuitStaysInTheQueue) {
    drive.Later(50, [] { PostQuitMessage(5); });
    DWORD before = GetTickCount();
    // The result is 1 although the wait ended early, so the return value alone does not tell a
    // quit from a full wait. The quit message must still be there for the outer loop.
    EXPECT_EQ(TV_TimeOut(parent, 10000, nullptr), 1);
    EXPECT_LT(GetTickCount() - before, 10000u) << "the quit message ends the wait";
    drive.Idle();
    EXPECT_TRUE(drive.QuitSeen());
    EXPECT_EQ(drive.QuitCode(), 5);
}

// The numeric box of tvcore32 as far as the time-out dialog uses it: its
// text and the range message.
WPARAM g_step = 0;
// g_step and g_range keep the last wParam and lParam of message 2023, so a test can check them
// after the dialog has closed.
LPARAM g_range = 0;
LRESULT CALLBACK NumBoxStandIn(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 2023) {
        g_step = wParam;
        g_range = lParam;
        return 1;
    }
    // The default procedure stores the window text, which is enough for the dialog and the tests
    // to set and read the number.
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class TimeOutDialog : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = NumBoxStandIn;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TVNUMBOXClass";
        // A global class can be found by every module in the process, whichever one creates the
        // dialog.
        wc.style = CS_GLOBALCLASS;
        registered = RegisterClassA(&wc) != 0;
        // Skipping leaves out the test body, but TearDown still runs; registered then keeps it
        // from removing a class it does not own.
        if (!registered) GTEST_SKIP() << "tvcore32's own numeric box class is registered in this process";
    }
    void TearDown() override {
        ControlTest::TearDown();
        if (registered) UnregisterClassA("TVNUMBOXClass", GetModuleHandleA(nullptr));
    }
    static HWND Dialog() { return FindWindowA(nullptr, "Waiting for host"); }
    // The tests use 1001 to abort, 1002 to retry and 1003 to change the value. The message is
    // sent, not posted, so the dialog has handled it when this returns.
    static void Press(int id) { SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    bool registered = false;
};

TEST_F(TimeOutDialog, RetryGivesTheSeconds) {
    bool boxDisabled = false;
    drive.Later(10, [&] {
        HWND box = GetDlgItem(Dialog(), 1000);
        // The number box and control 1004 start disabled; the value can be edited only after the
        // change button is pressed.
        boxDisabled = !IsWindowEnabled(box) && !IsWindowEnabled(GetDlgItem(Dialog(), 1004));
        EXPECT_EQ(platform::testing::WindowText(box), "30");
        Press(1002);
    });
    EXPECT_EQ(TV_TimeOutDlg(nullptr, parent, "Waiting for host", 30), 30);
    EXPECT_TRUE(boxDisabled);
    EXPECT_EQ(g_step, 1u);
    // The low word is the number of seconds passed in, 30, and the high word is 32000.
    EXPECT_EQ(g_range, MAKELPARAM(30, 32000));
}

TEST_F(TimeOutDialog, ChangeThenRetryGivesTheNewValue) {
    drive.Later(10, [&] {
        Press(1003);
        HWND box = GetDlgItem(Dialog(), 1000);
        EXPECT_TRUE(IsWindowEnabled(box));
        // The change button enables the box and disables itself. Retry then returns the number now
        // in the box, 45, not the 30 passed in.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Dialog(), 1003)));
        SetWindowTextA(box, "45");
        Press(1002);
    });
    EXPECT_EQ(TV_TimeOutDlg(nullptr, parent, "Waiting for host", 30), 45);
}

// Three ways to end without a usable time all give -1. Since a retry with 0 is among them, a
// caller never has to treat 0 as a number of seconds here.
TEST_F(TimeOutDialog, AbortCloseAndZero) {
    drive.Later(10, [&] { Press(1001); });
    EXPECT_EQ(TV_TimeOutDlg(nullptr, parent, "Waiting for host", 30), -1);
    drive.Later(10, [&] { SendMessageA(Dialog(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(TV_TimeOutDlg(nullptr, parent, "Waiting for host", 30), -1);
    drive.Later(10, [&] { Press(1002); });
    EXPECT_EQ(TV_TimeOutDlg(nullptr, parent, "Waiting for host", 0), -1) << "a retry with 0";
}

// Last in this file: loading tvcore32 registers its control classes for the
// rest of the process (ctest runs every test in a process of its own).
class HostList : public DialogUtilities {};

TEST_F(HostList, NamesFromTheHostsTable) {
    // The file is written through its path on the host, and the toolbox reads the same file as
    // C:\ETC\hosts. The profile entry has to be set before the list is filled, as it says where
    // the table is.
    tvtest::WriteHostFile(tvtest::DriveC() + "/ETC/hosts", "10.1.2.3 alpha a1\n# comment\n10.1.2.4 beta\n");
    ASSERT_TRUE(WriteProfileStringA("Software\\Tarvi" "c", "hosts", "C:\\ETC\\hosts"));
    TV_FillHostList(dialog, 10, TRUE);
    // Three lines give two entries: the comment line is skipped, and the alias a1 is left out
    // because only the first name after an address counts.
    ASSERT_EQ(SendDlgItemMessageA(dialog, 10, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ComboItem(10, 0), "alpha");
    EXPECT_EQ(ComboItem(10, 1), "beta");
    HWND focus = GetFocus();
    // A combo box may pass the focus on to its inner edit field, so a child window counts as well.
    EXPECT_TRUE(focus == GetDlgItem(dialog, 10) || IsChild(GetDlgItem(dialog, 10), focus));
}

}  // namespace
