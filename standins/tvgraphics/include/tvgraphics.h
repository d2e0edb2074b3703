// tvgraphics: the ReGIS and Tektronix graphics engine of the product family,
// and the graphics context its callers hand to every entry.
#pragma once

#include <platform/types.h>

#ifndef TVGRAPHICSAPI
#define TVGRAPHICSAPI TV_EXTERN_C TVAPI_EXPORT
#endif

// Flag word of the graphics context.
constexpr DWORD TVREGF_GRAPHICS_ACTIVE = 0x2000;
constexpr DWORD TVREGF_REGIS_ECHO = 0x4000;
constexpr DWORD TVREGF_TEK = 0x8000;
constexpr DWORD TVREGF_TEK_ENTERED = 0x10000;
constexpr DWORD TVREGF_TEK_ALPHA = 0x20000;
constexpr DWORD TVREGF_TEK_GRAPH = 0x40000;
constexpr DWORD TVREGF_TEK_INCREMENTAL = 0x80000;
constexpr DWORD TVREGF_TEK_POINT = 0x100000;
constexpr DWORD TVREGF_TEK_GIN = 0x200000;
constexpr DWORD TVREGF_TEK_BYPASS = 0x400000;
constexpr DWORD TVREGF_BELL_A = 0x800000;
constexpr DWORD TVREGF_BELL_B = 0x1000000;
// The four plotting modes and graphic input, cleared together whenever a
// mode is chosen.
constexpr DWORD TVREGF_TEK_MODES = 0x3E0000;

// Size of the sixel data buffer a graphics pane gives its context.
constexpr int TVREG_SIXEL_BUFFER = 0x7FFF;

class CEmulator;

// A position in Tektronix units as the engine answers it.
struct TVREGPOINT {
    int x;
    int y;
};

// The graphics context: made zero-filled by its owner (the graphics pane,
// or the VT340 parser when no pane exists) and handed to every entry.
struct TVREGCONTEXT {
    DWORD flags;
    HWND window;
    int one;
    int reserved12;
    int initialised;
    int reserved20;
    void* released;
    int reserved28;
    int rows;
    int columns;
    int cellHeight;
    int cellWidth;
    BYTE reserved48[8];
    CEmulator* emulator;
    void* geometry;
    void* pane;
    void* printCallback;
    int reserved72;
    void* eraseCallback;
    int pageDrawn;
    int marks[4];
    char textLine[80];
    BYTE area[256];
    int drawState[3];
    int originX;
    int originY;
    void* sixelImage;
    int sixelActive;
    int reserved464;
    BYTE* sixelData;
    int sixelCount;
    int sixelCapacity;
    const void* colorTable;
    // Tektronix units per text row and column, and the host-input area of
    // graphic input (at most 16384 bytes).
    int tekCellHeight;
    int tekCellWidth;
    BYTE* hostInput;
    int hostInputCount;
};

// Removes the engine's splash window, when it shows one.
TVGRAPHICSAPI void WINAPI TVREG_DeleteSplash(void);

// Tektronix drawing; each answers the resulting position. `wide` selects
// 4096-point addressing.
TVGRAPHICSAPI TVREGPOINT WINAPI TVREG_DrawLine(TVREGCONTEXT* context, int x0, int y0, int x1, int y1, int wide);
TVGRAPHICSAPI TVREGPOINT WINAPI TVREG_DrawPoint(TVREGCONTEXT* context, int x, int y, int wide);
TVGRAPHICSAPI TVREGPOINT WINAPI TVREG_Set4010CurPos(TVREGCONTEXT* context, int x, int y, int wide);
TVGRAPHICSAPI TVREGPOINT WINAPI TVREG_Get4010CurPos(TVREGCONTEXT* context, int wide);
TVGRAPHICSAPI void WINAPI TVREG_SetLinePattern(TVREGCONTEXT* context, int pattern);
TVGRAPHICSAPI void WINAPI TVREG_SetWritingMode(TVREGCONTEXT* context, int mode);
TVGRAPHICSAPI void WINAPI TVREG_OutCursor(TVREGCONTEXT* context, int code);
TVGRAPHICSAPI void WINAPI TVREG_Erase(TVREGCONTEXT* context);
TVGRAPHICSAPI void WINAPI TVREG_ClearPage(TVREGCONTEXT* context);
TVGRAPHICSAPI void WINAPI TVREG_SetSmooth(TVREGCONTEXT* context, int smooth);
TVGRAPHICSAPI void WINAPI TVREG_SetNrc(TVREGCONTEXT* context, int national, int set);
// 16 entries of red, green, blue (0-255), entry 15 last.
TVGRAPHICSAPI const int (*WINAPI TVREG_GetColorTable(void))[3];
TVGRAPHICSAPI void WINAPI TVREG_ResetToDefault(TVREGCONTEXT* context);
// Text cells, inclusive.
TVGRAPHICSAPI void WINAPI TVREG_ClearRect(TVREGCONTEXT* context, int left, int top, int right, int bottom);
TVGRAPHICSAPI void WINAPI TVREG_ClearParserBuf(TVREGCONTEXT* context);
TVGRAPHICSAPI void WINAPI TVREG_Reset(TVREGCONTEXT* context, int full);
TVGRAPHICSAPI void WINAPI TVREG_UpdateColors(TVREGCONTEXT* context);
