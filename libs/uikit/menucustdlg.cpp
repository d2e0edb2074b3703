// The "Menu Customization" dialog: its two trees, the working copy that
// Cancel goes back to, and the copy of every edit into the live menu bar.
#include "menucustdlg.h"

#include "menulock.h"
#include "uikit_ids.h"

#include <uikit/docktoolbar.h>

#include <cstring>

using uikit::State;

namespace {

// Identifies the one-shot tip timer, so OnTimer can tell it from other timers of the window.
constexpr UINT_PTR kTipTimer = 20;
constexpr UINT kTipDelayMs = 500;
// One limit in two places: FillTree cuts menu texts to it and OnBeginLabelEdit caps typing at it,
// so a label can't outgrow what the trees load.
constexpr int kMaxText = 99;
// Pixels of this grey in the bitmaps become transparent when BuildImageList adds them to the image
// list.
constexpr COLORREF kMaskColour = RGB(192, 192, 192);

}  // namespace

BEGIN_MESSAGE_MAP(CMenuTreeCtrl, CTreeCtrl)
    ON_WM_RBUTTONDOWN()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CMenuTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    // Only the Current Menu List has a context menu; the press goes no further.
    if (GetDlgCtrlID() == IDC_MC_TREE_CURRENT) {
        // Posted rather than sent, so the mouse handler has returned before the dialog opens its
        // modal popup menu. The point is in tree client coordinates, and OnTreeContextMenu
        // converts it.
        GetParent()->PostMessage(WM_CUSTTREE_CONTEXT, nFlags, MAKELPARAM(point.x, point.y));
    }
}

void CMenuTreeCtrl::OnSetFocus(CWnd* pOldWnd) {
    // Set before the base handler runs, because the tree control may change its selection while it
    // takes the focus, and SelChanged has to see the flag by then.
    m_bJustFocused = TRUE;
    CTreeCtrl::OnSetFocus(pOldWnd);
}

BEGIN_MESSAGE_MAP(CMenuCustDlg, CDialog)
    ON_COMMAND(IDC_MC_OK, OnMcOK)
    ON_COMMAND(IDC_MC_CANCEL, OnMcCancel)
    ON_WM_TIMER()
    ON_NOTIFY(TVN_SELCHANGED, IDC_MC_TREE_CURRENT, OnSelChangedCurrent)
    ON_NOTIFY(TVN_SELCHANGED, IDC_MC_TREE_DEFAULT, OnSelChangedDefault)
    ON_NOTIFY(TVN_BEGINLABELEDIT, IDC_MC_TREE_CURRENT, OnBeginLabelEdit)
    ON_NOTIFY(TVN_ENDLABELEDIT, IDC_MC_TREE_CURRENT, OnEndLabelEdit)
    ON_NOTIFY(TVN_KEYDOWN, IDC_MC_TREE_CURRENT, OnKeyDownCurrent)
    ON_MESSAGE(WM_CUSTTREE_CONTEXT, OnTreeContextMenu)
    ON_NOTIFY(TVN_BEGINDRAG, IDC_MC_TREE_DEFAULT, OnBeginDragDefault)
    ON_NOTIFY(TVN_BEGINDRAG, IDC_MC_TREE_CURRENT, OnBeginDragCurrent)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_COMMAND(IDC_MC_DEFAULT, OnDefault)
    ON_COMMAND(IDC_MC_PASSWORD, OnPassword)
    ON_COMMAND(IDC_MC_TIP, OnTip)
    ON_COMMAND(IDC_MC_HELP, OnHelp)
    ON_COMMAND(IDM_MC_DELETE, OnDeleteItem)
    ON_COMMAND(IDM_MC_INSERT_SEPARATOR, OnInsertSeparator)
    ON_COMMAND(IDM_MC_INSERT_POPUP, OnInsertPopup)
    ON_COMMAND(IDM_MC_INSERT_ITEM, OnInsertNewItem)
    ON_COMMAND(IDM_MC_PROPERTIES, OnProperties)
    ON_COMMAND(IDM_MC_APPEND_TOOLBAR, OnAppendToToolbar)
END_MESSAGE_MAP()

CMenuCustDlg::CMenuCustDlg() : CDialog(IDD_MENU_CUST, nullptr) {
    // Prepares everything that needs no window: the menus, images and cursors. The engine in
    // State().pCustMenu must already exist, as it is used here without a test. The destructor
    // undoes the change made to the engine's default menu.
    uikit::LibraryState& s = State();
    CCustMenu* pEngine = s.pCustMenu;
    m_pMenuA = &pEngine->m_menuFirst;
    m_pDefaultMenu = &pEngine->m_menuDefault;
    // Remembered at opening, so that each ApplyToLiveMenu puts the links back in the state they
    // had then.
    m_bLinksRemoved = pEngine->m_bZephloRemoved;
    // The links item shows in the default list before its last item, only
    // while the dialog lives.
    int nCount = static_cast<int>(m_pDefaultMenu->GetMenuItemCount());
    // With 8 items the new one goes in at position 7, which pushes the old last item to 8. An
    // empty menu uses position 0.
    m_pDefaultMenu->InsertMenu(static_cast<UINT>(nCount > 0 ? nCount - 1 : 0), MF_BYPOSITION | MF_STRING, kLinksCmd,
                               uikit::LibString(IDS_MC_LINKS));
    m_defaultCopy.CreateMenu();
    // Copied after the links item went in, so the copy has it too. The separator and the new popup
    // are appended afterwards and exist only in the copy, not in the menu that the default tree
    // shows.
    pEngine->CopyMenu(&m_defaultCopy, m_pDefaultMenu, FALSE, FALSE, TRUE);
    m_pNewPopup = new CMenu;
    m_pNewPopup->CreatePopupMenu();
    m_defaultCopy.AppendMenu(MF_SEPARATOR);
    // From here on the popup's handle belongs to m_defaultCopy, which destroys it along with
    // itself. The CMenu object stays ours to delete.
    m_defaultCopy.AppendMenu(MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(m_pNewPopup->m_hMenu),
                             uikit::LibString(IDS_MC_NEW_POPUP));
    BuildImageList();
    m_ctxItemMenu.Attach(::LoadMenuA(s.hLibInstance, MAKEINTRESOURCE(IDR_MC_ITEM_CONTEXT)));
    m_ctxEmptyMenu.Attach(::LoadMenuA(s.hLibInstance, MAKEINTRESOURCE(IDR_MC_EMPTY_CONTEXT)));
    // The drag feedback: icons serve as cursors.
    m_hCursors[kCursorNo] = ::LoadIconA(s.hLibInstance, MAKEINTRESOURCE(IDI_MC_NO));
    m_hCursors[kCursorLocked] = ::LoadIconA(s.hLibInstance, MAKEINTRESOURCE(IDI_MC_LOCKED));
    m_hCursors[kCursorButtonOk] = ::LoadIconA(s.hLibInstance, MAKEINTRESOURCE(IDI_MC_BUTTON_OK));
    m_hCursors[kCursorButtonNo] = ::LoadIconA(s.hLibInstance, MAKEINTRESOURCE(IDI_MC_BUTTON_NO));
    m_hCursors[kCursorArrowRight] = ::LoadCursorA(s.hLibInstance, MAKEINTRESOURCE(IDC_MC_ARROW_RIGHT));
    m_hCursors[kCursorArrowLeft] = ::LoadCursorA(s.hLibInstance, MAKEINTRESOURCE(IDC_MC_ARROW_LEFT));
}

// Releases what the dialog collected, in an order that matters for the menus: the copy goes first
// with its submenus, then the wrapper of the new popup, and last the links item leaves the
// engine's own default menu, which lives on.
CMenuCustDlg::~CMenuCustDlg() {
    // The lists own the tree nodes. Tree rows hold only positions in these lists, so the nodes are
    // freed here and not when a row is deleted.
    for (CObList* pList : {&m_currentNodes, &m_defaultNodes}) {
        while (!pList->IsEmpty()) delete pList->RemoveHead();
    }
    DeletePopupList(State().dialogPopups);
    if (m_defaultCopy.m_hMenu != nullptr) m_defaultCopy.DestroyMenu();  // destroys the new popup too
    // The handle died with m_defaultCopy. Without Detach the CMenu destructor would try to destroy
    // it a second time.
    m_pNewPopup->Detach();
    delete m_pNewPopup;
    m_pDefaultMenu->RemoveMenu(kLinksCmd, MF_BYCOMMAND);
    for (HBITMAP hBitmap : m_imageBitmaps) {
        // Entries are null where a bitmap failed to load. The image list holds its own copy of the
        // pixels, so deleting the bitmaps does not affect it.
        if (hBitmap != nullptr) ::DeleteObject(hBitmap);
    }
    // An empty name means that MakeWorkingCopy got no file, so there is nothing to delete.
    if (m_szTmpFile[0] != '\0') ::DeleteFileA(m_szTmpFile);
    if (m_ctxItemMenu.m_hMenu != nullptr) m_ctxItemMenu.DestroyMenu();
    if (m_pDragImage != nullptr) {
        m_pDragImage->DeleteImageList();
        delete m_pDragImage;
    }
    if (m_ctxEmptyMenu.m_hMenu != nullptr) m_ctxEmptyMenu.DestroyMenu();
}

// Fills the image list in a fixed order: stock buttons, internet links, then the four general
// images. GetImageIndex computes positions from this order, so a change here needs the same change
// there.
void CMenuCustDlg::BuildImageList() {
    uikit::LibraryState& s = State();
    m_images.Create(16, 15, ILC_MASK | ILC_COLOR32, 0, 1);
    // Returns the index of the added image, or -1 if the bitmap can't be loaded. The handle is
    // stored either way for the destructor.
    auto add = [&](HINSTANCE hInst, UINT nBitmapID) {
        HBITMAP hBitmap = ::LoadBitmapA(hInst, MAKEINTRESOURCE(nBitmapID));
        m_imageBitmaps.push_back(hBitmap);
        return hBitmap != nullptr ? ImageList_AddMasked(m_images.m_hImageList, hBitmap, kMaskColour) : -1;
    };
    m_nStock = s.pStockButtons != nullptr ? static_cast<int>(s.pStockButtons->size()) : 0;
    for (int i = 0; i < m_nStock; ++i) add(s.hAppInstance, (*s.pStockButtons)[static_cast<size_t>(i)].nBitmapID);
    // The stock internet links follow the stock buttons, from this library.
    CStockLinkTable* pLinks = StockLinks(FALSE);
    m_nCustomImages = pLinks != nullptr ? CStockLinkTable::kRows : 0;
    for (int i = 0; i < m_nCustomImages; ++i) add(s.hLibInstance, pLinks->GetBitmapID(i));
    m_nImgItem = add(s.hLibInstance, IDB_MC_ITEM);
    m_nImgSeparator = add(s.hLibInstance, IDB_MC_SEPARATOR);
    m_nImgPopup = add(s.hLibInstance, IDB_MC_POPUP);
    m_nImgLinks = add(s.hLibInstance, IDB_MC_LINKS);
}

// Maps a command to its picture: 0 is a separator, a stock button uses its table position, and a
// link is offset by the stock count. With 20 stock buttons, the link in row 2 gets image 22. Any
// other command gets the general item image.
int CMenuCustDlg::GetImageIndex(UINT nCmdID) {
    if (nCmdID == 0) return m_nImgSeparator;
    uikit::LibraryState& s = State();
    if (s.pStockButtons != nullptr) {
        for (int i = 0; i < m_nStock; ++i) {
            if ((*s.pStockButtons)[static_cast<size_t>(i)].nID == nCmdID) return i;
        }
        if (CStockLinkTable* pLinks = StockLinks(FALSE)) {
            for (int i = 0; i < m_nCustomImages; ++i) {
                if (pLinks->GetID(i) == nCmdID) return m_nStock + i;
            }
        }
    }
    return m_nImgItem;
}

// The working copy lies in the temporary folder under a name made for it
// alone, so that no other file is overwritten or deleted.
BOOL CMenuCustDlg::MakeWorkingCopy() {
    char szDir[MAX_PATH] = {};
    DWORD n = ::GetTempPathA(sizeof szDir, szDir);
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so both
    // ends are tested. With 0 as its number, GetTempFileNameA picks an unused name and creates the
    // file.
    if (n == 0 || n >= sizeof szDir || ::GetTempFileNameA(szDir, "mnu", 0, m_szTmpFile) == 0) {
        m_szTmpFile[0] = '\0';
        return FALSE;
    }
    CCustMenu* pEngine = State().pCustMenu;
    return pEngine->SaveTmpMenu(m_szTmpFile, pEngine->GetMainMenu());
}

BOOL CMenuCustDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!MakeWorkingCopy()) {
        // Without it Cancel could not undo the edits.
        ::MessageBoxA(m_hWnd, uikit::LibString(IDS_MC_TMP_FAILED), State().szAppName, MB_OK | MB_ICONEXCLAMATION);
        // Ends the dialog directly instead of through OnCancel, which would restore the menu from
        // a working copy that was not made.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS |
                                 TVS_HASLINES | TVS_LINESATROOT;
    CRect rc;
    // The template holds only frames. Each tree is created over its frame's rectangle, converted
    // from screen to dialog coordinates.
    GetDlgItem(IDC_MC_DEFAULT_FRAME)->GetWindowRect(&rc);
    ScreenToClient(&rc);
    m_treeDefault.Create(kTreeStyle, rc, this, IDC_MC_TREE_DEFAULT);
    GetDlgItem(IDC_MC_CURRENT_FRAME)->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // Only the current tree allows label editing; the default list is a source to take items from.
    m_treeCurrent.Create(kTreeStyle | TVS_EDITLABELS, rc, this, IDC_MC_TREE_CURRENT);
    // Must follow the creation of both trees, since InsertTreeItem reaches them by control ID.
    FillTrees();
    for (CMenuTreeCtrl* pTree : {&m_treeDefault, &m_treeCurrent}) {
        pTree->SetImageList(&m_images, TVSIL_NORMAL);
        pTree->SetIndent(pTree->GetIndent() / 4);
    }
    uikit::LibraryState& s = State();
    if (s.pFrame != nullptr) {
        if (CView* pView = s.pFrame->GetActiveView()) {
            CRect rcView;
            pView->GetWindowRect(&rcView);
            // Moves the dialog to the top left corner of the active view and keeps its size.
            // Without a frame or view it stays where it is.
            SetWindowPos(nullptr, rcView.left, rcView.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    m_treeCurrent.SetFocus();
    m_treeCurrent.SelectItem(m_treeCurrent.GetRootItem());
    if (s.pCustMenu->ShowTipDlg()) SetTimer(kTipTimer, kTipDelayMs, nullptr);
    // FALSE tells the dialog manager to leave the focus on the current tree, where it was just
    // set.
    return FALSE;
}

void CMenuCustDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kTipTimer) return;
    // Stopped before the tips open: they run modally, and their message loop would go on
    // delivering this timer and open them again.
    KillTimer(kTipTimer);
    uikit::RunLibraryDialog(uikit::kDialogMenuTips, this, nullptr);
}

void CMenuCustDlg::OnHelp() {
    CCustMenu* pEngine = State().pCustMenu;
    if (pEngine == nullptr) return;
    ::WinHelpA(m_hWnd, pEngine->GetHelpFile(), HELP_CONTEXT, pEngine->GetMenuCustDW());
}

void CMenuCustDlg::OnTip() { uikit::RunLibraryDialog(uikit::kDialogMenuTips, this, nullptr); }

// Turns a menu text into a row label: the first '&' is dropped and the first tab becomes four
// spaces. If GetName leaves "&Open\tCtrl+O", the row reads "Open    Ctrl+O".
CString CMenuCustDlg::TreeLabel(const CString& strMenuText) {
    CString str = strMenuText;
    CCustMenu::GetName(str);
    int amp = str.Find('&');
    if (amp >= 0) str.Delete(amp);
    int tab = str.Find('\t');
    if (tab >= 0) str = str.Left(tab) + "    " + str.Mid(tab + 1);
    return str;
}

void CMenuCustDlg::FillTrees() {
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    FillTree(IDC_MC_TREE_CURRENT, nullptr, TVI_FIRST, &State().pCustMenu->m_menuCurrent, nullptr, 0);
    FillTree(IDC_MC_TREE_DEFAULT, nullptr, TVI_FIRST, m_pDefaultMenu, nullptr, 0);
}

// Adds one row and one node per menu item and calls itself for submenus. pParentPath holds the
// item positions that lead to pMenu; every node gets this path plus its own position. The third
// item of the second popup has path {1, 2} and depth 2.
void CMenuCustDlg::FillTree(int nTree, HTREEITEM hParent, HTREEITEM hAfter, CMenu* pMenu, const int* pParentPath,
                            int nParentDepth) {
    // The depth test keeps the writes to the node's path array in bounds; deeper submenus are left
    // out of the tree.
    if (pMenu == nullptr || nParentDepth >= kNodePathMax) return;
    CCustMenu* pEngine = State().pCustMenu;
    int n = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        UINT nCmd = pMenu->GetMenuItemID(i);
        HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, i);
        // Three kinds from here on: -1 is a popup, 0 a separator, anything else a command. The
        // submenu handle decides, not the menu ID.
        int cmdId = hSub != nullptr ? -1 : static_cast<int>(nCmd);
        CString strText;
        if (cmdId != 0) {
            strText = uikit::MenuText(pMenu, i);
            if (strText.GetLength() > kMaxText) strText = strText.Left(kMaxText);
        }
        // Taken from the full text, before GetName shortens the copy in strName.
        int uid = nTree == IDC_MC_TREE_CURRENT ? CCustMenu::GetUniqueID(strText) : -1;
        CString strName = strText;
        CCustMenu::GetName(strName);

        auto* pNode = new CMenuTreeNode;
        pNode->hMenu = pMenu->m_hMenu;
        pNode->cmdId = cmdId;
        pNode->position = i;
        pNode->mnemonic = strName.Find('&');
        for (int d = 0; d < nParentDepth; ++d) pNode->path[d] = pParentPath[d];
        pNode->path[nParentDepth] = i;
        pNode->depth = nParentDepth + 1;
        pNode->image = cmdId == -1 ? m_nImgPopup : (cmdId == kLinksCmd ? m_nImgLinks : GetImageIndex(nCmd));
        // The row stores this list position as its item data, and NodeOf follows it back to the
        // node.
        POSITION pos = Nodes(nTree).AddTail(pNode);

        CString strLabel = cmdId == 0 ? uikit::LibString(IDS_MC_SEPARATOR) : TreeLabel(strText);
        // The returned handle becomes the next hAfter, which keeps the rows in menu order;
        // TVI_FIRST serves only the first one.
        hAfter = InsertTreeItem(nTree, strLabel, pNode->image, pNode->image, hAfter, hParent,
                                reinterpret_cast<LPARAM>(pos));
        if (hSub == nullptr) continue;
        if (nTree == IDC_MC_TREE_CURRENT && uid == pEngine->m_nHelpUID && !pEngine->m_bHelpMissing) {
            // Remembers the Help popup's row, so that RefreshDefaultTree can rebuild its children
            // later.
            m_hHelpItem = hAfter;
        }
        FillTree(nTree, hAfter, TVI_FIRST, CMenu::FromHandle(hSub), pNode->path, pNode->depth);
    }
}

HTREEITEM CMenuCustDlg::InsertTreeItem(int nTree, LPCSTR lpszText, int nImage, int nSelImage, HTREEITEM hAfter,
                                       HTREEITEM hParent, LPARAM lParam) {
    TVINSERTSTRUCTA tvi = {};
    tvi.hParent = hParent != nullptr ? hParent : TVI_ROOT;
    tvi.hInsertAfter = hAfter;
    tvi.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    tvi.item.pszText = const_cast<LPSTR>(lpszText);
    tvi.item.cchTextMax = static_cast<int>(std::strlen(lpszText));
    tvi.item.iImage = nImage;
    tvi.item.iSelectedImage = nSelImage;
    tvi.item.lParam = lParam;
    return reinterpret_cast<HTREEITEM>(
        ::SendDlgItemMessageA(m_hWnd, nTree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tvi)));
}

// Goes from a row to its node through the list position in the item data. nTree must be the tree
// that owns hItem, as each tree has its own list. Returns null for no row or a row without a
// position.
CMenuTreeNode* CMenuCustDlg::NodeOf(int nTree, HTREEITEM hItem) {
    if (hItem == nullptr) return nullptr;
    auto pos = reinterpret_cast<POSITION>(Tree(nTree).GetItemData(hItem));
    return pos != nullptr ? static_cast<CMenuTreeNode*>(Nodes(nTree).GetAt(pos)) : nullptr;
}

BOOL CMenuCustDlg::IsPopupItem(int nTree, HTREEITEM hItem) {
    CMenuTreeNode* pNode = NodeOf(nTree, hItem);
    return pNode != nullptr && pNode->cmdId == -1;
}

// Rebuilds the live menu bar from m_menuCurrent. The links are taken out first and put back last,
// so the bar is emptied and copied without them.
void CMenuCustDlg::ApplyToLiveMenu() {
    CCustMenu* pEngine = State().pCustMenu;
    // Read before UninitZephlo, so the state from before that call decides whether the links are
    // started again.
    BOOL bLinksActive = pEngine->m_bZephloActive;
    pEngine->UninitZephlo(m_bLinksRemoved, m_bLinksRemoved);
    CMenu* pMain = pEngine->GetMainMenu();
    if (pMain != nullptr) {
        while (pMain->GetMenuItemCount() > 0) pMain->RemoveMenu(0, MF_BYPOSITION);
        // RemoveMenu detaches submenus without destroying them, so the old popups are dealt with
        // here, once the bar no longer refers to them and before CopyMenu fills it again.
        DeletePopupList(State().livePopups);
        pEngine->CopyMenu(pMain, &pEngine->m_menuCurrent, FALSE, TRUE, FALSE);
    }
    if (bLinksActive) pEngine->InitZephlo(m_bLinksRemoved ? 1 : 0);
    if (m_bLinksRemoved) pEngine->UpdateHelp(0);
    // Windows does not repaint a menu bar by itself when its items change.
    if (State().pFrame != nullptr) ::DrawMenuBar(State().pFrame->m_hWnd);
}

void CMenuCustDlg::RefreshDefaultTree() {
    m_treeDefault.DeleteAllItems();
    FillTree(IDC_MC_TREE_DEFAULT, nullptr, TVI_FIRST, m_pDefaultMenu, nullptr, 0);
    // The links library may have changed the Help popup of the live menu:
    // the current tree shows its items again.
    CCustMenu* pEngine = State().pCustMenu;
    if (m_hHelpItem == nullptr || pEngine->m_bHelpMissing) return;
    while (HTREEITEM hChild = m_treeCurrent.GetChildItem(m_hHelpItem)) m_treeCurrent.DeleteItem(hChild);
    int path[CUSTMENU_MAX_DEPTH] = {};
    int nDepth = 0;
    if (!pEngine->GetPathByUniqueID(pEngine->m_nHelpUID, path, nDepth)) return;
    CMenu* pHelp = pEngine->GetMenuByPath(0, path, nDepth);
    // Passing the path of Help gives the new nodes full paths from the top of the menu, as in the
    // first fill.
    FillTree(IDC_MC_TREE_CURRENT, m_hHelpItem, TVI_FIRST, pHelp, path, nDepth);
}

// Common handler for both trees, which keeps at most one of them showing a selection. On the first
// change after a tree gains the focus, the row under the mouse wins over the one the control
// chose.
void CMenuCustDlg::SelChanged(CMenuTreeCtrl& tree, CMenuTreeCtrl& other) {
    if (tree.m_bJustFocused) {
        // Cleared before SelectItem, because that call can bring control back here through another
        // TVN_SELCHANGED.
        tree.m_bJustFocused = FALSE;
        CPoint pt;
        ::GetCursorPos(&pt);
        tree.ScreenToClient(&pt);
        UINT flags = 0;
        HTREEITEM hHit = tree.HitTest(pt, &flags);
        if (hHit != nullptr) tree.SelectItem(hHit);
    }
    tree.SelectDropTarget(nullptr);
    other.SelectItem(nullptr);
}

void CMenuCustDlg::OnSelChangedCurrent(NMHDR*, LRESULT* pResult) {
    SelChanged(m_treeCurrent, m_treeDefault);
    *pResult = 0;
}

void CMenuCustDlg::OnSelChangedDefault(NMHDR*, LRESULT* pResult) {
    SelChanged(m_treeDefault, m_treeCurrent);
    *pResult = 0;
}

void CMenuCustDlg::OnBeginLabelEdit(NMHDR*, LRESULT* pResult) {
    HTREEITEM hItem = m_treeCurrent.GetSelectedItem();
    m_strEditOrig = hItem != nullptr ? m_treeCurrent.GetItemText(hItem) : CString();
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    // The links item and popups with fixed names can't be renamed. A result of 1 makes the tree
    // cancel the edit.
    if (pNode == nullptr || pNode->cmdId == kLinksCmd ||
        (pNode->cmdId == -1 && State().pCustMenu->IsConstPopupName(m_strEditOrig))) {
        *pResult = 1;
        return;
    }
    if (CEdit* pEdit = m_treeCurrent.GetEditControl()) pEdit->LimitText(kMaxText);
    m_bEditing = TRUE;
    *pResult = 0;
}

// Enter presses the default button 1032; the dialog has no IDOK.
void CMenuCustDlg::OnOK() { OnMcOK(); }

// The edits are already in the menu, so OK only has to save the tool bar and the menu.
void CMenuCustDlg::OnMcOK() {
    uikit::LibraryState& s = State();
    if (s.pToolBar != nullptr) s.pToolBar->SaveCurrentTB(nullptr);
    s.pCustMenu->SaveMenu(nullptr);
    EndDialog(IDOK);
}

// The Cancel button has its own ID; this sends it down the same path as Esc.
void CMenuCustDlg::OnMcCancel() { OnCancel(); }

// The tool bar keeps what was dropped on it; the menu goes back.
void CMenuCustDlg::OnCancel() {
    uikit::LibraryState& s = State();
    if (s.pToolBar != nullptr) s.pToolBar->SaveCurrentTB(nullptr);
    s.pCustMenu->RestoreTmpMenu(m_szTmpFile);
    EndDialog(IDCANCEL);
}

void CMenuCustDlg::OnPassword() {
    CPasswordDlg dlg;
    if (dlg.DoModal() != IDOK) return;
    // Written at once: Cancel of this dialog does not undo it.
    uikit::StorePassword(dlg.m_strNewPassword);
}

// Tells whether point, in dialog coordinates, lies near the edge of a row, and if so sets where a
// new item would go. For a row from 40 to 56, y up to 42 means before it and y from 54 means after
// it; 43 to 53 is the row itself and returns FALSE.
BOOL CMenuCustDlg::CalcInsertPoint(HTREEITEM hTarget, CPoint point) {
    if (hTarget == nullptr) return FALSE;
    CRect rc;
    m_treeCurrent.GetItemRect(hTarget, &rc, FALSE);
    m_treeCurrent.ClientToScreen(&rc);
    ScreenToClient(&rc);
    if (point.y < rc.top + 3) {
        // Null for the first sibling, which then stands for the start of the parent's children.
        m_hInsertAfter = m_treeCurrent.GetPrevSiblingItem(hTarget);
        m_hInsertParent = m_treeCurrent.GetParentItem(hTarget);
        return TRUE;
    }
    if (point.y > rc.bottom - 3) {
        HTREEITEM hParent = m_treeCurrent.GetParentItem(hTarget);
        // Below an open popup the next visible row is its first child, so the new item goes to the
        // start of that popup.
        if ((m_treeCurrent.GetItemState(hTarget, TVIS_EXPANDED) & TVIS_EXPANDED) != 0) {
            m_hInsertAfter = nullptr;
            m_hInsertParent = hTarget;
        } else if (hParent != nullptr && m_treeCurrent.GetNextSiblingItem(hTarget) == nullptr) {
            // Below the last child the insertion moves out one level, to just after the parent
            // popup.
            m_hInsertAfter = hParent;
            m_hInsertParent = m_treeCurrent.GetParentItem(hParent);
        } else {
            m_hInsertAfter = hTarget;
            m_hInsertParent = hParent;
        }
        return TRUE;
    }
    return FALSE;
}

// Picks the popup menu for a click at point, in tree coordinates, and enables the commands that
// fit. It also sets the insertion point and the selection.
CMenu* CMenuCustDlg::PrepareContextMenu(CPoint point) {
    CCustMenu* pEngine = State().pCustMenu;
    m_treeCurrent.SelectItem(nullptr);
    UINT flags = 0;
    HTREEITEM hItem = m_treeCurrent.HitTest(point, &flags);
    m_hInsertParent = m_hInsertAfter = nullptr;
    CPoint ptDialog = point;
    // HitTest takes tree coordinates, but CalcInsertPoint compares in dialog coordinates.
    m_treeCurrent.ClientToScreen(&ptDialog);
    ScreenToClient(&ptDialog);
    BOOL bZone = CalcInsertPoint(hItem, ptDialog);
    // A click in the blank area below the rows means the end of the top level.
    if (flags & TVHT_NOWHERE) m_hInsertAfter = TVI_LAST;
    if (hItem == nullptr) {
        CMenu* pPopup = m_ctxEmptyMenu.GetSubMenu(0);
        // Without a parent popup the place is on the menu bar itself, where separators are not
        // offered.
        pPopup->EnableMenuItem(IDM_MC_INSERT_SEPARATOR,
                               MF_BYCOMMAND | (m_hInsertParent == nullptr ? MF_GRAYED : MF_ENABLED));
        return pPopup;
    }
    CMenu* pPopup = m_ctxItemMenu.GetSubMenu(0);
    auto set = [&](UINT nID, BOOL bOn) { pPopup->EnableMenuItem(nID, MF_BYCOMMAND | (bOn ? MF_ENABLED : MF_GRAYED)); };
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    int cmd = pNode != nullptr ? pNode->cmdId : 0;
    // Popups (-1) and separators (0) have no command ID to look up, so for them IsInConstantPopup
    // alone decides.
    BOOL bRemovable = !(cmd > 0 && pEngine->IsNonRemovable(static_cast<UINT>(cmd))) && !IsInConstantPopup(hItem);
    // Between two rows only inserting makes sense, and no row is selected.
    if (bZone) {
        set(IDM_MC_DELETE, FALSE);
        set(IDM_MC_PROPERTIES, FALSE);
        set(IDM_MC_APPEND_TOOLBAR, FALSE);
        set(IDM_MC_INSERT_SEPARATOR, m_hInsertParent != nullptr);
        set(IDM_MC_INSERT_POPUP, TRUE);
        set(IDM_MC_INSERT_ITEM, TRUE);
        return pPopup;
    }
    m_treeCurrent.SelectItem(hItem);
    if (cmd == -1) {
        set(IDM_MC_DELETE, bRemovable);
        set(IDM_MC_PROPERTIES, !pEngine->IsConstPopupName(m_treeCurrent.GetItemText(hItem)));
        set(IDM_MC_APPEND_TOOLBAR, FALSE);
        set(IDM_MC_INSERT_SEPARATOR, TRUE);
        set(IDM_MC_INSERT_POPUP, TRUE);
        set(IDM_MC_INSERT_ITEM, TRUE);
        return pPopup;
    }
    CTVDockToolBar* pBar = State().pToolBar;
    // The window test comes first because CommandToIndex sends a message to the bar. A command
    // already on the bar can't be appended twice, but a separator can.
    BOOL bOnBar = cmd > 0 && pBar != nullptr && pBar->m_hWnd != nullptr &&
                  pBar->CommandToIndex(static_cast<UINT>(cmd)) >= 0;
    set(IDM_MC_DELETE, bRemovable);
    set(IDM_MC_PROPERTIES, cmd != 0 && cmd != kLinksCmd);
    set(IDM_MC_APPEND_TOOLBAR, cmd == 0 || (cmd != kLinksCmd && !bOnBar));
    set(IDM_MC_INSERT_SEPARATOR, FALSE);
    set(IDM_MC_INSERT_POPUP, FALSE);
    set(IDM_MC_INSERT_ITEM, FALSE);
    return pPopup;
}

LRESULT CMenuCustDlg::OnTreeContextMenu(WPARAM, LPARAM lParam) {
    // The casts to short keep the sign: -5 travels as 0xFFFB and would otherwise come back as
    // 65531.
    CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    CMenu* pPopup = PrepareContextMenu(point);
    if (pPopup == nullptr) return 1;
    m_treeCurrent.ClientToScreen(&point);
    // The dialog owns the popup, so the chosen command arrives as WM_COMMAND and goes through the
    // message map.
    pPopup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
    return 1;
}
