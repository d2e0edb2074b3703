// Small helpers the settings and connect dialogs share.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <string>

// The program's text `id` (empty when it has none).
TV_INTERNAL std::string DLG_String(UINT id);
// Opens "TELNET.HLP" in the installation folder at `context`.
TV_INTERNAL void DLG_Help(HWND dialog, DWORD context);
// A numeric box's range (step 1 unless given) and value.
TV_INTERNAL void DLG_SetNumberRange(HWND dialog, int id, int minimum, int maximum, int step = 1);
TV_INTERNAL void DLG_SetNumber(HWND dialog, int id, long value);
// The box's text read as a decimal number; `ok` false when it is not one.
TV_INTERNAL long DLG_GetNumber(HWND dialog, int id, bool* ok = nullptr);
TV_INTERNAL std::string DLG_GetText(HWND dialog, int id, int limit = 1024);
TV_INTERNAL int DLG_ComboSelection(HWND dialog, int id);
TV_INTERNAL std::string DLG_ComboItemText(HWND dialog, int id, int index);
// Selects the first item whose text is `text` exactly; -1 when none.
TV_INTERNAL int DLG_ComboSelectText(HWND dialog, int id, const char* text);
TV_INTERNAL bool DLG_IsChecked(HWND dialog, int id);
TV_INTERNAL void DLG_Check(HWND dialog, int id, bool on);
TV_INTERNAL void DLG_Enable(HWND dialog, int id, bool on);
// The profile lists' two columns: the type as wide as the wider of
// "Telnet" and "Async" in the list's font and 9 pixels, the name the rest.
TV_INTERNAL void DLG_SetProfileColumns(HWND list);
// The module whose resources the dialogs come from.
TV_INTERNAL HINSTANCE DLG_Module(HWND owner);
