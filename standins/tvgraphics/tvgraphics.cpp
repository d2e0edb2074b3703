// The graphics engine's entries that draw nothing: the splash, the colour
// map and the resets. The drawing entries are in draw.cpp.
#include "tvgraphics.h"

namespace {
// The default colour map: the 16 standard colours, entry 15 white.
constexpr int kColors[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},   {128, 0, 0},   {128, 0, 128},
    {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};
}  // namespace

// This stand-in shows no splash window, so there is nothing to remove.
void WINAPI TVREG_DeleteSplash(void) {}

void WINAPI TVREG_SetWritingMode(TVREGCONTEXT*, int) {}
const int (*WINAPI TVREG_GetColorTable(void))[3] { return kColors; }
void WINAPI TVREG_ResetToDefault(TVREGCONTEXT*) {}
void WINAPI TVREG_ClearParserBuf(TVREGCONTEXT*) {}
void WINAPI TVREG_Reset(TVREGCONTEXT*, int) {}
void WINAPI TVREG_UpdateColors(TVREGCONTEXT*) {}
