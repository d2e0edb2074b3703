// The fonts and brushes that all of the library's controls in a process
// share, and the one-pixel edge the 3-D frame and the calendars draw.
#pragma once

#include <platform/win32.h>

struct CORE_ControlResources {
    int references = 0;
    HFONT fonts[4] = {};
    bool created[4] = {};  // only created fonts are deleted
    HBRUSH face = nullptr;
    HBRUSH highlight = nullptr;
    HBRUSH shadow = nullptr;
};

// Takes one reference; the first builds the set.
TV_INTERNAL const CORE_ControlResources& CORE_AcquireControlResources();
// Drops one reference; the last deletes what the set created.
TV_INTERNAL void CORE_ReleaseControlResources();
// The set as it stands (for the tests).
TV_INTERNAL const CORE_ControlResources& CORE_PeekControlResources();

// Edge flags.
#define CORE_EDGE_SUNKEN 0x01
#define CORE_EDGE_RAISED 0x02
#define CORE_EDGE_BLACK 0x08
#define CORE_EDGE_BLACK_LIGHT 0x10
#define CORE_EDGE_WHITE 0x20

TV_INTERNAL void CORE_Draw3DEdge(HDC dc, const RECT* rect, UINT flags);
