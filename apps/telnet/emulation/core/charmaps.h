// The character-set mappers: how a host character of a given set becomes
// the glyph the view paints and the font it paints it with.
#pragma once

#include "screencell.h"

enum CHARMAPPER : int {
    CMAP_PLAIN,
    CMAP_DEC_SUPPLEMENTAL,
    CMAP_LATIN1,
    CMAP_NATIONAL,
    CMAP_DEC_GRAPHICS,
    CMAP_DEC_TECHNICAL,
    CMAP_PC,
    CMAP_WYSE_LINE,
    CMAP_TVI_GRAPHICS,
    CMAP_SOFT_FONT,
    CMAP_CONTROL_SYMBOLS,
    CMAP_MULTINATIONAL,
    CMAP_ASCII_NATIONAL,
    CMAP_PC_HIGH,
    CMAP_PC_LOW,
    CMAP_CONTROL_GRAPHICS,
    CMAP_WYSE_ENHANCED,
    CMAP_WYSE_BOX,
    CMAP_WYSE_BLOCK,
};

struct CHARPAIR {
    BYTE key;
    BYTE value;
};

// Font selectors written into attribute bits 8-9.
constexpr int FONTSEL_TERMINAL = 0;
constexpr int FONTSEL_COMPANION1 = 1;
constexpr int FONTSEL_COMPANION2 = 2;
constexpr int FONTSEL_SOFT = 3;

// The value of a pair table for the key, 0 when the key is absent.
BYTE CharPairLookup(const CHARPAIR* table, int count, BYTE key);

template <int N>
BYTE CharPairLookup(const CHARPAIR (&table)[N], BYTE key) {
    return CharPairLookup(table, N, key);
}

// Runs a mapper over the cell's host character: sets the glyph and the font
// selector. `nationalIndex` is the code - 10 for the national mappers.
void CharMapApply(CHARMAPPER mapper, CScreenCell* cell, int faceKind, bool full8, int nationalIndex);
