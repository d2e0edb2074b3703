// Moving items within the Current list: ids kept, shortcuts by depth, the
// moves that are refused.
#include "menucustdlg_fixture.h"

#include <cctype>

namespace uikittest {
namespace {

// Exercises MoveCurrentItem of the customisation dialog without a mouse. Each test opens the
// dialog through Run, finds items by position in its current tree and fills in the drop fields
// through Move, then compares text dumps of the window's menu. Tree handles are used inside the
// Run callback; what has to be compared later is kept as text. Child positions are looked up anew
// where an earlier move has shifted them.
class MenuMoveTest : public MenuDialogTest {
protected:
    void SetUp() override {
        MenuDialogTest::SetUp();
        Bind(FALSE);
        engine->SetShowTipDlg(1);
    }

    // Counts children from zero; a null hParent means the top level. An n past the end gives null,
    // because the walk stops at the first missing sibling.
    static HTREEITEM Child(CTreeCtrl& t, HTREEITEM hParent, int n) {
        HTREEITEM h = hParent ? t.GetChildItem(hParent) : t.GetRootItem();
        while (h != nullptr && n-- > 0) h = t.GetNextSiblingItem(h);
        return h;
    }

    // The current copy's texts with their uids, by depth.
    std::string CurrentWithIds() { return Dump(engine->m_menuCurrent.m_hMenu); }

    // Returns the handle to go on with: the item at its new place, or hItem itself when the move
    // is refused, which is how the tests tell the two apart.
    HTREEITEM Move(CMenuCustDlg& d, HTREEITEM hItem, HTREEITEM hParent, HTREEITEM hAfter) {
        d.m_hDragItem = hItem;
        d.m_hInsertParent = hParent;
        d.m_hInsertAfter = hAfter;
        return d.MoveCurrentItem();
    }
};

TEST_F(MenuMoveTest, AMovedItemOrPopupKeepsItsIds) {
    const std::string before = CurrentWithIds();
    auto uidOf = [&](const std::string& dump, const std::string& text) {
        size_t at = dump.find("_" + text);
        if (at == std::string::npos) return std::string("<missing>");
        // Walks back from the underscore over the digits before it, so "12_&Copy" gives "12". Text
        // with no digits in front gives an empty string.
        size_t b = at;
        while (b > 0 && std::isdigit(static_cast<unsigned char>(dump[b - 1]))) --b;
        return dump.substr(b, at - b);
    };
    std::string copyUid = uidOf(before, "&Copy"), editUid = uidOf(before, "&Edit");
    // An empty or missing uid is ruled out here; otherwise the comparison after the move could
    // succeed on two equal failures.
    ASSERT_FALSE(copyUid.empty());
    ASSERT_NE(copyUid, "<missing>");
    Run(
        [&](CMenuCustDlg& d) {
            CTreeCtrl& t = d.m_treeCurrent;
            HTREEITEM hFile = Child(t, nullptr, 0), hEdit = Child(t, nullptr, 1);
            // Copy after Open... in File.
            Move(d, Child(t, hEdit, 0), hFile, Child(t, hFile, 0));
            // The Edit popup into Help, after About...
            HTREEITEM hHelp = Child(t, nullptr, 2);
            HTREEITEM hMoved = Move(d, hEdit, hHelp, Child(t, hHelp, 0));
            // Paste is now the first child, since Copy left the popup in the move before; the
            // popup brings its remaining items along.
            EXPECT_EQ(std::string(t.GetItemText(Child(t, hMoved, 0))), "Paste");
        },
        1032);
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  &Copy #201\n  -\n  Save &As...\tCtrl+S #102\n"
                        ">&Help\n  &About... #301\n  >&Edit\n    &Paste #202\n");
    const std::string after = CurrentWithIds();
    EXPECT_EQ(uidOf(after, "&Copy"), copyUid);
    EXPECT_EQ(uidOf(after, "&Edit"), editUid);
}

TEST_F(MenuMoveTest, RefusedMovesChangeNothing) {
    const std::string window = Window();
    Run(
        [&](CMenuCustDlg& d) {
            CTreeCtrl& t = d.m_treeCurrent;
            HTREEITEM hFile = Child(t, nullptr, 0);
            // Into its own subtree: after one of its items, or under itself.
            EXPECT_EQ(Move(d, hFile, hFile, Child(t, hFile, 0)), hFile);
            EXPECT_EQ(Move(d, hFile, hFile, TVI_LAST), hFile);
            // A separator on the menu bar.
            HTREEITEM hSep = Child(t, hFile, 1);
            EXPECT_EQ(Move(d, hSep, nullptr, hFile), hSep);
        },
        1032);
    EXPECT_EQ(Window(), window);
}

TEST_F(MenuMoveTest, OnTheBarAnItemLosesItsShortcutAndRegainsItInAPopup) {
    std::string onBar;
    Run(
        [&](CMenuCustDlg& d) {
            CTreeCtrl& t = d.m_treeCurrent;
            HTREEITEM hFile = Child(t, nullptr, 0);
            HTREEITEM hOnBar = Move(d, Child(t, hFile, 2), nullptr, hFile);
            EXPECT_EQ(std::string(t.GetItemText(hOnBar)), "Save As...    Ctrl+S");
            // Taken while the dialog is still open: the window's menu already shows the move.
            onBar = Window();
            // Edit is at index 2 because Save As now stands between File and Edit.
            HTREEITEM hEdit = Child(t, nullptr, 2);
            Move(d, hOnBar, hEdit, TVI_LAST);
        },
        1032);
    EXPECT_NE(onBar.find("\nSave &As... #102\n"), std::string::npos);
    EXPECT_NE(Window().find(">&Edit\n  &Copy #201\n  &Paste #202\n  Save &As...\tCtrl+S #102\n"), std::string::npos);
}

}  // namespace
}  // namespace uikittest
