// The keyboard-map glue of the session layer.
#pragma once

#include <platform/types.h>

// The host-to-Windows national table (256 entries, 0 = no replacement)
// while it is loaded, else none.
const BYTE* KEYBOARD_GetHostToWinTable();
// Loads the national keyboard tables for the current emulator's character
// sets (see CCharSets::m_keyboardTablesCurrent).
void KEYBOARD_InitNational();
void KEYBOARD_ClearTermKeys();
void KEYBOARD_ApplyKeyModes(HWND wnd);
void KEYBOARD_SetBackspaceGroup(int group);
void KEYBOARD_SetKeypadGroup(int numeric);
void KEYBOARD_SetCursorKeyGroup(int application);
