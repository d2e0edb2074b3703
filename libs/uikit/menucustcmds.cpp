// The edits and commands of the Menu Customization dialog: insert from the
// Default list, delete, rename, restore the default menu, and the keys of a
// running label edit. Each edit changes the current copy, the Current list
// and (through ApplyToLiveMenu) the live menu together.
#include "menucustdlg.h"

#include "insertdlg.h"
#include "propsdlg.h"

#include "uikit_ids.h"

#include <uikit/docktoolbar.h>

using uikit::State;

namespace {

// Longest item text in characters. The texts are cut to it before a new unique id is put in front,
// so that id does not use up any of the length.
constexpr int kMaxText = 99;
// In the lists these four blanks stand where the menu text has a tab before the shortcut.
// ShortcutSpacesToTab skips exactly 4 characters, so the two must change together.
const char kShortcutGap[] = "    ";

}  // namespace

// Takes out the first '&' only: "Save &As" becomes "Save As", while "A&&B" keeps one and becomes
// "A&B".
void CMenuCustDlg::RemoveMnemonic(CString& str) {
    int amp = str.Find('&');
    if (amp >= 0) str.Delete(amp);
}

// An index of -1, which Find gives for a text without a mnemonic, or one past the end leaves the
// text alone. An index equal to the length is accepted and appends the '&'.
void CMenuCustDlg::InsertMnemonic(CString& str, int nIndex) {
    if (nIndex >= 0 && nIndex <= str.GetLength()) str.Insert(nIndex, '&');
}

void CMenuCustDlg::CutShortcut(CString& str) {
    int gap = str.Find(kShortcutGap);
    if (gap >= 0) str = str.Left(gap);
}

void CMenuCustDlg::ShortcutSpacesToTab(CString& str) {
    int gap = str.Find(kShortcutGap);
    if (gap >= 0) str = str.Left(gap) + "\t" + str.Mid(gap + 4);
}

// Turns a list label back into menu text. On the menu bar (depth 1) the shortcut is dropped;
// deeper down the blanks become a tab again. With mnemonic 5, "Save As    F12" gives "Save &As" on
// the bar and "Save &As\tF12" in a popup. The mnemonic index was taken from a text with its '&'
// still in place, so inserting at that index restores it exactly.
CString CMenuCustDlg::MenuTextFromLabel(const CString& strLabel, int nDepth, int nMnemonic) {
    CString str = strLabel;
    if (nDepth <= 1) {
        CutShortcut(str);
    } else {
        ShortcutSpacesToTab(str);
    }
    InsertMnemonic(str, nMnemonic);
    return str;
}

// A quote followed by a blank is refused anywhere in the name, as are an empty name and a leading
// blank. So Say "hi" now fails, while a quote at the very end passes this test.
BOOL CMenuCustDlg::IsStorableName(const CString& strName) {
    if (strName.IsEmpty() || strName[0] == ' ') return FALSE;
    return strName.Find("\" ") < 0;
}

int CMenuCustDlg::Message(UINT nID, UINT nType) {
    return ::MessageBoxA(m_hWnd, uikit::LibString(nID), State().szAppName, nType);
}

// Each path entry is a position in the menu reached so far: {2, 0} is the first entry of the popup
// at position 2. A count of 0 returns pMenu itself, so callers pass depth - 1 to get the menu that
// holds an item. The result is nullptr when a step does not lead to a popup. It may be a temporary
// wrapper, so it is neither deleted nor kept.
CMenu* CMenuCustDlg::FollowPath(CMenu* pMenu, const int* pPath, int nCount) {
    for (int i = 0; i < nCount && pMenu != nullptr; ++i) {
        HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, pPath[i]);
        pMenu = hSub != nullptr ? CMenu::FromHandle(hSub) : nullptr;
    }
    return pMenu;
}

// Rebuilds path, depth and position of the nodes from their place in the tree. It must run after
// each insert or delete in the Current list, before a path is used to find a menu. The third child
// of a node with path {1} gets path {1, 2}, depth 2 and position 2.
void CMenuCustDlg::RenumberNodes(HTREEITEM hFirst, HTREEITEM hParent) {
    CMenuTreeNode* pParent = NodeOf(IDC_MC_TREE_CURRENT, hParent);
    CCustMenu* pEngine = State().pCustMenu;
    int n = 0;
    // The count advances in the loop header, so an item without a node still takes up its position
    // and the ones after it stay in step with the menu.
    for (HTREEITEM h = hFirst; h != nullptr; h = m_treeCurrent.GetNextSiblingItem(h), ++n) {
        CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, h);
        if (pNode == nullptr) continue;
        int depth = pParent != nullptr ? pParent->depth : 0;
        // A path holds kNodePathMax entries; an item below that depth is not numbered, and its
        // children are not visited either.
        if (depth >= kNodePathMax) continue;
        for (int d = 0; d < depth; ++d) pNode->path[d] = pParent->path[d];
        pNode->path[depth] = n;
        pNode->depth = depth + 1;
        pNode->position = n;
        if (pNode->cmdId == kLinksCmd)
            CopyPositionPath(pEngine->m_zephloPath, &pEngine->m_nZephloDepth, pNode->path, pNode->depth);
        // The children copy this node's path, so the recursion comes after it has been written.
        RenumberNodes(m_treeCurrent.GetChildItem(h), h);
    }
}

// Copies a menu with its submenus into pDest, which has to be empty because each item is inserted
// at its source position. With bKeepIDs the texts keep the unique ids they carry, as a move needs;
// without it each item except a separator gets a fresh id, as a copy from the Default list needs.
void CMenuCustDlg::CopyMenuItems(CMenu* pDest, CMenu* pSource, BOOL bKeepIDs) {
    CCustMenu* pEngine = State().pCustMenu;
    int n = static_cast<int>(pSource->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        HMENU hSub = ::GetSubMenu(pSource->m_hMenu, i);
        UINT nCmd = pSource->GetMenuItemID(i);
        // GetMenuItemID gives 0 for a separator and -1 for a popup, so a separator is the entry
        // that has neither a submenu nor an id.
        if (hSub == nullptr && nCmd == 0) {
            pDest->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_SEPARATOR);
            continue;
        }
        CString str = uikit::MenuText(pSource, i);
        if (str.GetLength() > kMaxText) str = str.Left(kMaxText);
        if (!bKeepIDs) CCustMenu::AddIdBeforeName(str, pEngine->GetNextAvailableID());
        if (hSub == nullptr) {
            pDest->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, nCmd, str);
            continue;
        }
        auto* pPopup = new CMenu;
        pPopup->CreatePopupMenu();
        // The list owns the new popup from here on. Taking the item out of its menu later does not
        // free it; DeletePopupList does.
        State().currentPopups.push_back(new CPopupHolder(pPopup));
        pDest->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(pPopup->m_hMenu),
                          str);
        CopyMenuItems(pPopup, CMenu::FromHandle(hSub), bKeepIDs);
    }
}

// Starts at the item itself and goes up to the root, so it is also TRUE when the item is the
// constant one. Constancy is looked up by the unique id in the menu text, which is why each level
// first finds the menu that holds it.
BOOL CMenuCustDlg::IsInConstantPopup(HTREEITEM hItem) {
    CCustMenu* pEngine = State().pCustMenu;
    for (HTREEITEM h = hItem; h != nullptr; h = m_treeCurrent.GetParentItem(h)) {
        CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, h);
        if (pNode == nullptr) continue;
        CMenu* pHolder = FollowPath(&pEngine->m_menuCurrent, pNode->path, pNode->depth - 1);
        if (pHolder == nullptr) continue;
        if (pEngine->IsConstant(CCustMenu::GetUniqueID(uikit::MenuText(pHolder, pNode->position)))) return TRUE;
    }
    return FALSE;
}

// Supplies an insert point when the mouse has not set one; a point already set is kept. A
// highlighted popup receives the item as its last child. Otherwise it goes first under
// m_hInsertParent, where nullptr means the menu bar. The button commands highlight the selected
// item beforehand so that it is found here.
void CMenuCustDlg::CompleteInsertPoint() {
    if (m_hInsertAfter != nullptr) return;
    HTREEITEM hDrop = m_treeCurrent.GetDropHilightItem();
    if (hDrop != nullptr && IsPopupItem(IDC_MC_TREE_CURRENT, hDrop)) {
        m_hInsertParent = hDrop;
        m_hInsertAfter = TVI_LAST;
    } else {
        m_hInsertAfter = TVI_FIRST;
    }
}

// TRUE only when B lies strictly below A: {1} and {1, 2} match, {1} and {1} do not.
BOOL CMenuCustDlg::IsSubPath(const int* pPathA, int nDepthA, const int* pPathB, int nDepthB) {
    if (nDepthB <= nDepthA) return FALSE;
    for (int i = 0; i < nDepthA; ++i) {
        if (pPathA[i] != pPathB[i]) return FALSE;
    }
    return TRUE;
}

// Moves m_hDragItem to the insert point in the tree and in the current copy, then updates the live
// menu. A refused move returns m_hDragItem unchanged. After a successful one the old tree handle
// is dead and the new one is returned.
HTREEITEM CMenuCustDlg::MoveCurrentItem() {
    CCustMenu* pEngine = State().pCustMenu;
    CompleteInsertPoint();
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, m_hDragItem);
    if (pNode == nullptr) return m_hDragItem;
    BOOL bAfterReal = m_hInsertAfter != TVI_FIRST && m_hInsertAfter != TVI_LAST;
    CMenuTreeNode* pAfter = bAfterReal ? NodeOf(IDC_MC_TREE_CURRENT, m_hInsertAfter) : nullptr;
    CMenuTreeNode* pParent = NodeOf(IDC_MC_TREE_CURRENT, m_hInsertParent);
    // Never into its own subtree, and no separator on the menu bar.
    if (pAfter != nullptr && IsSubPath(pNode->path, pNode->depth, pAfter->path, pAfter->depth)) return m_hDragItem;
    if (m_hInsertParent == m_hDragItem ||
        (pParent != nullptr && IsSubPath(pNode->path, pNode->depth, pParent->path, pParent->depth))) {
        return m_hDragItem;
    }
    if (pNode->cmdId == 0 && m_hInsertParent == nullptr) return m_hDragItem;

    CMenu* pHolder = FollowPath(&pEngine->m_menuCurrent, pNode->path, pNode->depth - 1);
    if (pHolder == nullptr) return m_hDragItem;
    // All that is needed from the old place (submenu, label, unique id, command) is read before
    // the removal below; afterwards the stored path and position no longer lead to it.
    HMENU hOldSub = ::GetSubMenu(pHolder->m_hMenu, pNode->position);
    CString strLabel = m_treeCurrent.GetItemText(m_hDragItem);
    int image = pNode->image;
    // The tree item's data is the node's POSITION in m_currentNodes. Handing it to the new tree
    // item lets the same node live on, so pNode stays valid and gets its new path from
    // RenumberNodes.
    auto pos = reinterpret_cast<POSITION>(m_treeCurrent.GetItemData(m_hDragItem));
    int uid = CCustMenu::GetUniqueID(uikit::MenuText(pHolder, pNode->position));
    UINT nCmd = pHolder->GetMenuItemID(pNode->position);
    // The submenu outlives its place: it is copied below and freed with the
    // current copy's popup list.
    pHolder->RemoveMenu(static_cast<UINT>(pNode->position), MF_BYPOSITION);
    m_treeCurrent.DeleteItem(m_hDragItem);
    // Positions move once the item is gone: the target is found now.
    HTREEITEM hNew = InsertTreeItem(IDC_MC_TREE_CURRENT, strLabel, image, image, m_hInsertAfter, m_hInsertParent,
                                    reinterpret_cast<LPARAM>(pos));
    RenumberNodes(m_treeCurrent.GetRootItem(), nullptr);
    CMenu* pTarget = &pEngine->m_menuCurrent;
    if (CMenuTreeNode* pNewParent = NodeOf(IDC_MC_TREE_CURRENT, m_treeCurrent.GetParentItem(hNew))) {
        pTarget = FollowPath(pTarget, pNewParent->path, pNewParent->depth);
    }
    if (pTarget == nullptr) return hNew;
    CString strText = MenuTextFromLabel(strLabel, pNode->depth, pNode->mnemonic);
    // This position already counts without the removed item, just as the menu does. Moving A
    // behind C in A B C gives position 2, and inserting at 2 in the remaining B C gives B C A.
    UINT nPos = static_cast<UINT>(pNode->position);
    if (hOldSub != nullptr) {
        // Deleting the tree item took its children with it, so they are built again from the old
        // submenu.
        FillTree(IDC_MC_TREE_CURRENT, hNew, TVI_FIRST, CMenu::FromHandle(hOldSub), pNode->path, pNode->depth);
        auto* pPopup = new CMenu;
        pPopup->CreatePopupMenu();
        State().currentPopups.push_back(new CPopupHolder(pPopup));
        // The old unique id goes along, since constant items and the Help item are recognised by
        // it.
        CCustMenu::AddIdBeforeName(strText, uid);
        pTarget->InsertMenu(nPos, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(pPopup->m_hMenu), strText);
        CopyMenuItems(pPopup, CMenu::FromHandle(hOldSub), TRUE);
    } else if (pNode->cmdId == 0) {
        pTarget->InsertMenu(nPos, MF_BYPOSITION | MF_SEPARATOR);
    } else {
        CCustMenu::AddIdBeforeName(strText, uid);
        pTarget->InsertMenu(nPos, MF_BYPOSITION | MF_STRING, nCmd, strText);
    }
    ApplyToLiveMenu();
    return hNew;
}

void CMenuCustDlg::CopyPositionPath(int* pDstPath, int* pDstDepth, const int* pSrcPath, int nSrcDepth) {
    // The depth is limited to the array size, so neither path is read or written past kNodePathMax
    // entries; a negative depth becomes 0.
    const int depth = std::clamp(nSrcDepth, 0, kNodePathMax);
    for (int d = 0; d < depth; ++d) pDstPath[d] = pSrcPath[d];
    *pDstDepth = depth;
}

// Copies m_hDragItem, here an item of the Default list, to the insert point of the Current list.
// The result is the new tree item, or nullptr when nothing was inserted. The tree item comes
// first, because RenumberNodes then gives the node the depth and position that the menu insert
// needs.
HTREEITEM CMenuCustDlg::InsertFromDefault() {
    CCustMenu* pEngine = State().pCustMenu;
    CompleteInsertPoint();
    CMenuTreeNode* pSource = NodeOf(IDC_MC_TREE_DEFAULT, m_hDragItem);
    if (pSource == nullptr) return nullptr;
    CString strLabel = m_treeDefault.GetItemText(m_hDragItem);
    if (strLabel == uikit::LibString(IDS_MC_HELP)) pEngine->m_bHelpMissing = FALSE;
    // A separator has no place on the menu bar.
    if (pSource->cmdId == 0 && m_hInsertParent == nullptr) return nullptr;
    if (pSource->cmdId == kLinksCmd && !pEngine->m_bZephloAnnounced) {
        ::MessageBoxA(m_hWnd, uikit::LibString(IDS_MC_LINKS_DISABLED), State().szAppName, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    CMenu* pTarget = &pEngine->m_menuCurrent;
    if (CMenuTreeNode* pParent = NodeOf(IDC_MC_TREE_CURRENT, m_hInsertParent)) {
        pTarget = FollowPath(pTarget, pParent->path, pParent->depth);
    }
    if (pTarget == nullptr) return nullptr;
    // The submenu is looked up in m_defaultCopy and not in the list shown. This is why
    // OnInsertSeparator and OnInsertPopup load that copy into the Default list before they come
    // here.
    CMenu* pSub = pSource->cmdId == -1 ? FollowPath(&m_defaultCopy, pSource->path, pSource->depth) : nullptr;
    // Tested before the node and the tree item exist, so a failure leaves nothing to undo.
    if (pSource->cmdId == -1 && pSub == nullptr) return nullptr;

    auto* pNode = new CMenuTreeNode;
    pNode->cmdId = pSource->cmdId;
    pNode->mnemonic = pSource->mnemonic;
    pNode->image = pSource->image;
    pNode->hMenu = pTarget->m_hMenu;
    // m_currentNodes owns the node; its POSITION goes into the tree item's data, from where
    // DeleteCurrentItem takes it to free the node.
    POSITION pos = m_currentNodes.AddTail(pNode);
    HTREEITEM hNew = InsertTreeItem(IDC_MC_TREE_CURRENT, strLabel, pNode->image, pNode->image, m_hInsertAfter,
                                    m_hInsertParent, reinterpret_cast<LPARAM>(pos));
    RenumberNodes(m_treeCurrent.GetRootItem(), nullptr);
    if (pNode->cmdId == kLinksCmd) {
        // The links library places its menu itself, at the new place.
        pEngine->UninitZephlo(TRUE, m_bLinksRemoved);
        CopyPositionPath(pEngine->m_zephloPath, &pEngine->m_nZephloDepth, pNode->path, pNode->depth);
        pEngine->InitZephlo(FALSE);
        m_bLinksRemoved = FALSE;
        RefreshDefaultTree();
        if (State().pFrame != nullptr) ::DrawMenuBar(State().pFrame->m_hWnd);
        return hNew;
    }
    CString strText = MenuTextFromLabel(strLabel, pNode->depth, pNode->mnemonic);
    UINT nPos = static_cast<UINT>(pNode->position);
    if (pNode->cmdId == -1) {
        FillTree(IDC_MC_TREE_CURRENT, hNew, TVI_FIRST, pSub, pNode->path, pNode->depth);
        RenumberNodes(m_treeCurrent.GetRootItem(), nullptr);
        auto* pPopup = new CMenu;
        pPopup->CreatePopupMenu();
        State().currentPopups.push_back(new CPopupHolder(pPopup));
        // The source stays in the Default list, so the copy is a new item and gets an id of its
        // own, as do its children below.
        CCustMenu::AddIdBeforeName(strText, pEngine->GetNextAvailableID());
        pTarget->InsertMenu(nPos, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(pPopup->m_hMenu), strText);
        CopyMenuItems(pPopup, pSub, FALSE);
        m_treeCurrent.SelectItem(hNew);
    } else if (pNode->cmdId == 0) {
        pTarget->InsertMenu(nPos, MF_BYPOSITION | MF_SEPARATOR);
    } else {
        CCustMenu::AddIdBeforeName(strText, pEngine->GetNextAvailableID());
        pTarget->InsertMenu(nPos, MF_BYPOSITION | MF_STRING, static_cast<UINT>(pNode->cmdId), strText);
    }
    ApplyToLiveMenu();
    return hNew;
}

// Deletes m_hDragItem from the tree, the current copy and the live menu. On success it returns the
// parent, which is nullptr for an item of the menu bar, and clears m_hDragItem. On refusal it
// returns m_hDragItem and leaves it set; DeleteSelected tells the two apart by that.
HTREEITEM CMenuCustDlg::DeleteCurrentItem() {
    CCustMenu* pEngine = State().pCustMenu;
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, m_hDragItem);
    if (pNode == nullptr) return m_hDragItem;
    if (IsInConstantPopup(m_hDragItem) ||
        (pNode->cmdId > 0 && pEngine->IsNonRemovable(static_cast<UINT>(pNode->cmdId)))) {
        return m_hDragItem;
    }
    // Kept until the links item is put back: InsertFromDefault passes it to UninitZephlo and then
    // clears it.
    if (pNode->cmdId == kLinksCmd) m_bLinksRemoved = TRUE;
    CMenu* pHolder = FollowPath(&pEngine->m_menuCurrent, pNode->path, pNode->depth - 1);
    if (pHolder == nullptr) return m_hDragItem;
    UINT nPos = static_cast<UINT>(pNode->position);
    // The ids of everything below the item are given back while its submenu can still be reached
    // through the holder.
    if (HMENU hSub = ::GetSubMenu(pHolder->m_hMenu, pNode->position)) pEngine->RemoveChildrenIDs(CMenu::FromHandle(hSub));
    int uid = CCustMenu::GetUniqueID(uikit::MenuText(pHolder, pNode->position));
    // Deleting the Help item is noted, so that the cached tree handle is not used after the item
    // has gone.
    if (!pEngine->m_bHelpMissing && uid >= 0 && uid == pEngine->m_nHelpUID) {
        pEngine->m_bHelpMissing = TRUE;
        m_hHelpItem = nullptr;
    }
    if (uid >= 0) pEngine->RemoveID(uid);
    pHolder->RemoveMenu(nPos, MF_BYPOSITION);
    HTREEITEM hParent = m_treeCurrent.GetParentItem(m_hDragItem);
    // The parent and the node's POSITION come out of the tree item, so both are read before it is
    // deleted. The node itself is freed last.
    auto pos = reinterpret_cast<POSITION>(m_treeCurrent.GetItemData(m_hDragItem));
    m_treeCurrent.DeleteItem(m_hDragItem);
    RenumberNodes(m_treeCurrent.GetRootItem(), nullptr);
    delete m_currentNodes.GetAt(pos);
    m_currentNodes.RemoveAt(pos);
    m_hDragItem = nullptr;
    ApplyToLiveMenu();
    return hParent;
}

// Changes the text in the current copy only; the caller sets the list label and calls
// ApplyToLiveMenu. The new text must already be in menu form, with '&' and tab. The unique id is
// read from the old text and put in front of the new one, so the item keeps its identity.
void CMenuCustDlg::RenameCurrentItem(HTREEITEM hItem, CString strNewText) {
    CCustMenu* pEngine = State().pCustMenu;
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    if (pNode == nullptr || pNode->cmdId == 0) return;
    CMenu* pHolder = FollowPath(&pEngine->m_menuCurrent, pNode->path, pNode->depth - 1);
    if (pHolder == nullptr) return;
    UINT nPos = static_cast<UINT>(pNode->position);
    int uid = CCustMenu::GetUniqueID(uikit::MenuText(pHolder, pNode->position));
    CCustMenu::AddIdBeforeName(strNewText, uid);
    if (HMENU hSub = ::GetSubMenu(pHolder->m_hMenu, pNode->position)) {
        // The item is modified with MF_POPUP and its own submenu handle, so that it stays a popup;
        // a plain string item would lose the submenu.
        pHolder->ModifyMenu(nPos, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(hSub), strNewText);
    } else {
        pHolder->ModifyMenu(nPos, MF_BYPOSITION | MF_STRING, pHolder->GetMenuItemID(pNode->position), strNewText);
    }
}

// For the Default list this only fills the tree again from pSource. For the Current list it
// empties and refills both the live menu and the current copy, but leaves the tree empty:
// OnDefault fills it once Help and the links are back.
void CMenuCustDlg::ReloadList(int nTree, CMenu* pSource) {
    CCustMenu* pEngine = State().pCustMenu;
    CObList& nodes = Nodes(nTree);
    // The tree items refer to the nodes by POSITION, so they go before the nodes are deleted.
    Tree(nTree).DeleteAllItems();
    while (!nodes.IsEmpty()) delete nodes.RemoveHead();
    if (nTree == IDC_MC_TREE_DEFAULT) {
        FillTree(IDC_MC_TREE_DEFAULT, nullptr, TVI_FIRST, pSource, nullptr, 0);
        return;
    }
    m_hHelpItem = nullptr;
    CMenu* pMain = pEngine->GetMainMenu();
    while (pMain != nullptr && pMain->GetMenuItemCount() > 0) pMain->RemoveMenu(0, MF_BYPOSITION);
    while (pEngine->m_menuCurrent.GetMenuItemCount() > 0) pEngine->m_menuCurrent.RemoveMenu(0, MF_BYPOSITION);
    // Both menus have been emptied by now. RemoveMenu only detaches a popup, so the popups are
    // freed here, when no menu holds them any more.
    DeletePopupList(State().livePopups);
    DeletePopupList(State().currentPopups);  // also frees the unique ids
    if (pMain != nullptr) {
        pEngine->CopyMenu(pMain, pSource, FALSE, FALSE, FALSE);
        // The current copy is taken from the finished live menu, not from pSource.
        pEngine->CopyMenu(&pEngine->m_menuCurrent, pMain, TRUE, FALSE, FALSE);
    }
    if (State().pFrame != nullptr) ::DrawMenuBar(State().pFrame->m_hWnd);
}

// Gives the last two top-level entries. With one entry hBeforeLast is nullptr, with none both are.
// OnInsertSeparator uses the last but one as its source and OnInsertPopup the last, so the order
// at the end of m_defaultCopy matters to both.
void CMenuCustDlg::GetDefaultListTail(HTREEITEM& hLast, HTREEITEM& hBeforeLast) {
    hLast = hBeforeLast = nullptr;
    for (HTREEITEM h = m_treeDefault.GetRootItem(); h != nullptr; h = m_treeDefault.GetNextSiblingItem(h)) {
        hBeforeLast = hLast;
        hLast = h;
    }
}

void CMenuCustDlg::OnDefault() {
    if (Message(IDS_MC_DEFAULT_ASK, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
    CCustMenu* pEngine = State().pCustMenu;
    // The links menu is taken out before ReloadList empties the menus and put back after the
    // default items are in place.
    pEngine->UninitZephlo(1, 0);
    ReloadList(IDC_MC_TREE_CURRENT, m_pMenuA);
    int path[CUSTMENU_MAX_DEPTH] = {};
    int depth = 0;
    // The reload gave the items other unique ids, so the Help item's id is looked up again by
    // name.
    pEngine->m_nHelpUID = pEngine->GetFirstPathByName(uikit::LibString(IDS_MC_HELP), path, depth);
    pEngine->m_bHelpMissing = FALSE;
    pEngine->UpdateHelp(1);
    pEngine->InitZephlo(0);
    RefreshDefaultTree();
    m_hHelpItem = nullptr;
    m_treeCurrent.DeleteAllItems();
    FillTree(IDC_MC_TREE_CURRENT, nullptr, TVI_FIRST, &pEngine->m_menuCurrent, nullptr, 0);
    if (State().pFrame != nullptr) ::DrawMenuBar(State().pFrame->m_hWnd);
}

// Picks what to select next before anything is deleted: the next sibling, else the previous one,
// else the parent.
void CMenuCustDlg::DeleteSelected() {
    m_hDragItem = m_treeCurrent.GetSelectedItem();
    if (m_hDragItem == nullptr) return;
    HTREEITEM hNext = m_treeCurrent.GetNextSiblingItem(m_hDragItem);
    if (hNext == nullptr) hNext = m_treeCurrent.GetPrevSiblingItem(m_hDragItem);
    if (hNext == nullptr) hNext = m_treeCurrent.GetParentItem(m_hDragItem);
    // A refusal returns the item and leaves m_hDragItem set, so the selection stays on it. After a
    // deletion m_hDragItem is nullptr and the neighbour chosen above is selected.
    if (DeleteCurrentItem() == m_hDragItem && m_hDragItem != nullptr) hNext = m_hDragItem;
    m_treeCurrent.SelectItem(hNext);
}

void CMenuCustDlg::OnDeleteItem() { DeleteSelected(); }

void CMenuCustDlg::OnKeyDownCurrent(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    auto* pKey = reinterpret_cast<NMTVKEYDOWN*>(pNMHDR);
    if (pKey->wVKey != VK_DELETE) return;
    HTREEITEM hItem = m_treeCurrent.GetSelectedItem();
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    if (pNode == nullptr) return;
    // DeleteCurrentItem makes the same two checks but refuses silently; they are made here first
    // so that the key press gets a message.
    if ((pNode->cmdId > 0 && State().pCustMenu->IsNonRemovable(static_cast<UINT>(pNode->cmdId))) ||
        IsInConstantPopup(hItem)) {
        Message(IDS_MC_NO_DELETE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    DeleteSelected();
}

// A result of 0 tells the tree not to take over the edited text. The label is therefore set by
// SetItemText below, without its '&', or put back to m_strEditOrig when the name is refused.
void CMenuCustDlg::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    m_bEditing = FALSE;
    // Escape: the edit is cancelled and nothing changes.
    if (reinterpret_cast<NMTVDISPINFOA*>(pNMHDR)->item.pszText == nullptr) return;
    CString strText;
    if (CEdit* pEdit = m_treeCurrent.GetEditControl()) pEdit->GetWindowText(strText);
    if (strText.GetLength() > kMaxText) strText = strText.Left(kMaxText);
    m_bEditing = FALSE;
    HTREEITEM hItem = m_treeCurrent.GetSelectedItem();
    if (hItem == nullptr || strText == m_strEditOrig) return;
    if (strText.IsEmpty()) {
        Message(IDS_MC_NAME_EMPTY, MB_OK | MB_ICONSTOP);
        m_treeCurrent.SetItemText(hItem, m_strEditOrig);
        return;
    }
    // Such a name would read back as a damaged record and lose the rest of
    // the menu at the next start.
    if (!IsStorableName(strText)) {
        Message(IDS_MC_NAME_UNSTORABLE, MB_OK | MB_ICONSTOP);
        m_treeCurrent.SetItemText(hItem, m_strEditOrig);
        return;
    }
    if (Message(IDS_MC_RENAME_ASK, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_treeCurrent.SetItemText(hItem, m_strEditOrig);
        return;
    }
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    if (pNode == nullptr) return;
    // The index is taken while the '&' is still in the text. For "Save &As    F12" in a popup it
    // is 5, the label becomes "Save As    F12" and the menu text "Save &As\tF12".
    pNode->mnemonic = strText.Find('&');
    CString strLabel = strText;
    RemoveMnemonic(strLabel);
    m_treeCurrent.SetItemText(hItem, strLabel);
    CString strMenu = strText;
    // strMenu still has its '&', so only the shortcut is converted here; MenuTextFromLabel would
    // insert a second one.
    if (pNode->depth <= 1) {
        CutShortcut(strMenu);
    } else {
        ShortcutSpacesToTab(strMenu);
    }
    RenameCurrentItem(hItem, strMenu);
    ApplyToLiveMenu();
}

// Uses the Default list as a go-between: it shows m_defaultCopy for a moment, takes the last entry
// but one as the drag item, lets InsertFromDefault copy it, and then shows m_pDefaultMenu again.
void CMenuCustDlg::OnInsertSeparator() {
    ReloadList(IDC_MC_TREE_DEFAULT, &m_defaultCopy);
    // The highlight is what CompleteInsertPoint reads: a selected popup receives the new item
    // inside it.
    if (HTREEITEM hSel = m_treeCurrent.GetSelectedItem()) m_treeCurrent.SelectDropTarget(hSel);
    HTREEITEM hLast = nullptr;
    GetDefaultListTail(hLast, m_hDragItem);
    if (HTREEITEM hNew = InsertFromDefault()) m_treeCurrent.SelectItem(hNew);
    m_treeCurrent.SelectDropTarget(nullptr);
    ReloadList(IDC_MC_TREE_DEFAULT, m_pDefaultMenu);
}

void CMenuCustDlg::OnInsertPopup() {
    CCustMenu* pEngine = State().pCustMenu;
    // The number is not given back on Cancel: the next name is the next one.
    ++m_nNewPopups;
    CString strName;
    strName.Format(uikit::LibString(IDS_MC_NEW_POPUP_FMT), m_nNewPopups);
    CInsertPopupDlg dlg(strName, nullptr);
    if (dlg.DoModal() != IDOK) return;
    UINT nCmd = 0;
    CString strItem;
    if (dlg.m_nKind == 0) {
        // Both kinds end in a command id and a text. A macro gets its id from AddMacroString, a
        // menu action brings its own; an id of 0 ends the command before any menu is touched.
        nCmd = pEngine->AddMacroString(dlg.m_strMacro);
        strItem = dlg.m_strItemName;
    } else {
        if (dlg.m_nAction < 0 || dlg.m_nAction >= static_cast<int>(dlg.m_commandIds.size())) return;
        nCmd = dlg.m_commandIds[static_cast<size_t>(dlg.m_nAction)];
        strItem = dlg.m_strAction;
    }
    if (nCmd == 0) return;
    // The default list's last entry becomes the new popup with its item.
    int nLast = static_cast<int>(m_defaultCopy.GetMenuItemCount()) - 1;
    // The old popup is detached from m_defaultCopy before DestroyMenu, so the copy never holds a
    // handle to a destroyed menu.
    if (nLast >= 0) m_defaultCopy.RemoveMenu(static_cast<UINT>(nLast), MF_BYPOSITION);
    m_pNewPopup->DestroyMenu();
    m_pNewPopup->CreatePopupMenu();
    m_pNewPopup->AppendMenu(MF_STRING, nCmd, strItem);
    m_defaultCopy.AppendMenu(MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(m_pNewPopup->m_hMenu),
                             dlg.m_strPopupName);
    ReloadList(IDC_MC_TREE_DEFAULT, &m_defaultCopy);
    if (HTREEITEM hSel = m_treeCurrent.GetSelectedItem()) m_treeCurrent.SelectDropTarget(hSel);
    HTREEITEM hBeforeLast = nullptr;
    // The arguments are the other way round than in OnInsertSeparator: here the last entry, the
    // popup just appended, becomes the drag item.
    GetDefaultListTail(m_hDragItem, hBeforeLast);
    if (HTREEITEM hNew = InsertFromDefault()) m_treeCurrent.SelectItem(hNew);
    m_treeCurrent.SelectDropTarget(nullptr);
    ReloadList(IDC_MC_TREE_DEFAULT, m_pDefaultMenu);
}

// Inserts a single command at the insert point of the tree, the current copy and the live menu. It
// returns nullptr, with nothing changed in the lists, when the id is 0 or the target menu is not
// found. The text may hold an '&' and a tab.
HTREEITEM CMenuCustDlg::InsertCommandItem(UINT nCmd, const CString& strItemText, int nImage) {
    CCustMenu* pEngine = State().pCustMenu;
    if (nCmd == 0) return nullptr;
    CString strText = strItemText.Left(99);
    CompleteInsertPoint();
    CMenu* pTarget = &pEngine->m_menuCurrent;
    if (CMenuTreeNode* pParent = NodeOf(IDC_MC_TREE_CURRENT, m_hInsertParent)) {
        pTarget = FollowPath(pTarget, pParent->path, pParent->depth);
    }
    if (pTarget == nullptr) return nullptr;
    auto* pNode = new CMenuTreeNode;
    pNode->cmdId = static_cast<int>(nCmd);
    pNode->mnemonic = strText.Find('&');
    pNode->image = nImage;
    pNode->hMenu = pTarget->m_hMenu;
    POSITION pos = m_currentNodes.AddTail(pNode);
    CString strLabel = strText;
    RemoveMnemonic(strLabel);
    // The list shows a shortcut after four blanks, as it shows the others.
    strLabel.Replace("\t", "    ");
    HTREEITEM hNew = InsertTreeItem(IDC_MC_TREE_CURRENT, strLabel, nImage, nImage, m_hInsertAfter, m_hInsertParent,
                                    reinterpret_cast<LPARAM>(pos));
    RenumberNodes(m_treeCurrent.GetRootItem(), nullptr);
    // Needs the depth that RenumberNodes has just set. "&Open\tCtrl+O" is listed as "Open
    // Ctrl+O"; it goes back into a popup as it came, and onto the menu bar as "&Open".
    CString strMenu = MenuTextFromLabel(strLabel, pNode->depth, pNode->mnemonic);
    CCustMenu::AddIdBeforeName(strMenu, pEngine->GetNextAvailableID());
    pTarget->InsertMenu(static_cast<UINT>(pNode->position), MF_BYPOSITION | MF_STRING, nCmd, strMenu);
    ApplyToLiveMenu();
    return hNew;
}

// Registers the macro text to get a command id and inserts it with the plain item image. An id of
// 0 is turned away by InsertCommandItem.
HTREEITEM CMenuCustDlg::InsertMacroItem(CInsertItemDlg& dlg) {
    CCustMenu* pEngine = State().pCustMenu;
    if (State().pMacroQry == nullptr) return nullptr;
    return InsertCommandItem(pEngine->AddMacroString(dlg.m_strMacro), dlg.m_strItemName, m_nImgItem);
}

HTREEITEM CMenuCustDlg::InsertActionItem(CInsertItemDlg& dlg) {
    if (dlg.m_nAction < 0 || dlg.m_nAction >= static_cast<int>(dlg.m_commandIds.size())) return nullptr;
    UINT nCmd = dlg.m_commandIds[static_cast<size_t>(dlg.m_nAction)];
    return InsertCommandItem(nCmd, dlg.m_strAction, GetImageIndex(nCmd));
}

void CMenuCustDlg::OnInsertNewItem() {
    CInsertItemDlg dlg(nullptr);
    // Highlights the selected item so that CompleteInsertPoint can take it as the target; the
    // highlight is removed at the end, also after Cancel.
    m_treeCurrent.SelectDropTarget(m_treeCurrent.GetSelectedItem());
    if (dlg.DoModal() == IDOK) {
        HTREEITEM hNew = dlg.m_nKind == 0 ? InsertMacroItem(dlg) : InsertActionItem(dlg);
        if (hNew != nullptr) m_treeCurrent.SelectItem(hNew);
    }
    m_treeCurrent.SelectDropTarget(nullptr);
}

// Edits the caption of the selected item and the label and tip of its tool-bar button. The button
// texts come from the first source that knows the command: the bar's own button, the stock
// buttons, then the links table. Separators and the links item have no properties.
void CMenuCustDlg::OnProperties() {
    uikit::LibraryState& s = State();
    CCustMenu* pEngine = s.pCustMenu;
    HTREEITEM hItem = m_treeCurrent.GetSelectedItem();
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    if (pNode == nullptr || pNode->cmdId == 0 || pNode->cmdId == kLinksCmd) return;
    const UINT nCmd = static_cast<UINT>(pNode->cmdId);
    CString strFull = m_treeCurrent.GetItemText(hItem).Left(100);
    InsertMnemonic(strFull, pNode->mnemonic);
    strFull = strFull.Left(99);
    CEditPropsDlg dlg(nullptr);
    dlg.m_strCaption = strFull;
    // The caption is edited without its shortcut, which is added again from strFull after the
    // dialog closes.
    CutShortcut(dlg.m_strCaption);
    // A popup has no button, so only its caption can be changed; a non-editable command allows
    // neither.
    if (pNode->cmdId == -1) {
        dlg.m_bButtonEditable = FALSE;
    } else if (pEngine->IsNonEditable(nCmd)) {
        dlg.m_bButtonEditable = FALSE;
        dlg.m_bCaptionEditable = FALSE;
    }
    dlg.m_nCommandId = nCmd;

    CString strLabel, strTip, strFile;
    UINT nBitmap = 0;
    HINSTANCE hModule = s.hLibInstance;
    CTVDockToolBar* pBar = s.pToolBar;
    const BOOL bButton = pNode->cmdId > 0 && pBar != nullptr && pBar->m_hWnd != nullptr &&
                         pBar->GetButtonInfo(nCmd, strLabel, strTip, nBitmap, hModule, strFile);
    auto load = [](HINSTANCE hFrom, UINT nID) {
        char sz[260] = {};
        if (nID != 0) ::LoadStringA(hFrom, nID, sz, sizeof sz);
        return CString(sz);
    };
    int nStock = -1;
    if (!bButton && pNode->cmdId > 0) {
        for (int k = 0; k < CTVCustDockToolBar::GetStockCount() && nStock < 0; ++k) {
            _tagTButtonInfo* p = CTVCustDockToolBar::GetStock(k);
            if (p->nID != nCmd) continue;
            nStock = k;
            hModule = s.hAppInstance;
            // An id of 0 means the text is not a resource but is held with the stock row, which is
            // also how an earlier edit is stored further down.
            strLabel = p->nLabelID == 0 ? CString(CTVCustDockToolBar::GetStockLabel(k)) : load(hModule, p->nLabelID);
            strTip = p->nTipID == 0 ? CString(CTVCustDockToolBar::GetStockTip(k)) : load(hModule, p->nTipID);
        }
        if (CStockLinkTable* pLinks = StockLinks(FALSE); nStock < 0 && pLinks != nullptr) {
            for (int i = 0; i < CStockLinkTable::kRows; ++i) {
                if (pLinks->GetID(i) != nCmd) continue;
                hModule = s.hLibInstance;
                strLabel = uikit::LibString(pLinks->GetLabelID(i));
                strTip = uikit::LibString(pLinks->GetTipID(i));
                break;
            }
        }
    }
    CString strPlain = dlg.m_strCaption;
    RemoveMnemonic(strPlain);
    if (strLabel.IsEmpty()) strLabel = strPlain;
    // The last source for a tip is the string resource that has the command's own id.
    if (strTip.IsEmpty() && !bButton && pNode->cmdId > 0) strTip = load(hModule, nCmd);
    dlg.m_strLabel = strLabel;
    dlg.m_strTip = strTip;
    dlg.m_hImageModule = hModule;
    if (dlg.DoModal() != IDOK || dlg.m_strCaption.IsEmpty()) return;
    // Such a name would read back as a damaged record.
    if (!IsStorableName(dlg.m_strCaption)) {
        Message(IDS_MC_NAME_UNSTORABLE, MB_OK | MB_ICONSTOP);
        return;
    }

    pNode->mnemonic = dlg.m_strCaption.Find('&');
    CString strNew = dlg.m_strCaption;
    // The blanks in front of the shortcut are carried over with it. If "&Open    Ctrl+O" is
    // changed to "Open &file", the mnemonic is 5, the list shows "Open file    Ctrl+O" and a popup
    // gets "Open &file\tCtrl+O".
    int nShortcut = strFull.Find("    ");
    if (nShortcut >= 0) strNew += strFull.Mid(nShortcut);
    CString strList = strNew;
    RemoveMnemonic(strList);
    RenameCurrentItem(hItem, MenuTextFromLabel(strList, pNode->depth, pNode->mnemonic));
    ApplyToLiveMenu();
    m_treeCurrent.SetItemText(hItem, strList);
    if (pNode->cmdId <= 0) return;
    if (pBar != nullptr && pBar->m_hWnd != nullptr)
        pBar->SetButtonInfo(nCmd, 0, dlg.m_strLabel, dlg.m_strTip, hModule, nullptr);
    // A stock command without a button keeps the edited texts for a later
    // drop on the bar.
    if (nStock >= 0 && s.pStockTexts != nullptr) {
        _tagTButtonInfo* p = CTVCustDockToolBar::GetStock(nStock);
        uikit::StockTexts& t = (*s.pStockTexts)[static_cast<size_t>(nStock)];
        // Only a text that was really changed replaces its resource string. Setting the id to 0
        // makes later readers take the stored text instead.
        if (dlg.m_strLabel != strLabel) {
            std::snprintf(t.szLabel, sizeof t.szLabel, "%s", static_cast<LPCSTR>(dlg.m_strLabel));
            p->nLabelID = 0;
        }
        if (dlg.m_strTip != strTip) {
            std::snprintf(t.szTip, sizeof t.szTip, "%s", static_cast<LPCSTR>(dlg.m_strTip));
            p->nTipID = 0;
        }
    }
}

// While a label is edited, Enter ends the edit and Escape cancels it rather
// than pressing the dialog's buttons.
BOOL CMenuCustDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // Without a label edit there is no edit control, and both keys go on to the dialog as
        // usual. The window test covers messages that come before the tree exists.
        if (CEdit* pEdit = m_treeCurrent.m_hWnd != nullptr ? m_treeCurrent.GetEditControl() : nullptr) {
            pEdit->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Keeps a command from appearing twice among the direct children of one menu. Separators, popups
// and the links item are exempt, and so is a move within the same parent, where the command found
// would be the dragged item itself.
BOOL CMenuCustDlg::CanInsertCommand(HTREEITEM hTarget, int nCmdID) {
    (void)hTarget;
    if (nCmdID == 0 || nCmdID == -1 || nCmdID == kLinksCmd) return TRUE;
    if (m_bDragFromCurrent && m_treeCurrent.GetParentItem(m_hDragItem) == m_hInsertParent) return TRUE;
    // A highlighted popup is the target in preference to the insert parent; with neither, the top
    // level is searched.
    HTREEITEM hParent = m_treeCurrent.GetDropHilightItem();
    if (hParent == nullptr) hParent = m_hInsertParent;
    HTREEITEM h = hParent != nullptr ? m_treeCurrent.GetChildItem(hParent) : m_treeCurrent.GetRootItem();
    for (; h != nullptr; h = m_treeCurrent.GetNextSiblingItem(h)) {
        CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, h);
        if (pNode != nullptr && pNode->cmdId == nCmdID) return FALSE;
    }
    return TRUE;
}

// Fills the bitmap and text ids for a command from its image index. Indexes below m_nStock are
// stock rows and the next m_nCustomImages are link rows, so with m_nStock 30 image 32 is link row
// 2. The rest get the general item bitmap without texts. FALSE means that no button can be made.
// *phModule is the module whose resources the ids belong to.
BOOL CMenuCustDlg::GetButtonInfo(_tagTButtonInfo* pInfo, HINSTANCE* phModule) {
    uikit::LibraryState& s = State();
    int image = GetImageIndex(pInfo->nID);
    if (image == m_nImgSeparator) return FALSE;
    *phModule = s.hAppInstance;
    if (CStockLinkTable* pLinks = StockLinks(FALSE); pLinks != nullptr && image >= m_nStock &&
                                                      image < m_nStock + m_nCustomImages) {
        *phModule = s.hLibInstance;
        return pLinks->FillButtonInfo(image - m_nStock, pInfo);
    }
    if (image == m_nImgItem || image < 0 || image >= m_nStock) {
        *phModule = s.hLibInstance;
        pInfo->nBitmapID = IDB_MC_ITEM;
        pInfo->nLabelID = pInfo->nTipID = 0;
        pInfo->dwFlags = 0;
        return TRUE;
    }
    const _tagTButtonInfo& stock = (*s.pStockButtons)[static_cast<size_t>(image)];
    pInfo->nBitmapID = stock.nBitmapID;
    pInfo->nLabelID = stock.nLabelID;
    pInfo->nTipID = stock.nTipID;
    // DropOnToolBar tests for this value before it takes label or tip from the stock texts.
    pInfo->dwFlags = 4;
    return TRUE;
}

// FALSE means the drop is not one for the bar, and OnLButtonUp goes on with the menu lists. TRUE
// means it has been dealt with, even if GetButtonInfo had no button to offer.
BOOL CMenuCustDlg::DropOnToolBar(CPoint point) {
    uikit::LibraryState& s = State();
    auto* pBar = static_cast<CTVCustDockToolBar*>(s.pToolBar);
    // UpdateDragCursor has already decided whether the bar takes the item; its cursor is the only
    // sign of that.
    if (pBar == nullptr || pBar->m_hWnd == nullptr || m_nDragCursor != kCursorButtonOk) return FALSE;
    ClientToScreen(&point);
    pBar->ScreenToClient(&point);
    int nTree = m_bDragFromCurrent ? IDC_MC_TREE_CURRENT : IDC_MC_TREE_DEFAULT;
    CMenuTreeNode* pNode = NodeOf(nTree, m_hDragItem);
    if (pNode == nullptr || pNode->cmdId == -1) return FALSE;
    CString strItemLabel = Tree(nTree).GetItemText(m_hDragItem);
    m_bDragging = FALSE;
    int nIndex = pBar->HitTest(point);
    if (pNode->cmdId == 0) {
        pBar->InsertButton(0u, 0u, 0u, 0u, nullptr, 0, nullptr, nIndex);
    } else {
        _tagTButtonInfo info;
        info.nID = static_cast<UINT>(pNode->cmdId);
        HINSTANCE hModule = nullptr;
        if (!GetButtonInfo(&info, &hModule)) return TRUE;
        CString strLabel, strTip;
        int nStock = GetImageIndex(info.nID);
        if (info.dwFlags == 4 && nStock >= 0 && nStock < m_nStock) {
            if (info.nLabelID == 0) strLabel = CTVCustDockToolBar::GetStockLabel(nStock);
            if (info.nTipID == 0) strTip = CTVCustDockToolBar::GetStockTip(nStock);
        }
        char sz[260] = {};
        // The tip is tried in this order: stock text, the record's string, the string with the
        // command's id. The label falls back to the list text without its '&'.
        if (strTip.IsEmpty() && info.nTipID != 0 && ::LoadStringA(hModule, info.nTipID, sz, sizeof sz) > 0) strTip = sz;
        if (strTip.IsEmpty() && ::LoadStringA(hModule, info.nID, sz, sizeof sz) > 0) strTip = sz;
        if (strLabel.IsEmpty() && info.nLabelID != 0 && ::LoadStringA(hModule, info.nLabelID, sz, sizeof sz) > 0) {
            strLabel = sz;
        }
        if (strLabel.IsEmpty()) {
            strLabel = strItemLabel;
            RemoveMnemonic(strLabel);
        }
        pBar->InsertButton(info.nID, info.nBitmapID, strLabel, strTip, hModule, TBSTATE_ENABLED, nullptr, nIndex);
        PadBarEnds(pBar);
    }
    pBar->Resize();
    if (s.pFrame != nullptr) s.pFrame->RecalcLayout(TRUE);
    return TRUE;
}

void CMenuCustDlg::PadBarEnds(CTVCustDockToolBar* pBar) {
    // Two separators at each end of the bar, each check made on the bar as
    // the one before left it.
    auto isSep = [&](int i) {
        // A failed TB_GETBUTTON counts as no separator, so a bar that is too short is filled up.
        TBBUTTON b{};
        return pBar->SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) &&
               b.idCommand == 0;
    };
    auto sep = [&](int i) { pBar->InsertButton(0u, 0u, 0u, 0u, nullptr, 0, nullptr, i); };
    // Starting from A B with no separators, the first two checks append one each, giving A B | |,
    // and the last two put one at 0 and one at 1, giving | | A B | |. Two separators already in
    // place add nothing.
    if (!isSep(pBar->GetCount() - 1)) sep(-1);
    if (!isSep(pBar->GetCount() - 2)) sep(-1);
    if (!isSep(0)) sep(0);
    if (!isSep(1)) sep(1);
}

void CMenuCustDlg::OnAppendToToolbar() {
    uikit::LibraryState& s = State();
    auto* pBar = static_cast<CTVCustDockToolBar*>(s.pToolBar);
    HTREEITEM hItem = m_treeCurrent.GetSelectedItem();
    CMenuTreeNode* pNode = NodeOf(IDC_MC_TREE_CURRENT, hItem);
    // Popups and the links item cannot become buttons; a separator can, and is appended just
    // below.
    if (pBar == nullptr || pBar->m_hWnd == nullptr || pNode == nullptr || pNode->cmdId == -1 ||
        pNode->cmdId == kLinksCmd)
        return;
    if (pNode->cmdId == 0) {
        pBar->InsertButton(0u, 0u, 0u, 0u, nullptr, 0, nullptr, -1);
    } else {
        _tagTButtonInfo info;
        info.nID = static_cast<UINT>(pNode->cmdId);
        HINSTANCE hModule = nullptr;
        if (!GetButtonInfo(&info, &hModule)) return;
        // Only the record's own strings: no stock texts, no command string.
        char sz[260] = {};
        CString strLabel, strTip;
        if (info.nLabelID != 0 && ::LoadStringA(hModule, info.nLabelID, sz, sizeof sz) > 0) strLabel = sz;
        if (info.nTipID != 0 && ::LoadStringA(hModule, info.nTipID, sz, sizeof sz) > 0) strTip = sz;
        if (strLabel.IsEmpty()) {
            strLabel = m_treeCurrent.GetItemText(hItem).Left(100);
            RemoveMnemonic(strLabel);
        }
        pBar->InsertButton(info.nID, info.nBitmapID, strLabel, strTip, hModule, TBSTATE_ENABLED, nullptr, -1);
    }
    PadBarEnds(pBar);
    pBar->Resize();
    if (s.pFrame != nullptr) s.pFrame->RecalcLayout(TRUE);
}

namespace {
// Whether the arrow was the right one when the cursor last turned to NO.
BOOL g_bLastArrowRight = FALSE;
}  // namespace

void CMenuCustDlg::SetDragCursor(int nCursor) {
    // Skipped when the cursor stays the same. BeginDrag sets m_nDragCursor to -1 first, so that
    // the first cursor of a drag is really set.
    if (m_nDragCursor == nCursor) return;
    m_nDragCursor = nCursor;
    ::SetCursor(m_hCursors[nCursor]);
}

// Starts a drag from either list. A non-insertable command of the Default list or a constant item
// of the Current list still captures the mouse, but gets the locked cursor and no drag image;
// UpdateDragCursor then leaves that cursor alone and OnLButtonUp drops nothing.
void CMenuCustDlg::BeginDrag(int nTree, HTREEITEM hItem, CPoint ptTree) {
    CMenuTreeCtrl& tree = Tree(nTree);
    m_hDragItem = hItem;
    CMenuTreeNode* pNode = NodeOf(nTree, hItem);
    BOOL bRefused = nTree == IDC_MC_TREE_DEFAULT
                        ? (pNode != nullptr && pNode->cmdId > 0 &&
                           State().pCustMenu->IsNonInsertable(static_cast<UINT>(pNode->cmdId)))
                        : IsInConstantPopup(hItem);
    m_nDragCursor = -1;
    if (bRefused) {
        SetDragCursor(kCursorLocked);
    } else {
        m_pDragImage = tree.CreateDragImage(hItem);
        if (m_pDragImage != nullptr) {
            m_pDragImage->BeginDrag(0, CPoint(0, 0));
            // The point arrives in the tree's client coordinates and is converted to the dialog's,
            // because the drag image is shown on the dialog.
            CPoint pt = ptTree;
            tree.ClientToScreen(&pt);
            ScreenToClient(&pt);
            CImageList::DragEnter(this, pt);
        }
        SetDragCursor(kCursorNo);
    }
    // With the capture the dialog also gets the moves and the button release outside its own
    // window, such as over the tool bar.
    SetCapture();
    tree.SelectItem(hItem);
    m_bDragging = TRUE;
    m_bDragFromCurrent = nTree == IDC_MC_TREE_CURRENT;
}

void CMenuCustDlg::OnBeginDragDefault(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pTV = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    BeginDrag(IDC_MC_TREE_DEFAULT, pTV->itemNew.hItem, pTV->ptDrag);
    *pResult = 0;
}

void CMenuCustDlg::OnBeginDragCurrent(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pTV = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    BeginDrag(IDC_MC_TREE_CURRENT, pTV->itemNew.hItem, pTV->ptDrag);
    *pResult = 0;
}

// Brings the previous sibling of the first visible item into view, or its parent when there is
// none, and returns it; nullptr at the top of the tree.
HTREEITEM CMenuCustDlg::ScrollTreeUp(CTreeCtrl& tree) {
    HTREEITEM hFirst = tree.GetFirstVisibleItem();
    if (hFirst == nullptr) return nullptr;
    HTREEITEM h = tree.GetPrevSiblingItem(hFirst);
    if (h == nullptr) h = tree.GetParentItem(hFirst);
    if (h != nullptr) tree.EnsureVisible(h);
    return h;
}

HTREEITEM CMenuCustDlg::ScrollTreeDown(CTreeCtrl& tree) {
    // Walks from the first visible item to the last one: with 10 visible items the loop takes 9
    // steps, or fewer if the tree ends earlier.
    HTREEITEM hLast = tree.GetFirstVisibleItem();
    for (UINT i = 1; hLast != nullptr && i < tree.GetVisibleCount(); ++i) {
        HTREEITEM hNext = tree.GetNextVisibleItem(hLast);
        if (hNext == nullptr) break;
        hLast = hNext;
    }
    HTREEITEM h = nullptr;
    // Takes the next sibling of that item, or of its nearest ancestor that has one; nullptr means
    // there is nothing further down.
    for (HTREEITEM a = hLast; a != nullptr && h == nullptr; a = tree.GetParentItem(a)) h = tree.GetNextSiblingItem(a);
    if (h != nullptr) tree.EnsureVisible(h);
    return h;
}

// Chooses the cursor for the present position. OnLButtonUp later decides by that cursor whether a
// drop counts, so this is also where drops are allowed or refused.
void CMenuCustDlg::UpdateDragCursor(HTREEITEM hTarget, CPoint point, UINT nFlags) {
    if (m_nDragCursor == kCursorLocked) return;
    CCustMenu* pEngine = State().pCustMenu;
    int nTree = m_bDragFromCurrent ? IDC_MC_TREE_CURRENT : IDC_MC_TREE_DEFAULT;
    CMenuTreeNode* pNode = NodeOf(nTree, m_hDragItem);
    int cmd = pNode != nullptr ? pNode->cmdId : 0;
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    CRect rcList, rcBar;
    m_treeCurrent.GetWindowRect(&rcList);
    CTVDockToolBar* pBar = State().pToolBar;
    if (pBar != nullptr && pBar->m_hWnd != nullptr) pBar->GetWindowRect(&rcBar);
    if (!rcList.PtInRect(ptScreen)) {
        // Only a drag from the Current list can go to the tool bar, and a command that already has
        // a button there is refused.
        if (m_bDragFromCurrent && rcBar.PtInRect(ptScreen)) {
            if (cmd == -1) return;
            BOOL bExists = cmd > 0 && pBar->ButtonExist(static_cast<UINT>(cmd));
            SetDragCursor(bExists || cmd == kLinksCmd ? kCursorButtonNo : kCursorButtonOk);
        } else {
            SetDragCursor(kCursorNo);
        }
        return;
    }
    if (!m_bDragFromCurrent && cmd == kLinksCmd && !pEngine->m_bZephloRemoved) return;
    // The blank area below the last item is a valid target; OnMouseMove makes it the end of the
    // top level.
    if (nFlags == TVHT_NOWHERE) {
        SetDragCursor(kCursorArrowRight);
        return;
    }
    BOOL bArrow = m_nDragCursor == kCursorArrowRight || m_nDragCursor == kCursorArrowLeft;
    BOOL bPopup = IsPopupItem(IDC_MC_TREE_CURRENT, hTarget);
    BOOL bNo = FALSE;
    // An arrow is withdrawn when there is neither an insert point nor a popup under the mouse, or
    // when the popup already contains the command.
    if (bArrow && !CalcInsertPoint(hTarget, point) && !bPopup) {
        bNo = TRUE;
    } else if (bPopup && !CanInsertCommand(hTarget, cmd)) {
        bNo = TRUE;
    } else if (m_nDragCursor == kCursorNo) {
        // CalcInsertPoint has to be evaluated first, since the tests after it read
        // m_hInsertParent. An item is not offered a place inside itself.
        if (CalcInsertPoint(hTarget, point) && !(m_bDragFromCurrent && m_hInsertParent == m_hDragItem) &&
            CanInsertCommand(hTarget, cmd)) {
            SetDragCursor(g_bLastArrowRight ? kCursorArrowRight : kCursorArrowLeft);
        }
        return;
    } else {
        return;
    }
    if (bNo) {
        // The arrow's side is saved before the cursor changes, so the same arrow comes back once a
        // valid place is reached.
        g_bLastArrowRight = m_nDragCursor == kCursorArrowRight;
        SetDragCursor(kCursorNo);
    }
}

void CMenuCustDlg::OnMouseMove(UINT nFlags, CPoint point) {
    CDialog::OnMouseMove(nFlags, point);
    if (!m_bDragging) return;
    m_treeCurrent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    m_treeDefault.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (m_pDragImage != nullptr) {
        CImageList::DragMove(point);
        CImageList::DragShowNolock(FALSE);
        CImageList::DragShowNolock(TRUE);
    }
    CPoint pt = point;
    ClientToScreen(&pt);
    m_treeCurrent.ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM hItem = m_treeCurrent.HitTest(pt, &flags);
    m_treeCurrent.SelectDropTarget(IsPopupItem(IDC_MC_TREE_CURRENT, hItem) ? hItem : nullptr);
    UpdateDragCursor(hItem, point, flags);
    // The insert point is worked out anew on each move. If none is found, m_hInsertAfter stays
    // nullptr and CompleteInsertPoint derives one from the highlighted popup at the drop.
    m_hInsertParent = m_hInsertAfter = nullptr;
    // Above or below the visible part the list scrolls by one item, and the item brought into view
    // serves as the target.
    if (flags == TVHT_ABOVE) {
        hItem = ScrollTreeUp(m_treeCurrent);
    } else if (flags == TVHT_BELOW) {
        hItem = ScrollTreeDown(m_treeCurrent);
    } else if (flags == TVHT_NOWHERE) {
        m_hInsertAfter = TVI_LAST;
    }
    if (hItem != nullptr && m_nDragCursor != kCursorNo) CalcInsertPoint(hItem, point);
}

// Ends the drag. The image and the capture are released first, so each return below leaves the
// dialog out of drag mode. The drop is then offered to the tool bar and after that to the menu
// lists.
void CMenuCustDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bDragging) {
        CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    if (m_pDragImage != nullptr) {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        m_pDragImage->DeleteImageList();
        delete m_pDragImage;
        m_pDragImage = nullptr;
    }
    ::ReleaseCapture();
    m_bDragging = FALSE;
    int nCursor = m_nDragCursor;
    if (nCursor == kCursorNo || nCursor == kCursorLocked || nCursor == kCursorButtonNo) {
        m_bDragFromCurrent = FALSE;
        return;
    }
    if (State().pStockButtons != nullptr && DropOnToolBar(point)) {
        m_bDragFromCurrent = FALSE;
        return;
    }
    CPoint pt = point;
    ClientToScreen(&pt);
    m_treeCurrent.ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM hItem = m_treeCurrent.HitTest(pt, &flags);
    CRect rcClient;
    m_treeCurrent.GetClientRect(&rcClient);
    HTREEITEM hResult = nullptr;
    // Letting go of a Current item on itself changes nothing.
    if (!(m_bDragFromCurrent && hItem == m_hDragItem)) {
        if (m_bDragFromCurrent) {
            // The blank area below the items counts as a move to the end; no item and no blank
            // area means the item is deleted.
            hResult = hItem == nullptr && flags != TVHT_NOWHERE ? DeleteCurrentItem() : MoveCurrentItem();
        } else if (rcClient.PtInRect(pt) || flags == TVHT_ABOVE) {
            hResult = InsertFromDefault();
        }
    }
    // nullptr means that nothing was inserted, or that an item of the menu bar was deleted and
    // there is no parent to select.
    if (hResult != nullptr) {
        m_treeCurrent.SelectDropTarget(nullptr);
        m_treeCurrent.SelectItem(hResult);
    }
    m_bDragFromCurrent = FALSE;
}

// During a drag the feedback cursor stays whatever window the pointer is over.
BOOL CMenuCustDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    // The value is -1 until BeginDrag has chosen a first cursor, and must not be used as an index
    // then.
    if (m_bDragging && m_nDragCursor >= 0) {
        ::SetCursor(m_hCursors[m_nDragCursor]);
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}
