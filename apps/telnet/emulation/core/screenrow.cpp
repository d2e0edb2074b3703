/*
 * Holds one screen row's cells and turns them into text for readers. A null m_pCells stands for an
 * empty row, so writers call AllocCells before touching cells, while readers handle the null case
 * themselves. m_used ends the part that counts as text and m_allocated bounds access to the array.
 * Emptying a row sets its array aside, and the next allocation of the same size takes it back.
 */
#include "screenrow.h"

#include <algorithm>
#include <cstring>

namespace {
// Stands in for rows without a context: capacity 132 and a default blank cell.
CScreenModelContext g_defaultContext;

void CopyGlyphs(char* dst, int& n, const CScreenCell& cell) {
    dst[n++] = static_cast<char>(cell.glyph);
}
}  // namespace

CScreenRow::~CScreenRow() {
    delete[] m_pCells;
    delete[] m_pSpare;
}

// An allocated row reports its real size, so a changed context capacity takes effect only at the
// next allocation.
int CScreenRow::Capacity() const {
    if (m_pCells) return m_allocated;
    return (m_pContext ? m_pContext : &g_defaultContext)->capacity;
}

void CScreenRow::MakeCells() {
    int capacity = std::max(1, Capacity());
    if (m_pSpare && m_spareSize == capacity) {
        // Fresh cells, as a new array would hold them.
        // Filled by doubling copies of the first: a row is blanked on
        // every line that scrolls up.
        m_pSpare[0] = CScreenCell();
        // Each pass copies the filled part behind itself, cut at the end. For 132 cells it copies
        // 1, 2, 4 and so on up to 64, then the last 4.
        for (int done = 1; done < capacity; done *= 2)
            std::memcpy(m_pSpare + done, m_pSpare, sizeof(CScreenCell) * static_cast<size_t>(std::min(done, capacity - done)));
        m_pCells = m_pSpare;
        m_pSpare = nullptr;
        m_spareSize = 0;
    } else {
        m_pCells = new CScreenCell[capacity];
    }
    m_allocated = capacity;
}

void CScreenRow::Empty() {
    if (m_pCells) {
        // Only one spare is kept, so the older one goes before the current array takes its place.
        // A row that is already empty keeps its spare.
        delete[] m_pSpare;
        m_pSpare = m_pCells;
        m_spareSize = m_allocated;
    }
    m_pCells = nullptr;
    m_allocated = 0;
    m_used = 0;
    m_flags = 0;
}

// Moves cells right for a positive count and left for a negative one. The cells left behind keep
// their old contents, so blanking them is up to the caller. With charsOnly, attributes stay in
// their columns.
void CScreenRow::ShiftCells(int start, int count, int end, bool charsOnly) {
    AllocCells();
    const int cap = m_allocated;
    auto move = [&](int dst, int src) {
        if (dst < 0 || dst >= cap || src < 0 || src >= cap) return;
        if (charsOnly) {
            m_pCells[dst].glyph = m_pCells[src].glyph;
            m_pCells[dst].host = m_pCells[src].host;
        } else {
            m_pCells[dst] = m_pCells[src];
        }
    };
    if (count > 0) {
        int last;
        // Text reaching end is shifted within it and cells from end on stay put. Shorter text
        // grows instead: 10 used cells shifted by 3 become 13, limited by width and allocation.
        if (end > 0 && m_used >= end) {
            last = end - 1;
        } else {
            m_used = std::min(m_used + count, std::min(m_width, cap));
            last = m_used - 1;
        }
        last = std::min(last, cap - 1);
        // Runs from the right so that no source is overwritten before it is copied; the left shift
        // below runs upwards for the same reason.
        for (int d = last; d >= start + count; --d) move(d, d - count);
    } else {
        const int n = -count;
        // Cells that would land before column 0 are dropped: with start 1 and n 3, the first move
        // is from column 3 to 0.
        if (start - n < 0) start = n;
        const int e = std::min(std::min(end, m_used), cap);
        for (int s = start; s < e; ++s) move(s - n, s);
    }
}

void CScreenRow::EraseCell(int column, int eraseFlags) {
    if (!m_pCells) {
        if (!(eraseFlags & ERASE_BEYOND_USED)) return;
        AllocCells();
    }
    if (column < 0 || column >= m_allocated) return;
    const CScreenCell& blank = (m_pContext ? m_pContext : &g_defaultContext)->blank;
    CScreenCell& cell = m_pCells[column];
    if (eraseFlags & (ERASE_FULL | ERASE_BEYOND_USED)) {
        cell = blank;
        return;
    }
    cell.glyph = blank.glyph;
    cell.host = blank.host;
    // A partial erase keeps colour, rendition and field flags and takes only the character set and
    // font bits from the blank. An attr of 0x0301 with a blank attr of 0 becomes 0x0001.
    cell.ext = static_cast<WORD>((cell.ext & ~EXT_CHARSET_MASK) | (blank.ext & EXT_CHARSET_MASK));
    cell.attr = static_cast<WORD>((cell.attr & ~ATTR_FONT_MASK) | (blank.attr & ATTR_FONT_MASK));
}

// Stops at m_used without padding. dst needs room for count characters, the optional CR LF and the
// terminator.
int CScreenRow::GetText(char* dst, int start, int count, bool addCrLf) const {
    int n = 0;
    if (m_pCells) {
        const int e = std::min(std::min(start + count, m_used), m_allocated);
        for (int c = std::max(start, 0); c < e; ++c) {
            CopyGlyphs(dst, n, m_pCells[c]);
            // A zero glyph would end the string early for the reader.
            if (dst[n - 1] == 0) dst[n - 1] = ' ';
        }
    }
    if (addCrLf) {
        dst[n++] = '\r';
        dst[n++] = '\n';
    }
    dst[n] = 0;
    return n;
}

int CScreenRow::GetPaddedText(char* dst, int start, int len, bool pad, bool hostChars) const {
    if (!m_pCells) {
        for (int i = 0; i < len; ++i) dst[i] = ' ';
        return len;
    }
    int n = 0;
    int c = std::max(start, 0);
    const int used = std::min(m_used, m_allocated);
    for (; n < len && c < used; ++c) {
        BYTE b = hostChars ? m_pCells[c].host : m_pCells[c].glyph;
        dst[n++] = b ? static_cast<char>(b) : ' ';
    }
    if (pad) {
        // Padding ends at the row width, so the result can be shorter than len: from column 70 of
        // an 80-column row with 10 used cells, a len of 20 gives 10 blanks.
        for (; n < len && c < m_width; ++c) dst[n++] = ' ';
    }
    dst[n] = 0;
    return n;
}

// Zero glyphs are copied as they are, so rely on the returned length rather than on the
// terminator.
int CScreenRow::GetAttrRun(char* dst, WORD* attr, int start, int count) const {
    if (!m_pCells || start < 0 || start >= m_allocated) return 0;
    *attr = m_pCells[start].attr;
    int n = 0;
    const int e = std::min(std::min(start + count, m_used), m_allocated);
    for (int c = start; c < e && m_pCells[c].attr == *attr; ++c) dst[n++] = static_cast<char>(m_pCells[c].glyph);
    dst[n] = 0;
    return n;
}

// The column is both input and output: it moves to the start of the run found, and the caller goes
// on from there plus the returned length. If columns 0 to 4 are skipped and 5 to 7 share an
// attribute, it becomes 5 and the result is 3. Skipped cells use up count too.
int CScreenRow::GetNextAttrRun(char* dst, WORD* attr, int* column, int count) const {
    if (!m_pCells) return 0;
    int j = std::max(*column, 0);
    const int e = j + count;
    const int used = std::min(m_used, m_allocated);
    auto skip = [&](const CScreenCell& c) { return (c.attr == 0 && c.host == 0) || (c.attr & ATTR_GRAPHICS_DRAWN); };
    while (j < e && j < used && skip(m_pCells[j])) ++j;
    if (j >= used || j >= e) {
        dst[0] = 0;
        return 0;
    }
    *column = j;
    *attr = m_pCells[j].attr;
    int n = 0;
    while (j < used && j < e) {
        const CScreenCell& c = m_pCells[j];
        if (c.attr != *attr || (c.host == 0 && *attr == 0) || (c.attr & ATTR_GRAPHICS_DRAWN)) break;
        dst[n++] = static_cast<char>(c.glyph);
        ++j;
    }
    dst[n] = 0;
    return n;
}

int CScreenRow::GetNextDbcsRun(char* dst, BYTE* half, int* column, int count) const {
    if (!m_pCells) return 0;
    int j = std::max(*column, 0);
    const int e = j + count;
    const int used = std::min(m_used, m_allocated);
    // The half sits in the font bits of attr: 0x0200 gives 2, DBCS_HALF_LEAD.
    auto halfOf = [](const CScreenCell& c) { return static_cast<BYTE>((c.attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT); };
    while (j < e && j < used && halfOf(m_pCells[j]) == *half && m_pCells[j].host == 0) ++j;
    if (j >= used || j >= e) {
        dst[0] = 0;
        return 0;
    }
    *column = j;
    *half = halfOf(m_pCells[j]);
    int n = 0;
    while (j < used && j < e) {
        const CScreenCell& c = m_pCells[j];
        if (halfOf(c) != *half || c.host == 0 || (c.attr & ATTR_GRAPHICS_DRAWN)) break;
        dst[n++] = static_cast<char>(c.glyph);
        ++j;
    }
    dst[n] = 0;
    return n;
}

// Replaces the row's text from column 0. Cells past the new m_used keep their data but no longer
// count as text, and ROW_BLINK is only ever added here; Empty clears it.
void CScreenRow::SetCells(const CScreenCell* cells, int count) {
    AllocCells();
    const int n = std::max(0, std::min(std::min(count, m_width), m_allocated));
    for (int i = 0; i < n; ++i) {
        m_pCells[i] = cells[i];
        if (cells[i].attr & ATTR_BLINK) m_flags |= ROW_BLINK;
    }
    m_used = n;
}
