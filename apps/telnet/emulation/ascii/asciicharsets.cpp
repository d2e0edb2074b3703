/*
 * Puts the G0 to G3 sets of the ASCII and Wyse terminals into their starting state and turns a set
 * code into the mapper for its characters. Both resets run the national reset first, then load the
 * three shifted sets, and call Save last, when the new state is complete. The ASCII selector
 * passes codes it does not list to the national one; the Wyse selector uses a table.
 */
#include "asciicharsets.h"

#include "core/neighbours/keyboard.h"

void CAsciiCharSets::Reset() {
    ResetNational();
    ResetShifts(CSET_3, CSET_ASCII, CSET_5);
    Save();
}

void CAsciiCharSets::ResetNational() {
    m_g[0] = CSET_CONTROL_SYMBOLS;
    m_gl = 0;
    KEYBOARD_InitNational();
}

CHARMAPPER CAsciiCharSets::SelectMapper(CHARSETCODE code) {
    switch (code) {
    case CSET_ASCII:
        return CMAP_PLAIN;
    case CSET_3:
        return CMAP_TVI_GRAPHICS;
    case CSET_SOFT_FONT:
        return CMAP_SOFT_FONT;
    case CSET_5:
        return CMAP_MULTINATIONAL;
    case CSET_CONTROL_SYMBOLS:
        return CMAP_CONTROL_SYMBOLS;
    default:
        return SelectNationalMapper(code);
    }
}

CHARMAPPER CAsciiCharSets::SelectNationalMapper(CHARSETCODE code) {
    // Portuguese (18) has no row in the ASCII terminals' national table.
    if (code >= CSET_NATIONAL_FIRST && code <= CSET_NATIONAL_LAST && code != 18) return CMAP_ASCII_NATIONAL;
    return CMAP_PLAIN;
}

void CWyseCharSets::Reset() {
    ResetNational();
    ResetShifts(CSET_WYSE_LINE, CSET_ASCII, CSET_ASCII);
    Save();
}

CHARMAPPER CWyseCharSets::SelectMapper(CHARSETCODE code) {
    static constexpr CHARMAPPER kByCode[10] = {
        CMAP_PLAIN,   CMAP_WYSE_LINE,       CMAP_PC_LOW,        CMAP_CONTROL_GRAPHICS, CMAP_SOFT_FONT,
        CMAP_PC_HIGH, CMAP_CONTROL_SYMBOLS, CMAP_WYSE_ENHANCED, CMAP_WYSE_BOX,         CMAP_WYSE_BLOCK,
    };
    // Code 7 picks CMAP_WYSE_ENHANCED; 10 and up fall back to plain.
    return code < 10 ? kByCode[code] : CMAP_PLAIN;
}
