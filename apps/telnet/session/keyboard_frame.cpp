// The frame's status-bar calls as the keyboard makes them. Until the frame
// is linked these defaults stand; its own definitions take their place.
#include "keyboard.h"

__attribute__((weak)) void TVSTATUS_SetCapsLock(int) {}
__attribute__((weak)) void TVSTATUS_SetNumLock(int) {}
__attribute__((weak)) void TVSTATUS_SetTerminalType(const char*) {}
