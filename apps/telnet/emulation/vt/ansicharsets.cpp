/*
 * Resets the shifts with the PC set among them, and gives CSET_PC its own mapper.
 */
#include "ansicharsets.h"

void CAnsiCharSets::Reset() {
    ResetNational();
    ResetShifts(CSET_ASCII, CSET_PC, CSET_ASCII);
    Save();
}

CHARMAPPER CAnsiCharSets::SelectMapper(CHARSETCODE code) {
    if (code == CSET_PC) return CMAP_PC;
    return CCharSets::SelectMapper(code);
}
