// Inside the keyboard modules: what translation, line mode, key maps and
// the input method share.
#pragma once

#include <platform/types.h>

// Sends the map's answer in the record through the key output.
TV_INTERNAL void KEYBOARD_SendKeyRecord();
// The PC-98 scan codes for the modifier and lock keys in IME mode.
TV_INTERNAL void KEYBOARD_UsePc98ScanCodes(int on);
// The modifier bits the next key code would carry.
TV_INTERNAL DWORD KEYBOARD_ModifierBits();

// The input method: enabled for the window, its composition window placed
// at the caret; true when it is open. The double-byte start-up's entry
// points serve it; while none is bound it is never open.
TV_INTERNAL bool KEYBOARD_ImeIsOpen(HWND window, int caretX, int caretY);
