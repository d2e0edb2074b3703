// The 132 tab-stop flags of a page.
#pragma once

constexpr int TABSTOP_COLUMNS = 132;

class CTabStops {
public:
    CTabStops(int interval, int width);
    ~CTabStops() = default;

    int NextStop(int column, int n) const;
    int PrevStop(int column, int n) const;
    void Set(int column);
    void Clear(int column);
    void ClearAll();
    // Checks against the full array and not m_width, so a stop the constructor laid beyond a
    // narrow page still reads as set.
    bool IsStop(int column) const { return column >= 0 && column < TABSTOP_COLUMNS && m_stops[column] != 0; }

    int m_stops[TABSTOP_COLUMNS] = {};
    int m_width;
    int m_interval;
};
