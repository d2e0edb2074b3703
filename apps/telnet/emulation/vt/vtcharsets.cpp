/*
 * Maps plain characters through the root, then keeps seven glyph bits.
 */
#include "vtcharsets.h"

#include "core/screencell.h"

void CVTCharSets::MapPlain(CScreenCell* cell, bool full8) {
    CCharSets::MapPlain(cell, full8);
    cell->glyph &= 0x7F;
}
