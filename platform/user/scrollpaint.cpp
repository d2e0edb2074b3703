// How a scroll bar looks and where its parts lie: one drawing for the
// scroll bar control, the scroll bars of windows (WS_HSCROLL/WS_VSCROLL)
// and the drop button of combo boxes.
#include "controls.h"

#include <platform/gdi.h>

#include <algorithm>

namespace platform::user::controls {

namespace {

// Turns a range, page and position into a layout, and draws bars and arrow buttons from it.
// Offsets in the layout run along the bar from its top or left end, so one calculation serves both
// directions, and painting and hit testing agree on where the thumb is. System colours are passed
// as brushes in the form FillRect accepts, the colour index plus one.
HBRUSH SysBrush(int color) { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color + 1)); }

// A raised button face over `r`.
void Face(HDC dc, RECT r) {
    FillRect(dc, &r, SysBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

}  // namespace

ScrollBarLayout MeasureScrollBar(bool vertical, int length, int min, int max, UINT page, int pos) {
    ScrollBarLayout g;
    g.length = length;
    // Half the length at most, so the two arrows of a short bar do not overlap.
    g.arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
    const int track = std::max(0, length - 2 * g.arrow);
    const int maxPos = std::max(min, max - std::max(0, static_cast<int>(page) - 1));
    const int span = maxPos - min;
    // The thumb takes the page's share of the track: length 200, arrows of 16, range 0..99 and
    // page 10 give 168 * 10 / 100 = 16. At position 45 of 90 it starts at 16 + 152 * 45 / 90 = 92.
    g.thumb = page ? std::max(8, track * static_cast<int>(page) / std::max(1, max - min + 1))
                   : GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    // The minimum of 8 may exceed a short track.
    g.thumb = std::min(g.thumb, track);
    g.thumbAt = g.arrow + (span > 0 ? (track - g.thumb) * (std::clamp(pos, min, maxPos) - min) / span : 0);
    g.hasThumb = span > 0 && track >= 8;
    return g;
}

// Toward is 0 for up, 1 for down, 2 for left and any other value for right.
void DrawArrowButton(HDC dc, RECT r, int toward, bool enabled) {
    if (!dc) return;
    Face(dc, r);
    HBRUSH ink = SysBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A 16 by 16 button gets 4 rows, 1, 3, 5 and 7 pixels wide.
    const int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    for (int i = 0; i < size; ++i) {
        // Row i of the triangle, from its point outwards.
        RECT line{};
        switch (toward) {
        case 0: line = {cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}; break;
        case 1: line = {cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}; break;
        case 2: line = {cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}; break;
        default: line = {cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}; break;
        }
        FillRect(dc, &line, ink);
    }
}

void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollBarLayout& g, bool enabled, UINT disabledArrows,
                   HBRUSH track) {
    if (!dc) return;
    // Without a track brush the background is left as it is.
    if (track) FillRect(dc, &r, track);
    auto span = [&](int from, int to) {
        return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
    };
    // A bar without a thumb also gets both arrows greyed.
    enabled = enabled && g.hasThumb;
    DrawArrowButton(dc, span(0, g.arrow), vertical ? 0 : 2, enabled && !(disabledArrows & ESB_DISABLE_LTUP));
    DrawArrowButton(dc, span(g.length - g.arrow, g.length), vertical ? 1 : 3,
                    enabled && !(disabledArrows & ESB_DISABLE_RTDN));
    if (enabled) Face(dc, span(g.thumbAt, g.thumbAt + g.thumb));
}

}  // namespace platform::user::controls
