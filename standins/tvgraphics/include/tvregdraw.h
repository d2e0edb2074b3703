// tvgraphics, the drawing side: the entries the graphics pane and printing
// call to have ReGIS and Tektronix graphics drawn into the engine's page
// bitmaps and shown, scrolled, redrawn and printed.
#pragma once

#include "tvgraphics.h"

#include <platform/gdi.h>
#include <platform/user.h>

// Makes the two page memory DCs (the pane's cells times the cell size) and
// marks the context initialised. Answers 1.
TVGRAPHICSAPI int WINAPI TVREG_Init(TVREGCONTEXT* context, HPALETTE palette, int subMode);
// One ReGIS string; the interpreter's state carries over to the next call.
// Answers the number of commands drawn.
TVGRAPHICSAPI int WINAPI TVREG_HandleNextString(TVREGCONTEXT* context, const char* data);
// The memory DC of page 1 or 2; null before TVREG_Init or for other pages.
TVGRAPHICSAPI HDC WINAPI TVREG_GetMemDC(TVREGCONTEXT* context, int page);
TVGRAPHICSAPI HPALETTE WINAPI TVREG_GetPalette(TVREGCONTEXT* context);
// Copies the graphics of a pixel rectangle of the view (right and bottom
// exclusive) into a DC; the context's origin places page 1 in the view.
TVGRAPHICSAPI void WINAPI TVREG_Refresh(TVREGCONTEXT* context, HDC dc, int left, int top, int right, int bottom);
// Redraws page 1 from the display list at the context's cell size.
TVGRAPHICSAPI void WINAPI TVREG_RefreshFromBuf(TVREGCONTEXT* context);
// Scrolls the graphics up by `lines` text rows (down when negative), the
// whole page or only a pixel rectangle of it.
TVGRAPHICSAPI void WINAPI TVREG_LineFeed(TVREGCONTEXT* context, int lines, const RECT* rect);
TVGRAPHICSAPI void WINAPI TVREG_SetScrollRange(TVREGCONTEXT* context, int horizontal, int vertical);
TVGRAPHICSAPI void WINAPI TVREG_SetScrollPos(TVREGCONTEXT* context, int column, int row);
TVGRAPHICSAPI void WINAPI TVREG_WindowChanged(TVREGCONTEXT* context);
// Stretches the cells [firstRow, lastRow] x [firstColumn, endColumn) of
// page 1 onto a page of the given size. Answers 1 when anything was drawn.
TVGRAPHICSAPI int WINAPI TVREG_Print(TVREGCONTEXT* context, HDC printer, int pageWidth, int pageHeight, int firstRow,
                                     int lastRow, int firstColumn, int endColumn);

// What the engine recorded for a context (the calls that draw nothing).
struct TVREGRECORD {
    int commands;       // ReGIS commands carried out
    int skipped;        // ReGIS commands and options not interpreted
    int lastCursor;     // last TVREG_OutCursor code
    int smooth;         // TVREG_SetSmooth
    int national;       // TVREG_SetNrc
    int nationalSet;
    int scrollRange[2]; // TVREG_SetScrollRange
    int scrollPos[2];   // TVREG_SetScrollPos
    int windowChanges;  // TVREG_WindowChanged
    int items;          // display-list entries
};
// Stand-in's own inspection entry; answers 0 for an unknown context.
TVGRAPHICSAPI int WINAPI TVREG_GetRecord(const TVREGCONTEXT* context, TVREGRECORD* record);
// Forgets a context (the pane calls it before freeing the context).
TVGRAPHICSAPI void WINAPI TVREG_Release(TVREGCONTEXT* context);
