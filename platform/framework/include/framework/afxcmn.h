// Wrappers of the common controls: image lists, tree controls, tool tips
// and tab controls.
//
// A CImageList owns its image list (destroyed with the object) unless it
// was detached; FromHandle gives a temporary wrapper, deleted when the
// application is idle, for a list nobody attached.
#pragma once

#include <framework/dialog.h>

#include <platform/commctrl.h>
#include <platform/tabctrl.h>

// Gives image lists, tree controls, tool tips and tab controls a typed C++ interface. CImageList
// holds a list handle and passes it to the ImageList functions, while the three control classes
// derive from CWnd and turn most calls into one window message, casting arguments and results. The
// two meet in GetImageList, where the handle a control reports goes through CImageList::FromHandle
// and comes back as the attached object or a temporary wrapper. Such a wrapper lasts only until
// the temporary map is cleared, so callers should fetch it again rather than store it.
class AFX_EXPORT CImageList : public CObject {
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    ~CImageList() override;
    // Copying is barred because two objects holding one handle would both destroy the list.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    // Lets the object be passed where a handle is expected; ownership stays with the object.
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    static CImageList* FromHandle(HIMAGELIST hImageList);
    // Returns null for a list that has only a temporary wrapper or none, and never creates one.
    static CImageList* FromHandlePermanent(HIMAGELIST hImageList);
    static void DeleteTempMap();
    // Fails on a null handle or when a list is already held; on success this object destroys the
    // list later.
    BOOL Attach(HIMAGELIST hImageList);
    // Hands the list to the caller, who must then destroy it.
    HIMAGELIST Detach();

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A strip of cx-wide images from a bitmap resource of the resource chain.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    // Returns FALSE when no list is held. The object is empty afterwards and can take another
    // list.
    BOOL DeleteImageList();

    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
        return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
    }

    // The index of the first image added, -1 on failure.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    // Index -1 makes the replace call append the icon. The list copies the picture, so the caller
    // still owns hIcon.
    int Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    // Returns the index of the image, or -1 on failure, unlike the bitmap form, which returns a
    // BOOL.
    int Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
    // -1 removes every image.
    BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
    // Makes a new icon on each call, which the caller must destroy.
    HICON ExtractIcon(int nImage) { return ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    // nOverlay is a one-based overlay number, later chosen through the drawing style; nImage is
    // the ordinary zero-based index.
    BOOL SetOverlayImage(int nImage, int nOverlay) { return ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay); }

    // The process's one drag image.
    BOOL BeginDrag(int nImage, CPoint ptHotSpot) {
        return ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
    }
    // Static, like the other calls that concern the running drag, because the drag belongs to the
    // process and not to the list that began it.
    static void EndDrag() { ImageList_EndDrag(); }
    // The point is measured from the window's upper left corner, not from its client area.
    // DragMove uses the same origin, so client coordinates must be shifted by the border and
    // caption.
    static BOOL DragEnter(CWnd* pWndLock, CPoint point) {
        return ImageList_DragEnter(CWnd::SafeHwnd(pWndLock), point.x, point.y);
    }
    static BOOL DragLeave(CWnd* pWndLock) { return ImageList_DragLeave(CWnd::SafeHwnd(pWndLock)); }
    static BOOL DragMove(CPoint pt) { return ImageList_DragMove(pt.x, pt.y); }
    // Shows or hides the drag image without locking the window. Hide it before repainting beneath
    // it and show it again afterwards, or traces of the image can remain.
    static BOOL DragShowNolock(BOOL bShow) { return ImageList_DragShowNolock(bShow); }
    // Merges an image of this list, usually a cursor, into the drag image already under way; the
    // hot spot is relative to that image.
    BOOL SetDragCursorImage(int nDrag, CPoint ptHotSpot) {
        return ImageList_SetDragCursorImage(m_hImageList, nDrag, ptHotSpot.x, ptHotSpot.y);
    }
    // Either pointer may be null if that position is not wanted. The result is null when there is
    // no drag image, as FromHandle passes null through.
    static CImageList* GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot) {
        return FromHandle(ImageList_GetDragImage(lpPoint, lpPointHotSpot));
    }

private:
    // Set by FromHandle alone. It stops the destructor from destroying a list that belongs to
    // someone else.
    BOOL m_bTemporary = FALSE;
};

// A tree control whose items are named by HTREEITEM handles. The navigation methods funnel into
// GetNextItem and the selection methods into Select, each supplying only the TVGN code, so a
// change to either helper reaches all of its callers.
class AFX_EXPORT CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl() = default;
    ~CTreeCtrl() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT nIndent) { SendMessage(TVM_SETINDENT, nIndent); }
    // Counts the items that fit fully in the window, so the number can exceed the items the tree
    // holds.
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
    // Returns the previous height. Passing -1 restores the default, and the cast to WPARAM keeps
    // that value's sign.
    SHORT SetItemHeight(SHORT cyHeight) {
        return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(cyHeight)));
    }
    // nImageList selects the normal or the state list. Null comes back when the control has none.
    CImageList* GetImageList(UINT nImageList) const {
        return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, nImageList)));
    }
    // The list stays the caller's: the tree does not destroy it.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);

    // The code travels in wParam and the item in lParam. Codes that start from the tree itself,
    // such as the root or the caret, take a null item.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    BOOL ItemHasChildren(HTREEITEM hItem) const;

    // The caller fills in hItem and mask first, and for text also a buffer and its length, since
    // the control writes only the fields the mask names.
    BOOL GetItem(TVITEM* pItem) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    BOOL SetItem(TVITEM* pItem) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                 UINT nStateMask, LPARAM lParam);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

    // Returns the new item, or null on failure. The structure carries the parent and the position
    // as well as the item.
    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
    }
    HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                         LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
    HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem))); }
    // Deleting the special root handle removes every item, so the tree needs no separate message.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // nCode is a TVE action. TVE_COLLAPSERESET also removes the child items and has to be combined
    // with TVE_COLLAPSE.
    BOOL Expand(HTREEITEM hItem, UINT nCode) {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    BOOL Select(HTREEITEM hItem, UINT nCode) {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
    // Only highlights the item as a drop target; the selection stays as it was. Pass null to
    // remove the highlight.
    BOOL SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
    BOOL SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
    // Expands parents and scrolls as needed. A zero result is not an error: it also occurs when
    // nothing had to scroll or when a parent was expanded.
    BOOL EnsureVisible(HTREEITEM hItem) {
        return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
    }
    // Sorts only the direct children of hItem by text; deeper levels keep their order.
    BOOL SortChildren(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(hItem))); }
    // The structure names the parent and the comparison function, which receives the lParam values
    // of two items, so each child needs a meaningful lParam.
    BOOL SortChildrenCB(LPTVSORTCB pSort) {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
    }

    // The label's edit control while an edit runs (a temporary wrapper).
    CEdit* EditLabel(HTREEITEM hItem);
    CEdit* GetEditControl() const;
    // TRUE drops the edited text, FALSE keeps it.
    BOOL EndEditLabelNow(BOOL bCancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, bCancel)); }

    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    // The caller sets pt in client coordinates; the control fills in the flags and the item. The
    // result is null when the point hits no item.
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
    }
    // A new image list of the item's picture; the caller deletes it.
    CImageList* CreateDragImage(HTREEITEM hItem);

private:
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};

// A tip window serving many tools, each identified by its window together with an id. The same
// pair must be given to later calls that change, query or remove the tool.
class AFX_EXPORT CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override = default;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    // Switches the display of tips on or off; the registered tools remain.
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    // A tool is a whole window (nIDTool 0) or an id and a rectangle in it.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    // Takes the text as a string resource id. A literal 0 for the text could also match the
    // pointer form, so give the argument a definite type.
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    // The text comes before the window here, the reverse of AddTool.
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    BOOL GetToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    // The structure must be complete, size included, because the control identifies the tool by
    // the window and id within it.
    void SetToolInfo(LPTOOLINFO lpToolInfo) { SendMessage(TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(lpToolInfo)); }
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    // Passes a mouse message of a tool's window on to the tip.
    void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
    // Sets all three delays in proportion to one value: 500 gives 500 ms before the first tip,
    // 5000 ms of display and 100 ms between tools.
    void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(nDelay)); }
    // dwDuration selects which delay to set, a TTDT code, and iTime is the time in milliseconds.
    // Only the low 16 bits of iTime reach the control.
    void SetDelayTime(DWORD dwDuration, int iTime) {
        SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
    }
    // Here too dwDuration is the TTDT code of the delay wanted, not a time.
    int GetDelayTime(DWORD dwDuration) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, dwDuration)); }
    void Pop() { SendMessage(TTM_POP); }
    void Update() { SendMessage(TTM_UPDATE); }

private:
    static void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool);
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};

// A row of tabs addressed by zero-based index. Indexes are positions, not identities: after
// DeleteItem(1), the tab that was 2 answers to 1, so stored indexes need adjusting after each
// insertion or removal.
class AFX_EXPORT CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    ~CTabCtrl() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    // The mask in the structure chooses what is fetched; text also needs a buffer and its length
    // set by the caller.
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
        return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
        return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    // Returns the index of the new tab, or -1 on failure.
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
        return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    LONG InsertItem(int nItem, LPCSTR lpszItem, int nImage = -1);
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    // Returns -1 when no tab is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Returns the index selected before, or -1. The control sends no selection-change notification
    // for this message, so the caller must switch the page itself.
    int SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
    int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
    void SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem)); }
    BOOL GetItemRect(int nItem, LPRECT lpRect) const {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
    }
    // Returns the tab under the point in the structure, or -1 if there is none, and writes the hit
    // flags back into it.
    int HitTest(TCHITTESTINFO* pHitTestInfo) const {
        return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
    }
    // The display area of a window rectangle (FALSE) or the reverse.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect)); }
    CSize SetItemSize(CSize size) {
        // Width and height share one LPARAM, so each is limited to 16 bits. The reply packs the
        // previous size the same way, width in the low word.
        LRESULT r = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
        return CSize(static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r)));
    }
    int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
    CImageList* GetImageList() const {
        // A list attached to a CImageList comes back as that same object; otherwise the result is
        // a temporary wrapper, or null if the control has no list.
        return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)));
    }
    CImageList* SetImageList(CImageList* pImageList);

private:
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};
