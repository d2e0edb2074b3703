// The keyboard layer's glue as the emulations call it, until the session
// layer's keyboard translation provides it: typed text goes straight to the
// current emulator's send path, host-defined keys are forgotten.
#include "core/emulator.h"
#include "core/neighbours/keyboard.h"

const BYTE* KEYBOARD_GetHostToWinTable() { return nullptr; }
void KEYBOARD_InitNational() {}
void KEYBOARD_ClearTermKeys() {}
void KEYBOARD_DefineUdk(int, const char*) {}
void KEYBOARD_SendKeyText(const char* text, int length, int a, int b) {
    if (g_pCurrentEmulator) g_pCurrentEmulator->SendText(text, length, a, b);
}
void KEYBOARD_ApplyKeyModes(HWND) {}
void KEYBOARD_SetBackspaceGroup(int) {}
void KEYBOARD_SetKeypadGroup(int) {}
void KEYBOARD_SetCursorKeyGroup(int) {}
