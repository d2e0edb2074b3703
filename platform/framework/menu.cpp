// CMenu and the menu items' update state.
#include <framework/afxwin.h>
#include <framework/menu.h>

#include "handlemap.h"

// Wraps menu handles and applies command state to single menu items. A CMenu destroys the menu it
// holds when it dies, unless Detach has taken the handle away first. CMenuCmdUI works on the item
// at position m_nIndex of m_hMenu, and without a menu its calls leave every item alone.
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {
CHandleMap<HMENU, CMenu>& MenuMap() {
    // With m_hMenu cleared, the wrapper's destructor finds nothing to destroy, so the menu itself
    // lives on.
    static CHandleMap<HMENU, CMenu> map([](CMenu* p) { p->m_hMenu = nullptr; });
    return map;
}
}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU hMenu) {
    return MenuMap().FromHandle(hMenu, [](HMENU h) {
        auto* p = new CMenu;
        p->m_hMenu = h;
        return p;
    });
}

void CMenu::DeleteTempMap() { MenuMap().DeleteTemp(); }

BOOL CMenu::Attach(HMENU hMenu) {
    // Refusing a second handle keeps the one already held from being lost.
    if (hMenu == nullptr || m_hMenu != nullptr) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
    // A failed load gives Attach a null handle, which it refuses, so the result is FALSE.
    return hInst != nullptr && Attach(::LoadMenuA(hInst, lpszResourceName));
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    // Detach clears the member before the menu goes, so a repeated call or the destructor returns
    // early.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // Without a buffer the call returns only the length, excluding the terminator: "Open" gives 4,
    // and the second call then passes 5.
    int nLen = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (nLen <= 0) {
        rString.Empty();
        return 0;
    }
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(nLen), nLen + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, CWnd::SafeHwnd(pWnd), lpRect);
}

void CMenuCmdUI::Enable(BOOL bOn) {
    if (m_hMenu != nullptr) ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    // Set even without a menu, so it records that Enable was called, not that an item changed.
    m_bEnableChanged = TRUE;
}

void CMenuCmdUI::SetCheck(int nCheck) {
    if (m_hMenu != nullptr) ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuCmdUI::SetRadio(BOOL bOn) {
    if (m_hMenu == nullptr) return;
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE;
    // The present type is read first so that only the radio bit changes and the other type bits
    // survive.
    if (::GetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &mii)) {
        mii.fType = bOn ? (mii.fType | MFT_RADIOCHECK) : (mii.fType & ~MFT_RADIOCHECK);
        ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &mii);
    }
    SetCheck(bOn ? 1 : 0);
}

void CMenuCmdUI::SetText(LPCSTR lpszText) {
    if (m_hMenu == nullptr || lpszText == nullptr) return;
    // ModifyMenuA replaces the item's flags, so its grayed, disabled and checked state is
    // collected here and passed back in.
    UINT nState = ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
}
