// The table of the program's menu commands that a key of the keyboard map
// or a macro may name; a mapped command runs only when the frame would let
// it run from its menu.
#pragma once

#include <platform/types.h>

#include <tvkeymap.h>

// The library reports a mapped command as its number plus this offset.
constexpr int TNKBCMD_OFFSET = 9000;
constexpr int TNKBCMD_DISABLED = -1;
constexpr int TNKBCMD_UNKNOWN = -2;

TV_INTERNAL int TNKBCMD_DefineTable(HWND window);
TV_INTERNAL void TNKBCMD_Release(HWND window);
// Enables or greys the menu item and keeps the table's enabled flag with it.
TV_INTERNAL void TNKBCMD_EnableMenuItem(HMENU menu, UINT command, UINT flags);
// The command number when WM_COMMAND was sent, TNKBCMD_DISABLED (after a
// beep) when no update handler enabled it, TNKBCMD_UNKNOWN when the number
// is not in the table.
TV_INTERNAL int TNKBCMD_Execute(HWND window, int number);
// The table as the library got it.
TV_INTERNAL KMCMDTABLE* TNKBCMD_Table();
