/*
 * Keeps one flag per column and answers tab movement by scanning them from the column beside the
 * cursor. Searches and edits stop at the page width, while the constructor and ClearAll cover the
 * whole array.
 */
#include "tabstops.h"

#include <algorithm>
#include <iterator>

CTabStops::CTabStops(int interval, int width) : m_width(std::clamp(width, 0, TABSTOP_COLUMNS)), m_interval(interval) {
    if (interval <= 0) {
        m_stops[0] = 1;
        return;
    }
    for (int c = 0; c < TABSTOP_COLUMNS; c += interval) m_stops[c] = 1;
}

// With width 80 and stops every 8, NextStop(70, 3) finds only 72, so it returns the last column,
// 79; with no stop ahead the column comes back unchanged.
int CTabStops::NextStop(int column, int n) const {
    int found = 0;
    for (int c = std::max(column + 1, 0); c < m_width; ++c) {
        if (m_stops[c] && ++found >= n) return c;
    }
    return found > 0 ? m_width - 1 : column;
}

int CTabStops::PrevStop(int column, int n) const {
    int found = 0;
    for (int c = std::min(column - 1, m_width - 1); c >= 0; --c) {
        if (m_stops[c] && ++found >= n) return c;
    }
    return found > 0 ? 0 : column;
}

void CTabStops::Set(int column) {
    if (column >= 0 && column < m_width) m_stops[column] = 1;
}

void CTabStops::Clear(int column) {
    if (column >= 0 && column < m_width) m_stops[column] = 0;
}

void CTabStops::ClearAll() { std::fill(std::begin(m_stops), std::end(m_stops), 0); }
