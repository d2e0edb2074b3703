/*
 * Collects changed columns of one row into a single paint request, which is issued on a flush or
 * when another row is touched.
 */
#include "dirtyregion.h"

#include "emulator.h"

// m_last is inclusive but the paint bounds are exclusive, hence the + 1. Without an owner the run
// is simply dropped.
void CDirtyRegion::Flush(bool now) {
    if (m_pending == PENDING && m_pOwner) {
        if (now)
            m_pOwner->PaintRectNow(m_first, m_row, m_last + 1, m_row + 1);
        else
            m_pOwner->PostDisplayOpRect(m_first, m_row, m_last + 1, m_row + 1, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
    }
    Reset();
}

void CDirtyRegion::Add(int lastColumn, int row, int firstColumn) {
    if (m_pending == PENDING && row != m_row) Flush(false);
    if (m_pending != PENDING) {
        m_first = firstColumn;
        m_last = lastColumn;
        m_row = row;
        m_pending = PENDING;
        return;
    }
    if (lastColumn > m_last) m_last = lastColumn;
    if (firstColumn < m_first) m_first = firstColumn;
}
