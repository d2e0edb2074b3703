// The mouse selection of the terminal window: a stream or block of cells in
// the history band (1) or the screen band (2).
#pragma once

#include <platform/types.h>

constexpr BYTE SELBAND_NONE = 0;
constexpr BYTE SELBAND_HISTORY = 1;
constexpr BYTE SELBAND_SCREEN = 2;

class CSelection {
public:
    void Clear() { m_band = SELBAND_NONE, m_anchor = m_end = POINT{0, 0}; }
    void Set(BYTE band, POINT anchor, POINT end) { m_band = band, m_anchor = anchor, m_end = end; }
    bool IsEmpty() const { return m_band == SELBAND_NONE; }
    bool IsTracking() const { return m_tracking; }
    void SetTracking(bool on) { m_tracking = on; }
    BYTE Band() const { return m_band; }
    // The selected cells of a band, normalised (right and bottom exclusive);
    // empty when the band holds no selection.
    RECT BandRect(BYTE band, bool block) const;

private:
    BYTE m_band = SELBAND_NONE;
    POINT m_anchor{0, 0};
    POINT m_end{0, 0};
    bool m_tracking = false;
};
