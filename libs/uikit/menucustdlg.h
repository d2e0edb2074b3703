// The "Menu Customization" dialog: the default menu and the engine's current
// copy of the menu bar as two trees; edits go into the current copy and at
// once into the frame's live menu bar.
#pragma once

#include "uikit_internal.h"

#include <framework/afxcmn.h>

#define WM_CUSTTREE_CONTEXT 1177

class CInsertItemDlg;
class CTVCustDockToolBar;

// The trees of the dialog: a right press on the Current Menu List asks the
// dialog for a context menu, and each tree notes when it got the focus.
class AFX_EXT_CLASS CMenuTreeCtrl : public CTreeCtrl {
public:
    BOOL m_bJustFocused = FALSE;

protected:
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()
};

inline constexpr int kNodePathMax = 20;
inline constexpr int kLinksCmd = 32798;

// What stands behind one item of either tree.
class AFX_EXT_CLASS CMenuTreeNode : public CObject {
public:
    HMENU hMenu = nullptr;
    int cmdId = 0;  // 0 separator, -1 popup, 32798 the links item
    int path[kNodePathMax] = {};
    int depth = 0;
    int position = 0;
    int mnemonic = -1;
    int image = 0;
};

class AFX_EXT_CLASS CMenuCustDlg : public CDialog {
public:
    CMenuCustDlg();
    ~CMenuCustDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void FillTrees();
    void FillTree(int nTree, HTREEITEM hParent, HTREEITEM hAfter, CMenu* pMenu, const int* pParentPath,
                  int nParentDepth);
    HTREEITEM InsertTreeItem(int nTree, LPCSTR lpszText, int nImage, int nSelImage, HTREEITEM hAfter,
                             HTREEITEM hParent, LPARAM lParam);
    int GetImageIndex(UINT nCmdID);
    void ApplyToLiveMenu();
    void RefreshDefaultTree();
    BOOL IsPopupItem(int nTree, HTREEITEM hItem);
    CMenuTreeNode* NodeOf(int nTree, HTREEITEM hItem);
    // Edits of the current copy, kept in step with the list and the live menu.
    HTREEITEM InsertFromDefault();
    HTREEITEM DeleteCurrentItem();
    HTREEITEM MoveCurrentItem();
    static BOOL IsSubPath(const int* pPathA, int nDepthA, const int* pPathB, int nDepthB);
    // Copies a position path of nSrcDepth entries and its depth.
    static void CopyPositionPath(int* pDstPath, int* pDstDepth, const int* pSrcPath, int nSrcDepth);
    void RenameCurrentItem(HTREEITEM hItem, CString strNewText);
    CMenu* FollowPath(CMenu* pMenu, const int* pPath, int nCount);
    void RenumberNodes(HTREEITEM hFirst, HTREEITEM hParent);
    void CopyMenuItems(CMenu* pDest, CMenu* pSource, BOOL bKeepIDs);
    BOOL IsInConstantPopup(HTREEITEM hItem);
    void ReloadList(int nTree, CMenu* pSource);
    void GetDefaultListTail(HTREEITEM& hLast, HTREEITEM& hBeforeLast);
    // Text rules between labels and menu texts.
    static void RemoveMnemonic(CString& str);
    static void InsertMnemonic(CString& str, int nIndex);
    static void CutShortcut(CString& str);
    static void ShortcutSpacesToTab(CString& str);
    // The menu text of a label at a depth: no shortcut on the menu bar, a TAB
    // before it deeper, the mnemonic put back.
    static CString MenuTextFromLabel(const CString& strLabel, int nDepth, int nMnemonic);
    // A name the profile could not read back whole: a leading blank, or a
    // quote followed by a blank; and the empty name.
    static BOOL IsStorableName(const CString& strName);

    // The insertion point of a point in the dialog's client area near the
    // top or bottom edge of the target's row; FALSE in the row's middle.
    BOOL CalcInsertPoint(HTREEITEM hTarget, CPoint point);
    // The context menu for a point of the Current list, set up and ready to
    // track (its first popup); the insertion point is left as it decides.
    CMenu* PrepareContextMenu(CPoint point);
    CMenu m_ctxItemMenu;
    CMenu m_ctxEmptyMenu;

    // Drag and drop: the feedback the pointer shows, and the drop rules.
    enum DragCursor { kCursorNo, kCursorLocked, kCursorButtonOk, kCursorButtonNo, kCursorArrowRight, kCursorArrowLeft };
    BOOL CanInsertCommand(HTREEITEM hTarget, int nCmdID);
    // A drop on the application's tool bar at a point of the dialog's client
    // area; TRUE when it was dealt with.
    BOOL DropOnToolBar(CPoint point);
    // Completes a tool-bar button record from a command; FALSE for a separator.
    BOOL GetButtonInfo(_tagTButtonInfo* pInfo, HINSTANCE* phModule);
    void UpdateDragCursor(HTREEITEM hTarget, CPoint point, UINT nFlags);
    void SetDragCursor(int nCursor);
    HTREEITEM ScrollTreeUp(CTreeCtrl& tree);
    HTREEITEM ScrollTreeDown(CTreeCtrl& tree);
    HCURSOR m_hCursors[6] = {};
    CImageList* m_pDragImage = nullptr;
    BOOL m_bDragging = FALSE;
    BOOL m_bDragFromCurrent = FALSE;
    int m_nDragCursor = kCursorNo;

    HTREEITEM m_hDragItem = nullptr;
    HTREEITEM m_hInsertParent = nullptr;
    HTREEITEM m_hInsertAfter = nullptr;

    // The tree label of a menu text: uid prefix, first '&' gone, first TAB
    // as four blanks.
    static CString TreeLabel(const CString& strMenuText);

    CMenuTreeCtrl m_treeDefault;
    CMenuTreeCtrl m_treeCurrent;
    CMenu* m_pMenuA = nullptr;
    CMenu* m_pDefaultMenu = nullptr;
    CMenu m_defaultCopy;
    CMenu* m_pNewPopup = nullptr;
    CImageList m_images;
    HTREEITEM m_hHelpItem = nullptr;
    BOOL m_bLinksRemoved = FALSE;
    std::vector<HBITMAP> m_imageBitmaps;
    int m_nStock = 0;
    CString m_strEditOrig;
    char m_szTmpFile[MAX_PATH] = {};
    BOOL m_bEditing = FALSE;
    int m_nNewPopups = 0;
    int m_nCustomImages = 0;
    CObList m_currentNodes{10};
    CObList m_defaultNodes{10};
    // Where the fixed pictures start in m_images.
    int m_nImgItem = 0, m_nImgSeparator = 0, m_nImgPopup = 0, m_nImgLinks = 0;

protected:
    void OnOK() override;
    void OnMcOK();
    void OnMcCancel();
    void OnTimer(UINT_PTR nIDEvent);
    void OnTip();
    void OnHelp();
    void OnSelChangedCurrent(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChangedDefault(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnKeyDownCurrent(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnTreeContextMenu(WPARAM wParam, LPARAM lParam);
    void OnBeginDragDefault(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginDragCurrent(NMHDR* pNMHDR, LRESULT* pResult);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnDefault();
    void OnPassword();
    void OnDeleteItem();
    void OnInsertSeparator();
    void OnInsertPopup();
    void OnInsertNewItem();
    void OnProperties();
    void OnAppendToToolbar();
    static void PadBarEnds(CTVCustDockToolBar* pBar);
    // The new command item of the insert dialog at the insertion point.
    HTREEITEM InsertMacroItem(CInsertItemDlg& dlg);
    HTREEITEM InsertActionItem(CInsertItemDlg& dlg);
    HTREEITEM InsertCommandItem(UINT nCmd, const CString& strItemText, int nImage);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    DECLARE_MESSAGE_MAP()

private:
    void BuildImageList();
    void SelChanged(CMenuTreeCtrl& tree, CMenuTreeCtrl& other);
    CMenuTreeCtrl& Tree(int nTree) { return nTree == 1021 ? m_treeCurrent : m_treeDefault; }
    CObList& Nodes(int nTree) { return nTree == 1021 ? m_currentNodes : m_defaultNodes; }
    BOOL MakeWorkingCopy();
    int Message(UINT nID, UINT nType);
    void DeleteSelected();
    // With no insert-after item: last into a drop-highlighted popup, else first.
    void CompleteInsertPoint();
    void BeginDrag(int nTree, HTREEITEM hItem, CPoint ptTree);
};
