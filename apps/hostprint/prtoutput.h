// Print jobs, pages, the printer choice, the printer font and the dialogs
// that the main window calls. The main window and the interpreters see only
// these calls; how a page reaches the printer stays behind them.
#pragma once

#include <platform/win32.h>

#include <cstdint>

#include "prtformat.h"

// ---- Print jobs and pages ----------------------------------------------

// Formats the current print buffer (printData, printDataLength of the
// session) into pages. 0 when it printed, or when the user cancelled at the
// output-error dialog; 1 when an output step failed.
int PRT_FormatJob();

// Opens a print job, ending an open one first. start 0: an information
// context of the selected printer only; 1: the device context with the
// document and its first page started. The device context, or 0.
HDC PRT_OpenPrintJob(int start);
// Ends the print job. endOfJob 1: the pending page is sent and the document
// ended; 0: only an information context is closed. Clears printerError.
void PRT_ClosePrintJob(int endOfJob);
// A print job with a device context is open.
int PRT_JobIsOpen();
// A page is being sent right now (no idle end of job meanwhile).
int PRT_Outputting();
// Sends the page buffer. jobEnd 1: sent even while unbound or closing.
// 1 when the page was sent or nothing had to be, 0 when it could not be.
int PRT_OutputText(int jobEnd);
// The page primitives on the job's device context; nonzero on success.
int PRT_StartDoc();
int PRT_StartPage();
int PRT_EndPage();
int PRT_EndDoc();
// The page format from the settings (when a print buffer is set up and after
// the preferences change).
void PRT_CopyPageFormat();
// Deletes the page fonts of the job.
void PRT_DeletePageFonts();
// "%u pages printed" in control 1009 of the main dialog.
void PRT_ShowPagesPrinted();

// ---- Printer choice and font -------------------------------------------

// The system's default printer becomes the selection; 0 when there is none.
int PRT_UseDefaultPrinter(HWND owner);
// The print set-up dialog; 1 when a printer was taken, 0 when cancelled.
// A nonzero title id makes the dialog compulsory.
int PRT_PrintSetup(HWND owner, UINT titleId);
// The print file asked with the save dialog (filter 909, title 910); false when cancelled.
bool PRT_AskPrintFile(HWND owner, char* out, size_t size);
// Frees the printer selection (device mode and device names).
void PRT_FreePrinterSelection();
// The "Font" key of `section` in `file`, read into and written from a
// logical-font record.
void PRT_ReadFontKey(LOGFONTA* font, const char* section, const char* file);
void PRT_WriteFontKey(const LOGFONTA* font, const char* section, const char* file);
// The printer lines (Type, Spooled, To, Sess.Total) of the main dialog.
void PRT_ShowPrinterInfo();
// The font dialog for the printer font: `kind` and `fitting` are those the
// preferences dialog shows now. -1 when cancelled (or no printer could be
// opened), else the chosen point size (0 when fitting to the page).
int PRT_ChooseFont(LOGFONTA* font, HWND owner, DWORD extraFlags, int kind, int fitting);
// File New's font: Courier, 12 points at the chosen printer's resolution.
void PRT_DefaultFontForPrinter();

// ---- Dialogs of the Settings and Connection menus ----------------------

// "Printer Session Settings": 1 when OK stored the settings, 0 on Cancel.
int PRT_PrefDialog(HWND owner);
// "Connection Profile".
int PRT_ProfileDialog(HWND owner);
// "International...": 1 when a country was chosen (the code pages are set
// up again and the library told), else 0.
int PRT_InternationalDialog(HWND owner);
// "Connect To": 1 when OK took the settings (connect now), else 0.
int PRT_ConnectDialog(HWND owner);

// ---- Test seam ---------------------------------------------------------

// Tests and benchmarks put a formatter run and a page end of their own in
// place of the real ones; null gives the real ones back. Both stay with the
// real bodies.
void PRT_SetFormatJobForTest(int (*formatJob)());
void PRT_SetEndPageForTest(int (*endPage)());
// Tests, fuzz targets and benchmarks take each page where it would go to
// the printer: `sendPage` gets the page's bytes in place of the print job
// (opening it, drawing or passing the page through, ending it), and its
// result is the page's. Null gives the printer back.
void PRT_SetSendPageForTest(int (*sendPage)(const uint8_t* bytes, int length));
