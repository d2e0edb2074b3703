/*
 * Holds a selection as two raw rectangles, one per band, whose corners are inclusive cells and may
 * lie in reverse order during a drag. Begin plants the first point, Extend moves the selection
 * while m_tracking is set, and SelectWord puts a finished span in one step. The getters work from
 * cached results, which Results rebuilds once m_resultsValid has been cleared. A getter whose mask
 * shares no bit with m_kindMask gets an empty rectangle.
 */
#include "selection.h"

#include "core/emulator.h"
#include "core/history.h"
#include "core/neighbours/dbcs.h"
#include "core/neighbours/settings.h"
#include "splitwnd.h"

#include <platform/user.h>

#include <algorithm>

namespace {
constexpr RECT kUnset{-1, -1, -1, -1};
bool IsSet(const RECT& r) { return r.left != -1 || r.top != -1 || r.right != -1 || r.bottom != -1; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
int HistoryLines() { return g_pSplitWnd && g_pSplitWnd->m_pHistory ? g_pSplitWnd->m_pHistory->m_count : 0; }

// Turns inclusive corners into an end-exclusive rectangle: {10,5,4,5} becomes {4,5,11,6}. An unset
// rectangle keeps its -1 values, because nothing is added when right is -1.
RECT Normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.right != -1) ++r.right, ++r.bottom;
    return r;
}

bool IsDbcsLanguageSystem() {
    const DBCSSTATE* s = DBCS_GetState();
    return s && s->enabled && (s->language == 13 || s->language == 18 || s->language == 19 || s->language == 20);
}
}  // namespace

CSelection::CSelection() : m_screen(kUnset), m_history(kUnset), m_historyResult{}, m_screenResult{} {}

bool CSelection::IsEmpty() {
    return Empty(GetHistoryRect(255)) && Empty(GetScreenRect(255));
}

void CSelection::Repaint(HWND window) {
    if (!window) {
        if (g_pSplitWnd) g_pSplitWnd->InvalidateAll(true);
        return;
    }
    ::InvalidateRect(window, nullptr, FALSE);
    ::UpdateWindow(window);
}

void CSelection::Clear(int, int, BOOL repaint) {
    const bool shown = !Empty(m_historyResult) || !Empty(m_screenResult);
    m_screen = m_history = kUnset;
    m_historyResult = m_screenResult = RECT{0, 0, 0, 0};
    m_resultsValid = m_dbcsValid = 0;
    m_tracking = 0;
    m_extended = 0;
    if (repaint && shown) Repaint();
}

void CSelection::Begin(BYTE mask, int band, POINT point) {
    // Fixed here for the whole drag: Extend reads only m_lineMode, so a setting changed midway
    // waits for the next Begin or SelectWord.
    m_lineMode = EMU_GetIntSetting(24) == 0 ? 1 : 0;
    // The cached rectangles must be current before Clear zeroes them, or shown could be wrong.
    // Clear itself does not repaint here; that waits until the new anchor is in place.
    Results();
    const bool shown = !Empty(m_historyResult) || !Empty(m_screenResult);
    if (!(mask & m_kindMask)) m_kindMask = mask;
    Clear();
    const RECT at{point.x, point.y, point.x, point.y};
    if (band == SELBAND_HISTORY) {
        m_history = at;
        m_anchorBand = SELBAND_HISTORY;
    } else {
        m_screen = at;
        m_anchorBand = SELBAND_SCREEN;
    }
    m_tracking = 1;
    m_resultsValid = 0;
    // Until Extend or SelectWord sets this, Results yields empty rectangles, so a plain click
    // selects nothing.
    m_extended = 0;
    m_direction = 0;
    if (shown) Repaint();
}

// Moves one corner of b to p and keeps the anchor in the other. m_direction tells which corner
// moves: 1 left/top, 2 right/bottom, 0 undecided. From an anchor at (10,5), a move to (6,5) gives
// {6,5,10,5} with direction 1; a further move to (4,5) gives {10,5,4,5} with direction 2, and
// Normalised later orders the columns. The result is true only when b changed, so a move within
// one cell asks for no repaint.
bool CSelection::InBandStep(RECT& b, POINT p) {
    m_extended = 1;
    if (b.left == b.right && b.top == b.bottom) m_direction = 0;
    const RECT before = b;
    if (p.y != b.top || b.top != b.bottom || m_direction != 0) {
        if (m_direction == 0) m_direction = p.y < b.top ? 1 : 2;
        if (m_direction == 1) {
            if (p.y < b.bottom) {
                b.left = p.x, b.top = p.y;
            } else {
                // The pointer has reached or passed the anchor's row, so the anchor is copied to
                // left/top before p overwrites right/bottom.
                b.left = b.right, b.top = b.bottom;
                b.right = p.x, b.bottom = p.y;
                m_direction = 2;
            }
        } else if (p.y < b.top) {
            b.right = b.left, b.bottom = b.top;
            b.left = p.x, b.top = p.y;
            m_direction = 1;
        } else {
            b.right = p.x, b.bottom = p.y;
        }
    } else if (p.x < b.left) {
        b.left = p.x;
        m_direction = 1;
    } else {
        b.right = p.x;
        m_direction = 2;
    }
    return before.left != b.left || before.top != b.top || before.right != b.right || before.bottom != b.bottom;
}

void CSelection::Extend(BYTE mask, int band, POINT p) {
    if (!m_tracking) return;
    bool repaint = false;
    if (!(mask & m_kindMask)) {
        Clear();
        m_tracking = 1;
        m_kindMask = mask;
        repaint = true;
    }
    if (band == SELBAND_HISTORY) {
        // Back in the anchor's band, the part in the other band is dropped.
        if (IsSet(m_screen) && m_anchorBand == SELBAND_HISTORY) m_screen = kUnset, repaint = true;
        // No history part yet: it now starts at p, and the screen part starts at its top row. With
        // m_lineMode set the two join like running text, the history reaching SEL_END_OF_LINE and
        // the screen starting at column 0. With it 0 they share their left and right columns and
        // form one block.
        if (!IsSet(m_history)) {
            m_history.left = p.x, m_history.top = p.y;
            m_screen.left = m_lineMode ? 0 : p.x;
            m_screen.top = 0;
            m_history.bottom = HistoryLines();
            m_history.right = m_lineMode ? SEL_END_OF_LINE : m_screen.right;
            m_extended = 1;
            repaint = true;
        } else if (m_anchorBand == SELBAND_SCREEN) {
            const bool moved = m_history.left != p.x || m_history.top != p.y;
            m_history.left = p.x, m_history.top = p.y;
            if (!m_lineMode) m_screen.left = p.x;
            repaint = repaint || moved;
        } else {
            repaint = InBandStep(m_history, p) || repaint;
        }
    } else if (band == SELBAND_SCREEN) {
        if (IsSet(m_history) && m_anchorBand == SELBAND_SCREEN) m_history = kUnset, repaint = true;
        if (!IsSet(m_screen)) {
            m_screen.left = m_lineMode ? 0 : m_history.left;
            m_screen.top = 0;
            m_history.bottom = HistoryLines();
            m_history.right = m_lineMode ? SEL_END_OF_LINE : p.x;
            m_screen.right = p.x, m_screen.bottom = p.y;
            m_extended = 1;
            repaint = true;
        } else if (m_anchorBand == SELBAND_HISTORY) {
            const bool moved = m_screen.right != p.x || m_screen.bottom != p.y;
            m_screen.right = p.x, m_screen.bottom = p.y;
            // Without line mode the history part's right column has to follow the pointer, or the
            // two parts would no longer line up.
            if (!m_lineMode) m_history.right = p.x;
            repaint = repaint || moved;
        } else {
            repaint = InBandStep(m_screen, p) || repaint;
        }
    } else {
        return;
    }
    if (repaint) {
        // Cleared before Repaint, so that a paint asking for the rectangles gets the new ones.
        m_resultsValid = 0;
        Repaint();
    }
}

// The rectangles stay, so the selection can still be read after the drag; Extend just stops
// reacting.
void CSelection::StopTracking(BYTE, POINT) { m_tracking = 0; }

void CSelection::SelectWord(BYTE mask, HWND window, int first, int end, int row, int band) {
    m_tracking = 1;
    if (!(mask & m_kindMask)) {
        Clear();
        m_tracking = 1;
        m_kindMask = mask;
    }
    m_lineMode = EMU_GetIntSetting(24) == 0 ? 1 : 0;
    // With m_lineMode 0, the -1 offsets the column Normalised adds: end 9 is stored as 8 and read
    // back as 9.
    const int x = m_lineMode ? end : end - 1;
    if (band == SELBAND_HISTORY) {
        const bool wide = IsSet(m_screen) && m_screen.top != m_screen.bottom;
        m_screen = kUnset;
        m_history = RECT{first, row, x, row};
        m_anchorBand = SELBAND_HISTORY;
        Repaint(wide ? nullptr : window);
    } else {
        const bool wide = IsSet(m_history) && m_history.top != m_history.bottom;
        m_history = kUnset;
        m_screen = RECT{first, row, x, row};
        m_anchorBand = SELBAND_SCREEN;
        Repaint(wide ? nullptr : window);
    }
    m_extended = 1;
    m_resultsValid = 0;
}

// Does the work once per change; later reads use the cache. A band without a part reads as
// {0,0,0,0} instead of -1 values.
void CSelection::Results() {
    if (m_resultsValid) return;
    if (m_extended) {
        m_historyResult = Normalised(m_history);
        m_screenResult = Normalised(m_screen);
        if (!IsSet(m_history)) m_historyResult = RECT{0, 0, 0, 0};
        if (!IsSet(m_screen)) m_screenResult = RECT{0, 0, 0, 0};
    } else {
        m_historyResult.right = m_historyResult.left, m_historyResult.bottom = m_historyResult.top;
        m_screenResult.right = m_screenResult.left, m_screenResult.bottom = m_screenResult.top;
    }
    m_resultsValid = 1;
    m_dbcsValid = 0;
}

RECT CSelection::GetHistoryRect(BYTE mask, int* lineMode) {
    if (lineMode) *lineMode = m_lineMode;
    if (!(mask & m_kindMask)) return m_empty;
    Results();
    return m_historyResult;
}

RECT CSelection::GetScreenRect(BYTE mask, int* lineMode) {
    if (lineMode) *lineMode = m_lineMode;
    if (!(mask & m_kindMask)) return m_empty;
    Results();
    return m_screenResult;
}

// Widens the rectangle where an edge would cut a double-width character: left 5 on a trailing half
// becomes 4, and right 9 with a leading half in column 8 becomes 10. The left edge is tested on
// the first row only, the right edge on the last.
RECT CSelection::GetScreenRectDbcs(BYTE mask) {
    RECT r = GetScreenRect(mask);
    if (!IsDbcsLanguageSystem() || Empty(r) || !g_pCurrentEmulator || !g_pCurrentEmulator->Page()) return r;
    CScreenPage* page = g_pCurrentEmulator->Page();
    auto half = [&](int column, int row) {
        row = std::min(row, page->m_rows - 1);
        const CScreenCell* c = page->m_pRing->RowAt(row)->CellAt(column);
        return c ? (c->ext & EXT_DBCS_MASK) >> EXT_DBCS_SHIFT : 0;
    };
    if (half(r.left, r.top) == DBCS_HALF_TRAIL) --r.left;
    if (half(r.right - 1, r.bottom - 1) == DBCS_HALF_LEAD) --r.right;
    return r;
}

RECT CSelection::GetHistoryRectDbcs(BYTE mask) {
    RECT r = GetHistoryRect(mask);
    CHistoryBuffer* h = g_pSplitWnd ? g_pSplitWnd->m_pHistory : nullptr;
    if (!IsDbcsLanguageSystem() || Empty(r) || !h) return r;
    CHistoryRecord rec;
    auto half = [&](int column, int row) {
        // An unreadable row or a column outside the record counts as no half, so the edge stays
        // put. A right corner stored as SEL_END_OF_LINE reads back as 133, which makes this look
        // up column 132.
        if (!h->ReadRecord(row, &rec) || column < 0 || column >= HISTORY_COLUMNS) return 0;
        return (rec.cells[column].attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT;
    };
    if (half(r.left, r.top) == DBCS_HALF_TRAIL) --r.left;
    if (half(r.right - 1, r.bottom - 1) == DBCS_HALF_LEAD) --r.right;
    return r;
}
