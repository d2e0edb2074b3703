// The hierarchical tree on the headless screen: sorted children, the
// refused duplicate, hidden leaves, lazy loading, keys, mouse and pictures.
#include "widgets.h"

#include <foundation/hiertree.h>

#include <tvtest/reference.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using foundtest::HostWindow;

namespace {

// A tree whose lazy loading the test drives: OnInitialUpdate only records.
class TestTree : public CTVHierTree {
public:
    std::vector<CTVHierTreeItem*> loads;
    void OnInitialUpdate(CTVHierTreeItem* item) override {
        loads.push_back(item);
        CTVHierTree::OnInitialUpdate(item);
    }
    using CTVHierTree::GetRoot;
    CTVHierTreeItem* Hit(CPoint p) { return HitDetect(p); }
};

// Goes by the child list and not by what is visible, so hidden children are named too. No children
// give an empty string.
std::string ChildNames(CTVHierTreeItem* item) {
    std::string out;
    for (POSITION pos = item->GetHeadChildPos(); pos != nullptr;) {
        if (!out.empty()) out += ",";
        out += item->GetNextChild(pos)->GetName();
    }
    return out;
}

class Tree : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    // Declared before the tree, which is created as its child window. The tree is a member and not
    // on the heap, so TearDown destroys its window while the object still exists.
    HostWindow host{300, 400};
    TestTree tree;

    void SetUp() override { Make(CRect(0, 0, 200, 300)); }
    // Apart from SetUp so that a test can take another size; it must destroy the current window
    // first, as one CWnd holds one window at a time.
    void Make(const CRect& rect) {
        ASSERT_TRUE(tree.Create(nullptr, "tree", WS_CHILD | WS_VISIBLE, rect, &host, 2));
        drive.Idle();
    }
    void TearDown() override {
        if (tree.m_hWnd != nullptr) tree.DestroyWindow();
        drive.DestroyAll();
        foundtest::DeleteTempMaps();
    }
    // An item that needs no loading.
    CTVHierTreeItem* Loaded(const char* name, BOOL folder, BOOL hideLeaves = FALSE) {
        auto* item = new CTVHierTreeItem(&tree, name, folder, nullptr, nullptr, hideLeaves);
        // New items start dirty, and selecting a dirty one asks for loading instead. Clearing the
        // flag makes the item usable at once. Until it is added to a parent it belongs to the
        // caller.
        item->SetDirty(FALSE);
        return item;
    }
    CTVHierTreeItem* Root(BOOL hideLeaves = FALSE) {
        CTVHierTreeItem* root = Loaded("root", TRUE, hideLeaves);
        tree.AttachRoot(root);
        drive.Idle();
        return root;
    }
    int ScrollMax() {
        int low = 0, high = 0;
        tree.GetScrollRange(SB_VERT, &low, &high);
        return high;
    }
    int TotalHeight() {
        int mode;
        SIZE total, page, line;
        tree.GetDeviceScrollSizes(mode, total, page, line);
        return total.cy;
    }
    std::string Selected() { return tree.GetCurSel() ? std::string(tree.GetCurSel()->GetName()) : "<none>"; }
};

TEST_F(Tree, ChildrenSortFoldersFirstAndADuplicateIsRefused) {
    CTVHierTreeItem* root = Root();
    EXPECT_TRUE(tree.AddItem(Loaded("b", FALSE), root));
    EXPECT_TRUE(tree.AddItem(Loaded("a", FALSE), root));
    EXPECT_TRUE(tree.AddItem(Loaded("z", TRUE), root));
    // Added as b, a, z: the folder z leads in spite of its name, then come the leaves by name.
    EXPECT_EQ("z,a,b", ChildNames(root));
    EXPECT_EQ(4, tree.GetVisibleCount());
    const int total = TotalHeight();

    CTVHierTreeItem* again = Loaded("a", FALSE);
    EXPECT_FALSE(tree.AddItem(again, root));
    EXPECT_EQ(nullptr, again->GetParent());
    EXPECT_EQ(4, tree.GetVisibleCount());
    EXPECT_EQ(total, TotalHeight());
    EXPECT_EQ(3, root->GetChildCount());
    delete again;  // the caller kept it
    EXPECT_EQ("z,a,b", ChildNames(root));

    // The sibling chain follows the list.
    CTVHierTreeItem* z = root->GetHeadChild();
    ASSERT_NE(nullptr, z->GetNext());
    EXPECT_STREQ("a", z->GetNext()->GetName());
    EXPECT_STREQ("b", z->GetNext()->GetNext()->GetName());
    EXPECT_EQ(nullptr, z->GetPrev());

    // An item whose sort flag was cleared goes to the tail.
    CTVHierTreeItem* unsorted = Loaded("0", TRUE);
    // The flag has to be cleared before AddItem, which picks the place. Sorted, this folder would
    // stand ahead of the leaves.
    unsorted->SetSortFlag(FALSE);
    EXPECT_TRUE(tree.AddItem(unsorted, root));
    EXPECT_EQ("z,a,b,0", ChildNames(root));

    tree.RemoveItem(root->GetHeadChild());
    EXPECT_EQ("a,b,0", ChildNames(root));
    EXPECT_EQ(4, tree.GetVisibleCount());

    // Inserting keeps list and chain together; a child taken out is the
    // caller's.
    CTVHierTreeItem* b = root->GetHeadChild()->GetNext();
    // The new item lands directly before b, and not by name: sorted, ins would follow b.
    EXPECT_TRUE(tree.InsertItem(Loaded("ins", FALSE), b));
    EXPECT_EQ("a,ins,b,0", ChildNames(root));
    EXPECT_STREQ("ins", b->GetPrev()->GetName());
    EXPECT_STREQ("a", b->GetPrev()->GetPrev()->GetName());
    EXPECT_EQ(5, tree.GetVisibleCount());
    // Both ends of the cut are checked: the removed head no longer points to ins, and ins, now
    // first, no longer points back.
    CTVHierTreeItem* head = root->RemoveHeadChild();
    ASSERT_NE(nullptr, head);
    EXPECT_STREQ("a", head->GetName());
    EXPECT_EQ(nullptr, head->GetNext());
    EXPECT_EQ(nullptr, root->GetHeadChild()->GetPrev());
    delete head;
    EXPECT_EQ(nullptr, root->GetChildAt(nullptr));
    tree.RemoveItem(nullptr);
    CTVHierTreeItem empty(&tree, "empty", TRUE);
    EXPECT_EQ(nullptr, empty.RemoveHeadChild());
}

TEST_F(Tree, HiddenLeavesAreNeitherDrawnNorReached) {
    CTVHierTreeItem* root = Loaded("root", TRUE, TRUE);
    for (const char* name : {"..", "d1", "d2"}) root->AddChild(Loaded(name, TRUE, TRUE));
    for (const char* name : {"f1", "f2"}) root->AddChild(Loaded(name, FALSE, TRUE));
    tree.AttachRoot(root);
    tree.SetFocus();
    drive.Idle();
    EXPECT_EQ(3, tree.GetVisibleCount());  // root, d1, d2

    CRect r1, r2, rootRect;
    root->GetItemRect(rootRect);
    POSITION pos = root->GetHeadChildPos();
    root->GetNextChild(pos);  // ".."
    root->GetNextChild(pos)->GetItemRect(r1);
    root->GetNextChild(pos)->GetItemRect(r2);
    EXPECT_EQ(rootRect.bottom, r1.top);  // no room taken by ".."
    EXPECT_EQ(r1.bottom, r2.top);

    // The walk opens with the selection before the first key, so four presses give five names.
    // From root the step passes over the hidden \"..\" to d1; after d2 only hidden leaves follow,
    // so the selection stays.
    std::string walk = Selected();
    for (int i = 0; i < 4; ++i) {
        drive.Key(VK_DOWN);
        drive.Idle();
        walk += " " + Selected();
    }
    EXPECT_EQ("root d1 d2 d2 d2", walk);
    walk = Selected();
    for (int i = 0; i < 3; ++i) {
        drive.Key(VK_UP);
        drive.Idle();
        walk += " " + Selected();
    }
    EXPECT_EQ("d2 d1 root root", walk);

    // Without hiding, ".." and the leaves are there.
    CTVHierTreeItem* open = Loaded("open", TRUE);
    for (const char* name : {"..", "x"}) open->AddChild(Loaded(name, TRUE));
    open->AddChild(Loaded("f", FALSE));
    tree.AttachRoot(open);
    drive.Idle();
    EXPECT_EQ(4, tree.GetVisibleCount());
}

TEST_F(Tree, DirtyItemKeepsOldSelectionUntilLoadedThenRunsPendingExpand) {
    CTVHierTreeItem* root = Root();
    auto* lazy = new CTVHierTreeItem(&tree, "lazy", TRUE);
    ASSERT_TRUE(tree.AddItem(lazy, root));
    // The item was made without Loaded and is still dirty, so selecting it only starts its loading
    // and marks it busy. The selection stays on root until PostInitialUpdate reports the item as
    // loaded.
    tree.SetCurSel(lazy);
    EXPECT_EQ("root", Selected());
    ASSERT_EQ(1u, tree.loads.size());
    EXPECT_EQ(lazy, tree.loads[0]);
    EXPECT_TRUE(lazy->IsBusy());
    tree.SetCurSel(lazy);  // busy: nothing
    EXPECT_EQ(1u, tree.loads.size());

    tree.Expand(lazy, 1);  // only remembered while dirty
    EXPECT_TRUE(lazy->IsHiding());
    auto* child = Loaded("child", FALSE);
    lazy->AddChild(child);
    // Comes after the child is added, because this call ends the loading and carries out what was
    // put off: the selection of lazy and the expanding asked for while it was dirty. Three rows
    // result: root, lazy and child.
    tree.PostInitialUpdate(lazy);
    EXPECT_EQ("lazy", Selected());
    EXPECT_FALSE(lazy->IsBusy());
    EXPECT_FALSE(lazy->IsDirty());
    EXPECT_FALSE(lazy->IsHiding());
    EXPECT_TRUE(child->IsShown());
    EXPECT_EQ(3, tree.GetVisibleCount());
}

TEST_F(Tree, UpDownAtTheEdges) {
    CTVHierTreeItem* root = Root();
    CTVHierTreeItem* a = Loaded("a", TRUE);
    CTVHierTreeItem* b = Loaded("b", TRUE);  // expanded later, without children
    tree.AddItem(a, root);
    tree.AddItem(b, root);
    tree.AddItem(Loaded("c", FALSE), root);
    tree.AddItem(Loaded("a1", FALSE), a);
    // With this and the next call the rows are root, a, a1, b, c, with b expanded but empty.
    tree.Expand(a, 1);
    tree.Expand(b, 1);
    tree.SetFocus();
    drive.Idle();

    tree.SetCurSel(root);
    drive.Key(VK_UP);
    EXPECT_EQ("root", Selected());
    tree.SetCurSel(a->GetHeadChild());
    drive.Key(VK_UP);
    EXPECT_EQ("a", Selected());
    // Up from c meets b, which has nothing below it to enter. Up from b goes to a1, the last
    // visible row inside a, and not to a itself.
    tree.SetCurSel(root->GetTailChild());
    drive.Key(VK_UP);
    EXPECT_EQ("b", Selected());  // an expanded folder without children
    drive.Key(VK_UP);
    EXPECT_EQ("a1", Selected());
    tree.SetCurSel(root->GetTailChild());
    drive.Key(VK_DOWN);
    EXPECT_EQ("c", Selected());
    drive.KeyWith(VK_CONTROL, VK_HOME);
    EXPECT_EQ("root", Selected());
    drive.KeyWith(VK_CONTROL, VK_END);
    EXPECT_EQ("c", Selected());
    // In a dialog this code makes the arrow keys go to the tree instead of moving the focus to
    // another control.
    EXPECT_EQ(DLGC_WANTARROWS, tree.SendMessage(WM_GETDLGCODE));
}

TEST_F(Tree, PageDownMovesAClientHeightOfItems) {
    tree.DestroyWindow();
    // An item without a tree is enough to measure a row, and the height is needed before the
    // window is made ten rows high.
    CTVHierTreeItem probe(nullptr, "root", TRUE);
    CRect row;
    probe.GetItemRect(row);
    Make(CRect(0, 0, 200, row.Height() * 10));
    CTVHierTreeItem* root = Root();
    char name[8];
    for (int i = 0; i < 15; ++i) {
        // Two digits keep the order by name equal to the order by number; without the zero, f10
        // would sort before f2.
        std::snprintf(name, sizeof name, "f%02d", i);
        tree.AddItem(Loaded(name, FALSE), root);
    }
    tree.SetFocus();
    // Counting root as row 0, f09 is row 10. The next page would be row 20 and stops at the last,
    // row 15, which is f14. A page up from there gives row 5, f04.
    drive.Key(VK_NEXT);
    EXPECT_EQ("f09", Selected());
    drive.Key(VK_NEXT);
    EXPECT_EQ("f14", Selected());  // fewer at the end
    drive.Key(VK_PRIOR);
    EXPECT_EQ("f04", Selected());
    EXPECT_GT(ScrollMax(), 0);
}

TEST_F(Tree, ClickSelectsAndDoubleClickToggles) {
    CTVHierTreeItem* root = Root();
    CTVHierTreeItem* a = Loaded("a", TRUE);
    tree.AddItem(a, root);
    tree.AddItem(Loaded("a1", FALSE), a);
    drive.Idle();
    CRect r;
    a->GetItemRect(r);
    drive.Click(tree.m_hWnd, r.CenterPoint());
    drive.Idle();
    EXPECT_EQ("a", Selected());
    EXPECT_EQ(tree.m_hWnd, ::GetFocus());
    EXPECT_TRUE(a->IsHiding());
    // Each double click, and Return below, flips the same state: opening shows root, a and a1,
    // closing leaves root and a.
    drive.DoubleClick(tree.m_hWnd, r.CenterPoint());
    drive.Idle();
    EXPECT_FALSE(a->IsHiding());
    EXPECT_EQ(3, tree.GetVisibleCount());
    drive.DoubleClick(tree.m_hWnd, r.CenterPoint());
    drive.Idle();
    EXPECT_TRUE(a->IsHiding());
    EXPECT_EQ(2, tree.GetVisibleCount());
    drive.Key(VK_RETURN);
    EXPECT_FALSE(a->IsHiding());
    EXPECT_EQ(nullptr, tree.Hit(CPoint(199, 299)));
}

// One character a pixel: '.' white, '#' black, 'S' the highlight, '+'
// anything else.
std::string Picture(HWND hwnd) {
    platform::Surface shot = platform::testing::CapturePixels(hwnd, true);
    const std::uint32_t highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // GetSysColor gives red in the lowest byte, while the pixels hold it in the third, so red and
    // blue change places: 0x663300 becomes 0x003366. Without the swap a highlight with unequal red
    // and blue would come out as '+'.
    const std::uint32_t hl = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
    std::string out;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Rows are stride pixels apart, which can be more than width. The mask drops the top
            // byte, so only the colour is compared.
            const std::uint32_t p = shot.pixels[static_cast<size_t>(y * shot.stride + x)] & 0xFFFFFF;
            out += p == 0xFFFFFF ? '.' : p == 0 ? '#' : p == hl ? 'S' : '+';
        }
        out += '\n';
    }
    return out;
}

// A row is tall enough for its name in the tree's font: underscores, which
// lie in the font's descent, show under the icons' row.
TEST_F(Tree, NamesShowWholeWithTheirDescent) {
    CTVHierTreeItem* root = Root();
    CTVHierTreeItem* leaf = Loaded("__________", FALSE);
    tree.AddItem(leaf, root);
    tree.Expand(root, 1);
    drive.Idle();
    ::UpdateWindow(tree.m_hWnd);
    CRect rect;
    leaf->GetItemRect(rect);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    EXPECT_GE(rect.Height(), tm.tmHeight + 4) << "the name's font within the 2 pixels Draw leaves above and below";
    const std::string picture = Picture(tree.m_hWnd);
    const int width = static_cast<int>(picture.find('\n'));
    // Pixel (x, y) stands at y * (width + 1) + x, the 1 being the line break. In a picture 200
    // wide, (19, 2) is at 421. The right edge is held to width, or the count would run into the
    // next row.
    int ink = 0;
    // The name starts after the leaf icon (4 + 15 pixels in).
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left + 19; x < std::min<int>(rect.right, width); ++x)
            ink += picture[static_cast<size_t>(y * (width + 1) + x)] != '.';
    EXPECT_GE(ink, 20) << "the underscores " << rect.top << "," << rect.bottom << "\n" << picture.substr(0, static_cast<size_t>(40 * (width + 1)));
}

TEST_F(Tree, ThreeLevelsWithConnectors) {
    tree.DestroyWindow();
    Make(CRect(0, 0, 120, 110));
    CTVHierTreeItem* root = Root();
    CTVHierTreeItem* docs = Loaded("docs", TRUE);
    tree.AddItem(docs, root);
    tree.AddItem(Loaded("note", FALSE), docs);
    tree.AddItem(Loaded("src", TRUE), root);
    tree.AddItem(Loaded("x", FALSE), root);
    tree.Expand(docs, 1);
    tree.SetCurSel(docs);
    drive.Idle();
    ::SetFocus(host.m_hWnd);
    drive.Idle();
    // Taken with the focus on the host, the second picture with the focus on the tree, so the
    // selected row is checked in both states. The idle pass before each lets the repaint happen.
    tvtest::ExpectReference(TV_FOUNDATION_REFERENCE_DIR, "tree_selected", Picture(tree.m_hWnd));
    tree.SetFocus();
    drive.Idle();
    tvtest::ExpectReference(TV_FOUNDATION_REFERENCE_DIR, "tree_selected_focus", Picture(tree.m_hWnd));
}

}  // namespace
