// The serial-port diagnosis library, as the Telnet program binds it.
#pragma once

#include <platform/types.h>

#include <cstdint>

#define TVDIAGAPI TV_EXTERN_C TVAPI_EXPORT

// What the diagnosis found of one port (COM1 to COM4 in turn).
struct TVDIAG_PORT {
    uint8_t Present;   // nonzero when the port's device opens
    uint8_t Reserved[3];
    uint32_t Speed;    // the highest speed at which a modem answered "AT", 0 when none did
};
static_assert(sizeof(TVDIAG_PORT) == 8, "a port record is 8 bytes");

#define TVDIAG_PORT_COUNT 4

// Fills the four records at `ports` (COM1 to COM4); the last argument is
// unused (0). Returns how many ports are present.
TVDIAGAPI int TVDiagnoseSerialPorts(HWND window, void* ports, int reserved);
