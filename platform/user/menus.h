// The menu table shared by the menu functions and the menu loop.
#pragma once

#include <platform/user.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::user::menus {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_* (separator, owner-draw, bitmap, breaks, radio check)
    UINT state = 0;          // MFS_* (grayed, checked, hilite, default)
    UINT id = 0;
    HMENU submenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    HBITMAP bitmap = nullptr;  // MFT_BITMAP content
};

struct Menu {
    bool popup = false;
    bool system = false;
    std::vector<MenuItem> items;
    HWND owner = nullptr;  // the window whose bar it is
};

// The menu of a handle; null (ERROR_INVALID_MENU_HANDLE) when it is none.
// Callers hold the floor's lock.
Menu* FindMenu(HMENU menu);

// The item a command id or a position names. Searching by command goes into
// popups; `where` receives the menu that holds it.
MenuItem* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* where = nullptr, int* index = nullptr);

// The mnemonic character of an item, lower-cased; 0 when none.
char ItemMnemonic(const MenuItem& it);

// The window whose bar shows a menu stops doing so.
void ForgetMenuOwner(HWND hwnd, HMENU menu);
// The window whose bar a menu is.
void SetMenuOwner(HMENU menu, HWND hwnd);

}  // namespace platform::user::menus
