// The print job behind prtoutput.h: its device context and fonts, the
// formatter's position on the page, the printer choice and font fitting.
// Only the output files and their tests see these.
#pragma once

#include "hostprint.h"

#include <cstdint>
#include <string>

// The print job's device and fonts (one job at a time).
struct PRT_JOB {
    HDC dc;             // printer DC, or an information context
    int infoOnly;       // dc is an information context: it starts no document
    int pageOpen;       // a page of the document is open
    int pagesEnded;     // pages ended in this document
    HFONT printerFont;  // made by PRT_CreatePrintFont when the job opened
    HFONT pageFont;     // the page font, from printerFont
    HGDIOBJ oldFont;    // the DC's own font, selected back before it goes
    int outputting;     // a page is being sent
};
extern PRT_JOB g_job;

// The pause before each page is sent (benchmarks measure it apart).
extern int g_pagePauseMs;

// Page buffer bytes available to one page.
constexpr int kPageBytes = static_cast<int>(sizeof(PRT_PAGEBUFFER::data));

// ---- printer choice and font (printsel.cpp) ----

// The job's font from a record, normalised in place for the font kind.
HFONT PRT_CreatePrintFont(LOGFONTA* font);
// The largest cell height (at most 197) whose average width times `columns`
// and height times `rows` lie inside the printable area of `dc`; 0 when
// none does.
int PRT_FitFontHeight(HDC dc, const LOGFONTA& font, int columns, int rows);
// A family of the printer by name (case ignored), passing the kind's pitch
// filter; its record and font type in `out`/`type` when found.
bool PRT_PrinterHasFace(HDC dc, const char* face, int kind, LOGFONTA* out = nullptr, DWORD* type = nullptr);
bool PRT_IsTrueTypeFace(HDC dc, const char* face);
// The printer's family that best replaces a face it lacks, with `wanted`'s height.
LOGFONTA PRT_BestFaceMatch(HDC dc, const LOGFONTA& wanted, int kind);
// The device, driver and port of the selection ("" when none).
std::string PRT_SelectedName(int which);  // 0 driver, 1 device, 2 port

// ---- output (pageout.cpp) ----

// The path cut to `size`, folders replaced by "...\" from the first on until
// it fits the control's width in its font (or only the file is left).
void PRT_FitPath(HWND control, const char* path, char* out, size_t size);
// Draws the page buffer of a page kind inside the margin rectangle;
// nonzero when all text was drawn.
int PRT_RenderPage(HDC dc, const PRT_PAGEBUFFER* page, const RECT* margins);
// The column and line limits for the page kinds.
void PRT_PageMetrics();
// The Monospace font height fitted to the page format.
void PRT_AutoFontSize();
// The output-error dialog: 1 a new destination, 2 cancelled, 4 retry.
int PRT_OutputErrorDialog(HWND owner);
// Empties the page buffer; the position returns to the top of the page.
void PRT_EmptyPage();
