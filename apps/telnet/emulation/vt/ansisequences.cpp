// Renditions, colours, erasing, scrolling and positioning of the ANSI
// family.
#include <algorithm>

#include "ansicharsets.h"
#include "ansiemulator.h"
#include "ansiparser.h"
#include "core/neighbours/display.h"

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC's.
constexpr BYTE kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr WORD kRenditionBits = ATTR_BOLD | ATTR_REVERSE | ATTR_UNDERLINE | ATTR_INVISIBLE | ATTR_BLINK;

bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }

// A number at p (an optional '-', then at least one digit): the bytes it
// takes, 0 when there is none.
int ReadNumber(const BYTE* p, int* value) {
    // One or two digits, as nearly every rendition has, without the
    // general parser's call.
    if (IsDigit(p[0]) && !IsDigit(p[1])) {
        *value = p[0] - '0';
        return 1;
    }
    if (IsDigit(p[0]) && IsDigit(p[1]) && !IsDigit(p[2])) {
        *value = (p[0] - '0') * 10 + (p[1] - '0');
        return 2;
    }
    const int sign = *p == '-' ? 1 : 0;
    if (!IsDigit(p[sign])) return 0;
    return CParamBuffer::ParseInt(p, value, 0);
}

// Behind a number: one separator is skipped.
const BYTE* SkipSeparator(const BYTE* p) { return (*p && !IsDigit(*p) && *p != '-') ? p + 1 : p; }

// The numbers that follow the one just read, up to `count` of them with a
// separator before each; how many there were.
int FollowingNumbers(const BYTE* p, int* values, int count) {
    int found = 0;
    while (found < count) {
        p = SkipSeparator(p);
        const int n = ReadNumber(p, &values[found]);
        if (n == 0) break;
        p += n;
        ++found;
    }
    return found;
}

bool IsColor(int n) { return n >= 0 && n <= 15; }

void SetLow(BYTE& b, int v) { b = static_cast<BYTE>((b & 0xF0) | (v & 0x0F)); }
void SetHigh(BYTE& b, int v) { b = static_cast<BYTE>((b & 0x0F) | ((v & 0x0F) << 4)); }

WORD ColorAttr(int fg, int bg) { return static_cast<WORD>(ATTR_COLOR | (fg & 0x0F) | ((bg & 0x0F) << 4)); }

}  // namespace

WORD CAnsiBaseEmulator::DefaultColorAttr() {
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetAltAttrColors(16, &fg, &bg);
    int f = TNCOLORS_FindStandardColor(fg);
    int b = TNCOLORS_FindStandardColor(bg);
    if (f < 0) f = 15;
    if (b < 0) b = 15;
    return ColorAttr(f, b);
}

void CAnsiBaseEmulator::ApplyRendition(int row, int column) {
    const RENDITION* r = m_pRendition;
    const WORD attr = r->current.attr;
    int fg = r->color[0] & 0x0F;
    int bg = r->color[0] >> 4;
    if ((attr & ATTR_BOLD) && fg < 8) fg += 8;
    if (attr & ATTR_REVERSE) std::swap(fg, bg);
    m_pAttrCell->attr = static_cast<WORD>((attr & ~ATTR_RENDITION) | ColorAttr(fg, bg));
    m_pAttrCell->ext = r->current.ext;
    // Cells skipped over before the written one show the table's normal
    // colours, not whatever an uncoloured cell would paint.
    CScreenRow* line = Ring()->RowAt(row);
    if (line->m_used >= column) return;
    line->AllocCells();
    CScreenCell gap;
    gap.attr = DefaultColorAttr();
    for (int c = line->m_used; c < column && c < line->m_allocated; ++c) line->m_pCells[c] = gap;
}

void CAnsiScoEmulator::ApplyRendition(int row, int column) {
    const RENDITION* r = m_pRendition;
    const WORD attr = r->current.attr;
    CScreenRow* line = Ring()->RowAt(row);
    if (line->m_used < column) {
        line->AllocCells();
        CScreenCell gap;
        gap.attr = ColorAttr(r->color[0] & 0x0F, r->color[0] >> 4);
        const int first = line->m_used;
        const int last = std::min(column, line->m_allocated);
        for (int c = first; c < last; ++c) line->m_pCells[c] = gap;
        if (last > first) AddDirty(last - 1, row, first);
    }
    const BYTE colors = (attr & ATTR_REVERSE) ? r->color[1] : r->color[0];
    int fg = colors & 0x0F;
    const int bg = colors >> 4;
    if ((attr & ATTR_BOLD) && fg < 8) fg += 8;
    m_pAttrCell->attr = static_cast<WORD>((attr & ~ATTR_RENDITION) | ColorAttr(fg, bg));
    m_pAttrCell->ext = r->current.ext;
}

int CAnsiScoEmulator::AdvanceCursor(bool) {
    const int row = CursorRow();
    const int width = RowWidth(row);
    const int right = Region()->right;
    const int limit = InsideRegion() && width >= right ? right : width;
    if (CursorColumn() < limit - 1) {
        SetCursorPos(row, CursorColumn() + 1);
        return 0;
    }
    // No pending wrap: the character takes the last column and the cursor
    // goes on to the next line at once.
    return (Modes(0) & MODE_DECAWM) ? 2 : 0;
}

// Blank cells.

void CAnsiBaseEmulator::BuildBlankCell() {
    const RENDITION* r = m_pRendition;
    // In reverse video the blank takes the reverse colours as they stand
    // (the current foreground behind), as a reversed character shows.
    const BYTE colors = (r->current.attr & ATTR_REVERSE) ? r->color[1] : r->color[0];
    *m_pBlank = CScreenCell{ColorAttr(colors & 0x0F, colors >> 4), ' ', 0, 0};
    SetBlankCell(m_pBlank);
}

void CAnsiBaseEmulator::PlainBlankCell() {
    *m_pBlank = CScreenCell{0, ' ', 0, 0};
    SetBlankCell(m_pBlank);
}

CScreenCell* CAnsiBaseEmulator::GetBlankCell() {
    BuildBlankCell();
    return m_pBlank;
}

void CAnsiBaseEmulator::GetEraseParams(int* flags, int* kind) {
    CVTEmulator::GetEraseParams(flags, kind);
    // Whole cells are replaced by the blank up to the erase's end, so the
    // background reaches the end of the erased range.
    *flags = (*flags & ~ERASE_FULL) | ERASE_BEYOND_USED;
}

void CAnsiBaseEmulator::EraseSeq(BYTE final) {
    BuildBlankCell();
    // Rows erased in a colour other than the default show it: the view must
    // count them as written before it paints them, as it does rows the host
    // wrote text into.
    const BYTE defaults = m_pRendition->color[2];
    if (m_pBlank->attr != ColorAttr(defaults & 0x0F, defaults >> 4)) {
        int flags = 0, kind = 0;
        GetEraseParams(&flags, &kind);
        NoteRowWritten(final == 'K' || kind == 1 ? CursorRow() : m_pPage->m_rows - 1);
    }
    CVTEmulator::EraseSeq(final);
    PlainBlankCell();
}

void CAnsiBbsEmulator::EraseSeq(BYTE final) {
    CAnsiBaseEmulator::EraseSeq(final);
    int flags = 0, kind = 0;
    GetEraseParams(&flags, &kind);
    if (final == 'J' && kind == 2) SetCursorPos(0, 0);
}

// Renditions.

void CAnsiBaseEmulator::ResetRendition() {
    RENDITION* r = m_pRendition;
    if ((r->current.attr & ATTR_REVERSE) && m_savedForeground >= 0) {
        SetLow(r->color[0], m_savedForeground);
        SetHigh(r->color[0], m_savedBackground);
    }
    r->current.attr &= static_cast<WORD>(~kRenditionBits);
}

void CAnsiBbsEmulator::ResetRendition() {
    CAnsiBaseEmulator::ResetRendition();
    SetDefaultColors(true, true);
}

void CAt386Emulator::ResetRendition() {
    CAnsiBaseEmulator::ResetRendition();
    SetDefaultColors(true, true);
}

void CAnsiBaseEmulator::SelectRendition() {
    const BYTE* p = Params();
    if (!*p) {
        ResetRendition();
        return;
    }
    RENDITION* r = m_pRendition;
    WORD& attr = r->current.attr;
    BYTE* color = r->color;
    while (*p) {
        int n = 0;
        const int digits = ReadNumber(p, &n);
        if (digits == 0) {
            // An empty parameter or a private marker.
            ++p;
            continue;
        }
        p += digits;
        int more[2] = {0, 0};
        switch (n) {
        case 0:
            ResetRendition();
            break;
        case 1:
            attr |= ATTR_BOLD;
            break;
        case 2:
            if (FollowingNumbers(p, more, 2) == 2) {
                // Colours outside the table leave that colour as it is.
                if (IsColor(more[0])) {
                    m_savedForeground = more[0];
                    SetLow(color[0], more[0]);
                }
                if (IsColor(more[1])) {
                    m_savedBackground = more[1];
                    SetHigh(color[0], more[1]);
                }
                return;
            }
            break;
        case 3:
            if (FollowingNumbers(p, more, 1) == 1) {
                if (more[0] == 0) attr &= static_cast<WORD>(~ATTR_BLINK);
                if (more[0] == 1) attr |= ATTR_BLINK;
                return;
            }
            break;
        case 4:
            attr |= ATTR_UNDERLINE;
            break;
        case 5:
            attr |= ATTR_BLINK;
            break;
        case 7:
            if (FollowingNumbers(p, more, 2) == 2 && IsColor(more[0]) && IsColor(more[1])) {
                SetLow(color[1], more[0]);
                SetHigh(color[1], more[1]);
                return;
            }
            attr |= ATTR_REVERSE;
            break;
        case 8:
            attr |= ATTR_INVISIBLE;
            break;
        case 10:
        case 11:
        case 12:
            SetFontMode(true, n);
            break;
        case 22:
            attr &= static_cast<WORD>(~ATTR_BOLD);
            break;
        case 24:
            attr &= static_cast<WORD>(~ATTR_UNDERLINE);
            break;
        case 25:
            attr &= static_cast<WORD>(~ATTR_BLINK);
            break;
        case 27:
            attr &= static_cast<WORD>(~ATTR_REVERSE);
            break;
        default:
            if (n >= 30 && n <= 37) {
                const int c = kAnsiToPc[n - 30];
                SetLow(color[0], c);
                SetHigh(color[1], c);
            } else if (n >= 40 && n <= 47) {
                const int c = kAnsiToPc[n - 40];
                SetHigh(color[0], c);
                SetLow(color[1], c);
            }
            break;
        }
        p = SkipSeparator(p);
    }
}

void CAnsiBaseEmulator::SetColorSeq(BYTE final) {
    const BYTE* p = Params();
    int n = 0;
    if (!IsDigit(p[1]) && !(p[1] == '-' && IsDigit(p[2]))) return;
    CParamBuffer::ParseInt(p + 1, &n, 0);
    RENDITION* r = m_pRendition;
    if (final == 'E') {
        if (n == 0) r->current.attr &= static_cast<WORD>(~ATTR_BLINK);
        if (n == 1) r->current.attr |= ATTR_BLINK;
        return;
    }
    // A number outside the 16-colour table changes nothing.
    if (!IsColor(n)) return;
    switch (final) {
    case 'F': SetLow(r->color[0], n); break;
    case 'G': SetHigh(r->color[0], n); break;
    case 'H': SetLow(r->color[1], n); break;
    case 'I': SetHigh(r->color[1], n); break;
    default: break;
    }
}

// Cursor, scrolling and PC characters.

void CAnsiBaseEmulator::CursorMoveSeq(BYTE final) {
    if (final != 'E' && final != 'F' && final != 'Z') {
        CVTEmulator::CursorMoveSeq(final);
        return;
    }
    const BYTE* p = Params();
    if (*p && !IsDigit(*p)) return;
    int n = 0;
    CParamBuffer::ParseInt(p, &n, 0);
    if (n <= 0) n = 1;
    if (final == 'E')
        CursorDown(n, 0);
    else if (final == 'F')
        CursorUp(n, 0);
    else
        TabBackward(n);
}

void CAnsiBaseEmulator::ScrollSeq(BYTE final) {
    int n = 0;
    CParamBuffer::ParseInt(Params(), &n, 1);
    if (n <= 0) return;
    // Beyond the page's rows and the region's height more repeats change
    // nothing: the cursor has reached the bottom (or the top) and every row
    // of the region has been scrolled out.
    const CScrollRegion* r = Region();
    n = std::min(n, m_pPage->m_rows + std::max(r->bottom - r->top, 0));
    for (int i = 0; i < n; ++i) {
        if (final == 'S')
            IndexOrNextLine(true);
        else
            ReverseIndex();
    }
}

void CAnsiBaseEmulator::RowPositionSeq() {
    int n = 0;
    CParamBuffer::ParseInt(Params(), &n, 0);
    n = std::min(n, m_pPage->m_rows);
    if (n > 0) SetCursorPos(n - 1, CursorColumn());
}

void CAnsiBaseEmulator::ColumnPositionSeq() {
    int n = 0;
    CParamBuffer::ParseInt(Params(), &n, 0);
    n = std::min(n, m_columns);
    if (n > 0) SetCursorPos(CursorRow(), n - 1);
}

void CAnsiBaseEmulator::ShowPcCharSeq() {
    int n = 0;
    CParamBuffer::ParseInt(Params(), &n, 0);
    if (n == 0 || !m_pCharSets) return;
    const CHARSETCODE g0 = m_pCharSets->m_g[0];
    m_pCharSets->Designate(0, CSET_PC);
    PutChar(static_cast<BYTE>(((n % 256) + 256) % 256));
    // Put back as it was: no designation (and no national setting written).
    m_pCharSets->m_g[0] = g0;
}
