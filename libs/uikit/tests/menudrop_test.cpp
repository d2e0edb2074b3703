// Drops from the Menu Customization dialog onto the tool bar.
#include "menucustdlg_fixture.h"
#include "toolbar_fixture.h"

namespace uikittest {
namespace {

// Puts dialog items on a bound tool bar by filling in the drag state directly, with no mouse
// involved. It builds on the tool bar fixture, so it calls the free RunDialog and passes its own
// driver and engine.
class MenuDropTest : public ToolBarTest {
protected:
    void SetUp() override {
        ToolBarTest::SetUp();
        BindBar();
        engine->SetShowTipDlg(1);
    }

    // Drags the Current list's item at (top, child) onto the bar at x.
    BOOL Drop(CMenuCustDlg& d, int nTop, int nChild, int x) {
        CTreeCtrl& t = d.m_treeCurrent;
        HTREEITEM h = t.GetRootItem();
        for (int i = 0; i < nTop; ++i) h = t.GetNextSiblingItem(h);
        // A negative child index stays on the top-level popup itself. For example (1, 0) is Edit,
        // then Copy, while (1, -1) is Edit.
        if (nChild >= 0) {
            h = t.GetChildItem(h);
            for (int i = 0; i < nChild; ++i) h = t.GetNextSiblingItem(h);
        }
        // These fields stand for a drag that began in the Current list and now shows the button-ok
        // cursor; without that cursor DropOnToolBar refuses.
        d.m_hDragItem = h;
        d.m_bDragFromCurrent = TRUE;
        d.m_nDragCursor = CMenuCustDlg::kCursorButtonOk;
        // The point is given in the bar's client area but DropOnToolBar expects the dialog's, so
        // it is converted by way of screen coordinates. An x of 2000 lies beyond the buttons and
        // makes the drop append.
        CPoint pt(x, 5);
        bar.ClientToScreen(&pt);
        d.ScreenToClient(&pt);
        return d.DropOnToolBar(pt);
    }
};

TEST_F(MenuDropTest, ADropPadsTheBarWithTwoSeparatorsAtEachEnd) {
    // The bar starts with one button and no separators, so any padding seen later comes from the
    // drop.
    ASSERT_GE(Add(101, 1), 0);
    std::string first, second, refused;
    RunDialog(
        drive, *engine,
        [&](CMenuCustDlg& d) {
            // Copy (Edit's first item) onto an unpadded bar: appended, padded.
            EXPECT_TRUE(Drop(d, 1, 0, 2000));
            first = Layout();
            // Paste onto Copy's button of the padded bar: no more separators.
            RECT rc{};
            // Index 3 is Copy's button: in "| | 101 201 | |" the separators take 0 and 1, and
            // button 101 takes 2. The drop on its middle puts Paste in front of it, giving 101 202
            // 201.
            bar.SendMessage(TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&rc));
            EXPECT_TRUE(Drop(d, 1, 1, (rc.left + rc.right) / 2));
            second = Layout();
            // A popup is no button.
            EXPECT_FALSE(Drop(d, 1, -1, 2000));
            // Without the button-ok feedback nothing is dropped.
            d.m_nDragCursor = CMenuCustDlg::kCursorButtonNo;
            // Calls DropOnToolBar directly, because the Drop helper would set the cursor back to
            // button-ok.
            EXPECT_FALSE(d.DropOnToolBar(CPoint(0, 0)));
        },
        1034);
    EXPECT_EQ(first, "| | 101 201 | |");
    EXPECT_EQ(second, "| | 101 202 201 | |");
    // Cancel keeps what was dropped on the bar.
    EXPECT_NE(Layout().find("201"), std::string::npos);
}

// Appends the selected item of the Current list by command 32805, for a plain item, a separator
// and a popup in turn, and reads the bar after each.
TEST_F(MenuDropTest, AppendToToolbarAddsAtTheEndWithTheItemsText) {
    std::string first, second;
    CString label;
    RunDialog(
        drive, *engine,
        [&](CMenuCustDlg& d) {
            CTreeCtrl& t = d.m_treeCurrent;
            HTREEITEM hFile = t.GetRootItem();
            // Open... (no stock record): the plain picture and the list text.
            t.SelectItem(t.GetChildItem(hFile));
            // SendMessage returns only when the command has been handled, so the layout can be
            // read on the next line.
            d.SendMessage(WM_COMMAND, 32805);
            first = Layout();
            // The separator under it: appended, then only what is missing.
            t.SelectItem(t.GetNextSiblingItem(t.GetChildItem(hFile)));
            d.SendMessage(WM_COMMAND, 32805);
            second = Layout();
            // A popup gives no button.
            t.SelectItem(hFile);
            d.SendMessage(WM_COMMAND, 32805);
            // The command leaves the bar as it was; not even padding is added.
            EXPECT_EQ(Layout(), second);
        },
        1034);
    EXPECT_EQ(first, "| | 101 | |");
    // The end already had its two separators, so the appended one makes three and no further
    // padding follows.
    EXPECT_EQ(second, "| | 101 | | |");
    CString tip, file;
    UINT bitmap = 0;
    HINSTANCE hModule = nullptr;
    ASSERT_TRUE(bar.GetButtonInfo(101, label, tip, bitmap, hModule, file));
    // The button takes the text as the list shows it, without the menu's ampersand.
    EXPECT_EQ(std::string(label), "Open...");
    EXPECT_EQ(bitmap, 187u);
}

// Edits the label of a stock button through the properties dialog, then makes a button from the
// same item in two ways. Append takes the text of the list, a drop takes the edited stock label.
TEST_F(MenuDropTest, AnEditedStockLabelServesALaterDropNotAppend) {
    _tagTButtonInfo stock[1];
    // The record carries Copy's command, so selecting Copy in the list leads to this stock button.
    stock[0].nID = 201;
    stock[0].nBitmapID = 1;
    stock[0].nLabelID = 9001;
    stock[0].nTipID = 9002;
    CTVCustDockToolBar::SetStock(stock, 1);
    std::string shownLabel, shownTip;
    CString appended, dropped;
    RunDialog(
        drive, *engine,
        [&](CMenuCustDlg& d) {
            CTreeCtrl& t = d.m_treeCurrent;
            HTREEITEM hCopy = t.GetChildItem(t.GetNextSiblingItem(t.GetRootItem()));
            t.SelectItem(hCopy);
            // Queued before the command that opens the dialog: that SendMessage does not return
            // until the dialog closes, so only a timed callback can fill it in.
            drive.Later(20, [&] {
                HWND h = ::FindWindowA(nullptr, "Edit Properties");
                if (h == nullptr) return;
                char sz[100] = {};
                ::GetDlgItemTextA(h, 1037, sz, sizeof sz);
                shownLabel = sz;
                ::GetDlgItemTextA(h, 1038, sz, sizeof sz);
                shownTip = sz;
                ::SetDlgItemTextA(h, 1037, "Duplicate");
                ::PostMessageA(h, WM_COMMAND, IDOK, 0);
            });
            d.SendMessage(WM_COMMAND, 10007);
            d.SendMessage(WM_COMMAND, 32805);
            CString tip, file;
            UINT bitmap = 0;
            HINSTANCE hModule = nullptr;
            bar.GetButtonInfo(201, appended, tip, bitmap, hModule, file);
            // Removes the appended button first, so that the next query for 201 can only find the
            // one made by the drop.
            bar.SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(bar.CommandToIndex(201)), 0);
            EXPECT_TRUE(Drop(d, 1, 0, 2000));
            bar.GetButtonInfo(201, dropped, tip, bitmap, hModule, file);
        },
        1034);
    EXPECT_EQ(shownLabel, "Label A");
    EXPECT_EQ(shownTip, "Tip A");
    EXPECT_EQ(std::string(CTVCustDockToolBar::GetStockLabel(0)), "Duplicate");
    // The typed text replaces the label's resource id, which becomes 0. The tip was not touched
    // and keeps its id 9002.
    EXPECT_EQ(CTVCustDockToolBar::GetStock(0)->nLabelID, 0u);
    EXPECT_EQ(CTVCustDockToolBar::GetStock(0)->nTipID, 9002u);
    EXPECT_EQ(std::string(appended), "Copy");
    EXPECT_EQ(std::string(dropped), "Duplicate");
}

}  // namespace
}  // namespace uikittest

namespace uikittest {
namespace {

// Drags with simulated mouse input from the Default list to the Current one, so the start of the
// drag, its cursor feedback and the drop all run through the dialog's own handlers.
class MenuDragTest : public MenuDialogTest {
protected:
    void SetUp() override {
        MenuDialogTest::SetUp();
        Bind(FALSE);
        engine->SetShowTipDlg(1);
    }
    // A point of the Current list in the Default list's client coordinates.
    static CPoint InDefault(CMenuCustDlg& d, CPoint ptCurrent) {
        d.m_treeCurrent.ClientToScreen(&ptCurrent);
        d.m_treeDefault.ScreenToClient(&ptCurrent);
        return ptCurrent;
    }
    static CPoint Middle(CTreeCtrl& t, HTREEITEM h) {
        CRect rc;
        // TRUE asks for the rectangle of the text alone, so the centre falls on the label and not
        // on blank space beside it.
        t.GetItemRect(h, &rc, TRUE);
        return rc.CenterPoint();
    }
};

TEST_F(MenuDragTest, APopupDraggedBelowTheLastItemArrivesWithFreshIds) {
    const std::string before = Current();
    int cursor = -1;
    Run(
        [&](CMenuCustDlg& d) {
            CTreeCtrl& def = d.m_treeDefault;
            // Three steps from File, past Edit and Zephlo!. The check of the text below guards
            // this count.
            HTREEITEM hHelp = def.GetNextSiblingItem(def.GetNextSiblingItem(def.GetNextSiblingItem(def.GetRootItem())));
            ASSERT_EQ(std::string(def.GetItemText(hHelp)), "Help");
            CRect rcClient;
            d.m_treeCurrent.GetClientRect(&rcClient);
            // Four pixels above the bottom of the Current list is below its last item, which means
            // the end of the bar.
            CPoint to = InDefault(d, CPoint(20, rcClient.bottom - 4));
            CPoint from = Middle(def, hHelp);
            drive.Press(def.m_hWnd, from);
            // A short move away from the press point starts the drag before the pointer goes to
            // the other list.
            drive.MoveTo(def.m_hWnd, CPoint(from.x + 8, from.y + 8));
            drive.MoveTo(def.m_hWnd, to);
            // The cursor state is copied while the button is still down, before the release ends
            // the drag.
            cursor = d.m_nDragCursor;
            EXPECT_EQ(::GetCursor(), d.m_hCursors[CMenuCustDlg::kCursorArrowRight]);
            drive.Release(def.m_hWnd, to);
        },
        1032);
    EXPECT_EQ(cursor, CMenuCustDlg::kCursorArrowRight);
    // The dragged popup arrives with its content, so Help appears twice, and both About items keep
    // command 301.
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n>&Edit\n  &Copy #201\n  &Paste #202\n"
                        ">&Help\n  &About... #301\n>&Help\n  &About... #301\n");
    // The copy's ids are its own: no text of the current copy appears twice.
    const std::string after = Current();
    // In the dump an entry's id stands between a blank and the underscore before its text. The two
    // pieces cut out here belong to the two About items and must differ, although their command is
    // the same.
    size_t first = after.find("_&About...");
    size_t b1 = after.rfind(' ', first), b2 = after.rfind(' ', after.find("_&About...", first + 1));
    EXPECT_NE(after.substr(b1, first - b1), after.substr(b2, after.find("_&About...", first + 1) - b2));
}

TEST_F(MenuDragTest, ANonInsertableItemShowsLockedAndChangesNothing) {
    const UINT ids[] = {301};
    // Lists command 301, which is About..., as the one item that may not be inserted.
    engine->SetInsertPermissions(ids, 1);
    const std::string window = Window();
    HCURSOR shown = nullptr, locked = ::LoadIconA(uikit::State().hLibInstance, MAKEINTRESOURCE(182));
    Run(
        [&](CMenuCustDlg& d) {
            CTreeCtrl& def = d.m_treeDefault;
            HTREEITEM hHelp = def.GetNextSiblingItem(def.GetNextSiblingItem(def.GetNextSiblingItem(def.GetRootItem())));
            // About has a rectangle to press on only once its parent is open.
            def.Expand(hHelp, TVE_EXPAND);
            HTREEITEM hAbout = def.GetChildItem(hHelp);
            CPoint from = Middle(def, hAbout);
            drive.Press(def.m_hWnd, from);
            drive.MoveTo(def.m_hWnd, CPoint(from.x + 8, from.y + 8));
            CRect rcClient;
            d.m_treeCurrent.GetClientRect(&rcClient);
            CPoint to = InDefault(d, CPoint(20, rcClient.bottom - 4));
            drive.MoveTo(def.m_hWnd, to);
            shown = ::GetCursor();
            EXPECT_EQ(d.m_nDragCursor, CMenuCustDlg::kCursorLocked);
            // The platform gives each load its own handle: the dialog's own
            // LOCKED cursor is the one to see.
            EXPECT_NE(locked, nullptr);
            // Read while the dialog still exists, as the comparison is made after it has closed.
            locked = d.m_hCursors[CMenuCustDlg::kCursorLocked];
            drive.Release(def.m_hWnd, to);
        },
        1032);
    // Both handles were taken during the drag, so this shows what the user saw before the release.
    EXPECT_EQ(shown, locked);
    // The dialog was closed with OK, so a wrongly inserted item would have stayed and shown up
    // here; Cancel would have hidden it.
    EXPECT_EQ(Window(), window);
}

}  // namespace
}  // namespace uikittest
