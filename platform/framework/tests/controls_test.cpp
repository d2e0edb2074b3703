// The common-control wrappers in dialogs: a tree control filled, walked,
// expanded, selected and label-edited with its notifications reaching the
// dialog's map (and the tree's own reflected entries); bitmap buttons
// drawing the picture of their state; tool tips after their delay; image
// lists drawing with their masks.
#include <framework/afxcmn.h>
#include <framework/afxwin.h>
#include <framework/bitmapbutton.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Drives the control wrappers through live windows, with a driver supplying mouse, keys and time.
// Two dialogs set up their controls in OnInitDialog, and their message maps write what arrives
// into plain members that the tests later compare with expected sequences. Pixels are checked
// either by capturing a window or by reading a memory DC, and the strip builder supplies images of
// known colours for the latter and for the tree. Steps within a test build on each other, so an
// assertion often depends on the selection, focus or expansion left by the lines before it. The
// fixture clears leftover windows and temporary wrappers after each test.
constexpr UINT IDD_PICK = 2300;
constexpr int IDC_BROWSE = 2301;
constexpr int IDC_PICK_NAME = 2302;
constexpr int IDC_PLAIN = 2303;
constexpr UINT IDD_MENUS = 2400;
constexpr int IDC_MENU_TREE = 2401;
constexpr COLORREF kMaskColour = RGB(192, 192, 192);

// Answers CLR_NONE for a point outside the captured surface, so a window smaller than expected
// fails a colour comparison instead of reading past the pixels.
COLORREF PixelOf(HWND hWnd, int x, int y) {
    platform::Surface s = platform::testing::CapturePixels(hWnd);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_NONE;
    // The stride counts pixels, not bytes: y rows of stride entries, then x more.
    std::uint32_t rgb = s.pixels[static_cast<size_t>(y * s.stride + x)];
    // The surface keeps red in bits 16 to 23 while a COLORREF keeps it in the low byte, so the
    // channels are swapped: 0xFF0000 becomes RGB(255, 0, 0), which is 0x0000FF.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A strip of solid images, w x h each; pixel (1,1) of each has the mask colour.
HBITMAP Strip(int w, int h, const std::vector<COLORREF>& colours) {
    // One bitmap holds all images side by side; three colours at width 16 give 48 x h. At 32 bits
    // per pixel the colours are stored exactly, which the later comparisons and the mask colour
    // match rely on.
    HBITMAP hbm = ::CreateBitmap(w * static_cast<int>(colours.size()), h, 1, 32, nullptr);
    HDC hdc = ::CreateCompatibleDC(nullptr);
    // The old bitmap has to go back before the DC is deleted, since a bitmap still selected into
    // one DC cannot be selected into another.
    HGDIOBJ hOld = ::SelectObject(hdc, hbm);
    for (size_t i = 0; i < colours.size(); ++i) {
        // FillRect leaves out the right and bottom edges, so neighbours do not overlap: with w =
        // 4, image 1 covers x = 4 to 7 and its mask pixel is at x = 5.
        RECT rc{static_cast<int>(i) * w, 0, static_cast<int>(i + 1) * w, h};
        HBRUSH hbr = ::CreateSolidBrush(colours[i]);
        ::FillRect(hdc, &rc, hbr);
        ::DeleteObject(hbr);
        ::SetPixelV(hdc, static_cast<int>(i) * w + 1, 1, kMaskColour);
    }
    ::SelectObject(hdc, hOld);
    ::DeleteDC(hdc);
    // Ownership passes to the caller; the tests hand the handle to a CBitmap through Attach.
    return hbm;
}

// The tree of the menu dialog: sees its selection changes first and lets
// the dialog see them too.
class CMenuTreeCtrl : public CTreeCtrl {
public:
    int m_nReflected = 0;
    // Returning FALSE from an extended reflected handler lets the notification go on to the
    // parent. TRUE would end it here, and the dialog's log would get no "sel" entries.
    BOOL OnSelChangedReflect(NMHDR*, LRESULT*) {
        ++m_nReflected;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuTreeCtrl, CTreeCtrl)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGED, OnSelChangedReflect)
END_MESSAGE_MAP()

class CMenuDlg : public CDialog {
public:
    CMenuDlg() : CDialog(IDD_MENUS) {}
    CMenuTreeCtrl m_tree;
    // The tree only refers to this list and does not own it, so it lives in the dialog beside the
    // tree.
    CImageList m_images;
    // The item handles are null until OnInitDialog has filled the tree, and they are not reset
    // when the items are deleted.
    HTREEITEM m_hFile = nullptr;
    HTREEITEM m_hOpen = nullptr;
    HTREEITEM m_hClose = nullptr;
    HTREEITEM m_hEdit = nullptr;
    // OnBeginLabelEdit returns the inverse of this, because a nonzero result refuses the edit.
    BOOL m_bAllowEdit = TRUE;
    // Notifications in order of arrival; the tests compare the whole list, so an extra or missing
    // one fails too.
    std::vector<std::string> m_log;

    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        // The first exchange subclasses the control and binds it to m_tree; later exchanges find
        // it already bound.
        DDX_Control(pDX, IDC_MENU_TREE, m_tree);
    }
    BOOL OnInitDialog() override {
        // The base call runs the first data exchange, which attaches m_tree. Before it the tree
        // has no window to insert items into.
        CDialog::OnInitDialog();
        m_images.Create(16, 15, ILC_MASK | ILC_COLOR24, 0, 1);
        CBitmap bm;
        // The strip gives image 0 red, 1 blue and 2 green; the indexes passed to InsertItem and
        // SetItemImage refer to these.
        bm.Attach(Strip(16, 15, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)}));
        // Add copies the pixels into the list, so bm may go at the end of this function. Pixels of
        // the mask colour become transparent.
        m_images.Add(&bm, kMaskColour);
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
        // The two numbers are the normal and the selected image. Items without a parent argument
        // become roots, in order of insertion.
        m_hFile = m_tree.InsertItem("File", 0, 0);
        m_hOpen = m_tree.InsertItem("Open...", 1, 1, m_hFile);
        m_hClose = m_tree.InsertItem("Close", 1, 1, m_hFile);
        m_hEdit = m_tree.InsertItem("Edit", 0, 0);
        m_tree.SetItemData(m_hOpen, 57601);
        return TRUE;
    }

protected:
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
        // NMHDR is the first member of NMTREEVIEW, so the header pointer is also the pointer to
        // the full structure.
        auto* pNM = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
        m_log.push_back("sel " + std::string(m_tree.GetItemText(pNM->itemNew.hItem)));
        *pResult = 0;
    }
    void OnBeginLabelEdit(NMHDR*, LRESULT* pResult) {
        m_log.push_back("begin");
        *pResult = !m_bAllowEdit;
    }
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
        auto* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
        // A null text is how the control reports a cancelled edit. It needs its own branch, since
        // a std::string cannot be built from null; for real text, the TRUE result makes the tree
        // keep it.
        if (pInfo->item.pszText == nullptr) {
            m_log.push_back("cancelled");
            *pResult = FALSE;
            return;
        }
        m_log.push_back(std::string("end ") + pInfo->item.pszText);
        *pResult = TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuDlg, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, IDC_MENU_TREE, OnSelChanged)
    ON_NOTIFY(TVN_BEGINLABELEDIT, IDC_MENU_TREE, OnBeginLabelEdit)
    ON_NOTIFY(TVN_ENDLABELEDIT, IDC_MENU_TREE, OnEndLabelEdit)
END_MESSAGE_MAP()

class CPickDlg : public CDialog {
public:
    CPickDlg() : CDialog(IDD_PICK) {}
    CBitmapButton m_browse;
    CBitmapButton m_plain;
    BOOL m_bBrowseLoaded = FALSE;
    BOOL m_bPlainLoaded = FALSE;
    int m_nBrowseClicks = 0;
    BOOL OnInitDialog() override {
        // AutoLoad looks up child windows by ID, so the controls must exist and the base
        // initialisation comes first.
        CDialog::OnInitDialog();
        // AutoLoad derives the resource names from the button's caption plus a state suffix, such
        // as U for up, then subclasses the button. The results are kept so that the test can
        // assert them after Create returns.
        m_bBrowseLoaded = m_browse.AutoLoad(IDC_BROWSE, this);
        m_bPlainLoaded = m_plain.AutoLoad(IDC_PLAIN, this);
        return TRUE;
    }

protected:
    void OnBrowse() { ++m_nBrowseClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPickDlg, CDialog)
    ON_CONTROL(BN_CLICKED, IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

class Controls : public ::testing::Test {
protected:
    // A failed ASSERT leaves the test body at once and skips its own DestroyWindow calls, but this
    // still runs, so one test's windows do not reach the next.
    void TearDown() override {
        drive.DestroyAll();
        // What the application's idle time does with temporary wrappers.
        CWnd::DeleteTempMap();
        CImageList::DeleteTempMap();
    }
    platform::testing::Driver drive;
};

// TRUE asks for the rectangle of the label alone, not the whole row, so the centre hits the text.
// The item must be visible: a collapsed child has no rectangle, and the expectation fails.
CPoint LabelCentre(CTreeCtrl& tree, HTREEITEM hItem) {
    CRect rc;
    EXPECT_TRUE(tree.GetItemRect(hItem, &rc, TRUE));
    return rc.CenterPoint();
}

}  // namespace

TEST_F(Controls, TreeIsFilledWalkedAndChanged) {
    CMenuDlg dlg;
    // Create makes the dialog modeless and returns, so the test can act on it directly without a
    // modal loop.
    ASSERT_TRUE(dlg.Create(IDD_MENUS));
    dlg.ShowWindow(SW_SHOW);
    drive.Idle();
    CTreeCtrl& tree = dlg.m_tree;
    ASSERT_NE(tree.m_hWnd, nullptr);
    // DDX_Control put m_tree in the permanent map, so looking up the handle gives the member
    // itself and not a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandle(dlg.GetDlgItemHwnd(IDC_MENU_TREE)), &tree);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), dlg.m_hFile);
    EXPECT_EQ(tree.GetChildItem(dlg.m_hFile), dlg.m_hOpen);
    EXPECT_EQ(tree.GetNextSiblingItem(dlg.m_hOpen), dlg.m_hClose);
    EXPECT_EQ(tree.GetPrevSiblingItem(dlg.m_hClose), dlg.m_hOpen);
    EXPECT_EQ(tree.GetParentItem(dlg.m_hOpen), dlg.m_hFile);
    EXPECT_EQ(tree.GetNextSiblingItem(dlg.m_hFile), dlg.m_hEdit);
    EXPECT_EQ(tree.GetNextSiblingItem(dlg.m_hEdit), nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(dlg.m_hFile));
    EXPECT_FALSE(tree.ItemHasChildren(dlg.m_hEdit));
    EXPECT_EQ(tree.GetItemText(dlg.m_hOpen), "Open...");
    EXPECT_EQ(tree.GetItemData(dlg.m_hOpen), 57601u);
    // Starting at -1 makes an output that was never written show up as a failure.
    int nImage = -1, nSelected = -1;
    EXPECT_TRUE(tree.GetItemImage(dlg.m_hOpen, nImage, nSelected));
    EXPECT_EQ(nImage, 1);
    EXPECT_EQ(nSelected, 1);
    // Different values for the two images show that they are neither swapped nor stored as one.
    EXPECT_TRUE(tree.SetItemImage(dlg.m_hEdit, 2, 1));
    EXPECT_TRUE(tree.GetItemImage(dlg.m_hEdit, nImage, nSelected));
    EXPECT_EQ(nImage, 2);
    EXPECT_EQ(nSelected, 1);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &dlg.m_images) << "the dialog's own list, not a copy";

    // Collapsed, File's next visible item is Edit; expanded, its first child.
    EXPECT_EQ(tree.GetNextVisibleItem(dlg.m_hFile), dlg.m_hEdit);
    EXPECT_TRUE(tree.Expand(dlg.m_hFile, TVE_EXPAND));
    // The second argument is a mask, so only the expanded bit comes back and can be compared for
    // equality.
    EXPECT_EQ(tree.GetItemState(dlg.m_hFile, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_EQ(tree.GetNextVisibleItem(dlg.m_hFile), dlg.m_hOpen);
    EXPECT_EQ(tree.GetFirstVisibleItem(), dlg.m_hFile);

    // Selection by call and by click: the dialog's map hears both, and the
    // tree's own reflected entry first.
    EXPECT_TRUE(tree.SelectItem(dlg.m_hOpen));
    EXPECT_EQ(tree.GetSelectedItem(), dlg.m_hOpen);
    // Taken after the expansion, which moved Edit down below File's two children; an earlier point
    // would hit another row.
    CPoint ptEdit = LabelCentre(tree, dlg.m_hEdit);
    UINT nFlags = 0;
    EXPECT_EQ(tree.HitTest(ptEdit, &nFlags), dlg.m_hEdit);
    EXPECT_NE(nFlags & TVHT_ONITEMLABEL, 0u);
    drive.Click(tree.m_hWnd, ptEdit);
    EXPECT_EQ(tree.GetSelectedItem(), dlg.m_hEdit);
    // The exact list also shows that filling, showing and expanding the tree sent the dialog no
    // selection change.
    EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"sel Open...", "sel Edit"}));
    EXPECT_EQ(dlg.m_tree.m_nReflected, 2);
    // The first argument gives the bits and the second says which of them may change, so other
    // state stays.
    EXPECT_TRUE(tree.SetItemState(dlg.m_hClose, TVIS_BOLD, TVIS_BOLD));
    EXPECT_EQ(tree.GetItemState(dlg.m_hClose, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
    // The drop highlight is kept apart from the selection, and passing null takes it away.
    EXPECT_TRUE(tree.SelectDropTarget(dlg.m_hFile));
    EXPECT_EQ(tree.GetDropHilightItem(), dlg.m_hFile);
    EXPECT_TRUE(tree.SelectDropTarget(nullptr));
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    // Label editing: Enter keeps the text the map accepts, Escape cancels,
    // and a refusal at the start shows no edit at all.
    dlg.m_log.clear();
    // Label editing needs the focus on the tree, which the click above gave it. The control sends
    // the begin notification before it creates the edit box.
    CEdit* pEdit = tree.EditLabel(dlg.m_hEdit);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(tree.GetEditControl(), pEdit);
    pEdit->SetWindowText("Change");
    // Enter ends the edit with the new text; OnEndLabelEdit answers TRUE, so the tree stores
    // "Change".
    drive.Key(VK_RETURN);
    EXPECT_EQ(tree.GetItemText(dlg.m_hEdit), "Change");
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    // The first edit box went with its edit, so the pointer must be fetched again.
    pEdit = tree.EditLabel(dlg.m_hEdit);
    ASSERT_NE(pEdit, nullptr);
    pEdit->SetWindowText("Lost");
    drive.Key(VK_ESCAPE);
    EXPECT_EQ(tree.GetItemText(dlg.m_hEdit), "Change");
    dlg.m_bAllowEdit = FALSE;
    // With m_bAllowEdit FALSE the handler returns 1, so no edit box appears. The handler still
    // ran, which is why the log below ends with a lone "begin".
    EXPECT_EQ(tree.EditLabel(dlg.m_hEdit), nullptr);
    EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"begin", "end Change", "begin", "cancelled", "begin"}));

    // "Close" sorts before "Open...", so the first child changes from m_hOpen to m_hClose.
    EXPECT_TRUE(tree.SortChildren(dlg.m_hFile));
    EXPECT_EQ(tree.GetChildItem(dlg.m_hFile), dlg.m_hClose);
    EXPECT_TRUE(tree.EnsureVisible(dlg.m_hOpen));
    // The caller owns the new list object, and the unique_ptr deletes it.
    std::unique_ptr<CImageList> pDrag(tree.CreateDragImage(dlg.m_hOpen));
    ASSERT_NE(pDrag, nullptr);
    EXPECT_EQ(pDrag->GetImageCount(), 1);
    // The returned object is the registered owner of its handle, so the lookup finds it and makes
    // no second wrapper.
    EXPECT_EQ(CImageList::FromHandle(pDrag->m_hImageList), pDrag.get());

    EXPECT_TRUE(tree.SetItemText(dlg.m_hOpen, "Open"));
    EXPECT_EQ(tree.GetItemText(dlg.m_hOpen), "Open");
    EXPECT_TRUE(tree.DeleteItem(dlg.m_hOpen));
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetItemText(dlg.m_hOpen), "") << "a deleted item has no text";
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    dlg.DestroyWindow();
}

TEST_F(Controls, TreeItemTextLongerThanAnyFirstGuess) {
    CTreeCtrl tree;
    CWnd* pDesktop = CWnd::GetDesktopWindow();
    ASSERT_TRUE(tree.CreateEx(0, WC_TREEVIEWA, nullptr, WS_POPUP, 0, 0, 100, 100, pDesktop->m_hWnd, nullptr));
    // Far longer than a typical fixed text buffer, so GetItemText passes only if it copes with
    // text of any such length without cutting it.
    std::string strLong(1000, 'x');
    HTREEITEM hItem = tree.InsertItem(strLong.c_str());
    EXPECT_EQ(std::string(tree.GetItemText(hItem)), strLong);
    tree.DestroyWindow();
}

TEST_F(Controls, ForeignControlsGetWrappersOfTheirKind) {
    struct Case {
        const char* cls;
        CRuntimeClass* pClass;
    };
    const Case cases[] = {{WC_TREEVIEWA, RUNTIME_CLASS(CTreeCtrl)},
                          {WC_TABCONTROLA, RUNTIME_CLASS(CTabCtrl)},
                          {TOOLTIPS_CLASSA, RUNTIME_CLASS(CToolTipCtrl)}};
    // These windows are made with the plain API and have no C++ object, so FromHandle must pick
    // the wrapper type from the window class. A bare CWnd would fail the kind check.
    for (const Case& c : cases) {
        HWND hWnd = ::CreateWindowExA(0, c.cls, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hWnd, nullptr) << c.cls;
        // The wrapper is temporary and belongs to the map; TearDown frees it, so it is not deleted
        // here.
        CWnd* pWnd = CWnd::FromHandle(hWnd);
        EXPECT_TRUE(pWnd->IsKindOf(c.pClass)) << c.cls;
        ::DestroyWindow(hWnd);
    }
}

TEST_F(Controls, BitmapButtonDrawsThePictureOfItsState) {
    CPickDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PICK));
    dlg.ShowWindow(SW_SHOW);
    drive.Idle();
    ASSERT_TRUE(dlg.m_bBrowseLoaded);
    ASSERT_TRUE(dlg.m_bPlainLoaded) << "the up picture alone will do";
    HWND hBrowse = dlg.m_browse.m_hWnd;
    CRect rc;
    ::GetClientRect(hBrowse, &rc);
    EXPECT_EQ(rc.Size(), CSize(8, 6)) << "the button takes the bitmap's size";
    // The button type is a number in the low style bits, not a flag, so it is compared after
    // masking.
    EXPECT_EQ((dlg.m_browse.GetStyle() & BS_TYPEMASK), static_cast<DWORD>(BS_OWNERDRAW));

    ::SetFocus(dlg.GetDlgItemHwnd(IDC_PICK_NAME));
    // With the focus on the name field the button has no state but "up"; otherwise the focused
    // picture could be drawn.
    drive.Idle();
    EXPECT_EQ(PixelOf(hBrowse, 3, 3), RGB(255, 0, 0)) << "up";
    // Press and release are separate so that the pixel can be read while the button is held down.
    drive.Press(hBrowse, {3, 3});
    EXPECT_EQ(PixelOf(hBrowse, 3, 3), RGB(0, 255, 0)) << "down while pressed";
    drive.Release(hBrowse, {3, 3});
    EXPECT_EQ(dlg.m_nBrowseClicks, 1) << "it is still a button";
    EXPECT_EQ(::GetFocus(), hBrowse);
    EXPECT_EQ(PixelOf(hBrowse, 3, 3), RGB(0, 0, 255)) << "focused";
    ::SetFocus(dlg.GetDlgItemHwnd(IDC_PICK_NAME));
    // The focus has already moved away, so disabled is the only state left for the button to show.
    dlg.m_browse.EnableWindow(FALSE);
    drive.Idle();
    EXPECT_EQ(PixelOf(hBrowse, 3, 3), RGB(128, 128, 128)) << "disabled";

    HWND hPlain = dlg.m_plain.m_hWnd;
    ::GetClientRect(hPlain, &rc);
    EXPECT_EQ(rc.Size(), CSize(10, 4));
    drive.Press(hPlain, {2, 2});
    EXPECT_EQ(PixelOf(hPlain, 2, 2), RGB(255, 255, 0)) << "no down picture: the up one";
    drive.Release(hPlain, {2, 2});

    // Never attached to a window: loading pictures needs none.
    CBitmapButton other;
    // The up picture loads and stays in m_bitmap although the missing second one makes the whole
    // call return FALSE.
    EXPECT_FALSE(other.LoadBitmaps("BROWSEU", "NOSUCHD")) << "a named picture that is missing";
    EXPECT_NE(other.m_bitmap.m_hObject, nullptr);
    EXPECT_TRUE(other.LoadBitmaps("PLAINU"));
    EXPECT_EQ(other.m_bitmapSel.m_hObject, nullptr) << "loading again forgets the old pictures";
    dlg.DestroyWindow();
}

TEST_F(Controls, ToolTipShowsAfterItsDelay) {
    CPickDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PICK));
    dlg.ShowWindow(SW_SHOW);
    drive.Idle();
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&dlg));
    CWnd* pName = dlg.GetDlgItem(IDC_PICK_NAME);
    ASSERT_TRUE(tip.AddTool(pName, "Type a name"));
    // In the dialog's client coordinates. The tool is a part of a window, so it needs an ID, here
    // 7, to tell it from others of the same window.
    CRect rcCorner(0, 50, 30, 80);
    ASSERT_TRUE(tip.AddTool(&dlg, "Corner", &rcCorner, 7));
    EXPECT_EQ(tip.GetToolCount(), 2);
    // A fixed delay makes the waits below independent of the system's settings.
    tip.SetDelayTime(TTDT_INITIAL, 300);
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 300);
    // What a window's PreTranslateMessage does with its tool tip.
    drive.SetPreTranslate([&](MSG& msg) {
        // The tip learns of the mouse only through relayed messages. Returning false afterwards
        // lets each message go on to its window.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) tip.RelayEvent(&msg);
        return false;
    });

    drive.MoveTo(pName->m_hWnd, {5, 5});
    // 250 ms is short of the 300 ms delay; the next 100 ms bring the total to 350 and pass it.
    drive.Advance(250);
    EXPECT_FALSE(tip.IsWindowVisible()) << "not before the delay";
    drive.Advance(100);
    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(platform::testing::WindowText(tip.m_hWnd), "Type a name");
    tip.UpdateTipText("Your name", pName);
    EXPECT_EQ(platform::testing::WindowText(tip.m_hWnd), "Your name") << "a tip that shows changes at once";
    CString str;
    tip.GetText(str, pName);
    EXPECT_EQ(str, "Your name");
    TOOLINFO ti;
    EXPECT_TRUE(tip.GetToolInfo(ti, &dlg, 7));
    EXPECT_EQ(CRect(ti.rect), rcCorner);

    // The point lies inside the corner rectangle, x 0 to 30 and y 50 to 80, so the dialog's tool 7
    // answers.
    drive.MoveTo(dlg.m_hWnd, {10, 60});
    drive.Advance(static_cast<DWORD>(tip.GetDelayTime(TTDT_INITIAL)) + 10);
    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(platform::testing::WindowText(tip.m_hWnd), "Corner");

    tip.Activate(FALSE);
    EXPECT_FALSE(tip.IsWindowVisible());
    drive.MoveTo(pName->m_hWnd, {6, 6});
    // More than three times the delay, so a tip that was merely late would have appeared.
    drive.Advance(1000);
    EXPECT_FALSE(tip.IsWindowVisible()) << "an inactive tip stays hidden";
    tip.Activate(TRUE);
    tip.DelTool(pName);
    EXPECT_EQ(tip.GetToolCount(), 1);
    drive.MoveTo(pName->m_hWnd, {7, 7});
    drive.Advance(1000);
    EXPECT_FALSE(tip.IsWindowVisible()) << "a removed tool shows nothing";
    tip.DestroyWindow();
    dlg.DestroyWindow();
}

TEST_F(Controls, ImageListAddsDrawsReplacesAndRemoves) {
    CImageList il;
    // Starts empty and grows by two images at a time.
    ASSERT_TRUE(il.Create(4, 4, ILC_MASK | ILC_COLOR24, 0, 2));
    EXPECT_FALSE(il.Create(4, 4, ILC_MASK, 0, 2)) << "one list per object";
    CBitmap strip;
    strip.Attach(Strip(4, 4, {RGB(255, 0, 0), RGB(0, 0, 255)}));
    // Add returns the index of the first new image. The strip is 8 wide and the images 4, so one
    // call adds two.
    EXPECT_EQ(il.Add(&strip, kMaskColour), 0);
    EXPECT_EQ(il.GetImageCount(), 2);

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap canvas;
    canvas.Attach(::CreateBitmap(20, 8, 1, 32, nullptr));
    HGDIOBJ hOld = ::SelectObject(dc.m_hDC, canvas.m_hObject);
    RECT rcAll{0, 0, 20, 8};
    ::FillRect(dc.m_hDC, &rcAll, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The mask keeps the three colour bytes. A point outside the 20 x 8 canvas gives CLR_INVALID,
    // which this turns into white, so the points read must lie inside.
    auto pixel = [&](int x, int y) { return ::GetPixel(dc.m_hDC, x, y) & 0xFFFFFF; };

    // Drawn at the origin, so the image's mask pixel (1, 1) is also canvas pixel (1, 1), and the
    // white fill shows there.
    EXPECT_TRUE(il.Draw(&dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pixel(1, 1), RGB(255, 255, 255)) << "the mask colour lets the background through";
    il.SetBkColor(RGB(0, 255, 0));
    EXPECT_EQ(il.GetBkColor(), RGB(0, 255, 0));
    // ILD_NORMAL uses the list's background colour. Drawn at x = 8, the image has its mask pixel
    // at (9, 1).
    EXPECT_TRUE(il.Draw(&dc, 1, CPoint(8, 0), ILD_NORMAL));
    EXPECT_EQ(pixel(8, 0), RGB(0, 0, 255));
    EXPECT_EQ(pixel(9, 1), RGB(0, 255, 0)) << "the background colour fills the masked pixel";
    // Only indexes 0 and 1 exist; an index past the end and a null DC are both refused.
    EXPECT_FALSE(il.Draw(&dc, 5, CPoint(0, 0), ILD_NORMAL));
    EXPECT_FALSE(il.Draw(nullptr, 0, CPoint(0, 0), ILD_NORMAL));

    CBitmap black;
    black.Attach(Strip(4, 4, {RGB(0, 0, 0)}));
    EXPECT_TRUE(il.Replace(1, &black, nullptr));
    EXPECT_TRUE(il.Draw(&dc, 1, CPoint(14, 0), ILD_NORMAL));
    EXPECT_EQ(pixel(14, 0), RGB(0, 0, 0));
    EXPECT_TRUE(il.Remove(0));
    EXPECT_EQ(il.GetImageCount(), 1);
    // Black was image 1 and is now image 0. It goes into the lower half, whose pixels are still
    // white, so a black result must come from this call.
    EXPECT_TRUE(il.Draw(&dc, 0, CPoint(0, 4), ILD_NORMAL));
    EXPECT_EQ(pixel(0, 4), RGB(0, 0, 0)) << "the images after a removed one move up";
    ::SelectObject(dc.m_hDC, hOld);

    // Attach, Detach and the temporary wrapper of an unowned list.
    HIMAGELIST hList = il.m_hImageList;
    EXPECT_EQ(CImageList::FromHandle(hList), &il);
    // Detach gives up the handle without destroying the list, so from here until owner.Attach no
    // object is responsible for it.
    EXPECT_EQ(il.Detach(), hList);
    CImageList* pTemp = CImageList::FromHandle(hList);
    ASSERT_NE(pTemp, nullptr);
    // The handle has left the permanent map, so the lookup makes a temporary wrapper.
    EXPECT_NE(pTemp, &il);
    EXPECT_EQ(pTemp->GetImageCount(), 1);
    // pTemp is invalid after this; the next check uses the raw handle.
    CImageList::DeleteTempMap();
    EXPECT_EQ(ImageList_GetImageCount(hList), 1) << "deleting a wrapper keeps the list";
    CImageList owner;
    // The new owner destroys the list when it goes out of scope, so the test does not do it by
    // hand.
    EXPECT_TRUE(owner.Attach(hList));
    EXPECT_EQ(CImageList::FromHandle(hList), &owner);

    // A strip from the resources, cut into images of the given width.
    CImageList fromResource;
    EXPECT_TRUE(fromResource.Create("BROWSEU", 4, 1, CLR_NONE));
    // The bitmap is 8 wide, as the browse button's size shows, so images of width 4 give two.
    EXPECT_EQ(fromResource.GetImageCount(), 2);
    CImageList missing;
    EXPECT_FALSE(missing.Create("NOSUCHBITMAP", 4, 1, CLR_NONE));
    EXPECT_EQ(missing.m_hImageList, nullptr);

    // The drag image is the process's one.
    EXPECT_TRUE(owner.BeginDrag(0, CPoint(1, 1)));
    CPoint pt, ptHot;
    EXPECT_NE(CImageList::GetDragImage(&pt, &ptHot), nullptr);
    EXPECT_EQ(ptHot, CPoint(1, 1));
    // There is one drag image for the whole process, so it must be ended here or later drags would
    // meet it.
    CImageList::EndDrag();
    EXPECT_EQ(CImageList::GetDragImage(&pt, &ptHot), nullptr);
    CImageList::DeleteTempMap();
}
