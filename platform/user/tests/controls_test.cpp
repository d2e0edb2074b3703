// The standard controls by their messages: list boxes (sorted, owner-drawn,
// superclassed, multiple selection), buttons, edit controls.
#include "msglog.h"

#include <platform/kernel.h>

#include <cstring>
#include <string>
#include <vector>

using namespace usertest;

namespace {

// Checks the standard controls from outside: each test makes controls under a parent window, sends
// messages or drives input, then compares their answers, the parent's notifications or the pixels
// shown. Controls supplies the window making and the reading of notifications out of the shared
// Log(), so tests clear that log just before the action they check. Handlers() lets a test answer
// the parent's messages itself, and has to be filled before a control is made if creation messages
// count. Painting adds colour counting over captured pixels. Clicks on list rows count on rows 13
// pixels high.
WNDPROC g_listProc = nullptr;
// Shows that messages really passed through SuperList; the test asks just for more than zero,
// since the exact number depends on the list box's own traffic.
int g_superMessages = 0;

// Counts and passes on, leaving all behaviour to the original procedure. g_listProc has to be set
// before a window of the class is created, since creation already sends messages here.
LRESULT CALLBACK SuperList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ++g_superMessages;
    return CallWindowProcA(g_listProc, hwnd, msg, wParam, lParam);
}

class Controls : public UserTest {
protected:
    // A top-level window from the base fixture; the controls made under it send their
    // notifications there.
    HWND Parent() {
        HWND p = Top("Parent");
        return p;
    }
    // The rectangle holds edges, not a size: the default {10, 10, 150, 110} makes a control 140 by
    // 100. For a child window the menu parameter carries the control id. WS_CHILD and WS_VISIBLE
    // are added to the style given.
    HWND Make(HWND parent, const char* cls, DWORD style, int id, RECT r = {10, 10, 150, 110}, const char* text = "") {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    }
    // WM_COMMAND notifications the parent got, as (id, code).
    static std::vector<std::pair<int, int>> Commands(HWND parent) {
        std::vector<std::pair<int, int>> out;
        // The low word of wParam is the control's id and the high word the notification code.
        // Order is kept, so tests can compare whole sequences.
        for (auto& l : Log())
            if (l.hwnd == parent && l.msg == WM_COMMAND) out.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
        return out;
    }
};

TEST_F(Controls, SuperclassedOwnerDrawListBoxSortsThroughCompareItem) {
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "LISTBOX", &wc));
    // Superclassing: keep the original procedure, put SuperList in its place and register the
    // result under a new name. The stock LISTBOX class stays as it was for the other tests.
    g_listProc = wc.lpfnWndProc;
    wc.lpfnWndProc = SuperList;
    wc.lpszClassName = "SortedList";
    wc.hInstance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND parent = Parent();
    std::vector<std::pair<ULONG_PTR, ULONG_PTR>> compared;
    std::vector<ULONG_PTR> drawn, deleted;
    int measured = 0;
    // Installed before the list box is made because WM_MEASUREITEM arrives during its creation.
    Handlers()[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
        switch (msg) {
        case WM_COMPAREITEM: {
            auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
            EXPECT_EQ(c->CtlType, static_cast<UINT>(ODT_LISTBOX));
            EXPECT_EQ(c->CtlID, 7u);
            // The item being added has no index yet, so the list gives -1 for the first item and
            // its data alone identifies it.
            EXPECT_EQ(c->itemID1, static_cast<UINT>(-1));
            compared.emplace_back(c->itemData1, c->itemData2);
            // A three-way answer: negative places the first item before the second, positive after
            // it, zero calls them equal.
            r = c->itemData1 < c->itemData2 ? -1 : (c->itemData1 > c->itemData2 ? 1 : 0);
            return true;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            ++measured;
            m->itemHeight = 20;
            r = TRUE;
            return true;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // Redraws for a selection or focus change are left out, so the vector holds one entry
            // for each full drawing of an item.
            if (d->itemAction == ODA_DRAWENTIRE) drawn.push_back(d->itemData);
            r = TRUE;
            return true;
        }
        case WM_DELETEITEM:
            deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->itemData);
            r = TRUE;
            return true;
        // False marks the message as not answered here.
        default: return false;
        }
    };
    HWND lb = Make(parent, "SortedList", LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOTIFY, 7);
    ASSERT_TRUE(lb);
    EXPECT_EQ(measured, 1) << "a fixed owner-drawn list measures once, at creation";
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 20);
    // An owner-drawn list without LBS_HASSTRINGS stores lParam itself as the item, so these
    // numbers are the data and not pointers to text.
    for (ULONG_PTR v : {30u, 10u, 20u, 40u}) SendMessageA(lb, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
    ASSERT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 4);
    std::vector<LRESULT> order;
    for (int i = 0; i < 4; ++i) order.push_back(SendMessageA(lb, LB_GETITEMDATA, i, 0));
    EXPECT_EQ(order, (std::vector<LRESULT>{10, 20, 30, 40}));
    EXPECT_FALSE(compared.empty());
    // Adding 30 to the empty list needs no comparison. Adding 10 then asks about (10, 30), which
    // shows that the new item comes first.
    EXPECT_EQ(compared.front(), (std::pair<ULONG_PTR, ULONG_PTR>{10, 30}));
    EXPECT_GT(g_superMessages, 0);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 30), 2) << "without strings, find compares the data";
    ULONG_PTR data = 0;
    // With no strings, LB_GETTEXT copies the item's data, one pointer-sized value, and returns
    // that size. Index 1 holds 20 after sorting.
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
    EXPECT_EQ(data, 20u);
    UpdateWindow(lb);
    // Four rows of 20 pixels fit the control's height of 100, so a single update draws each item
    // once, from the top down.
    EXPECT_EQ(drawn, (std::vector<ULONG_PTR>{10, 20, 30, 40}));
    // Deletion returns how many items are left. Index 0 is the smallest value, so WM_DELETEITEM
    // reports 10.
    EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(deleted, (std::vector<ULONG_PTR>{10}));
    DestroyWindow(lb);
    // Destroying the list reports the items still in it, in index order, after the 10 already
    // recorded.
    EXPECT_EQ(deleted, (std::vector<ULONG_PTR>{10, 20, 30, 40}));
    // Comes after the window is destroyed, since a class with live windows cannot be unregistered.
    UnregisterClassA("SortedList", GetModuleHandleA(nullptr));
}

TEST_F(Controls, SortedStringsFindAndTabStops) {
    HWND parent = Parent();
    HWND lb = Make(parent, "LISTBOX", LBS_SORT | LBS_NOTIFY | LBS_USETABSTOPS, 5);
    for (const char* s : {"pear", "Apple", "banana", "apple pie"}) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[32];
    std::vector<std::string> items;
    for (int i = 0; i < 4; ++i) {
        SendMessageA(lb, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
        items.push_back(buf);
    }
    // The order ignores case: "Apple" and "apple pie" stand together, the shorter first, where a
    // byte comparison would put both lower-case b and p entries after every capital.
    EXPECT_EQ(items, (std::vector<std::string>{"Apple", "apple pie", "banana", "pear"}));
    // Starting at -1 searches from the first item. The match is by prefix and ignores case, so
    // "APP" finds "Apple".
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("APP")), 0);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("app")), 1) << "searching starts after wParam";
    // The exact search also ignores case but wants the whole string: "BANANA" is found and "ban"
    // is not.
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BANANA")), 2);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
    // Selects as well as finds: "pear" is the only item beginning with p, at index 3.
    EXPECT_EQ(SendMessageA(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("p")), 3);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
    // An index past the end fails and also clears the selection, which the next check confirms.
    EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    int stops[] = {20, 40};
    EXPECT_TRUE(SendMessageA(lb, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
    EXPECT_EQ(SendMessageA(lb, LB_SETITEMDATA, 1, 1234), TRUE);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 1, 0), 1234);
    EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zzz")), 1) << "insertion does not sort";
    // The insertion above made five items, so 99 is out of range and the list stays unchanged.
    EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // Index 1 now holds "zzz"; the length leaves out the terminating zero.
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 1, 0), 3);
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 42, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(Controls, ListBoxMouseAndKeyboardSelection) {
    HWND parent = Parent();
    HWND lb = Make(parent, "LISTBOX", LBS_NOTIFY, 5);
    for (const char* s : {"one", "two", "three", "four"}) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    drive.Idle();
    Log().clear();
    // Rows are 13 pixels high, so y 18 falls in the second one, index 1. The click brings the
    // focus first, so LBN_SETFOCUS precedes LBN_SELCHANGE.
    drive.Click(lb, {5, 13 + 5});
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{{5, LBN_SETFOCUS}, {5, LBN_SELCHANGE}}));
    Log().clear();
    drive.Key(VK_END);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
    // The search begins after the current item, index 3, and wraps round: "one" does not match,
    // "two" at index 1 does.
    drive.Type("t");
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1) << "typing a letter finds the next item with it";
    // One change for End and one for the typed letter. The focus was already on the list, so no
    // focus notification comes between.
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{{5, LBN_SELCHANGE}, {5, LBN_SELCHANGE}}));

    HWND multi = Make(parent, "LISTBOX", LBS_EXTENDEDSEL | LBS_NOTIFY, 6, {200, 10, 300, 110});
    for (const char* s : {"a", "b", "c", "d", "e"}) SendMessageA(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    drive.Idle();
    drive.Click(multi, {5, 5});
    // Shift is held by hand around the click and has to be let go afterwards, or later input would
    // be read as shifted.
    platform::user::InjectKey(VK_SHIFT, true);
    // y 31 lies in the third row, index 2. With the first row as anchor, the shifted click selects
    // indices 0 to 2.
    drive.Click(multi, {5, 13 * 2 + 5});
    platform::user::InjectKey(VK_SHIFT, false);
    drive.Idle();
    int sel[8];
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 3);
    // wParam is the room in the array and the result the number filled in: three here, so only
    // sel[0] to sel[2] hold values.
    EXPECT_EQ(SendMessageA(multi, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(sel)), 3);
    EXPECT_EQ(sel[2], 2);
    EXPECT_EQ(SendMessageA(multi, LB_SETCURSEL, 0, 0), LB_ERR) << "not for a multiple-selection list";
    // An index of -1 applies the state to all items, clearing the selection at once.
    SendMessageA(multi, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 0);
    // The range includes both ends: 1 to 3 selects three items. First below last selects; the
    // other way round would deselect.
    SendMessageA(multi, LB_SELITEMRANGEEX, 1, 3);
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 3);
}

TEST_F(Controls, AGroupBoxPassesTheMouseToTheControlsItFrames) {
    HWND parent = Parent();
    // Made first, the group box lies above the check box it frames.
    HWND group = Make(parent, "BUTTON", BS_GROUPBOX, 1, {5, 5, 200, 120}, "Group");
    HWND check = Make(parent, "BUTTON", BS_AUTOCHECKBOX, 2, {20, 30, 120, 50}, "Inside");
    drive.Idle();
    // In the parent this point is (25, 35), which both the check box and the group box cover. The
    // group box must not claim it.
    POINT inside{5, 5};
    ClientToScreen(check, &inside);
    EXPECT_EQ(WindowFromPoint(inside), check);
    // Clicks at the screen position rather than in a named window, so the check box gets it just
    // when hit testing finds it.
    drive.ClickScreen(inside);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Where the group box frames nothing, its parent has the point.
    POINT frameOnly{150, 100};
    ClientToScreen(group, &frameOnly);
    // The point is (155, 105) in the parent: inside the group box's rectangle but clear of the
    // check box, which ends at 120 by 50.
    EXPECT_EQ(WindowFromPoint(frameOnly), parent);
}

TEST_F(Controls, ButtonsClickCheckAndNotifyAfterTheRelease) {
    HWND parent = Parent();
    HWND push = Make(parent, "BUTTON", BS_PUSHBUTTON, 1, {10, 10, 80, 30}, "Push");
    HWND check = Make(parent, "BUTTON", BS_AUTOCHECKBOX, 2, {10, 40, 80, 60}, "Check");
    HWND tri = Make(parent, "BUTTON", BS_AUTO3STATE, 3, {10, 70, 80, 90}, "Three");
    // WS_GROUP starts the radio group here, and the button made next without it belongs to the
    // same group. That is what lets one clear the other.
    HWND r1 = Make(parent, "BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 4, {100, 10, 180, 30}, "A");
    HWND r2 = Make(parent, "BUTTON", BS_AUTORADIOBUTTON, 5, {100, 40, 180, 60}, "B");
    HWND plain = Make(parent, "BUTTON", BS_CHECKBOX, 6, {100, 70, 180, 90}, "Manual");
    drive.Idle();
    Log().clear();
    drive.Press(push, {5, 5});
    // Masked because BM_GETSTATE also reports the check and focus bits.
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_TRUE(Commands(parent).empty()) << "nothing before the release";
    drive.Release(push, {5, 5});
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{{1, BN_CLICKED}}));
    Log().clear();
    drive.Press(push, {5, 5});
    // The button is 70 by 20, so (200, 200) is well outside. The release still goes to it, since a
    // pressed button holds the mouse capture, but it makes no click.
    drive.MoveTo(push, {200, 200});
    drive.Release(push, {200, 200});
    EXPECT_TRUE(Commands(parent).empty()) << "released outside: no click";
    drive.Click(check, {5, 5});
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    drive.Click(check, {5, 5});
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    std::vector<LRESULT> states;
    for (int i = 0; i < 3; ++i) {
        // Each click moves one step: unchecked to checked, then indeterminate, then back to
        // unchecked.
        SendMessageA(tri, BM_CLICK, 0, 0);
        states.push_back(SendMessageA(tri, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
    // The second button is checked first, so that clicking the first one has something to clear.
    drive.Click(r2, {5, 5});
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    drive.Click(r1, {5, 5});
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Log().clear();
    drive.Click(plain, {5, 5});
    EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a manual check box only notifies";
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{{6, BN_CLICKED}}));
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), 0) << "a push button has no check";
    // Becoming the default button changes what the control tells a dialog, which the WM_GETDLGCODE
    // answer shows.
    SendMessageA(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(Controls, OwnerDrawButtonGetsDrawItem) {
    HWND parent = Parent();
    std::vector<UINT> actions;
    Handlers()[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
        if (msg != WM_DRAWITEM) return false;
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_BUTTON));
        // Folds the pressed state into the action as 0x100, so one number tells a press from a
        // release: 0x102 and 0x2. Focus drawing is skipped because its place in the sequence is
        // not what is tested.
        if (d->itemAction != ODA_FOCUS) actions.push_back(d->itemAction | (d->itemState & ODS_SELECTED ? 0x100 : 0));
        r = TRUE;
        return true;
    };
    HWND b = Make(parent, "BUTTON", BS_OWNERDRAW, 9, {10, 10, 80, 30});
    // Forces the first full drawing now, so it is the first entry and does not mix with those for
    // the press.
    UpdateWindow(b);
    drive.Press(b, {3, 3});
    drive.Release(b, {3, 3});
    // At least three, since further drawing may follow the release; just the first three are
    // checked in order.
    ASSERT_GE(actions.size(), 3u);
    EXPECT_EQ(actions[0], static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(actions[1], static_cast<UINT>(ODA_SELECT | 0x100));
    EXPECT_EQ(actions[2], static_cast<UINT>(ODA_SELECT));
}

TEST_F(Controls, EditSelectionLimitPasswordAndUndo) {
    HWND parent = Parent();
    HWND e = Make(parent, "EDIT", ES_AUTOHSCROLL | WS_BORDER, 3, {10, 10, 200, 30}, "hello");
    EXPECT_EQ(platform::testing::WindowText(e), "hello");
    SetFocus(e);
    drive.Idle();
    // Selects positions 1 up to but not including 3, the "el" of "hello", which the typed "EL"
    // then replaces.
    SendMessageA(e, EM_SETSEL, 1, 3);
    DWORD a, b;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    drive.Type("EL");
    EXPECT_EQ(platform::testing::WindowText(e), "hELlo");
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    drive.Key(VK_HOME);
    // Home put the caret at 0, so Shift+End spans all five characters. The cut below needs this
    // selection.
    drive.KeyWith(VK_SHIFT, VK_END);
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b - a, 5u);
    // Cutting fills the clipboard for the two pastes that follow, which go in one after the other
    // at the caret.
    drive.KeyWith(VK_CONTROL, 'X');
    EXPECT_EQ(platform::testing::WindowText(e), "");
    drive.KeyWith(VK_CONTROL, 'V');
    drive.KeyWith(VK_CONTROL, 'V');
    EXPECT_EQ(platform::testing::WindowText(e), "hELlohELlo");
    // Undoes just the last paste and leaves the first one in place.
    drive.KeyWith(VK_CONTROL, 'Z');
    EXPECT_EQ(platform::testing::WindowText(e), "hELlo");
    drive.Key(VK_BACK);
    EXPECT_EQ(platform::testing::WindowText(e), "hELl");

    // The text has four characters, so x and y fit and z is refused. The refusal reports
    // EN_MAXTEXT as the last notification.
    SendMessageA(e, EM_LIMITTEXT, 6, 0);
    Log().clear();
    drive.Type("xyz");
    EXPECT_EQ(platform::testing::WindowText(e), "hELlxy");
    auto cmds = Commands(parent);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), (std::pair<int, int>{3, EN_MAXTEXT}));
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 6);

    HWND pw = Make(parent, "EDIT", ES_PASSWORD, 4, {10, 40, 200, 60});
    EXPECT_EQ(SendMessageA(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
    SetFocus(pw);
    drive.Type("secret");
    EXPECT_EQ(platform::testing::WindowText(pw), "secret");
    // 0 and -1 select the whole text, so there is something a copy could take.
    SendMessageA(pw, EM_SETSEL, 0, -1);
    SendMessageA(pw, WM_COPY, 0, 0);
    OpenClipboard(nullptr);
    HANDLE clip = GetClipboardData(CF_TEXT);
    // The text is copied into a string before the handle is unlocked and the clipboard closed. A
    // missing CF_TEXT entry counts as empty.
    std::string onClip = clip ? static_cast<const char*>(GlobalLock(clip)) : "";
    if (clip) GlobalUnlock(clip);
    CloseClipboard();
    EXPECT_NE(onClip, "secret") << "a password is never copied";

    HWND ro = Make(parent, "EDIT", ES_READONLY, 5, {10, 70, 200, 90}, "fixed");
    SetFocus(ro);
    drive.Type("abc");
    EXPECT_EQ(platform::testing::WindowText(ro), "fixed");
    // With read-only lifted, the same control takes input again; End places the "!" after "fixed".
    SendMessageA(ro, EM_SETREADONLY, FALSE, 0);
    drive.Key(VK_END);
    drive.Type("!");
    EXPECT_EQ(platform::testing::WindowText(ro), "fixed!");
}

TEST_F(Controls, MultiLineEditLines) {
    HWND parent = Parent();
    HWND e = Make(parent, "EDIT", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 3, {10, 10, 200, 60});
    SetFocus(e);
    // Each typed carriage return stands for Enter and is stored as CR LF, so one key adds two
    // characters.
    drive.Type("first\rsecond\rx");
    EXPECT_EQ(platform::testing::WindowText(e), "first\r\nsecond\r\nx");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 3);
    // "first" takes 0 to 4 and its line break 5 and 6, so the second line starts at 7.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 7);
    // wParam is a character position, not a line number. The length of the line holding it leaves
    // out the line break.
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 7, 0), 6);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 9, 0), 1);
    char buf[16] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf;
    // The buffer's first WORD tells EM_GETLINE how much room there is. The copied text gets no
    // terminating zero, hence the explicit length in the next check.
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 6);
    EXPECT_EQ(std::string(buf, 6), "second");
    // The caret was after the x on the last line. Up and Home bring it to the start of "second",
    // where the typed mark goes in.
    drive.Key(VK_UP);
    drive.Key(VK_HOME);
    drive.Type(">");
    EXPECT_EQ(platform::testing::WindowText(e), "first\r\n>second\r\nx");
    drive.Key(VK_HOME);
    // At the start of a line Backspace takes away the whole CR LF pair, not just one of its
    // characters.
    drive.Key(VK_BACK);
    EXPECT_EQ(platform::testing::WindowText(e), "first>second\r\nx") << "backspace joins the lines";
    LRESULT code = SendMessageA(e, WM_GETDLGCODE, 0, 0);
    // A multi-line edit asks a dialog for all keys, Enter among them; other bits in the answer are
    // ignored.
    EXPECT_TRUE(code & DLGC_WANTALLKEYS);
}


// An edit places its characters as wide as its font draws them: a narrow
// dot takes less room than a digit ("127.0.0.1" showed as "127. 0. 0. 1"),
// and the caret and the mouse go by the same places.
TEST_F(Controls, EditCharactersTakeTheirFontsWidths) {
    HWND parent = Parent();
    // A negative height asks for characters 11 pixels high, without the leading that a positive
    // height would include.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH,
                             "MS Sans Serif");
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(nullptr);
    HGDIOBJ before = SelectObject(dc, font);
    SIZE digit{}, dot{};
    GetTextExtentPoint32A(dc, "1", 1, &digit);
    GetTextExtentPoint32A(dc, ".", 1, &dot);
    // The old font goes back before the DC is released, so the test's font can be deleted at the
    // end.
    SelectObject(dc, before);
    ReleaseDC(nullptr, dc);
    // A precondition: if both characters were equally wide, the position checks below could not
    // tell real widths from a fixed one.
    ASSERT_LT(dot.cx, digit.cx) << "a proportional face";
    HWND e = Make(parent, "EDIT", ES_AUTOHSCROLL, 3, {10, 10, 200, 30});
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextA(e, "1.1");
    // The low word of the answer is the horizontal position; the cast to SHORT keeps a negative
    // one negative.
    auto x = [&](int at) { return static_cast<SHORT>(LOWORD(SendMessageA(e, EM_POSFROMCHAR, at, 0))); };
    // Differences of positions are compared, so the edit's left margin drops out.
    EXPECT_EQ(x(1) - x(0), digit.cx);
    EXPECT_EQ(x(2) - x(1), dot.cx);
    // A click just right of the dot's middle puts the caret after it.
    const int after = x(1) + dot.cx / 2 + 1;
    // The dot lies between positions 1 and 2. Past its middle the nearer gap is the one after it,
    // so the low word gives 2.
    EXPECT_EQ(LOWORD(SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(after, 5))), 2);
    // The control goes before the font it draws with.
    DestroyWindow(e);
    DeleteObject(font);
}

// Without sideways scrolling a multi-line edit breaks its lines at the right
// edge: after the last blank that fits, or inside a word wider than a line.
TEST_F(Controls, MultiLineEditWrapsWordsAtTheRightEdge) {
    HWND parent = Parent();
    // Starts of the pieces: "three" at 8, "fourteen" at 14, the long word at 23, "end" at 41. The
    // sixteen-letter word is wider than a line, so it has to break inside.
    const char* text = "one two three fourteen abcdefghijklmnop\r\nend";
    // A fixed-pitch font and room for ten of its characters inside the
    // one-pixel edges.
    HFONT mono = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH,
                             "Courier New");
    ASSERT_NE(mono, nullptr);
    HDC dc = GetDC(nullptr);
    HGDIOBJ before = SelectObject(dc, mono);
    SIZE ten{};
    GetTextExtentPoint32A(dc, "abcdefghij", 10, &ten);
    SelectObject(dc, before);
    ReleaseDC(nullptr, dc);
    ASSERT_GT(ten.cx, 10);
    // Ten characters and one pixel for the edge on either side.
    const LONG width = ten.cx + 2;
    HWND e = Make(parent, "EDIT", ES_MULTILINE, 3, {0, 0, width, 100});
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(mono), FALSE);
    SetWindowTextA(e, text);
    EXPECT_EQ(platform::testing::WindowText(e), text) << "wrapping changes no text";
    ASSERT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 6);
    // Ten columns hold "one two " (8 characters), "three " (6), "fourteen " (9), "abcdefghij" (10)
    // and "klmnop" (6). The line break takes 39 and 40, so "end" starts at 41.
    const LRESULT starts[] = {0, 8, 14, 23, 33, 41};
    for (int line = 0; line < 6; ++line) EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, line, 0), starts[line]) << line;
    // Position 20 lies in "fourteen", which begins at 14.
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 20, 0), 2);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 9, 0), 6) << "the blank stays at the end of its line";
    char buf[16] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf;
    // The first ten letters of the long word fill the fourth line, and the rest go on to the next.
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(buf)), 10);
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    // The caret moves by the lines shown.
    SetFocus(e);
    // Column 2 of the first line. Down keeps the column on the wrapped line starting at 8, which
    // gives 10.
    SendMessageA(e, EM_SETSEL, 2, 2);
    drive.Key(VK_DOWN);
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b, 10u);
    // The second line is drawn under the first, not past the right edge.
    UpdateWindow(e);
    const platform::Surface shot = platform::testing::CapturePixels(e);
    // Rows are a stride apart, which can be more than the width.
    auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y) * shot.stride + x]; };
    // Looks for a pixel unlike the one at (1, 1), which is taken as the background.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) != at(1, 1)) return true;
        return false;
    };
    EXPECT_TRUE(inkIn(1, 14, ten.cx / 2, 27)) << "\"three\" on the second line";
    // Sideways scrolling keeps each hard line whole.
    HWND scrolling = Make(parent, "EDIT", ES_MULTILINE | ES_AUTOHSCROLL, 4, {0, 0, width, 100}, text);
    // With ES_AUTOHSCROLL just the CR LF divides the text, so there are two lines, the second
    // again starting at 41.
    EXPECT_EQ(SendMessageA(scrolling, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(scrolling, EM_LINEINDEX, 1, 0), 41);
    DestroyWindow(e);
    DeleteObject(mono);
}
}  // namespace

namespace {

// Adds nothing to Controls but a name that groups the combo box tests.
class Combos : public Controls {};

TEST_F(Combos, DropDownListByKeyboard) {
    HWND parent = Parent();
    // The height of 140 is mostly for the dropped list; the closed control is just as tall as its
    // field.
    HWND cb = Make(parent, "COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 8, {10, 10, 150, 150});
    ASSERT_TRUE(cb);
    for (const char* s : {"red", "green", "blue"}) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(platform::testing::WindowText(cb), "green");
    SetFocus(cb);
    drive.Idle();
    Log().clear();
    // An arrow key on the closed box moves the selection directly, from "green" to "blue", with
    // one notification and no drop-down.
    drive.Key(VK_DOWN);
    EXPECT_EQ(platform::testing::WindowText(cb), "blue");
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{{8, CBN_SELCHANGE}}));
    Log().clear();
    drive.Key(VK_F4);
    EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    drive.Key(VK_UP);
    // Up moves the open list from index 2 to 1, and Enter accepts that and closes it. CBN_SELENDOK
    // comes before CBN_CLOSEUP, so a parent learns of the choice before the list goes.
    drive.Key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{
                                    {8, CBN_DROPDOWN}, {8, CBN_SELCHANGE}, {8, CBN_SELENDOK}, {8, CBN_CLOSEUP}}));
    drive.Type("r");
    EXPECT_EQ(platform::testing::WindowText(cb), "red");
    char buf[16];
    // Returns the length without the terminating zero. Index 2 is the third item in the order
    // added, as CBS_SORT is not set.
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_STREQ(buf, "blue");
    EXPECT_EQ(SendMessageA(cb, CB_GETEDITSEL, 0, 0), CB_ERR) << "a drop-down list has no edit field";
    // The text shown always comes from an item, so setting it directly is refused.
    EXPECT_EQ(SendMessageA(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("none")), CB_ERR);
}

TEST_F(Combos, DropDownWithEditAndClickChoosesFromTheList) {
    HWND parent = Parent();
    HWND cb = Make(parent, "COMBOBOX", CBS_DROPDOWN | CBS_SORT, 9, {10, 10, 150, 150});
    for (const char* s : {"pear", "apple", "fig"}) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SetFocus(cb);
    drive.Idle();
    HWND edit = GetWindow(cb, GW_CHILD);
    ASSERT_TRUE(edit);
    // Focus given to the combo box passes to its edit child, which is why the typed letters arrive
    // there.
    EXPECT_EQ(GetFocus(), edit);
    Log().clear();
    drive.Type("ki");
    EXPECT_EQ(platform::testing::WindowText(cb), "ki");
    // A pair for each of the two letters: the update notice before the change notice.
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{
                                    {9, CBN_EDITUPDATE}, {9, CBN_EDITCHANGE}, {9, CBN_EDITUPDATE}, {9, CBN_EDITCHANGE}}));
    // CBS_SORT gives apple, fig, pear. "F" matches "fig" by prefix without regard to case, at
    // index 1.
    EXPECT_EQ(SendMessageA(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("F")), 1);
    EXPECT_EQ(platform::testing::WindowText(cb), "fig");
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    drive.Idle();
    HWND list = nullptr;
    // The dropped list is searched for among the desktop's children, not the combo box's. Hidden
    // lists are passed over.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (platform::testing::ClassName(w) == "ComboLBox" && IsWindowVisible(w)) list = w;
    ASSERT_TRUE(list);
    // Cleared after the drop-down, so that CBN_DROPDOWN is not in the sequence checked below.
    Log().clear();
    // y 30 lies in the third row, which holds "pear". A click both chooses and closes.
    drive.Click(list, {5, 13 * 2 + 4});
    EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(platform::testing::WindowText(cb), "pear");
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{
                                    {9, CBN_SELCHANGE}, {9, CBN_SELENDOK}, {9, CBN_CLOSEUP}}));
}

TEST_F(Combos, ExtendedDialogTemplateWithComboAndPassword) {
    // The dialog is built from the program's own template, number 101. Its procedure answers TRUE
    // just for WM_INITDIALOG, so all else gets the dialog's default handling.
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(101), nullptr,
                                  [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(platform::testing::WindowText(dlg), "Extended");
    // The password style set in the template has to reach the control, which then shows '*'.
    EXPECT_EQ(SendDlgItemMessageA(dlg, 1001, EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(platform::testing::ClassName(GetDlgItem(dlg, 1007)), "ComboBox");
    DestroyWindow(dlg);
}

}  // namespace

#include <platform/testing/controls.h>

namespace {

// Shares the Controls helpers unchanged; the name just groups these tests.
class MoreControls : public Controls {};

TEST_F(MoreControls, DriverReadsControlState) {
    HWND parent = Parent();
    HWND lb = Make(parent, "LISTBOX", LBS_MULTIPLESEL, 1);
    for (const char* s : {"x", "y", "z"}) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(lb, LB_SETSEL, TRUE, 0);
    // Skipping the middle item shows that the reader returns the chosen indices and not merely a
    // range.
    SendMessageA(lb, LB_SETSEL, TRUE, 2);
    EXPECT_EQ(platform::testing::ListItems(lb), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(platform::testing::ListSelection(lb), (std::vector<int>{0, 2}));
    HWND cb = Make(parent, "COMBOBOX", CBS_DROPDOWNLIST, 2, {200, 10, 300, 100});
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("only"));
    SendMessageA(cb, CB_SETCURSEL, 0, 0);
    // The same two helpers read list boxes and combo boxes. The single selection comes back as a
    // vector of one index.
    EXPECT_EQ(platform::testing::ListItems(cb), (std::vector<std::string>{"only"}));
    EXPECT_EQ(platform::testing::ListSelection(cb), (std::vector<int>{0}));
    HWND e = Make(parent, "EDIT", 0, 3, {10, 150, 100, 170}, "abcdef");
    // Given the wrong way round on purpose: the selection is reported in order, as 2 to 4.
    SendMessageA(e, EM_SETSEL, 4, 2);
    EXPECT_EQ(platform::testing::EditSelection(e), (std::pair<DWORD, DWORD>{2, 4}));
    HWND b = Make(parent, "BUTTON", BS_AUTO3STATE, 4, {200, 150, 300, 170});
    SendMessageA(b, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(platform::testing::CheckState(b), static_cast<UINT>(BST_INDETERMINATE));
}

TEST_F(MoreControls, ScrollBarControlReportsToItsParent) {
    HWND parent = Parent();
    HWND sb = Make(parent, "SCROLLBAR", SBS_VERT, 5, {10, 10, 26, 110});
    // Range 0 to 100, page 10, position 50; the final zero is the tracking position.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, TRUE), 50);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50);
    // SetScrollPos returns the position before the call, so 50 is the old value and not the result
    // of asking for 500.
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, 500, TRUE), 50);
    // 100 - 10 + 1 = 91: the furthest position at which a whole page still fits the range.
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 91) << "the position stops at max - page + 1";
    int lo = 0, hi = 0;
    GetScrollRange(sb, SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 100);
    drive.Idle();
    Log().clear();
    // The bar is 16 by 100, so (8, 3) lies in the arrow button at its top.
    drive.Click(sb, {8, 3});
    std::vector<std::pair<WORD, HWND>> got;
    for (auto& l : Log())
        if (l.hwnd == parent && l.msg == WM_VSCROLL) got.emplace_back(LOWORD(l.wParam), reinterpret_cast<HWND>(l.lParam));
    // The line step is followed by SB_ENDSCROLL on release. lParam holds the control's handle,
    // which tells its parent which bar moved.
    EXPECT_EQ(got, (std::vector<std::pair<WORD, HWND>>{{SB_LINEUP, sb}, {SB_ENDSCROLL, sb}}));
}

TEST_F(MoreControls, StaticsAreTransparentUnlessTheyNotify) {
    HWND parent = Parent();
    HWND label = Make(parent, "STATIC", SS_LEFT, 6, {10, 10, 100, 30}, "Label");
    HWND note = Make(parent, "STATIC", SS_LEFT | SS_NOTIFY, 7, {10, 40, 100, 60}, "Click");
    // HTTRANSPARENT makes hit testing go on to the window below, so a plain label does not take
    // clicks.
    EXPECT_EQ(SendMessageA(label, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTTRANSPARENT);
    EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    drive.Idle();
    Log().clear();
    // SS_NOTIFY makes this label take the mouse itself and report the click to the parent.
    drive.Click(note, {3, 3});
    EXPECT_EQ(Commands(parent), (std::vector<std::pair<int, int>>{{7, STN_CLICKED}}));
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    HWND pic = Make(parent, "STATIC", SS_ICON, 8, {120, 10, 152, 42});
    // Returns the icon held before, and there was none. Both ways of asking then give back the new
    // one.
    EXPECT_EQ(SendMessageA(pic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessageA(pic, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(pic, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    SetWindowTextA(label, "Changed");
    EXPECT_EQ(platform::testing::WindowText(label), "Changed");
}

TEST_F(MoreControls, ControlsAskTheirParentForColoursWhenPainting) {
    HWND parent = Parent();
    std::vector<std::pair<UINT, HWND>> asked;
    Handlers()[parent] = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
        // The range covers the WM_CTLCOLOR messages, and lParam names the control that asks.
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) asked.emplace_back(msg, reinterpret_cast<HWND>(lParam));
        // Recorded but not answered, so the controls still get their default colours.
        return false;
    };
    HWND e = Make(parent, "EDIT", 0, 1, {10, 10, 100, 30});
    HWND b = Make(parent, "BUTTON", BS_PUSHBUTTON, 2, {10, 40, 100, 60});
    HWND c = Make(parent, "BUTTON", BS_CHECKBOX, 3, {10, 70, 100, 90});
    HWND l = Make(parent, "LISTBOX", 0, 4, {120, 10, 200, 90});
    HWND s = Make(parent, "STATIC", 0, 5, {120, 100, 200, 120});
    HWND r = Make(parent, "EDIT", ES_READONLY, 6, {10, 100, 100, 120});
    // Each control is painted at once and in turn, which fixes the order of the expected
    // questions.
    for (HWND h : {e, b, c, l, s, r}) UpdateWindow(h);
    // A check box and a read-only edit ask with the message for statics; just the push button and
    // the editable edit use the one named after their class.
    EXPECT_EQ(asked, (std::vector<std::pair<UINT, HWND>>{{WM_CTLCOLOREDIT, e},
                                                         {WM_CTLCOLORBTN, b},
                                                         {WM_CTLCOLORSTATIC, c},
                                                         {WM_CTLCOLORLISTBOX, l},
                                                         {WM_CTLCOLORSTATIC, s},
                                                         {WM_CTLCOLORSTATIC, r}}));
}

// A drop-down combo box is as tall as its field: the height it is given is
// the height of the field with its dropped list, as dialog templates give it.
TEST_F(Controls, DropDownComboBoxesAreAsTallAsTheirField) {
    HWND parent = Parent();
    auto height = [](HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return static_cast<int>(r.bottom - r.top);
    };
    // The rectangle of the list as it would be when dropped; the list does not have to be open to
    // ask.
    auto dropped = [](HWND h) {
        RECT r{};
        SendMessageA(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        return static_cast<int>(r.bottom - r.top);
    };
    for (DWORD kind : {static_cast<DWORD>(CBS_DROPDOWN), static_cast<DWORD>(CBS_DROPDOWNLIST)}) {
        HWND cb = Make(parent, "COMBOBOX", kind | WS_VSCROLL, 1, {10, 10, 150, 130});
        ASSERT_NE(cb, nullptr);
        // The index -1 asks for the height of the field instead of that of a list row.
        const int field = static_cast<int>(SendMessageA(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        EXPECT_LT(height(cb), 40) << kind;
        EXPECT_GE(height(cb), field) << kind;
        // The box was made 120 high. That height does not show in the closed control but has to be
        // kept for the list.
        EXPECT_GE(dropped(cb), 100) << "the template's height goes to the list";
        // The same rule on resizing: of the 220 asked for, the closed control shows just its field
        // and the list takes up the rest.
        MoveWindow(cb, 10, 10, 140, 220, TRUE);
        EXPECT_LT(height(cb), 40) << "moving with a taller height keeps the field's";
        EXPECT_GE(dropped(cb), 190);
        DestroyWindow(cb);
    }
    HWND simple = Make(parent, "COMBOBOX", CBS_SIMPLE, 2, {10, 10, 150, 130});
    // Here the full 130 - 10 = 120 is the real height, as the list does not drop.
    EXPECT_EQ(height(simple), 120) << "a simple combo box shows its list in place";
    DestroyWindow(parent);
}

// What a parent's WM_CTLCOLOR* answer puts in the DC is what labels, check
// boxes and edits draw their text with; push buttons keep the button text.
TEST_F(Controls, TextTakesTheColourTheParentChose) {
    HWND parent = Parent();
    constexpr COLORREF kRed = RGB(255, 0, 0);
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
    // The brush and colour are captured by reference, so the handler is erased at the end before
    // they go out of use.
    Handlers()[parent] = [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& r) {
        if (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORBTN) return false;
        // wParam is the DC the control is about to draw with, so a colour set here carries over to
        // its text. The returned brush fills the background.
        SetTextColor(reinterpret_cast<HDC>(wParam), kRed);
        r = reinterpret_cast<LRESULT>(brush);
        return true;
    };
    // Reads the window back through its own DC and counts exact matches, so more than zero means
    // some text was drawn in that colour.
    auto count = [](HWND h, COLORREF colour) {
        RECT rc;
        GetClientRect(h, &rc);
        HDC dc = GetDC(h);
        int n = 0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) n += GetPixel(dc, x, y) == colour;
        ReleaseDC(h, dc);
        return n;
    };
    HWND label = Make(parent, "STATIC", SS_LEFT, 1, {10, 10, 110, 30}, "MMMM");
    HWND check = Make(parent, "BUTTON", BS_AUTOCHECKBOX, 2, {10, 40, 110, 60}, "MMMM");
    HWND edit = Make(parent, "EDIT", 0, 3, {10, 70, 110, 90}, "MMMM");
    HWND push = Make(parent, "BUTTON", BS_PUSHBUTTON, 4, {120, 10, 220, 40}, "MMMM");
    for (HWND h : {label, check, edit, push}) UpdateWindow(h);
    EXPECT_GT(count(label, kRed), 0);
    EXPECT_GT(count(check, kRed), 0);
    EXPECT_GT(count(edit, kRed), 0);
    // The handler also answers WM_CTLCOLORBTN with red, so zero here shows that the push button
    // ignores the answer.
    EXPECT_EQ(count(push, kRed), 0);
    EXPECT_GT(count(push, GetSysColor(COLOR_BTNTEXT)), 0);
    Handlers().erase(parent);
    DestroyWindow(parent);
    // Deleted once the parent and the controls that painted with it are gone.
    DeleteObject(brush);
}

}  // namespace

namespace {

class Painting : public Controls {
protected:
    // How many pixels of a colour (0x00RRGGBB) a window's client area shows.
    static int CountColour(HWND h, std::uint32_t colour, bool clientOnly = true) {
        platform::Surface s = platform::testing::CapturePixels(h, clientOnly);
        int n = 0;
        // The comparison below drops the top byte of a pixel, which is not part of the colour, and
        // steps by the stride because rows may be padded.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if ((s.pixels[static_cast<std::size_t>(y * s.stride + x)] & 0xFFFFFF) == colour) ++n;
        return n;
    }
    static std::uint32_t Rgb(int sysColour) {
        // GetSysColor keeps red in the low byte while captured pixels keep it in the third, so the
        // two are swapped: 0x00C08040 becomes 0x004080C0.
        DWORD c = GetSysColor(sysColour);  // 0x00BBGGRR
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
};

TEST_F(Painting, ButtonsDrawFacesTextAndChecks) {
    HWND parent = Parent();
    HWND push = Make(parent, "BUTTON", BS_PUSHBUTTON, 1, {10, 10, 90, 34}, "Push");
    HWND check = Make(parent, "BUTTON", BS_AUTOCHECKBOX, 2, {10, 40, 90, 60}, "Check");
    drive.Idle();
    // The button is 80 by 24, so more than 960 pixels have to show the face.
    EXPECT_GT(CountColour(push, Rgb(COLOR_BTNFACE)), 80 * 24 / 2) << "the face";
    EXPECT_GT(CountColour(push, Rgb(COLOR_BTNTEXT)), 10) << "the label";
    // The label uses the same colour as the mark, so the test compares counts before and after
    // instead of asking for more than zero.
    int before = CountColour(check, Rgb(COLOR_WINDOWTEXT));
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    drive.Idle();
    EXPECT_GT(CountColour(check, Rgb(COLOR_WINDOWTEXT)), before) << "the check mark";
}

// A scroll bar control shows its arrow buttons and a thumb where its
// position is; with nothing to scroll it shows no thumb.
TEST_F(Painting, AScrollBarShowsItsArrowsAndItsThumbAtItsPosition) {
    HWND parent = Parent();
    HWND bar = Make(parent, "SCROLLBAR", SBS_VERT, 9, {10, 10, 26, 140});
    const std::uint32_t light = Rgb(COLOR_BTNHIGHLIGHT);
    // The rows of the track (between the arrows) whose first pixels are a
    // raised face's light top edge: where the thumb begins.
    auto thumbTop = [&] {
        UpdateWindow(bar);
        const platform::Surface shot = platform::testing::CapturePixels(bar);
        const int arrow = GetSystemMetrics(SM_CYVSCROLL);
        // Stays between the arrow buttons, since their raised faces have light edges too and would
        // be taken for the thumb.
        for (int y = arrow; y < shot.height - arrow; ++y) {
            bool edge = true;
            // Leaves out two columns on either side, where the face's side edges differ from its
            // top edge. The whole row in between has to be light.
            for (int x = 2; x < shot.width - 2; ++x)
                edge = edge && (shot.pixels[static_cast<std::size_t>(y * shot.stride + x)] & 0xFFFFFF) == light;
            if (edge) return y;
        }
        return -1;
    };
    // A range of 0 to 0 leaves nothing to scroll, so the search finds no edge and gives -1.
    SetScrollRange(bar, SB_CTL, 0, 0, TRUE);
    EXPECT_EQ(thumbTop(), -1) << "no range, no thumb";
    SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
    EXPECT_GT(CountColour(bar, Rgb(COLOR_BTNTEXT)), 0) << "the arrows' triangles";
    SetScrollPos(bar, SB_CTL, 0, TRUE);
    const int top = thumbTop();
    SetScrollPos(bar, SB_CTL, 100, TRUE);
    const int bottom = thumbTop();
    SetScrollPos(bar, SB_CTL, 50, TRUE);
    const int middle = thumbTop();

    // The face's light edge is its second row.
    EXPECT_EQ(top, GetSystemMetrics(SM_CYVSCROLL) + 1);
    // The gaps of 30 pixels show that the thumb follows the position in order and does not merely
    // move a little.
    EXPECT_GT(middle, top + 30);
    EXPECT_GT(bottom, middle + 30);
}

// The scroll bars of a window (WS_VSCROLL/WS_HSCROLL) look like the scroll
// bar control: arrows at both ends and a thumb where the position is, grey
// arrows and no thumb while shown with nothing to scroll.
TEST_F(Painting, AWindowsScrollBarsShowArrowsAndTheirThumb) {
    HWND w = Top("Bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, {10, 10, 310, 250});
    const std::uint32_t light = Rgb(COLOR_BTNHIGHLIGHT);
    const int arrow = GetSystemMetrics(SM_CYVSCROLL), thick = GetSystemMetrics(SM_CXVSCROLL);
    // Where the bars lie in the window's pixels.
    auto bars = [&](RECT& v, RECT& h) {
        RECT wr, cr;
        GetWindowRect(w, &wr);
        GetClientRect(w, &cr);
        POINT o{0, 0};
        ClientToScreen(w, &o);
        // Captured pixels start at the window's corner, frame included, so the client origin is
        // moved into that system. A window at (10, 10) whose client area starts at (14, 40) gives
        // x 4, y 30.
        const int x = o.x - wr.left, y = o.y - wr.top;
        // The vertical bar lies directly right of the client area and the horizontal one directly
        // below it; neither belongs to the client rectangle.
        v = {x + cr.right, y, x + cr.right + thick, y + cr.bottom};
        h = {x, y + cr.bottom, x + cr.right, y + cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    };
    // The first line across the track (between the arrows) that is all a
    // raised face's light edge: where the thumb begins; -1 for none.
    auto thumbAt = [&](bool vertical) {
        UpdateWindow(w);
        // The bars belong to the frame, which UpdateWindow does not repaint on its own. RDW_FRAME
        // with RDW_INVALIDATE marks it and RDW_UPDATENOW draws it before the capture.
        RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        const platform::Surface shot = platform::testing::CapturePixels(w, false);
        RECT v, h;
        bars(v, h);
        const RECT& r = vertical ? v : h;
        // Turns a place along and across the bar into x and y, so one search serves both
        // directions.
        auto at = [&](int along, int across) {
            const int x = vertical ? r.left + across : r.left + along, y = vertical ? r.top + along : r.top + across;
            return shot.pixels[static_cast<std::size_t>(y * shot.stride + x)] & 0xFFFFFF;
        };
        const int length = vertical ? r.bottom - r.top : r.right - r.left;
        for (int a = arrow; a < length - arrow; ++a) {
            bool edge = true;
            // The first and last two pixels across are left out, as they belong to the face's side
            // edges.
            for (int c = 2; c < thick - 2; ++c) edge = edge && at(a, c) == light;
            if (edge) return a;
        }
        return -1;
    };
    // The triangle's pixels inside the first arrow button (within its edges).
    auto ink = [&](bool vertical) {
        const platform::Surface shot = platform::testing::CapturePixels(w, false);
        RECT v, h;
        bars(v, h);
        const RECT& r = vertical ? v : h;
        int n = 0;
        // Keeps two pixels inside the button, so its own dark edges are not counted as part of the
        // triangle.
        for (int y = r.top + 2; y < r.top + arrow - 2; ++y)
            for (int x = r.left + 2; x < r.left + thick - 2; ++x)
                n += (shot.pixels[static_cast<std::size_t>(y * shot.stride + x)] & 0xFFFFFF) == Rgb(COLOR_BTNTEXT);
        return n;
    };
    // Position 0 in a range of 0 to 100 with a page of 10, so the furthest position is 91.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    SetScrollInfo(w, SB_HORZ, &si, TRUE);
    drive.Idle();
    EXPECT_GE(ink(true), 10) << "the vertical bar's up arrow";
    EXPECT_GE(ink(false), 10) << "the horizontal bar's left arrow";
    for (bool vertical : {true, false}) {
        const int bar = vertical ? SB_VERT : SB_HORZ;
        const int top = thumbAt(vertical);
        // About half of the 91 that can be reached, so the thumb should stand near the middle of
        // its track.
        SetScrollPos(w, bar, 45, TRUE);
        const int middle = thumbAt(vertical);
        // The last position a page of 10 allows; the thumb stands at the far end.
        SetScrollPos(w, bar, 91, TRUE);
        const int bottom = thumbAt(vertical);
        EXPECT_EQ(top, arrow + 1) << vertical << ": the face's light edge is its second line";
        EXPECT_GT(middle, top + 20) << vertical;
        EXPECT_GT(bottom, middle + 20) << vertical;
    }
    // Nothing to scroll, kept shown: grey arrows, no thumb.
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    // SIF_DISABLENOSCROLL keeps the bar on show with an empty range. Without it the bar would be
    // hidden, and the style check below would fail.
    SetScrollInfo(w, SB_VERT, &none, TRUE);
    drive.Idle();
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(thumbAt(true), -1);
    // The arrows are drawn greyed, so none of their pixels has the normal button text colour.
    EXPECT_EQ(ink(true), 0);
    DestroyWindow(w);
}

// A drop-down combo box is its field and its drop button, as templates give
// them with WS_VSCROLL (which is for the list): the button with its arrow at
// the right edge, and no box beside it.
TEST_F(Painting, AComboBoxShowsItsFieldAndOneDropButtonAtItsEdge) {
    HWND parent = Parent();
    const int bw = GetSystemMetrics(SM_CXVSCROLL);
    for (DWORD kind : {static_cast<DWORD>(CBS_DROPDOWN), static_cast<DWORD>(CBS_DROPDOWNLIST)}) {
        HWND cb = Make(parent, "COMBOBOX", kind | WS_VSCROLL | WS_TABSTOP, 1, {10, 10, 150, 130});
        ASSERT_NE(cb, nullptr);
        drive.Idle();
        RECT wr, cr;
        GetWindowRect(cb, &wr);
        GetClientRect(cb, &cr);
        // WS_VSCROLL on a combo box is meant for its list. Had the control taken it for itself,
        // its client area would be narrower than the window.
        EXPECT_EQ(cr.right, wr.right - wr.left) << kind << ": no scroll bar beside the field";
        const platform::Surface shot = platform::testing::CapturePixels(cb, false);
        const int field = static_cast<int>(SendMessageA(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        auto pixel = [&](int x, int y) { return shot.pixels[static_cast<std::size_t>(y * shot.stride + x)] & 0xFFFFFF; };
        // Triangle pixels inside a button-wide strip (within a face's edges).
        auto ink = [&](int left) {
            // Two pixels inside the strip are left out on each side so the button's edges do not
            // count, just the arrow.
            int n = 0;
            for (int y = 2; y < field - 2; ++y)
                for (int x = left + 2; x < left + bw - 2; ++x) n += pixel(x, y) == Rgb(COLOR_BTNTEXT);
            return n;
        };
        EXPECT_GE(ink(shot.width - bw), 6) << kind << ": the drop arrow at the right edge";
        // The strip directly left of the button. Nothing is selected or typed, so text cannot
        // leave ink there either.
        EXPECT_EQ(ink(shot.width - 2 * bw), 0) << kind << ": nothing drawn like a button beside it";
        if (kind == CBS_DROPDOWN) {
            // Three pixels left of the button at mid height: still the field's window colour, so
            // there is no gap or border between them.
            EXPECT_EQ(pixel(shot.width - bw - 3, field / 2), Rgb(COLOR_WINDOW)) << "the field reaches the button";
        }
        DestroyWindow(cb);
    }
    DestroyWindow(parent);
}

TEST_F(Painting, ListBoxAndEditShowTheirSelection) {
    HWND parent = Parent();
    HWND lb = Make(parent, "LISTBOX", 0, 1, {10, 10, 110, 80});
    for (const char* s : {"alpha", "beta"}) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    drive.Idle();
    // The baseline: without a selection no highlight colour shows, so what is counted later comes
    // from LB_SETCURSEL.
    EXPECT_EQ(CountColour(lb, Rgb(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(CountColour(lb, Rgb(COLOR_WINDOWTEXT)), 10);
    SendMessageA(lb, LB_SETCURSEL, 1, 0);
    drive.Idle();
    EXPECT_GT(CountColour(lb, Rgb(COLOR_HIGHLIGHT)), 100);
    HWND e = Make(parent, "EDIT", 0, 2, {120, 10, 250, 30}, "text");
    // An edit without ES_NOHIDESEL shows its selection just while it has the focus, so the focus
    // is set first.
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 0, -1);
    drive.Idle();
    EXPECT_GT(CountColour(e, Rgb(COLOR_HIGHLIGHT)), 20);
}

// The caption follows the activation: grey while another window is active,
// the active colour again when that one goes (as when a dialog closes).
TEST_F(Painting, CaptionShowsWhetherTheWindowIsActive) {
    HWND w = Top("Main");
    drive.Idle();
    const auto caption = [w] {
        platform::Surface s = platform::testing::CapturePixels(w, false);
        // One pixel at about half the caption's height and 12 in from the right edge, away from
        // the title's text at the left.
        const int y = GetSystemMetrics(SM_CYCAPTION) / 2 + 2;
        return s.pixels[static_cast<std::size_t>(y * s.stride + s.width - 12)] & 0xFFFFFF;
    };
    EXPECT_EQ(caption(), Rgb(COLOR_ACTIVECAPTION));
    // A visible top-level window made later takes the activation, so the first caption has to turn
    // inactive without being touched.
    HWND other = Top("Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {400, 300, 600, 400});
    drive.Idle();
    EXPECT_EQ(caption(), Rgb(COLOR_INACTIVECAPTION));
    DestroyWindow(other);
    drive.Idle();
    // The activation returns to the remaining window by itself; the caption check below then shows
    // that it was also repainted.
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(caption(), Rgb(COLOR_ACTIVECAPTION));
}

// A list made empty with WS_VSCROLL (its bar hidden, as nothing scrolls)
// shows the bar once its items pass what it shows, with the range of the
// items, and hides it again when they fit.
TEST_F(Controls, AListMadeEmptyShowsItsScrollBarWhenTheItemsPassWhatItShows) {
    HWND lb = Make(Parent(), "LISTBOX", WS_VSCROLL, 1, {10, 10, 130, 80});
    // The style bit is the measure here: the list takes WS_VSCROLL away while its bar is hidden
    // and sets it again when the bar shows.
    auto barShown = [lb] { return (GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL) != 0; };
    EXPECT_FALSE(barShown()) << "nothing to scroll";
    for (int i = 0; i < 30; ++i) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
    EXPECT_TRUE(barShown());
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(lb, SB_VERT, &si));
    // Thirty items have indices 0 to 29, and the range runs over the indices.
    EXPECT_EQ(si.nMax, 29);
    EXPECT_GT(si.nPage, 0u);
    // A page smaller than the item count is the reason the bar is shown at all.
    EXPECT_LT(si.nPage, 30u);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(barShown()) << "the items fit again";
}

// Items filled with drawing switched off, as dialogs fill their lists: once
// drawing is back on the list shows what a list filled with drawing on
// throughout shows: items, selection, top row, scroll bar and pixels.
TEST_F(Painting, AListFilledWithDrawingOffShowsTheSameOnceItIsBackOn) {
    HWND parent = Parent();
    auto make = [&](int id, int x) {
        return Make(parent, "LISTBOX", WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_SORT, id, {x, 10, x + 120, 150});
    };
    auto fill = [](HWND lb) {
        for (int i = 0; i < 40; ++i) {
            // 17 and 40 share no factor, so each of host0 to host39 comes once, out of order: 0,
            // 17, 34, 11 and so on. That makes the sorting do real work.
            const std::string item = "host" + std::to_string((i * 17) % 40);
            SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
        // The indices refer to the list as it stands each time, so the second 10 removes the item
        // that moved up into that place. With the insertion, 40 - 3 + 1 = 38 items remain.
        for (int i : {3, 10, 10}) SendMessageA(lb, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
        SendMessageA(lb, LB_INSERTSTRING, 5, reinterpret_cast<LPARAM>("inserted"));
        SendMessageA(lb, LB_SETCURSEL, 20, 0);
        // Set last, because selecting an item may itself scroll the list to bring it into view.
        SendMessageA(lb, LB_SETTOPINDEX, 14, 0);
    };
    // Puts all that is compared into one string: items, then selection, top row, and the bar as
    // min-max/page@position. A failed comparison then shows at once what differs.
    auto state = [](HWND lb) {
        std::string out;
        const int n = static_cast<int>(SendMessageA(lb, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[32] = "";
            SendMessageA(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out += std::string(text) + ",";
        }
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(lb, SB_VERT, &si);
        return out + "|" + std::to_string(SendMessageA(lb, LB_GETCURSEL, 0, 0)) + "|" +
               std::to_string(SendMessageA(lb, LB_GETTOPINDEX, 0, 0)) + "|" + std::to_string(si.nMin) + "-" +
               std::to_string(si.nMax) + "/" + std::to_string(si.nPage) + "@" + std::to_string(si.nPos);
    };
    auto pixels = [](HWND lb) {
        // Paints what is still due first, so the capture does not show an older state.
        UpdateWindow(lb);
        return platform::testing::CapturePixels(lb, false);
    };

    HWND on = make(1, 10);
    fill(on);
    drive.Idle();
    // Taken before the first list is destroyed, as the second is then tested in the same place.
    const std::string shown = state(on);
    const auto expected = pixels(on);
    ASSERT_GT(expected.height, 0);

    // Something else on show first (other items, the thumb elsewhere), which
    // a list not brought up to date would go on showing.
    HWND off = make(2, 10);
    DestroyWindow(on);
    for (int i = 0; i < 60; ++i) SendMessageA(off, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("other"));
    SendMessageA(off, LB_SETTOPINDEX, 50, 0);
    drive.Idle();
    // A precondition: the second list has to look different now, or the match at the end would
    // prove nothing.
    ASSERT_NE(pixels(off).pixels, expected.pixels);

    // Drawing is off before the reset, so emptying and refilling both go unseen, and it comes back
    // on just once the list is complete.
    SendMessageA(off, WM_SETREDRAW, FALSE, 0);
    SendMessageA(off, LB_RESETCONTENT, 0, 0);
    fill(off);
    SendMessageA(off, WM_SETREDRAW, TRUE, 0);
    drive.Idle();
    EXPECT_EQ(state(off), shown);
    const auto shot = pixels(off);
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    // Counts the differing pixels instead of comparing the vectors, so a failure tells how far off
    // the picture is. The top byte is no part of the colour.
    size_t differing = 0;
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        differing += (shot.pixels[i] & 0xFFFFFF) != (expected.pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u) << "pixels unlike the list filled with drawing on";
}

TEST_F(Painting, MenuBarShowsItsItems) {
    HWND w = Top("Main");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&File");
    SetMenu(w, bar);
    drive.Idle();
    RECT wr, item;
    GetWindowRect(w, &wr);
    // The item's rectangle is in screen coordinates, which is why the loops below subtract the
    // window's corner.
    ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &item));
    platform::Surface s = platform::testing::CapturePixels(w, false);
    int menu = 0, text = 0;
    for (int y = item.top - wr.top; y < item.bottom - wr.top; ++y)
        for (int x = item.left - wr.left; x < item.right - wr.left; ++x) {
            std::uint32_t p = s.pixels[static_cast<std::size_t>(y * s.stride + x)] & 0xFFFFFF;
            // The bar's background and its text are counted apart: the item has to be painted as
            // well as labelled.
            if (p == Rgb(COLOR_MENU)) ++menu;
            if (p == Rgb(COLOR_MENUTEXT)) ++text;
        }
    EXPECT_GT(menu, 0);
    EXPECT_GT(text, 5);
}

// Each item is as wide as its label drawn in the bar's font, so no label
// runs into its neighbour's: the edge columns of every item stay clear.
TEST_F(Painting, MenuBarItemsHoldTheirLabelsInTheBarFont) {
    HWND w = Top("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 710, 210});
    HMENU bar = CreateMenu();
    // A single & marks the access key and is not drawn; && draws one ampersand. The sixth label
    // has both, so a width taken from the raw string would be wrong.
    const char* labels[] = {"&File", "&Edit", "&Disconnect", "&Script", "&View", "Fish && &Chips", "&Help"};
    for (UINT i = 0; i < 7; ++i) AppendMenuA(bar, MF_STRING, i + 1, labels[i]);
    SetMenu(w, bar);
    drive.Idle();
    RECT wr;
    GetWindowRect(w, &wr);
    platform::Surface s = platform::testing::CapturePixels(w, false);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (int i = 0; i < 7; ++i) {
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(w, bar, static_cast<UINT>(i), &item));
        RECT text{0, 0, 0, 0};
        // DT_CALCRECT measures without drawing and treats the & marks as drawing does, so this is
        // the width the label really needs.
        DrawTextA(dc, labels[i], -1, &text, DT_CALCRECT | DT_SINGLELINE);
        EXPECT_GE(item.right - item.left, text.right - text.left) << labels[i];
        if (item.right > wr.right) break;  // past the window's edge: not drawn
        // The first and the last column of the item; the right edge is exclusive, hence the - 1.
        // Text in either would touch the neighbour.
        for (int x : {static_cast<int>(item.left), static_cast<int>(item.right - 1)}) {
            int ink = 0;
            for (int y = item.top - wr.top; y < item.bottom - wr.top; ++y)
                if ((s.pixels[static_cast<std::size_t>(y * s.stride + x - wr.left)] & 0xFFFFFF) == Rgb(COLOR_MENUTEXT))
                    ++ink;
            EXPECT_EQ(ink, 0) << labels[i] << " at x " << x - item.left;
        }
    }
    // The stock font is swapped out for the DC's own one before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
}

}  // namespace

namespace {

// Needs no controls, so it builds straight on the base fixture.
class ClipboardText : public UserTest {};

TEST_F(ClipboardText, AnsiAndOemTextStandInForEachOther) {
    HWND w = Top("Clip");
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    const char text[] = "caf\xe9";  // e-acute: 0xE9 in code page 1252, 0x82 in the OEM page
    // The clipboard takes moveable global memory; the size includes the terminating zero, which
    // ends the text for readers.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(g), text, sizeof text);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
    // The OEM format counts as available although just CF_TEXT was set, because the one can be
    // made from the other on request.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
    ASSERT_TRUE(OpenClipboard(w));
    HANDLE oem = GetClipboardData(CF_OEMTEXT);
    ASSERT_TRUE(oem);
    // Copied into a string while locked, as the pointer is good just until the unlock.
    std::string got = static_cast<const char*>(GlobalLock(oem));
    GlobalUnlock(oem);
    EXPECT_EQ(got, "caf\x82");
    // The same handle comes back, so the converted text is kept and a second request does not make
    // another.
    EXPECT_EQ(GetClipboardData(CF_OEMTEXT), oem) << "converted once";
    EXPECT_EQ(GetClipboardData(CF_TEXT), g) << "the original stays as it was given";
    EmptyClipboard();
    // Emptying drops the converted text along with the original, so there is nothing left to
    // convert from.
    EXPECT_FALSE(GetClipboardData(CF_OEMTEXT));
    CloseClipboard();
    GlobalFree(g);
}

}  // namespace
