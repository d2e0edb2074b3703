/*
 * Turns the host byte of a cell into the glyph byte and font selector that draw it, for a given
 * character set and kind of font face. CharMapApply reads cell->host and writes only the glyph and
 * the font bits of attr, so a cell can be mapped again when the face changes. The helpers differ
 * in what a table miss means: OrSame keeps the byte, OrSpace blanks it, and Find reports it so
 * that the font can stay as it was.
 */
#include "charmaps.h"

#include "charmaptables.h"
#include "neighbours/display.h"

namespace {
// The twelve national replacement positions of the VT and ANSI sets and the
// eleven of the ASCII terminals (no 5F).
constexpr BYTE kVtNationalPositions[12] = {0x23, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
// The order matters: the index of a byte here is also its column in the national tables.
constexpr BYTE kAsciiNationalPositions[11] = {0x23, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
// ASCII national rows by code - 10 (Portuguese has no row).
constexpr int kAsciiNationalRow[12] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 10};

// Replaces only the font bits and keeps the other attributes. The selector is cut to two bits, so
// it must be 0 to 3.
void SetFont(CScreenCell* cell, int selector) {
    cell->attr = static_cast<WORD>((cell->attr & ~ATTR_FONT_MASK) | ((selector & 3) << ATTR_FONT_SHIFT));
}

template <int N>
BYTE OrSame(const CHARPAIR (&table)[N], BYTE ch) {
    // A result of 0 means no entry, so a table cannot use this path to map a byte to 0.
    const BYTE v = CharPairLookup(table, ch);
    return v ? v : ch;
}

template <int N>
BYTE OrSpace(const CHARPAIR (&table)[N], BYTE ch) {
    const BYTE v = CharPairLookup(table, ch);
    return v ? v : ' ';
}

// Searches in sequence, so the table's order does not matter and the first match wins. On a miss
// value is left unset, so test the result before using it.
template <int N>
bool Find(const CHARPAIR (&table)[N], BYTE ch, BYTE* value) {
    for (const auto& p : table) {
        if (p.key == ch) {
            *value = p.value;
            return true;
        }
    }
    return false;
}
}  // namespace

// Binary search: the table must be sorted by ascending key, or entries will be missed. With 5
// entries it tries index 2 first, then 0 or 3. An empty table gives 0, the same as a miss.
BYTE CharPairLookup(const CHARPAIR* table, int count, BYTE key) {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (table[mid].key == key) return table[mid].value;
        if (table[mid].key < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

void CharMapApply(CHARMAPPER mapper, CScreenCell* cell, int kind, bool full8, int nationalIndex) {
    const BYTE ch = cell->host;
    const bool pcFace = kind == FACEKIND_OTHER;
    // Every call starts from the terminal font, so a selector left by an earlier mapping cannot
    // survive; the cases below change it only where they need another font.
    SetFont(cell, FONTSEL_TERMINAL);
    BYTE glyph = ch;
    switch (mapper) {
    case CMAP_PLAIN:
        glyph = ch ? ch : ' ';
        break;
    case CMAP_DEC_SUPPLEMENTAL:
        // With full8 the byte is already the final glyph and goes through unchanged; only this
        // case and CMAP_LATIN1 look at the flag.
        if (full8) break;
        if (ch < 0x20) {
            glyph = ' ';
            break;
        }
        glyph = OrSame(g_mapDS, static_cast<BYTE>(ch | 0x80));
        if (pcFace) glyph = OrSame(g_mapDS, glyph);
        break;
    case CMAP_LATIN1:
        if (full8) break;
        // Moves a 7-bit code into the upper half: 0x41 becomes 0xC1.
        glyph = ch < 0x20 ? ' ' : static_cast<BYTE>(ch | 0x80);
        break;
    case CMAP_NATIONAL:
    case CMAP_ASCII_NATIONAL: {
        const BYTE c = ch & 0x7F;
        glyph = c;
        const bool vt = mapper == CMAP_NATIONAL;
        // An index outside the tables falls back to the plain 7-bit character.
        if (nationalIndex < 0 || nationalIndex > 11) break;
        const BYTE* positions = vt ? kVtNationalPositions : kAsciiNationalPositions;
        const int count = vt ? 12 : 11;
        for (int i = 0; i < count; ++i) {
            if (positions[i] != c) continue;
            // This one position is drawn from the second companion font instead of the national
            // table. The break leaves only the loop, and the one after it ends the case.
            if (vt && kind == FACEKIND_PRIVATE && nationalIndex == 1 && c == 0x7C) {
                glyph = 0x9F;
                SetFont(cell, FONTSEL_COMPANION2);
                break;
            }
            short v;
            if (vt) {
                v = pcFace ? g_nationalVtPc[nationalIndex][i] : g_nationalVtLatin1[nationalIndex][i];
            } else {
                const int row = kAsciiNationalRow[nationalIndex];
                // Index 8 has no ASCII row and keeps the 7-bit character; index 9 uses row 8.
                if (row < 0) break;
                v = pcFace ? g_nationalAsciiPc[row][i] : g_nationalAsciiLatin1[row][i];
            }
            // A negative entry means that the position is not replaced, so the character stays.
            if (v >= 0) glyph = static_cast<BYTE>(v);
            break;
        }
        break;
    }
    case CMAP_DEC_GRAPHICS:
        if (ch < 0x20) {
            glyph = ' ';
        } else if (kind == FACEKIND_ANSI) {
            const BYTE c = ch & 0x7F;
            // The ANSI face maps from 0x5F on, while the last branch starts at 0x60 and so leaves
            // 0x5F as it is.
            glyph = c > 0x5E ? OrSame(g_mapSGA, c) : c;
        } else if (kind == FACEKIND_PRIVATE) {
            glyph = ch & 0x7F;
            SetFont(cell, FONTSEL_COMPANION1);
        } else {
            const BYTE c = ch & 0x7F;
            glyph = c >= 0x60 ? OrSame(g_mapSGP, c) : c;
        }
        break;
    case CMAP_DEC_TECHNICAL:
        if (ch < 0x20) {
            glyph = ' ';
        } else if (kind == FACEKIND_PRIVATE) {
            glyph = ch | 0x80;
            SetFont(cell, FONTSEL_COMPANION1);
        }
        break;
    case CMAP_PC:
        if (kind == FACEKIND_PRIVATE) SetFont(cell, FONTSEL_COMPANION2);
        break;
    case CMAP_SOFT_FONT:
        glyph = ch & 0x7F;
        SetFont(cell, FONTSEL_SOFT);
        break;
    case CMAP_PC_LOW:
        glyph = ch & 0x7F;
        SetFont(cell, FONTSEL_COMPANION2);
        break;
    case CMAP_PC_HIGH:
        glyph = ch | 0x80;
        SetFont(cell, FONTSEL_COMPANION2);
        break;
    case CMAP_WYSE_LINE:
        if (ch < 0x20) {
            glyph = ' ';
        } else if (!pcFace) {
            BYTE c = ch;
            // Folds 0x40 to 0x7F onto the sixteen codes from 0x30 by the low four bits, so 0x4A
            // and 0x7A are both looked up as 0x3A.
            if (c >= 0x40 && c <= 0x7F) c = static_cast<BYTE>(0x30 + (c & 0x0F));
            glyph = OrSame(g_mapWL, c);
            SetFont(cell, FONTSEL_COMPANION2);
        } else {
            glyph = OrSame(g_mapWL, ch);
        }
        break;
    case CMAP_TVI_GRAPHICS:
        if (ch < 0x20) {
            glyph = ' ';
        } else if (!pcFace) {
            glyph = OrSame(g_mapTGa, ch);
            SetFont(cell, FONTSEL_COMPANION1);
        } else {
            glyph = OrSame(g_mapTGb, ch);
        }
        break;
    case CMAP_CONTROL_SYMBOLS:
        if (!pcFace) {
            BYTE v;
            // The font changes only on a hit. A byte without an entry must stay in the terminal
            // font, where its own code is the right glyph.
            if (Find(g_mapCSa, ch, &v)) {
                glyph = v;
                SetFont(cell, FONTSEL_COMPANION1);
            }
        } else {
            glyph = OrSame(g_mapCSb, ch);
        }
        break;
    case CMAP_CONTROL_GRAPHICS:
        if (!pcFace) {
            BYTE v;
            if (Find(g_mapCGa, ch, &v)) {
                glyph = v;
                SetFont(cell, FONTSEL_COMPANION1);
            }
        } else {
            glyph = OrSame(g_mapCGb, ch);
        }
        break;
    case CMAP_MULTINATIONAL:
        if (ch < 0x20) {
            glyph = ' ';
        } else if (!pcFace) {
            BYTE v;
            // The order of the tables decides the font: the first keeps the terminal font, the
            // second takes companion 2 and the third companion 1. A byte in none of them uses
            // companion 2, even if g_mapMNp has no entry for it either.
            if (Find(g_mapMNa, ch, &v)) {
                glyph = v;
            } else if (Find(g_mapMNb, ch, &v)) {
                glyph = v;
                SetFont(cell, FONTSEL_COMPANION2);
            } else if (Find(g_mapMNc, ch, &v)) {
                glyph = v;
                SetFont(cell, FONTSEL_COMPANION1);
            } else {
                glyph = OrSame(g_mapMNp, ch);
                SetFont(cell, FONTSEL_COMPANION2);
            }
        } else {
            glyph = OrSame(g_mapMNp, ch);
        }
        break;
    case CMAP_WYSE_ENHANCED:
        // Only 0x30 to 0x3F and 0x60 upwards have graphics here; all else, such as 0x41, shows as
        // a space.
        if ((ch >= 0x30 && ch <= 0x3F) || ch >= 0x60) {
            if (!pcFace) {
                glyph = OrSame(g_mapWEa, ch);
                SetFont(cell, FONTSEL_COMPANION1);
            } else {
                glyph = OrSame(g_mapWEb, ch);
            }
        } else {
            glyph = ' ';
        }
        break;
    case CMAP_WYSE_BOX:
        if (ch >= 0x40 && ch <= 0x6F) {
            if (!pcFace) {
                // Inside the range a code without an entry is blanked, not shown as its letter.
                glyph = OrSpace(g_mapWBa, ch);
                SetFont(cell, FONTSEL_COMPANION1);
            } else {
                glyph = OrSpace(g_mapWBb, ch);
            }
        } else {
            glyph = ' ';
        }
        break;
    case CMAP_WYSE_BLOCK:
        if (ch >= 0x40 && ch <= 0x5F) {
            if (!pcFace) {
                glyph = OrSpace(g_mapWKa, ch);
                SetFont(cell, FONTSEL_COMPANION1);
            } else {
                glyph = OrSpace(g_mapWKb, ch);
            }
        } else {
            glyph = ' ';
        }
        break;
    }
    cell->glyph = glyph;
}
