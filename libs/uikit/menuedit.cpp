// Finding and changing items of the customisable menu: every change is made
// at the same path in the window menu and in the current copy, whose texts
// carry the unique ids that tell items apart.
#include "uikit_internal.h"

#include <cstring>

using uikit::Frame;
using uikit::State;

namespace {

// What Search compares: the uid in front of a current-copy text, the command id, or the visible
// text with case ignored.
enum SearchMode { kByUID, kByID, kByName };

using uikit::MenuText;

// A position outside the menu gives FALSE, so callers may ask about the neighbours of a first or
// last item without checking the range.
BOOL IsSeparatorAt(CMenu* pMenu, int nPos) {
    if (nPos < 0 || nPos >= static_cast<int>(pMenu->GetMenuItemCount())) return FALSE;
    UINT st = pMenu->GetMenuState(static_cast<UINT>(nPos), MF_BYPOSITION);
    // For a popup, GetMenuState returns the submenu's item count in the high byte: 8 items give
    // 0x0800, which equals MF_SEPARATOR. The MF_POPUP test keeps such a popup from passing as a
    // separator. The value -1 means no item and has every bit set.
    return st != static_cast<UINT>(-1) && (st & MF_SEPARATOR) != 0 && (st & MF_POPUP) == 0;
}


// Deletes one character only: "&File" becomes "File" and "A && B" becomes "A & B". Names must go
// through this on both sides of a comparison.
CString WithoutFirstAmp(CString str) {
    int n = str.Find('&');
    if (n >= 0) str.Delete(n);
    return str;
}

// Puts an item back at its position with a new id and text, keeping its
// submenu and its grey, disabled and checked state.
void SetItem(CMenu* pMenu, int nPos, UINT nID, LPCSTR lpszText) {
    UINT st = pMenu->GetMenuState(static_cast<UINT>(nPos), MF_BYPOSITION);
    // A failed state query gives -1, which would otherwise switch on all three flags.
    UINT keep = st == static_cast<UINT>(-1) ? 0 : (st & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
    HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, nPos);
    // For a popup the submenu handle takes the place of the id, so nID has no effect on it.
    if (hSub != nullptr)
        pMenu->ModifyMenu(static_cast<UINT>(nPos), MF_BYPOSITION | MF_POPUP | MF_STRING | keep,
                          reinterpret_cast<UINT_PTR>(hSub), lpszText);
    else
        pMenu->ModifyMenu(static_cast<UINT>(nPos), MF_BYPOSITION | MF_STRING | keep, nID, lpszText);
}

// A negative position appends, so a path ending in -1 means "last in that menu". For a popup, nID
// carries the submenu handle.
void InsertAt(CMenu* pMenu, int nPos, UINT nFlags, UINT_PTR nID, LPCSTR lpszText) {
    if (nPos < 0)
        pMenu->AppendMenu(nFlags, nID, lpszText);
    else
        pMenu->InsertMenu(static_cast<UINT>(nPos), nFlags | MF_BYPOSITION, nID, lpszText);
}

// Removes the item at a position and a separator that would then double
// the one in front of it.
void RemoveAt(CMenu* pMenu, int nPos) {
    // RemoveMenu detaches a submenu without destroying it, so its handle stays valid for its
    // owner.
    pMenu->RemoveMenu(static_cast<UINT>(nPos), MF_BYPOSITION);
    // The item that followed has now moved up to nPos. With separators at 1 and 3, removing item 2
    // brings the second one to 2, next to the first, and it goes too. At position 0 nothing stands
    // in front.
    if (nPos > 0 && IsSeparatorAt(pMenu, nPos) && IsSeparatorAt(pMenu, nPos - 1))
        pMenu->RemoveMenu(static_cast<UINT>(nPos), MF_BYPOSITION);
}

CString LoadText(HINSTANCE hModule, UINT nStringID) {
    // The zeroed buffer makes a string that can't be loaded come back as empty text. Longer
    // strings are cut to 260 characters.
    char sz[261] = {};
    ::LoadStringA(hModule, nStringID, sz, sizeof sz);
    return CString(sz);
}

// A path is a list of positions from the menu bar down: {2, 0} with depth 2 is the first item of
// the bar's third popup. Separators count as positions. Callers keep their own copy because the
// next search overwrites the one in State(). The array is large enough for any hit, as Search goes
// no deeper than CUSTMENU_MAX_DEPTH.
struct FoundPath {
    int path[CUSTMENU_MAX_DEPTH];
    int depth = 0;
    void Take() {
        depth = State().nPathDepth;
        std::memcpy(path, State().path, sizeof(int) * static_cast<size_t>(depth));
    }
};

}  // namespace

namespace uikit {

// Returns the text as stored, with its '&' and, in the current copy, with the uid in front.
CString MenuText(CMenu* pMenu, int nPos) {
    CString str;
    pMenu->GetMenuString(static_cast<UINT>(nPos), str, MF_BYPOSITION);
    return str;
}

// Drops a prefix of digits and an underscore: "12_&Open" gives "&Open". Text lacking either part,
// such as "2 Columns" or "_x", comes back unchanged.
CString VisibleText(const CString& strHidden) {
    int n = 0;
    while (n < strHidden.GetLength() && strHidden[n] >= '0' && strHidden[n] <= '9') ++n;
    if (n > 0 && n < strHidden.GetLength() && strHidden[n] == '_') return strHidden.Mid(n + 1);
    return strHidden;
}

}  // namespace uikit

// FromHandle may return a temporary object that MFC deletes in idle time, so fetch the menu again
// for each operation instead of storing the pointer.
CMenu* CCustMenu::GetMainMenu() {
    CFrameWnd* pFrame = Frame();
    if (pFrame == nullptr || pFrame->m_hWnd == nullptr) return nullptr;
    HMENU h = ::GetMenu(pFrame->m_hWnd);
    // A frame without a menu bar is served by its system menu. FALSE asks for the window's own
    // copy and does not reset it.
    if (h == nullptr) h = ::GetSystemMenu(pFrame->m_hWnd, FALSE);
    return h ? CMenu::FromHandle(h) : nullptr;
}

// Opens nDepth submenus in turn, starting at the window menu for 0 and at the current copy
// otherwise. To reach the menu that contains an item, callers pass the depth less one: for {2, 4,
// 1} this opens item 2, then its item 4, and the last entry, 1, is the position inside. Depth 0
// gives the bar itself, and an entry that is no popup gives null.
CMenu* CCustMenu::GetMenuByPath(int nWhich, const int* pPath, int nDepth) {
    if (nDepth < 0 || nDepth > CUSTMENU_MAX_DEPTH) return nullptr;
    CMenu* pMenu = nWhich == 0 ? GetMainMenu() : &m_menuCurrent;
    for (int i = 0; i < nDepth && pMenu != nullptr; ++i) {
        HMENU h = ::GetSubMenu(pMenu->m_hMenu, pPath[i]);
        pMenu = h ? CMenu::FromHandle(h) : nullptr;
    }
    return pMenu;
}

// Searches depth first and returns the menu that directly contains the first match, not the item.
// Popups themselves are not compared, only entered.
CMenu* CCustMenu::FindMenu(CMenu* pMenu, UINT nID) {
    if (pMenu == nullptr) return nullptr;
    int n = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, i);
        if (hSub == nullptr) {
            if (!IsSeparatorAt(pMenu, i) && pMenu->GetMenuItemID(i) == nID) return pMenu;
            continue;
        }
        if (CMenu* p = FindMenu(CMenu::FromHandle(hSub), nID)) return p;
    }
    return nullptr;
}

// Appends a deep copy of pSource to whatever pDest already holds. FALSE means the uids ran out,
// and the items copied up to then stay in pDest. Null menus or contradictory flags copy nothing
// and still return TRUE.
BOOL CCustMenu::CopyMenu(CMenu* pDest, CMenu* pSource, BOOL bAddIDs, BOOL bStripIDs, BOOL bDialogList) {
    if ((bAddIDs && bStripIDs) || pDest == nullptr || pSource == nullptr) return TRUE;
    int n = static_cast<int>(pSource->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        if (IsSeparatorAt(pSource, i)) {
            pDest->AppendMenu(MF_SEPARATOR);
            continue;
        }
        CString str = MenuText(pSource, i);
        // The cut comes before the uid is added, so the prefix is never what gets lost.
        if (str.GetLength() > 260) str = str.Left(260);
        if (bAddIDs) {
            int uid = GetNextAvailableID();
            if (uid < 0) return FALSE;
            AddIdBeforeName(str, uid);
        } else if (bStripIDs) {
            GetName(str);
        }
        UINT st = pSource->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        // These flags all lie in the low byte, so a popup's item count in the high byte can't
        // disturb them.
        UINT keep = st & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK);
        HMENU hSub = ::GetSubMenu(pSource->m_hMenu, i);
        if (hSub == nullptr) {
            pDest->AppendMenu(MF_STRING | keep, pSource->GetMenuItemID(i), str);
            continue;
        }
        auto* pPopup = new CMenu;
        pPopup->CreatePopupMenu();
        // The list that holds the new popup follows from the kind of copy: with uids it belongs to
        // the current copy, otherwise to the dialog or the live menu. bAddIDs takes precedence
        // over bDialogList.
        CPopupList& list = bAddIDs ? State().currentPopups : (bDialogList ? State().dialogPopups : State().livePopups);
        list.push_back(new CPopupHolder(pPopup));
        // The popup is attached before it is filled, so a copy that stops halfway still leaves its
        // partial submenu reachable from pDest.
        pDest->AppendMenu(MF_POPUP | MF_STRING | keep, reinterpret_cast<UINT_PTR>(pPopup->m_hMenu), str);
        if (!CopyMenu(pPopup, CMenu::FromHandle(hSub), bAddIDs, bStripIDs, bDialogList)) return FALSE;
    }
    return TRUE;
}

// --- searches

BOOL CCustMenu::Search(CMenu* pMenu, int nMode, int nUID, UINT nID, LPCSTR lpszName, int nAnchor, int& nFound) {
    uikit::LibraryState& s = State();
    if (pMenu == nullptr || s.nPathDepth >= CUSTMENU_MAX_DEPTH) return FALSE;
    // Each recursion level owns one entry of s.path. A hit returns without lowering nPathDepth
    // again, so depth and path then describe the item: entry 3 of the first popup leaves {0, 3}
    // and depth 2. A menu below the depth limit is skipped as if it held no match.
    int level = s.nPathDepth++;
    CString strName = lpszName ? WithoutFirstAmp(lpszName) : CString();
    int n = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        // Stored before the separator test, since later positional calls count separators as well.
        s.path[level] = i;
        if (IsSeparatorAt(pMenu, i)) continue;
        HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, i);
        CString str = MenuText(pMenu, i);
        int uid = GetUniqueID(str);
        // Until the anchor turns up, items are compared with it alone. The anchor never matches
        // itself, but its children can, because the descent below comes after this test.
        if (nAnchor >= 0 && !s.bPassedAnchor) {
            if (uid == nAnchor) s.bPassedAnchor = TRUE;
        } else {
            // Popups share CUSTMENU_POPUP_ID in place of a command id. By name, "12_&Save" matches
            // "save": the uid and the first '&' are dropped and case is ignored.
            BOOL match = FALSE;
            if (nMode == kByUID)
                match = uid == nUID;
            else if (nMode == kByID)
                match = (hSub ? CUSTMENU_POPUP_ID : pMenu->GetMenuItemID(i)) == nID;
            else
                match = WithoutFirstAmp(uikit::VisibleText(str)).CompareNoCase(strName) == 0;
            if (match) {
                nFound = uid;
                return TRUE;
            }
        }
        // A popup is tested before its children, so matches come in the order in which the menu
        // reads from top to bottom.
        if (hSub != nullptr && Search(CMenu::FromHandle(hSub), nMode, nUID, nID, lpszName, nAnchor, nFound))
            return TRUE;
    }
    // Only a failed search gives its level back, leaving the depth as the caller had it.
    --s.nPathDepth;
    return FALSE;
}

// The FindPath functions search the menu they are given and leave the path in State(). They do not
// reset the depth or the anchor flag, so both must be cleared before the call; PathSearch does
// that itself.
BOOL CCustMenu::FindPath(int nUID, CMenu* pMenu) {
    int found = -1;
    return Search(pMenu, kByUID, nUID, 0, nullptr, -1, found);
}

int CCustMenu::FindPathByID(UINT nID, CMenu* pMenu) {
    int found = -1;
    return Search(pMenu, kByID, 0, nID, nullptr, -1, found) ? found : -1;
}

int CCustMenu::FindPathByIDAfter(UINT nID, CMenu* pMenu, int nAnchor) {
    int found = -1;
    // Search takes a negative anchor as "no anchor" and would return the first match again.
    if (nAnchor < 0) return -1;
    return Search(pMenu, kByID, 0, nID, nullptr, nAnchor, found) ? found : -1;
}

int CCustMenu::FindPathByName(LPCSTR lpszName, CMenu* pMenu) {
    int found = -1;
    return Search(pMenu, kByName, 0, 0, lpszName, -1, found) ? found : -1;
}

int CCustMenu::FindPathByNameAfter(LPCSTR lpszName, CMenu* pMenu, int nAnchor) {
    int found = -1;
    if (nAnchor < 0) return -1;
    return Search(pMenu, kByName, 0, 0, lpszName, nAnchor, found) ? found : -1;
}

// Searches the current copy, the only menu whose texts carry uids, and returns the uid of the hit
// or -1. Without a hit, pPath and nDepth keep their old values. pPath may be null when only the
// uid or depth is wanted.
int CCustMenu::PathSearch(int nMode, UINT nID, LPCSTR lpszName, int nAnchor, int* pPath, int& nDepth) {
    uikit::LibraryState& s = State();
    // A successful search leaves its depth and anchor flag behind, so each new one has to start
    // from zero.
    s.nPathDepth = 0;
    s.bPassedAnchor = FALSE;
    int found = -1;
    BOOL ok = FALSE;
    if (nMode == kByUID)
        ok = Search(&m_menuCurrent, kByUID, static_cast<int>(nID), 0, nullptr, -1, found);
    else
        ok = Search(&m_menuCurrent, nMode, 0, nID, lpszName, nAnchor, found);
    if (!ok) return -1;
    nDepth = s.nPathDepth;
    if (pPath != nullptr) std::memcpy(pPath, s.path, sizeof(int) * static_cast<size_t>(nDepth));
    return nMode == kByUID ? static_cast<int>(nID) : found;
}

BOOL CCustMenu::GetPathByUniqueID(int nUID, int* pPath, int& nDepth) {
    if (nUID < 0) return FALSE;
    return PathSearch(kByUID, static_cast<UINT>(nUID), nullptr, -1, pPath, nDepth) >= 0;
}

// To visit every item with a command, start here and pass each returned uid to GetNextPathByID as
// the anchor until the result is negative.
int CCustMenu::GetFirstPathByID(UINT nID, int* pPath, int& nDepth) {
    return PathSearch(kByID, nID, nullptr, -1, pPath, nDepth);
}

int CCustMenu::GetNextPathByID(UINT nID, int* pPath, int& nDepth, int nAnchor) {
    // A negative anchor ends the walk here; handed on, it would restart at the first match and a
    // loop would not finish.
    int r = nAnchor < 0 ? -1 : PathSearch(kByID, nID, nullptr, nAnchor, pPath, nDepth);
    if (r < 0) nDepth = 0;
    return r;
}

int CCustMenu::GetFirstPathByName(LPCSTR lpszName, int* pPath, int& nDepth) {
    return PathSearch(kByName, 0, lpszName, -1, pPath, nDepth);
}

int CCustMenu::GetNextPathByName(LPCSTR lpszName, int* pPath, int& nDepth, int nAnchor) {
    int r = nAnchor < 0 ? -1 : PathSearch(kByName, 0, lpszName, nAnchor, pPath, nDepth);
    if (r < 0) nDepth = 0;
    return r;
}

// --- edits

void CCustMenu::RedrawBar(int nDepth) {
    CFrameWnd* pFrame = Frame();
    // Depth 1 is an item on the bar itself, which Windows does not repaint by itself after a
    // change. Deeper items are drawn when their popup opens.
    if (nDepth == 1 && pFrame != nullptr && pFrame->m_hWnd != nullptr) ::DrawMenuBar(pFrame->m_hWnd);
}

// The last path entry is the position to insert at, or negative to append. The result is the new
// uid; a separator has none, so -1 is returned for it even when it was inserted.
int CCustMenu::AddMenuItem(UINT nID, LPCSTR lpszText, const int* pPath, int nDepth, BOOL, BOOL bRedraw) {
    if (pPath == nullptr || nDepth < 1) return -1;
    CMenu* pWin = GetMenuByPath(0, pPath, nDepth - 1);
    CMenu* pCur = GetMenuByPath(1, pPath, nDepth - 1);
    // Both menus are looked up before either is changed, because every later edit relies on equal
    // positions in the two.
    if (pWin == nullptr || pCur == nullptr) return -1;
    int pos = pPath[nDepth - 1];
    int result = -1;
    if (nID == 0) {
        InsertAt(pWin, pos, MF_SEPARATOR, 0, nullptr);
        InsertAt(pCur, pos, MF_SEPARATOR, 0, nullptr);
    } else {
        result = GetNextAvailableID();
        if (result < 0) return -1;
        CString strHidden(lpszText ? lpszText : "");
        // Only the current copy gets the uid in its text; the window menu shows the plain one.
        AddIdBeforeName(strHidden, result);
        InsertAt(pWin, pos, MF_STRING, nID, lpszText ? lpszText : "");
        InsertAt(pCur, pos, MF_STRING, nID, strHidden);
    }
    if (bRedraw) {
        UpdateZephloPath(pPath, nDepth, TRUE);
        RedrawBar(nDepth);
    }
    return result;
}

int CCustMenu::AddMenuItemAfter(UINT nID, LPCSTR lpszText, BOOL bConstant, int nAnchor, BOOL bRedraw) {
    FoundPath f;
    if (!GetPathByUniqueID(nAnchor, f.path, f.depth)) return -1;
    // One past the anchor: an anchor at {1, 3} puts the new item at {1, 4}.
    ++f.path[f.depth - 1];
    return AddMenuItem(nID, lpszText, f.path, f.depth, bConstant, bRedraw);
}

int CCustMenu::AddMenuItemRes(UINT nID, UINT nStringID, HINSTANCE hModule, const int* pPath, int nDepth,
                              BOOL bConstant, BOOL bRedraw) {
    return AddMenuItem(nID, LoadText(hModule, nStringID), pPath, nDepth, bConstant, bRedraw);
}

int CCustMenu::AddMenuItemResAfter(UINT nID, UINT nStringID, HINSTANCE hModule, BOOL bConstant, int nAnchor,
                                   BOOL bRedraw) {
    return AddMenuItemAfter(nID, LoadText(hModule, nStringID), bConstant, nAnchor, bRedraw);
}

// Builds two separate copies of hPopup, one for each menu, and leaves hPopup itself with the
// caller. Returns the uid of the new popup or -1.
int CCustMenu::AddPopupMenu(HMENU hPopup, LPCSTR lpszName, const int* pPath, int nDepth, BOOL bConstant,
                            BOOL bRedraw) {
    if (hPopup == nullptr || pPath == nullptr || nDepth < 1) return -1;
    CMenu* pCur = GetMenuByPath(1, pPath, nDepth - 1);
    CMenu* pWin = GetMenuByPath(0, pPath, nDepth - 1);
    if (pWin == nullptr || pCur == nullptr) return -1;
    // The uid is taken before any popup is created, so running out leaves nothing to undo.
    int uid = GetNextAvailableID();
    if (uid < 0) return -1;
    auto* pCurPopup = new CMenu;
    pCurPopup->CreatePopupMenu();
    State().currentPopups.push_back(new CPopupHolder(pCurPopup));
    auto* pWinPopup = new CMenu;
    pWinPopup->CreatePopupMenu();
    State().livePopups.push_back(new CPopupHolder(pWinPopup));
    CString strName(lpszName ? lpszName : "");
    CString strHidden = strName;
    AddIdBeforeName(strHidden, uid);
    CMenu* pSource = CMenu::FromHandle(hPopup);
    // Every item inside the current copy's popup gets a uid of its own, while the window's popup
    // keeps plain texts in the same order.
    CopyMenu(pCurPopup, pSource, TRUE, FALSE, FALSE);
    CopyMenu(pWinPopup, pSource, FALSE, FALSE, FALSE);
    int pos = pPath[nDepth - 1];
    InsertAt(pCur, pos, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(pCurPopup->m_hMenu), strHidden);
    InsertAt(pWin, pos, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(pWinPopup->m_hMenu), strName);
    if (bRedraw) {
        UpdateZephloPath(pPath, nDepth, TRUE);
        RedrawBar(nDepth);
    }
    // Only the popup's own uid is recorded, not those of its children.
    if (bConstant) AddConstant(static_cast<UINT>(uid));
    return uid;
}

int CCustMenu::AddPopupMenuAfter(HMENU hPopup, LPCSTR lpszName, BOOL bConstant, int nAnchor, BOOL bRedraw) {
    if (hPopup == nullptr) return -1;
    FoundPath f;
    if (!GetPathByUniqueID(nAnchor, f.path, f.depth)) return -1;
    ++f.path[f.depth - 1];
    return AddPopupMenu(hPopup, lpszName, f.path, f.depth, bConstant, bRedraw);
}

namespace {

// A menu resource as a popup: its first item's popup, named by that item.
struct LoadedPopup {
    // Owns the whole loaded resource. hPopup is part of it and is valid only while this object
    // lives.
    CMenu menu;
    CString name;
    // Stays null when the resource is not found or its first item has no submenu; AddPopupMenu
    // then refuses it.
    HMENU hPopup = nullptr;
    LoadedPopup(UINT nMenuID, HINSTANCE hModule) {
        HMENU h = ::LoadMenuA(hModule, MAKEINTRESOURCE(nMenuID));
        if (h == nullptr) return;
        menu.Attach(h);
        name = MenuText(&menu, 0);
        hPopup = ::GetSubMenu(h, 0);
    }
    ~LoadedPopup() { menu.DestroyMenu(); }
};

}  // namespace

int CCustMenu::AddPopupMenuRes(UINT nMenuID, HINSTANCE hModule, const int* pPath, int nDepth, BOOL bConstant,
                               BOOL bRedraw) {
    // May be destroyed on return, since AddPopupMenu has made its own copies by then.
    LoadedPopup loaded(nMenuID, hModule);
    return AddPopupMenu(loaded.hPopup, loaded.name, pPath, nDepth, bConstant, bRedraw);
}

int CCustMenu::AddPopupMenuResAfter(UINT nMenuID, HINSTANCE hModule, BOOL bConstant, int nAnchor, BOOL bRedraw) {
    LoadedPopup loaded(nMenuID, hModule);
    return AddPopupMenuAfter(loaded.hPopup, loaded.name, bConstant, nAnchor, bRedraw);
}

// Returns the separator's position, not a uid; -1 means that the item was not found.
int CCustMenu::AddSeparatorAfter(int nUID) {
    FoundPath f;
    if (!GetPathByUniqueID(nUID, f.path, f.depth)) return -1;
    CMenu* pWin = GetMenuByPath(0, f.path, f.depth - 1);
    CMenu* pCur = GetMenuByPath(1, f.path, f.depth - 1);
    if (pWin == nullptr || pCur == nullptr) return -1;
    // The stored path moves along with the position, so the update below gets the path of the
    // separator and not of the item.
    int pos = ++f.path[f.depth - 1];
    InsertAt(pWin, pos, MF_SEPARATOR, 0, nullptr);
    InsertAt(pCur, pos, MF_SEPARATOR, 0, nullptr);
    UpdateZephloPath(f.path, f.depth, TRUE);
    RedrawBar(f.depth);
    return pos;
}

int CCustMenu::AddSeparatorBefore(int nUID) {
    FoundPath f;
    if (!GetPathByUniqueID(nUID, f.path, f.depth)) return -1;
    CMenu* pWin = GetMenuByPath(0, f.path, f.depth - 1);
    CMenu* pCur = GetMenuByPath(1, f.path, f.depth - 1);
    if (pWin == nullptr || pCur == nullptr) return -1;
    // The separator takes the item's position and pushes it down: an item at 3 ends up at 4.
    int pos = f.path[f.depth - 1];
    InsertAt(pWin, pos, MF_SEPARATOR, 0, nullptr);
    InsertAt(pCur, pos, MF_SEPARATOR, 0, nullptr);
    UpdateZephloPath(f.path, f.depth, TRUE);
    RedrawBar(f.depth);
    return pos;
}

namespace {

// nOffset is 1 for the neighbour after the item and -1 for the one before. TRUE means the item was
// found, even if that neighbour is no separator and nothing was removed.
BOOL DeleteSeparatorNear(CCustMenu& engine, int nUID, int nOffset) {
    FoundPath f;
    if (!engine.GetPathByUniqueID(nUID, f.path, f.depth)) return FALSE;
    CMenu* pWin = engine.GetMenuByPath(0, f.path, f.depth - 1);
    CMenu* pCur = engine.GetMenuByPath(1, f.path, f.depth - 1);
    if (pWin == nullptr || pCur == nullptr) return FALSE;
    int pos = f.path[f.depth - 1] + nOffset;
    // Also turns down -1 and one past the end. Only the current copy is tested; the window menu is
    // taken to have the same separators.
    if (IsSeparatorAt(pCur, pos)) {
        pWin->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
        pCur->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
        engine.UpdateZephloPath(f.path, f.depth, FALSE);
        CFrameWnd* pFrame = Frame();
        if (f.depth == 1 && pFrame != nullptr && pFrame->m_hWnd != nullptr) ::DrawMenuBar(pFrame->m_hWnd);
    }
    return TRUE;
}

}  // namespace

BOOL CCustMenu::DeleteSeparatorAfter(int nUID, int) { return DeleteSeparatorNear(*this, nUID, 1); }
BOOL CCustMenu::DeleteSeparatorBefore(int nUID, int) { return DeleteSeparatorNear(*this, nUID, -1); }

BOOL CCustMenu::DeleteMenuItem(int nUID, BOOL bRedraw) {
    FoundPath f;
    if (!GetPathByUniqueID(nUID, f.path, f.depth)) return FALSE;
    CMenu* pWin = GetMenuByPath(0, f.path, f.depth - 1);
    CMenu* pCur = GetMenuByPath(1, f.path, f.depth - 1);
    if (pWin == nullptr || pCur == nullptr) return FALSE;
    int pos = f.path[f.depth - 1];
    // The children's uids are released while the submenu can still be reached through its
    // position.
    if (HMENU hSub = ::GetSubMenu(pCur->m_hMenu, pos)) RemoveChildrenIDs(CMenu::FromHandle(hSub));
    RemoveAt(pWin, pos);
    RemoveAt(pCur, pos);
    RemoveID(nUID);
    if (bRedraw) {
        UpdateZephloPath(f.path, f.depth, FALSE);
        RedrawBar(f.depth);
    }
    return TRUE;
}

// Unlike the uid version, this can also delete a separator, as it needs only a position.
BOOL CCustMenu::DeleteMenuItemByPath(const int* pPath, int nDepth, BOOL bRedraw) {
    if (pPath == nullptr || nDepth < 1) return FALSE;
    CMenu* pWin = GetMenuByPath(0, pPath, nDepth - 1);
    CMenu* pCur = GetMenuByPath(1, pPath, nDepth - 1);
    if (pWin == nullptr || pCur == nullptr) return FALSE;
    int pos = pPath[nDepth - 1];
    // Nothing at that position counts as already deleted. A negative entry does not mean "last"
    // here, as it does when adding.
    if (pos < 0 || pos >= static_cast<int>(pCur->GetMenuItemCount())) return TRUE;
    // The uid is part of the text, so it has to be read before the item is removed.
    int uid = IsSeparatorAt(pCur, pos) ? -1 : GetUniqueID(MenuText(pCur, pos));
    if (HMENU hSub = ::GetSubMenu(pCur->m_hMenu, pos)) RemoveChildrenIDs(CMenu::FromHandle(hSub));
    RemoveAt(pWin, pos);
    RemoveAt(pCur, pos);
    RemoveID(uid);
    if (bRedraw) {
        UpdateZephloPath(pPath, nDepth, FALSE);
        RedrawBar(nDepth);
    }
    return TRUE;
}

// Releases the uids of all levels below a popup without changing the menu. The popup's own uid is
// left to the caller.
void CCustMenu::RemoveChildrenIDs(CMenu* pPopup) {
    if (pPopup == nullptr) return;
    int n = static_cast<int>(pPopup->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        if (IsSeparatorAt(pPopup, i)) continue;
        RemoveID(GetUniqueID(MenuText(pPopup, i)));
        if (HMENU hSub = ::GetSubMenu(pPopup->m_hMenu, i)) RemoveChildrenIDs(CMenu::FromHandle(hSub));
    }
}

// Changes every item that has the command nID, not just the first. Null text keeps each item's
// present text.
BOOL CCustMenu::ModifyMenuItem(UINT nID, UINT nNewID, LPCSTR lpszText) {
    if (nID == 0) return FALSE;
    FoundPath f;
    int uid = GetFirstPathByID(nID, f.path, f.depth);
    if (uid < 0) return FALSE;
    BOOL onBar = FALSE;
    while (uid >= 0) {
        CMenu* pWin = GetMenuByPath(0, f.path, f.depth - 1);
        CMenu* pCur = GetMenuByPath(1, f.path, f.depth - 1);
        if (pWin != nullptr && pCur != nullptr) {
            int pos = f.path[f.depth - 1];
            // Taken from the window menu because its text has no uid in front; the current copy's
            // text would end up with two.
            CString str = lpszText ? CString(lpszText) : MenuText(pWin, pos);
            CString strHidden = str;
            // The item keeps its uid although its command may change. The next search needs it as
            // the anchor, and since an anchor is never matched, the loop moves on even when nNewID
            // equals nID.
            AddIdBeforeName(strHidden, uid);
            SetItem(pWin, pos, nNewID, str);
            SetItem(pCur, pos, nNewID, strHidden);
            if (f.depth == 1) onBar = TRUE;
        }
        uid = GetNextPathByID(nID, f.path, f.depth, uid);
    }
    if (onBar) RedrawBar(1);
    return TRUE;
}

void CCustMenu::SetMenuString(int nUID, LPCSTR lpszText) {
    FoundPath f;
    if (!GetPathByUniqueID(nUID, f.path, f.depth)) return;
    CMenu* pWin = GetMenuByPath(0, f.path, f.depth - 1);
    CMenu* pCur = GetMenuByPath(1, f.path, f.depth - 1);
    if (pWin == nullptr || pCur == nullptr) return;
    int pos = f.path[f.depth - 1];
    CString str(lpszText ? lpszText : "");
    CString strHidden = str;
    AddIdBeforeName(strHidden, nUID);
    // A popup has no command id and yields -1 here, which does no harm because SetItem uses its
    // submenu handle instead.
    SetItem(pWin, pos, pWin->GetMenuItemID(pos), str);
    SetItem(pCur, pos, pCur->GetMenuItemID(pos), strHidden);
    RedrawBar(f.depth);
}

// The current copy serves to find the items, but only the window menu is greyed or enabled.
void CCustMenu::EnableMenuItem(UINT nID, BOOL bEnable) {
    if (nID == 0) return;
    FoundPath f;
    BOOL onBar = FALSE;
    for (int uid = GetFirstPathByID(nID, f.path, f.depth); uid >= 0;
         uid = GetNextPathByID(nID, f.path, f.depth, uid)) {
        CMenu* pWin = GetMenuByPath(0, f.path, f.depth - 1);
        if (pWin == nullptr) continue;
        // Addressed by position, as the same command may occur several times and each occurrence
        // has to be set.
        pWin->EnableMenuItem(static_cast<UINT>(f.path[f.depth - 1]),
                             MF_BYPOSITION | (bEnable ? MF_ENABLED : MF_GRAYED));
        if (f.depth == 1) onBar = TRUE;
    }
    // One redraw after the loop covers all changed items on the bar.
    if (onBar) RedrawBar(1);
}
