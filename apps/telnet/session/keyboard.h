// Keyboard translation: key messages of the terminal view become terminal
// keys, scripts or menu commands through the keyboard map (tvkeymap), and
// typed text goes to the host, through NVT line editing while that is on.
// Key maps, key groups, national keyboards and host-defined keys are
// keymaps.h; the command table is tnkbcmd.h.
#pragma once

#include <platform/types.h>

#include <tvkeymap.h>

// Keyboard kinds of the map record that start a session.
constexpr WORD KEYBOARD_KIND_VT = 0x68;

// The one map record of the program and its definition buffer.
TV_INTERNAL KMMAP* KEYBOARD_MapRecord();

// Translation. The view calls it for its key and system-key messages and
// WM_SYSCOMMAND: nonzero when the key was consumed (sent, run as a script
// or as a command), 0 when the window's default processing is to have it.
// The caret position places the input method's composition window.
TV_INTERNAL int KEYBOARD_TranslateKey(HWND window, int caretX, int caretY, UINT message, WPARAM wParam,
                                      LPARAM lParam, int emulatorPresent);
// The view lost the focus: keys released meanwhile never reach it, so the
// modifier states are cleared and the locks read again.
TV_INTERNAL void KEYBOARD_KillFocus(HWND window);
// 1 when the key is mapped (and, with execute, carried out).
TV_INTERNAL int KEYBOARD_QueryKey(HWND window, int key, int extended, int execute, int isCharacter);
// Runs the macro whose text is in the record's macro field.
TV_INTERNAL int KEYBOARD_ExecuteMacro(HWND window);
// Points the record's macro field at `text` (the button pad's message 1071).
TV_INTERNAL void KEYBOARD_SetMacroText(const char* text);
// The record as the macro builders and the button pad take it.
TV_INTERNAL void* KEYBOARD_MacroQuery();
// Sends the map's text of a function key (1-20) through the key output.
TV_INTERNAL void KEYBOARD_RunSoftKey(int key);
// Text as if typed (paste, client requests): the key output's SendText.
TV_INTERNAL int KEYBOARD_SendToEmulator(HWND window, const char* text, int length);
// The key output's final text: refused with a beep during a transfer,
// line-edited in NVT mode, else the emulator's SendText.
void KEYBOARD_SendKeyText(const char* text, int length, int a, int b);
// The script a key or macro asked for (command 312 runs and empties it).
TV_INTERNAL char* KEYBOARD_PendingScript();
constexpr int KEYBOARD_PENDING_SCRIPT_SIZE = 260;

TV_INTERNAL void KEYBOARD_Init(HWND window);
TV_INTERNAL void KEYBOARD_Release(HWND window);

// NVT line mode.
TV_INTERNAL void KEYBOARD_EnterNvtMode(HWND window);
TV_INTERNAL void KEYBOARD_LeaveNvtMode(HWND window);
TV_INTERNAL void KEYBOARD_ShowNvtMode(HWND window);
TV_INTERNAL void KEYBOARD_HideNvtMode(HWND window);
TV_INTERNAL void KEYBOARD_EnterLineMode(HWND window);
TV_INTERNAL void KEYBOARD_LeaveLineMode(HWND window);
TV_INTERNAL int KEYBOARD_NvtLineInput(const char* text, int length);
TV_INTERNAL void KEYBOARD_EchoLocal(char c);
// The longest NVT line held for editing. A line typed or pasted beyond it
// goes to the host in pieces of this size, so no character is ever dropped.
constexpr int KEYBOARD_NVT_LINE = 64 * 1024;
// The menu item that KEYBOARD_LeaveLineMode unchecks.
constexpr UINT IDM_TELNET_OPTION = 401;

// What the keyboard calls of the frame's status bar and main window. These
// defaults do nothing; the frame's own definitions take their place.
void TVSTATUS_SetCapsLock(int on);
void TVSTATUS_SetNumLock(int on);
void TVSTATUS_SetTerminalType(const char* text);
