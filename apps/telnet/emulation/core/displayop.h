// The record through which an emulator tells the terminal window what to
// show. One record per emulator, filled and handed over synchronously.
#pragma once

#include <platform/types.h>

// A request is one DISPLAYOP: its code selects the operation and the other fields carry the
// arguments. The record refers to the cell and the emulator only by pointer, so these declarations
// are enough and the header does not pull in their definitions.
struct CScreenCell;
class CEmulator;

// The values are written out and have gaps, such as 11, 12, 16, 17 and 36, so a new entry should
// not rely on the number implied by its neighbour. A new code also needs a row in
// g_displayOpNames, or DisplayOpName will not know it.
enum DISPLAYOPCODE : int {
    // Default code of a fresh record; it has no row in the name table.
    DOP_NONE = 0,
    DOP_NOP = 1,
    DOP_CURSOR_HIDE = 2,
    DOP_CURSOR_SHOW = 3,
    DOP_SETTING7_OFF = 4,
    DOP_SETTING7_ON = 5,
    DOP_SETTING10_OFF = 6,
    DOP_SETTING10_ON = 7,
    // CDirtyRegion::Flush posts this for a run of changed columns in one row, using the stream
    // shape.
    DOP_PAINT_RECT = 8,
    DOP_INVALIDATE = 9,
    DOP_SCROLL_REGION = 10,
    DOP_NEWLINE_HISTORY = 13,
    DOP_INVALIDATE2 = 14,
    DOP_SCROLL_LINES = 15,
    DOP_ERASE_RECT = 18,
    DOP_SET_BLANK_CELL = 19,
    DOP_INVALIDATE3 = 20,
    DOP_INVALIDATE4 = 21,
    DOP_PAINTFLAG_OFF = 22,
    DOP_PAINTFLAG_ON = 23,
    DOP_FONT_FIT = 24,
    DOP_CURSOR_MOVED = 25,
    DOP_BELL = 26,
    DOP_NOP27 = 27,
    DOP_GRAPHICS_METRICS = 28,
    DOP_FLUSH = 29,
    DOP_CARET_UPDATE = 30,
    DOP_SCREEN_RESIZED = 31,
    DOP_GRAPHICS_END = 32,
    DOP_TO_HISTORY = 33,
    DOP_PAGE_CHANGED = 34,
    DOP_SHOWN_ROWS = 35,
    // PutChar posts this when it stores a blinking cell while the ring's blink note is clear, then
    // sets the note, so a screen full of blinking text does not post it for each cell.
    DOP_BLINK_ON = 37,
    DOP_BLINK_OFF = 38,
    DOP_SCROLL_TO_CURSOR = 39,
    DOP_STATUSLINE_BOTTOM_SHOW = 40,
    DOP_STATUSLINE_BOTTOM_REMOVE = 41,
    DOP_FOCUS_BOTTOM_STATUSLINE = 42,
    DOP_FOCUS_MAIN = 43,
    DOP_STATUSLINE_TOP_SHOW = 44,
    DOP_STATUSLINE_TOP_REMOVE = 45,
    DOP_FOCUS_TOP_STATUSLINE = 46,
    DOP_FOCUS_MAIN2 = 47,
    DOP_GRAPHICS_TEXTMODE = 48,
    DOP_NOP49 = 49,
    DOP_REGIS_ENTER = 50,
    DOP_REGIS_DATA = 51,
    DOP_GRAPHICS_REFRESH = 52,
    DOP_REGIS_LEAVE = 53,
    DOP_TEK_GRAPH = 54,
    DOP_TEK_ALPHA = 55,
    DOP_PALETTE = 56,
    DOP_TALL_PAGE_ON = 59,
    DOP_TALL_PAGE_OFF = 60,
    DOP_SOFTKEY_GROUP_RESTORE = 64,
};

// Paint shapes of DOP_PAINT_RECT and DOP_ERASE_RECT.
constexpr int DOP_SHAPE_STREAM = 0;
constexpr int DOP_SHAPE_RECT = 1;

// Each member has a default, so a new record starts as DOP_NONE with zero numbers and null
// pointers. A record that is used again keeps its old values until they are overwritten, so fields
// an operation reads must be set for that operation.
struct DISPLAYOP {
    int code = DOP_NONE;
    int valueA = 0;
    // A plain pointer, like data and emulator below: the record has no destructor and frees
    // nothing, so what it points to must stay alive while the record is being handled.
    const CScreenCell* cell = nullptr;
    int count = 0;
    int number = 0;
    int valueB = 0;
    int historyFlag = 0;
    int direction = 0;
    // Bounds are zero-based and half open. A change in columns 5 to 9 of row 3 is left 5, top 3,
    // right 10, bottom 4, so the width is right - left.
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    int firstRow = 0;
    const char* data = nullptr;
    int metric1 = 0;
    HPALETTE palette = nullptr;
    int metric2 = 0;
    int metric3 = 0;
    int metric4 = 0;
    int statusValue = 0;
    int paintShape = 0;
    WORD mode = 0;
    CEmulator* emulator = nullptr;
};

// Pairs a code with its text. The code is a plain int, so it compares directly with
// DISPLAYOP::code, which is an int as well.
struct DISPLAYOPNAME {
    int code;
    const char* name;
};

// Names for traces and test scripts.
inline constexpr DISPLAYOPNAME g_displayOpNames[] = {
    {DOP_NOP, "NOP"},
    {DOP_CURSOR_HIDE, "CURSOR_HIDE"},
    {DOP_CURSOR_SHOW, "CURSOR_SHOW"},
    {DOP_SETTING7_OFF, "SETTING7_OFF"},
    {DOP_SETTING7_ON, "SETTING7_ON"},
    {DOP_SETTING10_OFF, "SETTING10_OFF"},
    {DOP_SETTING10_ON, "SETTING10_ON"},
    {DOP_PAINT_RECT, "PAINT_RECT"},
    {DOP_INVALIDATE, "INVALIDATE"},
    {DOP_SCROLL_REGION, "SCROLL_REGION"},
    {DOP_NEWLINE_HISTORY, "NEWLINE_HISTORY"},
    {DOP_INVALIDATE2, "INVALIDATE2"},
    {DOP_SCROLL_LINES, "SCROLL_LINES"},
    {DOP_ERASE_RECT, "ERASE_RECT"},
    {DOP_SET_BLANK_CELL, "SET_BLANK_CELL"},
    {DOP_INVALIDATE3, "INVALIDATE3"},
    {DOP_INVALIDATE4, "INVALIDATE4"},
    {DOP_PAINTFLAG_OFF, "PAINTFLAG_OFF"},
    {DOP_PAINTFLAG_ON, "PAINTFLAG_ON"},
    {DOP_FONT_FIT, "FONT_FIT"},
    {DOP_CURSOR_MOVED, "CURSOR_MOVED"},
    {DOP_BELL, "BELL"},
    {DOP_NOP27, "NOP27"},
    {DOP_GRAPHICS_METRICS, "GRAPHICS_METRICS"},
    {DOP_FLUSH, "FLUSH"},
    {DOP_CARET_UPDATE, "CARET_UPDATE"},
    {DOP_SCREEN_RESIZED, "SCREEN_RESIZED"},
    {DOP_GRAPHICS_END, "GRAPHICS_END"},
    {DOP_TO_HISTORY, "TO_HISTORY"},
    {DOP_PAGE_CHANGED, "PAGE_CHANGED"},
    {DOP_SHOWN_ROWS, "SHOWN_ROWS"},
    {DOP_BLINK_ON, "BLINK_ON"},
    {DOP_BLINK_OFF, "BLINK_OFF"},
    {DOP_SCROLL_TO_CURSOR, "SCROLL_TO_CURSOR"},
    {DOP_STATUSLINE_BOTTOM_SHOW, "STATUSLINE_BOTTOM_SHOW"},
    {DOP_STATUSLINE_BOTTOM_REMOVE, "STATUSLINE_BOTTOM_REMOVE"},
    {DOP_FOCUS_BOTTOM_STATUSLINE, "FOCUS_BOTTOM_STATUSLINE"},
    {DOP_FOCUS_MAIN, "FOCUS_MAIN"},
    {DOP_STATUSLINE_TOP_SHOW, "STATUSLINE_TOP_SHOW"},
    {DOP_STATUSLINE_TOP_REMOVE, "STATUSLINE_TOP_REMOVE"},
    {DOP_FOCUS_TOP_STATUSLINE, "FOCUS_TOP_STATUSLINE"},
    {DOP_FOCUS_MAIN2, "FOCUS_MAIN2"},
    {DOP_GRAPHICS_TEXTMODE, "GRAPHICS_TEXTMODE"},
    {DOP_NOP49, "NOP49"},
    {DOP_REGIS_ENTER, "REGIS_ENTER"},
    {DOP_REGIS_DATA, "REGIS_DATA"},
    {DOP_GRAPHICS_REFRESH, "GRAPHICS_REFRESH"},
    {DOP_REGIS_LEAVE, "REGIS_LEAVE"},
    {DOP_TEK_GRAPH, "TEK_GRAPH"},
    {DOP_TEK_ALPHA, "TEK_ALPHA"},
    {DOP_PALETTE, "PALETTE"},
    {DOP_TALL_PAGE_ON, "TALL_PAGE_ON"},
    {DOP_TALL_PAGE_OFF, "TALL_PAGE_OFF"},
    {DOP_SOFTKEY_GROUP_RESTORE, "SOFTKEY_GROUP_RESTORE"},
};

// Searches the table from the start, since the gaps in the codes rule out using the code as an
// index. DOP_NONE, the gap values and other unlisted numbers give "UNKNOWN", so the result is
// never null. The text is a string literal and must not be freed.
constexpr const char* DisplayOpName(int code) {
    for (const auto& n : g_displayOpNames)
        if (n.code == code) return n.name;
    return "UNKNOWN";
}
