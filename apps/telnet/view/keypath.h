// The keyboard translation the view hands every key message to (the
// session's keyboard module, session/keyboard.h, whose other declarations
// this folder does not see): non-zero when the key was handled (sent to the
// host, run as a macro or as a menu command).
#pragma once

#include <platform/types.h>

int KEYBOARD_TranslateKey(HWND view, int caretX, int caretY, UINT message, WPARAM wParam, LPARAM lParam,
                          int emulatorPresent);

// Text typed into the session through the current emulator's keyboard
// output (the paste): non-zero when it was taken.
int KEYBOARD_SendToEmulator(HWND window, const char* text, int length);

// Sets a key-group slot of the keyboard map to a value (the soft keys use
// slot 2 with the group less one).
void KEYBOARD_SetGroupSlot(int value, int slot);

// The status bar's CAPS and NUM panes (the frame's).
void TVSTATUS_SetCapsLock(int on);
void TVSTATUS_SetNumLock(int on);

// Loads the keyboard-map file of the emulation's keyboard kind.
void KEYBOARD_LoadMapFile(HWND window);
