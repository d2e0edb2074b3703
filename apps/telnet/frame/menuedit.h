// Run-time changes of the customisable menu. One command may stand at
// several places of the menu or nowhere, so each change applies at every
// place where its anchor command stands now.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <vector>

// A place of an item: the menu that holds it and its position there.
struct MENUPLACE {
    HMENU menu;
    int position;
};
TV_INTERNAL std::vector<MENUPLACE> MAINFRM_FindPlaces(HMENU menu, UINT command);

TV_INTERNAL void MAINFRM_SetMenuItem(UINT oldCommand, UINT newCommand, UINT stringId);
TV_INTERNAL int MAINFRM_RemoveMenuItems(UINT command, int alsoDefault, int redraw);
TV_INTERNAL void MAINFRM_AddMenuItem(UINT newCommand, int stringId, const char* text, UINT anchor, UINT flag);
TV_INTERNAL void MAINFRM_AddMenuItemAfter(UINT newCommand, int stringId, const char* text, UINT anchor, UINT flag);
// Removes every item of `command` and the first item whose text (without
// mnemonic) is `text`.
TV_INTERNAL void MAINFRM_RemoveCommandItems(UINT command, const char* text);
// Without the script option: the "Script" menu and its items go.
TV_INTERNAL void MAINFRM_RemoveScriptMenu();
// Inserts a popup holding a copy of `items` after every place of `anchor`;
// answers the popups it made.
TV_INTERNAL std::vector<HMENU> MAINFRM_AddPopupAfter(UINT anchor, const char* name, HMENU items);
TV_INTERNAL void MAINFRM_DeletePopup(HMENU popup);
