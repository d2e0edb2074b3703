/*
 * Keeps the rows of a screen page as a ring of row pointers, with m_start as the slot of logical
 * row 0. Whole-line operations reorder pointers and empty the rows they reuse, while character and
 * rectangle operations change cells inside the rows. Callers pass logical row numbers, which are
 * turned into slots through Index. Cell storage is requested with AllocCells before cells are
 * touched, and m_used records how far a row has been written. Rows, ring and context share one
 * width, and the keep-locked operations treat rows flagged ROW_LOCKED apart from the others.
 */
#include "rowring.h"

#include <algorithm>
#include <cstring>
#include <vector>

CRowRing::CRowRing(const CScreenCell* blank, int rows, int width, int capacity, CScreenModelContext* context)
    : m_pContext(context ? context : &m_ownContext) {
    // The context gets its capacity, width and blank cell before AllocRows, because every row is
    // constructed with a pointer to it. The width is held between 1 and the capacity.
    m_capacity = std::max(1, capacity);
    m_width = std::clamp(width, 1, m_capacity);
    m_pContext->capacity = m_capacity;
    m_pContext->rowWidth = m_width;
    m_pBlank = blank;
    if (blank) m_pContext->blank = *blank;
    AllocRows(std::max(1, rows));
    for (int i = 0; i < m_rowCount; ++i) m_ppRows[i]->m_width = m_width;
}

// The ring owns its rows, so each row must sit in exactly one slot: a pointer lost by a reordering
// would leak and a doubled one would be deleted twice.
CRowRing::~CRowRing() {
    for (int i = 0; i < m_rowCount; ++i) delete m_ppRows[i];
    delete[] m_ppRows;
}

void CRowRing::AllocRows(int rows) {
    m_rowCount = rows;
    m_ppRows = new CScreenRow*[rows];
    for (int i = 0; i < rows; ++i) m_ppRows[i] = new CScreenRow(m_pContext);
}

const CScreenCell& CRowRing::DefaultFill() const { return m_pContext->blank; }

// Fills without an explicit cell use the copy in the context. Passing none leaves that copy as it
// was.
void CRowRing::SetBlankCell(const CScreenCell* cell) {
    m_pBlank = cell;
    if (cell) m_pContext->blank = *cell;
}

void CRowRing::CopyFrom(const CRowRing& other) {
    const int n = std::max(m_rowCount, other.m_rowCount);
    for (int i = 0; i < n; ++i) {
        CScreenRow* src = other.RowAt(i);
        // A source row with nothing written is skipped, so the matching row here keeps what it
        // held.
        if (src->m_used == 0) continue;
        src->AllocCells();
        m_ppRows[Index(i)]->SetCells(src->m_pCells, std::min(src->m_used, src->m_allocated));
    }
}

// The column is checked against the capacity, not the current width, so cells beyond the visible
// width can be stored. The blink and field notes are only raised here, not lowered when such a
// cell is overwritten.
void CRowRing::SetCell(const CScreenCell& cell, int row, int column) {
    if (row < 0 || row >= m_rowCount) return;
    if (cell.attr & ATTR_BLINK) m_blinkNote = 1;
    if (cell.ext & EXT_FIELD) m_fieldNote = 1;
    CScreenRow* r = RowUnclamped(row);
    if (column >= 0 && column < m_capacity) {
        r->AllocCells();
        if (column < r->m_allocated) {
            r->m_used = std::max(r->m_used, column + 1);
            r->m_pCells[column] = cell;
        }
    }
    if (cell.attr & ATTR_BLINK) r->m_flags |= ROW_BLINK;
}

// All four edges are inclusive and are clipped to the page. Without a cell the context's blank is
// used.
void CRowRing::FillCells(int left, int top, int right, int bottom, const CScreenCell* cell) {
    const CScreenCell& fill = cell ? *cell : DefaultFill();
    bottom = std::min(bottom, m_rowCount - 1);
    right = std::min(right, m_width - 1);
    for (int r = std::max(top, 0); r <= bottom; ++r) {
        CScreenRow* row = RowUnclamped(r);
        row->AllocCells();
        const int last = std::min(std::min(right, row->m_width - 1), row->m_allocated - 1);
        for (int c = std::max(left, 0); c <= last; ++c) row->m_pCells[c] = fill;
        // Everything up to the right edge now counts as written, including cells left of the
        // filled area that had not been used before.
        if (right >= 0) row->m_used = std::min(std::max(row->m_used, right + 1), row->m_allocated);
    }
}

// `end` is exclusive: cells from column + count up to it move left by count, and cells from `end`
// on stay.
void CRowRing::DeleteChars(int row, int column, int count, int end, const CScreenCell* cell) {
    if (row < 0 || row >= m_rowCount || column < 0) return;
    end = std::min(end, m_capacity);
    count = std::min(count, end - column);
    if (count <= 0) return;
    CScreenRow* r = RowUnclamped(row);
    r->ShiftCells(column + count, -count, end, false);
    // Only the cells that the shift vacated are blanked: when fewer than
    // `count` written cells lay right of the cursor, the vacated part starts
    // at the cursor, never left of it.
    const int e = std::min(end, r->m_used);
    // With 7 used cells after the shift, column 5 and count 3, e - count would be 4, so max picks
    // 5 and only cells 5 and 6 are blanked.
    const int first = std::max(e - count, column);
    if (first <= e - 1) FillCells(first, row, e - 1, row, cell);
}

void CRowRing::InsertChars(int row, int column, int count, int end, const CScreenCell* cell) {
    if (row < 0 || row >= m_rowCount || column < 0 || count <= 0) return;
    end = std::min(end, m_capacity);
    if (column >= end) return;
    // When the insertion reaches past `end`, nothing survives to be shifted and only the rest is
    // blanked: column 78, count 5 and end 80 give n = 2, cells 78 and 79.
    const int n = (column + count > end) ? end - column : count;
    if (column + count <= end) RowUnclamped(row)->ShiftCells(column, count, end, false);
    FillCells(column, row, column + n - 1, row, cell);
}

// Moves `count` rows starting at logical `from` to logical `to` as pointers.
void CRowRing::MoveRows(int from, int to, int count) {
    // All pointers are read before any is written, since the two ranges may overlap. Until the
    // caller puts its taken rows back, some slots hold the same row twice.
    std::vector<CScreenRow*> tmp(count);
    for (int i = 0; i < count; ++i) tmp[i] = m_ppRows[Index(from + i)];
    for (int i = 0; i < count; ++i) m_ppRows[Index(to + i)] = tmp[i];
}

// `end` is exclusive. With top 2, count 3 and end 10, rows 2-4 are taken out, rows 5-9 move to
// 2-6, and the taken rows return emptied at 7-9.
void CRowRing::DeleteLines(int top, int count, int end) {
    end = std::min(end, m_rowCount);
    if (top < 0 || top >= end) return;
    count = std::min(count, end - top);
    if (count <= 0) return;
    std::vector<CScreenRow*> taken(count);
    for (int i = 0; i < count; ++i) taken[i] = m_ppRows[Index(top + i)];
    if (end - top - count > 0) MoveRows(top + count, top, end - top - count);
    for (int i = 0; i < count; ++i) {
        taken[i]->Empty();
        m_ppRows[Index(end - count + i)] = taken[i];
    }
}

// The reverse of DeleteLines: with top 2, count 3 and end 10, rows 7-9 are taken out, rows 2-6
// move to 5-9, and the taken rows return emptied at 2-4.
void CRowRing::InsertLines(int top, int count, int end) {
    end = std::min(end, m_rowCount);
    if (top < 0 || top >= end) return;
    count = std::min(count, end - top);
    if (count <= 0) return;
    std::vector<CScreenRow*> taken(count);
    for (int i = 0; i < count; ++i) taken[i] = m_ppRows[Index(end - count + i)];
    if (end - top - count > 0) MoveRows(top, top + count, end - top - count);
    for (int i = 0; i < count; ++i) {
        taken[i]->Empty();
        m_ppRows[Index(top + i)] = taken[i];
    }
}

// Scrolls the whole ring without moving a pointer, and ignores locks. The top rows must be emptied
// before m_start advances, because afterwards the same logical numbers name other rows. With 24
// rows, start 20 and count 5, the new start is 1.
void CRowRing::ScrollUp(int count) {
    count = std::min(count, m_rowCount);
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) m_ppRows[Index(i)]->Empty();
    m_start = (m_start + count) % m_rowCount;
}

void CRowRing::ScrollDown(int count) {
    count = std::min(count, m_rowCount);
    if (count <= 0) return;
    for (int i = m_rowCount - count; i < m_rowCount; ++i) m_ppRows[Index(i)]->Empty();
    // The remainder of a negative number is negative in C++, hence the added m_rowCount: with 24
    // rows, start 2 and count 5, -3 becomes 21.
    m_start = ((m_start - count) % m_rowCount + m_rowCount) % m_rowCount;
}

// Copies an inclusive rectangle between two rings, or within one when both are the same.
// Destination cells outside the clipped rectangle stay as they are.
void CRowRing::CopyRectBetween(const CRowRing& src, CRowRing& dst, int left, int top, int right, int bottom,
                               int dstLeft, int dstTop) {
    // Clip the source to its ring and the destination to the page's rows,
    // width and capacity, so that no host rectangle writes past a row.
    if (left < 0) {
        // Cutting columns off one side moves the other side by as much, so the remaining cells
        // keep their relation: left -2 with dstLeft 5 becomes 0 and 7.
        dstLeft -= left;
        left = 0;
    }
    if (top < 0) {
        dstTop -= top;
        top = 0;
    }
    if (dstLeft < 0) {
        left -= dstLeft;
        dstLeft = 0;
    }
    if (dstTop < 0) {
        top -= dstTop;
        dstTop = 0;
    }
    right = std::min(right, src.m_capacity - 1);
    bottom = std::min(bottom, src.m_rowCount - 1);
    const int dstLimit = std::min(dst.m_width, dst.m_capacity);
    int w = std::min(right - left + 1, dstLimit - dstLeft);
    int h = std::min(bottom - top + 1, dst.m_rowCount - dstTop);
    if (w <= 0 || h <= 0) return;
    auto copyRow = [&](int k) {
        CScreenRow* s = src.RowUnclamped(top + k);
        CScreenRow* d = dst.RowUnclamped(dstTop + k);
        s->AllocCells();
        d->AllocCells();
        const int n = std::min(std::min(w, s->m_allocated - left), d->m_allocated - dstLeft);
        if (n <= 0) return;
        // Source and destination can be the same row when a rectangle moves sideways, so the
        // ranges may overlap and memcpy would not do.
        std::memmove(&d->m_pCells[dstLeft], &s->m_pCells[left], sizeof(CScreenCell) * static_cast<size_t>(n));
        d->m_used = std::max(d->m_used, dstLeft + n);
    };
    // Within one ring the row order matters: moving up copies from the top, moving down from the
    // bottom, so that a source row is read before it is overwritten.
    if (top > dstTop) {
        for (int k = 0; k < h; ++k) copyRow(k);
    } else {
        for (int k = h - 1; k >= 0; --k) copyRow(k);
    }
}

void CRowRing::CopyRect(int left, int top, int right, int bottom, int dstLeft, int dstTop) {
    CopyRectBetween(*this, *this, left, top, right, bottom, dstLeft, dstTop);
}

// Direction 0 scrolls up, any other value down; the edges are inclusive. For rows 3-10 and count
// 2, up copies 5-10 to 3-8 and fills 9-10, down copies 3-8 to 5-10 and fills 3-4. A count of at
// least the height just fills the rectangle.
void CRowRing::ScrollRect(int left, int top, int right, int bottom, int direction, int count,
                          const CScreenCell* cell) {
    if (count < 0) return;
    if (direction == 0) {
        if (top + count <= bottom) {
            CopyRect(left, top + count, right, bottom, left, top);
            FillCells(left, bottom - count + 1, right, bottom, cell);
        } else {
            FillCells(left, top, right, bottom, cell);
        }
    } else {
        if (top <= bottom - count) {
            CopyRect(left, top, right, bottom - count, left, top + count);
            FillCells(left, top, right, top + count - 1, cell);
        } else {
            FillCells(left, top, right, bottom, cell);
        }
    }
}

// Changes only the widths; no cell storage is freed. With `clip` a narrower page also cuts m_used,
// otherwise the rows still count their cells beyond the new width as written.
void CRowRing::SetColumns(int width, bool clip) {
    width = std::clamp(width, 1, m_capacity);
    if (width == m_width) return;
    for (int i = 0; i < m_rowCount; ++i) {
        CScreenRow* r = m_ppRows[i];
        if (clip && width < m_width && r->m_used > width) r->m_used = width;
        r->m_width = width;
    }
    m_pContext->rowWidth = width;
    m_width = width;
}

void CRowRing::LockRows(int first, int count) {
    for (int r = std::max(first, 0); r < first + count && r < m_rowCount; ++r) {
        CScreenRow* row = RowUnclamped(r);
        // Only a change from unlocked to locked is counted, so overlapping lock calls keep
        // m_lockedCount equal to the number of locked rows.
        if (!row->IsLocked()) {
            row->m_flags |= ROW_LOCKED;
            ++m_lockedCount;
        }
    }
}

void CRowRing::UnlockAllRows() {
    for (int i = 0; i < m_rowCount; ++i) {
        if (m_ppRows[i]->IsLocked()) {
            m_ppRows[i]->m_flags &= static_cast<BYTE>(~ROW_LOCKED);
            --m_lockedCount;
        }
    }
}

// Searches from n itself downwards on the page; -1 when no unlocked row is left.
int CRowRing::NextUnlockedRow(int n) const {
    for (int r = std::max(n, 0); r < m_rowCount; ++r)
        if (!RowAt(r)->IsLocked()) return r;
    return -1;
}

int CRowRing::PrevUnlockedRow(int n) const {
    for (int r = std::min(n, m_rowCount - 1); r >= 0; --r)
        if (!RowAt(r)->IsLocked()) return r;
    return -1;
}

// Deletes lines from `row` to the bottom of the page while locked rows hold their places. The
// unlocked positions are treated as one list: with six rows, row 2 locked, row 1 and count 1, the
// list is 1, 3, 4, 5; rows 3, 4, 5 move to 1, 3, 4 and old row 1 returns emptied at 5.
void CRowRing::DeleteLinesKeepLocked(int row, int count) {
    std::vector<int> pos;
    for (int p = NextUnlockedRow(row); p >= 0; p = NextUnlockedRow(p + 1)) pos.push_back(p);
    if (pos.empty() || count <= 0) return;
    const int n = static_cast<int>(pos.size());
    count = std::min(count, n);
    std::vector<CScreenRow*> order;
    for (int k = count; k < n; ++k) order.push_back(RowUnclamped(pos[k]));
    for (int k = 0; k < count; ++k) {
        CScreenRow* r = RowUnclamped(pos[k]);
        r->Empty();
        order.push_back(r);
    }
    // The ring is written only after the new order is complete, because building it still looks
    // rows up by their old positions.
    for (int k = 0; k < n; ++k) m_ppRows[Index(pos[k])] = order[k];
}

// Works like DeleteLinesKeepLocked with the position list built from the bottom up, so the same
// steps push rows down. With positions 5, 4, 3, 1 and count 1, rows 4, 3, 1 move to 5, 4, 3 and
// old row 5 returns emptied at 1.
void CRowRing::InsertLinesKeepLocked(int row, int count) {
    std::vector<int> pos;
    for (int q = PrevUnlockedRow(m_rowCount - 1); q >= row && q >= 0; q = PrevUnlockedRow(q - 1)) {
        pos.push_back(q);
        if (q == 0) break;
    }
    if (pos.empty() || count <= 0) return;
    const int n = static_cast<int>(pos.size());
    count = std::min(count, n);
    std::vector<CScreenRow*> order;
    for (int k = count; k < n; ++k) order.push_back(RowUnclamped(pos[k]));
    for (int k = 0; k < count; ++k) {
        CScreenRow* r = RowUnclamped(pos[k]);
        r->Empty();
        order.push_back(r);
    }
    for (int k = 0; k < n; ++k) m_ppRows[Index(pos[k])] = order[k];
}

namespace {
// A row held back during a keep-locked scroll until the filling position reaches its target.
struct SetAside {
    CScreenRow* row;
    int target;
};

// Places rows left over by a keep-locked scroll into the free positions, so
// the ring always stays a permutation of its rows.
void FillLeftovers(std::vector<CScreenRow*>& placed, std::vector<CScreenRow*>& leftovers) {
    size_t next = 0;
    for (auto& p : placed)
        if (!p && next < leftovers.size()) p = leftovers[next++];
}
}  // namespace

void CRowRing::ScrollUpKeepLocked(int shift, int lines) {
    const int n = m_rowCount;
    if (shift < 0 || lines <= 0) return;
    // A locked row among the last `shift` rows would land past the end of the page, so the call
    // then changes nothing.
    for (int k = std::max(n - shift, 0); k < n; ++k)
        if (RowUnclamped(k)->IsLocked()) return;
    int unlocked = 0;
    for (int k = 0; k < n; ++k)
        if (!RowUnclamped(k)->IsLocked()) ++unlocked;
    // With this cap d, which starts at -lines and rises by one per unlocked row, has reached 0
    // when the pass over the rows ends.
    lines = std::min(lines, unlocked);
    std::vector<CScreenRow*> placed(n, nullptr);
    std::vector<CScreenRow*> leaving;
    std::vector<SetAside> aside;
    size_t oldest = 0;
    int d = -lines;
    // Locked rows are queued in rising target order, so looking at the oldest is enough. It runs
    // after every row, since d must not step over a target that is waiting.
    auto drain = [&] {
        while (oldest < aside.size() && aside[oldest].target == d && d < n) {
            placed[d++] = aside[oldest++].row;
        }
    };
    for (int k = 0; k < n; ++k) {
        CScreenRow* r = RowUnclamped(k);
        if (r->IsLocked()) {
            aside.push_back({r, k + shift});
        } else {
            if (d >= 0 && d < n) placed[d] = r;
            else if (d < 0) leaving.push_back(r);
            ++d;
        }
        if (d >= 0) drain();
    }
    size_t f = 0;
    // Fills the positions left at the bottom, with a waiting locked row where its target comes up
    // and otherwise with an emptied row from the top.
    for (; d < n && d >= 0; ++d) {
        if (oldest < aside.size() && aside[oldest].target == d) {
            placed[d] = aside[oldest++].row;
        } else if (f < leaving.size()) {
            leaving[f]->Empty();
            placed[d] = leaving[f++];
        }
    }
    std::vector<CScreenRow*> rest;
    for (; oldest < aside.size(); ++oldest) rest.push_back(aside[oldest].row);
    for (; f < leaving.size(); ++f) {
        leaving[f]->Empty();
        rest.push_back(leaving[f]);
    }
    FillLeftovers(placed, rest);
    for (int k = 0; k < n; ++k) m_ppRows[Index(k)] = placed[k];
}

// Walks from the bottom, packing unlocked rows downwards in their order and moving each locked row
// up by `shift`. For A B L C D with L locked and shift 1 the result is A L B C D. No row is
// emptied here.
void CRowRing::ScrollDownKeepLocked(int shift) {
    const int n = m_rowCount;
    if (shift < 0) return;
    // A locked row among the first `shift` rows would land above the page, so nothing is changed.
    for (int k = 0; k < std::min(shift, n); ++k)
        if (RowUnclamped(k)->IsLocked()) return;
    std::vector<CScreenRow*> placed(n, nullptr);
    std::vector<SetAside> aside;
    size_t oldest = 0;
    int d = n - 1;
    for (int k = n - 1; k >= 0; --k) {
        CScreenRow* r = RowUnclamped(k);
        if (r->IsLocked()) {
            aside.push_back({r, k - shift});
        } else if (d >= 0) {
            placed[d--] = r;
        } else {
            aside.push_back({r, -1});
        }
        while (oldest < aside.size() && aside[oldest].target == d && d >= 0) placed[d--] = aside[oldest++].row;
    }
    std::vector<CScreenRow*> rest;
    for (; oldest < aside.size(); ++oldest) rest.push_back(aside[oldest].row);
    FillLeftovers(placed, rest);
    for (int k = 0; k < n; ++k) m_ppRows[Index(k)] = placed[k];
}

// Inserts one cell and pushes the text on through the rows, each row's last cell moving to the
// start of the next unlocked one. Width 4, rows ABCD and EFGH, X inserted at row 0, column 1 up to
// row 1, column 3 gives AXBC and DEFG; H is dropped.
void CRowRing::InsertCharAcrossRows(int row0, int col0, int row1, int col1, const CScreenCell& cell) {
    CScreenCell carry = cell;
    row0 = std::max(row0, 0);
    row1 = std::min(row1, m_rowCount - 1);
    for (int r = row0; r <= row1; ++r) {
        CScreenRow* row = RowUnclamped(r);
        if (row->IsLocked()) continue;
        row->AllocCells();
        const int lim = std::min(row->m_width, row->m_allocated) - 1;
        if (lim < 0) continue;
        // Saved before the shift overwrites it; it becomes the carry for the next row.
        const CScreenCell saved = row->m_pCells[lim];
        const int last = std::clamp(r == row1 ? col1 : lim, 0, lim);
        const int first = std::clamp(r == row0 ? col0 : 0, 0, last);
        row->m_used = std::max(row->m_used, last + 1);
        for (int d = last; d > first; --d) row->m_pCells[d] = row->m_pCells[d - 1];
        row->m_pCells[first] = carry;
        carry = saved;
    }
}

// Runs from the bottom row up, so that each row's first cell is known when the row above needs it
// at its end. Deleting at row 0, column 1 turns ABCD and EFGH into ACDE and FGH followed by
// `cell`.
void CRowRing::DeleteCharAcrossRows(int row0, int col0, int row1, int col1, const CScreenCell& cell) {
    CScreenCell carry = cell;
    row0 = std::max(row0, 0);
    row1 = std::min(row1, m_rowCount - 1);
    for (int r = row1; r >= row0; --r) {
        CScreenRow* row = RowUnclamped(r);
        if (row->IsLocked()) continue;
        row->AllocCells();
        const int lim = std::min(row->m_width, row->m_allocated) - 1;
        if (lim < 0) continue;
        const CScreenCell saved = row->m_pCells[0];
        const int last = std::clamp(r == row1 ? col1 : lim, 0, lim);
        const int first = std::clamp(r == row0 ? col0 : 0, 0, last);
        row->m_used = std::max(row->m_used, last + 1);
        for (int s = first; s < last; ++s) row->m_pCells[s] = row->m_pCells[s + 1];
        row->m_pCells[last] = carry;
        carry = saved;
    }
}

// Applies to locked rows too. As a stream the area runs from col0 in the first row to col1 in the
// last with whole rows between; otherwise each row is changed from col0 to col1.
void CRowRing::ChangeAttributes(const CScreenCell& mask, const CScreenCell& value, bool withChars, int col0,
                                int row0, int col1, int row1, bool stream) {
    row0 = std::max(row0, 0);
    row1 = std::min(row1, m_rowCount - 1);
    for (int r = row0; r <= row1; ++r) {
        CScreenRow* row = RowAt(r);
        row->AllocCells();
        int last = (r == row1) ? col1 : (stream ? m_width - 1 : col1);
        last = std::min(last, row->m_allocated - 1);
        const int first = std::max((r == row0 || !stream) ? col0 : 0, 0);
        if (last < 0) continue;
        row->m_used = std::max(row->m_used, last + 1);
        for (int c = first; c <= last; ++c) {
            CScreenCell& x = row->m_pCells[c];
            // Clears the mask's bits, then sets the value's: 0x35 with mask 0x0F and value 0x02
            // becomes 0x32. Value bits outside the mask are set as well.
            x.attr = static_cast<WORD>((x.attr & ~mask.attr) | value.attr);
            x.ext = static_cast<WORD>((x.ext & ~mask.ext) | value.ext);
            if (withChars) {
                x.host = value.host;
                x.glyph = value.glyph;
            }
        }
    }
}
