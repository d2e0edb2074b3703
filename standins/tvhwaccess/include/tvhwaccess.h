// The hardware-access library: byte I/O ports and the coax adapter's memory
// window, and the adapter's parameters (I/O port, memory address, a third
// word) kept in TVHWACCESS.INI. No real adapter is reached: the ports and the
// window belong to the simulated adapter of tvhwsim.h.
#pragma once

#include <platform/win32.h>

#define TVHWAPI TV_EXTERN_C TVAPI_EXPORT

// The record of VavaZizavMapMemory: I/O port base and physical address.
typedef struct TVHW_MAPREQ {
    DWORD ioPort;
    DWORD physAddress;
} TVHW_MAPREQ;

// The record of VavaZizavGetParams / VavaZizavSetParams.
typedef struct TVHW_PARAMS {
    DWORD ioPort;
    DWORD memAddress;
    DWORD param3;
} TVHW_PARAMS;

#define TVHW_DEFAULT_PORT 0x2D0u
#define TVHW_DEFAULT_MEMORY 0xCE000u
#define TVHW_WINDOW_SIZE 0x2000u

TVHWAPI BYTE VavaZizavInput(DWORD port);
TVHWAPI void VavaZizavOutput(DWORD port, BYTE value);
// 0 and the window's address in *window on success.
TVHWAPI int VavaZizavMapMemory(const TVHW_MAPREQ* request, void** window);
TVHWAPI void VavaZizavUnMapMemory(void);

// 0 on success; a null record gives 1.
TVHWAPI int VavaZizavGetParams(TVHW_PARAMS* params);
TVHWAPI int VavaZizavSetParams(const TVHW_PARAMS* params);
TVHWAPI int VavaZizavInstall(void);
TVHWAPI int VavaZizavUnInstall(void);
