// The Menu Customization dialog run through ShowCustDialog: both trees as
// the user sees them, the working copy, OK and Cancel, the tip timer.
#include "menucustdlg_fixture.h"

#include <uikit/docktoolbar.h>
#include <uikit/zephlo.h>

namespace uikittest {
namespace {

// Kinds of library dialog requested so far, in order. It is a global because the hook is handed
// over as a bare function that captures nothing; SetUp empties it, so each test counts from zero.
std::vector<UINT> g_dialogsRun;

// Takes the place of the library's own dialogs. It notes which one was asked for and answers IDOK
// at once, so no nested modal window waits for input during a test.
int RecordDialog(UINT nWhich, CWnd*, uikit::ButtonProperties*) {
    g_dialogsRun.push_back(nWhich);
    return IDOK;
}

// The labels of a tree, one per line, indented by depth.
std::string Labels(CTreeCtrl& tree, HTREEITEM hParent = nullptr, int depth = 0) {
    std::string out;
    // A null parent means the top level, so the outer call starts at the root item and the
    // recursive calls at a first child. Items inside collapsed branches are listed too, since the
    // walk follows handles and not what is on screen.
    for (HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::string(tree.GetItemText(h)) + "\n";
        out += Labels(tree, h, depth + 1);
    }
    return out;
}

// Adds the dialog recorder to the shared dialog fixture. The hook goes in after the base set-up
// and comes out before the base tear-down, so it does not outlast the test.
class MenuCustDlgTest : public MenuDialogTest {
protected:
    void SetUp() override {
        MenuDialogTest::SetUp();
        g_dialogsRun.clear();
        uikit::SetLibraryDialogForTest(RecordDialog);
    }
    void TearDown() override {
        uikit::SetLibraryDialogForTest(nullptr);
        MenuDialogTest::TearDown();
    }

};

// Compares the two lists and a few node details while the dialog is up, then checks after Cancel
// that nothing temporary is left. Values are copied out of the dialog because they are compared
// once it has closed.
TEST_F(MenuCustDlgTest, TreesShowBothMenusAsLabels) {
    Bind(FALSE);
    // The argument 1 keeps the tips dialog shut and 0 lets it open, as the tips test below shows.
    // The other tests pass 1 so that it cannot get in their way.
    engine->SetShowTipDlg(1);
    std::string def, cur;
    // The start values differ on purpose: if the callback never ran, image would be -2 and
    // nImgLinks -1, and the comparison at the end would fail instead of passing by accident.
    int nImgLinks = -1, nImgSep = -1, image = -2;
    std::string tmp;
    int r = Run(
        [&](CMenuCustDlg& d) {
            def = Labels(d.m_treeDefault);
            cur = Labels(d.m_treeCurrent);
            nImgLinks = d.m_nImgLinks;
            nImgSep = d.m_nImgSeparator;
            // Two steps from File, past Edit, reach Zephlo!, the third top-level item of the
            // Default list.
            HTREEITEM hLinks = d.m_treeDefault.GetNextSiblingItem(
                d.m_treeDefault.GetNextSiblingItem(d.m_treeDefault.GetRootItem()));
            // NodeOf takes the list's control id with the item: 1022 goes with the Default list,
            // 1021 with the Current one.
            image = d.NodeOf(1022, hLinks)->image;
            tmp = d.m_szTmpFile;
            // The temporary file must exist while the dialog is open; the same path is checked
            // again after it closes, when the file must be gone.
            EXPECT_NE(::GetFileAttributesA(d.m_szTmpFile), INVALID_FILE_ATTRIBUTES);
            // The second child of File: Open... comes first, then the separator.
            HTREEITEM hSep = d.m_treeCurrent.GetNextSiblingItem(d.m_treeCurrent.GetChildItem(d.m_treeCurrent.GetRootItem()));
            EXPECT_EQ(d.NodeOf(1021, hSep)->image, nImgSep);
            EXPECT_EQ(d.NodeOf(1021, d.m_treeCurrent.GetRootItem())->mnemonic, 0);
            EXPECT_EQ(d.m_treeCurrent.GetSelectedItem(), d.m_treeCurrent.GetRootItem());
        },
        1034);
    // Command 1034 ends the dialog with IDCANCEL, 1032 with IDOK.
    EXPECT_EQ(r, IDCANCEL);
    const char* menu =
        "File\n  Open...\n  Separator\n  Save As...    Ctrl+S\n"
        "Edit\n  Copy\n  Paste\n";
    EXPECT_EQ(cur, std::string(menu) + "Help\n  About...\n");
    // Only the Default list has Zephlo!, between Edit and Help; the rest is the same in both.
    EXPECT_EQ(def, std::string(menu) + "Zephlo!\nHelp\n  About...\n");
    EXPECT_EQ(image, nImgLinks);
    // Outside the dialog the default menu is as it was, the copy gone.
    EXPECT_EQ(engine->m_menuDefault.GetMenuState(32798, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_FALSE(tmp.empty());
    EXPECT_EQ(tmp.find("C:\\TVTEST"), std::string::npos);
    EXPECT_EQ(::GetFileAttributesA(tmp.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(g_dialogsRun.empty());
}

// The stock internet links have their pictures after the stock buttons:
// a link's command finds its own, and a button made of it is the link's,
// from this library.
TEST_F(MenuCustDlgTest, StockLinksHaveTheirPicturesAfterTheStockButtons) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    const _tagTButtonInfo stock[2] = {{101, 1, 301, 302, 0, {}}, {102, 2, 304, 305, 0, {}}};
    CTVCustDockToolBar::SetStock(stock, 2);
    CStockLinkTable* links = StockLinks(TRUE);
    // Gives row 2 of the link table the command 40002, which the cases below look up.
    links->SetID(2, 40002);
    struct Case {
        UINT command;
        int image;  // -1: the plain-item picture
        UINT bitmap;
    };
    // With two stock records the link rows start at picture 2, so row 2 has picture 2 + 2 = 4.
    // Command 102 is the second stock record, hence picture 1 and bitmap 2. Command 40999 is in
    // neither table and falls back to the plain-item picture.
    const Case cases[] = {{102, 1, 2}, {40002, 2 + 2, links->GetBitmapID(2)}, {40999, -1, 0}};
    Run(
        [&](CMenuCustDlg& d) {
            EXPECT_EQ(d.m_nCustomImages, CStockLinkTable::kRows);
            // The plain-item picture comes after both groups, so its index is the two stock
            // pictures plus the link rows.
            EXPECT_EQ(d.m_nImgItem, 2 + CStockLinkTable::kRows);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.command);
                EXPECT_EQ(d.GetImageIndex(c.command), c.image < 0 ? d.m_nImgItem : c.image);
                _tagTButtonInfo info;
                info.nID = c.command;
                HINSTANCE module = nullptr;
                // A failed ASSERT leaves only this callback. RunDialog still presses the button
                // afterwards, so the modal dialog ends and the test does not hang.
                ASSERT_TRUE(d.GetButtonInfo(&info, &module));
                // For an unknown command only the success of the call is checked, not the picture
                // or module it gives.
                if (c.image < 0) continue;
                EXPECT_EQ(info.nBitmapID, c.bitmap);
                EXPECT_EQ(info.dwFlags, 4u);
                // The module says where the bitmap is loaded from: this library for a link, the
                // application for its own stock button.
                EXPECT_EQ(module, c.command == 40002 ? uikit::State().hLibInstance : uikit::State().hAppInstance);
            }
        },
        1034);
    // The stock list is set through the class and not through an object of this test, so it is
    // cleared here by hand.
    CTVCustDockToolBar::SetStock(nullptr, 0);
}

// When the links library changes the live Help popup, the refresh shows
// the popup's items again under the current tree's Help item.
TEST_F(MenuCustDlgTest, TheRefreshFillsTheHelpItemFromTheLiveHelpPopup) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    // The Help popup as a restored menu finds it.
    engine->m_nHelpUID = engine->FindPathByName("Help", &engine->m_menuCurrent);
    // Keeps the flag in step with the search result, where -1 means that no Help popup was found.
    engine->m_bHelpMissing = engine->m_nHelpUID == -1;
    ASSERT_NE(engine->m_nHelpUID, -1);
    std::string before, after;
    Run(
        [&](CMenuCustDlg& d) {
            ASSERT_NE(d.m_hHelpItem, nullptr);
            // Starting below the Help item gives depth 0, so these labels have no indent.
            before = Labels(d.m_treeCurrent, d.m_hHelpItem);
            CMenu* window = CMenu::FromHandle(::GetMenu(frame.m_hWnd));
            // Help is the last popup on the bar, so its index is the item count less one.
            CMenu* help = window->GetSubMenu(static_cast<int>(window->GetMenuItemCount()) - 1);
            // Changes the window's own menu and not the engine's copy; the new item can reach the
            // tree only through the refresh.
            help->AppendMenu(MF_STRING, 40100, "&Links");
            d.RefreshDefaultTree();
            after = Labels(d.m_treeCurrent, d.m_hHelpItem);
        },
        1034);
    EXPECT_EQ(before, "About...\n");
    EXPECT_EQ(after, "About...\nLinks\n");
}

// The internet-links item goes back from the Default list only once the
// links library has announced its menu; then its menu is placed at the new
// place, and it no longer counts as removed.
TEST_F(MenuCustDlgTest, TheLinksItemIsReinsertedOnlyOnceTheLibraryAnnouncedIt) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    // The refused result starts as a non-null dummy, so finding nullptr later proves that the
    // first attempt really ran.
    HTREEITEM refused = reinterpret_cast<HTREEITEM>(1), inserted = nullptr;
    BOOL removedAfter = TRUE;
    int depth = -1, place = -1, position = -2;
    Run(
        [&](CMenuCustDlg& d) {
            HTREEITEM hLinks = d.m_treeDefault.GetNextSiblingItem(
                d.m_treeDefault.GetNextSiblingItem(d.m_treeDefault.GetRootItem()));
            ASSERT_EQ(d.NodeOf(1022, hLinks)->cmdId, 32798);
            // Sets the state a drag would leave behind: the dragged item, no parent for the bar
            // level, and File as the item to insert after.
            auto insert = [&] {
                d.m_hDragItem = hLinks;
                d.m_hInsertParent = nullptr;
                d.m_hInsertAfter = d.m_treeCurrent.GetRootItem();
                return d.InsertFromDefault();
            };
            engine->m_bZephloAnnounced = FALSE;
            refused = insert();
            engine->m_bZephloAnnounced = TRUE;
            // Set by hand so that the second insertion has something to clear.
            d.m_bLinksRemoved = TRUE;
            inserted = insert();
            removedAfter = d.m_bLinksRemoved;
            depth = engine->m_nZephloDepth;
            place = engine->m_zephloPath[0];
            if (inserted) position = d.NodeOf(1021, inserted)->position;
        },
        1034);
    EXPECT_EQ(refused, nullptr);
    // Two attempts but one message: the successful one is silent.
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Cannot insert \\\"Zephlo!\\\" menu since it was disabled.\n");
    ASSERT_NE(inserted, nullptr);
    EXPECT_FALSE(removedAfter);
    // A path of depth 1 whose first index is 1 means directly on the bar, right after File at
    // index 0, which agrees with the node's own position.
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(position, 1);
}

TEST_F(MenuCustDlgTest, CancelPutsTheMenuBackAndOkStoresIt) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    const std::string window = Window(), current = Current();
    // Removes Copy, the item at position 0 of popup 1 (Edit), from the working menu and then shows
    // the change in the window.
    auto dropEdit = [](CMenuCustDlg& d) {
        CCustMenu* e = uikit::State().pCustMenu;
        e->m_menuCurrent.GetSubMenu(1)->RemoveMenu(0, MF_BYPOSITION);
        d.ApplyToLiveMenu();
    };
    std::string during;
    // The window's menu is read inside the callback, since Cancel undoes the edit before Run
    // returns.
    EXPECT_EQ(Run([&](CMenuCustDlg& d) { dropEdit(d); during = Window(); }, 1034), IDCANCEL);
    EXPECT_NE(during, window);
    EXPECT_EQ(during.find("&Copy"), std::string::npos);
    EXPECT_EQ(Window(), window);
    // Cancel must restore the engine's menu as well as the window's; otherwise the second run
    // would remove Paste in place of Copy.
    EXPECT_EQ(Dump(engine->m_menuCurrent.m_hMenu).find("&Copy") != std::string::npos, true);

    EXPECT_EQ(Run(dropEdit, 1032), IDOK);
    EXPECT_EQ(Window().find("&Copy"), std::string::npos);
    // The stored menu comes back without the item.
    Bind(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(Window().find("&Copy"), std::string::npos);
    (void)current;
}

TEST_F(MenuCustDlgTest, TheTipsDialogOpensOnceAfterHalfASecondWhenTipsAreOn) {
    Bind(FALSE);
    engine->SetShowTipDlg(0);
    // The button is pressed at 900, well past the half second after which the tip is due.
    // RunDialog would press it after 10 and close the dialog before the timer could fire.
    drive.Later(900, [&] { Dialog()->PostMessage(WM_COMMAND, 1034, 0); });
    engine->ShowCustDialog();
    // Comparing the whole list proves both the kind of dialog and that it was opened just once.
    EXPECT_EQ(g_dialogsRun, std::vector<UINT>{uikit::kDialogMenuTips});

    g_dialogsRun.clear();
    engine->SetShowTipDlg(1);
    drive.Later(900, [&] { Dialog()->PostMessage(WM_COMMAND, 1034, 0); });
    engine->ShowCustDialog();
    EXPECT_TRUE(g_dialogsRun.empty());
}

TEST_F(MenuCustDlgTest, RightPressOnlyOnTheCurrentListAsksForAContextMenu) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    std::vector<MSG> seen;
    // Catches the request before it is dispatched. Returning true swallows it, so no popup menu
    // starts tracking and waits for a choice.
    drive.SetPreTranslate([&](MSG& m) {
        if (m.message != WM_CUSTTREE_CONTEXT) return false;
        seen.push_back(m);
        return true;  // no context menu tracked here
    });
    Run(
        [&](CMenuCustDlg& d) {
            drive.Press(d.m_treeDefault.m_hWnd, {10, 5}, 1);
            // A right press moves the focus on either list, even where no menu is asked for.
            EXPECT_EQ(::GetFocus(), d.m_treeDefault.m_hWnd);
            drive.Press(d.m_treeCurrent.m_hWnd, {12, 6}, 1);
            EXPECT_EQ(::GetFocus(), d.m_treeCurrent.m_hWnd);
        },
        1034);
    // The hook refers to the local vector, so it must be removed before the test returns.
    drive.SetPreTranslate(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    // The press point is packed into lParam, x in the low word and y in the high word. The points
    // differ, so 12 and 6 tie the message to the second press.
    EXPECT_EQ(LOWORD(seen[0].lParam), 12);
    EXPECT_EQ(HIWORD(seen[0].lParam), 6);
}

}  // namespace
}  // namespace uikittest

namespace uikittest {
namespace {

TEST_F(MenuCustDlgTest, WithoutAWorkingCopyTheDialogDoesNotOpen) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    const std::string window = Window();
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because changing the environment may invalidate the pointer that getenv
    // returned.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent-folder-for-this-test", 1);
    bool opened = false;
    bool looked = false;
    // Looks for a visible dialog while ShowCustDialog may still be running. If one did open, it is
    // also cancelled here, so that a failing test ends and does not hang.
    drive.Later(200, [&] {
        looked = true;
        if (Dialog() != nullptr && ::IsWindowVisible(Dialog()->m_hWnd)) opened = true;
        if (Dialog() != nullptr && Dialog()->m_hWnd) Dialog()->PostMessage(WM_COMMAND, 1034, 0);
    });
    int r = engine->ShowCustDialog();
    // Restored before the first assertion, so that a failure cannot leave later tests without a
    // temporary folder. A variable that was unset before is unset again, not left empty.
    if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    // The look runs while its locals exist, not in a later test.
    drive.Until([&] { return looked; }, 2000);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_FALSE(opened);
    auto boxes = drive.MessageBoxes();
    // Must stop the test here when there is no message, since back() on an empty list is
    // undefined.
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("working copy could not be written"), std::string::npos);
    EXPECT_EQ(Window(), window);
}

}  // namespace
}  // namespace uikittest

namespace uikittest {
namespace {

TEST_F(MenuCustDlgTest, TheContextMenuFollowsWhereTheRightClickFell) {
    Bind(FALSE);
    engine->SetShowTipDlg(1);
    // A missing id counts as grey too: GetMenuState then returns -1, which has all bits set.
    auto grey = [](CMenu* p, UINT id) { return (p->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    Run(
        [&](CMenuCustDlg& d) {
            CTreeCtrl& t = d.m_treeCurrent;
            HTREEITEM hEdit = t.GetNextSiblingItem(t.GetRootItem());
            // Copy needs to be shown before it has a rectangle, so its parent is opened first.
            t.Expand(hEdit, TVE_EXPAND);
            HTREEITEM hCopy = t.GetChildItem(hEdit);
            CRect rc;
            t.GetItemRect(hCopy, &rc, FALSE);

            // Below the last item: the empty-space menu, no separator on the bar.
            CRect rcClient;
            t.GetClientRect(&rcClient);
            // PrepareContextMenu builds the menu without showing it, so its states can be read
            // directly. The point is two pixels above the bottom of the list, under the last row.
            CMenu* p = d.PrepareContextMenu(CPoint(5, rcClient.bottom - 2));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetMenuItemCount(), 3u);
            EXPECT_TRUE(grey(p, 32793));
            EXPECT_FALSE(grey(p, 32794));
            EXPECT_EQ(d.m_hInsertAfter, TVI_LAST);

            // The top edge of Copy, inside a popup: only the insertions.
            p = d.PrepareContextMenu(CPoint(rc.left + 20, rc.top + 1));
            EXPECT_EQ(p->GetMenuItemCount(), 7u);
            EXPECT_FALSE(grey(p, 32793));
            EXPECT_TRUE(grey(p, 32795));
            EXPECT_TRUE(grey(p, 10007));
            EXPECT_TRUE(grey(p, 32805));
            // Edit as parent with no item to insert after means in front of its first item, which
            // is Copy.
            EXPECT_EQ(d.m_hInsertParent, hEdit);
            EXPECT_EQ(d.m_hInsertAfter, nullptr);

            // On Copy itself: item commands, no insertions; Copy is selected.
            p = d.PrepareContextMenu(CPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
            EXPECT_FALSE(grey(p, 32795));
            EXPECT_FALSE(grey(p, 10007));
            EXPECT_FALSE(grey(p, 32805));
            EXPECT_TRUE(grey(p, 32793));
            // Preparing the menu also moves the selection, so the item commands act on the row
            // that was clicked.
            EXPECT_EQ(t.GetSelectedItem(), hCopy);
        },
        1034);
}

}  // namespace
}  // namespace uikittest
