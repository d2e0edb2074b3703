// The graphics engine's entries. This stand-in draws nothing yet: it keeps
// the graphic cursor of the Tektronix calls, answers the positions its
// callers check and offers the 16-colour map; everything else is accepted
// without effect.
#include "tvgraphics.h"

namespace {
// The one graphic cursor: one graphics pane exists per program.
TVREGPOINT g_cursor{0, 0};

// The default colour map: the 16 standard colours, entry 15 white.
constexpr int kColors[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},   {128, 0, 0},   {128, 0, 128},
    {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

TVREGPOINT Moved(int x, int y) {
    g_cursor = TVREGPOINT{x, y};
    return g_cursor;
}
}  // namespace

// This stand-in shows no splash window, so there is nothing to remove.
void WINAPI TVREG_DeleteSplash(void) {}

TVREGPOINT WINAPI TVREG_DrawLine(TVREGCONTEXT*, int, int, int x1, int y1, int) { return Moved(x1, y1); }
TVREGPOINT WINAPI TVREG_DrawPoint(TVREGCONTEXT*, int x, int y, int) { return Moved(x, y); }
TVREGPOINT WINAPI TVREG_Set4010CurPos(TVREGCONTEXT*, int x, int y, int) { return Moved(x, y); }
TVREGPOINT WINAPI TVREG_Get4010CurPos(TVREGCONTEXT*, int) { return g_cursor; }
void WINAPI TVREG_SetLinePattern(TVREGCONTEXT*, int) {}
void WINAPI TVREG_SetWritingMode(TVREGCONTEXT*, int) {}
void WINAPI TVREG_OutCursor(TVREGCONTEXT*, int) {}
void WINAPI TVREG_Erase(TVREGCONTEXT*) {}
void WINAPI TVREG_ClearPage(TVREGCONTEXT*) {}
void WINAPI TVREG_SetSmooth(TVREGCONTEXT*, int) {}
void WINAPI TVREG_SetNrc(TVREGCONTEXT*, int, int) {}
const int (*WINAPI TVREG_GetColorTable(void))[3] { return kColors; }
void WINAPI TVREG_ResetToDefault(TVREGCONTEXT*) {}
void WINAPI TVREG_ClearRect(TVREGCONTEXT*, int, int, int, int) {}
void WINAPI TVREG_ClearParserBuf(TVREGCONTEXT*) {}
void WINAPI TVREG_Reset(TVREGCONTEXT*, int) {}
void WINAPI TVREG_UpdateColors(TVREGCONTEXT*) {}
