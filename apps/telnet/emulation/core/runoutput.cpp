// The run path of character output: a run of printable host bytes written
// into the cursor row in one step, with the cells, display operations and
// cursor that writing them one by one with PutChar gives.
#include <algorithm>
#include <cstring>

#include "charsets.h"
#include "emulator.h"
#include "glyphtable.h"
#include "neighbours/display.h"
#include "neighbours/keyboard.h"
#include "neighbours/settings.h"

void CGlyphTable::Validate(CCharSets* sets, int full8, int faceKind, const BYTE* hostToWin) {
    // Compared in place: this runs once per run of text.
    auto sameTable = [&] {
        if (!hostToWin) return !m_hasTranslated;
        return m_hasTranslated && std::memcmp(hostToWin, m_translated, sizeof m_translated) == 0;
    };
    bool same = sets == m_pSets && full8 == m_full8 && faceKind == m_faceKind && sameTable();
    if (same && sets) {
        same = sets->m_gl == m_gl && sets->m_gr == m_gr && std::equal(sets->m_g, sets->m_g + 4, m_g);
    }
    if (same) return;
    m_pSets = sets;
    m_full8 = full8;
    m_faceKind = faceKind;
    m_hasTranslated = hostToWin != nullptr;
    if (hostToWin)
        std::copy(hostToWin, hostToWin + 128, m_translated);
    else
        std::fill(m_translated, m_translated + 128, BYTE{0});
    if (sets) {
        m_gl = sets->m_gl;
        m_gr = sets->m_gr;
        std::copy(sets->m_g, sets->m_g + 4, m_g);
    }
    std::fill(m_filled, m_filled + 128, BYTE{0});
}

void CGlyphTable::Fill(BYTE b) {
    // The byte as the printable path passes it on, mapped twice: from a cell
    // with every attribute bit clear and from one with every bit set. What
    // differs is kept from the rendition; what agrees is set by the mapping.
    const BYTE c = m_translated[b] ? m_translated[b] : b;
    CScreenCell lo;
    lo.host = c;
    CScreenCell hi = lo;
    hi.attr = 0xFFFF;
    hi.ext = 0xFFFF;
    if (m_pSets) {
        m_pSets->MapChar(&lo);
        m_pSets->MapChar(&hi);
    }
    ENTRY& e = m_entries[b];
    e.attrKeep = static_cast<WORD>(~lo.attr & hi.attr);
    e.attrSet = static_cast<WORD>(lo.attr & hi.attr);
    e.extKeep = static_cast<WORD>(~lo.ext & hi.ext);
    e.extSet = static_cast<WORD>(lo.ext & hi.ext);
    e.glyph = lo.glyph;
    e.host = lo.host;
    e.usable = lo.glyph == hi.glyph && lo.host == hi.host && !(lo.attr & ~hi.attr) && !(lo.ext & ~hi.ext);
    m_filled[b] = 1;
}

int CEmulator::PutRun(const BYTE* text, int count) {
    if (count <= 0 || !m_pPage || !m_pAttrCell) return 0;
    if ((Modes(0) & (MODE_IRM | MODE_DBCS_HOST)) || (Modes(1) & LMODE_PENDING_WRAP)) return 0;
    CScreenPage* page = m_pPage;
    const int r = page->m_cursor.row;
    const int k = page->m_cursor.column;
    if (r < 0 || r >= page->m_rows || k < 0) return 0;
    // A cursor on a row outside the shown rows scrolls the view with every
    // move; that stays with the per-character path.
    if (m_shownRows < page->m_rows && (r < m_firstShownRow || r > m_lastShownRow)) return 0;
    CScreenRow* row = Ring()->RowAt(r);
    const int width = row->m_width;
    const CScrollRegion* region = Region();
    const int limit = region->Contains(r, k) ? std::min(region->right, width) : width;
    // The byte that reaches the last column sets the pending wrap: it and
    // everything after it go byte by byte.
    int n = std::min({count, limit - 1 - k, m_columns - 1 - k});
    if (n <= 0) return 0;
    row->AllocCells();
    n = std::min(n, row->m_allocated - k);
    if (n <= 0) return 0;

    if (!m_glyphsValid) {
        m_pGlyphs->Validate(m_pCharSets, EMU_GetIntSetting(EMUSET_FULL_8BIT), TNFONT_GetFaceKind(),
                            KEYBOARD_GetHostToWinTable());
        m_glyphsValid = true;
    }
    *m_pAttrCell = CScreenCell();
    ApplyRendition(r, k);
    const CScreenCell base = *m_pAttrCell;
    CScreenCell* cells = row->m_pCells + k;
    WORD attrs = 0;
    WORD exts = 0;
    int i = 0;
    for (; i < n; ++i) {
        const CGlyphTable::ENTRY& e = m_pGlyphs->Get(static_cast<BYTE>(text[i] & 0x7F));
        if (!e.usable) break;
        CScreenCell& cell = cells[i];
        cell.attr = static_cast<WORD>((base.attr & e.attrKeep) | e.attrSet);
        cell.ext = static_cast<WORD>((base.ext & e.extKeep) | e.extSet);
        cell.glyph = e.glyph;
        cell.host = e.host;
        attrs |= cell.attr;
        exts |= cell.ext;
    }
    n = i;
    if (n == 0) return 0;
    *m_pAttrCell = cells[n - 1];
    row->m_used = std::max(row->m_used, k + n);
    if (attrs & ATTR_BLINK) {
        row->m_flags |= ROW_BLINK;
        if (!Ring()->m_blinkNote) {
            Ring()->m_blinkNote = 1;
            PostDisplayOp(DOP_BLINK_ON);
        }
    }
    if (exts & EXT_FIELD) Ring()->m_fieldNote = 1;
    page->m_erased = 0;
    NoteRowWritten(r);
    AddDirty(k + n - 1, r, k);
    // What SetCursorPos does here: the row is shown, the new column lies
    // inside the row and the screen, no wrap is pending and no double-byte
    // half is split (the checks above), so only the position and the note
    // to the view remain. Only the emulators whose cursor moves are the
    // root's own take runs.
    page->m_cursor = {r, k + n};
    NotifyView();
    return n;
}

int CEmulator::ParseHostData(const BYTE* data, int count, int isData) {
    int result = 0;
    for (int i = 0; i < count; ++i) result |= ParseHostChar(data[i], isData);
    return result;
}
