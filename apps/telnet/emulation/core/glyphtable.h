// What the character sets make of each 7-bit host byte in the current
// character-set state, kept so that a run of printable text maps each byte
// once per state instead of once per cell.
#pragma once

#include "screencell.h"

class CCharSets;

class CGlyphTable {
public:
    // How one byte's cell differs from the rendition cell it starts from:
    // the bits of attr and ext that the mapping keeps and those it sets,
    // the glyph and the host byte stored.
    struct ENTRY {
        WORD attrKeep;
        WORD attrSet;
        WORD extKeep;
        WORD extSet;
        BYTE glyph;
        BYTE host;
        BYTE usable;  // 0: the mapping is not a plain keep/set of bits
    };

    // Empties the table when the character-set state, the settings the
    // mapping reads or the host-to-window table differ from those the table
    // was built for.
    void Validate(CCharSets* sets, int full8, int faceKind, const BYTE* hostToWin);

    // The entry of a 7-bit byte, mapped on first use.
    const ENTRY& Get(BYTE b) {
        if (!m_filled[b]) Fill(b);
        return m_entries[b];
    }

private:
    void Fill(BYTE b);

    CCharSets* m_pSets = nullptr;
    int m_gl = -1;
    int m_gr = -1;
    BYTE m_g[4] = {0, 0, 0, 0};
    int m_full8 = -1;
    int m_faceKind = -1;
    bool m_hasTranslated = false;  // a host-to-window table was given
    BYTE m_translated[128] = {};
    BYTE m_filled[128] = {};
    ENTRY m_entries[128] = {};
};
