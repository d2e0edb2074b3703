/*
 * Draws, scrolls and hit-tests the text of a terminal view as two stacked bands: history rows
 * above, the emulator's page below. Both panes' SetScrollOrigin split the view by the same
 * arithmetic and set the origin, pane rectangle and visible cells that the conversions clip
 * against, so it has to run before painting or hit-testing. Paint turns the asked area into cells,
 * erases it, cuts each row into runs of one attribute for DrawRun, and flips the selected cells
 * last. The scroll methods shift pixels, then call the virtual EraseRect and Paint for the strip
 * uncovered. Cell size, palette, blink phase, history and selection are shared through
 * g_pSplitWnd.
 */
#include "panes.h"

#include "core/emulator.h"
#include "core/neighbours/settings.h"
#include "core/screenpage.h"
#include "dbcs.h"
#include "psmgr.h"
#include "selection.h"
#include "softfont.h"
#include "splitwnd.h"
#include "tncolors.h"
#include "tnfont.h"

#include <algorithm>
#include <vector>

namespace {

// The fallback of 1 without a window keeps the pixel-to-cell divisions from dividing by zero.
int CW() { return g_pSplitWnd ? g_pSplitWnd->m_cellWidth : 1; }
// One cell's width per character, for drawing a run on the grid.
std::vector<INT> CellAdvances(int count) { return std::vector<INT>(static_cast<size_t>(count), CW()); }
int CH() { return g_pSplitWnd ? g_pSplitWnd->m_cellHeight : 1; }

// False means no overlap, and out is then an empty rectangle, since IntersectRect clears it.
bool Intersect(RECT* out, const RECT& a, const RECT& b) { return IntersectRect(out, &a, &b) != FALSE; }

// Holds the window's palette in a DC for one scope and puts the former one back at the end.
// Without a palette old stays null and nothing is restored. Nested scopes on one DC, as when Paint
// calls EraseRect, unwind in reverse order.
struct PaletteScope {
    HDC dc;
    HPALETTE old = nullptr;
    explicit PaletteScope(HDC d) : dc(d) {
        if (g_pSplitWnd && g_pSplitWnd->m_hPalette) old = SelectPalette(dc, g_pSplitWnd->m_hPalette, FALSE);
    }
    ~PaletteScope() {
        if (old) SelectPalette(dc, old, FALSE);
    }
};

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    // Empty or inverted rectangles are dropped here, so callers may pass the result of a failed
    // intersection.
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A bottom within one cell of the view's bottom reaches it.
void ExtendToViewBottom(RECT& r, const CViewGeometry* g) {
    if (r.bottom < g->pixelHeight && g->pixelHeight - r.bottom < CH()) r.bottom = g->pixelHeight;
}

// Kinds as DrawSizedLineText draws them: 1 is double width, 2 and 3 are the bottom and top half of
// a double-size row, 4 and 5 the top and bottom half of a row stretched in height only.
int LineKind(BYTE flags) { return (flags & ROW_SIZE_MASK) >> ROW_SIZE_SHIFT; }
// Kinds 4 and 5 keep one grid column per character, so only 1 to 3 need their columns halved or
// doubled.
bool DoubleWidth(int kind) { return kind >= 1 && kind <= 3; }

// The band's selected cells: the plain rectangle for block selections, else
// the one that cuts no double-byte character.
RECT SelectionRect(BYTE shown, int band) {
    // The empty rectangle means nothing is selected for this band; InvertSelection returns at once
    // on it.
    if (!g_pSplitWnd || !g_pSplitWnd->m_pSelection || shown == SELPANE_NONE) return RECT{0, 0, 0, 0};
    CSelection* s = g_pSplitWnd->m_pSelection;
    const bool block = EMU_GetIntSetting(24) == 1;
    if (band == SELBAND_HISTORY) return block ? s->GetHistoryRect(1) : s->GetHistoryRectDbcs(1);
    return block ? s->GetScreenRect(1) : s->GetScreenRectDbcs(1);
}

}  // namespace

// ---- CPane ---------------------------------------------------------------------------

void CPane::SetPaneRect(const RECT& rect) {
    // The rectangle and m_visibleCells must both be set before ConvertVisible, which clips and
    // offsets by them.
    m_paneRect = rect;
    m_rows = m_pGeometry->visibleRows;
    m_columns = m_pGeometry->visibleColumns;
    m_visibleCells = RECT{m_origin.x, m_origin.y, m_origin.x + m_columns, m_origin.y + m_rows};
    ConvertVisible();
}

// Moves the cells shown without changing the pane's rectangle or its row and column counts.
void CPane::MoveOrigin(int column, int row) {
    m_origin = POINT{column, row};
    m_visibleCells = RECT{column, row, column + m_columns, row + m_rows};
    ConvertVisible();
}

// Goes through the pane's own CellRectToPixels. A failed conversion leaves an empty rectangle,
// which ScrollLines tests for before using its bottom.
void CPane::ConvertVisible() {
    RECT px{};
    if (!CellRectToPixels(&px, &m_visibleCells)) px = RECT{0, 0, 0, 0};
    m_visiblePixels = px;
}

// The order of the steps matters. Hidden text gets equal colours first, so the later swaps cannot
// reveal it. The swaps for reverse screen and blink cancel each other: in blink phase 0 a blinking
// cell on a DECSCNM screen shows its unswapped colours.
void CPane::SetAttrColors(HDC dc, WORD attr) {
    COLORREF fg = 0, bg = 0;
    // Here the low four bits choose the text colour and the next four the background: 0x21 gives
    // text 1 on background 2.
    if (attr & ATTR_COLOR)
        TNCOLORS_GetAltAttrColors(attr & 0xF, &fg, nullptr), TNCOLORS_GetAltAttrColors((attr >> 4) & 0xF, nullptr, &bg);
    else
        TNCOLORS_GetAttrColors(attr & 0xFF, &fg, &bg);
    if (attr & ATTR_INVISIBLE) fg = bg;
    if (attr & ATTR_BLANKED) {
        TNCOLORS_GetAttrColors(0, nullptr, &bg);
        fg = bg;
    }
    CEmulator* e = m_pView->Emulator();
    if (e && e->m_pModes && (e->Modes(0) & MODE_DECSCNM)) std::swap(fg, bg);
    if ((attr & ATTR_BLINK) && g_pSplitWnd && g_pSplitWnd->m_blinkPhase == 0) std::swap(fg, bg);
    SetBkColor(dc, bg);
    SetTextColor(dc, fg);
}

// Sets the colours as well as the font. It returns the font that was selected before, which the
// caller must select back, or null when no font was available and the DC's font is unchanged.
HGDIOBJ CPane::SelectAttrFont(HDC dc, WORD attr) {
    SetAttrColors(dc, attr);
    const int face = (attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT;
    const bool underline = (attr & ATTR_UNDERLINE) != 0;
    HFONT plain = g_tnFont.mainPlain, under = g_tnFont.mainUnderlined;
    // A special or PC face that is not loaded falls back to the main face, so the text still
    // appears.
    if (face == 1 && g_tnFont.specialPlain) plain = g_tnFont.specialPlain, under = g_tnFont.specialUnderlined;
    if (face == 2 && g_tnFont.pcPlain) plain = g_tnFont.pcPlain, under = g_tnFont.pcUnderlined;
    // With no underlined variant the plain font of the same face is used, and the underline is
    // lost rather than the text.
    HFONT font = underline && under ? under : plain;
    if (!font) return nullptr;
    return SelectObject(dc, font);
}

// The strip holds the glyphs side by side in slices of equal width. With a strip 80 pixels wide
// for 10 glyphs a slice is 8 wide, so glyph 3 is copied from x = 24 and stretched to one cell.
// Without a font, strip or glyph DC it returns before selecting anything, so those paths have
// nothing to restore.
void CPane::DrawSoftGlyphs(HDC dc, int x, int y, const char* text, int count, WORD attr) {
    CSplitWnd* w = g_pSplitWnd;
    CEmulator* e = m_pView->Emulator();
    auto* font = e ? dynamic_cast<CTnSoftFont*>(e->m_pSoftFont) : nullptr;
    if (!w || !font || !w->m_stripPresent || !w->m_hStrip || w->m_stripCount <= 0) return;
    // The value 8 is what the history pane's Paint puts in the low byte of uncoloured runs, so
    // such runs use the history DC.
    HDC glyphs = (attr & 0xFF) == 8 ? w->m_hHistoryGlyphDC : w->m_hScreenGlyphDC;
    if (!glyphs) return;
    const int slice = w->m_stripWidth / w->m_stripCount;
    if (slice <= 0) return;
    HGDIOBJ oldFont = SelectAttrFont(dc, attr);
    SetBkMode(dc, OPAQUE);
    HGDIOBJ oldStrip = SelectObject(glyphs, w->m_hStrip);
    // A monochrome glyph's 0 bits (its ink) take the text colour.
    SetStretchBltMode(dc, COLORONCOLOR);
    for (int i = 0; i < count; ++i) {
        const int cx = x + i * CW();
        const int index = font->GetGlyphIndex(static_cast<BYTE>(text[i]));
        // A byte without a glyph in the strip shows as a question mark in its own cell, so the
        // characters after it keep their columns.
        if (index < 0 || index >= w->m_stripCount) {
            const INT advance = CW();
            ExtTextOutA(dc, cx, y, 0, nullptr, "?", 1, &advance);
            continue;
        }
        StretchBlt(dc, cx, y, CW(), CH(), glyphs, index * slice, 0, slice, w->m_stripHeight, SRCCOPY);
    }
    // A bitmap can be selected into one DC at a time, so the strip has to leave this DC before the
    // other glyph DC can use it.
    SelectObject(glyphs, oldStrip);
    if (oldFont) SelectObject(dc, oldFont);
}

// Sends a run down one of three paths: soft glyphs, stretched rows, or plain text. For
// double-width kinds x must be half the real position, because DrawSizedLineText doubles it.
void CPane::DrawRun(HDC dc, int x, int y, const char* text, int count, int kind, WORD attr) {
    // Soft-font glyphs come from the emulator's downloaded set; without one
    // loaded such a run draws nothing.
    if (((attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT) == 3 && kind == LINESIZE_SINGLE) {
        DrawSoftGlyphs(dc, x, y, text, count, attr);
        return;
    }
    if (kind != LINESIZE_SINGLE) {
        DrawSizedLineText(dc, x, y, text, count, kind, attr);
        return;
    }
    // Unwritten cells hold 0, which fonts may draw as a box, so they become blanks in a copy and
    // the caller's buffer stays as it was.
    std::vector<char> run(text, text + count);
    for (char& c : run)
        if (c == 0) c = ' ';
    HGDIOBJ old = SelectAttrFont(dc, attr);
    SetBkMode(dc, OPAQUE);
    // Every character at its own cell, whatever the face's advances: a
    // proportional or wider face chosen by the user must not move the text
    // off the grid the cursor and the selection work in.
    const std::vector<INT> advances = CellAdvances(count);
    ExtTextOutA(dc, x, y, 0, nullptr, run.data(), static_cast<UINT>(count), advances.data());
    if (old) SelectObject(dc, old);
}

// Draws the run at single size into a memory bitmap, then stretches all or half of its height to a
// full cell height on the target. The two halves of a double-height line are thus two rows holding
// the same text, each showing its own half.
void CPane::DrawSizedLineText(HDC dc, int x, int y, const char* text, int count, int kind, WORD attr) {
    const int w = count * CW(), h = CH();
    if (w <= 0 || h <= 0) return;
    HDC mem = CreateCompatibleDC(dc);
    // Made from dc and not from mem, because a new memory DC holds a monochrome bitmap and would
    // give a bitmap without colour.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HPALETTE oldPalette = nullptr;
    if (g_pSplitWnd && g_pSplitWnd->m_hPalette) oldPalette = SelectPalette(mem, g_pSplitWnd->m_hPalette, FALSE);
    HGDIOBJ oldFont = SelectAttrFont(mem, attr);
    std::vector<char> run(text, text + count);
    for (char& c : run)
        if (c == 0) c = ' ';
    RECT all{0, 0, w, h};
    // Drawn at the row's own origin, so the stretched row is exactly the
    // single-size row scaled.
    const std::vector<INT> advances = CellAdvances(count);
    if (((attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT) == 3) {
        // Soft-font glyphs are sized with the row like any text.
        ExtTextOutA(mem, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        DrawSoftGlyphs(mem, 0, 0, text, count, attr);
    } else {
        ExtTextOutA(mem, 0, 0, ETO_OPAQUE, &all, run.data(), static_cast<UINT>(count), advances.data());
    }
    struct Stretch {
        int dx, dw, sy, sh;
    };
    // With 8 by 16 cells, five characters at x = 40 make a bitmap 40 by 16. Kind 2 takes its lower
    // 8 lines and draws them at x = 80, 80 wide and 16 high. An unlisted kind is copied unscaled.
    Stretch s{x, w, 0, h};
    switch (kind) {
    case 1: s = {2 * x, 2 * w, 0, h}; break;
    case 2: s = {2 * x, 2 * w, h / 2, h / 2}; break;
    case 3: s = {2 * x, 2 * w, 0, h / 2}; break;
    case 4: s = {x, w, 0, h / 2}; break;
    case 5: s = {x, w, h / 2, h / 2}; break;
    default: break;
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, s.dx, y, s.dw, h, mem, 0, s.sy, w, s.sh, SRCCOPY);
    if (oldFont) SelectObject(mem, oldFont);
    if (oldPalette) SelectPalette(mem, oldPalette, FALSE);
    // The bitmap must be out of the DC before DeleteObject, which fails on a selected bitmap.
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

// Flips pixels already on the screen, so it must follow a fresh drawing of the row: a second pass
// over the same pixels would remove the highlight. The length is the row's used columns, which
// keeps the blank tail unmarked.
void CPane::InvertSelection(HDC dc, int row, int length, int doubled, int x0, int y) {
    const RECT& s = m_selection;
    if (s.right <= s.left || s.bottom <= s.top || row < s.top || row >= s.bottom) return;
    int from = s.left, to = s.right;
    const bool block = EMU_GetIntSetting(24) == 1;
    // A flowing selection over several rows takes the first from its left column, the last up to
    // its right column and those between whole. With columns 10 to 20 over rows 2 to 4 and 30 used
    // columns, row 2 flips 10 to 30, row 3 flips 0 to 30 and row 4 flips 0 to 20.
    if (!block && s.bottom - s.top >= 2) {
        from = row == s.top ? s.left : 0;
        to = row == s.bottom - 1 ? s.right : HISTORY_COLUMNS;
    }
    to = std::min(to, length);
    if (to <= from) return;
    // On a double-width row a character covers two grid cells, so both ends are scaled by two.
    const int m = doubled ? 2 : 1;
    RECT r{x0 + from * m * CW(), y, x0 + to * m * CW(), y + CH()};
    InvertRect(dc, &r);
}

// Moves the pixels inside rect, clipped to it, and lets ScrollDC report the area left uncovered.
// With repaint FALSE that area keeps its old pixels and is the caller's to redraw. FALSE comes
// back only for a null rect.
BOOL CPane::ScrollRect(HDC dc, int dx, int dy, const RECT* rect, BOOL repaint) {
    if (!rect) return FALSE;
    RECT uncovered{};
    PaletteScope palette(dc);
    ScrollDC(dc, dx, dy, rect, rect, nullptr, &uncovered);
    if (repaint && uncovered.right > uncovered.left && uncovered.bottom > uncovered.top) {
        EraseRect(dc, FALSE, &uncovered);
        Paint(dc, &uncovered, FALSE, TRUE, FALSE, nullptr, TRUE, FALSE, nullptr);
    }
    return TRUE;
}

// Negative lines move the text up and uncover the bottom; positive lines move it down and uncover
// the top. The origin is not changed here, so the repaint shows whatever rows the pane's current
// state maps to the strip.
void CPane::ScrollLines(HDC dc, int lines) {
    if (m_paneRect.right <= m_paneRect.left || m_paneRect.bottom <= m_paneRect.top || lines == 0) return;
    PaletteScope palette(dc);
    const int dy = lines * CH();
    ScrollDC(dc, 0, dy, &m_paneRect, &m_paneRect, nullptr, nullptr);
    RECT uncovered = m_paneRect;
    if (dy < 0) {
        // The rows that came in are the last rows of the text the pane shows,
        // which ends above the pane's bottom edge when the window is taller
        // than the screen; everything from there down is painted again.
        LONG bottom = m_paneRect.bottom;
        if (m_visiblePixels.bottom > m_visiblePixels.top) bottom = std::min(bottom, m_visiblePixels.bottom);
        // Two rows more than were scrolled are repainted. With 16-pixel cells, one line up and
        // text ending at 384, the strip starts at 384 - 16 - 32 = 336. The maximum keeps it inside
        // the pane on long scrolls.
        uncovered.top = std::max<LONG>(m_paneRect.top, bottom + dy - 2 * CH());
    } else {
        uncovered.bottom = std::min<LONG>(m_paneRect.bottom, m_paneRect.top + dy);
    }
    uncovered.left = 0;
    uncovered.right = m_pGeometry->pixelWidth;
    EraseRect(dc, FALSE, &uncovered);
    Paint(dc, &uncovered, FALSE, TRUE, FALSE, nullptr, TRUE, FALSE, nullptr);
}

namespace {
// The double-byte half of a cell: 2 first half, 1 second half, 0 neither.
int DbcsHalf(const CScreenRow* row, int column) {
    // A column with no cell counts as neither half, so callers may ask about a neighbour without
    // checking it first.
    const CScreenCell* cell = row->CellAt(column);
    return cell ? (cell->ext & EXT_DBCS_MASK) >> EXT_DBCS_SHIFT : 0;
}
}  // namespace

// ---- CHistoryPane --------------------------------------------------------------------

BOOL CHistoryPane::CursorToPixel(POINT* out, POINT cell) {
    // This band starts at the top left of the view, so no pane offset is added. The point is
    // written even when the result is FALSE, and a cell beyond the right or bottom edge still
    // gives TRUE.
    out->x = (cell.x - m_origin.x) * CW();
    out->y = (cell.y - m_origin.y) * CH();
    return out->x >= 0 && out->y >= 0;
}

BOOL CHistoryPane::CellRectToPixels(RECT* out, const RECT* cells) {
    RECT c{};
    // The cells are clipped to the visible ones first; with no overlap out is left untouched.
    if (!Intersect(&c, *cells, m_visibleCells)) return FALSE;
    *out = RECT{(c.left - m_origin.x) * CW(), (c.top - m_origin.y) * CH(), (c.right - m_origin.x) * CW(),
                (c.bottom - m_origin.y) * CH()};
    return TRUE;
}

BOOL CHistoryPane::PixelToCell(POINT* out, POINT p) {
    if (!PtInRect(&m_paneRect, p)) return FALSE;
    out->x = (p.x - m_paneRect.left) / CW() + m_origin.x;
    out->y = (p.y - m_paneRect.top) / CH() + m_origin.y;
    return TRUE;
}

BOOL CHistoryPane::PixelRectToCells(RECT* out, const RECT* pixels) {
    RECT p{};
    if (!Intersect(&p, *pixels, m_paneRect)) return FALSE;
    // Left and top round down, right and bottom round up, so a partly covered cell counts whole:
    // with 8-pixel cells, pixels 4 to 17 become cells 0 to 3, the end excluded.
    RECT c{(p.left - m_paneRect.left) / CW() + m_origin.x, (p.top - m_paneRect.top) / CH() + m_origin.y,
           (p.right - m_paneRect.left + CW() - 1) / CW() + m_origin.x,
           (p.bottom - m_paneRect.top + CH() - 1) / CH() + m_origin.y};
    return Intersect(out, c, m_visibleCells);
}

void CHistoryPane::SetScrollOrigin(int column, int row) {
    const int shown = m_pView->Role() == PSROLE_SCREEN ? 0 : m_pView->HistoryLinesSeen();
    // d is the number of history rows from the top row shown to the end of the history. With 100
    // history rows, row 90 and 24 visible rows, d is 10: this pane takes the top 10 rows and the
    // screen pane the 14 below. At 0 or less the history is out of view and the pane becomes
    // empty.
    const int d = shown - row;
    const CViewGeometry* g = m_pGeometry;
    m_columns = g->visibleColumns;
    if (d <= 0) {
        m_origin = POINT{column, 0};
        m_paneRect = RECT{0, 0, 0, 0};
        m_rows = 0;
    } else {
        m_origin = POINT{column, row};
        m_rows = std::min(d, g->visibleRows);
        // A view filled by history takes the full pixel height, including any part of a row left
        // over at the bottom.
        m_paneRect = RECT{0, 0, g->pixelWidth, d < g->visibleRows ? d * CH() : g->pixelHeight};
    }
    m_visibleCells = RECT{m_origin.x, m_origin.y, m_origin.x + m_columns, m_origin.y + m_rows};
    ConvertVisible();
    if (g_pSplitWnd && g_pSplitWnd->m_pHistory && m_rows > 0)
        g_pSplitWnd->m_pHistory->HasBlinkInRange(m_origin.y, m_origin.y + m_rows - 1);
}

// The page's own rows do not count, since this pane scrolls over the history alone.
int CHistoryPane::GetScrollRange(int, int historyLines, int visibleRows) { return historyLines - visibleRows; }

void CHistoryPane::EraseRect(HDC dc, BOOL, const RECT* rect) {
    const CViewGeometry* g = m_pGeometry;
    RECT r{};
    // In a PSROLE_SINGLE view the rectangle is widened to the full width, and a null rect means
    // this band alone, so the screen rows below survive. In other roles a null rect clears the
    // whole view.
    if (rect) {
        if (rect->right <= rect->left || rect->bottom <= rect->top) return;
        r = *rect;
        if (m_pView->Role() == PSROLE_SINGLE) r.left = 0, r.right = g->pixelWidth;
    } else if (m_pView->Role() == PSROLE_SINGLE) {
        if (m_paneRect.right <= m_paneRect.left || m_paneRect.bottom <= m_paneRect.top) return;
        r = m_paneRect;
    } else {
        r = RECT{0, 0, g->pixelWidth, g->pixelHeight};
    }
    ExtendToViewBottom(r, g);
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetHistoryColors(&fg, &bg);
    PaletteScope palette(dc);
    Fill(dc, r, bg);
}

void CHistoryPane::Paint(HDC dc, const RECT* pixels, BOOL, BOOL, BOOL blinkOnly, const RECT* cells, BOOL selection,
                         BOOL, CScreenPage*) {
    // History text is not redrawn for the blink timer.
    if (blinkOnly) return;
    CHistoryBuffer* history = g_pSplitWnd ? g_pSplitWnd->m_pHistory : nullptr;
    if (!history || (!pixels && !cells)) return;
    RECT cr{};
    // When both are given, cells choose the text to draw and pixels the area to erase.
    if (cells)
        cr = *cells;
    else if (!PixelRectToCells(&cr, pixels))
        return;
    RECT pr{};
    if (pixels)
        Intersect(&pr, *pixels, m_paneRect);
    else
        CellRectToPixels(&pr, &cr);
    EraseRect(dc, FALSE, &pr);
    m_selection = SelectionRect(selection ? m_band : SELPANE_NONE, SELBAND_HISTORY);
    PaletteScope palette(dc);
    const int shown = m_pView->HistoryLinesSeen();
    // Room for two runs one after the other, because a lead byte at the start of a run pulls in
    // the run after it.
    std::vector<char> buf(2 * HISTORY_COLUMNS + 2);
    const bool dbcs = DBCS_IsLanguageSystem();
    // Rows past the history lines the view has seen are left out even if the buffer holds more.
    for (int row = std::max<LONG>(cr.top, 0); row < cr.bottom && row < shown; ++row) {
        if (!history->ReadRecord(row, &m_line)) break;
        const int kind = LineKind(m_line.flags);
        const bool dbl = DoubleWidth(kind);
        int col = std::max<LONG>(cr.left, 0);
        int right = cr.right;
        // Grid columns become character columns, with the end rounded up so a half-covered
        // character is drawn: columns 5 to 11 become characters 2 to 6, the end excluded.
        if (dbl) col /= 2, right = (right + 1) / 2;
        while (col < m_line.used && col < right) {
            WORD attr = 0;
            int n = m_line.GetAttrRun(buf.data(), &attr, col, right - col);
            // An empty run would never advance col, so it ends the row.
            if (n <= 0) break;
            // A run starting with a lead byte takes the run of its second
            // half along, so the character is drawn whole.
            if (dbcs && IsDBCSLeadByte(static_cast<BYTE>(buf[0])) && col + n < m_line.used) {
                WORD next = 0;
                n += m_line.GetAttrRun(buf.data() + n, &next, col + n, HISTORY_COLUMNS - (col + n));
                attr = static_cast<WORD>(attr & ~ATTR_FONT_MASK);
            }
            if (!(attr & ATTR_COLOR)) attr |= 0x8;  // history colours
            POINT pt{};
            CursorToPixel(&pt, POINT{dbl ? col * 2 : col, row});
            // Without selection the text is placed relative to the first asked cell, so that cell
            // lands at 0,0 of the target DC.
            if (!selection) pt = POINT{(col - cr.left) * CW(), (row - cr.top) * CH()};
            // Halved because DrawSizedLineText doubles x: with 8-pixel cells and the origin at 0,
            // character 5 belongs at 80, is passed as 40 and is drawn at 80.
            if (dbl) pt.x /= 2;
            if (kind <= 5) DrawRun(dc, pt.x, pt.y, buf.data(), n, kind, attr);
            col += n;
        }
        POINT origin{};
        CursorToPixel(&origin, POINT{m_origin.x, row});
        InvertSelection(dc, row, m_line.used, dbl, 0, origin.y);
    }
}

// ---- CScreenPane ---------------------------------------------------------------------

BOOL CScreenPane::CursorToPixel(POINT* out, POINT cell) {
    // Without an emulator page no position exists and out is untouched. Past these checks out is
    // written even when the result is FALSE, which Paint relies on for runs that begin outside the
    // pane.
    if (!m_pView->Emulator() || !m_pView->Emulator()->Page()) return FALSE;
    if (m_paneRect.right <= m_paneRect.left || m_paneRect.bottom <= m_paneRect.top) return FALSE;
    out->x = (cell.x - m_origin.x) * CW() + m_paneRect.left;
    out->y = (cell.y - m_origin.y) * CH() + m_paneRect.top;
    return PtInRect(&m_paneRect, *out) && PtInRect(&m_visibleCells, cell);
}

BOOL CScreenPane::CellRectToPixels(RECT* out, const RECT* cells) {
    if (!m_pView->Emulator() || !m_pView->Emulator()->Page()) return FALSE;
    RECT c{};
    // Unlike in the history pane, the pane's top left is added afterwards, because this band may
    // start below history rows.
    if (!Intersect(&c, *cells, m_visibleCells)) return FALSE;
    *out = RECT{(c.left - m_origin.x) * CW() + m_paneRect.left, (c.top - m_origin.y) * CH() + m_paneRect.top,
                (c.right - m_origin.x) * CW() + m_paneRect.left, (c.bottom - m_origin.y) * CH() + m_paneRect.top};
    return TRUE;
}

BOOL CScreenPane::PixelToCell(POINT* out, POINT p) {
    if (!m_pView->Emulator() || !m_pView->Emulator()->Page() || !PtInRect(&m_paneRect, p)) return FALSE;
    out->x = (p.x - m_paneRect.left) / CW() + m_origin.x;
    out->y = (p.y - m_paneRect.top) / CH() + m_origin.y;
    return TRUE;
}

BOOL CScreenPane::PixelRectToCells(RECT* out, const RECT* pixels) {
    if (!m_pView->Emulator() || !m_pView->Emulator()->Page()) return FALSE;
    RECT p{};
    if (!Intersect(&p, *pixels, m_paneRect)) return FALSE;
    RECT c{(p.left - m_paneRect.left) / CW() + m_origin.x, (p.top - m_paneRect.top) / CH() + m_origin.y,
           (p.right - m_paneRect.left + CW() - 1) / CW() + m_origin.x,
           (p.bottom - m_paneRect.top + CH() - 1) / CH() + m_origin.y};
    return Intersect(out, c, m_visibleCells);
}

void CScreenPane::SetScrollOrigin(int column, int row) {
    const CViewGeometry* g = m_pGeometry;
    const int role = m_pView->Role();
    const int shown = (role == PSROLE_SCREEN || role >= PSROLE_BOTTOM_STATUS) ? 0 : m_pView->HistoryLinesSeen();
    // The same split as in the history pane, seen from below. With 100 history rows and 24
    // visible, row 103 gives d = -3: the page fills the view from its row 3. Row 90 gives d = 10:
    // page row 0 sits 10 rows down and 14 rows remain. From d = 24 on the page is out of view.
    const int d = shown - row;
    m_columns = g->visibleColumns;
    if (d < 1) {
        m_origin = POINT{column, -d};
        m_paneRect = RECT{0, 0, g->pixelWidth, g->pixelHeight};
        m_rows = g->visibleRows;
    } else if (d < g->visibleRows) {
        m_origin = POINT{column, 0};
        m_rows = g->visibleRows - d;
        const CPSMgr* active = g_pSplitWnd && g_pSplitWnd->m_pActiveView ? g_pSplitWnd->m_pActiveView : m_pView;
        m_paneRect = RECT{0, d * CH(), g->pixelWidth, active->ViewRect().bottom};
    } else {
        m_origin = POINT{column, 0};
        m_rows = 0;
        m_paneRect = RECT{0, 0, 0, 0};
        if (g->window) {
            // The strip runs from the last whole row to the view's pixel bottom, so the next paint
            // message also clears the part of a row below it.
            RECT last{0, (g->visibleRows - 1) * CH(), g->pixelWidth, g->pixelHeight};
            InvalidateRect(g->window, &last, TRUE);
        }
    }
    CEmulator* e = m_pView->Emulator();
    const int rows = e ? e->m_shownRows : m_rows;
    // Cells end at the emulator's shown rows even when the pane is taller, so the empty area below
    // them maps to no cell.
    m_visibleCells = RECT{m_origin.x, m_origin.y, m_origin.x + m_columns, m_origin.y + std::min(rows, m_rows)};
    ConvertVisible();
}

int CScreenPane::GetScrollRange(int pageRows, int historyLines, int visibleRows) {
    // The history counts as extra rows above the page: 24 page rows, 100 history rows and 20
    // visible ones give 104. With a partial page the history is left out and the rows the emulator
    // shows set the limit.
    if (!g_pSplitWnd || !g_pSplitWnd->m_partialPage) return pageRows + historyLines - std::min(pageRows, visibleRows);
    CEmulator* e = m_pView->Emulator();
    return e ? pageRows - std::min(e->m_shownRows, visibleRows) : 0;
}

void CScreenPane::EraseRect(HDC dc, BOOL stream, const RECT* rect) {
    if (m_paneRect.right <= m_paneRect.left || m_paneRect.bottom <= m_paneRect.top) return;
    if (m_pView->Role() == PSROLE_HISTORY) return;
    COLORREF fg = 0, bg = 0;
    // On a DECSCNM screen blank areas take the normal text colour, matching the swap SetAttrColors
    // makes for the characters.
    TNCOLORS_GetNormalColors(&fg, &bg);
    CEmulator* e = m_pView->Emulator();
    const COLORREF colour = (e && g_pCurrentEmulator && g_pCurrentEmulator->m_pModes &&
                             (g_pCurrentEmulator->Modes(0) & MODE_DECSCNM))
                                ? fg
                                : bg;
    const CViewGeometry* g = m_pGeometry;
    RECT r{};
    if (rect) {
        r = *rect;
        if (m_pView->Role() == PSROLE_SINGLE) r.right = g->pixelWidth;
        // An area reaching the pane's bottom runs on to the view's, so the remainder below the
        // last row is cleared too.
        if (r.bottom >= m_paneRect.bottom) r.bottom = g->pixelHeight;
    } else {
        r = RECT{0, m_paneRect.top, g->pixelWidth, g->pixelHeight};
    }
    ExtendToViewBottom(r, g);
    PaletteScope palette(dc);
    // A flowing area is filled in two parts: its first row from the left column to the view's
    // edge, then the rows below at full width.
    if (stream && r.bottom - r.top > CH()) {
        Fill(dc, RECT{r.left, r.top, g->pixelWidth, r.top + CH()}, colour);
        Fill(dc, RECT{0, r.top + CH(), g->pixelWidth, r.bottom}, colour);
    } else {
        Fill(dc, r, colour);
    }
}

// A null page means the emulator's current one. The flags combine: blinkOnly redraws only rows
// marked as blinking, stream treats the area as flowing text, exact erases row by row and needs
// cells, and selection FALSE draws without highlight relative to the first asked cell.
void CScreenPane::Paint(HDC dc, const RECT* pixels, BOOL stream, BOOL erase, BOOL blinkOnly, const RECT* cells,
                        BOOL selection, BOOL exact, CScreenPage* page) {
    CEmulator* e = m_pView->Emulator();
    if (!page && e) page = e->Page();
    // A view in the history role shows 0 page rows, so the row loop below draws nothing there.
    const int shown = m_pView->Role() == PSROLE_HISTORY ? 0 : m_pView->ShownRows();
    if (!pixels && !cells) return;
    if (exact && !cells) return;
    // Without a page there is no text, but the area asked for is still cleared so old pixels do
    // not stay.
    if (!page) {
        if (pixels && erase) {
            RECT r{};
            if (Intersect(&r, *pixels, m_paneRect)) EraseRect(dc, FALSE, &r);
        }
        return;
    }
    // Painting switched off stops the erasing too, so what is on the screen stays as it is.
    if (!g_pSplitWnd || !g_pSplitWnd->m_textPainting) return;
    ++s_paints;
    PaletteScope palette(dc);
    RECT cr{}, pr{};
    if (!selection) {
        if (!cells) return;
        cr = *cells;
        if (pixels)
            pr = *pixels;
        else if (!CellRectToPixels(&pr, &cr))
            pr = RECT{0, 0, 0, 0};
        m_selection = RECT{0, 0, 0, 0};
    } else {
        if (cells)
            cr = *cells;
        else if (!PixelRectToCells(&cr, pixels))
            return;
        if (pixels)
            Intersect(&pr, *pixels, m_paneRect);
        else if (!CellRectToPixels(&pr, &cr))
            pr = RECT{0, 0, 0, 0};
        m_selection = SelectionRect(m_band, SELBAND_SCREEN);
    }
    cr.top = std::max<LONG>(cr.top, 0);
    cr.left = std::max<LONG>(cr.left, 0);
    // The whole area is cleared once here; exact calls clear each row inside the loop instead, and
    // blink passes draw over the old text.
    if (!exact && !blinkOnly && erase) EraseRect(dc, FALSE, &pr);
    std::vector<char> buf(static_cast<size_t>(std::max(page->m_capacity, HISTORY_COLUMNS)) + 2);
    const CViewGeometry* g = m_pGeometry;
    const bool dbcs = DBCS_IsLanguageSystem();
    for (int row = cr.top; row < cr.bottom && row < shown && row < page->m_rows; ++row) {
        CScreenRow* r = page->m_pRing->RowAt(row);
        if (!r) break;
        if (blinkOnly && !(r->m_flags & ROW_BLINK)) continue;
        const int kind = r->LineSize();
        const bool dbl = DoubleWidth(kind);
        int left = (stream && row > cr.top) ? 0 : cr.left;
        int right = cr.right;
        int paneColumns = m_columns;
        // A flowing row is cleared to its own width, not just to the last asked column. A gap of
        // less than one cell at the view's right or bottom edge is cleared with it, as no later
        // cell would cover it.
        if (exact && erase) {
            const int m = dbl ? 2 : 1;
            const int from = (stream && row > cr.top) ? 0 : cr.left;
            const int to = stream ? r->m_width : cr.right;
            POINT a{};
            CursorToPixel(&a, POINT{from, row});
            RECT er{a.x, a.y, a.x + (to - from) * m * CW(), a.y + CH()};
            if (g->pixelWidth - er.right < CW()) er.right = g->pixelWidth;
            if (g->pixelHeight - er.bottom < CH()) er.bottom = g->pixelHeight;
            EraseRect(dc, FALSE, &er);
        }
        // A double-width row fits half as many characters, so an 80-column pane shows 40. Exact
        // calls keep their columns as given.
        if (!exact && dbl) {
            left /= 2;
            right = (right + 1) / 2;
            paneColumns /= 2;
        }
        // Drawing stops at the row's own width, or the page's when the row has none, and at what
        // the pane can show: a row 132 wide in an 80-column pane ends at 80.
        const int limit = std::min(r->m_width > 0 ? r->m_width : page->m_columns, left + paneColumns);
        int col = left;
        while (col < r->m_used && col < limit && (stream || dbl || col < right)) {
            const int end = (stream || dbl) ? limit : std::min(limit, right);
            WORD attr = 0;
            int start = col;
            // Without erase the run may begin later than col; its beginning comes back through
            // start, and col must follow it before a position is worked out.
            const int n = erase ? r->GetAttrRun(buf.data(), &attr, col, end - col)
                                : r->GetNextAttrRun(buf.data(), &attr, &start, end - col);
            if (n <= 0) break;
            col = start;
            const char* text = buf.data();
            int drawn = n;
            char pair[2];
            if (dbcs) {
                // A double-byte character is drawn whole: a run on its second
                // half starts at its first, and a run on its first half takes
                // the second too. The halves' own attribute bits mark the
                // half, not a face, so the pair is drawn in the main face.
                if (col > 0 && DbcsHalf(r, col) == DBCS_HALF_TRAIL && DbcsHalf(r, col - 1) == DBCS_HALF_LEAD) --col;
                if (DbcsHalf(r, col) == DBCS_HALF_LEAD) {
                    attr = static_cast<WORD>(r->CellAt(col)->attr & ~ATTR_FONT_MASK);
                    pair[0] = static_cast<char>(r->CellAt(col)->glyph);
                    // Just this pair is drawn now, however long the run was. A lead half in the
                    // row's last used cell is drawn alone.
                    drawn = 1;
                    if (col + 1 < r->m_used) pair[drawn++] = static_cast<char>(r->CellAt(col + 1)->glyph);
                    text = pair;
                }
            }
            POINT pt{};
            if (selection) {
                CursorToPixel(&pt, POINT{dbl ? col * 2 : col, row});
                if (dbl) pt.x /= 2;  // the stretch doubles it back
            } else {
                pt = POINT{(col - cr.left) * CW(), (row - cr.top) * CH()};
            }
            if (kind <= 5) DrawRun(dc, pt.x, pt.y, text, drawn, kind, attr);
            // Advances by what was drawn, not by the run's length n, so the rest of a run cut
            // short for a pair is fetched on the next turn.
            col += drawn;
        }
        // Skipped when nothing was erased: flipping pixels that were not redrawn would turn the
        // highlight off.
        if (selection && erase) {
            POINT origin{};
            CursorToPixel(&origin, POINT{m_origin.x, row});
            InvertSelection(dc, row, r->m_used, dbl, m_paneRect.left, origin.y);
        }
    }
}
