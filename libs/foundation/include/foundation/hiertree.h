// CTVHierTree: an owner-drawn, scrolling tree of folders and leaves for
// directory-like hierarchies. Items load lazily: a new item is dirty, and
// selecting it first asks the deriving tree to fill it (OnInitialUpdate),
// which answers with PostInitialUpdate once the children are in place.
#pragma once

#include <foundation/scrollwnd.h>

class CTVHierTree;

class AFX_EXT_CLASS CTVHierTreeItem : public CObject {
    friend class CTVHierTree;
public:
    CTVHierTreeItem(CTVHierTree* tree, const char* description, BOOL folder, HICON icon = nullptr,
                    HICON selectedIcon = nullptr, BOOL hideLeaves = FALSE);
    ~CTVHierTreeItem() override;
    CTVHierTreeItem(const CTVHierTreeItem&) = delete;
    CTVHierTreeItem& operator=(const CTVHierTreeItem&) = delete;

    CString GetDescription() const { return m_description; }
    CString GetName() const { return m_description; }
    BOOL IsFolder() const { return m_bFolder; }
    BOOL IsHiding() const { return m_bHiding; }
    BOOL IsDirty() const { return m_bDirty; }
    BOOL IsBusy() const { return m_bBusy; }
    BOOL IsShown() const { return m_bShown; }
    void SetDirty(BOOL dirty) { m_bDirty = dirty; }
    void SetSortFlag(BOOL sort) { m_bSort = sort; }
    void HideLeafItems(BOOL hide) { m_bHideLeaves = hide; }
    BOOL IsHidingLeaves() const { return m_bHideLeaves; }
    void GetItemRect(CRect& rect) const { rect = m_rect; }
    CTVHierTreeItem* GetParent() const { return m_pParent; }
    CTVHierTreeItem* GetPrev() const { return m_pPrev; }
    CTVHierTreeItem* GetNext() const { return m_pNext; }

    int GetChildCount() const { return static_cast<int>(m_children.GetCount()); }
    POSITION GetHeadChildPos() const { return m_children.GetHeadPosition(); }
    POSITION GetFirstChildPosition() const { return m_children.GetHeadPosition(); }
    POSITION GetTailChildPos() const { return m_children.GetTailPosition(); }
    CTVHierTreeItem* GetNextChild(POSITION& pos) const;
    CTVHierTreeItem* GetHeadChild() const;
    CTVHierTreeItem* GetTailChild() const;
    CTVHierTreeItem* GetChildAt(POSITION pos) const;
    POSITION FindChild(CTVHierTreeItem* item, POSITION start = nullptr) const;
    CTVHierTreeItem* GetLastFolder() const;

    POSITION InsertChildBefore(POSITION pos, CTVHierTreeItem* item);
    POSITION InsertChildAfter(POSITION pos, CTVHierTreeItem* item);
    POSITION AddChildHead(CTVHierTreeItem* item) { return InsertChildBefore(GetHeadChildPos(), item); }
    POSITION AddChildTail(CTVHierTreeItem* item) { return InsertChildAfter(GetTailChildPos(), item); }
    // Sorted insertion, folders first. FALSE when a child of the same name
    // is already there: the item is then left as it was (no parent), and the
    // caller keeps it.
    BOOL AddChild(CTVHierTreeItem* item);
    void RemoveChild(CTVHierTreeItem* item);
    CTVHierTreeItem* RemoveHeadChild();
    CTVHierTreeItem* RemoveTailChild();
    CTVHierTreeItem* RemoveChildAt(POSITION pos);
    void InsertBefore(CTVHierTreeItem* item);
    void InsertAfter(CTVHierTreeItem* item);
    void Remove();

    static HICON m_hIconPlus;
    static HICON m_hIconMinus;
    static HICON m_hIconLeaf;

protected:
    virtual BOOL operator==(const CTVHierTreeItem& other) const;
    virtual BOOL operator<(const CTVHierTreeItem& other) const;
    virtual BOOL operator>(const CTVHierTreeItem& other) const;
    virtual void Draw(CDC* dc, BOOL selected);

    void Expand(int levels);
    int DrawTree(CDC* dc, CPoint origin, CTVHierTreeItem* selected);
    CTVHierTreeItem* GetNextSelection() const;
    CTVHierTreeItem* GetPrevSelection() const;

    // Whether `child` is drawn and reached under this item (the leaves and
    // ".." of an item that hides leaves are not).
    BOOL ShowsChild(const CTVHierTreeItem* child) const;
    CTVHierTreeItem* NextShownSibling() const;
    CTVHierTreeItem* PrevShownSibling() const;
    CTVHierTreeItem* LastShownChild() const;
    // Items of this subtree counted as shown.
    int CountShown() const;

    CString m_description;
    BOOL m_bFolder;
    HICON m_hIcon;
    HICON m_hSelectedIcon;
    CPtrList m_children{10};
    CTVHierTree* m_pTree;
    CTVHierTreeItem* m_pParent = nullptr;
    CTVHierTreeItem* m_pPrev = nullptr;
    CTVHierTreeItem* m_pNext = nullptr;
    BOOL m_bDirty = TRUE;
    BOOL m_bHiding = TRUE;
    BOOL m_bShown = FALSE;
    BOOL m_bSort = TRUE;
    CRect m_rect;
    BOOL m_bHideLeaves;
    BOOL m_bBusy = FALSE;
    BOOL m_bExpandPending = FALSE;
    int m_nPendingLevel = 0;
};

class AFX_EXT_CLASS CTVHierTree : public CTVScrollWnd {
    DECLARE_DYNCREATE(CTVHierTree)
    friend class CTVHierTreeItem;
public:
    CTVHierTree() = default;
    ~CTVHierTree() override;

    void AttachRoot(CTVHierTreeItem* item);
    void DetachRoot();
    CTVHierTreeItem* GetCurSel() const { return m_pCurSel; }
    // FALSE when the parent refused the item (a sibling has its name) or
    // none was given: nothing changed and the caller keeps the item.
    BOOL AddItem(CTVHierTreeItem* item, CTVHierTreeItem* parent);
    BOOL InsertItem(CTVHierTreeItem* item, CTVHierTreeItem* before);
    void RemoveItem(CTVHierTreeItem* item);
    void SetCurSel(CTVHierTreeItem* item);
    void Expand(CTVHierTreeItem* item, int level);
    int GetVisibleCount() const { return m_nVisible; }

    virtual void OnInitialUpdate(CTVHierTreeItem* item);
    virtual void PostInitialUpdate(CTVHierTreeItem* item);
    virtual void OnItemSelected(CTVHierTreeItem* item);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    LRESULT OnGetDlgCode(WPARAM, LPARAM);
    void OnKillFocus(CWnd* newWnd);
    void OnSetFocus(CWnd* oldWnd);

protected:
    void SetRoot(CTVHierTreeItem* item);
    CTVHierTreeItem* GetRoot() const { return m_pRoot; }
    CTVHierTreeItem* HitDetect(CPoint& point);
    void UpdateScrollInformation();
    // Repaints an item's logical rectangle (at once when `now`).
    void RepaintItem(CTVHierTreeItem* item, BOOL now);
    BOOL ItemVisible(CTVHierTreeItem* item);

    CTVHierTreeItem* m_pRoot = nullptr;
    CTVHierTreeItem* m_pCurSel = nullptr;
    CPoint m_origin;
    int m_nVisible = 0;
    CBrush m_selectionBrush;

    DECLARE_MESSAGE_MAP()
};
