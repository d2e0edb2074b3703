// The customisable tool bar: right-button drags, the context menu and its
// commands.
#include "toolbar_fixture.h"

using namespace uikittest;

namespace {

// The fixture puts three command buttons on the bar, so each test starts from the layout "200 201
// 202". The helpers drive the bar through the window it really has; results are read back as the
// Layout and Tips strings.
class CustBarTest : public ToolBarTest {
protected:
    void SetUp() override {
        ToolBarTest::SetUp();
        // Command 200 gets image 1, 201 image 2 and 202 image 3. The offset of 1 matters, because
        // a button with image 0 and no file is refused.
        for (UINT id = 200; id < 203; ++id) Add(id, 1 + (id - 200));
    }

    // A right-button drag from one bar point to another.
    void RightDrag(CPoint from, CPoint to) {
        // The last argument 1 picks the right button, here and in the drive.Click calls below.
        drive.Press(bar.m_hWnd, from, 1);
        drive.MoveTo(bar.m_hWnd, to);
        drive.Release(bar.m_hWnd, to, 1);
    }

    // Runs `act` while the context menu is open and closes it; true when it opened.
    bool WithMenu(const std::function<void()>& open, const std::function<void(HMENU)>& look = nullptr) {
        bool opened = false;
        // The look at the menu is queued before open() runs, because a popup menu has its own
        // message loop and open() does not return until the menu is closed. The callback reads the
        // items first and then ends the menu.
        drive.Later(10, [&] {
            opened = true;
            if (look) look(::GetSubMenu(bar.m_contextMenu.m_hMenu, 0));
            ::EndMenu();
        });
        open();
        drive.Advance(20);
        return opened;
    }

    // Flattens a popup into one string: each entry ends in ";", a separator becomes "-" and a
    // greyed entry stands in parentheses. A greyed "Add &Separator" thus reads "(Add
    // &Separator);", and a single comparison checks order, text and state.
    static std::string Items(HMENU hPopup) {
        std::string out;
        for (int i = 0; i < ::GetMenuItemCount(hPopup); ++i) {
            UINT st = ::GetMenuState(hPopup, static_cast<UINT>(i), MF_BYPOSITION);
            if (st & MF_SEPARATOR) {
                out += "-;";
                continue;
            }
            // Zeroed, so an entry whose text cannot be read adds an empty name. Texts longer than
            // 63 bytes are cut.
            char sz[64] = {};
            ::GetMenuStringA(hPopup, static_cast<UINT>(i), sz, sizeof sz, MF_BYPOSITION);
            out += std::string((st & MF_GRAYED) ? "(" : "") + sz + ((st & MF_GRAYED) ? ")" : "") + ";";
        }
        return out;
    }
};

}  // namespace

TEST_F(CustBarTest, HitTestAroundTheButtons) {
    CRect first;
    // TB_GETITEMRECT takes a position, not a command id: 0 is button 200.
    bar.SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(bar.HitTest(Centre(1)), 1);
    // One pixel left of the first button is already outside and gives -1, while the button's own
    // left and top edge belong to it.
    EXPECT_EQ(bar.HitTest(CPoint(first.left - 1, first.top + 2)), -1);
    EXPECT_EQ(bar.HitTest(CPoint(first.left, first.top)), 0);
    // Right of the last button the result is 3, one past the last index 2, so this place can be
    // told from the -1 at the left.
    EXPECT_EQ(bar.HitTest(CPoint(400, first.top + 2)), 3);
}

TEST_F(CustBarTest, RightClickOnAButtonOpensItsMenu) {
    std::string items;
    ASSERT_TRUE(WithMenu([&] { drive.Click(bar.m_hWnd, Centre(1), 1); }, [&](HMENU h) { items = Items(h); }));
    EXPECT_EQ(items,
              "&Delete Button;&Properties...;-;(Add &Separator);(&Remove Separator);(Remove &All Separators);-;"
              "Restore Default &Toolbar;T&ip...;");
    // No custom menu: the same items every time.
    ASSERT_TRUE(WithMenu([&] { drive.Click(bar.m_hWnd, Centre(1), 1); }, [&](HMENU h) { items = Items(h); }));
    EXPECT_NE(items.find("&Delete Button;&Properties"), std::string::npos);
    EXPECT_EQ(items.find("customization"), std::string::npos);
    // A click also goes through the press and release that a drag uses, so the layout must be
    // unchanged and the drag state cleared afterwards.
    EXPECT_EQ(Layout(), "200 201 202");
    EXPECT_FALSE(bar.m_bDragging);
}

TEST_F(CustBarTest, ContextMenuWithAnEngineOffersCustomization) {
    // With the engine bound, the menu gains the customization and help entries that the test above
    // does not find.
    BindBar();
    std::string items;
    // Right of the last button.
    LPARAM right = MAKELPARAM(400, Centre(0).y);
    // No button lies under x = 400, so the two entries that act on a button come out greyed.
    ASSERT_TRUE(WithMenu(
        [&] {
            bar.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, right);
            bar.SendMessage(WM_RBUTTONUP, 0, right);
        },
        [&](HMENU h) { items = Items(h); }));
    EXPECT_EQ(items,
              "(&Delete Button);(&Properties...);-;(Add &Separator);(&Remove Separator);(Remove &All Separators);-;"
              "Restore Default &Toolbar;&Menu customization...;T&ip...;&Help;");
}

TEST_F(CustBarTest, ShortRightDragPutsASeparatorInFront) {
    CPoint p = Centre(1);
    // Five pixels are enough for a drag but too few for a move: the separator goes in front of the
    // dragged button, at index 1, and 201 shifts to index 2.
    RightDrag(p, CPoint(p.x + 5, p.y));
    EXPECT_EQ(Layout(), "200 | 201 202");
    RightDrag(Centre(0), CPoint(Centre(0).x + 22, Centre(0).y));
    EXPECT_EQ(Layout(), "| 200 | 201 202");
    // One pixel is a click: the menu opens and nothing moves.
    p = Centre(1);
    // Positions count separators, so index 1 is button 200 by now.
    EXPECT_TRUE(WithMenu([&] { RightDrag(p, CPoint(p.x + 1, p.y)); }));
    EXPECT_EQ(Layout(), "| 200 | 201 202");
}

TEST_F(CustBarTest, DropsLandBeforeOrAfterTheTargetAndPadTheEnds) {
    CRect target;
    bar.SendMessage(TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&target));
    // Two pixels inside the right edge of 202 means behind it, so 200 goes to the end. The move
    // also leaves two separators at either end of the bar.
    RightDrag(Centre(0), CPoint(target.right - 2, target.top + 4));
    EXPECT_EQ(Layout(), "| | 201 202 200 | |");
    // The rectangle is fetched again because the move and the padding shifted the buttons: 202 is
    // now at index 3 and 200 at index 4.
    bar.SendMessage(TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&target));
    RightDrag(Centre(4), CPoint(target.left + 2, target.top + 4));
    // Near the left edge the button lands in front of the target. The ends keep their two
    // separators; the padding is not added a second time.
    EXPECT_EQ(Layout(), "| | 201 200 202 | |");
    // Released outside the bar: nothing changes.
    RightDrag(Centre(2), CPoint(Centre(2).x, 300));
    EXPECT_EQ(Layout(), "| | 201 200 202 | |");
    // Tips follow the new button order, and the separators have no entry among them.
    EXPECT_EQ(Tips(), "Tip of 201;Tip of 200;Tip of 202;");
}

TEST_F(CustBarTest, DragFrameIsGoneAfterTheDrop) {
    drive.Idle();
    platform::Surface before = platform::testing::CapturePixels(frame.m_hWnd);
    CPoint p = Centre(1);
    drive.Press(bar.m_hWnd, p, 1);
    drive.MoveTo(bar.m_hWnd, CPoint(p.x, 300));
    // The flag tells that the frame is on the screen. It has to be cleared by the release even
    // though the drop itself is ignored outside the bar.
    EXPECT_TRUE(bar.m_bDragFrameDrawn);
    platform::Surface during = platform::testing::CapturePixels(frame.m_hWnd);
    drive.Release(bar.m_hWnd, CPoint(p.x, 300), 1);
    EXPECT_FALSE(bar.m_bDragFrameDrawn);
    platform::Surface after = platform::testing::CapturePixels(frame.m_hWnd);
    // This check gives the next one its meaning: had no frame been drawn, equal pixels before and
    // after would prove nothing.
    EXPECT_NE(during.pixels, before.pixels);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_EQ(Layout(), "200 201 202");
}

TEST_F(CustBarTest, SeparatorCommands) {
    Sep(1);
    Sep(1);
    Sep(1);
    // Three separators at index 1 push 201 to 4 and 202 to 5, so inserting at 5 puts this one
    // between the two buttons.
    Sep(5);
    ASSERT_EQ(Layout(), "200 | | | 201 | 202");
    // The commands take their place from m_nDragIndex, set by hand here. Index 2 is the middle of
    // the run at 1 to 3: the whole run goes, on both sides, but the separator behind 201 stays.
    bar.m_nDragIndex = 2;
    bar.SendMessage(WM_COMMAND, ID_TB_REMOVEALLSEP, 0);
    EXPECT_EQ(Layout(), "200 201 | 202");
    // With -1 there is no button to go by and the separator lands at the front. The remove command
    // that follows takes it away again without a new index.
    bar.m_nDragIndex = -1;
    bar.SendMessage(WM_COMMAND, ID_TB_ADDSEP, 0);
    EXPECT_EQ(Layout(), "| 200 201 | 202");
    bar.SendMessage(WM_COMMAND, ID_TB_REMOVESEP, 0);
    EXPECT_EQ(Layout(), "200 201 | 202");
    bar.m_nDragIndex = 1;
    bar.SendMessage(WM_COMMAND, ID_TB_DELETE, 0);
    EXPECT_EQ(Layout(), "200 | 202");
    // One box in total: deleting the button asks, the separator commands do not.
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Are you sure you want to delete the button?");
}

TEST_F(CustBarTest, RestoreDefaultAsksFirst) {
    // The default has to be stored while the bar is still complete, since the restore brings back
    // what was stored here.
    bar.StoreDefaultTB();
    bar.Remove(201);
    bar.SendMessage(WM_COMMAND, ID_TB_RESTORE, 0);
    EXPECT_EQ(Layout(), "200 201 202");
    bar.Remove(201);
    // After Cancel the bar keeps its two buttons; the first restore went through on the driver's
    // default answer.
    drive.AnswerMessageBoxesWith(IDCANCEL);
    bar.SendMessage(WM_COMMAND, ID_TB_RESTORE, 0);
    EXPECT_EQ(Layout(), "200 202");
}

TEST(CustBarStock, TableIsCopiedAndTextsComeFromStrings) {
    // The stock table is static and outlives a test, so it is reset before and after.
    UikitResetForTest();
    CMT_SetAppInstance(App(), 3);
    _tagTButtonInfo stock[2];
    stock[0].nID = 200;
    stock[0].nBitmapID = 1;
    stock[0].nLabelID = 9001;
    stock[0].nTipID = 9002;
    stock[1].nID = 201;
    CTVCustDockToolBar::SetStock(stock, 2);
    // Changing the caller's array after SetStock must not show in the stock, which still reports
    // 200.
    stock[0].nID = 999;
    ASSERT_EQ(CTVCustDockToolBar::GetStockCount(), 2);
    EXPECT_EQ(CTVCustDockToolBar::GetStock(0)->nID, 200u);
    EXPECT_STREQ(CTVCustDockToolBar::GetStockLabel(0), "Label A");
    EXPECT_STREQ(CTVCustDockToolBar::GetStockTip(0), "Tip A");
    // An entry without text ids gives an empty string, not a null pointer. An index equal to the
    // count, 2 here, gives null.
    EXPECT_STREQ(CTVCustDockToolBar::GetStockLabel(1), "");
    EXPECT_EQ(CTVCustDockToolBar::GetStock(2), nullptr);
    UikitResetForTest();
    EXPECT_EQ(CTVCustDockToolBar::GetStockCount(), 0);
}

namespace {

std::vector<UINT> g_dialogs;

// Answers in place of the library's dialogs. It records which one was asked for, edits the button
// properties, and cancels the rest without touching their data.
int EditProperties(UINT nWhich, CWnd*, uikit::ButtonProperties* pProps) {
    g_dialogs.push_back(nWhich);
    if (nWhich != uikit::kDialogButtonProperties || pProps == nullptr) return IDCANCEL;
    EXPECT_STREQ(pProps->strTip, "Tip of 201");
    pProps->strLabel = "Edited";
    pProps->strTip = "Edited tip";
    pProps->nBitmapID = 3;
    return IDOK;
}

}  // namespace

TEST_F(CustBarTest, PropertiesEditTheButtonAndItsStockTexts) {
    _tagTButtonInfo stock[2];
    // Stock entry 0 is command 201, which sits at index 1 on the bar: the two are matched by
    // command id, not by position.
    stock[0].nID = 201;
    stock[0].nLabelID = 9001;
    stock[0].nTipID = 9002;
    stock[1].nID = 202;
    CTVCustDockToolBar::SetStock(stock, 2);
    uikit::SetLibraryDialogForTest(EditProperties);
    g_dialogs.clear();
    // The context menu opened on 201 names the button.
    ASSERT_TRUE(WithMenu([&] { drive.Click(bar.m_hWnd, Centre(1), 1); }));
    bar.SendMessage(WM_COMMAND, ID_TB_PROPERTIES, 0);
    bar.SendMessage(WM_COMMAND, ID_TB_TIPS, 0);
    uikit::SetLibraryDialogForTest(nullptr);
    ASSERT_EQ(g_dialogs.size(), 2u);
    EXPECT_EQ(g_dialogs[0], uikit::kDialogButtonProperties);
    EXPECT_EQ(g_dialogs[1], uikit::kDialogToolbarTips);
    EXPECT_EQ(Layout(), "200 201 202");
    EXPECT_EQ(Tips(), "Tip of 200;Edited tip;Tip of 202;");
    EXPECT_EQ(bar.m_buttonInfos[1]->m_nBitmapID, 3u);
    EXPECT_STREQ(CTVCustDockToolBar::GetStockLabel(0), "Edited");
    EXPECT_STREQ(CTVCustDockToolBar::GetStockTip(0), "Edited tip");
    // An edited stock text no longer comes from string 9001, so its id is cleared. Entry 1, for
    // command 202, was not edited and keeps its empty tip.
    EXPECT_EQ(CTVCustDockToolBar::GetStock(0)->nLabelID, 0u);
    EXPECT_STREQ(CTVCustDockToolBar::GetStockTip(1), "");
}

TEST_F(CustBarTest, HelpOpensTheToolBarContext) {
    BindBar();
    engine->SetHelpFile("TELNET.HLP", 523, 530);
    // OnCommand is called directly to see its result: it returns FALSE although the help request
    // was made.
    EXPECT_FALSE(bar.OnCommand(ID_TB_HELP, 0));
    auto requests = platform::user::RecordedHelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file, "TELNET.HLP");
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HELP_CONTEXT));
    // The tool bar uses the last number given to SetHelpFile, 530, and not 523.
    EXPECT_EQ(requests[0].data, 530u);
}
