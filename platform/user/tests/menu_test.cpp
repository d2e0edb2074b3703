// Menus built from resources and changed by position and by command; the
// menu bar driven by keyboard and mouse; popup menus; accelerators.
#include "dialogs_ids.h"
#include "msglog.h"

#include <platform/kernel.h>

#include <string>

using namespace usertest;

namespace {

// The menu tests share one pattern: queue the input with drive.Later, then open the menu with a
// call that returns only once the menu has closed, because an open menu runs a message loop of its
// own. Input has to be queued before that call, since no later line of the test runs while the
// menu is open.
class Menus : public UserTest {
protected:
    // The count GetMenuStringA returns leaves out the terminator and is 0 when there is nothing to
    // copy, so a missing item and an empty text both give "". Text beyond 63 characters is cut.
    // The max keeps a negative count from becoming a huge size.
    static std::string Text(HMENU m, UINT item, UINT flags) {
        char buf[64];
        int n = GetMenuStringA(m, item, buf, sizeof buf, flags);
        return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
    }
    // What the window got, in order, of the menu messages.
    static std::vector<Logged> MenuLog(HWND w) {
        // These are copies, so a result stays valid after the test calls Log().clear() for its
        // next step.
        std::vector<Logged> out;
        for (auto& l : Log())
            if (l.hwnd == w && (l.msg == WM_INITMENU || l.msg == WM_INITMENUPOPUP || l.msg == WM_COMMAND ||
                                l.msg == WM_ENTERMENULOOP || l.msg == WM_EXITMENULOOP))
                out.push_back(l);
        return out;
    }
    // Sends the down and the up half together, so no key stays held for the next step. It is
    // called from drive.Later actions, which run while the menu's loop is waiting.
    static void Press(UINT vk) {
        platform::user::InjectKey(vk, true);
        platform::user::InjectKey(vk, false);
    }
};

TEST_F(Menus, ResourceMenuReadAndChangedByPositionAndByCommand) {
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_MAIN));
    ASSERT_TRUE(bar);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1)) << "popups have no id";
    EXPECT_EQ(GetMenuItemID(bar, 2), static_cast<UINT>(IDM_HELP));
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), "&File");
    EXPECT_EQ(Text(bar, IDM_OPEN, MF_BYCOMMAND), "&Open...\tCtrl+O") << "by command searches the popups";
    // Comparing the whole value, not one masked bit, also shows that no other state flag is set.
    EXPECT_EQ(GetMenuState(bar, IDM_SAVE, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // For a popup the flags sit in the low byte and the item count in the next one. File has 4
    // items, so the value is MF_POPUP (0x10) plus 0x400, which is 0x410.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (4 << 8)));
    EXPECT_EQ(GetMenuState(bar, IDM_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

    // ModifyMenuA replaces the item's flags, id and text together, so the id is passed again to
    // keep the item reachable by command.
    EXPECT_TRUE(ModifyMenuA(bar, 2, MF_BYPOSITION | MF_STRING, IDM_HELP, "&About"));
    EXPECT_EQ(Text(bar, IDM_HELP, MF_BYCOMMAND), "&About");
    EXPECT_TRUE(ModifyMenuA(bar, IDM_OPEN, MF_BYCOMMAND | MF_STRING, IDM_OPEN, "&Open file"));
    EXPECT_EQ(Text(file, 0, MF_BYPOSITION), "&Open file");
    // File was Open, Save, separator, Exit. The new item takes Exit's position 3 and pushes Exit
    // to 4, which the next two checks confirm.
    EXPECT_TRUE(InsertMenuA(bar, IDM_EXIT, MF_BYCOMMAND | MF_STRING, IDM_COPY, "&Print"));
    EXPECT_EQ(GetMenuItemCount(file), 5) << "inserted before Exit, inside the popup";
    EXPECT_EQ(GetMenuItemID(file, 3), static_cast<UINT>(IDM_COPY));
    // EnableMenuItem and CheckMenuItem return the state from before the change, so the expected
    // value is the old one. The new state has to be read separately, and an id that no item has,
    // such as 4242, gives -1.
    EXPECT_EQ(EnableMenuItem(bar, IDM_SAVE, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, IDM_SAVE, MF_BYCOMMAND), 0u);
    EXPECT_EQ(CheckMenuItem(bar, IDM_TOOLBAR, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 4242, MF_BYCOMMAND), static_cast<DWORD>(-1));
    EXPECT_TRUE(DeleteMenu(bar, IDM_SAVE, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(bar, IDM_SAVE, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The handle is fetched first, because once the item is removed the bar no longer leads to
    // this popup.
    HMENU view = GetSubMenu(bar, 1);
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(view)) << "RemoveMenu keeps the popup";
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    // A popup detached by RemoveMenu belongs to no menu and would have to be destroyed by hand.
    // Appending it again hands it back to the bar, so the DestroyMenu at the end takes it too.
    EXPECT_TRUE(AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(view), "&View"));
    HMENU zoom = GetSubMenu(view, 1);
    EXPECT_TRUE(DeleteMenu(view, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(zoom)) << "DeleteMenu destroys the popup";

    MENUITEMINFOA mii{};
    mii.cbSize = sizeof mii;
    // fMask names the fields that count; a field that is filled in without its bit is ignored.
    mii.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
    mii.dwTypeData = const_cast<LPSTR>("&Recent");
    mii.wID = 555;
    mii.fState = MFS_DEFAULT;
    mii.dwItemData = 99;
    // TRUE makes the 0 a position. File is now Recent, Open, separator, Copy, Exit, and the
    // position checks below count on that order.
    EXPECT_TRUE(InsertMenuItemA(file, 0, TRUE, &mii));
    MENUITEMINFOA got{};
    char buf[32];
    got.cbSize = sizeof got;
    got.fMask = MIIM_STRING | MIIM_ID | MIIM_DATA | MIIM_FTYPE;
    got.dwTypeData = buf;
    // cch goes in as the size of the buffer and comes back as the length of the text without its
    // terminator, 7 for "&Recent".
    got.cch = sizeof buf;
    ASSERT_TRUE(GetMenuItemInfoA(file, 555, FALSE, &got));
    EXPECT_STREQ(buf, "&Recent");
    EXPECT_EQ(got.cch, 7u);
    EXPECT_EQ(got.dwItemData, 99u);
    // The second argument chooses what comes back: FALSE gives the id, TRUE the position.
    // MFS_DEFAULT in the inserted item made 555 the default, and the next call moves that to
    // position 1, since a menu has one default item.
    EXPECT_EQ(GetMenuDefaultItem(file, FALSE, 0), 555u);
    EXPECT_TRUE(SetMenuDefaultItem(file, 1, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(file, TRUE, 0), 1u);
    // Positions 0 to 2 form the group and position 1 is the one chosen. It gets both the check and
    // the radio type, and the others in the group lose their check.
    EXPECT_TRUE(CheckMenuRadioItem(file, 0, 2, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & (MF_CHECKED | MFT_RADIOCHECK), static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));
    // Destroying the bar also destroys the popups attached to it, so file is dead as well. The
    // second call gets a handle that is no longer valid and must report that through GetLastError.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(Menus, ExtendedTemplate) {
    HMENU m = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_EX));
    ASSERT_TRUE(m);
    HMENU edit = GetSubMenu(m, 0);
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetMenuItemCount(edit), 3);
    // The mask tests this one flag, so other bits the template sets on the item do not matter.
    EXPECT_EQ(GetMenuState(edit, IDM_PASTE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(edit, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    DestroyMenu(m);
}

TEST_F(Menus, KeyboardOpensAPopupAfterInitMenuPopupAndChoosesACommand) {
    HWND w = Top("Main");
    // Measured before the menu is set, so the difference in client height is the row the bar
    // takes.
    RECT without;
    GetClientRect(w, &without);
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_MAIN));
    ASSERT_TRUE(SetMenu(w, bar));
    EXPECT_EQ(GetMenu(w), bar);
    RECT withMenu;
    GetClientRect(w, &withMenu);
    EXPECT_EQ(without.bottom - withMenu.bottom, GetSystemMetrics(SM_CYMENU)) << "the bar takes its row";
    HWND child = Child(w, 3);
    EXPECT_FALSE(SetMenu(child, bar)) << "children have ids, not menus";
    drive.Idle();
    Log().clear();
    // Alt+F opens File with Open selected. Down stops on Save even though it is grayed, Up goes
    // back, and Enter chooses Open, which is why log[4] carries IDM_OPEN.
    drive.Later(10, [] { Press(VK_DOWN); });  // Open... -> the grayed Save
    drive.Later(20, [] { Press(VK_UP); });
    drive.Later(30, [] { Press(VK_RETURN); });
    drive.KeyWith(VK_MENU, 'F');
    auto log = MenuLog(w);
    // Stops the test here if the log is short, because the indexes below would read past its end.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_ENTERMENULOOP));
    EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_INITMENU));
    EXPECT_EQ(log[1].wParam, reinterpret_cast<WPARAM>(bar));
    EXPECT_EQ(log[2].msg, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(log[2].wParam, reinterpret_cast<WPARAM>(GetSubMenu(bar, 0)));
    // The low word is the popup's position in its parent and the high word marks the system menu.
    // File is at position 0, so the whole value is 0.
    EXPECT_EQ(log[2].lParam, 0);
    // The loop is left before the command arrives, so a handler for WM_COMMAND may open a dialog
    // or another menu.
    EXPECT_EQ(log[3].msg, static_cast<UINT>(WM_EXITMENULOOP));
    EXPECT_EQ(log[4].msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(log[4].wParam, static_cast<WPARAM>(IDM_OPEN));
    EXPECT_EQ(log[4].lParam, 0);

    // Alt alone and the arrows: right to View, down into it, right into
    // Zoom, Enter on "In".
    Log().clear();
    drive.Later(10, [] { Press(VK_RIGHT); });
    // The first Down opens View on its first item and the second moves to Zoom at position 1.
    // Right then opens Zoom with "In" selected.
    drive.Later(20, [] { Press(VK_DOWN); });
    drive.Later(30, [] { Press(VK_DOWN); });
    drive.Later(40, [] { Press(VK_RIGHT); });
    drive.Later(50, [] { Press(VK_RETURN); });
    drive.Key(VK_MENU);
    log = MenuLog(w);
    // The whole sequence is compared as pairs, so an extra, missing or misplaced menu message
    // fails, not just a wrong one.
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (auto& l : log) seen.emplace_back(l.msg, l.wParam);
    HMENU view = GetSubMenu(bar, 1);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{
                        {WM_ENTERMENULOOP, 0},
                        {WM_INITMENU, reinterpret_cast<WPARAM>(bar)},
                        {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view)},
                        {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(view, 1))},
                        {WM_EXITMENULOOP, 0},
                        {WM_COMMAND, IDM_ZOOMIN},
                    }));

    // Escape twice leaves without a command; a grayed item gives none either.
    Log().clear();
    // The first Escape closes the popup and goes back to the bar; the second leaves the bar and
    // ends the loop.
    drive.Later(10, [] { Press(VK_ESCAPE); });
    drive.Later(20, [] { Press(VK_ESCAPE); });
    drive.KeyWith(VK_MENU, 'F');
    for (auto& l : MenuLog(w)) EXPECT_NE(l.msg, static_cast<UINT>(WM_COMMAND));
    Log().clear();
    drive.Later(10, [] { Press(VK_DOWN); });
    drive.Later(20, [] { Press(VK_RETURN); });
    drive.KeyWith(VK_MENU, 'F');
    for (auto& l : MenuLog(w)) EXPECT_NE(l.msg, static_cast<UINT>(WM_COMMAND)) << "Save is grayed";
}

TEST_F(Menus, MouseOnTheBarAndMnemonicsInThePopup) {
    HWND w = Top("Main");
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_MAIN));
    SetMenu(w, bar);
    drive.Idle();
    RECT r;
    // The rectangle is in screen coordinates, which is what ClickScreen needs.
    ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &r));
    Log().clear();
    drive.Later(10, [] {
        platform::user::InjectKey('T', true);
        platform::user::InjectKey('T', false);
    });
    bool hilited = false;
    // The delay decides the order, not the order of the calls: this looks at 5 ms while View is
    // open, and T chooses the toolbar item at 10 ms and closes it. Looking after ClickScreen
    // returns would be too late.
    drive.Later(5, [&] { hilited = (GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE) != 0; });
    drive.ClickScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_TRUE(hilited) << "the open bar item shows highlighted";
    EXPECT_FALSE(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE);
    auto log = MenuLog(w);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_INITMENU));
    EXPECT_EQ(log[2].msg, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(log[2].wParam, reinterpret_cast<WPARAM>(GetSubMenu(bar, 1)));
    EXPECT_EQ(log.back().msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(log.back().wParam, static_cast<WPARAM>(IDM_TOOLBAR));
    // A command item on the bar itself is chosen by the click.
    ASSERT_TRUE(GetMenuItemRect(w, bar, 2, &r));
    Log().clear();
    drive.ClickScreen({r.left + 2, r.top + 2});
    log = MenuLog(w);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().wParam, static_cast<WPARAM>(IDM_HELP));
}

// Clicks on one bar item in quick succession open and close its menu in
// turn, also when a click comes soon after the menu closed: the second press
// of a quick pair arrives as a double click, in the menu and on the bar.
TEST_F(Menus, QuickClicksOnABarItemOpenAndCloseItInTurn) {
    HWND w = Top("Main");
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_MAIN));
    SetMenu(w, bar);
    drive.Idle();
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &r));
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    std::string seen;
    // A popup counts as open only when its window exists and is visible, so a hidden one gives
    // '0'.
    const auto look = [&] {
        HWND popup = FindWindowA("#32768", nullptr);
        seen += popup && IsWindowVisible(popup) ? '1' : '0';
    };
    const auto click = [at] {
        platform::user::InjectMouseMove(at);
        platform::user::InjectMouseButton(0, true, at);
        platform::user::InjectMouseButton(0, false, at);
    };
    // Every 100 ms a click, half way between a look; the first click opens.
    drive.Later(50, look);
    // The click at 0 opens the menu and the look at 50 gives '1'. The click at 100 closes it and
    // the look at 150 gives '0'. This goes on to the click at 500 and the look at 550: six clicks,
    // "101010", and three menu loops.
    for (DWORD t = 100; t <= 500; t += 100) {
        drive.Later(t, click);
        drive.Later(t + 50, look);
    }
    drive.Later(580, [] { EndMenu(); });  // a menu left open ends here
    drive.ClickScreen(at);
    // ClickScreen is back as soon as the first menu closes, with later clicks and looks still
    // queued. 600 ms is enough to reach the last action at 580.
    drive.Advance(600);
    EXPECT_EQ(seen, "101010");
    int loops = 0;
    for (auto& l : Log())
        if (l.hwnd == w && l.msg == WM_ENTERMENULOOP) ++loops;
    EXPECT_EQ(loops, 3);
}

TEST_F(Menus, TrackPopupMenuReturnsTheCommand) {
    HWND w = Top("Main");
    HMENU pop = CreatePopupMenu();
    AppendMenuA(pop, MF_STRING, 11, "&One");
    AppendMenuA(pop, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(pop, MF_STRING, 12, "&Two");
    drive.Idle();
    Log().clear();
    // A popup opened this way starts with nothing selected. The first Down selects One and the
    // second passes the separator to Two, whose id is 12.
    drive.Later(10, [] { Press(VK_DOWN); });
    drive.Later(20, [] { Press(VK_DOWN); });
    int textPixels = 0, highlightPixels = 0;
    HWND shown = nullptr;
    // 25 ms falls after both Downs and before Enter at 30, so the popup is on screen with Two
    // selected.
    drive.Later(25, [&] {
        shown = FindWindowA("#32768", nullptr);
        if (!shown || !IsWindowVisible(shown)) return;
        // Paints at once, so the capture does not depend on a WM_PAINT still waiting.
        UpdateWindow(shown);
        platform::Surface px = platform::testing::CapturePixels(shown);
        // GetSysColor has red in the low byte, while the captured pixels have it in the third. Red
        // and blue are swapped: 0x112233 becomes 0x332211.
        auto rgb = [](int c) {
            DWORD v = GetSysColor(c);
            return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        };
        for (std::uint32_t p : px.pixels) {
            if ((p & 0xFFFFFF) == rgb(COLOR_MENUTEXT)) ++textPixels;
            if ((p & 0xFFFFFF) == rgb(COLOR_HIGHLIGHT)) ++highlightPixels;
        }
    });
    drive.Later(30, [] { Press(VK_RETURN); });
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 12) << "the separator is skipped";
    ASSERT_TRUE(shown) << "the popup shows in a window of its own";
    EXPECT_FALSE(IsWindow(shown)) << "and goes when the menu closes";
    EXPECT_GT(textPixels, 5);
    EXPECT_GT(highlightPixels, 50) << "the selected item";
    EXPECT_EQ(GetActiveWindow(), w) << "the popup never took the activation";
    auto log = MenuLog(w);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2].msg, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(log[2].wParam, reinterpret_cast<WPARAM>(pop));
    // With TPM_RETURNCMD the id comes back as the return value and the window gets no WM_COMMAND.
    for (auto& l : log) EXPECT_NE(l.msg, static_cast<UINT>(WM_COMMAND));
    drive.Later(10, [] { Press('O'); });
    EXPECT_TRUE(TrackPopupMenu(pop, 0, 100, 100, 0, w, nullptr));
    // The log is cleared after the menu has closed, so a command found after Idle was still in the
    // queue at that point. One sent directly would have been wiped here.
    Log().clear();
    drive.Idle();
    ASSERT_FALSE(MenuLog(w).empty());
    EXPECT_EQ(MenuLog(w).back().wParam, 11u) << "the command is posted";
    DestroyMenu(pop);
}

TEST_F(Menus, EndMenuClosesTheOpenMenu) {
    HWND w = Top("Main");
    HMENU pop = CreatePopupMenu();
    AppendMenuA(pop, MF_STRING, 11, "&One");
    EXPECT_FALSE(EndMenu()) << "no menu is open";
    // This runs inside the menu's loop and is what lets TrackPopupMenu return. No item was chosen,
    // so the result is 0.
    drive.Later(10, [] { EXPECT_TRUE(EndMenu()); });
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
    DestroyMenu(pop);
}

TEST_F(Menus, SystemMenuAndDestroyingTheWindowDestroysItsMenu) {
    HWND w = Top("Main");
    HMENU sys = GetSystemMenu(w, FALSE);
    ASSERT_TRUE(sys);
    // With FALSE the window keeps one system menu of its own, so asking again gives the same
    // handle.
    EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
    EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&Go");
    SetMenu(w, bar);
    // Nothing else destroys bar here: a menu set on a window goes with it. The popups in the tests
    // above are attached to no window and need DestroyMenu.
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(sys));
}

TEST_F(Menus, AcceleratorsTurnKeysIntoCommands) {
    HWND w = Top("Main");
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_MAIN));
    // The accelerator code looks the command up in the window's menu, so without this bar the
    // grayed Save could not stop Ctrl+S.
    SetMenu(w, bar);
    HACCEL acc = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDA_MAIN));
    ASSERT_TRUE(acc);
    // With no buffer the call only reports how many entries the table has.
    EXPECT_EQ(CopyAcceleratorTableA(acc, nullptr, 0), 5);
    SetFocus(w);
    drive.SetPreTranslate([&](MSG& m) { return TranslateAcceleratorA(w, acc, &m) != 0; });
    drive.Idle();
    // Returns the commands since the last call and clears the log, so each check sees only the key
    // pressed just before it.
    auto commands = [&] {
        std::vector<WPARAM> out;
        for (auto& l : Log())
            if (l.hwnd == w && l.msg == WM_COMMAND) out.push_back(l.wParam);
        Log().clear();
        return out;
    };
    Log().clear();
    drive.KeyWith(VK_CONTROL, 'O');
    // The high word 1 marks a command from an accelerator; the same command chosen in a menu has 0
    // there.
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_OPEN, 1)}));
    drive.KeyWith(VK_CONTROL, 'S');
    EXPECT_TRUE(commands().empty()) << "Save is grayed in the menu";
    drive.KeyWith(VK_CONTROL, 'Q');
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_EXIT, 1)}));
    drive.Key(VK_F1);
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_HELP, 1)}));
    drive.KeyWith(VK_MENU, 'Z');
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_ZOOMIN, 1)}));
    // The entry for O asks for Ctrl, and a key matches only with exactly the modifiers its entry
    // names.
    drive.Key('O');
    EXPECT_TRUE(commands().empty());
    ACCEL mine[] = {{FVIRTKEY | FSHIFT, VK_F2, 77}};
    HACCEL made = CreateAcceleratorTableA(mine, 1);
    drive.SetPreTranslate([&](MSG& m) { return TranslateAcceleratorA(w, made, &m) != 0; });
    drive.KeyWith(VK_SHIFT, VK_F2);
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(77, 1)}));
    // The lambda refers to locals of this test and to the table, so it is taken out before the
    // table is destroyed and the locals end.
    drive.SetPreTranslate(nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(made));
    EXPECT_FALSE(DestroyAcceleratorTable(made));
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
}

}  // namespace
