// The serial-port diagnosis library, as the Telnet program binds it.
#pragma once

#include <platform/types.h>

#define TVDIAGAPI TV_EXTERN_C TVAPI_EXPORT

// Fills `ports` with the numbers of working serial ports; returns how many.
TVDIAGAPI int TVDiagnoseSerialPorts(HWND window, int* ports, int count);
