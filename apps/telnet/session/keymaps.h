// The keyboard map of the current emulation: its file (profile section
// "KEYBOARD"), its key groups as settings and emulator modes switch them,
// national keyboards and their tables, the keyboard-mapping window and the
// national-keyboard dialog of tvkeycfg, and keys the host defines.
#pragma once

#include <platform/types.h>

#include <tvkeymap.h>

// The section of the configuration file that names the map files.
constexpr const char* KEYBOARD_SECTION = "KEYBOARD";
// The command the keyboard-mapping window sends when it closes.
constexpr UINT KEYBOARD_MAPWINDOW_CLOSED = 2601;
constexpr UINT KEYBOARD_MAPWINDOW_CLOSED_CODE = 101;
// Host definitions keep at most this many characters.
constexpr int KEYBOARD_DEFINITION_MAX = KM_DEFINITION_SIZE - 1;

// Keyboard kind letters.
constexpr WORD KBKIND_TVI = 0x69;
constexpr WORD KBKIND_WYSE = 0x6B;
constexpr WORD KBKIND_ANSI = 0x6A;
constexpr WORD KBKIND_VT_PC = 0x71;
constexpr WORD KBKIND_VT340_PC = 0x72;
constexpr WORD KBKIND_VT = 0x68;
constexpr WORD KBKIND_VT340 = 0x70;

const BYTE* KEYBOARD_GetHostToWinTable();
TV_INTERNAL void KEYBOARD_SetMapFileOverride(const char* file, int present);
TV_INTERNAL void KEYBOARD_LoadMapFile(HWND window);
TV_INTERNAL void KEYBOARD_SaveMapFile(HWND window);
// The kind letter of the current emulation; its name into `name` (12).
TV_INTERNAL WORD KEYBOARD_GetMapKind(HWND window, char* name);
// 200 VT, 201 ANSI, 202 Wyse, 203 TVI.
TV_INTERNAL int KEYBOARD_GetKeyboardKind();

void KEYBOARD_ApplyKeyModes(HWND window);
void KEYBOARD_SetBackspaceGroup(int on);
void KEYBOARD_SetKeypadGroup(int off);
void KEYBOARD_SetCursorKeyGroup(int on);
TV_INTERNAL void KEYBOARD_SetGroup2(int on);
TV_INTERNAL int KEYBOARD_SetGroup2Ex(int on);
TV_INTERNAL void KEYBOARD_SetGroup128(int on);
TV_INTERNAL void KEYBOARD_SetGroupSlot(int slot, int group);

void KEYBOARD_InitNational();
TV_INTERNAL void KEYBOARD_DoInternational(HWND window);
TV_INTERNAL void KEYBOARD_DoKeyboardConfig(HWND window);
// The frame's WM_COMMAND (2601, 101): the mapping window closed.
TV_INTERNAL void KEYBOARD_OnKeyMapWindowClosed(HWND window);
// The open keyboard-mapping window, or none.
TV_INTERNAL HWND KEYBOARD_ConfigWindow();
TV_INTERNAL void KEYBOARD_ReadCountryCode(KMMAP* map);
TV_INTERNAL void KEYBOARD_StoreCountryAlias(KMMAP* map);
TV_INTERNAL void KEYBOARD_SetTranslation(int on);

// Keys the host defines (parsers).
void KEYBOARD_DefineUdk(int key, const char* text);
TV_INTERNAL void KEYBOARD_DefineFunctionKey(int key, const char* text);
TV_INTERNAL void KEYBOARD_DefineFunctionKeyText(int key, const char* text);
TV_INTERNAL void KEYBOARD_DefineShiftedFunctionKey(int ignored, int hostCode, const char* text, int shifted);
TV_INTERNAL void KEYBOARD_DefineEditKey(int ignored, int editKey, const char* text);
// The Wyse 60's editing keys by the name of their terminal key.
void KEYBOARD_DefineEditKey(int ignored, const char* keyName, const char* text);
void KEYBOARD_ClearTermKeys();

// Session start (KEYBOARD_Init): nothing loaded yet, no mapping window.
TV_INTERNAL void KEYMAPS_ResetLoaded();
TV_INTERNAL void KEYMAPS_ResetConfigWindow();
// The next national set-up applies the country, as at program start.
TV_INTERNAL void KEYMAPS_ApplyCountryAgain();
