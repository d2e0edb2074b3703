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
// at the caret; true when it is open.
TV_INTERNAL bool KEYBOARD_ImeIsOpen(HWND window, int caretX, int caretY);

// The input-method entry points that the double-byte start-up binds.
struct KEYBOARD_IMEBINDINGS {
    void* (*getContext)(HWND window);
    void (*releaseContext)(HWND window, void* context);
    int (*getOpenStatus)(void* context);
    // Style and point of the composition form.
    void (*setCompositionWindow)(void* context, DWORD style, POINT point);
    void (*enableIme)(HWND window, int enable);
};
TV_INTERNAL void KEYBOARD_SetImeBindings(const KEYBOARD_IMEBINDINGS* bindings);
