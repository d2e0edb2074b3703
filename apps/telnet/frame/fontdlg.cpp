/*
 * Classifies a face name for the font dialog and picks the largest listed cell that lets a given
 * number of columns and rows fit a window. Both work on the shared constants and tables and keep
 * no state of their own.
 */
#include "fontdlg.h"

#include "core/emulator.h"
#include "view/tnfont.h"

#include <platform/gdi.h>

#include <strings.h>

#include <span>

WORD FONTDLG_GetFaceType(HINSTANCE, const char* face) {
    if (!face) return 0;
    struct Named {
        const char* face;
        WORD type;
    };
    static constexpr Named kPrivate[] = {{TNFONT_FACE_ZARN, FONTDLG_FACE_ZARN},
                                         {TNFONT_FACE_ZARN_SPECIAL, FONTDLG_FACE_ZARN_SPECIAL},
                                         {TNFONT_FACE_ZARN_PC, FONTDLG_FACE_ZARN_PC}};
    // Private names are matched first, ignoring case, so they need not pass the TrueType test
    // below.
    for (const Named& n : kPrivate)
        if (strcasecmp(face, n.face) == 0) return n.type;
    if (!TNFONT_IsTrueTypeFace(face)) return 0;
    if (strcasecmp(face, TNFONT_FACE_TV_SPECIAL) == 0) return FONTDLG_FACE_TV_SPECIAL;
    if (strcasecmp(face, TNFONT_FACE_TV_PC) == 0) return FONTDLG_FACE_TV_PC;
    // A face with both character sets counts as ANSI.
    if (TNFONT_HasAnsiCharset(face)) return FONTDLG_FACE_TRUETYPE_ANSI;
    if (TNFONT_HasDbcsCharset(face)) return FONTDLG_FACE_TRUETYPE_DBCS;
    return 0;
}

void FONTDLG_FitFontSize(TNFONT* font, int width, int height, int columns, int rows, int, int kind) {
    std::span<const FONTDLGCELL> table = g_fontDlgCells;
    if (kind == FONTDLG_TABLE_GRAPHICS) table = g_fontDlgGraphicsCells;
    if (kind == FONTDLG_TABLE_TEKTRONIX) table = g_fontDlgTekCells;
    if (width == 0 || height == 0) {
        font->cellWidth = 4;
        font->cellHeight = 8;
        return;
    }
    const int emulatorColumns = g_pCurrentEmulator ? g_pCurrentEmulator->m_columns : 80;
    FONTDLGCELL chosen = table.front();
    // A window no wider than 4 pixels a column, 320 for 80 columns, takes the table's first cell.
    if (emulatorColumns * 4 < width) {
        // The sizes are 16-bit in the dialog's arithmetic.
        const auto c16 = static_cast<WORD>(columns), r16 = static_cast<WORD>(rows);
        // Scans from the widest cell down: 80x25 in 640x400 gives 8x16 from the plain table.
        for (size_t i = table.size(); i-- > 0;) {
            if (static_cast<WORD>(c16 * table[i].width) <= width && static_cast<WORD>(r16 * table[i].height) <= height) {
                chosen = table[i];
                break;
            }
        }
    }
    font->cellWidth = chosen.width;
    font->cellHeight = chosen.height;
}
