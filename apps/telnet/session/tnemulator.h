// The session layer's view of the current emulator: the few operations it
// uses, in plain functions, so that the rest of the layer never includes the
// emulation headers (their names overlap the settings store's).
#pragma once

#include <platform/types.h>

#include <string>

// True while there is a current emulator.
TV_INTERNAL bool TNEMU_Exists();
// CEmulator::ParseHostChar of the current emulator; nothing without one.
TV_INTERNAL void TNEMU_ParseHostChar(BYTE b, int flag);
// Feeds a whole chunk as received data and ends the chunk (255, 0).
TV_INTERNAL void TNEMU_FeedChunk(const BYTE* data, int count);
TV_INTERNAL void TNEMU_PostDisplayOp(int code);
// The cursor row of the current page, -1 without an emulator.
TV_INTERNAL int TNEMU_CursorRow();
// The text of a row of the current page (0 the cursor row, at or beyond the
// row count the last row, negative from the end) over the row width with CR
// LF added; the length, 0 without an emulator.
TV_INTERNAL int TNEMU_RowText(int row, char* buffer, int size);
// Ends the emulator printer's job, stops auto print and printer-controller
// mode.
TV_INTERNAL void TNEMU_EndPrintJob();
TV_INTERNAL void TNEMU_StopAutoPrint();
// Nonzero while the emulator's printer is busy with a job.
TV_INTERNAL int TNEMU_PrinterBusy();
// The kind of the emulator printer's job, -1 without one.
TV_INTERNAL int TNEMU_PrinterJobKind();

// Every row of the current page, trailing blanks removed, one line each.
TV_INTERNAL std::string TNEMU_ScreenText();

// Recreates the current emulator for a new connection: the configured
// emulation, or the VT100 one while that emulation is not built.
TV_INTERNAL void TNEMU_Recreate();
// A line's fresh start: the terminal settings applied to the current
// emulator, then its soft reset; nothing without one.
TV_INTERNAL void TNEMU_ResetForLine();
// Clears the whole display and homes the cursor; nothing without an emulator.
TV_INTERNAL void TNEMU_ClearScreen();

// The factory's operations the session layer calls.
void EMINIT_RecreateEmulator();
void EMINIT_DeleteEmulator();
int EMINIT_GetColumns();
int EMINIT_GetRows();
int EMINIT_SetAutoPrint(int on);
int EMINIT_SetPrinterController(int on);
void EMINIT_Nothing();
