// The configuration-file commands: new, open, save and save as, the
// question that offers to save changed settings and the choice of a file
// name (which may also make a program icon for the file).
#pragma once

#include <platform/types.h>

// 0 when the user cancelled (the caller must not go on), else 1.
TV_INTERNAL int TNCFG_AskSaveChanges(HWND window);
TV_INTERNAL int TNCFG_NewConfiguration(HWND window);
// 1 when a file was adopted.
TV_INTERNAL int TNCFG_OpenConfiguration(HWND window);
TV_INTERNAL int TNCFG_LoadConfiguration(HWND window, const char* path);
TV_INTERNAL void TNCFG_SaveConfiguration(HWND window);
// copy 1 writes the settings into the named file and carries the
// connection profiles over; 0 only names the file. 1 when one was named.
TV_INTERNAL int TNCFG_SaveConfigurationAs(HWND window, int copy);
TV_INTERNAL int TNCFG_AskFileName(HWND window, char* path, int size);
// The configuration file dropped on the main window, taken by the next
// "open"; empty when none.
TV_INTERNAL char* TNCFG_DroppedFile();
