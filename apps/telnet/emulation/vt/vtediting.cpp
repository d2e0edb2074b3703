// Cursor movement, margins, tab stops, line and character editing and
// erasing of the common VT layer.
#include <algorithm>
#include <cctype>

#include "core/blocksend.h"
#include "vtemulator.h"

namespace {

// The first number of a parameter text after the characters that are
// neither digits nor ';', then the second after the non-digits.
struct TWONUMBERS {
    int first = 0;
    int second = 0;
    // Tells an absent number from an explicit 0, which both read as 0; SetMarginsSeq depends on
    // the difference.
    bool firstGiven = false;
    bool secondGiven = false;
};

// "5;10" gives 5 and 10. For ";10" the first scan stops at the ';', nothing is parsed, and
// firstGiven stays false while second becomes 10. A leading marker such as '?' is skipped, so
// callers that care must test for it themselves.
TWONUMBERS ReadTwo(const BYTE* p) {
    TWONUMBERS n;
    while (*p && !std::isdigit(*p) && *p != ';') ++p;
    const int a = CParamBuffer::ParseInt(p, &n.first, 0);
    n.firstGiven = a > 0;
    p += a;
    while (*p && !std::isdigit(*p)) ++p;
    n.secondGiven = CParamBuffer::ParseInt(p, &n.second, 0) > 0;
    return n;
}

// A count: 0 or absent means 1.
int ReadCount(const BYTE* p) {
    const TWONUMBERS n = ReadTwo(p);
    return n.first > 0 ? n.first : 1;
}

}  // namespace

void CVTEmulator::CursorMoveSeq(BYTE final) {
    const BYTE* p = Params();
    // An empty parameter text is the default count; any other leading
    // character (a private marker) makes the sequence one we do not know.
    if (*p && !std::isdigit(*p)) return;
    const int n = ReadCount(p);
    switch (final) {
    case 'A':
        CursorUp(n, -1);
        break;
    case 'B':
    case 'e':
        CursorDown(n, -1);
        break;
    case 'C':
    case 'a':
        CursorRight(n);
        break;
    case 'D':
        CursorLeft(n);
        break;
    default:
        break;
    }
}

void CVTEmulator::TabForward(int n) {
    const int column = CursorColumn();
    if (m_pPage->m_pTabs->NextStop(column, n) != column) {
        CEmulator::TabForward(n);
        return;
    }
    // With no stop to the right the cursor goes to the right margin, as on
    // the terminal; staying put would overwrite the text before it.
    int right = RowWidth(CursorRow()) - 1;
    if (InsideRegion()) right = std::min(right, Region()->right - 1);
    // A cursor already past the margin keeps its column: a tab does not move it left.
    SetCursorPos(CursorRow(), std::max(right, column));
}

// Takes positions counted from 0. In origin mode they count from the region's corner and stop at
// its last row and column: with top 5 and bottom 10, row 7 becomes min(12, 9) = 9.
void CVTEmulator::GotoOriginRelative(int row, int column) {
    if (Modes(0) & MODE_DECOM) {
        const CScrollRegion* r = Region();
        row = std::min(row + r->top, r->bottom - 1);
        column = std::min(column + r->left, r->right - 1);
    }
    SetCursorPos(row, column);
}

void CVTEmulator::CursorPositionSeq() {
    const TWONUMBERS n = ReadTwo(Params());
    // Turns a host number counted from 1 into an index: on 24 rows, 0 or nothing gives 0, 5 gives
    // 4 and 30 gives 23. Limiting it here also keeps the origin's offset, added later, from
    // overflowing.
    auto place = [](int v, int count) {
        if (v <= 0) return 0;
        return v > count ? count - 1 : v - 1;
    };
    GotoOriginRelative(place(n.first, m_pPage->m_rows), place(n.second, m_columns));
}

void CVTEmulator::IndexOrNextLine(bool index) {
    const CScrollRegion* r = Region();
    const int row = CursorRow();
    // Only the region's last row scrolls. Below the region the cursor just moves down, and it
    // stays put on the page's last row.
    if (row == r->bottom - 1) {
        ScrollRegion(0);
        if (!index) SetCursorPos(row, 0);
        return;
    }
    const int next = std::min(row + 1, m_pPage->m_rows - 1);
    if (index)
        SetCursorPos(next, CursorColumn());
    else
        SetCursorPos(next, (Modes(0) & MODE_DECOM) ? r->left : 0);
}

// The mirror of the index: it scrolls only from the region's top row, and a cursor above the
// region stops at row 0.
void CVTEmulator::ReverseIndex() {
    const int row = CursorRow();
    if (row == Region()->top)
        ScrollRegion(1);
    else if (row > 0)
        SetCursorPos(row - 1, CursorColumn());
}

void CVTEmulator::InsertDeleteLinesSeq(BYTE final) {
    if (!InsideRegion()) return;
    const int row = CursorRow();
    const int bottom = Region()->bottom;
    int limit = bottom;
    // With MODE_ERM off, the first row holding protected cells bounds the shift. If that is the
    // cursor's own row, limit equals row, n becomes 0 and nothing moves.
    if (!(Modes(0) & MODE_ERM) && m_pBlockSend) {
        for (int r = row; r < bottom; ++r) {
            if (m_pBlockSend->RowHasProtected(r, 0)) {
                limit = r;
                break;
            }
        }
    }
    // Every row from the cursor to the limit may be shifted out; the rows
    // vacated end blank, also at the region's last row.
    const int n = std::min(ReadCount(Params()), limit - row);
    // With the cursor on row 15 and limit 20, a count of 9 is cut to 5.
    if (n <= 0) return;
    ShiftLines(row, n, limit, final == 'L' ? 1 : 0);
}

void CVTEmulator::InsertCharsSeq() {
    ShiftChars(CursorRow(), CursorColumn(), ReadCount(Params()), 3, -1, GetBlankCell());
}

void CVTEmulator::DeleteCharsSeq() {
    ShiftChars(CursorRow(), CursorColumn(), ReadCount(Params()), 2, -1, GetBlankCell());
}

void CVTEmulator::EraseCharsSeq() {
    // The cut to the page width also keeps column + n from overflowing on a huge count.
    const int n = std::min(ReadCount(Params()), m_columns);
    const int row = CursorRow();
    const int column = CursorColumn();
    // Taken before the erase, which may shorten the row; the dirty range below has to reach the
    // old end of the text.
    const int usedBefore = Ring()->RowAt(row)->m_used;
    EraseChars(row, column, column + n - 1, ERASE_FULL);
    PostDisplayOpRect(column, row, std::min(column + n, m_columns), row + 1, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
    if (usedBefore > column) AddDirty(usedBefore - 1, row, column);
}

// Erases start to end, both included. A range without protected cells goes to the root; otherwise
// the cells are visited one by one so that protected ones can survive.
void CVTEmulator::EraseChars(int row, int start, int end, int flags) {
    end = std::min(end, m_columns - 1);
    if (row < 0 || row >= m_pPage->m_rows || start > end) return;
    const bool selective = (flags & ERASE_SELECTIVE) != 0;
    const CScrollRegion* region = Region();
    // In block mode a selective erase does not touch rows outside the scrolling region.
    if (selective && IsBlockMode() && (row < region->top || row >= region->bottom)) return;
    CScreenRow* r = Ring()->RowAt(row);
    bool anyProtected = false;
    if (r->m_pCells && m_pBlockSend) {
        const int last = std::min({end, r->m_used - 1, r->m_allocated - 1});
        for (int c = std::max(start, 0); c <= last && !anyProtected; ++c)
            anyProtected = m_pBlockSend->IsProtectedCell(&r->m_pCells[c]);
    }
    if (!anyProtected) {
        CEmulator::EraseChars(row, start, end, flags);
        return;
    }
    const bool erm = (Modes(0) & MODE_ERM) != 0;
    const int used = r->m_used;
    int lastSurvivor = -1;
    const int last = std::min(end, r->m_allocated - 1);
    for (int c = std::max(start, 0); c <= last && c < used; ++c) {
        const bool protectedCell = m_pBlockSend->IsProtectedCell(&r->m_pCells[c]);
        // Protection holds against every erase while MODE_ERM is off, but only against selective
        // ones while it is on.
        if (protectedCell && (!erm || selective)) {
            lastSurvivor = c;
            continue;
        }
        r->EraseCell(c, flags & ~ERASE_BEYOND_USED);
    }
    // An erase reaching the end of the text shortens the row to its last survivor. With 40 cells
    // used, erasing 10 to 79 around a surviving cell 20 leaves 21 used; with no survivor, 10.
    if (erm && (flags & ERASE_FULL) && end + 1 >= used) r->m_used = lastSurvivor >= 0 ? lastSurvivor + 1 : start;
    if (erm && (flags & ERASE_LINESIZE)) {
        r->SetLineSize(LINESIZE_SINGLE);
        r->m_width = m_columns;
    }
}

// "?1" yields a selective erase of kind 1, "1" a full one. Without a number the result is kind 0.
void CVTEmulator::GetEraseParams(int* flags, int* kind) {
    const BYTE* p = Params();
    *flags = ERASE_FULL;
    if (*p == '?') {
        *flags = ERASE_SELECTIVE;
        ++p;
    }
    CParamBuffer::ParseInt(p, kind, 0);
}

void CVTEmulator::EraseSeq(BYTE final) {
    int flags = 0, kind = 0;
    GetEraseParams(&flags, &kind);
    // Any other kind, such as 7, acts as 0.
    if (kind != 1 && kind != 2) kind = 0;
    if (final == 'J') {
        // Must come before the erase, while the rows still hold their text.
        if (kind == 2) PostToHistory(1);
        EraseInDisplay(kind, flags);
    } else {
        EraseInLine(kind, flags);
    }
}

void CVTEmulator::ClearTabsSeq() {
    int n = 0;
    // No number or 0 clears the stop at the cursor, 3 clears them all, and other values do
    // nothing.
    CParamBuffer::ParseInt(Params(), &n, 0);
    if (n == 0) m_pPage->m_pTabs->Clear(CursorColumn());
    if (n == 3) m_pPage->m_pTabs->ClearAll();
}

// The region keeps its top counted from 0 and its bottom one past the last row: "5;20" stores 4
// and 20. A bottom that is missing, 0 or beyond the page means the page's last row.
void CVTEmulator::SetMarginsSeq() {
    const TWONUMBERS n = ReadTwo(Params());
    const int rows = m_pPage->m_rows;
    const int top = n.first >= 1 ? n.first - 1 : 0;
    const bool bottomDefault = !n.secondGiven || n.second < 1 || n.second > rows;
    const int bottom = bottomDefault ? rows : n.second;
    // "10;5" gives top 9 and bottom 5 and changes nothing, while "5;5" is accepted as a region of
    // one row.
    if (top >= bottom) return;
    Region()->top = top;
    Region()->bottom = bottom;
    // On 24 rows "1;99" sets the full page and leaves the cursor alone. Other accepted margins
    // send it home, after the region is stored because origin mode measures from the new top.
    const bool keepCursor = (!n.firstGiven || n.first <= 1) && n.secondGiven && n.second > rows;
    if (!keepCursor) GotoOriginRelative(0, 0);
}
