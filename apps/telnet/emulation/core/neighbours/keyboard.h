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
// Defines the text of the terminal key that a DEC user-defined key number
// names (definition mode 1); unknown numbers are ignored.
void KEYBOARD_DefineUdk(int key, const char* text);
// Host programming of the ASCII terminals' function keys (key numbers 1-32
// as the TeleVideo parsers count them) and the soft-key group 2.
void KEYBOARD_DefineFunctionKeyText(int key, const char* text);
void KEYBOARD_SetGroup2(int on);
// The same, answering the key library's result.
int KEYBOARD_SetGroup2Ex(int on);
// The ANSI family's ESC Q: the text of function key 1-10 (definition mode
// 2); nothing when the map has no such key.
void KEYBOARD_DefineFunctionKey(int key, const char* text);
// The Wyse 60's host programming: a function key by its host code ('@'-'O'
// keys 1-16, 0x60-'o' keys 17-32 when shifted), an editing key by the name
// of its terminal key in the keyboard map (an unknown name defines
// nothing), and key group 128. Host definitions last one session.
void KEYBOARD_DefineShiftedFunctionKey(int ignored, int hostCode, const char* text, int shifted);
void KEYBOARD_DefineEditKey(int ignored, const char* keyName, const char* text);
void KEYBOARD_SetGroup128(int on);
// Hands a key text to the current emulator's SendText unless typing is
// refused (then it beeps); a and b go on as SendText's local flag and b.
void KEYBOARD_SendKeyText(const char* text, int length, int a, int b);

// What the emulations read of the keyboard map's key record: the terminal
// key it belongs to and its definition text.
struct TVKEYRECORD {
    int terminalKey;
    int length;  // host definitions may be longer than 255
    const char* text;
};
// Terminal keys of the numeric keypad's minus and comma keys.
constexpr int TERMKEY_KEYPAD_MINUS = 181;
constexpr int TERMKEY_KEYPAD_COMMA = 182;
void KEYBOARD_ApplyKeyModes(HWND wnd);
void KEYBOARD_SetBackspaceGroup(int group);
void KEYBOARD_SetKeypadGroup(int numeric);
void KEYBOARD_SetCursorKeyGroup(int application);
