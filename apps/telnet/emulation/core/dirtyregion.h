// The pending changed run of one row, waiting to be repainted.
#pragma once

#include <platform/types.h>

class CEmulator;

class CDirtyRegion {
public:
    explicit CDirtyRegion(CEmulator* owner) : m_pOwner(owner) {}
    void Reset() { m_first = m_last = m_row = 0, m_pending = 0; }
    void Flush(bool now);
    // Starts or widens the pending run; a run on another row is flushed first.
    void Add(int lastColumn, int row, int firstColumn);
    bool IsPending() const { return m_pending == PENDING; }

    static constexpr BYTE PENDING = 2;
    int m_first = 0;
    int m_last = 0;
    int m_row = 0;
    BYTE m_pending = 0;
    CEmulator* m_pOwner;
};
