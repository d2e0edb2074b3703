// Binding the engine to a frame and keeping the menu in the ".mnu" profile:
// one record per item, depth first, under "menu_item1", "menu_item2" ...,
// ended by an empty key.
#include "uikit_internal.h"

#include <uikit/docktoolbar.h>

#include <platform/profile.h>
#include <platform/registry.h>

#include <cstring>

using uikit::Frame;
using uikit::State;

namespace {

constexpr const char* kParseError = "Error during profile string parsing!";
constexpr const char* kRegistryKey = ".Default\\Software\\Tarvic\\TCPIP";

// Numbers start at 1 and have no leading zeros. Writers and readers both build the key here, so
// the two stay in step.
CString ItemKey(int n) {
    CString str;
    str.Format("menu_item%d", n);
    return str;
}

// The names of a section's keys.
std::vector<CString> SectionKeys(LPCSTR lpszSection, LPCSTR lpszFile) {
    // With a null key name the call returns all key names of the section, each ended by a NUL and
    // the list by one more.
    std::vector<char> buf(4096);
    for (;;) {
        DWORD n = ::GetPrivateProfileStringA(lpszSection, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()),
                                             lpszFile);
        // A list that was cut off returns the buffer size less 2: 4094 for 4096 bytes, so n + 2 is
        // not below the size and the buffer grows fourfold to 16384. At 1 << 24 bytes growing
        // stops and the names read so far are taken.
        if (n + 2 < buf.size() || buf.size() >= (1u << 24)) {
            std::vector<CString> keys;
            for (const char* p = buf.data(); p < buf.data() + n && *p; p += std::strlen(p) + 1) keys.emplace_back(p);
            return keys;
        }
        buf.resize(buf.size() * 4);
    }
}

// At least one digit must follow the nine-character prefix, and nothing but digits: "menu_item12"
// passes, "menu_item" and "menu_item1x" do not. Case is ignored, as profile keys ignore it.
BOOL IsItemKey(const CString& key) {
    if (key.GetLength() <= 9 || key.Left(9).CompareNoCase("menu_item") != 0) return FALSE;
    for (int i = 9; i < key.GetLength(); ++i)
        if (key[i] < '0' || key[i] > '9') return FALSE;
    return TRUE;
}

void ReportDamaged() {
    uikit::LibraryState& s = State();
    HWND hFrame = Frame() ? Frame()->m_hWnd : nullptr;
    ::MessageBoxA(hFrame, kParseError, s.szAppName, MB_ICONEXCLAMATION | MB_OK);
}

// The registry may name another profile file: a string value that ends
// within 260 characters.
BOOL RegistryProfile(LPCSTR lpszValue, CString& strFile) {
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_USERS, kRegistryKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return FALSE;
    // One byte more than the size offered to the query, and zeroed. A longer value makes the query
    // fail and is refused, not cut short.
    BYTE data[261] = {};
    DWORD type = 0, size = 260;
    LONG rc = ::RegQueryValueExA(hKey, lpszValue, nullptr, &type, data, &size);
    ::RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || type != REG_SZ || size > 260) return FALSE;
    // Registry strings need not be stored with their NUL, so one is looked for within the bytes
    // returned. A NUL in the first place means an empty name, which is refused as well.
    const void* end = std::memchr(data, 0, size);
    if (end == nullptr || end == data) return FALSE;
    strFile = reinterpret_cast<const char*>(data);
    return TRUE;
}

}  // namespace

// RemoveMenu takes items out without destroying their popups, where DeleteMenu would destroy them.
// The popups FillMenu makes are held in currentPopups, so callers clear that list separately.
void CCustMenu::ClearMenu(HMENU hMenu) {
    if (hMenu == nullptr) return;
    while (::GetMenuItemCount(hMenu) > 0) ::RemoveMenu(hMenu, 0, MF_BYPOSITION);
}

void CCustMenu::ClearMenu(CMenu& menu) { ClearMenu(menu.m_hMenu); }

// Can be called again to bind another frame: the menus, the toolbar and frame wrappers and the
// working copy of an earlier bind are released or replaced first. The profile name must be settled
// before RestoreMenu(nullptr) at the end, which works on the bound profile.
BOOL CCustMenu::InitCustMenu(HINSTANCE hApp, HWND hFrame, UINT nFirstMenu, UINT nDefaultMenu, HWND hToolBar,
                             LPCSTR lpszProfile, UINT nMacroMsg, HWND hMacroWnd, BOOL bRestore) {
    if (lpszProfile == nullptr) return FALSE;
    uikit::LibraryState& s = State();
    s.pCustMenu = this;
    s.hAppInstance = hApp;

    m_menuFirst.DestroyMenu();
    m_menuDefault.DestroyMenu();
    if (HMENU h = ::LoadMenuA(hApp, MAKEINTRESOURCE(nFirstMenu & 0xFFFF))) m_menuFirst.Attach(h);
    if (HMENU h = ::LoadMenuA(hApp, MAKEINTRESOURCE(nDefaultMenu & 0xFFFF))) m_menuDefault.Attach(h);

    // The Help popup of the default menu: the top-level item on whose path
    // "Help" is found, else the last one.
    m_hHelpStore = nullptr;
    if (m_menuDefault.m_hMenu != nullptr) {
        // The path depth and the anchor flag are shared state that a search works on, so they are
        // reset before it, as they are before FindPathByName further down.
        s.nPathDepth = 0;
        s.bPassedAnchor = FALSE;
        int found = -1;
        // The fallback is the last top-level item. An empty menu gives -1, and then no Help popup
        // is stored.
        int top = static_cast<int>(m_menuDefault.GetMenuItemCount()) - 1;
        if (Search(&m_menuDefault, 2, 0, 0, "Help", -1, found)) top = s.path[0];
        if (top >= 0) m_hHelpStore = ::GetSubMenu(m_menuDefault.m_hMenu, top);
    }

    m_nMacroMsg = nMacroMsg;
    m_hMacroWnd = hMacroWnd;

    // Only a wrapper made here is deleted; a toolbar object found in the permanent handle map
    // belongs to the application. Detach comes first because destroying a CWnd that still holds
    // its handle would destroy the window too.
    if (s.bToolBarMade && s.pToolBar != nullptr) {
        s.pToolBar->Detach();
        delete s.pToolBar;
    }
    s.pToolBar = nullptr;
    s.bToolBarMade = FALSE;
    if (hToolBar == nullptr) {
        CTVCustDockToolBar::SetStock(nullptr, 0);
    } else if (auto* pBar = dynamic_cast<CTVDockToolBar*>(CWnd::FromHandlePermanent(hToolBar))) {
        s.pToolBar = pBar;
    } else {
        auto* pNew = new CTVCustDockToolBar;
        pNew->Attach(hToolBar);
        s.pToolBar = pNew;
        s.bToolBarMade = TRUE;
    }

    // A wrapper made for an earlier bind goes before the handle is looked up.
    uikit::BindFrame(nullptr, FALSE);
    // A frame that already has a permanent CFrameWnd object is used as it is. Any other handle
    // gets a wrapper made here, and TRUE is passed to BindFrame only for that one.
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hFrame))) {
        uikit::BindFrame(pFrame, FALSE);
    } else {
        auto* pNew = new CFrameWnd;
        pNew->Attach(hFrame);
        uikit::BindFrame(pNew, TRUE);
    }

    // Takes the frame's present menu as the working copy. RestoreMenu leaves this copy alone when
    // the profile has no records, so it must be filled before the restore.
    DeletePopupList(s.currentPopups);
    ClearMenu(m_menuCurrent);
    CleanUpTaken();
    if (CMenu* pMain = GetMainMenu()) CopyMenu(&m_menuCurrent, pMain, TRUE, FALSE, FALSE);

    CString strValue = CString(s.szCfgBaseName) + ".mnu";
    CString strFile;
    // A usable registry value, named after the configuration base name with ".mnu", wins over the
    // caller's profile name.
    s.strProfile = RegistryProfile(strValue, strFile) ? strFile : CString(lpszProfile);

    // The module path serves as section name only if none has been set before.
    if (s.szTlbSection[0] == 0) {
        char szPath[260] = {};
        ::GetModuleFileNameA(hApp, szPath, sizeof szPath);
        CMT_SetCfgSectionName(szPath);
    }
    return bRestore ? RestoreMenu(nullptr) : TRUE;
}

// Not a pure parser: it also registers the item's permissions and macro with the engine, so each
// record should be passed through once per load.
BOOL CCustMenu::ParseItemRecord(LPCSTR lpszRecord, MenuItemProfileRecord& rec) {
    if (!rec.Parse(lpszRecord)) return FALSE;
    if (!rec.bPopup && rec.nID != 0) {
        // The check before each call avoids registering an id twice. A flag that is off in the
        // record does not take back a permission already registered.
        if (rec.bNonInsertable && !IsNonInsertable(rec.nID)) SetInsertPermissions(&rec.nID, 1);
        if (rec.bNonRemovable && !IsNonRemovable(rec.nID)) SetRemovePermissions(&rec.nID, 1);
        if (rec.bNonEditable && !IsNonEditable(rec.nID)) SetEditPermissions(&rec.nID, 1);
    }
    // Macro ids are given anew in reading order; the text is what counts.
    if (rec.bHasMacro && !rec.bPopup && rec.nID != 0) rec.nID = AddMacroString(rec.strMacro);
    return TRUE;
}

// On entry rec holds a record already read but not yet placed, and nCounter is its number. Returns
// 0 for damage, 1 when rec belongs to a shallower level and the caller must place it, 2 at the end
// of the records. With levels 0, 1, 1, 0 the inner call places records 2 and 3, reads record 4,
// returns 1, and the outer loop places it.
int CCustMenu::FillMenu(CMenu* pMenu, int nLevel, int& nCounter, MenuItemProfileRecord& rec, LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CMenu* pLastPopup = nullptr;
    for (;;) {
        if (rec.nLevel != nLevel) return 1;
        CString strText = rec.strText;
        if (!rec.IsSeparator()) {
            // Each item except a separator gets a new uid before its text, so uids from an earlier
            // load no longer hold. Running out of uids ends the load as damage.
            int uid = GetNextAvailableID();
            if (uid < 0) {
                ReportDamaged();
                return 0;
            }
            AddIdBeforeName(strText, uid);
            if (rec.bConstant) AddConstant(static_cast<UINT>(uid));
        }
        // Only the look of an item comes from its state word: a popup,
        // bitmap or owner-draw bit would make a handle of the id or text.
        UINT flags = rec.nState & CUSTMENU_STATE_KEEP & ~static_cast<UINT>(MF_SEPARATOR);
        // The holder in currentPopups keeps the CMenu object after this function returns.
        // pLastPopup is remembered just for the next record; a separator or a command resets it,
        // since neither can have children.
        if (rec.bPopup) {
            auto* pPopup = new CMenu;
            pPopup->CreatePopupMenu();
            s.currentPopups.push_back(new CPopupHolder(pPopup));
            pMenu->AppendMenu(MF_POPUP | MF_STRING | flags, reinterpret_cast<UINT_PTR>(pPopup->m_hMenu), strText);
            pLastPopup = pPopup;
        } else if (rec.IsSeparator()) {
            pMenu->AppendMenu(MF_SEPARATOR);
            pLastPopup = nullptr;
        } else {
            pMenu->AppendMenu(MF_STRING | flags, rec.nID, strText);
            pLastPopup = nullptr;
        }
        ++nCounter;
        // A missing key and the empty end key both read as "", so a gap in the numbering also ends
        // the menu.
        CString strNext = uikit::ProfileString(s.szMnuSection, ItemKey(nCounter), "", lpszFile);
        if (strNext.IsEmpty()) return 2;
        if (!ParseItemRecord(strNext, rec)) {
            ReportDamaged();
            return 0;
        }
        // A step from level 0 to level 2, or a deeper record after a command, is damage. An inner
        // call that returns 1 leaves rec at this level or above it, so the loop body runs at most
        // once.
        while (rec.nLevel > nLevel) {
            // Items one level down belong to the popup just read; anything
            // else has no menu to go into.
            if (rec.nLevel != nLevel + 1 || pLastPopup == nullptr) {
                ReportDamaged();
                return 0;
            }
            int r = FillMenu(pLastPopup, nLevel + 1, nCounter, rec, lpszFile);
            if (r != 1) return r;
            pLastPopup = nullptr;
        }
        if (rec.nLevel < nLevel) return 1;
    }
}

// The counter starts at 1 because the caller has already read "menu_item1". The first record must
// be on level 0. On return nResult is 2 for a complete menu and 0 for a damaged one.
BOOL CCustMenu::FillFromProfile(LPCSTR lpszFile, const CString& strFirst, int& nResult) {
    MenuItemProfileRecord rec;
    int counter = 1;
    if (!ParseItemRecord(strFirst, rec) || rec.nLevel != 0) {
        ReportDamaged();
        nResult = 0;
        return FALSE;
    }
    nResult = FillMenu(&m_menuCurrent, 0, counter, rec, lpszFile);
    if (nResult == 1) {
        // A record above the bar's level cannot be.
        ReportDamaged();
        nResult = 0;
    }
    return nResult != 0;
}

// Tells three cases apart by the first key: missing means nothing was saved and the menu on the
// frame stays, empty means an empty menu was saved, and anything else is the first record.
BOOL CCustMenu::RestoreMenu(LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    CString strFirst = uikit::ProfileString(s.szMnuSection, "menu_item1", "default", strFile);
    CMenu* pMain = GetMainMenu();
    HWND hFrame = Frame() ? Frame()->m_hWnd : nullptr;
    if (strFirst == "default") {
        if (m_pZephloState != nullptr && pMain != nullptr) {
            // With no saved menu the path is set one past the last top-level item: a bar of 5
            // items gives path 5 at depth 1.
            m_zephloPath[0] = static_cast<int>(pMain->GetMenuItemCount());
            m_nZephloDepth = 1;
            InitZephlo(FALSE);
            if (hFrame) ::DrawMenuBar(hFrame);
        }
        return TRUE;
    }
    // From here on the old menu is gone. FillMenu only appends, so the popup lists and both menus
    // must be emptied before the records are read.
    UninitZephlo(TRUE, FALSE);
    DeletePopupList(s.livePopups);
    if (pMain != nullptr) ClearMenu(*pMain);
    if (hFrame) ::DrawMenuBar(hFrame);
    DeletePopupList(s.currentPopups);
    ClearMenu(m_menuCurrent);
    CleanUpTaken();
    if (strFirst.IsEmpty()) {
        // An empty bar has no Help item, so the uid of the earlier one must not stay behind.
        m_nHelpUID = -1;
        m_bHelpMissing = TRUE;
        if (RestoreZephloPath(strFile)) InitZephlo(FALSE);
        return TRUE;
    }
    int result = 0;
    // On damage the items placed before the bad record stay in m_menuCurrent. They are still
    // copied to the frame below, and FALSE is returned at the end.
    BOOL ok = FillFromProfile(strFile, strFirst, result);
    m_bDontShowTip = static_cast<int>(::GetPrivateProfileIntA(s.szMnuSection, "Don't show tip dialog", -1, strFile));
    if (pMain != nullptr) CopyMenu(pMain, &m_menuCurrent, FALSE, TRUE, FALSE);
    s.nPathDepth = 0;
    s.bPassedAnchor = FALSE;
    // Searched again after the load because FillMenu gave out new uids; -1 means the menu has no
    // Help item.
    m_nHelpUID = FindPathByName("Help", &m_menuCurrent);
    m_bHelpMissing = m_nHelpUID == -1;
    UpdateHelp(TRUE);
    InitZephlo(RestoreZephloPath(strFile) ? FALSE : TRUE);
    if (hFrame) ::DrawMenuBar(hFrame);
    return ok;
}

// Loads a working copy the way RestoreMenu loads the saved menu, with two differences: a file
// without records changes nothing and returns FALSE, and the engine's own links path is kept.
BOOL CCustMenu::RestoreTmpMenu(LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    CString strFirst = uikit::ProfileString(s.szMnuSection, "menu_item1", "default", strFile);
    // A file without records is no working copy: the edits stay.
    if (strFirst == "default") return FALSE;
    CMenu* pMain = GetMainMenu();
    HWND hFrame = Frame() ? Frame()->m_hWnd : nullptr;
    UninitZephlo(FALSE, FALSE);
    DeletePopupList(s.livePopups);
    if (pMain != nullptr) ClearMenu(*pMain);
    if (hFrame) ::DrawMenuBar(hFrame);
    DeletePopupList(s.currentPopups);
    ClearMenu(m_menuCurrent);
    CleanUpTaken();
    if (strFirst.IsEmpty()) return TRUE;
    int result = 0;
    BOOL ok = FillFromProfile(strFile, strFirst, result);
    // The working copy holds no tip setting: what the tips dialog chose
    // meanwhile stays.
    m_bDontShowTip = static_cast<int>(
        ::GetPrivateProfileIntA(s.szMnuSection, "Don't show tip dialog", m_bDontShowTip, strFile));
    if (pMain != nullptr) CopyMenu(pMain, &m_menuCurrent, FALSE, TRUE, FALSE);
    // RestoreZephloPath works on the engine's path, so the path is put aside, InitZephlo runs with
    // what the working copy gave, and the engine's path and depth are then put back. The copy is
    // sized by this array, so m_zephloPath must hold at least 20 ints.
    int saved[20];
    std::memcpy(saved, m_zephloPath, sizeof saved);
    int savedDepth = m_nZephloDepth;
    BOOL on = RestoreZephloPath(strFile);
    InitZephlo(on ? FALSE : TRUE);
    std::memcpy(m_zephloPath, saved, sizeof saved);
    m_nZephloDepth = savedDepth;
    s.nPathDepth = 0;
    s.bPassedAnchor = FALSE;
    m_nHelpUID = FindPathByName("Help", &m_menuCurrent);
    m_bHelpMissing = m_nHelpUID == -1;
    UpdateHelp(TRUE);
    if (hFrame) ::DrawMenuBar(hFrame);
    return ok;
}

// Rewrites the menu records in place. Other keys of the section, such as the lock's password and
// the tip setting, match none of the names tested and stay.
BOOL CCustMenu::SaveMenu(LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    if (strFile.IsEmpty()) return TRUE;
    // Old records are deleted first so that a shorter menu leaves none behind: after 12 records,
    // saving 8 leaves keys 1 to 8 and an empty ninth. The key names are collected in full before
    // the first one is deleted.
    for (const CString& key : SectionKeys(s.szMnuSection, strFile))
        if (IsItemKey(key) || key.CompareNoCase("Zephlo! init") == 0 || key.CompareNoCase("Zephlo! path") == 0)
            ::WritePrivateProfileStringA(s.szMnuSection, key, nullptr, strFile);
    SaveZephloPath(strFile);
    // Counts the records written, so the end key is always the next number; an empty menu gets
    // just an empty "menu_item1", which RestoreMenu reads as a saved empty menu.
    int counter = 0;
    ReadMenu(&m_menuCurrent, 0, counter, strFile);
    ::WritePrivateProfileStringA(s.szMnuSection, ItemKey(counter + 1), "", strFile);
    return TRUE;
}

// A command's record carries the permissions and the macro text of the
// item's own id, also when another id is written.
void CCustMenu::WriteCommandRecord(MenuItemProfileRecord& rec, UINT nOwnID, int nKey, LPCSTR lpszFile) {
    // The counterpart of ParseItemRecord, which registers these flags and the macro again on
    // loading.
    rec.bNonInsertable = IsNonInsertable(nOwnID);
    rec.bNonRemovable = IsNonRemovable(nOwnID);
    rec.bNonEditable = IsNonEditable(nOwnID);
    rec.bHasMacro = GetMacroString(nOwnID, rec.strMacro);
    ::WritePrivateProfileStringA(State().szMnuSection, ItemKey(nKey), rec.Format(), lpszFile);
}

// Every record starts with the item's level and state word; a separator's
// record is complete with them and is written here (TRUE).
BOOL CCustMenu::StartRecord(CMenu* pMenu, int nPos, int nLevel, MenuItemProfileRecord& rec, int& nCounter,
                            LPCSTR lpszFile) {
    rec.nLevel = nLevel;
    rec.nState = pMenu->GetMenuState(static_cast<UINT>(nPos), MF_BYPOSITION);
    // The submenu test must come first. For a popup the high byte of the state word is its item
    // count, so a popup with 8 items has the bit 0x0800 set, which is MF_SEPARATOR, and would be
    // taken for a separator.
    if (::GetSubMenu(pMenu->m_hMenu, nPos) != nullptr || !(rec.nState & MF_SEPARATOR)) return FALSE;
    ::WritePrivateProfileStringA(State().szMnuSection, ItemKey(++nCounter), rec.Format(), lpszFile);
    return TRUE;
}

// Despite its name it reads the menu and writes the profile. The counter goes up only when a
// record is written, so skipped items leave no gap in the numbering; FillMenu would stop at one.
void CCustMenu::ReadMenu(CMenu* pMenu, int nLevel, int& nCounter, LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    int n = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, i);
        MenuItemProfileRecord rec;
        if (StartRecord(pMenu, i, nLevel, rec, nCounter, lpszFile)) continue;
        UINT nID = hSub ? CUSTMENU_POPUP_ID : pMenu->GetMenuItemID(i);
        if (hSub == nullptr && nID == CUSTMENU_LINKS_PLACEHOLDER) continue;
        rec.strText = uikit::VisibleText(uikit::MenuText(pMenu, i));
        if (hSub != nullptr) {
            // The name is compared without its first ampersand, so "&File" is looked up as "File";
            // the record keeps the ampersand. A popup marked as not to be saved is left out with
            // everything below it.
            CString strName = rec.strText;
            int amp = strName.Find('&');
            if (amp >= 0) strName.Delete(amp);
            CMenuItemAttr* pAttr = FindAttrByName(strName, CMA_DONT_SAVE_POPUP);
            if (pAttr != nullptr && pAttr->m_dwFlags == CMA_DONT_SAVE_POPUP) continue;
            rec.bPopup = TRUE;
            ::WritePrivateProfileStringA(s.szMnuSection, ItemKey(++nCounter), rec.Format(), lpszFile);
            ReadMenu(CMenu::FromHandle(hSub), nLevel + 1, nCounter, lpszFile);
            continue;
        }
        rec.nID = nID;
        // m_dwFlags is compared as a whole value, so an attribute with several flags combined
        // matches none of these cases and the item is written unchanged.
        if (CMenuItemAttr* pAttr = FindAttrById(nID)) {
            if (pAttr->m_dwFlags == CMA_DONT_SAVE_ID) continue;
            if (pAttr->m_dwFlags == CMA_REPLACE_TEXT) rec.strText = pAttr->m_szName;
            if (pAttr->m_dwFlags == CMA_DEFAULT_ID) {
                rec.nID = pAttr->m_nReplaceID;
                rec.strText = pAttr->m_szName;
            }
        }
        // The item's own id is passed, not rec.nID: if item 500 is replaced by 600, the record
        // says 600 but has the permissions and macro of 500.
        WriteCommandRecord(rec, nID, ++nCounter, lpszFile);
    }
}

// Old records are not deleted as in SaveMenu. Any left over from a longer menu lie beyond the
// empty end key, where FillMenu stops reading.
BOOL CCustMenu::SaveTmpMenu(LPCSTR lpszFile, CMenu* pMenu) {
    if (pMenu == nullptr || pMenu->m_hMenu == nullptr) return FALSE;
    uikit::LibraryState& s = State();
    CString strFile = uikit::ProfileFile(lpszFile);
    s.nPathDepth = 0;
    int counter = 0;
    ReadTmpMenu(pMenu, 0, counter, strFile);
    return ::WritePrivateProfileStringA(s.szMnuSection, ItemKey(counter + 1), "", strFile);
}

// Writes ids and texts as they stand in the menu, without the attribute replacements and omissions
// of ReadMenu, so that the edited state can be loaded again.
void CCustMenu::ReadTmpMenu(CMenu* pMenu, int nLevel, int& nCounter, LPCSTR lpszFile) {
    uikit::LibraryState& s = State();
    int n = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        // Keeps the path to the present item for the links menu below: the third item in the
        // second top-level popup has path 1, 2 and depth 2. Setting the depth for each item also
        // drops what deeper calls left. Levels from CUSTMENU_MAX_DEPTH on are not recorded, which
        // keeps the index within that limit.
        if (nLevel < CUSTMENU_MAX_DEPTH) {
            s.path[nLevel] = i;
            s.nPathDepth = nLevel + 1;
        }
        HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, i);
        MenuItemProfileRecord rec;
        if (StartRecord(pMenu, i, nLevel, rec, nCounter, lpszFile)) continue;
        rec.strText = uikit::MenuText(pMenu, i);
        // Separators are already dealt with, so an item without text is taken for the links menu
        // when m_pZephloState is set. It uses up no record number, and its items are not visited.
        if (rec.strText.IsEmpty() && m_pZephloState != nullptr) {
            // The internet-links menu of the window menu: its place, not its items.
            ::WritePrivateProfileStringA(s.szMnuSection, "Zephlo! init", m_bZephloActive ? "1" : "0", lpszFile);
            CString strPath;
            PathToString(strPath, s.path, s.nPathDepth);
            ::WritePrivateProfileStringA(s.szMnuSection, "Zephlo! path", strPath, lpszFile);
            continue;
        }
        if (hSub != nullptr) {
            rec.bPopup = TRUE;
            ::WritePrivateProfileStringA(s.szMnuSection, ItemKey(++nCounter), rec.Format(), lpszFile);
            ReadTmpMenu(CMenu::FromHandle(hSub), nLevel + 1, nCounter, lpszFile);
            continue;
        }
        rec.nID = pMenu->GetMenuItemID(i);
        WriteCommandRecord(rec, rec.nID, ++nCounter, lpszFile);
    }
}
