// Stand-in bodies of the UI class library's bars and custom menu; see
// uikit_double.h.
#include "uikit_double.h"

// Appends whatever index the caller passes and accepts a command already present, so the order of
// calls is the order of buttons.
BOOL CTVDockToolBar::InsertButton(UINT command, int bitmap, UINT tip, UINT label, HINSTANCE, UINT, LPCSTR, int) {
    m_buttons.push_back({command, static_cast<UINT>(bitmap), tip, label});
    Apply();
    return TRUE;
}

BOOL CTVDockToolBar::Remove(UINT command) {
    bool found = false;
    for (auto it = m_buttons.begin(); it != m_buttons.end();) {
        if (it->command == command) {
            // erase returns the next element, so the iterator is advanced by hand only when
            // nothing was removed.
            it = m_buttons.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    if (found) Apply();
    return found;
}

BOOL CTVDockToolBar::Replace(UINT oldCommand, UINT newCommand, int bitmap, UINT tip, UINT label, HINSTANCE, UINT,
                             LPCSTR, int) {
    bool found = false;
    for (Button& b : m_buttons) {
        if (b.command != oldCommand) continue;
        b = {newCommand, static_cast<UINT>(bitmap), tip, label};
        found = true;
    }
    if (found) Apply();
    return found;
}

void CTVDockToolBar::RestoreDefaultTB() {
    // Before the first StoreDefaultTB the default list is empty, so this clears the bar.
    m_buttons = m_default;
    Apply();
}

void CTVDockToolBar::EnableButton(UINT command, BOOL on) {
    if (m_hWnd != nullptr) SendMessage(TB_ENABLEBUTTON, command, MAKELPARAM(on ? 1 : 0, 0));
}

void CTVDockToolBar::Apply() {
    // Without a window only m_buttons changes; the next Apply after creation sends the whole list,
    // earlier edits included.
    if (m_hWnd == nullptr) return;
    std::vector<UINT> ids;
    for (const Button& b : m_buttons) ids.push_back(b.command);
    SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CCustMenu::InitCustMenu(HINSTANCE instance, CWnd* frame, UINT menuId, UINT, HWND, LPCSTR, UINT, CWnd*, int) {
    if (frame == nullptr) return FALSE;
    m_menu = ::LoadMenuA(instance, MAKEINTRESOURCE(menuId));
    if (m_menu == nullptr) return FALSE;
    HMENU old = ::GetMenu(frame->m_hWnd);
    ::SetMenu(frame->m_hWnd, m_menu);
    // SetMenu does not destroy the menu it replaces, so the old one is freed here, once detached.
    // A failed load returns earlier and leaves it in place.
    if (old != nullptr && old != m_menu) ::DestroyMenu(old);
    return TRUE;
}

void CMT_SetCfgSectionName(LPCSTR) {}
void CMT_SetAppInstance(HINSTANCE, UINT) {}
