// Menu editing through the custom menu engine's current menu.
#include "menuedit.h"

#include "mainfrm.h"

#include <platform/win32.h>

#include <string>

namespace {

HMENU CurrentMenu() {
    HMENU menu = MAINFRM_CustMenu().Menu();
    if (menu == nullptr) {
        if (CMainFrame* frame = MAINFRM_GetFrame()) menu = ::GetMenu(frame->m_hWnd);
    }
    return menu;
}

void Collect(HMENU menu, UINT command, std::vector<MENUPLACE>& places) {
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            Collect(sub, command, places);
        } else if (::GetMenuItemID(menu, i) == command) {
            places.push_back({menu, i});
        }
    }
}

std::string ItemText(HMENU menu, int position) {
    char text[260] = "";
    ::GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    std::string plain;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '&') plain.push_back(*p);
    }
    return plain;
}

bool FindByText(HMENU menu, const std::string& text, MENUPLACE& place) {
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (ItemText(menu, i) == text) {
            place = {menu, i};
            return true;
        }
        if (HMENU sub = ::GetSubMenu(menu, i); sub != nullptr && FindByText(sub, text, place)) return true;
    }
    return false;
}

std::string TextOf(int stringId, const char* text) {
    if (stringId == -1) return text != nullptr ? text : "";
    char buffer[260] = "";
    ::LoadStringA(AfxGetResourceHandle(), static_cast<UINT>(stringId), buffer, sizeof buffer);
    return buffer;
}

void Redraw() {
    if (CMainFrame* frame = MAINFRM_GetFrame()) frame->DrawMenuBar();
}

// Places are deleted from the last to the first, so earlier positions of
// the same menu stay right.
void DeletePlaces(std::vector<MENUPLACE> places) {
    for (auto it = places.rbegin(); it != places.rend(); ++it) ::DeleteMenu(it->menu, it->position, MF_BYPOSITION);
}

}  // namespace

std::vector<MENUPLACE> MAINFRM_FindPlaces(HMENU menu, UINT command) {
    std::vector<MENUPLACE> places;
    if (menu != nullptr) Collect(menu, command, places);
    return places;
}

void MAINFRM_SetMenuItem(UINT oldCommand, UINT newCommand, UINT stringId) {
    std::string text = TextOf(static_cast<int>(stringId), nullptr);
    for (const MENUPLACE& p : MAINFRM_FindPlaces(CurrentMenu(), oldCommand)) {
        ::ModifyMenuA(p.menu, p.position, MF_BYPOSITION | MF_STRING, newCommand, text.c_str());
    }
    Redraw();
}

int MAINFRM_RemoveMenuItems(UINT command, int, int redraw) {
    std::vector<MENUPLACE> places = MAINFRM_FindPlaces(CurrentMenu(), command);
    DeletePlaces(places);
    if (redraw) Redraw();
    return places.empty() ? 0 : 1;
}

void MAINFRM_AddMenuItem(UINT newCommand, int stringId, const char* text, UINT anchor, UINT) {
    std::string item = TextOf(stringId, text);
    std::vector<MENUPLACE> places = MAINFRM_FindPlaces(CurrentMenu(), anchor);
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        ::InsertMenuA(it->menu, it->position, MF_BYPOSITION | MF_STRING, newCommand, item.c_str());
    }
    Redraw();
}

void MAINFRM_AddMenuItemAfter(UINT newCommand, int stringId, const char* text, UINT anchor, UINT) {
    std::string item = TextOf(stringId, text);
    std::vector<MENUPLACE> places = MAINFRM_FindPlaces(CurrentMenu(), anchor);
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        ::InsertMenuA(it->menu, it->position + 1, MF_BYPOSITION | MF_STRING, newCommand, item.c_str());
    }
    Redraw();
}

void MAINFRM_RemoveCommandItems(UINT command, const char* text) {
    MAINFRM_RemoveMenuItems(command, 0, 1);
    MENUPLACE place{};
    if (HMENU menu = CurrentMenu(); menu != nullptr && FindByText(menu, text, place)) {
        ::DeleteMenu(place.menu, place.position, MF_BYPOSITION);
    }
    Redraw();
}

void MAINFRM_RemoveScriptMenu() {
    HMENU menu = CurrentMenu();
    if (menu == nullptr) return;
    std::vector<MENUPLACE> places;
    MENUPLACE place{};
    // Every item named "Script" goes, each found anew after a deletion.
    while (FindByText(menu, "Script", place)) ::DeleteMenu(place.menu, place.position, MF_BYPOSITION);
    Redraw();
}

std::vector<HMENU> MAINFRM_AddPopupAfter(UINT anchor, const char* name, HMENU items) {
    std::vector<HMENU> made;
    std::vector<MENUPLACE> places = MAINFRM_FindPlaces(CurrentMenu(), anchor);
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        HMENU popup = ::CreatePopupMenu();
        const int count = items != nullptr ? ::GetMenuItemCount(items) : 0;
        for (int i = 0; i < count; ++i) {
            char text[260] = "";
            ::GetMenuStringA(items, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            ::AppendMenuA(popup, MF_STRING, ::GetMenuItemID(items, i), text);
        }
        ::InsertMenuA(it->menu, it->position + 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), name);
        made.push_back(popup);
    }
    Redraw();
    return made;
}

namespace {
bool DeletePopupIn(HMENU menu, HMENU popup) {
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (sub == popup) {
            ::DeleteMenu(menu, i, MF_BYPOSITION);
            return true;
        }
        if (sub != nullptr && DeletePopupIn(sub, popup)) return true;
    }
    return false;
}
}  // namespace

void MAINFRM_DeletePopup(HMENU popup) {
    if (HMENU menu = CurrentMenu()) DeletePopupIn(menu, popup);
    Redraw();
}
