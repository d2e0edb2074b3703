// The Menu Customization dialog's commands: Default, Delete, renaming by
// label edit, inserting a separator; each checked in the tree, the current
// copy and the live menu.
#include "menucustdlg_fixture.h"

#include <tvkeymap.h>

namespace uikittest {
namespace {

// Run opens the dialog, calls the function in it and closes it with the button given last: 1032
// keeps the changes, 1034 cancels. Most tests then compare Window(), the live menu as text, in
// which ">" marks a popup, "-" a separator and "#" the command id.
class MenuCmdTest : public MenuDialogTest {
protected:
    void SetUp() override {
        MenuDialogTest::SetUp();
        Bind(FALSE);
        engine->SetShowTipDlg(1);
    }

    // The Current list's item by label path, e.g. {"Edit", "Copy"}.
    static HTREEITEM Find(CTreeCtrl& tree, std::initializer_list<const char*> labels) {
        // Each label is looked for among siblings, then the search goes down to the children. For
        // {"Edit", "Copy"} it walks the top row to "Edit" and then that popup's items to "Copy".
        // The labels are tree texts, without "&". Of two equal labels the first is taken, and a
        // missing one gives nullptr.
        HTREEITEM h = tree.GetRootItem();
        HTREEITEM found = nullptr;
        for (const char* label : labels) {
            while (h != nullptr && std::string(tree.GetItemText(h)) != label) h = tree.GetNextSiblingItem(h);
            if (h == nullptr) return nullptr;
            // The match is kept apart because h moves on to its first child, which is null for a
            // plain item.
            found = h;
            h = tree.GetChildItem(h);
        }
        return found;
    }

    // Goes through the tree's own label edit, so the dialog's checks run as they do for a user. An
    // ASSERT here leaves this helper, not the calling test.
    void Rename(CMenuCustDlg& d, HTREEITEM h, const char* text) {
        d.m_treeCurrent.SelectItem(h);
        CEdit* pEdit = d.m_treeCurrent.EditLabel(h);
        ASSERT_NE(pEdit, nullptr);
        pEdit->SetWindowText(text);
        // FALSE means that the edit is not cancelled: the new text is offered to the dialog, which
        // may still refuse it.
        d.m_treeCurrent.EndEditLabelNow(FALSE);
    }

    // Oldest first, so back() is the latest box.
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> out;
        for (const auto& b : drive.MessageBoxes()) out.push_back(b.text);
        return out;
    }
};

TEST_F(MenuCmdTest, DefaultThenCancelGivesBackTheMenu) {
    const std::string window = Window();
    std::string afterDelete, afterDefault;
    EXPECT_EQ(Run(
                  [&](CMenuCustDlg& d) {
                      d.m_treeCurrent.SelectItem(Find(d.m_treeCurrent, {"Edit", "Copy"}));
                      // 32795 deletes the selected item, and 1033 below is Default. The live menu
                      // is read after each, because both show in it at once, before the dialog is
                      // closed.
                      d.SendMessage(WM_COMMAND, 32795);
                      afterDelete = Window();
                      d.SendMessage(WM_COMMAND, 1033);
                      afterDefault = Window();
                      EXPECT_NE(Find(d.m_treeCurrent, {"Edit", "Copy"}), nullptr);
                  },
                  1034),
              IDCANCEL);
    EXPECT_EQ(afterDelete.find("&Copy"), std::string::npos);
    EXPECT_NE(afterDefault.find("&Copy"), std::string::npos);
    // Cancel has to undo the deletion as well as the Default and give back the menu as it was
    // before the dialog.
    EXPECT_EQ(Window(), window);
}

TEST_F(MenuCmdTest, DeletingSelectsANeighbourAndReleasesTheIds) {
    std::string selected;
    Run(
        [&](CMenuCustDlg& d) {
            // Paste is the last child of Edit, so deleting it selects Copy. The second delete sets
            // no selection and relies on this one.
            d.m_treeCurrent.SelectItem(Find(d.m_treeCurrent, {"Edit", "Paste"}));
            d.SendMessage(WM_COMMAND, 32795);
            selected = d.m_treeCurrent.GetItemText(d.m_treeCurrent.GetSelectedItem());
            d.SendMessage(WM_COMMAND, 32795);
            selected += "|" + std::string(d.m_treeCurrent.GetItemText(d.m_treeCurrent.GetSelectedItem()));
        },
        1032);
    // The last child leaves its previous sibling selected, an only child its popup.
    EXPECT_EQ(selected, "Copy|Edit");
    // With both children gone, Edit itself stays on the menu bar as an empty popup.
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n>&Edit\n>&Help\n  &About... #301\n");
}

TEST_F(MenuCmdTest, TheDeleteKeyRefusesANonRemovableItem) {
    const UINT ids[] = {201};
    // 201 is the command of Copy; being on this list makes the dialog refuse to delete it.
    engine->SetRemovePermissions(ids, 1);
    Run(
        [&](CMenuCustDlg& d) {
            // The key goes to the window with the focus, so the tree must have it before Delete is
            // pressed.
            d.m_treeCurrent.SetFocus();
            d.m_treeCurrent.SelectItem(Find(d.m_treeCurrent, {"Edit", "Copy"}));
            drive.Key(VK_DELETE);
        },
        1034);
    auto texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "You are not allowed to delete this item\n");
    EXPECT_NE(Window().find("&Copy"), std::string::npos);
}

TEST_F(MenuCmdTest, RenamingKeepsTheShortcutAfterATabAndTheMnemonic) {
    drive.AnswerMessageBoxesWith(IDYES);
    std::string label;
    Run(
        [&](CMenuCustDlg& d) {
            HTREEITEM h = Find(d.m_treeCurrent, {"File", "Open..."});
            // Four blanks in a label stand for the tab of the menu text. "&Load...    Ctrl+O"
            // becomes "&Load...", a tab and "Ctrl+O" in the menu, while the tree shows it without
            // the "&".
            Rename(d, h, "&Load...    Ctrl+O");
            label = d.m_treeCurrent.GetItemText(h);
            // On the menu bar the shortcut part goes.
            Rename(d, Find(d.m_treeCurrent, {"Edit"}), "E&dit    X");
        },
        1032);
    EXPECT_EQ(label, "Load...    Ctrl+O");
    EXPECT_NE(Window().find("  &Load...\tCtrl+O #101\n"), std::string::npos);
    // "E&dit    X" loses the part behind the four blanks, since an item on the menu bar has no
    // shortcut.
    EXPECT_NE(Window().find(">E&dit\n"), std::string::npos);
}

TEST_F(MenuCmdTest, NamesThatCannotBeStoredAreRefused) {
    drive.AnswerMessageBoxesWith(IDYES);
    const std::string window = Window();
    std::vector<std::string> labels;
    Run(
        [&](CMenuCustDlg& d) {
            // A leading blank, a quote followed by a blank, and no name at all: three different
            // reasons for a refusal.
            for (const char* bad : {" Load", "Say \" hi", ""}) {
                // The item can be found under its old label each time because the refusal before
                // it left the text alone.
                HTREEITEM h = Find(d.m_treeCurrent, {"File", "Open..."});
                Rename(d, h, bad);
                labels.push_back(std::string(d.m_treeCurrent.GetItemText(h)));
            }
        },
        1032);
    EXPECT_EQ(labels, (std::vector<std::string>{"Open...", "Open...", "Open..."}));
    auto texts = BoxTexts();
    // At least one box per refused name. The last belongs to the empty name, the one before it to
    // the quote.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "You must enter a menu item name");
    EXPECT_NE(texts[texts.size() - 2].find("may not begin with a blank"), std::string::npos);
    EXPECT_EQ(Window(), window);
}

TEST_F(MenuCmdTest, ASeparatorGoesIntoAPopupButNeverOnTheMenuBar) {
    Run(
        [&](CMenuCustDlg& d) {
            // After a right click on Copy: the insertion point follows it.
            d.m_hInsertParent = Find(d.m_treeCurrent, {"Edit"});
            // The insertion point is a parent and the item to insert behind. It is set by hand
            // here, the way the right click would leave it, and 32793 then inserts the separator.
            d.m_hInsertAfter = Find(d.m_treeCurrent, {"Edit", "Copy"});
            d.SendMessage(WM_COMMAND, 32793);
            // A null parent means the menu bar. Nothing is selected either, so the second command
            // has just this place to go by and must insert nothing.
            d.m_hInsertParent = nullptr;
            d.m_hInsertAfter = Find(d.m_treeCurrent, {"Edit"});
            d.m_treeCurrent.SelectItem(nullptr);
            d.SendMessage(WM_COMMAND, 32793);
        },
        1032);
    // Compared with the starting menu there is one new line, the separator between Copy and Paste.
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n"
                        ">&Edit\n  &Copy #201\n  -\n  &Paste #202\n>&Help\n  &About... #301\n");
}

TEST_F(MenuCmdTest, ANewPopupIsNamedOnAndHoldsTheChosenCommand) {
    std::vector<std::string> names;
    // Queues the reply to the popup dialog and must be called before each command, which does not
    // return while its dialog is open. "ok" is captured by value because the callback runs after
    // this function has returned.
    auto answer = [&](bool ok) {
        drive.Later(20, [&, ok] {
            HWND h = ::FindWindowA(nullptr, "Insert Popup Menu");
            if (h == nullptr) return;
            char sz[100] = {};
            ::GetDlgItemTextA(h, 1094, sz, sizeof sz);
            // The proposed name is noted before it is overwritten, for the cancelled dialog too.
            names.push_back(sz);
            if (!ok) {
                ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            ::SetDlgItemTextA(h, 1094, "&Tools");
            ::SendDlgItemMessageA(h, 1082, CB_SETCURSEL, 2, 0);  // &Copy
            ::PostMessageA(h, WM_COMMAND, IDOK, 0);
        });
    };
    Run(
        [&](CMenuCustDlg& d) {
            // After a right click on Edit's own item: the popup goes at its end.
            d.m_hInsertParent = Find(d.m_treeCurrent, {"Edit"});
            // TVI_LAST with Edit as parent puts the new popup behind Paste.
            d.m_hInsertAfter = TVI_LAST;
            answer(false);
            d.SendMessage(WM_COMMAND, 32794);
            answer(true);
            d.SendMessage(WM_COMMAND, 32794);
            // The chosen command is already there as the popup's first item, so the popup is not
            // empty.
            EXPECT_NE(Find(d.m_treeCurrent, {"Edit", "Tools", "Copy"}), nullptr);
        },
        1032);
    // The cancelled dialog uses up a number as well: the second one offers "New popup2" although
    // no "New popup1" was inserted.
    EXPECT_EQ(names, (std::vector<std::string>{"New popup1", "New popup2"}));
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n"
                        ">&Edit\n  &Copy #201\n  &Paste #202\n  >&Tools\n    &Copy #201\n>&Help\n  &About... #301\n");
    // The popup's copy got uids of its own.
    std::string current = Current();
    EXPECT_NE(current.find("_&Tools"), std::string::npos) << current;
}

TEST_F(MenuCmdTest, ANewItemIsAnActionOrAMacroAtTheInsertionPoint) {
    // A local record whose address goes to the engine. It must be withdrawn with
    // SetMacroQry(nullptr, 0, 0) before the test returns.
    KMMAP map{};
    engine->SetMacroQry(reinterpret_cast<QRYMAP_PRM*>(&map), 8, 123);
    // The function that fills in the dialog is captured by value, since the callback runs later,
    // inside the command. OK is posted after the fields are set.
    auto answer = [&](std::function<void(HWND)> fill) {
        drive.Later(20, [fill] {
            HWND h = ::FindWindowA(nullptr, "Insert New Menu Item");
            if (h == nullptr) return;
            fill(h);
            ::PostMessageA(h, WM_COMMAND, IDOK, 0);
        });
    };
    Run(
        [&](CMenuCustDlg& d) {
            // After Copy: Save As (with its shortcut), then a macro.
            d.m_hInsertParent = Find(d.m_treeCurrent, {"Edit"});
            d.m_hInsertAfter = Find(d.m_treeCurrent, {"Edit", "Copy"});
            // Entry 1 of the action list is 102, "Save &As...", which brings its shortcut along to
            // the new place.
            answer([](HWND h) { ::SendDlgItemMessageA(h, 1082, CB_SETCURSEL, 1, 0); });
            d.SendMessage(WM_COMMAND, 32809);
            d.m_hInsertParent = Find(d.m_treeCurrent, {"Help"});
            d.m_hInsertAfter = TVI_LAST;
            // The macro button 1079 comes first, as the name and macro fields are disabled until
            // that kind is chosen.
            answer([](HWND h) {
                ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(1079, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(h, 1079)));
                ::SetDlgItemTextA(h, 1043, "&Greet");
                ::SetDlgItemTextA(h, 1046, "hello<CR>");
            });
            d.SendMessage(WM_COMMAND, 32809);
        },
        1032);
    // The macro went behind About, so it is at position 1 of the third menu. The id is read from
    // the live menu because the test fixes its range, not its value.
    UINT macro = ::GetMenuItemID(::GetSubMenu(::GetMenu(frame.m_hWnd), 2), 1);
    EXPECT_GE(macro, 10100u);
    EXPECT_LE(macro, 11099u);
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n"
                        ">&Edit\n  &Copy #201\n  Save &As...\tCtrl+S #102\n  &Paste #202\n"
                        ">&Help\n  &About... #301\n  &Greet #" + std::to_string(macro) + "\n");
    CString text;
    // The text is looked up under the id found in the menu, which proves that the engine tied the
    // macro to the very item that was inserted.
    ASSERT_TRUE(engine->GetMacroString(macro, text));
    EXPECT_EQ(std::string(text), "hello<CR>");
    engine->SetMacroQry(nullptr, 0, 0);
}

TEST_F(MenuCmdTest, PropertiesRenameAnItemKeepingItsShortcut) {
    // Runs check before it enters the new caption, so check sees the values the dialog opened
    // with. It has to be queued before the command that opens the dialog.
    auto answer = [&](const char* caption, std::function<void(HWND)> check) {
        drive.Later(20, [caption, check] {
            HWND h = ::FindWindowA(nullptr, "Edit Properties");
            if (h == nullptr) return;
            check(h);
            ::SetDlgItemTextA(h, 1025, caption);
            ::PostMessageA(h, WM_COMMAND, IDOK, 0);
        });
    };
    std::string shown, label, tip;
    // Both start with the value the test does not expect, so a dialog that never appears fails the
    // checks below instead of passing them.
    bool popupButtons = true, popupCaption = false;
    std::string listText;
    Run(
        [&](CMenuCustDlg& d) {
            // The tree label holds the shortcut behind four blanks, and Find needs the complete
            // text.
            d.m_treeCurrent.SelectItem(Find(d.m_treeCurrent, {"File", "Save As...    Ctrl+S"}));
            answer("&Keep As...", [&](HWND h) {
                char sz[100] = {};
                ::GetDlgItemTextA(h, 1025, sz, sizeof sz);
                shown = sz;
                ::GetDlgItemTextA(h, 1037, sz, sizeof sz);
                label = sz;
                ::GetDlgItemTextA(h, 1038, sz, sizeof sz);
                tip = sz;
            });
            d.SendMessage(WM_COMMAND, 10007);
            // Read while the dialog is open: the label has to follow the new caption at once.
            listText = std::string(d.m_treeCurrent.GetItemText(d.m_treeCurrent.GetSelectedItem()));
            // A popup: only its caption.
            d.m_treeCurrent.SelectItem(Find(d.m_treeCurrent, {"Edit"}));
            // For a popup the button label field must be off while the caption can be edited.
            answer("&Change", [&](HWND h) {
                popupButtons = ::IsWindowEnabled(::GetDlgItem(h, 1037)) != FALSE;
                popupCaption = ::IsWindowEnabled(::GetDlgItem(h, 1025)) != FALSE;
            });
            d.SendMessage(WM_COMMAND, 10007);
            // An emptied caption changes nothing, nor does one the profile
            // could not read back.
            d.m_treeCurrent.SelectItem(Find(d.m_treeCurrent, {"Help", "About..."}));
            // Neither the empty caption nor the one with a leading blank may change About. The box
            // checked below belongs to the second.
            answer("", [](HWND) {});
            d.SendMessage(WM_COMMAND, 10007);
            answer(" About", [](HWND) {});
            d.SendMessage(WM_COMMAND, 10007);
            EXPECT_EQ(BoxTexts().back(),
                      "A menu item name may not begin with a blank or hold a quote followed by a blank.");
        },
        1032);
    // The caption field shows the name with its "&" but without the shortcut; the button label in
    // 1037 has lost the "&" too.
    EXPECT_EQ(shown, "Save &As...");
    EXPECT_EQ(label, "Save As...");
    EXPECT_EQ(tip, "");
    // The new caption was entered without a shortcut, yet Ctrl+S is still there, in the tree
    // behind blanks and in the menu behind a tab.
    EXPECT_EQ(listText, "Keep As...    Ctrl+S");
    EXPECT_FALSE(popupButtons);
    EXPECT_TRUE(popupCaption);
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  &Keep As...\tCtrl+S #102\n"
                        ">&Change\n  &Copy #201\n  &Paste #202\n>&Help\n  &About... #301\n");
    // The current copy keeps each item's uid.
    EXPECT_NE(Current().find("_&Keep As...\tCtrl+S #102"), std::string::npos) << Current();
}

}  // namespace
}  // namespace uikittest

namespace uikittest {
namespace {

TEST_F(MenuCmdTest, EnterEndsALabelEditAndEscapeCancelsIt) {
    drive.AnswerMessageBoxesWith(IDYES);
    bool openAfterEnter = false, openAfterEscape = false;
    std::string afterEscape;
    Run(
        [&](CMenuCustDlg& d) {
            HTREEITEM h = Find(d.m_treeCurrent, {"Edit", "Copy"});
            // The keys below go to the window with the focus; opening the label edit then moves it
            // to the edit field.
            d.m_treeCurrent.SetFocus();
            d.m_treeCurrent.SelectItem(h);
            CEdit* pEdit = d.m_treeCurrent.EditLabel(h);
            ASSERT_NE(pEdit, nullptr);
            pEdit->SetWindowText("C&lone");
            drive.Key(VK_RETURN);
            // Enter must end the label edit and no more. If it also worked as the dialog's default
            // button, the window would be gone by now.
            openAfterEnter = ::IsWindow(d.m_hWnd) && d.m_treeCurrent.GetEditControl() == nullptr;
            pEdit = d.m_treeCurrent.EditLabel(h);
            ASSERT_NE(pEdit, nullptr);
            pEdit->SetWindowText("Gone");
            // Escape likewise ends the edit and must not cancel the dialog.
            drive.Key(VK_ESCAPE);
            openAfterEscape = ::IsWindow(d.m_hWnd) && d.m_treeCurrent.GetEditControl() == nullptr;
            afterEscape = d.m_treeCurrent.GetItemText(h);
        },
        1032);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(openAfterEscape);
    // The text from Enter stays and "Gone" is dropped, so Escape goes back to the last accepted
    // name and not to "Copy".
    EXPECT_EQ(afterEscape, "Clone");
    // Closing with 1032 carries the accepted name into the live menu, with its "&" and still as
    // command 201.
    EXPECT_NE(Window().find("  C&lone #201\n"), std::string::npos);
}

}  // namespace
}  // namespace uikittest
