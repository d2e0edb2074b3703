// The emulator factory and the C-callable operations the rest of the
// program uses to make, switch, configure and delete the current emulator.
#pragma once

#include <platform/types.h>

class CEmulator;
struct TNSETTINGSBLOCK;

// Emulation types (setting 6).
enum EMULATION : int {
    EMU_ANSI = 0,
    EMU_ANSIBBS = 1,
    EMU_ANSISCO = 2,
    EMU_AT386 = 3,
    EMU_VT100 = 4,
    EMU_VT220 = 5,
    EMU_VT320 = 6,
    EMU_VT340 = 7,
    EMU_VT420 = 8,
    EMU_VT52 = 9,
    EMU_TVI950 = 10,
    EMU_TVI955 = 11,
    EMU_WYSE50 = 12,
    EMU_WYSE60 = 13,
    EMU_TTY = 14,
};
constexpr int EMU_TYPE_COUNT = 15;
// String id of an emulation type's display name: this base plus the type.
constexpr UINT IDS_EMULATION_NAME_BASE = 3063;

// Makes an uninitialised emulator of one type.
typedef CEmulator* (*EMULATORMAKER)();
// The maker of a type, none for the types not built into this program.
EMULATORMAKER EMINIT_GetEmulatorMaker(int type);
// Replaces the maker of a type (emulations built later and tests); answers
// the previous one.
EMULATORMAKER EMINIT_SetEmulatorMaker(int type, EMULATORMAKER maker);

// Makes the emulator of the type (low eight bits) into *destination, or into
// g_pCurrentEmulator when none is given; answers it, or none for a type
// above 14 or one that is not built (the destination is left untouched).
CEmulator* EMINIT_CreateEmulator(CEmulator** destination, int type);
void EMINIT_SwitchEmulation(int newType);
void EMINIT_NewEmulator(int flag);
void EMINIT_InitCurrentEmulator();
void EMINIT_RecreateEmulator();
void EMINIT_DeleteEmulator();
void EMINIT_SoftReset();
void EMINIT_ApplyTerminalSettings(const TNSETTINGSBLOCK* block);
void EMINIT_ApplyWindowSettings(const TNSETTINGSBLOCK* block);
void EMINIT_SetAutoWrap(int on);
void EMINIT_SetColumnMode(int on, int reset);
// Non-zero when the printer's job changed as asked.
int EMINIT_SetAutoPrint(int on);
int EMINIT_SetPrinterController(int on);
int EMINIT_GetColumns();
int EMINIT_GetRows();
void EMINIT_EraseDisplayCallback();
void EMINIT_Nothing();
