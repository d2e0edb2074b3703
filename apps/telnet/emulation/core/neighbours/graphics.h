// The graphics side of the terminal window the VT340 hands ReGIS, sixel and
// Tektronix work to: the graphics context of the outside engine (its
// `TVREG_*` entries are in the stand-in's header), the sixel drawing of the
// view, the graphics palette and the graphics printer.
#pragma once

#include <platform/types.h>

#include "tvgraphics.h"

class CEmulator;
class CTermPrinter;

// Makes the context's sixel image state when there is none; non-zero when
// one exists.
int SIXEL_BeginImage(TVREGCONTEXT* context);
// Checks the introducer's parameters (P1 ; P2 ... before the q, absent ones
// 0); 0 when they are unusable.
int SIXEL_ParseParameters(TVREGCONTEXT* context, const char* parameters);
// Draws the context's collected data; non-zero when done.
int SIXEL_DrawData(TVREGCONTEXT* context);
// Non-zero when drawing of the current image was asked to stop.
int SIXEL_IsAbortRequested(TVREGCONTEXT* context);
void SIXEL_FreeImage(TVREGCONTEXT* context);

// The 16-entry palette of the graphics colour map: made and realised,
// changed entries taken up, deleted.
HPALETTE TNCOLORS_CreateGraphicsPalette();
bool TNCOLORS_AnimateGraphicsPalette(HPALETTE palette);
void TNCOLORS_DeleteGraphicsPalette(HPALETTE palette);

// The VT340's printer (CVtGraphicsPrinter): also prints ReGIS graphics and
// sixel images.
CTermPrinter* TNPRINT_CreateVtGraphicsPrinter(CEmulator* owner);

// Command 280: the Terminal preferences command, greyed while graphics
// are shown.
constexpr UINT TNCMD_TERMINAL_PREFERENCES = 280;
