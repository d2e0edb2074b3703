/*
 * Drives the pad's configuration dialog with window messages and simulated mouse moves, then
 * checks what the host's pad holds. The configure call does not return while the dialog is open,
 * so each action is queued on the driver beforehand and runs inside that call. The dialog edits a
 * temporary pad of its own, a child window found by class name; the host's pad takes over the
 * result when the save question is answered with Yes. Answers to message boxes must therefore be
 * set before the action that raises them. Expectations on the temporary pad are read inside the
 * action, those on the host's pad after it.
 */
#include "keypad_fixture.h"

#include <platform/internal/user_internal.h>

using namespace keypadtest;

namespace {

// Walks the top-level windows and returns the first visible one whose caption matches exactly, or
// null. Hidden windows with the same caption are passed over.
HWND FindTop(const char* caption) {
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::IsWindowVisible(w) && platform::testing::WindowText(w) == caption) return w;
    return nullptr;
}

class ConfigureTest : public KeypadTest {
protected:
    void SetUp() override {
        KeypadTest::SetUp();
        // These writes must follow the base SetUp, which deletes the profile file, and precede
        // Load, which reads it. The pad then starts with one name, placed on its first button.
        Write("RowCol_VT", "NumColumns", "8");
        Write("RowCol_VT", "ShowButtonPad", "1");
        Write("IndxName_VT", "Hello", "hi");
        Write("KeyName_VT", "A1", "Hello");
        Load();
    }
    // Runs the configuration with `act` inside the dialog; the result.
    int Run(std::function<void(HWND)> act) {
        // Queued before the call below, because that call comes back only once the dialog has
        // closed.
        drive.Later(10, [this, act] {
            HWND dlg = FindTop("Button Pad Configuration");
            ASSERT_NE(dlg, nullptr);
            act(dlg);
            // The action may have closed the dialog itself. Otherwise it is closed here, which
            // brings up the save question if something was changed.
            if (::IsWindow(dlg)) ::SendMessageA(dlg, WM_CLOSE, 0, 0);
        });
        // The 124 is the help context that the help test expects to see again.
        return BPConfigureWithMacroHelpId(host, pad, "TELNET.HLP", 8, 124, 123);
    }
    // Fills the Name box (1127) and the string box (1139), then presses Add (1128). It is static
    // so that lambdas without a capture can call it.
    static void Add(HWND dlg, const std::string& name, const std::string& text) {
        ::SetDlgItemTextA(dlg, 1127, name.c_str());
        ::SetDlgItemTextA(dlg, 1139, text.c_str());
        ::SendMessageA(dlg, WM_COMMAND, 1128, 0);
    }
    // Reads the host's pad, not the dialog's temporary one, so during a run it does not show edits
    // still pending.
    std::vector<std::string> Descr() { return Texts(&StateOf(pad).descr); }
};

// Two runs: one without a change, which must close silently, and one with an added name whose save
// is declined. Both return 0, and after the second the lists, the pad's visibility and its parent
// must be as before.
TEST_F(ConfigureTest, ACancelledConfigurationLeavesTheHostPadAsItWas) {
    auto before = Descr();
    auto positions = Texts(&StateOf(pad).pos);
    // Closing without changes asks nothing.
    EXPECT_EQ(Run([](HWND) {}), 0);
    EXPECT_TRUE(drive.MessageBoxes().empty());
    drive.AnswerMessageBoxesWith(IDNO);
    EXPECT_EQ(Run([](HWND dlg) { Add(dlg, "Other", "x"); }), 0);
    // Fatal on purpose, as the next line indexes the first box.
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Save new configuration ?\n");
    EXPECT_EQ(Descr(), before);
    EXPECT_EQ(Texts(&StateOf(pad).pos), positions);
    EXPECT_TRUE(::IsWindowVisible(pad));
    EXPECT_EQ(::GetParent(pad), host);
}

// Answering Yes makes the call return 1 and hands the edited lists to the host's pad.
TEST_F(ConfigureTest, AnAcceptedConfigurationReplacesTheHostPad) {
    drive.AnswerMessageBoxesWith(IDYES);
    EXPECT_EQ(Run([](HWND dlg) { Add(dlg, "Other", "x<Enter>"); }), 1);
    EXPECT_EQ(Descr(), (std::vector<std::string>{"Hello=hi", "Other=x<Enter>"}));
    // The new name was given no position, so it takes the free place after A1. Button ids start at
    // 1224, which makes A2 the button 1225.
    EXPECT_EQ(Texts(&StateOf(pad).pos), (std::vector<std::string>{"A1=Hello", "A2=Other"}));
    EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(pad, 1225)), "Other");
    // The host saves it later.
    BPGetConfiguration(pad, kProfile, "VT", 1, 1);
    char value[32] = {};
    ::GetPrivateProfileStringA("IndxName_VT", "Other", "", value, sizeof value, kProfile);
    EXPECT_STREQ(value, "x<Enter>");
}

// "HELLO" collides with the loaded "Hello" because names are compared without regard to case. Only
// the first box is checked, since closing the dialog may raise others after it.
TEST_F(ConfigureTest, ANameThatExistsInAnyCaseIsRefused) {
    drive.AnswerMessageBoxesWith(IDNO);
    Run([](HWND dlg) { Add(dlg, "HELLO", "again"); });
    ASSERT_FALSE(drive.MessageBoxes().empty());
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Button with identical name has been assigned");
    EXPECT_EQ(Descr(), (std::vector<std::string>{"Hello=hi"}));
}

// "Hello" and N2 to N9 make nine names; at eight to a row that is one full row and one button on
// the second.
TEST_F(ConfigureTest, TheNinthNameOnEightColumnsAddsARow) {
    drive.AnswerMessageBoxesWith(IDYES);
    int rows = 0;
    Run([&](HWND dlg) {
        for (int i = 2; i <= 9; ++i) Add(dlg, "N" + std::to_string(i), "t");
        HWND temp = ::FindWindowExA(dlg, nullptr, "Button_Palette:CHILD", nullptr);
        // Read while the dialog is open, as the temporary pad is its child window. The -1 tells a
        // missing pad from a wrong row count.
        rows = temp ? StateOf(temp).rows : -1;
        // Buttons are numbered from 1224 across the rows, so the ninth is 1224 + 8 = 1232, the
        // first of the second row.
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(temp, 1224 + 8)), "N9");
    });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(StateOf(pad).rows, 2);
    EXPECT_EQ(StateOf(pad).descr.count, 9);
}

// The list part of the combo box holds bare alias names such as "PF1"; choosing one must leave
// "<PF1>" in its edit field. CB_SETCURSEL sends no notification by itself, so the test sends
// CBN_SELCHANGE as a user's choice would.
TEST_F(ConfigureTest, AnAliasChoiceGoesIntoTheStringBoxInBrackets) {
    std::string shown;
    Run([&](HWND dlg) {
        HWND combo = ::GetDlgItem(dlg, 1139);
        // Starting at -1 searches the list from its first item.
        LRESULT at = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PF1"));
        ASSERT_NE(at, CB_ERR);
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1139, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        drive.Idle();
        shown = platform::testing::WindowText(combo);
    });
    EXPECT_EQ(shown, "<PF1>");
}

TEST_F(ConfigureTest, BuildPutsTheBuildersTextInTheStringBox) {
    std::string shown;
    Run([&](HWND dlg) {
        ::SetDlgItemTextA(dlg, 1127, "Mac");
        // The builder's closing is queued before command 1140 opens it, because the box is read as
        // soon as that command returns.
        drive.Later(10, [] {
            // The builder is taken as the active window rather than looked up by caption.
            HWND builder = ::GetActiveWindow();
            ASSERT_NE(builder, nullptr);
            ::SetDlgItemTextA(builder, 102, "built<PF2>");
            ::SendMessageA(builder, WM_COMMAND, IDOK, 0);
        });
        ::SendMessageA(dlg, WM_COMMAND, 1140, 0);
        shown = platform::testing::WindowText(::GetDlgItem(dlg, 1139));
    });
    EXPECT_EQ(shown, "built<PF2>");
}

// Drags the first list entry twice: once back onto the list, which must change nothing, and once
// onto the third button, which must take the name. The positions are copied after each drop,
// because the second drop changes the same list.
TEST_F(ConfigureTest, DraggedNamesArePlacedOnButtonsDeletedInTheTrashAndIgnoredOnTheList) {
    drive.AnswerMessageBoxesWith(IDYES);
    std::vector<std::string> afterList, afterButton;
    EXPECT_EQ(Run([&](HWND dlg) {
        HWND list = ::GetDlgItem(dlg, 1130);
        HWND temp = ::FindWindowExA(dlg, nullptr, "Button_Palette:CHILD", nullptr);
        ASSERT_NE(temp, nullptr);
        // Onto the list itself: nothing.
        drive.Press(list, {20, 5});
        drive.Idle();
        drive.MoveTo(list, {30, 20});
        drive.Release(list, {30, 20});
        drive.Idle();
        afterList = Texts(&StateOf(temp).pos);
        // Onto the third button: the name is placed there.
        HWND third = ::GetDlgItem(temp, 1226);
        drive.Advance(1000);  // two presses would make a double-click
        drive.Press(list, {20, 5});
        drive.Idle();
        drive.MoveTo(third, {5, 5});
        drive.Release(third, {5, 5});
        drive.Idle();
        afterButton = Texts(&StateOf(temp).pos);
        EXPECT_EQ(platform::testing::WindowText(third), "Hello");
    }), 1);
    EXPECT_EQ(afterList, (std::vector<std::string>{"A1=Hello"}));
    // Dropping adds a place and does not move the name: "Hello" stays on A1 as well.
    EXPECT_EQ(afterButton, (std::vector<std::string>{"A1=Hello", "A3=Hello"}));
}

// Follows the cursor through one drag: the drop cursor over a pad button and over the list, the
// barred one over the Name box, and the arrow again after the release.
TEST_F(ConfigureTest, TheDragShowsWhereANameCanBeDropped) {
    HMODULE lib = ::GetModuleHandleA("TVKEYPAD.DLL");
    ASSERT_NE(lib, nullptr);
    // Loading the same cursor resource again gives the same shared handle, so the handles can be
    // compared directly with GetCursor.
    HCURSOR single = ::LoadCursorA(lib, "DRPFIL_SINGLE"), barred = ::LoadCursorA(lib, "DRPFIL_NOTALLOWED");
    ASSERT_NE(single, nullptr);
    ASSERT_NE(barred, nullptr);
    EXPECT_NE(::LoadCursorA(lib, "DRPFIL_MULTIPLE"), nullptr);
    drive.AnswerMessageBoxesWith(IDNO);
    Run([&](HWND dlg) {
        HWND list = ::GetDlgItem(dlg, 1130);
        HWND temp = ::FindWindowExA(dlg, nullptr, "Button_Palette:CHILD", nullptr);
        drive.Press(list, {20, 5});
        drive.Idle();
        drive.MoveTo(::GetDlgItem(temp, 1226), {5, 5});
        EXPECT_EQ(::GetCursor(), single) << "over a pad button";
        drive.MoveTo(::GetDlgItem(dlg, 1127), {5, 5});
        EXPECT_EQ(::GetCursor(), barred) << "over the Name box";
        drive.MoveTo(list, {30, 20});
        EXPECT_EQ(::GetCursor(), single) << "over the list";
        // Ends the drag on the list, where a drop does nothing, so that no change is left behind.
        drive.Release(list, {30, 20});
        drive.Idle();
        EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW));
    });
}

TEST_F(ConfigureTest, ANameDroppedInTheTrashIsDeleted) {
    drive.AnswerMessageBoxesWith(IDYES);
    EXPECT_EQ(Run([&](HWND dlg) {
        // The trash has no window looked up here. Its point is worked out from two controls: 5
        // pixels in from the right edge of group 1143 and 5 below the top of the Help button 1145.
        HWND list = ::GetDlgItem(dlg, 1130);
        RECT group{}, help{};
        ::GetWindowRect(::GetDlgItem(dlg, 1143), &group);
        ::GetWindowRect(::GetDlgItem(dlg, 1145), &help);
        // Both rectangles are in screen coordinates, so the point is converted to the dialog's
        // client area before the mouse is moved there.
        POINT trash{group.right - 5, help.top + 5};
        ::ScreenToClient(dlg, &trash);
        drive.Press(list, {20, 5});
        drive.Idle();
        drive.MoveTo(dlg, trash);
        drive.Release(dlg, trash);
        drive.Idle();
    }), 1);
    EXPECT_TRUE(Descr().empty());
    EXPECT_TRUE(Texts(&StateOf(pad).pos).empty());
    // The profile asked for the pad to be shown, yet once its last name is gone the flag must read
    // 0.
    EXPECT_EQ(BPButtonPadIsFlag(pad, 2), 0);
}

TEST_F(ConfigureTest, TheSizeDialogSetsTheColumns) {
    drive.AnswerMessageBoxesWith(IDYES);
    EXPECT_EQ(Run([&](HWND dlg) {
        // The size dialog runs inside command 1141, so its answer has to be queued first, as Run
        // does for the configuration dialog itself.
        drive.Later(10, [] {
            HWND size = FindTop("Button Pad Size");
            ASSERT_NE(size, nullptr);
            ::SetDlgItemInt(size, 1132, 4, FALSE);
            ::SendMessageA(size, WM_COMMAND, IDOK, 0);
        });
        ::SendMessageA(dlg, WM_COMMAND, 1141, 0);
    }), 1);
    EXPECT_EQ(StateOf(pad).columns, 4);
}

}  // namespace

namespace {

// Selecting an entry must fill both boxes, Modify (1134) must rewrite the text under the same
// name, and Delete (1129) must clear the entry and its button. LB_SETCURSEL does not notify the
// dialog, so LBN_SELCHANGE is sent by hand each time.
TEST_F(ConfigureTest, ModifyRewritesTheSelectedEntryAndDeleteRemovesItFromThePad) {
    drive.AnswerMessageBoxesWith(IDYES);
    std::vector<std::string> modified;
    EXPECT_EQ(Run([&](HWND dlg) {
        HWND list = ::GetDlgItem(dlg, 1130);
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1130, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(dlg, 1127)), "Hello");
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(dlg, 1139)), "hi");
        ::SetDlgItemTextA(dlg, 1139, "hello<Enter>");
        ::SendMessageA(dlg, WM_COMMAND, 1134, 0);
        HWND temp = ::FindWindowExA(dlg, nullptr, "Button_Palette:CHILD", nullptr);
        // Copied before the deletion below empties the list.
        modified = Texts(&StateOf(temp).descr);
        // Delete takes the entry and its place on the pad.
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1130, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        ::SendMessageA(dlg, WM_COMMAND, 1129, 0);
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(temp, 1224)), "");
    }), 1);
    EXPECT_EQ(modified, (std::vector<std::string>{"Hello=hello<Enter>"}));
    EXPECT_TRUE(Descr().empty());
    EXPECT_TRUE(Texts(&StateOf(pad).pos).empty());
}

// Help must pass on the file and context given by the caller and must not count as a change, so
// closing asks nothing.
TEST_F(ConfigureTest, HelpOpensTheHostsTopicAndChangesNothing) {
    // Kept to compare the handle after the dialog is gone; only its value is used then.
    HWND dialog = nullptr;
    EXPECT_EQ(Run([&](HWND dlg) {
        dialog = dlg;
        ::SendMessageA(dlg, WM_COMMAND, 1145, 0);
    }), 0);
    EXPECT_TRUE(drive.MessageBoxes().empty());  // nothing to save
    auto help = platform::user::RecordedHelpRequests();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].hwnd, dialog);
    EXPECT_EQ(help[0].file, "TELNET.HLP");
    EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(help[0].data, 124u);
    // The plain call passes its own file and context.
    drive.Later(10, [] {
        HWND dlg = FindTop("Button Pad Configuration");
        ASSERT_NE(dlg, nullptr);
        ::SendMessageA(dlg, WM_COMMAND, 1145, 0);
        ::SendMessageA(dlg, WM_CLOSE, 0, 0);
    });
    // Called directly, since Run goes through the macro variant. The requests accumulate, so this
    // one is the second, at index 1.
    EXPECT_EQ(BPConfigure(host, pad, "OTHER.HLP", 8, 7), 0);
    help = platform::user::RecordedHelpRequests();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[1].file, "OTHER.HLP");
    EXPECT_EQ(help[1].data, 7u);
}

// Where the pad and the list stand in the dialog, in its client coordinates.
struct DialogLayout {
    RECT window, client, pad, list;
};
// The pad and list rectangles come in screen coordinates. MapWindowPoints takes each as two points
// and converts them to the dialog's client area, so they can be compared with the client
// rectangle. The window rectangle stays in screen coordinates and serves for sizes only.
DialogLayout LayoutOf(HWND dlg) {
    DialogLayout l{};
    ::GetWindowRect(dlg, &l.window);
    ::GetClientRect(dlg, &l.client);
    HWND temp = ::FindWindowExA(dlg, nullptr, "Button_Palette:CHILD", nullptr);
    ::GetWindowRect(temp, &l.pad);
    ::GetWindowRect(::GetDlgItem(dlg, 1130), &l.list);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&l.pad), 2);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&l.list), 2);
    return l;
}
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Works through one dialog in stages: taller, too small, minimized, then a second pad row. A pad
// row is 22 pixels high and the pad keeps 2 pixels to the bottom edge. Each stage is compared with
// the layout at opening, so their order matters.
TEST_F(ConfigureTest, ThePadStaysAtTheBottomAndTheListTakesWhatTheDialogGains) {
    drive.AnswerMessageBoxesWith(IDNO);
    Run([&](HWND dlg) {
        DialogLayout open = LayoutOf(dlg);
        // One row at the bottom of the client area.
        EXPECT_EQ(Height(open.pad), 22);
        EXPECT_EQ(open.pad.top, open.client.bottom - 22 - 2);
        EXPECT_GT(open.pad.top, open.list.bottom);
        int listHeight = Height(open.list);

        // Taller: the pad moves down, the list grows by as much.
        ::SetWindowPos(dlg, nullptr, 0, 0, Width(open.window), Height(open.window) + 60, SWP_NOMOVE | SWP_NOZORDER);
        DialogLayout tall = LayoutOf(dlg);
        EXPECT_EQ(tall.pad.top, open.pad.top + 60);
        EXPECT_EQ(tall.list.top, open.list.top);
        EXPECT_EQ(Height(tall.list), listHeight + 60);

        // Wider and far shorter: the width it opened with and at least the
        // height it had before the pad came; the list never shrinks below its
        // own height.
        ::SetWindowPos(dlg, nullptr, 0, 0, Width(open.window) + 40, 30, SWP_NOMOVE | SWP_NOZORDER);
        DialogLayout small = LayoutOf(dlg);
        EXPECT_EQ(Width(small.window), Width(open.window));
        // The requested height of 30 is refused; the window stops one pad row below the height it
        // opened with.
        EXPECT_EQ(Height(small.window), Height(open.window) - 22);
        EXPECT_EQ(Height(small.list), listHeight);
        EXPECT_EQ(small.pad.top, small.client.bottom - 22 - 2);

        // A minimized size moves nothing.
        ::SetWindowPos(dlg, nullptr, 0, 0, Width(open.window), Height(open.window), SWP_NOMOVE | SWP_NOZORDER);
        ::SendMessageA(dlg, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(10, 10));
        DialogLayout back = LayoutOf(dlg);
        EXPECT_EQ(back.pad.top, open.pad.top);
        EXPECT_EQ(Height(back.list), listHeight);

        // A second row grows the dialog by the row; the pad stays at the
        // bottom, the list keeps its height.
        for (int i = 2; i <= 9; ++i) Add(dlg, "N" + std::to_string(i), "t");
        // Nine names need two rows: the pad grows from 22 to 44 and the window by the same 22,
        // which leaves the list untouched.
        DialogLayout rows = LayoutOf(dlg);
        EXPECT_EQ(Height(rows.window), Height(open.window) + 22);
        EXPECT_EQ(Height(rows.pad), 44);
        EXPECT_EQ(rows.pad.top, rows.client.bottom - 44 - 2);
        EXPECT_EQ(Height(rows.list), listHeight);
    });
}

// The limits for dragging the border must follow the number of pad rows, in both directions. Equal
// minimum and maximum widths hold the width fixed.
TEST_F(ConfigureTest, TrackingKeepsTheWidthAndRoomForTheListAndEveryPadRow) {
    drive.AnswerMessageBoxesWith(IDNO);
    Run([&](HWND dlg) {
        // Asks the dialog for its limits as the system does before a resize. The structure starts
        // zeroed, so only what the dialog fills in shows up.
        auto track = [dlg] {
            MINMAXINFO mmi{};
            ::SendMessageA(dlg, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            return mmi;
        };
        RECT open{};
        ::GetWindowRect(dlg, &open);
        MINMAXINFO one = track();
        EXPECT_EQ(one.ptMinTrackSize.x, Width(open) + 2);
        EXPECT_EQ(one.ptMaxTrackSize.x, Width(open) + 2);
        EXPECT_EQ(one.ptMinTrackSize.y, Height(open));  // the dialog as opened, with its one pad row
        // Each re-layout of the pad (here a second row, then back to one)
        // keeps the minimum at the dialog's own height plus the pad's rows.
        for (int i = 2; i <= 9; ++i) Add(dlg, "N" + std::to_string(i), "t");
        EXPECT_EQ(track().ptMinTrackSize.y, Height(open) + 22);
        // Index 8 is the ninth entry. Deleting it leaves eight names, which fit on one row again.
        HWND list = ::GetDlgItem(dlg, 1130);
        ::SendMessageA(list, LB_SETCURSEL, 8, 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1130, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        ::SendMessageA(dlg, WM_COMMAND, 1129, 0);
        HWND temp = ::FindWindowExA(dlg, nullptr, "Button_Palette:CHILD", nullptr);
        ASSERT_EQ(StateOf(temp).rows, 1);
        EXPECT_EQ(track().ptMinTrackSize.y, Height(open));
        RECT now{};
        ::GetWindowRect(dlg, &now);
        // The window itself must shrink back too, not just its lower limit.
        EXPECT_EQ(Height(now), Height(open));
    });
}

// A name typed but never added must not be lost silently: OK (1125) asks first, and No keeps the
// dialog open.
TEST_F(ConfigureTest, OkWithANameNotAddedAsksBeforeLeaving) {
    drive.AnswerMessageBoxesWith(IDNO);
    bool stillOpen = false;
    Run([&](HWND dlg) {
        ::SetDlgItemTextA(dlg, 1127, "Unsaved");
        ::SendMessageA(dlg, WM_COMMAND, 1125, 0);
        // Recorded inside the action, before Run sends its own WM_CLOSE.
        stillOpen = ::IsWindow(dlg) && ::IsWindowVisible(dlg);
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(drive.MessageBoxes().empty());
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Configuration not saved.\n Are you sure you want to exit ?");
}

}  // namespace
