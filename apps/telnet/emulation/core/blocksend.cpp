#include "blocksend.h"

#include <algorithm>

#include "emulator.h"

bool CBlockSend::IsProtectedCell(const CScreenCell* cell) const {
    if (!cell) return false;
    if (cell->ext & EXT_PROTECTED) return true;
    if (!m_pOwner || !m_pOwner->IsBlockMode()) return false;
    if (m_flags & BLOCK_PROTECT_ALL) return true;
    const WORD a = cell->attr;
    return ((a & ATTR_REVERSE) && (m_flags & BLOCK_PROTECT_REVERSE)) ||
           ((a & ATTR_UNDERLINE) && (m_flags & BLOCK_PROTECT_UNDERLINE)) ||
           ((a & ATTR_BOLD) && (m_flags & BLOCK_PROTECT_BOLD)) ||
           ((a & ATTR_BLINK) && (m_flags & BLOCK_PROTECT_BLINK)) ||
           ((a & ATTR_INVISIBLE) && (m_flags & BLOCK_PROTECT_INVISIBLE));
}

bool CBlockSend::RowHasProtected(int row, int column) const {
    CScreenRow* r = m_pOwner->Ring()->RowAt(row);
    r->AllocCells();
    const int used = std::min(r->m_used, r->m_allocated);
    for (int c = std::max(column, 0); c < used; ++c)
        if (IsProtectedCell(&r->m_pCells[c])) return true;
    return false;
}
