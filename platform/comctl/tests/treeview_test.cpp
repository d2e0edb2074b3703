/*
 * Exercises tree view windows through messages, simulated mouse and keys, and the parent's replies
 * to notifications. The fixture's helpers add items, read them back and turn an item into a point
 * to click, so the tests work from what the control reports. The tests often install a
 * notification handler that refuses, allows or records an action, then check the order of the
 * logged codes as well as the tree's final state. Clearing the log before a step keeps earlier
 * notifications out of that check. The last test joins two trees, with the parent running the drag
 * between them.
 */
#include "fixture.h"

#include <cstring>

using namespace comctltest;

namespace {

class TreeView : public ComctlTest {
protected:
    // Appends under the parent unless told where to go, and returns the handle by which the other
    // helpers name the item.
    HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text, LPARAM data = 0, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCTA in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<char*>(text);
        in.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // The buffer starts empty, so an item that cannot be read gives an empty string.
    static std::string Text(HWND tree, HTREEITEM item) {
        char buf[64] = "";
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    // With textOnly the rectangle covers just the label, which is what a selecting click must hit;
    // without it, the whole row.
    static RECT ItemRect(HWND tree, HTREEITEM item, bool textOnly) {
        RECT r{};
        // The item handle goes in where the rectangle comes back.
        std::memcpy(&r, &item, sizeof item);
        EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    static POINT Centre(RECT r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Leave from out for codes that concern the tree as a whole, such as the root or the caret.
    static HTREEITEM Get(HWND tree, UINT code, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    }
};

TEST_F(TreeView, InsertsInOrderAndWalksTheHierarchy) {
    HWND tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_LINESATROOT, {0, 0, 200, 200}, 10);
    // The roots grow as b; a b; a b c; a b bb c. TVI_SORT compares texts, so "bb" lands between
    // "b" and "c" although it was inserted last.
    HTREEITEM b = Add(tree, TVI_ROOT, "b");
    HTREEITEM a = Add(tree, TVI_ROOT, "a", 0, TVI_FIRST);
    HTREEITEM c = Add(tree, TVI_ROOT, "c", 0, b);
    HTREEITEM m = Add(tree, TVI_ROOT, "bb", 0, TVI_SORT);
    HTREEITEM child = Add(tree, b, "child");
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Get(tree, TVGN_ROOT), a);
    EXPECT_EQ(Get(tree, TVGN_NEXT, a), b);
    EXPECT_EQ(Get(tree, TVGN_NEXT, b), m) << "sorted in after b";
    EXPECT_EQ(Get(tree, TVGN_NEXT, m), c);
    EXPECT_EQ(Get(tree, TVGN_CHILD, b), child);
    EXPECT_EQ(Get(tree, TVGN_PARENT, child), b);
    // A root item answers null for its parent, not TVI_ROOT.
    EXPECT_EQ(Get(tree, TVGN_PARENT, b), nullptr);
    EXPECT_EQ(Get(tree, TVGN_NEXTVISIBLE, b), m) << "the child is hidden while b is collapsed";
    // Expanding is what brings the child into the visible walk; its place in the hierarchy was
    // there before.
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(Get(tree, TVGN_NEXTVISIBLE, b), child);
    EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a))) << "no children";
    EXPECT_EQ(Text(tree, m), "bb");

    Notes().clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    // Deleting b takes its child along, with a notification for both, and the count drops from 5
    // to 3.
    EXPECT_EQ(CodesFrom(tree), (std::vector<UINT>{TVN_DELETEITEMA, TVN_DELETEITEMA})) << "child, then b";
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
    // b was freed above, so its handle must be recognised as no longer naming an item.
    EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b))) << "a stale handle";
}

TEST_F(TreeView, ExpandingNotifiesAndCanBeRefused) {
    HWND tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_LINESATROOT, {0, 0, 200, 200}, 10);
    HTREEITEM p = Add(tree, TVI_ROOT, "p");
    Add(tree, p, "c");
    bool refuse = true;
    OnNotify() = [&](NMHDR* n, LRESULT& r) {
        if (n->code != TVN_ITEMEXPANDINGA) return false;
        // A nonzero result to TVN_ITEMEXPANDING stops the expansion. The test clears refuse later,
        // which the handler sees through its reference.
        r = refuse;
        return true;
    };
    EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p)));
    // A refused item must not be left marked as expanded.
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(p), TVIS_EXPANDED), 0);
    refuse = false;
    // Drops the notification of the refused attempt, so the log below holds only what the click
    // causes.
    Notes().clear();
    // A click on the button toggles it.
    RECT row = ItemRect(tree, p, false);
    // x = 9 falls in the button column at the left of a root item, and y is the middle of its row.
    drive.Click(tree, {19 / 2, (row.top + row.bottom) / 2});
    EXPECT_EQ(CodesFrom(tree, {TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}),
              (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    // The message answers with the state bits under the mask, so a set bit comes back as the flag
    // itself.
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(p), TVIS_EXPANDED), TVIS_EXPANDED);
}

TEST_F(TreeView, HitTestFlagsAndItemRectangles) {
    HWND tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_LINESATROOT, {0, 0, 200, 100}, 10);
    HIMAGELIST il = ImageList_Create(16, 16, ILC_MASK, 2, 2);
    HBITMAP bmp = Strip(16, 16, {RGB(255, 0, 0), RGB(0, 0, 255)});
    ImageList_Add(il, bmp, nullptr);
    // The image list holds its own copy of the pixels, so the strip can go.
    DeleteObject(bmp);
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(il));
    HTREEITEM p = Add(tree, TVI_ROOT, "parent");
    HTREEITEM c = Add(tree, p, "child");
    // The child has to be visible before its rectangle can be asked for.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
    int indent = static_cast<int>(SendMessageA(tree, TVM_GETINDENT, 0, 0));
    // The label rectangles of both items and the child's full row; the test points below are
    // worked out from them.
    RECT pl = ItemRect(tree, p, true), cl = ItemRect(tree, c, true), crow = ItemRect(tree, c, false);
    // The label starts after one indent for the button, the 16 pixel image and 3 pixels of space.
    // The child's label then stands exactly one indent further right.
    EXPECT_EQ(pl.left, indent + 16 + 3) << "lines at root indent one level; then the image";
    EXPECT_EQ(cl.left, pl.left + indent);
    EXPECT_EQ(cl.top, pl.bottom);
    // The full row spans the client width whatever the item's depth.
    EXPECT_EQ(crow.left, 0);
    EXPECT_EQ(crow.right, 200);

    // Points taken from measured rectangles hold for any font height. The same x of half an indent
    // is the button on the parent's row but plain indent on the child's, which lies one level
    // deeper. The window is 100 high, so y = 90 is below the two rows but inside, and y = 150 is
    // outside.
    struct Case {
        POINT pt;
        UINT flags;
        HTREEITEM item;
    } cases[] = {
        {{indent / 2, Centre(pl).y}, TVHT_ONITEMBUTTON, p},
        {{indent / 2, Centre(cl).y}, TVHT_ONITEMINDENT, c},
        {{indent + 4, Centre(pl).y}, TVHT_ONITEMICON, p},
        {Centre(pl), TVHT_ONITEMLABEL, p},
        {{pl.right + 5, Centre(pl).y}, TVHT_ONITEMRIGHT, p},
        {{10, 90}, TVHT_NOWHERE, nullptr},
        {{-5, 10}, TVHT_TOLEFT, nullptr},
        {{10, 150}, TVHT_BELOW, nullptr},
    };
    for (const auto& k : cases) {
        TVHITTESTINFO hit{};
        hit.pt = k.pt;
        auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // The point is printed on failure, since the loop would not otherwise tell which case it
        // was.
        EXPECT_EQ(hit.flags, k.flags) << k.pt.x << "," << k.pt.y;
        EXPECT_EQ(item, k.item) << k.pt.x << "," << k.pt.y;
    }
    // The tree does not destroy a list set on it, so the test does.
    ImageList_Destroy(il);
}

TEST_F(TreeView, ClickSendsNmClickBeforeTheSelectionChanges) {
    HWND tree = Child(WC_TREEVIEWA, TVS_HASBUTTONS, {0, 0, 200, 100}, 10);
    HTREEITEM a = Add(tree, TVI_ROOT, "a");
    HTREEITEM b = Add(tree, TVI_ROOT, "b");
    // 1 is no item handle, so finding null later shows that NM_CLICK did arrive, and that nothing
    // was selected at that moment.
    HTREEITEM caretAtClick = reinterpret_cast<HTREEITEM>(1);
    bool checked = false;
    OnNotify() = [&](NMHDR* n, LRESULT&) {
        if (n->code == NM_CLICK) caretAtClick = Get(tree, TVGN_CARET);
        // The details are checked for the first change only. caretAtClick is still null when the
        // key moves the selection later, and checked keeps that move, whose new item is a, from
        // being held against b.
        if (n->code == TVN_SELCHANGEDA && caretAtClick == nullptr && !checked) {
            checked = true;
            auto* nm = reinterpret_cast<NMTREEVIEWA*>(n);
            EXPECT_EQ(nm->itemNew.hItem, b);
            EXPECT_EQ(nm->itemOld.hItem, nullptr);
            EXPECT_EQ(nm->action, static_cast<UINT>(TVC_BYMOUSE));
        }
        // Not handling the notification leaves the click and the selection to go their normal way.
        return false;
    };
    drive.Click(tree, Centre(ItemRect(tree, b, true)));
    EXPECT_EQ(CodesFrom(tree, {NM_CLICK, TVN_SELCHANGINGA, TVN_SELCHANGEDA}),
              (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(caretAtClick, nullptr);
    EXPECT_EQ(Get(tree, TVGN_CARET), b);
    EXPECT_EQ(GetFocus(), tree);

    // Keys: TVN_KEYDOWN first, then the move.
    Notes().clear();
    // The click gave the tree the focus, so the key moves the caret from b up to a.
    drive.Key(VK_UP);
    EXPECT_EQ(CodesFrom(tree, {TVN_KEYDOWN, TVN_SELCHANGINGA, TVN_SELCHANGEDA}),
              (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(Get(tree, TVGN_CARET), a);
}

TEST_F(TreeView, LabelEditingCommitsOnEnterAndCancelsOnEscape) {
    HWND tree = Child(WC_TREEVIEWA, TVS_EDITLABELS, {0, 0, 200, 100}, 10);
    HTREEITEM a = Add(tree, TVI_ROOT, "alpha");
    std::vector<std::string> endTexts;
    bool accept = true;
    OnNotify() = [&](NMHDR* n, LRESULT& r) {
        if (n->code == TVN_BEGINLABELEDITA) {
            // Only the first edit opens on "alpha"; once one has ended, later edits open on
            // "beta".
            if (endTexts.empty()) {
                EXPECT_STREQ(reinterpret_cast<NMTVDISPINFOA*>(n)->item.pszText, "alpha");
            }
        }
        // The begin notification is left unhandled too, so its result does not stop the edit.
        if (n->code != TVN_ENDLABELEDITA) return false;
        auto* di = reinterpret_cast<NMTVDISPINFOA*>(n);
        // A cancelled edit reports a null text, which is recorded as a word of its own and not
        // read.
        endTexts.push_back(di->item.pszText ? di->item.pszText : "<null>");
        // Nonzero stores the new text in the item; zero drops it.
        r = accept;
        return true;
    };
    // The item must be selected and the tree focused beforehand, because a first click would only
    // do that and start no edit.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    SetFocus(tree);
    drive.Idle();
    Notes().clear();
    // The second click on the selected label starts the edit after the
    // double-click time.
    drive.Click(tree, Centre(ItemRect(tree, a, true)));
    // No edit box yet: the click could still turn out to be the first half of a double click.
    EXPECT_EQ(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    drive.Advance(GetDoubleClickTime() + 10);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetFocus(), edit);
    drive.Type("beta\r");
    EXPECT_EQ(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    // Ending the edit destroys the box, and the focus goes back to the tree.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Text(tree, a), "beta");
    EXPECT_EQ(GetFocus(), tree);

    accept = false;
    // Asking by message opens the edit at once, with no wait. The label is selected at the start,
    // so typing replaces it: the parent is told "gamma", not "betagamma".
    SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a));
    drive.Type("gamma\r");
    EXPECT_EQ(Text(tree, a), "beta") << "the parent refused";

    // The parent would accept again, so only the Escape can be what keeps "beta".
    accept = true;
    SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a));
    drive.Type("delta");
    drive.Key(VK_ESCAPE);
    EXPECT_EQ(Text(tree, a), "beta");
    // The refused "gamma" is listed as well, since the parent is asked before the text is stored.
    EXPECT_EQ(endTexts, (std::vector<std::string>{"beta", "gamma", "<null>"}));
    EXPECT_EQ(CodesFrom(tree, {TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA}),
              (std::vector<UINT>{TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA, TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA,
                                 TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA}));
}

TEST_F(TreeView, BeginLabelEditCanBeRefused) {
    HWND tree = Child(WC_TREEVIEWA, TVS_EDITLABELS, {0, 0, 200, 100}, 10);
    HTREEITEM a = Add(tree, TVI_ROOT, "alpha");
    OnNotify() = [&](NMHDR* n, LRESULT& r) {
        // Nonzero for the begin notification refuses the edit; any other code gets zero.
        r = n->code == TVN_BEGINLABELEDITA;
        return true;
    };
    EXPECT_EQ(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)), 0);
    // An edit that never began sends no end notification.
    EXPECT_EQ(CodesFrom(tree, {TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA}), (std::vector<UINT>{TVN_BEGINLABELEDITA}));
}

// Drag and drop between two trees the way a parent does it: TVN_BEGINDRAG
// from the source, a drag image and the capture, drop highlight in the
// target, the item moved on release.
TEST_F(TreeView, DragAndDropBetweenTwoTrees) {
    HWND left = Child(WC_TREEVIEWA, TVS_HASBUTTONS, {0, 0, 200, 200}, 10);
    // The right tree starts at x = 300 in the host, an offset needed again when the drop point is
    // worked out.
    HWND right = Child(WC_TREEVIEWA, TVS_HASBUTTONS, {300, 0, 500, 200}, 11);
    HTREEITEM dragged = Add(left, TVI_ROOT, "dragged", 42);
    Add(left, TVI_ROOT, "stays");
    HTREEITEM target = Add(right, TVI_ROOT, "target");
    Add(right, TVI_ROOT, "other");

    // Shared by both handlers: the notification handler fills it in when the drag starts, and the
    // message handler acts only while active is set.
    struct DragState {
        bool active = false;
        HTREEITEM item = nullptr;
        HIMAGELIST image = nullptr;
        std::vector<std::string> events;
    } st;
    OnNotify() = [&](NMHDR* n, LRESULT&) {
        if (n->code != TVN_BEGINDRAGA) return false;
        auto* nm = reinterpret_cast<NMTREEVIEWA*>(n);
        st.events.push_back("begindrag");
        EXPECT_EQ(nm->itemNew.hItem, dragged);
        EXPECT_EQ(nm->itemNew.lParam, 42);
        st.item = nm->itemNew.hItem;
        // The tree makes the image but the caller owns it, so it is kept for the release to
        // destroy.
        st.image = reinterpret_cast<HIMAGELIST>(
            SendMessageA(n->hwndFrom, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(st.item)));
        EXPECT_TRUE(st.image);
        ImageList_BeginDrag(st.image, 0, 0, 0);
        // The drag point is in the source tree's client coordinates, while the image is moved over
        // the host, so it is mapped first.
        POINT p = nm->ptDrag;
        MapWindowPoints(n->hwndFrom, host, &p, 1);
        ImageList_DragEnter(host, p.x, p.y);
        // With the capture, mouse messages reach the host even while the pointer is over a tree;
        // without it the handler below would see neither the moves nor the release.
        SetCapture(host);
        st.active = true;
        return true;
    };
    OnMessage() = [&](HWND h, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
        // Before the drag starts, and after it ends, the host's messages pass through untouched.
        if (h != host || !st.active) return false;
        // While captured the pointer may be left of or above the host. The cast to short keeps the
        // sign: 65531 becomes -5.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (msg == WM_MOUSEMOVE) {
            ImageList_DragMove(p.x, p.y);
            POINT in = p;
            MapWindowPoints(host, right, &in, 1);
            TVHITTESTINFO hit{};
            hit.pt = in;
            auto over = reinterpret_cast<HTREEITEM>(SendMessageA(right, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            // The image is hidden while the highlight is redrawn and shown again afterwards, or
            // the tree would paint over it and leave traces.
            ImageList_DragShowNolock(FALSE);
            // Off the items over is null, which clears the highlight.
            SendMessageA(right, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(over));
            ImageList_DragShowNolock(TRUE);
            if (over) st.events.push_back("over");
            r = 0;
            return true;
        }
        if (msg == WM_LBUTTONUP) {
            // Leaving the window takes the image off it before the drag ends; the image list
            // itself is destroyed only after that.
            ImageList_DragLeave(host);
            ImageList_EndDrag();
            ReleaseCapture();
            st.active = false;
            // The drop goes to the item the last move highlighted, so it must be read before the
            // next line clears it.
            auto over = reinterpret_cast<HTREEITEM>(SendMessageA(right, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
            SendMessageA(right, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
            // Released over no item, the dragged one stays where it was and only the clean-up
            // runs.
            if (over) {
                char buf[64];
                TVITEMA it{};
                it.mask = TVIF_TEXT | TVIF_PARAM;
                it.hItem = st.item;
                it.pszText = buf;
                it.cchTextMax = sizeof buf;
                SendMessageA(left, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
                TVINSERTSTRUCTA in{};
                in.hParent = over;
                in.hInsertAfter = TVI_LAST;
                // The structure that read the item serves to insert it: its mask carries over both
                // the text and the value 42.
                in.item = it;
                SendMessageA(right, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in));
                // The old item goes last. Its text is already in buf and its copy is in place, so
                // nothing still needs it.
                SendMessageA(left, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(st.item));
                st.events.push_back("drop");
            }
            ImageList_Destroy(st.image);
            r = 0;
            return true;
        }
        return false;
    };
    POINT from = Centre(ItemRect(left, dragged, true));
    RECT tr = ItemRect(right, target, true);
    // Shifts the label's centre from the right tree's coordinates into the host's.
    POINT to{300 + Centre(tr).x, Centre(tr).y};
    POINT fromHost = from;
    MapWindowPoints(left, host, &fromHost, 1);
    drive.Press(left, from);
    // Ten pixels with the button down is far enough for the tree to take it as a drag; the
    // notification it sends hands the capture to the host.
    drive.MoveTo(left, {from.x + 10, from.y});
    // From here the moves go to the host, since it holds the capture. The last one ends on the
    // target's label.
    drive.MoveTo(host, {to.x - 20, to.y});
    drive.MoveTo(host, to);
    EXPECT_EQ(SendMessageA(right, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0), reinterpret_cast<LRESULT>(target));
    // The highlight shows both as the tree's drop target and as a state bit of the item.
    EXPECT_EQ(SendMessageA(right, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(target), TVIS_DROPHILITED),
              TVIS_DROPHILITED);
    drive.Release(host, to);
    drive.Idle();

    // Stops here if too little was recorded, as front and back need a list that is not empty. The
    // number of "over" entries is left open, since it depends on how far the label reaches.
    ASSERT_GE(st.events.size(), 2u);
    EXPECT_EQ(st.events.front(), "begindrag");
    EXPECT_EQ(st.events.back(), "drop");
    EXPECT_EQ(CodesFrom(left, {TVN_BEGINDRAGA, NM_CLICK, TVN_SELCHANGINGA, TVN_DELETEITEMA}),
              (std::vector<UINT>{TVN_BEGINDRAGA, TVN_DELETEITEMA}))
        << "a drag is no click and selects nothing";
    // One of the left tree's two items has moved, making three on the right: the two roots and the
    // new child.
    EXPECT_EQ(SendMessageA(left, TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(right, TVM_GETCOUNT, 0, 0), 3);
    auto moved = Get(right, TVGN_CHILD, target);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Text(right, moved), "dragged");
    // The release cleared the highlight, so no item remains marked.
    EXPECT_EQ(SendMessageA(right, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0), 0);
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr) << "the drag is over";
}

}  // namespace
