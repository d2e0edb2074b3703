// The internet-links menu: where the links library puts its menu, the items
// it adds to the Help popup mirrored into the engine's menus, the
// placeholder of the current copy and the stored place; and the
// customisation entry.
#include "uikit_internal.h"

#include "menucustdlg.h"
#include "menulock.h"
#include "menutips.h"
#include "propsdlg.h"
#include "uikit_ids.h"

#include <uikit/docktoolbar.h>

#include <cstdlib>
#include <cstring>
#include <string>

using uikit::State;

namespace {

// Holds the links library's entry points. While pfnCreate is null, InitZephlo(BOOL) returns
// without doing anything; a null pfnDestroy is merely skipped in UninitZephlo.
uikit::ZephloLibrary g_zephloLib;

// Where the links menu goes when no stored path leads to a menu: after the
// last item of the bar, the place the library appends it to, so that the
// stored path names the links menu itself.
int EndOfBar(CCustMenu& engine) {
    CMenu* pMain = engine.GetMainMenu();
    int n = pMain != nullptr ? static_cast<int>(pMain->GetMenuItemCount()) : 0;
    // A failed count comes back as -1 and is taken as an empty bar.
    return n < 0 ? 0 : n;
}

// Mirrors one item of the links library twice: first with plain Win32 calls into the stored Help
// menu, then through the engine into its own menus. Each half has its own switch, m_bNoStoreMirror
// and m_bNoMenuMirror. The answer is 1 when the item was placed or the engine half is switched
// off, and 0 when no place was found for it.
INT_PTR InsertFromLibrary(CCustMenu& e, BOOL bAppend, HMENU hMenu, int nPos, UINT nFlags, UINT_PTR nIDOrPopup,
                          LPCSTR lpszText) {
    uikit::LibraryState& s = State();
    // The last popup is null until the library adds one, so without the null test a call with no
    // menu would be taken for an item of that popup.
    const BOOL bIntoLast = hMenu != nullptr && hMenu == s.hZephloLastPopup;
    const BOOL bPopup = (nFlags & MF_POPUP) != 0;
    if (!e.m_bNoStoreMirror) {
        HMENU hTarget = bIntoLast ? s.hZephloLastPopup : e.m_hHelpStore;
        if (hTarget != nullptr) {
            if (bAppend)
                ::AppendMenuA(hTarget, nFlags, nIDOrPopup, lpszText);
            else
                ::InsertMenuA(hTarget, static_cast<UINT>(nPos), nFlags | MF_BYPOSITION, nIDOrPopup, lpszText);
        }
        // Noted only after the target was chosen: the popup itself goes into its parent, and the
        // items that follow with its handle go into it.
        if (bPopup) s.hZephloLastPopup = reinterpret_cast<HMENU>(nIDOrPopup);
    }
    if (e.m_bNoMenuMirror || e.m_bHelpMissing) return 1;
    // No Help popup has been looked up yet; ZEPHLO_MSG_HELPMENU does that and has to come before
    // the first item.
    if (e.m_nHelpUID == -1) return 0;
    int path[CUSTMENU_MAX_DEPTH];
    int depth = 0;
    // A path that already fills the array is refused, because the item's own position still has to
    // be added to it.
    if (!e.GetPathByUniqueID(bIntoLast ? s.nZephloLastPopupUID : e.m_nHelpUID, path, depth) ||
        depth >= CUSTMENU_MAX_DEPTH)
        return 0;
    // The last step is the place inside the popup, with -1 for the end: for a Help popup at {4},
    // an insertion at 2 gives {4, 2} and an append gives {4, -1}.
    path[depth++] = bAppend ? -1 : nPos;
    if (bPopup) {
        // The uid is kept beside the handle, since the engine finds the popup by uid when later
        // items name it as their menu.
        int uid = e.AddPopupMenu(reinterpret_cast<HMENU>(nIDOrPopup), lpszText, path, depth, TRUE, TRUE);
        s.nZephloLastPopupUID = uid;
        return uid == -1 ? 0 : 1;
    }
    // A separator has no uid of its own; it is placed all the same.
    if (nFlags & MF_SEPARATOR) {
        e.AddMenuItem(0, nullptr, path, depth, TRUE, TRUE);
        return 1;
    }
    return e.AddMenuItem(static_cast<UINT>(nIDOrPopup), lpszText, path, depth, TRUE, TRUE) == -1 ? 0 : 1;
}

}  // namespace

void uikit::SetZephloLibrary(const ZephloLibrary& lib) { g_zephloLib = lib; }

// The links library calls this with no engine argument, so each message goes to the engine bound
// in State(), and is answered with 0 when there is none. ZEPHLO_MSG_HELPMENU answers with a menu
// handle cast to INT_PTR, the other messages with 1 or 0.
INT_PTR WINAPI ZephloMenuCallback(UINT nMsg, HMENU hMenu, int nPos, UINT nFlags, UINT_PTR nIDOrPopup,
                                  LPCSTR lpszText) {
    uikit::LibraryState& s = State();
    CCustMenu* e = s.pCustMenu;
    if (e == nullptr) return 0;
    switch (nMsg) {
    case ZEPHLO_MSG_INSERT:
    case ZEPHLO_MSG_APPEND:
        return InsertFromLibrary(*e, nMsg == ZEPHLO_MSG_APPEND, hMenu, nPos, nFlags, nIDOrPopup, lpszText);
    case ZEPHLO_MSG_HELPMENU: {
        // The search keeps its path and anchor flag in the shared state, so what an earlier search
        // left there is cleared first.
        s.nPathDepth = 0;
        s.bPassedAnchor = FALSE;
        e->m_nHelpUID = e->FindPathByName("Help", &e->m_menuCurrent);
        if (e->m_nHelpUID == -1) {
            // Without a Help popup the library is handed the stored menu instead.
            // InsertFromLibrary then skips the engine half and still answers 1.
            e->m_bHelpMissing = TRUE;
            return reinterpret_cast<INT_PTR>(e->m_hHelpStore);
        }
        // A new round of Help items starts, so an item must not be matched with a popup of the
        // round before.
        s.hZephloLastPopup = nullptr;
        s.nZephloLastPopupUID = -1;
        int path[CUSTMENU_MAX_DEPTH];
        int depth = 0;
        if (!e->GetPathByUniqueID(e->m_nHelpUID, path, depth)) return 0;
        // The uid was found in the current copy, but the handle returned is that of the popup at
        // the same path in the window menu.
        CMenu* pHelp = e->GetMenuByPath(0, path, depth);
        return pHelp != nullptr ? reinterpret_cast<INT_PTR>(pHelp->m_hMenu) : 0;
    }
    case ZEPHLO_MSG_ANNOUNCED:
        e->m_bZephloAnnounced = TRUE;
        e->AddZephloDummy();
        return 1;
    case ZEPHLO_MSG_STOCK: {
        // The table is made here if need be, so that an id reported before the first use of the
        // table is not lost.
        CStockLinkTable* pTable = StockLinks(TRUE);
        // Two high bits are masked off before the kinds are compared: 0x30000101 becomes 0x101 and
        // matches row 1. A kind without a row changes nothing and is still answered with 1.
        const DWORD kind = nFlags & ~0x30000000u;
        for (int i = 0; i < CStockLinkTable::kRows; ++i)
            if (pTable->GetKind(i) == kind) {
                pTable->SetID(i, static_cast<UINT>(nIDOrPopup));
                break;
            }
        return 1;
    }
    case ZEPHLO_MSG_SWITCHEDOFF:
        // With m_bZephloRemoved set, AddZephloDummy adds no placeholder and SaveZephloPath writes
        // "0", so the menu stays off in the profile too.
        e->m_bZephloAnnounced = TRUE;
        e->m_bZephloRemoved = TRUE;
        return 1;
    default:
        return 0;
    }
}

// Only records what the host wants; the library is called later, by the overload that takes
// bRemoved. A non-null m_pZephloState marks the feature as set up, and the host's DWORD behind it
// must stay valid as long as the engine uses it.
void CCustMenu::InitZephlo(BOOL bEnable, DWORD* pState, const tagZEPHLO_CREATESTRUCT* pCreate) {
    if (!bEnable) return;
    // Without a create record there is nothing to tell the library: the
    // feature stays off.
    if (pCreate == nullptr || pState == nullptr) return;
    m_pZephloState = pState;
    m_strZephloAppName = pCreate->lpszAppName != nullptr ? pCreate->lpszAppName : "";
    m_zephloCreate = *pCreate;
    // The record points into the engine's own copy of the name, so the caller's string may go.
    // Changing m_strZephloAppName later would leave this pointer stale.
    m_zephloCreate.lpszAppName = m_strZephloAppName;
    // The host's callback, if it gave one, is replaced, so the menu messages reach the engine.
    m_zephloCreate.pfnMenu = ZephloMenuCallback;
    m_zephloCreate.dwUnused = 0;
}

void CCustMenu::FillZephloStruct(tagZEPHLO_CREATESTRUCT* pCreate) const {
    if (pCreate != nullptr) *pCreate = m_zephloCreate;
}

// Starts the links library at the stored place. It does nothing when the library already runs,
// when the three-argument overload has not set the state pointer, or when there is no pfnCreate.
void CCustMenu::InitZephlo(BOOL bRemoved) {
    if (m_bZephloActive || m_pZephloState == nullptr || g_zephloLib.pfnCreate == nullptr) return;
    tagZEPHLO_CREATESTRUCT cs;
    FillZephloStruct(&cs);
    // The last number of the path is the position and the ones before it lead to the parent: {2,
    // 5} means position 5 in the popup at 2.
    CMenu* pParent = m_nZephloDepth >= 1 ? GetMenuByPath(0, m_zephloPath, m_nZephloDepth - 1) : nullptr;
    if (pParent != nullptr) {
        cs.hParentMenu = pParent->m_hMenu;
        cs.nPosition = m_zephloPath[m_nZephloDepth - 1];
        cs.dwFlags = ZEPHLO_FLAG_AT_PATH;
    } else {
        cs.hParentMenu = nullptr;
        cs.nPosition = 0;
        m_zephloPath[0] = EndOfBar(*this);
        m_nZephloDepth = 1;
        cs.dwFlags = ZEPHLO_FLAG_AT_END;
    }
    cs.dwFlags += ZEPHLO_FLAG_FIXED;
    if (bRemoved) cs.dwFlags += ZEPHLO_FLAG_REMOVED;
    // These flags are set before pfnCreate because the library may call back during that call. An
    // announcement arriving then sets m_bZephloAnnounced, which a later reset would wipe out, and
    // AddZephloDummy reads m_bZephloRemoved.
    m_bZephloRemoved = bRemoved;
    m_bZephloActive = FALSE;
    m_bZephloAnnounced = FALSE;
    *m_pZephloState = g_zephloLib.pfnCreate(&cs);
    m_bZephloActive = TRUE;
    // The place in the window menu is kept apart from the stored one. RestoreZephloPath can
    // overwrite m_zephloPath while the library runs, and UninitZephlo must still find the popup
    // where it was put.
    std::memcpy(m_zephloActivePath, m_zephloPath, sizeof m_zephloActivePath);
    m_nZephloActiveDepth = m_nZephloDepth;
    // From here on items from the callback are no longer mirrored, until UpdateHelp(TRUE) opens
    // both halves again.
    m_bNoStoreMirror = TRUE;
    m_bNoMenuMirror = TRUE;
}

// Puts a plain command into the current copy at the place where the window menu has the links
// popup. Its command id, CUSTMENU_LINKS_PLACEHOLDER, is how UninitZephlo recognises it later.
void CCustMenu::AddZephloDummy() {
    if (m_bZephloRemoved) return;
    m_bZephloPlaceholder = TRUE;
    if (m_nZephloDepth < 1) return;
    CMenu* pMenu = GetMenuByPath(1, m_zephloPath, m_nZephloDepth - 1);
    if (pMenu == nullptr) return;
    int uid = GetNextAvailableID();
    if (uid < 0) return;
    CString strText = uikit::LibString(IDS_MC_LINKS);
    // The uid travels as a prefix of the item's text, and UninitZephlo reads it back from there to
    // release it.
    AddIdBeforeName(strText, uid);
    pMenu->InsertMenu(static_cast<UINT>(m_zephloPath[m_nZephloDepth - 1]), MF_BYPOSITION | MF_STRING,
                      CUSTMENU_LINKS_PLACEHOLDER, strText);
    AddConstant(static_cast<UINT>(uid));
}

// Takes the links menu down. With a live handle, both menus are tidied and then the library is
// told; while active with a zero handle, it returns at once and keeps the path; when not active,
// only bForgetPath has an effect.
void CCustMenu::UninitZephlo(BOOL bForgetPath, BOOL bRemovedByUser) {
    if (m_bZephloActive && m_pZephloState != nullptr && *m_pZephloState != 0) {
        // The handle is moved to a local and the host's state zeroed before anything else, so a
        // nested call finds 0 and does not destroy the library's menu twice.
        DWORD dwHandle = *m_pZephloState;
        *m_pZephloState = 0;
        // The links popup leaves the bar before the library frees it, so
        // the bar never holds a freed menu. Only the links menu goes: the
        // item at its place must be a popup, the placeholder its command.
        if (m_bZephloAnnounced && !bRemovedByUser) {
            if (m_nZephloActiveDepth >= 1) {
                CMenu* pWin = GetMenuByPath(0, m_zephloActivePath, m_nZephloActiveDepth - 1);
                int pos = m_zephloActivePath[m_nZephloActiveDepth - 1];
                // RemoveMenu only detaches the popup, whereas DeleteMenu would destroy it, and
                // pfnDestroy still has to free it.
                if (pWin != nullptr && ::GetSubMenu(pWin->m_hMenu, pos) != nullptr)
                    pWin->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
            }
            if (m_nZephloDepth >= 1) {
                CMenu* pCur = GetMenuByPath(1, m_zephloPath, m_nZephloDepth - 1);
                int pos = m_zephloPath[m_nZephloDepth - 1];
                if (pCur != nullptr && ::GetSubMenu(pCur->m_hMenu, pos) == nullptr &&
                    pCur->GetMenuItemID(pos) == CUSTMENU_LINKS_PLACEHOLDER) {
                    // The uid is read from the item's text, so it has to be released before the
                    // item goes; afterwards the position names another item or none.
                    RemoveID(GetUniqueID(uikit::MenuText(pCur, pos)));
                    pCur->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
                }
            }
            m_bZephloPlaceholder = FALSE;
        }
        if (g_zephloLib.pfnDestroy != nullptr) g_zephloLib.pfnDestroy(dwHandle);
        m_bZephloRemoved = bRemovedByUser;
        m_bZephloActive = FALSE;
    } else if (m_bZephloActive) {
        return;
    }
    if (bForgetPath) {
        // Depth 0 means no stored place: the next InitZephlo(BOOL) falls back to the end of the
        // bar, and SaveZephloPath writes no path.
        m_nZephloDepth = 0;
        m_nZephloActiveDepth = 0;
    }
}

// Keeps the stored places in step with one item inserted or removed at pPath. With {2, 5} stored,
// an insertion at {2, 3} gives {2, 6}, a removal there gives {2, 4}, and an insertion at {1} gives
// {3, 5}.
void CCustMenu::UpdateZephloPath(const int* pPath, int nDepth, BOOL bInserted) {
    if (pPath == nullptr || nDepth <= 0) return;
    auto follow = [&](int* pStored, int nStoredDepth) {
        // An edit deeper than the stored place cannot shift it.
        if (nStoredDepth < 1 || nStoredDepth < nDepth) return;
        // The edit counts only when it was made in a menu that the stored path passes through, so
        // all the steps above it must agree.
        for (int i = 0; i < nDepth - 1; ++i)
            if (pStored[i] != pPath[i]) return;
        int& stored = pStored[nDepth - 1];
        // Items before the edited position keep their place, and an insertion at the very same
        // position pushes the stored item on. An edit position of -1, an append, moves nothing.
        if (stored >= pPath[nDepth - 1] && pPath[nDepth - 1] >= 0) stored += bInserted ? 1 : -1;
    };
    // Where the library's menu stands in the window menu moves with the
    // same edit; taken down from a stale place, another popup would go.
    if (m_bZephloActive) follow(m_zephloActivePath, m_nZephloActiveDepth);
    follow(m_zephloPath, m_nZephloDepth);
}

// Each position is followed by a blank, so {2, 5} becomes "2 5 "; StringToPath ignores the empty
// piece after the last one.
void CCustMenu::PathToString(CString& strOut, const int* pPath, int nDepth) {
    strOut.Empty();
    for (int i = 0; i < nDepth; ++i) strOut.AppendFormat("%d ", pPath[i]);
}

// Reads at most 20 positions, so pPath needs room for that many. Null or empty text gives depth 0.
void CCustMenu::StringToPath(LPCSTR lpszText, int* pPath, int& nDepth) {
    nDepth = 0;
    if (lpszText == nullptr) return;
    const char* p = lpszText;
    while (*p != 0 && nDepth < 20) {
        const char* q = std::strchr(p, ' ');
        size_t n = q != nullptr ? static_cast<size_t>(q - p) : std::strlen(p);
        // Empty pieces (the one after the last blank, doubled blanks) add
        // no position.
        // A position is a small count: anything else is taken as the
        // nearest one, which then leads to no menu if it is out of range.
        if (n > 0) {
            // Text that is no number counts as 0, "-3" becomes 0 and "70000" becomes 65535.
            long v = std::strtol(std::string(p, n).c_str(), nullptr, 10);
            pPath[nDepth++] = static_cast<int>(v < 0 ? 0 : v > 65535 ? 65535 : v);
        }
        if (q == nullptr) break;
        p = q + 1;
    }
}

void CCustMenu::SaveZephloPath(LPCSTR lpszFile) {
    // A host without the links menu keeps its profile as it is.
    if (m_pZephloState == nullptr) return;
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    ::WritePrivateProfileStringA(s.szMnuSection, "Zephlo! init", m_bZephloRemoved ? "0" : "1", strFile);
    // With depth 0 the path already in the profile is left alone.
    if (m_nZephloDepth != 0) {
        CString strPath;
        PathToString(strPath, m_zephloPath, m_nZephloDepth);
        ::WritePrivateProfileStringA(s.szMnuSection, "Zephlo! path", strPath, strFile);
    }
}

// Loads the stored place and answers whether the links menu is switched on. Call it before
// InitZephlo(BOOL), which passes that place to the library.
BOOL CCustMenu::RestoreZephloPath(LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    char szPath[20] = {};
    ::GetPrivateProfileStringA(s.szMnuSection, "Zephlo! path", "", szPath, sizeof szPath, strFile);
    if (szPath[0] == 0) {
        m_zephloPath[0] = EndOfBar(*this);
        m_nZephloDepth = 1;
    } else {
        StringToPath(szPath, m_zephloPath, m_nZephloDepth);
    }
    CString strInit = uikit::ProfileString(s.szMnuSection, "Zephlo! init", "", strFile);
    // A missing or empty value counts as off, as does any value beginning with '0'.
    return !strInit.IsEmpty() && strInit[0] != '0';
}

// Refills the Help menus from the last popup of m_menuFirst and opens the mirrors for the
// library's items, or, without bRebuild, just closes the mirrors.
void CCustMenu::UpdateHelp(BOOL bRebuild) {
    uikit::LibraryState& s = State();
    // An empty or missing first menu gives a negative index and no source; a rebuild then copies
    // nothing but still opens the mirrors.
    int nTop = m_menuFirst.m_hMenu != nullptr ? static_cast<int>(m_menuFirst.GetMenuItemCount()) - 1 : -1;
    HMENU hSource = nTop >= 0 ? ::GetSubMenu(m_menuFirst.m_hMenu, nTop) : nullptr;
    CMenu* pWinHelp = nullptr;
    CMenu* pCurHelp = nullptr;
    if (!m_bHelpMissing && m_nHelpUID >= 0) {
        int path[CUSTMENU_MAX_DEPTH];
        int depth = 0;
        if (GetPathByUniqueID(m_nHelpUID, path, depth)) {
            pWinHelp = GetMenuByPath(0, path, depth);
            pCurHelp = GetMenuByPath(1, path, depth);
        }
    }
    if (bRebuild) {
        if (hSource != nullptr) {
            CMenu* pSource = CMenu::FromHandle(hSource);
            if (m_hHelpStore != nullptr) {
                ClearMenu(m_hHelpStore);
                CopyMenu(CMenu::FromHandle(m_hHelpStore), pSource, FALSE, FALSE, FALSE);
            }
            // Both popups are needed: if one is missing, neither is touched, so the window menu
            // and the current copy do not drift apart.
            if (pWinHelp != nullptr && pCurHelp != nullptr) {
                ClearMenu(*pWinHelp);
                CopyMenu(pWinHelp, pSource, FALSE, FALSE, FALSE);
                // The ids go first, while the items are still there; once the menu is cleared it
                // has no children to go through.
                RemoveChildrenIDs(pCurHelp);
                ClearMenu(*pCurHelp);
                // The current copy is filled from the window's popup, which therefore has to be
                // rebuilt before it.
                CopyMenu(pCurHelp, pWinHelp, TRUE, FALSE, FALSE);
            }
        }
        m_bNoStoreMirror = FALSE;
        m_bNoMenuMirror = FALSE;
    } else {
        m_bNoStoreMirror = TRUE;
        m_bNoMenuMirror = TRUE;
    }
    // The cast gives null when no dialog is open or another kind is, so only an open customisation
    // dialog is refreshed.
    if (auto* pDlg = dynamic_cast<CMenuCustDlg*>(s.pOpenDialog)) pDlg->RefreshDefaultTree();
}

// --- the stock links

namespace {

struct StockRow {
    DWORD kind;
    UINT bitmap;
};
// Only the bitmap id is listed, as label and tip follow it directly: row 0 uses 2021, 2022 and
// 2023. A new row therefore needs three free ids in a run.
constexpr StockRow kStockRows[CStockLinkTable::kRows] = {
    {0x107, 2021}, {0x101, 2003}, {0x102, 2006}, {0x103, 2009},
    {0x104, 2012}, {0x105, 2015}, {0x106, 2018}, {0x108, 2024},
};

}  // namespace

// Fills in the fixed resource ids only; the command ids come later through SetID, when the library
// sends ZEPHLO_MSG_STOCK.
CStockLinkTable::CStockLinkTable() {
    for (int i = 0; i < kRows; ++i) {
        m_rows[i].m_dwKind = kStockRows[i].kind;
        m_rows[i].m_nBitmapID = kStockRows[i].bitmap;
        m_rows[i].m_nLabelID = kStockRows[i].bitmap + 1;
        m_rows[i].m_nTipID = kStockRows[i].bitmap + 2;
    }
}

// Like the getters below, answers 65535 for an index outside the table.
DWORD CStockLinkTable::GetKind(int i) const { return i >= 0 && i < kRows ? m_rows[i].m_dwKind : 65535; }
UINT CStockLinkTable::GetID(int i) const { return i >= 0 && i < kRows ? m_rows[i].m_nID : 65535; }
UINT CStockLinkTable::GetBitmapID(int i) const { return i >= 0 && i < kRows ? m_rows[i].m_nBitmapID : 65535; }
UINT CStockLinkTable::GetLabelID(int i) const { return i >= 0 && i < kRows ? m_rows[i].m_nLabelID : 65535; }
UINT CStockLinkTable::GetTipID(int i) const { return i >= 0 && i < kRows ? m_rows[i].m_nTipID : 65535; }

void CStockLinkTable::SetID(int i, UINT nID) {
    if (i >= 0 && i < kRows) m_rows[i].m_nID = nID;
}

// Sets just these four fields and leaves the rest of pInfo alone. The command id is not among
// them; GetID gives it.
BOOL CStockLinkTable::FillButtonInfo(int i, _tagTButtonInfo* pInfo) const {
    if (i < 0 || i >= kRows || pInfo == nullptr) return FALSE;
    pInfo->nBitmapID = m_rows[i].m_nBitmapID;
    pInfo->nLabelID = m_rows[i].m_nLabelID;
    pInfo->nTipID = m_rows[i].m_nTipID;
    pInfo->dwFlags = 4;
    return TRUE;
}

// Makes the shared table on first demand. With bMake FALSE the answer can be null, so such callers
// have to test it.
CStockLinkTable* StockLinks(BOOL bMake) {
    uikit::LibraryState& s = State();
    if (s.pStockLinks == nullptr && bMake) s.pStockLinks = new CStockLinkTable;
    return s.pStockLinks;
}

// Asks for the password if there is one, then runs the customisation dialog. Answers 0 without a
// bound engine, 1 when the prompt is not confirmed, and otherwise the dialog's own result.
int CCustMenu::ShowCustDialog() {
    uikit::LibraryState& s = State();
    if (s.pCustMenu == nullptr) return 0;
    // The profile is asked only while the engine has no password, and what it gives is kept for
    // the next call.
    if (m_strPassword.IsEmpty()) m_strPassword = uikit::ReadStoredPassword();
    if (!m_strPassword.IsEmpty()) {
        CUserPermissionDlg prompt;
        if (prompt.DoModal() != IDOK) return 1;
    }
    CMenuCustDlg dlg;
    // UpdateHelp reaches the open dialog through this pointer. The dialog lives on the stack, so
    // the pointer is cleared as soon as DoModal returns.
    s.pOpenDialog = &dlg;
    int nResult = static_cast<int>(dlg.DoModal());
    s.pOpenDialog = nullptr;
    if (s.pToolBar != nullptr && s.pToolBar->m_hWnd != nullptr) {
        s.pToolBar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    if (s.pFrame != nullptr && s.pFrame->m_hWnd != nullptr) ::DrawMenuBar(s.pFrame->m_hWnd);
    return nResult;
}

namespace uikit {

namespace {
LibraryDialogFn g_testDialog = nullptr;
}  // namespace

void SetLibraryDialogForTest(LibraryDialogFn fn) { g_testDialog = fn; }

int RunLibraryDialog(UINT nWhich, CWnd* pParent, ButtonProperties* pProps) {
    if (g_testDialog != nullptr) return g_testDialog(nWhich, pParent, pProps);
    switch (nWhich) {
    case kDialogMenuTips: {
        CMenuTipsDlg dlg(pParent);
        return static_cast<int>(dlg.DoModal());
    }
    case kDialogToolbarTips: {
        CToolBarTipsDlg dlg(pParent);
        return static_cast<int>(dlg.DoModal());
    }
    case kDialogButtonProperties: {
        if (pProps == nullptr) return 0;
        // The record goes both ways: it fills the dialog, and label, tip and image file are copied
        // back only after IDOK, so a cancelled dialog leaves the caller's values as they were.
        CButtonPropsDlg dlg(pProps->strLabel, pProps->strTip, pParent);
        dlg.m_nCommandId = pProps->nID;
        dlg.m_nBitmapId = pProps->nBitmapID;
        // Without a module of its own, the button keeps the one the dialog starts with.
        if (pProps->hModule != nullptr) dlg.m_hImageModule = pProps->hModule;
        dlg.m_strImageFile = pProps->strFile;
        int nResult = static_cast<int>(dlg.DoModal());
        if (nResult != IDOK) return nResult;
        pProps->strLabel = dlg.m_strLabel;
        pProps->strTip = dlg.m_strTip;
        // Back to the default image: the button's bitmap resource, no file.
        pProps->strFile = dlg.m_strImageFile;
        return nResult;
    }
    default:
        return 0;
    }
}

}  // namespace uikit
