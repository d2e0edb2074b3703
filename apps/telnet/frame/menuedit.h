// Run-time changes of the customisable menu. One command may stand at
// several places of the menu or nowhere, so each change applies at every
// place where its anchor command stands now, through the custom menu
// engine, which keeps the window's menu and its own copy in step.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <vector>

// The unique ids of every current place of `command` (at most 261).
TV_INTERNAL std::vector<int> MAINFRM_FindPlaces(UINT command);

TV_INTERNAL void MAINFRM_SetMenuItem(UINT oldCommand, UINT newCommand, UINT stringId);
TV_INTERNAL int MAINFRM_RemoveMenuItems(UINT command, int alsoDefault, int redraw);
TV_INTERNAL void MAINFRM_AddMenuItem(UINT newCommand, int stringId, const char* text, UINT anchor, UINT flag);
TV_INTERNAL void MAINFRM_AddMenuItemAfter(UINT newCommand, int stringId, const char* text, UINT anchor, UINT flag);
// Removes every item of `command` and the first item named `text`.
TV_INTERNAL void MAINFRM_RemoveCommandItems(UINT command, const char* text);
// Without the script option: every item named "Script" and the default
// menu's fourth popup go.
TV_INTERNAL void MAINFRM_RemoveScriptMenu();
// Inserts a popup named `name` holding `items` after every place of
// `anchor`; answers the unique ids of the popups made.
TV_INTERNAL std::vector<int> MAINFRM_AddPopupAfter(UINT anchor, const char* name, HMENU items);
TV_INTERNAL void MAINFRM_DeleteMenuPlace(int uniqueId);
