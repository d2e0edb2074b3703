// The drawing target of a device context and the pixel operations every
// drawing call shares: clipping spans, binary (ROP2) and ternary (ROP3)
// raster operations, brush patterns and pens.
#pragma once

#include "gdi/objects.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::gdi {

// What a DC draws into, in surface coordinates (device + origin).
struct Canvas {
    std::uint32_t* base = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    bool mono = false;
    POINT origin{};
    std::vector<RECT> clip;  // surface coordinates, within the pixels
    RECT clipBox{};
    std::uint32_t* Row(int y) const { return base + static_cast<std::ptrdiff_t>(y) * stride; }
    bool Visible(int x, int y) const {
        if (x < clipBox.left || x >= clipBox.right || y < clipBox.top || y >= clipBox.bottom) return false;
        if (clip.size() == 1) return true;
        for (const RECT& r : clip)
            if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return true;
        return false;
    }
};

// False when the DC has nothing to draw into (an information context).
bool MakeCanvas(Dc& dc, Canvas& out);
// The whole pixel area a DC draws into, ignoring clipping (for sources).
bool MakeSourceCanvas(Dc& dc, Canvas& out);

// Logical to device coordinates under the DC's mapping.
POINT ToDevice(const DcState& s, int x, int y);
POINT ToLogical(const DcState& s, int x, int y);
// Logical to surface coordinates.
inline POINT ToSurface(const Dc& dc, const Canvas& c, int x, int y) {
    POINT p = ToDevice(dc.s, x, y);
    return POINT{p.x + c.origin.x, p.y + c.origin.y};
}
// A logical rectangle in surface coordinates, normalised.
RECT RectToSurface(const Dc& dc, const Canvas& c, const RECT& r);

// Calls f(row, x0, x1) for each visible part of [x0, x1) on row y.
template <class F>
void ForSpan(const Canvas& c, int y, int x0, int x1, F&& f) {
    if (y < c.clipBox.top || y >= c.clipBox.bottom) return;
    std::uint32_t* row = c.Row(y);
    for (const RECT& r : c.clip) {
        if (y < r.top || y >= r.bottom) continue;
        int a = std::max(x0, static_cast<int>(r.left));
        int b = std::min(x1, static_cast<int>(r.right));
        if (a < b) f(row, a, b);
    }
}

inline std::uint32_t Rop2(int rop2, std::uint32_t p, std::uint32_t d) {
    switch (rop2) {
        case R2_COPYPEN: return p;
        case R2_XORPEN: return (p ^ d) & 0xFFFFFF;
        case R2_NOT: return ~d & 0xFFFFFF;
        case R2_NOP: return d;
        case R2_BLACK: return 0;
        case R2_WHITE: return 0xFFFFFF;
        default: break;
    }
    unsigned table = static_cast<unsigned>(rop2 - 1) & 15;
    std::uint32_t r = 0;
    if (table & 1) r |= ~p & ~d;
    if (table & 2) r |= ~p & d;
    if (table & 4) r |= p & ~d;
    if (table & 8) r |= p & d;
    return r & 0xFFFFFF;
}

inline std::uint32_t Rop3(unsigned rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    switch (rop) {
        case 0xCC: return s;
        case 0xF0: return p;
        case 0x66: return (s ^ d) & 0xFFFFFF;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x55: return ~d & 0xFFFFFF;
        case 0x5A: return (p ^ d) & 0xFFFFFF;
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFF;
        case 0x33: return ~s & 0xFFFFFF;
        case 0xAA: return d;
        case 0xB8: return ((s & d) | (~s & p)) & 0xFFFFFF;
        case 0xE2: return ((s & p) | (~s & d)) & 0xFFFFFF;
        default: break;
    }
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((rop >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & 0xFFFFFF;
}

// Does the raster operation read the source / the pattern?
inline bool RopUsesSource(unsigned rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
inline bool RopUsesPattern(unsigned rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

// A brush made ready for one drawing call on one canvas.
struct BrushInk {
    bool null = true;
    bool solid = true;
    std::uint32_t color = 0;
    int pw = 0, ph = 0;
    std::vector<std::uint32_t> pattern;
    std::vector<std::uint8_t> background;  // hatch background pixels
    bool transparentBackground = false;
    POINT org{};  // surface position of the pattern's (0,0)
    std::uint32_t At(int x, int y) const {
        if (solid) return color;
        int px = (x - org.x) % pw, py = (y - org.y) % ph;
        if (px < 0) px += pw;
        if (py < 0) py += ph;
        return pattern[static_cast<size_t>(py) * pw + px];
    }
    bool Skip(int x, int y) const {
        if (solid || !transparentBackground) return false;
        int px = (x - org.x) % pw, py = (y - org.y) % ph;
        if (px < 0) px += pw;
        if (py < 0) py += ph;
        return background[static_cast<size_t>(py) * pw + px] != 0;
    }
};
BrushInk MakeBrushInk(const Dc& dc, const Canvas& c, const Brush* brush);

// Fills [x0, x1) on row y with the brush through the DC's ROP2.
void FillSpanBrush(const Canvas& c, const BrushInk& ink, int rop2, int y, int x0, int x1);
void FillRectBrush(const Canvas& c, const BrushInk& ink, int rop2, const RECT& surfaceRect);

struct PenInk {
    bool null = true;
    std::uint32_t color = 0;
    std::uint32_t bkColor = 0;
    bool opaqueGaps = false;
    int width = 1;
    UINT style = PS_SOLID;
};
PenInk MakePenInk(const Dc& dc, const Canvas& c);

void PlotPixel(const Canvas& c, int rop2, int x, int y, std::uint32_t color);
// A pen dot of the pen's width centred on (x, y).
void PlotPen(const Canvas& c, const PenInk& pen, int rop2, int x, int y, std::uint32_t color);
// A line from a to b, excluding b, in surface coordinates. `styleStep`
// carries the dash position from one segment to the next.
void DrawLineSurface(const Canvas& c, const PenInk& pen, int rop2, POINT a, POINT b, int& styleStep);

}  // namespace platform::gdi
