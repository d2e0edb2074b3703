// What the settings dialogs do to the current emulator, kept apart from the
// session layer's headers (both name the emulation types).
#pragma once

#include <platform/types.h>

// Bits of the emulator's mode word 0.
constexpr DWORD PREFEMU_CURSORKEYS = 0x1;
constexpr DWORD PREFEMU_COLUMNS132 = 0x4;
constexpr DWORD PREFEMU_AUTOWRAP = 0x40;
constexpr DWORD PREFEMU_KEYPAD = 0x1000;
constexpr DWORD PREFEMU_NATIONAL = 0x2000;

TV_INTERNAL bool PREFEMU_Exists();
TV_INTERNAL DWORD PREFEMU_Modes();
TV_INTERNAL void PREFEMU_SetModes(DWORD bits, bool on);
TV_INTERNAL int PREFEMU_Rows();
TV_INTERNAL void PREFEMU_SwitchEmulation(int type);
TV_INTERNAL void PREFEMU_SetAutoWrap(int on);
TV_INTERNAL void PREFEMU_SetColumnMode(int on, int reset);
TV_INTERNAL void PREFEMU_ApplyTerminalSettings();
TV_INTERNAL void PREFEMU_ApplyRowsSetting();
TV_INTERNAL void PREFEMU_SetStatusLineDisplay();
