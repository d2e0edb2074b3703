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
