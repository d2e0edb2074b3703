// Menu editing through the custom menu engine.
#include "menuedit.h"

#include "mainfrm.h"

#include <platform/win32.h>

#include <string>

namespace {

// Limits the searches below, so they end even if the engine keeps finding further places.
constexpr size_t kMaxPlaces = 261;

// A stringId of -1 selects the caller's text, with null taken as empty. Any other id is loaded
// from the resources, cut to 259 characters, and gives an empty string when it isn't found.
std::string TextOf(int stringId, const char* text) {
    if (stringId == -1) return text != nullptr ? text : "";
    char buffer[260] = "";
    ::LoadStringA(AfxGetResourceHandle(), static_cast<UINT>(stringId), buffer, sizeof buffer);
    return buffer;
}

// The places of items named `name`.
std::vector<int> PlacesByName(const char* name) {
    CCustMenu& menu = MAINFRM_CustMenu();
    std::vector<int> places;
    int path[CUSTMENU_MAX_DEPTH + 1];
    int depth = 0;
    for (int uid = menu.GetFirstPathByName(name, path, depth); uid >= 0 && places.size() < kMaxPlaces;
         uid = menu.GetNextPathByName(name, path, depth, uid)) {
        places.push_back(uid);
    }
    return places;
}

}  // namespace

// Returns ids, not positions, so callers can change the menu while walking the result. An unknown
// command gives an empty list, and the functions built on it then change nothing.
std::vector<int> MAINFRM_FindPlaces(UINT command) {
    CCustMenu& menu = MAINFRM_CustMenu();
    std::vector<int> places;
    int path[CUSTMENU_MAX_DEPTH + 1];
    int depth = 0;
    for (int uid = menu.GetFirstPathByID(command, path, depth); uid >= 0 && places.size() < kMaxPlaces;
         uid = menu.GetNextPathByID(command, path, depth, uid)) {
        places.push_back(uid);
    }
    return places;
}

// Changes both the live menu and the engine's default menu, so that a return to the default keeps
// the new command and text.
void MAINFRM_SetMenuItem(UINT oldCommand, UINT newCommand, UINT stringId) {
    const std::string text = TextOf(static_cast<int>(stringId), nullptr);
    MAINFRM_CustMenu().ModifyMenuItem(oldCommand, newCommand, text.c_str());
    CMenu& defaults = MAINFRM_CustMenu().m_menuDefault;
    if (defaults.m_hMenu != nullptr) {
        ::ModifyMenuA(defaults.m_hMenu, oldCommand, MF_BYCOMMAND | MF_STRING, newCommand, text.c_str());
    }
}

// Returns 1 if the live menu had at least one place, otherwise 0. Deleting from the default menu
// does not count towards the answer.
int MAINFRM_RemoveMenuItems(UINT command, int alsoDefault, int redraw) {
    CMenu& defaults = MAINFRM_CustMenu().m_menuDefault;
    if (alsoDefault && defaults.m_hMenu != nullptr) ::DeleteMenu(defaults.m_hMenu, command, MF_BYCOMMAND);
    // Every place is found first and deleted afterwards, so that deleting
    // does not disturb the search.
    const std::vector<int> places = MAINFRM_FindPlaces(command);
    for (int uid : places) MAINFRM_CustMenu().DeleteMenuItem(uid, redraw);
    return places.empty() ? 0 : 1;
}

void MAINFRM_AddMenuItem(UINT newCommand, int stringId, const char* text, UINT anchor, UINT flag) {
    const std::string item = TextOf(stringId, text);
    CCustMenu& menu = MAINFRM_CustMenu();
    for (int uid : MAINFRM_FindPlaces(anchor)) {
        int path[CUSTMENU_MAX_DEPTH + 1];
        int depth = 0;
        // The path is looked up anew for each id, because an item inserted in the round before may
        // have shifted the positions. An id that no longer resolves is skipped.
        if (menu.GetPathByUniqueID(uid, path, depth)) {
            menu.AddMenuItem(newCommand, item.c_str(), path, depth, static_cast<BOOL>(flag), TRUE);
        }
    }
}

// Works like MAINFRM_AddMenuItem, but the engine takes the anchor's id directly, so no path is
// needed.
void MAINFRM_AddMenuItemAfter(UINT newCommand, int stringId, const char* text, UINT anchor, UINT flag) {
    const std::string item = TextOf(stringId, text);
    for (int uid : MAINFRM_FindPlaces(anchor)) {
        MAINFRM_CustMenu().AddMenuItemAfter(newCommand, item.c_str(), static_cast<BOOL>(flag), uid, TRUE);
    }
}

void MAINFRM_RemoveCommandItems(UINT command, const char* text) {
    MAINFRM_RemoveMenuItems(command, 0, 1);
    // Searched after the command's items are gone, so the one deletion by name falls on an item
    // that is still there.
    const std::vector<int> named = PlacesByName(text);
    if (!named.empty()) MAINFRM_CustMenu().DeleteMenuItem(named.front(), TRUE);
}

void MAINFRM_RemoveScriptMenu() {
    for (int uid : PlacesByName("Script")) MAINFRM_CustMenu().DeleteMenuItem(uid, TRUE);
    CMenu& defaults = MAINFRM_CustMenu().m_menuDefault;
    // Position 3 counts from zero. The deletion moves later popups down, so a second call would
    // take whichever popup stands there next.
    if (defaults.m_hMenu != nullptr) ::DeleteMenu(defaults.m_hMenu, 3, MF_BYPOSITION);
}

std::vector<int> MAINFRM_AddPopupAfter(UINT anchor, const char* name, HMENU items) {
    std::vector<int> made;
    for (int uid : MAINFRM_FindPlaces(anchor)) {
        const int popup = MAINFRM_CustMenu().AddPopupMenuAfter(items, name, FALSE, uid, TRUE);
        // A negative id means that no popup was made at this place, so the result can be shorter
        // than the list of anchors.
        if (popup >= 0) made.push_back(popup);
    }
    return made;
}

void MAINFRM_DeleteMenuPlace(int uniqueId) { MAINFRM_CustMenu().DeleteMenuItem(uniqueId, TRUE); }
