// The engine's own data: unique ids and hidden texts, permission lists,
// attribute records, macro items and the help settings.
#include "uikit_internal.h"

#include <cstdlib>
#include <cstring>

using uikit::State;

// Keeps the data behind a customisable menu: which item ids are in use, which commands may not be
// changed, per-item attributes and macro texts. Popups and attribute records live in lists in the
// shared library state, and the CCustMenu registered there frees them when it is destroyed. Item
// texts carry their unique id as a prefix such as "12_File", which one group of methods adds,
// reads and strips. Macro texts are addressed by command ids that count up from
// CUSTMENU_FIRST_MACRO.
CPopupHolder::~CPopupHolder() {
    if (m_pMenu != nullptr) {
        m_pMenu->DestroyMenu();
        delete m_pMenu;
    }
}

// Null becomes an empty name, and a longer one is cut to the field.
void CMenuItemAttr::SetName(LPCSTR lpszName) {
    std::snprintf(m_szName, sizeof m_szName, "%s", lpszName ? lpszName : "");
}

void DeletePopupList(CPopupList& list) {
    // Every unique id lives in the current copy: its popups going means
    // the ids go too.
    if (&list == &State().currentPopups && State().pCustMenu != nullptr) State().pCustMenu->CleanUpTaken();
    for (CPopupHolder* p : list) delete p;
    list.clear();
}

CCustMenu::CCustMenu() {
    m_menuCurrent.CreateMenu();
    CleanUpTaken();
}

CCustMenu::~CCustMenu() {
    uikit::LibraryState& s = State();
    // Only the registered object saves and frees the shared lists. Saving comes first, while
    // popups and attributes still exist.
    if (s.pCustMenu == this) SaveMenu(nullptr);
    if (s.pCustMenu == this) {
        DeletePopupList(s.currentPopups);
        DeletePopupList(s.livePopups);
        DeletePopupList(s.dialogPopups);
        // Nulling each pointer lets ById and ByName start a fresh list if they are called again.
        for (CAttrList** pp : {&s.pAttrById, &s.pAttrByPopupName}) {
            if (*pp == nullptr) continue;
            for (CMenuItemAttr* p : **pp) delete p;
            delete *pp;
            *pp = nullptr;
        }
    }
    // The current copy's popups are the holders' menus: detach them first
    // so that destroying the bar leaves them to their holders.
    ClearMenu(m_menuCurrent);
    m_menuCurrent.DestroyMenu();
    m_menuFirst.DestroyMenu();
    m_menuDefault.DestroyMenu();
    // Cleared last, because DeletePopupList reaches this object through the pointer to reset the
    // ids.
    if (s.pCustMenu == this) s.pCustMenu = nullptr;
}

// --- unique ids

int CCustMenu::GetNextAvailableID() {
    // m_nNextFreeID is a hint that stays within the table but may name a taken id, so it is
    // checked before use.
    int id = m_nNextFreeID;
    if (id < 0 || id >= CUSTMENU_MAX_UID || m_taken[id]) {
        // The hint is taken only when nothing above it was free: look for
        // any id freed since. With all ids taken, none is handed out, so
        // no two items ever share one.
        id = -1;
        for (int i = 0; i < CUSTMENU_MAX_UID; ++i)
            if (!m_taken[i]) {
                id = i;
                break;
            }
        if (id < 0) return -1;
    }
    m_taken[id] = 1;
    // If no higher id is free, the hint stays on the id just taken, and that sends the next call
    // into the full search.
    m_nNextFreeID = id;
    for (int i = id + 1; i < CUSTMENU_MAX_UID; ++i)
        if (!m_taken[i]) {
            m_nNextFreeID = i;
            break;
        }
    return id;
}

void CCustMenu::RemoveID(int nID) {
    if (nID < 0 || nID >= CUSTMENU_MAX_UID) return;
    m_taken[nID] = 0;
    // The hint moves to the freed id if that is lower or the hint itself is taken. With the hint
    // at 6, freeing 2 makes the next call return 2 and then go back to the first free id above it.
    if (m_nNextFreeID > nID || m_taken[m_nNextFreeID]) m_nNextFreeID = nID;
}

void CCustMenu::CleanUpTaken() {
    std::memset(m_taken, 0, sizeof m_taken);
    m_nNextFreeID = 0;
}

// "File" with id 12 becomes "12_File". An existing prefix is not replaced, so the text should be
// without one.
void CCustMenu::AddIdBeforeName(CString& strText, int nID) {
    CString str;
    str.Format("%d_%s", nID, static_cast<LPCSTR>(strText));
    strText = str;
}

void CCustMenu::AddIdBeforeName(LPSTR lpszText, int cchText, int nID) {
    if (lpszText == nullptr || cchText <= 0) return;
    // The text is copied out first, because it is both the source and the target; a result too
    // long for the buffer is cut.
    CString str(lpszText);
    AddIdBeforeName(str, nID);
    std::snprintf(lpszText, static_cast<size_t>(cchText), "%s", static_cast<LPCSTR>(str));
}

void CCustMenu::GetName(CString& strText) {
    int n = strText.Find('_');
    // Cuts at the first underscore only, so "12_My_Item" gives "My_Item". Text without a prefix
    // must not be passed if it contains an underscore: it would lose its front.
    if (n >= 0) strText = strText.Mid(n + 1);
}

void CCustMenu::GetName(LPSTR lpszText) {
    if (lpszText == nullptr) return;
    char* p = std::strchr(lpszText, '_');
    // Source and target overlap, hence memmove; the extra byte moves the terminator along.
    if (p != nullptr) std::memmove(lpszText, p + 1, std::strlen(p + 1) + 1);
}

int CCustMenu::GetUniqueID(LPCSTR lpszText) {
    // The underscore marks a text that carries an id; without one the answer is -1.
    if (lpszText == nullptr || std::strchr(lpszText, '_') == nullptr) return -1;
    int n = 0;
    for (const char* p = lpszText; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Stops long digit strings before n can overflow an int.
        if (n > 1000000) break;
    }
    return n;
}

int CCustMenu::GetUniqueID(const int* pPath, int nDepth) {
    if (nDepth < 1) return -1;
    // All but the last step of the path lead to the popup, and the last is the item's position in
    // it: for 2, 0, 3 it is item 3 of the menu at 2, 0.
    CMenu* pMenu = GetMenuByPath(1, pPath, nDepth - 1);
    if (pMenu == nullptr) return -1;
    CString str;
    pMenu->GetMenuString(static_cast<UINT>(pPath[nDepth - 1]), str, MF_BYPOSITION);
    return GetUniqueID(str);
}

// --- permissions

namespace {

// The lists have room for 260 ids; ids beyond it are not kept.
void AppendIds(UINT* list, int& n, const UINT* pIDs, int count) {
    if (pIDs == nullptr) return;
    // n is the list's own counter, so each call adds behind the ids of earlier calls.
    for (int i = 0; i < count && n < CUSTMENU_LIST_SIZE; ++i) list[n++] = pIDs[i];
}

BOOL InList(const UINT* list, int n, UINT nID) {
    for (int i = 0; i < n; ++i)
        if (list[i] == nID) return TRUE;
    return FALSE;
}

}  // namespace

// These three lists name the commands for which the action is refused. A further call extends the
// list and takes nothing back.
void CCustMenu::SetEditPermissions(const UINT* pIDs, int n) { AppendIds(m_nonEditable, m_nNonEditable, pIDs, n); }
void CCustMenu::SetRemovePermissions(const UINT* pIDs, int n) { AppendIds(m_nonRemovable, m_nNonRemovable, pIDs, n); }
void CCustMenu::SetInsertPermissions(const UINT* pIDs, int n) {
    AppendIds(m_nonInsertable, m_nNonInsertable, pIDs, n);
}
BOOL CCustMenu::IsNonEditable(UINT nID) const { return InList(m_nonEditable, m_nNonEditable, nID); }
BOOL CCustMenu::IsNonRemovable(UINT nID) const { return InList(m_nonRemovable, m_nNonRemovable, nID); }
BOOL CCustMenu::IsNonInsertable(UINT nID) const { return InList(m_nonInsertable, m_nNonInsertable, nID); }

void CCustMenu::AddConstant(UINT nID) {
    if (m_nConstants < CUSTMENU_LIST_SIZE) m_constants[m_nConstants++] = static_cast<int>(nID);
}

// No item counts as constant for the dialog's rules; only popup names do.
BOOL CCustMenu::IsConstant(UINT) const { return FALSE; }

// --- attribute lists

namespace {

// Made on first use, so attributes can be set before anything else has touched the list. The
// CCustMenu registered in the state deletes it with its records.
CAttrList& ById() {
    if (State().pAttrById == nullptr) State().pAttrById = new CAttrList;
    return *State().pAttrById;
}

CAttrList& ByName() {
    if (State().pAttrByPopupName == nullptr) State().pAttrByPopupName = new CAttrList;
    return *State().pAttrByPopupName;
}

// Compares without regard to case, first with the stored name as it is and then without its first
// ampersand: a stored "&File" matches both "&file" and "File". The name asked for is not stripped.
BOOL NameMatches(const CMenuItemAttr& attr, LPCSTR lpszName) {
    if (lpszName == nullptr) return FALSE;
    if (CString(attr.m_szName).CompareNoCase(lpszName) == 0) return TRUE;
    CString str(attr.m_szName);
    int amp = str.Find('&');
    if (amp >= 0) str.Delete(amp);
    return str.CompareNoCase(lpszName) == 0;
}

// The list owns the new record; the returned pointer is only for filling it in.
CMenuItemAttr* NewAttr(CAttrList& list, DWORD dwFlags, UINT nID, LPCSTR lpszName) {
    auto* p = new CMenuItemAttr;
    p->m_dwFlags = dwFlags;
    p->m_nID = nID;
    p->SetName(lpszName);
    list.push_back(p);
    return p;
}

void MarkPopup(LPCSTR lpszName, DWORD dwFlag) {
    // Keeps one record per name and flag, so marking a popup twice adds nothing. A popup with both
    // marks has two records.
    if (CCustMenu::FindAttrByName(lpszName, dwFlag) != nullptr) return;
    // The id -1 marks a record that is meant to be found by name.
    CMenuItemAttr* p = NewAttr(ByName(), dwFlag, static_cast<UINT>(-1), lpszName);
    p->m_nReplaceID = static_cast<UINT>(-1);
}

}  // namespace

CMenuItemAttr* CCustMenu::FindAttrById(UINT nID) {
    for (CMenuItemAttr* p : ById())
        if (p->m_nID == nID) return p;
    return nullptr;
}

CMenuItemAttr* CCustMenu::FindAttrByName(LPCSTR lpszName, DWORD dwFlag) {
    // The flag has to match as well, or a popup marked constant would also count as one not to
    // save.
    for (CMenuItemAttr* p : ByName())
        if ((p->m_dwFlags & dwFlag) != 0 && NameMatches(*p, lpszName)) return p;
    return nullptr;
}

// An id has a single record: flags are added to an existing one, and its other settings stay.
void CCustMenu::DontSaveID(UINT nID) {
    CMenuItemAttr* p = FindAttrById(nID);
    if (p != nullptr)
        p->m_dwFlags |= CMA_DONT_SAVE_ID;
    else
        NewAttr(ById(), CMA_DONT_SAVE_ID, nID, "");
}

void CCustMenu::DontSavePopup(LPCSTR lpszName) { MarkPopup(lpszName, CMA_DONT_SAVE_POPUP); }
void CCustMenu::SetConstPopupName(LPCSTR lpszName) { MarkPopup(lpszName, CMA_CONST_POPUP); }
BOOL CCustMenu::IsConstPopupName(LPCSTR lpszName) { return FindAttrByName(lpszName, CMA_CONST_POPUP) != nullptr; }

void CCustMenu::SetDefaultID(UINT nID, UINT nReplaceID, LPCSTR lpszText, UINT nBitmap, UINT nLabelID, UINT nTipID) {
    CMenuItemAttr* p = FindAttrById(nID);
    if (p == nullptr) p = NewAttr(ById(), 0, nID, "");
    p->m_dwFlags |= CMA_DEFAULT_ID;
    p->m_nReplaceID = nReplaceID;
    // This text shares its field with the one from SetDefaultIDString; the later call decides it,
    // while both flags stay set.
    p->SetName(lpszText);
    p->m_nBitmap = nBitmap;
    p->m_nLabelID = nLabelID;
    p->m_nTipID = nTipID;
}

void CCustMenu::SetDefaultIDString(UINT nID, LPCSTR lpszText) {
    CMenuItemAttr* p = FindAttrById(nID);
    if (p == nullptr) p = NewAttr(ById(), 0, nID, "");
    p->m_dwFlags |= CMA_REPLACE_TEXT;
    p->SetName(lpszText);
}

// --- macro items

UINT CCustMenu::AddMacroString(LPCSTR lpszText) {
    // An equal text keeps its id: each restore of the menu reads the same
    // macros again, and appending them every time would run the table out.
    CString str(lpszText ? lpszText : "");
    for (INT_PTR i = 0; i < m_macroStrings.GetSize(); ++i)
        if (m_macroStrings[i] == str) return CUSTMENU_FIRST_MACRO + static_cast<UINT>(i);
    // The id is the position in the table plus the base, so entries must not be removed or
    // reordered while ids are in use.
    INT_PTR i = m_macroStrings.Add(str);
    return CUSTMENU_FIRST_MACRO + static_cast<UINT>(i);
}

BOOL CCustMenu::GetMacroString(UINT nID, CString& strText) const {
    // Checked before the subtraction, which would wrap for a smaller unsigned id.
    if (nID < CUSTMENU_FIRST_MACRO || nID > CUSTMENU_LAST_MACRO) return FALSE;
    INT_PTR i = static_cast<INT_PTR>(nID - CUSTMENU_FIRST_MACRO);
    if (i >= m_macroStrings.GetSize()) return FALSE;
    strText = m_macroStrings[i];
    return TRUE;
}

// Copies as much as fits and always terminates it. With a null buffer it just tells whether the id
// has a text.
BOOL CCustMenu::GetMacroString(UINT nID, LPSTR lpszBuffer, int cchBuffer) {
    CString str;
    if (!GetMacroString(nID, str)) return FALSE;
    if (lpszBuffer != nullptr && cchBuffer > 0)
        std::snprintf(lpszBuffer, static_cast<size_t>(cchBuffer), "%s", static_cast<LPCSTR>(str));
    return TRUE;
}

// FALSE means that the id has no macro text and nothing was sent, so the command is still
// unhandled.
BOOL CCustMenu::HandleMacroMessage(UINT nID) {
    CString str;
    if (!GetMacroString(nID, str)) return FALSE;
    // The receiver reads the text during the send only; this copy lives
    // until it returns.
    std::vector<char> text(static_cast<LPCSTR>(str), static_cast<LPCSTR>(str) + str.GetLength() + 1);
    ::SendMessageA(m_hMacroWnd, m_nMacroMsg, 0, reinterpret_cast<LPARAM>(text.data()));
    return TRUE;
}

void CCustMenu::SetMacroQry(QRYMAP_PRM* pQry, UINT nValue1, UINT nValue2) {
    // Null leaves the earlier query in place. Only the pointer is stored, so the caller's table
    // must outlive its use.
    if (pQry == nullptr) return;
    State().pMacroQry = pQry;
    State().nMacroQry1 = nValue1;
    State().nMacroQry2 = nValue2;
}

void CCustMenu::SetHelpFile(LPCSTR lpszFile, DWORD dwMenuCust, DWORD dwToolBarCust) {
    // A null file name is stored as an empty one.
    m_strHelpFile = lpszFile ? lpszFile : "";
    m_dwMenuCustHelp = dwMenuCust;
    m_dwToolBarCustHelp = dwToolBarCust;
}
