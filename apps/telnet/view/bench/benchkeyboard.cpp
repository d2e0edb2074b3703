// The keyboard and status-bar neighbours of the view, which its benchmarks
// never reach: no keys are typed and there is no status bar.
#include "keypath.h"

int KEYBOARD_TranslateKey(HWND, int, int, UINT, WPARAM, LPARAM, int) { return 0; }
void KEYBOARD_SetGroupSlot(int, int) {}
void TVSTATUS_SetCapsLock(int) {}
void TVSTATUS_SetNumLock(int) {}
void KEYBOARD_LoadMapFile(HWND) {}
