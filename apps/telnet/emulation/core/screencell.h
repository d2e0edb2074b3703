// The cell record of the screen model and the values that every row of an
// emulator's rings shares.
#pragma once

#include <platform/types.h>

// One character position of a page. The view paints the glyph; the host
// character is kept so that copies, reports and the replay tool see what the
// host sent.
struct CScreenCell {
    WORD attr = 0;     // rendition, font selector, colour (ATTR_* bits)
    BYTE glyph = ' ';  // byte the view paints; 0 paints as a blank
    BYTE host = 0;     // byte as received; 0 = never written by the host
    WORD ext = 0;      // EXT_* fields
};
static_assert(sizeof(CScreenCell) == 6, "cells are six bytes, as the view and history expect");

inline bool operator==(const CScreenCell& a, const CScreenCell& b) {
    return a.attr == b.attr && a.glyph == b.glyph && a.host == b.host && a.ext == b.ext;
}

// Attribute word.
constexpr WORD ATTR_BOLD = 0x0001;
constexpr WORD ATTR_REVERSE = 0x0002;
constexpr WORD ATTR_RENDITION = 0x00FF;   // monochrome rendition byte
constexpr WORD ATTR_FG_MASK = 0x000F;     // colour cells
constexpr WORD ATTR_BG_MASK = 0x00F0;
constexpr WORD ATTR_FONT_MASK = 0x0300;   // font selector / double-byte half
constexpr int ATTR_FONT_SHIFT = 8;
constexpr WORD ATTR_UNDERLINE = 0x0400;
constexpr WORD ATTR_INVISIBLE = 0x0800;
constexpr WORD ATTR_BLINK = 0x1000;
constexpr WORD ATTR_BLANKED = 0x2000;
constexpr WORD ATTR_GRAPHICS_DRAWN = 0x4000;
constexpr WORD ATTR_COLOR = 0x8000;

// Extended word.
constexpr WORD EXT_PROTECTED = 0x0001;
constexpr WORD EXT_FIELD = 0x0002;
constexpr WORD EXT_SELECTED = 0x0004;
constexpr WORD EXT_FLAGS_MASK = 0x003F;
constexpr WORD EXT_DBCS_MASK = 0x00C0;
constexpr int EXT_DBCS_SHIFT = 6;
constexpr WORD EXT_CHARSET_MASK = 0x3F00;
constexpr int EXT_CHARSET_SHIFT = 8;

// Double-byte halves, as kept in both the attribute and the extended word.
constexpr int DBCS_HALF_NONE = 0;
constexpr int DBCS_HALF_TRAIL = 1;
constexpr int DBCS_HALF_LEAD = 2;

// The values every row of one emulator's rings shares: how many cells a row
// allocates, the normal row width and the blank cell that erases store. One
// context per emulator, so that status lines and switched emulators living
// side by side never see each other's values.
struct CScreenModelContext {
    int capacity = 132;
    int rowWidth = 80;
    CScreenCell blank{};
};
