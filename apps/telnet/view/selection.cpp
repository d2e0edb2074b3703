#include "selection.h"

#include <algorithm>

RECT CSelection::BandRect(BYTE band, bool block) const {
    if (m_band == SELBAND_NONE || band != m_band) return RECT{0, 0, 0, 0};
    POINT a = m_anchor, b = m_end;
    if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
    if (block) return RECT{std::min(a.x, b.x), a.y, std::max(a.x, b.x) + 1, b.y + 1};
    // Stream form: left is where the first row starts, right where the last ends.
    return RECT{a.x, a.y, b.x + 1, b.y + 1};
}
