// The hierarchical tree: items in sorted child lists with a sibling chain,
// drawn with connector lines, loaded lazily and walked by keys and mouse.
#include <foundation/hiertree.h>
#include <foundation/tvwinapp.h>

#include "foundation_internal.h"

#include <algorithm>
#include <cstring>

// Keeps a tree of items and shows it as indented rows in a scrolling window. Each parent owns its
// children through a list, while the siblings are also linked to each other, and both orders must
// stay the same. DrawTree gives each open row its rectangle, and hit tests, repaints and scrolling
// use those rectangles afterwards. The tree's m_nVisible counts the shown rows and sets the scroll
// range, so code that shows, hides or removes items has to keep it right. A dirty item is loaded
// before it can be selected or expanded.
HICON CTVHierTreeItem::m_hIconPlus = nullptr;
HICON CTVHierTreeItem::m_hIconMinus = nullptr;
HICON CTVHierTreeItem::m_hIconLeaf = nullptr;

namespace {

bool IsParentEntry(const CString& name) { return std::strcmp(name, "..") == 0; }

// The height of a row: the default font's line, at least the 16 of the
// icons, and enough for Draw to write the name in the stock ANSI variable
// font within the 2 pixels it leaves above and below, descent included
// (measured once: the font does not change).
int RowHeight(CDC& dc) {
    TEXTMETRICA tm = {};
    dc.GetTextMetrics(&tm);
    static const int name = foundation::LineHeight(dc.m_hDC, static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT)));
    // With a text height of 16, no leading and a measured line of 16, the row becomes 20 high,
    // because the name needs its 4 extra pixels.
    return std::max<int>({16, tm.tmHeight + tm.tmExternalLeading, name + 4});
}

}  // namespace

// ---- items -------------------------------------------------------------------

CTVHierTreeItem::CTVHierTreeItem(CTVHierTree* tree, const char* description, BOOL folder, HICON icon,
                                 HICON selectedIcon, BOOL hideLeaves)
    : m_description(description ? description : ""),
      m_bFolder(folder),
      m_hIcon(icon),
      m_hSelectedIcon(selectedIcon),
      m_pTree(tree),
      m_bHideLeaves(hideLeaves) {
    // The three icons are shared by all items and loaded when the first one is made.
    if (m_hIconPlus == nullptr) {
        m_hIconPlus = ::LoadIconA(FoundationModule(), "IDI_PLUS");
        m_hIconMinus = ::LoadIconA(FoundationModule(), "IDI_MINUS");
        m_hIconLeaf = ::LoadIconA(FoundationModule(), "IDI_LEAF");
    }
    // A DC without a window measures on the screen, so items can be made before the tree has a
    // window.
    CClientDC dc(nullptr);
    const CSize text = dc.GetTextExtent(m_description);
    // The 43 pixels are what Draw uses beside the name: 4 at each side, 15 for the mark and 20 for
    // an icon. A name 60 wide gives a rectangle 103 wide. DrawTree later moves it but keeps its
    // size.
    m_rect = CRect(0, 0, text.cx + 43, RowHeight(dc));
}

CTVHierTreeItem::~CTVHierTreeItem() { Remove(); }

CTVHierTreeItem* CTVHierTreeItem::GetNextChild(POSITION& pos) const {
    return static_cast<CTVHierTreeItem*>(m_children.GetNext(pos));
}

CTVHierTreeItem* CTVHierTreeItem::GetHeadChild() const {
    return m_children.IsEmpty() ? nullptr : static_cast<CTVHierTreeItem*>(m_children.GetHead());
}

CTVHierTreeItem* CTVHierTreeItem::GetTailChild() const {
    return m_children.IsEmpty() ? nullptr : static_cast<CTVHierTreeItem*>(m_children.GetTail());
}

CTVHierTreeItem* CTVHierTreeItem::GetChildAt(POSITION pos) const {
    return pos == nullptr ? nullptr : static_cast<CTVHierTreeItem*>(m_children.GetAt(pos));
}

POSITION CTVHierTreeItem::FindChild(CTVHierTreeItem* item, POSITION start) const {
    return m_children.Find(item, start);
}

CTVHierTreeItem* CTVHierTreeItem::GetLastFolder() const {
    for (POSITION pos = m_children.GetTailPosition(); pos != nullptr;) {
        auto* child = static_cast<CTVHierTreeItem*>(m_children.GetPrev(pos));
        if (child->IsFolder()) return child;
    }
    return nullptr;
}

POSITION CTVHierTreeItem::InsertChildBefore(POSITION pos, CTVHierTreeItem* item) {
    // The sibling links and the list are two records of the same order. Drawing walks the list and
    // key movement follows the links, so an insertion has to update both.
    if (pos != nullptr) item->InsertBefore(GetChildAt(pos));
    return m_children.InsertBefore(pos, item);
}

POSITION CTVHierTreeItem::InsertChildAfter(POSITION pos, CTVHierTreeItem* item) {
    if (pos != nullptr) item->InsertAfter(GetChildAt(pos));
    return m_children.InsertAfter(pos, item);
}

// Returns FALSE when a child met on the way has the same name, and the item then still belongs to
// the caller. Otherwise it goes before the first child that is greater: "b" added to "a" and "c"
// lands before "c".
BOOL CTVHierTreeItem::AddChild(CTVHierTreeItem* item) {
    // An item whose sort flag was cleared goes to the tail, once the name
    // check has seen every child.
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CTVHierTreeItem* child = GetNextChild(pos);
        if (std::strcmp(child->m_description, item->m_description) == 0) return FALSE;
        if (item->m_bSort && *item < *child) {
            item->m_pParent = this;
            InsertChildBefore(here, item);
            return TRUE;
        }
    }
    item->m_pParent = this;
    AddChildTail(item);
    return TRUE;
}

// The item's destructor does not touch its parent's list, so the entries have to go before the
// delete, or the list would keep a dangling pointer.
void CTVHierTreeItem::RemoveChild(CTVHierTreeItem* item) {
    for (POSITION pos = m_children.Find(item); pos != nullptr; pos = m_children.Find(item)) {
        m_children.RemoveAt(pos);
    }
    delete item;
}

// The caller gets the item itself and must delete it, but Remove has already deleted everything
// below it.
CTVHierTreeItem* CTVHierTreeItem::RemoveChildAt(POSITION pos) {
    CTVHierTreeItem* child = GetChildAt(pos);
    if (child == nullptr) return nullptr;
    m_children.RemoveAt(pos);
    child->Remove();
    return child;
}

CTVHierTreeItem* CTVHierTreeItem::RemoveHeadChild() { return RemoveChildAt(m_children.GetHeadPosition()); }

CTVHierTreeItem* CTVHierTreeItem::RemoveTailChild() { return RemoveChildAt(m_children.GetTailPosition()); }

void CTVHierTreeItem::InsertBefore(CTVHierTreeItem* item) {
    m_pPrev = item->m_pPrev;
    if (m_pPrev != nullptr) m_pPrev->m_pNext = this;
    m_pNext = item;
    item->m_pPrev = this;
}

void CTVHierTreeItem::InsertAfter(CTVHierTreeItem* item) {
    m_pNext = item->m_pNext;
    if (m_pNext != nullptr) m_pNext->m_pPrev = this;
    m_pPrev = item;
    item->m_pNext = this;
}

// Closes the gap in the sibling chain and deletes the whole subtree, each child running this
// method through its own destructor. The tree's root and selection pointers are cleared last, so
// neither points to a deleted item.
void CTVHierTreeItem::Remove() {
    if (m_pPrev != nullptr) m_pPrev->m_pNext = m_pNext;
    if (m_pNext != nullptr) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = nullptr;
    m_pNext = nullptr;
    while (!m_children.IsEmpty()) {
        auto* child = static_cast<CTVHierTreeItem*>(m_children.RemoveHead());
        delete child;
    }
    if (m_pTree != nullptr) {
        if (m_pTree->m_pRoot == this) m_pTree->m_pRoot = nullptr;
        if (m_pTree->m_pCurSel == this) m_pTree->m_pCurSel = nullptr;
    }
}

BOOL CTVHierTreeItem::operator==(const CTVHierTreeItem& other) const {
    return m_bFolder == other.m_bFolder && std::strcmp(m_description, other.m_description) == 0;
}

BOOL CTVHierTreeItem::operator<(const CTVHierTreeItem& other) const {
    // Folders come before leaves whatever their names are: a folder "z" is less than a leaf "a".
    if (m_bFolder != other.m_bFolder) return m_bFolder;
    return std::strcmp(m_description, other.m_description) < 0;
}

BOOL CTVHierTreeItem::operator>(const CTVHierTreeItem& other) const {
    if (m_bFolder != other.m_bFolder) return other.m_bFolder;
    return std::strcmp(m_description, other.m_description) > 0;
}

BOOL CTVHierTreeItem::ShowsChild(const CTVHierTreeItem* child) const {
    // With leaves hidden, the ".." entry is left out as well, although it may be a folder.
    return !(m_bHideLeaves && (!child->m_bFolder || IsParentEntry(child->m_description)));
}

// The level says how deep to open. Level 1 opens this folder and passes 0 to its children, which
// are shown but closed; they pass -1 on, which hides whatever lies below them. Level 0 closes the
// folder itself. So opening a folder by one level also closes the subfolders that were open in it.
void CTVHierTreeItem::Expand(int levels) {
    m_bHiding = (!m_bFolder || levels < 1) ? TRUE : FALSE;
    const bool exempt = m_bHideLeaves && (!m_bFolder || IsParentEntry(m_description));
    if (!exempt) {
        // The count changes only when m_bShown flips, so repeating an Expand does not count a row
        // twice.
        if (levels < 0 && m_bShown) {
            m_bShown = FALSE;
            --m_pTree->m_nVisible;
        } else if (levels >= 0 && !m_bShown) {
            m_bShown = TRUE;
            ++m_pTree->m_nVisible;
        }
    }
    if (m_bFolder) {
        for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) GetNextChild(pos)->Expand(levels - 1);
    }
}

// Counts by the flag and looks into closed folders too, so that a caller can take a whole subtree
// off m_nVisible before deleting it.
int CTVHierTreeItem::CountShown() const {
    int count = m_bShown ? 1 : 0;
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) count += GetNextChild(pos)->CountShown();
    return count;
}

int CTVHierTreeItem::DrawTree(CDC* dc, CPoint origin, CTVHierTreeItem* selected) {
    // The rectangle is set even when the row lies outside the painted area, because HitDetect and
    // ItemVisible rely on it. Rows inside a closed folder are not reached and keep their old
    // rectangles.
    m_rect = CRect(origin, m_rect.Size());
    if (dc->RectVisible(&m_rect)) {
        const BOOL focus = m_pTree->GetSafeHwnd() != nullptr && ::GetFocus() == m_pTree->GetSafeHwnd();
        // The selected row is filled only while the tree has the focus. Without it the row gets
        // just a frame and keeps the normal text colours.
        if (this == selected && focus) {
            dc->FillRect(&m_rect, &m_pTree->m_selectionBrush);
            Draw(dc, TRUE);
            dc->DrawFocusRect(&m_rect);
        } else if (this == selected) {
            Draw(dc, FALSE);
            dc->FrameRect(&m_rect, &m_pTree->m_selectionBrush);
        } else {
            Draw(dc, FALSE);
        }
    }
    const int h = m_rect.Height();
    int total = h;
    if (!m_bHiding && !m_children.IsEmpty()) {
        int lastMiddle = -1;
        for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
            CTVHierTreeItem* child = GetNextChild(pos);
            if (!ShowsChild(child)) continue;
            const int top = origin.y + total;
            // The middle is worked out from this row's height, so the connector lines rely on
            // parent and child rows being equally high.
            lastMiddle = top + h / 2;
            dc->MoveTo(origin.x + 8, lastMiddle);
            dc->LineTo(origin.x + 19, lastMiddle);
            total += child->DrawTree(dc, CPoint(origin.x + 15, top), selected);
        }
        // The vertical line waits for the loop because it ends at the last shown child. With rows
        // 20 high, the parent at 0 and two closed children at 20 and 40, it runs from 19 to 50.
        // The value -1 means that no child was shown.
        if (lastMiddle >= 0) {
            dc->MoveTo(origin.x + 8, origin.y + h - 1);
            dc->LineTo(origin.x + 8, lastMiddle);
        }
    }
    // The height of the whole open subtree goes back to the parent, which places the next sibling
    // below it. Three shown leaves under a folder with rows of 20 make 80.
    return total;
}

void CTVHierTreeItem::Draw(CDC* dc, BOOL selected) {
    CRect rect = m_rect;
    rect.DeflateRect(4, 2);
    int x = rect.left;
    if (m_bFolder) {
        dc->DrawIcon(x, rect.top, m_bHiding ? m_hIconPlus : m_hIconMinus);
        x += 15;
        const HICON own = selected ? m_hSelectedIcon : m_hIcon;
        if (own != nullptr) {
            dc->DrawIcon(x, rect.top, own);
            x += 20;
        }
    } else {
        dc->DrawIcon(x, rect.top, m_hIconLeaf);
        x += 15;
        if (m_hIcon != nullptr) {
            dc->DrawIcon(x, rect.top, m_hIcon);
            x += 20;
        }
    }
    if (m_description.IsEmpty()) return;
    dc->SetBkColor(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CRect textRect(x, rect.top, rect.right, rect.bottom);
    // ETO_OPAQUE paints the background of the text rectangle in the colour set above, and
    // ETO_CLIPPED keeps the name inside it.
    dc->ExtTextOut(x, rect.top, ETO_OPAQUE | ETO_CLIPPED, &textRect, m_description, m_description.GetLength(),
                   nullptr);
}

CTVHierTreeItem* CTVHierTreeItem::NextShownSibling() const {
    for (CTVHierTreeItem* s = m_pNext; s != nullptr; s = s->m_pNext) {
        if (m_pParent == nullptr || m_pParent->ShowsChild(s)) return s;
    }
    return nullptr;
}

CTVHierTreeItem* CTVHierTreeItem::PrevShownSibling() const {
    for (CTVHierTreeItem* s = m_pPrev; s != nullptr; s = s->m_pPrev) {
        if (m_pParent == nullptr || m_pParent->ShowsChild(s)) return s;
    }
    return nullptr;
}

CTVHierTreeItem* CTVHierTreeItem::LastShownChild() const {
    for (POSITION pos = m_children.GetTailPosition(); pos != nullptr;) {
        auto* child = static_cast<CTVHierTreeItem*>(m_children.GetPrev(pos));
        if (ShowsChild(child)) return child;
    }
    return nullptr;
}

// The visible order is the drawing order: a folder's shown children follow
// it while it is expanded.
CTVHierTreeItem* CTVHierTreeItem::GetNextSelection() const {
    if (m_bFolder && !m_bHiding) {
        for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) {
            CTVHierTreeItem* child = GetNextChild(pos);
            if (ShowsChild(child)) return child;
        }
    }
    // After the last row of a folder the search climbs until some ancestor has a later shown
    // sibling. From the last leaf of the first folder it reaches the second folder, and from the
    // last row of the tree it ends with null.
    for (const CTVHierTreeItem* item = this; item != nullptr; item = item->m_pParent) {
        if (CTVHierTreeItem* next = item->NextShownSibling()) return next;
    }
    return nullptr;
}

CTVHierTreeItem* CTVHierTreeItem::GetPrevSelection() const {
    if (m_pParent == nullptr) return nullptr;
    CTVHierTreeItem* item = PrevShownSibling();
    if (item == nullptr) return m_pParent;
    // The row above a sibling is the lowest open row inside it, so the walk goes down through last
    // shown children. It stops at an open folder that has nothing to show.
    while (item->m_bFolder && !item->m_bHiding) {
        CTVHierTreeItem* last = item->LastShownChild();
        if (last == nullptr) break;
        item = last;
    }
    return item;
}

// ---- the tree ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTVHierTree, CTVScrollWnd)

BEGIN_MESSAGE_MAP(CTVHierTree, CTVScrollWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CTVHierTree::~CTVHierTree() {
    // A tree destroyed without its window still owns its items.
    delete m_pRoot;
}

BOOL CTVHierTree::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        // CS_DBLCLKS is required for OnLButtonDblClk: without it Windows sends no double-click
        // messages to the window.
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                           static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    return CTVScrollWnd::PreCreateWindow(cs);
}

int CTVHierTree::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (!m_selectionBrush.CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT))) return -1;
    return 0;
}

void CTVHierTree::OnDestroy() {
    // The items go with the window, and the null root left behind gives the destructor nothing
    // more to delete.
    DetachRoot();
    CWnd::OnDestroy();
}

void CTVHierTree::SetRoot(CTVHierTreeItem* item) {
    if (m_pRoot != nullptr && m_pRoot != item) {
        CTVHierTreeItem* old = m_pRoot;
        m_pRoot = nullptr;
        // The old tree's rows must be counted before the delete, since deleting items does not
        // change m_nVisible.
        m_nVisible -= old->CountShown();
        delete old;
    }
    m_pRoot = item;
}

void CTVHierTree::AttachRoot(CTVHierTreeItem* item) {
    SetRoot(item);
    // If the root is dirty, this starts its loading and the Expand below is only noted.
    // PostInitialUpdate later selects the root again, and that selection carries out the noted
    // request.
    SetCurSel(item);
    Expand(item, 1);
}

void CTVHierTree::DetachRoot() {
    RemoveItem(m_pRoot);
    m_pRoot = nullptr;
}

// On FALSE nothing was added and the item is still the caller's. On success the tree owns it and
// repaints at once, which also gives the new row its rectangle if it is open.
BOOL CTVHierTree::AddItem(CTVHierTreeItem* item, CTVHierTreeItem* parent) {
    if (item == nullptr || parent == nullptr || !parent->AddChild(item)) return FALSE;
    // The new item counts as shown while its parent is open, so that closing
    // the parent takes it off the count again.
    if (!parent->m_bHiding && parent->ShowsChild(item) && !item->m_bShown) {
        item->m_bShown = TRUE;
        ++m_nVisible;
    }
    UpdateScrollInformation();
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
        UpdateWindow();
    }
    return TRUE;
}

// The caller chooses the place, so neither the sort order nor a duplicate name is checked here.
// The root cannot serve as before, because it has no parent to insert into.
BOOL CTVHierTree::InsertItem(CTVHierTreeItem* item, CTVHierTreeItem* before) {
    if (item == nullptr || before == nullptr || before->m_pParent == nullptr) return FALSE;
    CTVHierTreeItem* parent = before->m_pParent;
    parent->InsertChildBefore(parent->FindChild(before), item);
    item->m_pParent = parent;
    if (!parent->m_bHiding && parent->ShowsChild(item) && !item->m_bShown) {
        item->m_bShown = TRUE;
        ++m_nVisible;
    }
    UpdateScrollInformation();
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
        UpdateWindow();
    }
    return TRUE;
}

void CTVHierTree::RemoveItem(CTVHierTreeItem* item) {
    if (item == nullptr) return;
    // Everything of the subtree that was counted leaves the count with it.
    m_nVisible -= item->CountShown();
    if (item->m_pParent == nullptr) {
        delete item;
    } else {
        item->m_pParent->RemoveChild(item);
    }
    UpdateScrollInformation();
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

BOOL CTVHierTree::ItemVisible(CTVHierTreeItem* item) {
    if (m_hWnd == nullptr) return FALSE;
    CClientDC dc(this);
    // OnPrepareDC applies the scroll position, which the logical row rectangles do not include. A
    // row that shows only in part counts as visible, and the answer rests on the rectangle from
    // the last drawing.
    OnPrepareDC(&dc);
    return dc.RectVisible(&item->m_rect);
}

void CTVHierTree::RepaintItem(CTVHierTreeItem* item, BOOL now) {
    if (m_hWnd == nullptr || item == nullptr) return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    CRect rect = item->m_rect;
    // InvalidateRect expects client coordinates, while m_rect is logical.
    dc.LPtoDP(&rect);
    InvalidateRect(&rect, TRUE);
    if (now) UpdateWindow();
}

void CTVHierTree::SetCurSel(CTVHierTreeItem* item) {
    // A busy item is still being loaded and is ignored until PostInitialUpdate clears the flag.
    if (item == m_pCurSel || (item != nullptr && item->m_bBusy)) return;
    if (item == nullptr) {
        RepaintItem(m_pCurSel, FALSE);
        m_pCurSel = nullptr;
        return;
    }
    if (m_pCurSel != nullptr && ItemVisible(m_pCurSel)) RepaintItem(m_pCurSel, FALSE);
    // A dirty item is not selected yet. The old selection stays in force while OnInitialUpdate
    // loads the item, and PostInitialUpdate then calls this method again.
    if (item->m_bDirty) {
        OnInitialUpdate(item);
        return;
    }
    m_pCurSel = item;
    const BOOL parentOpen = item->m_pParent == nullptr || !item->m_pParent->m_bHiding;
    if (!item->m_bExpandPending && ItemVisible(item) && parentOpen) {
        RepaintItem(item, TRUE);
    } else {
        if (item->m_bExpandPending) {
            // The flag is cleared first, so that the noted expansion is carried out only once.
            item->m_bExpandPending = FALSE;
            Expand(item, item->m_nPendingLevel);
        }
        if (m_hWnd != nullptr) ScrollToPosition(CPoint(0, item->m_rect.top));
    }
    // The hook runs after the view has followed the new selection. It is not called when the
    // selection is cleared.
    OnItemSelected(m_pCurSel);
}

void CTVHierTree::Expand(CTVHierTreeItem* item, int level) {
    if (item == nullptr) return;
    // A dirty item may not have its children yet, so the level is kept for SetCurSel to apply
    // after loading.
    if (item->m_bDirty) {
        item->m_bExpandPending = TRUE;
        item->m_nPendingLevel = level;
        return;
    }
    if (!item->m_bShown) {
        for (CTVHierTreeItem* up = item->m_pParent; up != nullptr && up->m_bHiding; up = up->m_pParent) up->Expand(1);
    }
    item->Expand(level);
    if (m_hWnd == nullptr) return;
    CRect client;
    GetClientRect(&client);
    {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        CPoint top(0, item->m_rect.top);
        dc.LPtoDP(&top);
        // Rows above the item do not move when it opens or closes, so only the part of the window
        // from its row downwards is repainted.
        client.top = std::max<LONG>(client.top, top.y);
    }
    InvalidateRect(&client, TRUE);
    UpdateScrollInformation();
    CTVHierTreeItem* last = item->GetTailChild();
    if (item->m_bFolder && last != nullptr && !ItemVisible(last)) ScrollToPosition(CPoint(0, item->m_rect.top));
}

// An override starts the loading. PostInitialUpdate has to follow when it is done, or the item
// stays busy and cannot be selected.
void CTVHierTree::OnInitialUpdate(CTVHierTreeItem* item) { item->m_bBusy = TRUE; }

void CTVHierTree::PostInitialUpdate(CTVHierTreeItem* item) {
    // Both flags must be clear before SetCurSel: a busy item would be ignored, and a dirty one
    // would start loading again.
    item->m_bBusy = FALSE;
    if (item->m_bDirty) {
        item->m_bDirty = FALSE;
        SetCurSel(item);
    }
}

void CTVHierTree::OnItemSelected(CTVHierTreeItem*) {}

void CTVHierTree::OnPaint() {
    // The paint DC is made even without a root, because it is what validates the window; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_pRoot == nullptr) return;
    OnPrepareDC(&dc);
    HGDIOBJ oldFont = dc.SelectObject(::GetStockObject(ANSI_VAR_FONT));
    m_pRoot->DrawTree(&dc, m_origin, m_pCurSel);
    dc.SelectObject(oldFont);
}

void CTVHierTree::UpdateScrollInformation() {
    if (m_hWnd == nullptr) return;
    CClientDC dc(this);
    const int row = RowHeight(dc);
    CRect client;
    GetClientRect(&client);
    // The page is rounded down to whole rows: a client height of 590 with rows of 20 gives 580.
    // Paging then does not skip a row that was only partly visible.
    const int page = client.Height() / row * row;
    SetScrollSizes(MM_TEXT, CSize(0, m_nVisible * row), CSize(0, page), CSize(0, row));
}

void CTVHierTree::OnSize(UINT type, int cx, int cy) {
    CTVScrollWnd::OnSize(type, cx, cy);
    // A minimised window has no useful client size, so the scroll range is left as it was.
    if (type == SIZE_MINIMIZED) return;
    UpdateScrollInformation();
    if (m_pCurSel != nullptr) ScrollToPosition(CPoint(0, m_pCurSel->m_rect.top));
}

CTVHierTreeItem* CTVHierTree::HitDetect(CPoint& point) {
    {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        dc.DPtoLP(&point);
    }
    // The walk goes through the open rows only, so old rectangles inside closed folders cannot be
    // hit. The cost grows with the number of rows above the point.
    for (CTVHierTreeItem* item = m_pRoot; item != nullptr; item = item->GetNextSelection()) {
        if (item->m_rect.PtInRect(point)) return item;
    }
    return nullptr;
}

void CTVHierTree::OnLButtonDown(UINT, CPoint point) {
    // A row's rectangle ends just behind its name, so a click further right hits nothing and
    // clears the selection.
    SetCurSel(HitDetect(point));
    SetFocus();
}

void CTVHierTree::OnLButtonDblClk(UINT, CPoint point) {
    SetCurSel(HitDetect(point));
    SetFocus();
    // m_bHiding serves as the level: a closed folder passes 1 and opens, an open one passes 0 and
    // closes.
    if (m_pCurSel != nullptr) Expand(m_pCurSel, m_pCurSel->m_bHiding);
}

void CTVHierTree::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_pCurSel == nullptr) return;
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    auto steps = [this](bool forward) {
        CRect client;
        GetClientRect(&client);
        // The lower limit of 1 keeps the division below valid. A client height of 600 with rows of
        // 20 moves the selection 30 rows, or fewer when the walk reaches an end of the tree.
        const int rowHeight = m_pRoot != nullptr ? std::max<int>(1, m_pRoot->m_rect.Height()) : 1;
        const int n = client.Height() / rowHeight;
        CTVHierTreeItem* item = m_pCurSel;
        for (int i = 0; i < n; ++i) {
            CTVHierTreeItem* next = forward ? item->GetNextSelection() : item->GetPrevSelection();
            if (next == nullptr) break;
            item = next;
        }
        SetCurSel(item);
    };
    switch (key) {
        case VK_UP:
            if (CTVHierTreeItem* prev = m_pCurSel->GetPrevSelection()) SetCurSel(prev);
            break;
        case VK_DOWN:
            if (CTVHierTreeItem* next = m_pCurSel->GetNextSelection()) SetCurSel(next);
            break;
        case VK_PRIOR:
            steps(false);
            CTVScrollWnd::OnKeyDown(key, repeat, flags);
            break;
        case VK_NEXT:
            steps(true);
            CTVScrollWnd::OnKeyDown(key, repeat, flags);
            break;
        case VK_HOME:
            if (ctrl) SetCurSel(m_pRoot);
            CTVScrollWnd::OnKeyDown(key, repeat, flags);
            break;
        case VK_END:
            if (ctrl) {
                CTVHierTreeItem* last = m_pCurSel;
                // The last row is found by stepping on from the current selection, so the time
                // depends on how many open rows follow it.
                for (CTVHierTreeItem* next = last->GetNextSelection(); next != nullptr; next = next->GetNextSelection()) {
                    last = next;
                }
                SetCurSel(last);
            }
            CTVScrollWnd::OnKeyDown(key, repeat, flags);
            break;
        case VK_RETURN:
            Expand(m_pCurSel, m_pCurSel->m_bHiding);
            break;
        case VK_TAB: {
            CWnd* parent = GetParent();
            char cls[16] = "";
            if (parent != nullptr) ::GetClassNameA(parent->m_hWnd, cls, sizeof cls);
            // "#32770" is the window class of Windows dialogs. Only inside a dialog does Tab move
            // the focus, and with Shift it goes backwards.
            if (parent != nullptr && std::strcmp(cls, "#32770") == 0) {
                const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
                if (HWND next = ::GetNextDlgTabItem(parent->m_hWnd, m_hWnd, shift)) ::SetFocus(next);
            }
            break;
        }
        default: break;
    }
}

// Without this answer a dialog would take the arrow keys to move between its controls, and the
// tree would not see them.
LRESULT CTVHierTree::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTARROWS; }

void CTVHierTree::OnKillFocus(CWnd* newWnd) {
    CWnd::OnKillFocus(newWnd);
    // DrawTree asks who has the focus, so the selected row has to be drawn again on each change.
    // RepaintItem accepts a null selection.
    RepaintItem(m_pCurSel, TRUE);
}

void CTVHierTree::OnSetFocus(CWnd* oldWnd) {
    CWnd::OnSetFocus(oldWnd);
    RepaintItem(m_pCurSel, TRUE);
}
