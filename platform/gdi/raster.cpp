/*
 * Turns a device context into pixels that can be drawn on, and puts brush fills and pen lines
 * there. A drawing call first builds a canvas, which carries the pixel base, size and clip, then
 * an ink with the brush or pen colours already converted to pixel values, and hands both to the
 * span and line routines. The canvas has to come first, because the ink depends on whether it is
 * monochrome and, for brushes, on its origin. The routines write only where ForSpan or Visible
 * lets them, and apply the raster operation against the old pixel.
 */
#include "gdi/raster.h"

#if __has_include(<platform/internal/surface.h>)
#include <platform/internal/surface.h>
#define TV_GDI_HAS_SURFACE 1
#endif

#include <cstdlib>

namespace platform::gdi {

namespace {

// An empty result is always all zeros, so callers need to test only one side, as MakeCanvas does
// with left and right.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
    return r;
}

// A surface is preferred; otherwise a memory DC uses its selected bitmap and other DCs the screen
// bitmap. Information contexts and DCs without bits fail. The origin is set only for surfaces.
bool PixelsOf(Dc& dc, Canvas& out) {
    out = Canvas{};
    if (dc.info) return false;
#ifdef TV_GDI_HAS_SURFACE
    if (dc.surface) {
        out.base = dc.surface->pixels.data();
        out.stride = dc.surface->stride;
        out.width = dc.surface->width;
        out.height = dc.surface->height;
        out.origin = dc.origin;
        return out.base != nullptr;
    }
#endif
    Bitmap* bm = dc.memory ? dc.s.bitmap.get() : dc.screenBitmap.get();
    if (!bm || !bm->bits) return false;
    out.base = bm->bits;
    out.stride = bm->stride;
    out.width = bm->width;
    out.height = bm->height;
    out.mono = bm->bpp == 1;
    return true;
}

}  // namespace

// For reading pixels: the whole bitmap or surface is open, and neither the DC's clip region nor
// its visible rectangles narrow it.
bool MakeSourceCanvas(Dc& dc, Canvas& out) {
    if (!PixelsOf(dc, out)) return false;
    RECT all{0, 0, out.width, out.height};
    out.clip.push_back(all);
    out.clipBox = all;
    return true;
}

// For drawing. Success means that there are pixels, not that any can be seen: the clip may come
// out empty, and drawing then has no effect.
bool MakeCanvas(Dc& dc, Canvas& out) {
    if (!PixelsOf(dc, out)) return false;
    RECT all{0, 0, out.width, out.height};
    std::vector<RECT> base;
    if (dc.surface) {
        for (const RECT& r : dc.visible) {
            RECT v = Intersect(r, all);
            if (v.right > v.left) base.push_back(v);
        }
    } else {
        base.push_back(all);
    }
    if (dc.s.hasClip) {
        Region user = dc.s.clip;
        // The clip region is kept relative to the DC, the visible rectangles relative to the
        // surface, so it is moved by the origin before the two are combined.
        user.Offset(dc.origin.x, dc.origin.y);
        Region visible;
        visible.SetRects(base);
        out.clip = Region::Combine(visible, user, RGN_AND).Rects();
    } else {
        out.clip = std::move(base);
    }
    // With an empty clip the box stays all zeros, and FillRectBrush finds no rows to loop over.
    out.clipBox = RECT{0, 0, 0, 0};
    if (!out.clip.empty()) {
        out.clipBox = out.clip.front();
        for (const RECT& r : out.clip) {
            out.clipBox.left = std::min(out.clipBox.left, r.left);
            out.clipBox.top = std::min(out.clipBox.top, r.top);
            out.clipBox.right = std::max(out.clipBox.right, r.right);
            out.clipBox.bottom = std::max(out.clipBox.bottom, r.bottom);
        }
    }
    return true;
}

// Takes logical to device coordinates. MM_TEXT only shifts by the two origins, and a zero window
// extent does the same, which keeps the division below from dividing by zero.
POINT ToDevice(const DcState& s, int x, int y) {
    if (s.mapMode == MM_TEXT || s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return POINT{x - s.windowOrg.x + s.viewportOrg.x, y - s.windowOrg.y + s.viewportOrg.y};
    auto scale = [](int v, int num, int den) {
        // The product is formed in 64 bits, as two large ints could overflow 32. With a positive
        // den, halves round away from zero: 5 * 1 / 2 gives 3 and -5 gives -3.
        long long n = static_cast<long long>(v) * num;
        return static_cast<LONG>(n >= 0 ? (n + den / 2) / den : -((-n + den / 2) / den));
    };
    if (s.windowExt.cx < 0 || s.windowExt.cy < 0)
        return POINT{scale(x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
                     scale(y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y};
    return POINT{scale(x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
                 scale(y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y};
}

POINT ToLogical(const DcState& s, int x, int y) {
    if (s.mapMode == MM_TEXT || s.viewportExt.cx == 0 || s.viewportExt.cy == 0)
        return POINT{x - s.viewportOrg.x + s.windowOrg.x, y - s.viewportOrg.y + s.windowOrg.y};
    auto scale = [](int v, int num, int den) {
        long long n = static_cast<long long>(v) * num;
        // Truncates toward zero, unlike ToDevice: with a window extent of 1 and a viewport extent
        // of 2, device 5 becomes 2 and -5 becomes -2. A round trip therefore need not return the
        // same point.
        return static_cast<LONG>(n / den);
    };
    return POINT{scale(x - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x,
                 scale(y - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y};
}

RECT RectToSurface(const Dc& dc, const Canvas& c, const RECT& r) {
    POINT a = ToSurface(dc, c, r.left, r.top);
    POINT b = ToSurface(dc, c, r.right, r.bottom);
    // A negative extent flips an axis and swaps the mapped corners, so they are sorted again to
    // keep left <= right and top <= bottom.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

BrushInk MakeBrushInk(const Dc& dc, const Canvas& c, const Brush* brush) {
    BrushInk ink;
    if (!brush || brush->style == BS_NULL) return ink;
    ink.null = false;
    // The pattern is anchored to the DC's origin plus its brush origin, in surface coordinates, so
    // neighbouring fills line up whatever rectangle each one covers.
    ink.org = POINT{c.origin.x + dc.s.brushOrg.x, c.origin.y + dc.s.brushOrg.y};
    auto device = [&](COLORREF color) {
        std::uint32_t p = ToPixel(ResolveColor(dc, color));
        return c.mono ? MonoOf(p) : p;
    };
    COLORREF color = brush->dcBrush ? dc.s.dcBrushColor : brush->color;
    if (brush->style == BS_SOLID) {
        ink.color = device(color);
        return ink;
    }
    ink.solid = false;
    if (brush->style == BS_HATCHED) {
        ink.pw = ink.ph = 8;
        // All 64 cells start as background; the loop then draws the hatch lines over them and
        // clears their background mark. HS_CROSS sets 15 cells, a row and a column sharing one,
        // while HS_DIAGCROSS sets 16, as its diagonals do not meet in a cell.
        ink.pattern.assign(64, device(dc.s.bkColor));
        ink.background.assign(64, 1);
        ink.transparentBackground = dc.s.bkMode == TRANSPARENT;
        std::uint32_t fg = device(color);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (brush->hatch) {
                    case HS_HORIZONTAL: on = y == 0; break;
                    case HS_VERTICAL: on = x == 0; break;
                    case HS_FDIAGONAL: on = x == y; break;
                    case HS_BDIAGONAL: on = x == 7 - y; break;
                    case HS_CROSS: on = x == 0 || y == 0; break;
                    case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
                    default: break;
                }
                if (on) {
                    ink.pattern[y * 8 + x] = fg;
                    ink.background[y * 8 + x] = 0;
                }
            }
        return ink;
    }
    // Pattern brushes: a monochrome pattern takes the DC's text (0) and
    // background (1) colours, as monochrome sources always do.
    const Bitmap* pat = brush->pattern.get();
    if (!pat || pat->width <= 0 || pat->height <= 0) {
        // A pattern brush without a usable bitmap is painted solid in the brush colour, which also
        // keeps pw and ph from becoming zero.
        ink.solid = true;
        ink.color = device(color);
        return ink;
    }
    ink.pw = pat->width;
    ink.ph = pat->height;
    ink.pattern.resize(static_cast<size_t>(ink.pw) * ink.ph);
    std::uint32_t fg = device(dc.s.textColor), bg = device(dc.s.bkColor);
    for (int y = 0; y < ink.ph; ++y)
        for (int x = 0; x < ink.pw; ++x) {
            // Each pixel has its own element, in 1 bpp bitmaps too, and the stride counts
            // elements, not bytes.
            std::uint32_t v = pat->bits[static_cast<std::ptrdiff_t>(y) * pat->stride + x];
            if (pat->bpp == 1)
                v = v ? bg : fg;
            else if (c.mono)
                v = MonoOf(v);
            ink.pattern[static_cast<size_t>(y) * ink.pw + x] = v;
        }
    return ink;
}

void FillSpanBrush(const Canvas& c, const BrushInk& ink, int rop2, int y, int x0, int x1) {
    if (ink.null) return;
    ForSpan(c, y, x0, x1, [&](std::uint32_t* row, int a, int b) {
        if (ink.solid) {
            // Copying does not depend on the old pixel, so the span can be filled directly.
            if (rop2 == R2_COPYPEN) {
                std::fill(row + a, row + b, ink.color);
                return;
            }
            for (int x = a; x < b; ++x) row[x] = Rop2(rop2, ink.color, row[x]);
            return;
        }
        for (int x = a; x < b; ++x) {
            // A skipped pixel keeps its old value whatever rop2 is; this is how the gaps of a
            // transparent hatch show what lies beneath.
            if (ink.Skip(x, y)) continue;
            row[x] = Rop2(rop2, ink.At(x, y), row[x]);
        }
    });
}

void FillRectBrush(const Canvas& c, const BrushInk& ink, int rop2, const RECT& r) {
    // Rows outside the clip box are dropped before the loop, so a rectangle far taller than the
    // canvas costs only its visible rows. The bottom row and right column are not painted.
    int top = std::max(r.top, c.clipBox.top), bottom = std::min(r.bottom, c.clipBox.bottom);
    for (int y = top; y < bottom; ++y) FillSpanBrush(c, ink, rop2, y, r.left, r.right);
}

PenInk MakePenInk(const Dc& dc, const Canvas& c) {
    PenInk ink;
    const Pen* pen = dc.s.pen.get();
    if (!pen || (pen->style & PS_STYLE_MASK) == PS_NULL) return ink;
    ink.null = false;
    auto device = [&](COLORREF color) {
        std::uint32_t p = ToPixel(ResolveColor(dc, color));
        return c.mono ? MonoOf(p) : p;
    };
    ink.color = device(pen->dcPen ? dc.s.dcPenColor : pen->color);
    ink.bkColor = device(dc.s.bkColor);
    ink.opaqueGaps = dc.s.bkMode == OPAQUE;
    // A width of 0 means one pixel. It must be settled before the next lines, which turn a dashed
    // pen of width 3 into a solid one.
    ink.width = std::max(1, pen->width);
    ink.style = pen->style & PS_STYLE_MASK;
    if (ink.width > 1 && ink.style != PS_INSIDEFRAME) ink.style = PS_SOLID;  // wide pens are solid
    return ink;
}

void PlotPixel(const Canvas& c, int rop2, int x, int y, std::uint32_t color) {
    if (!c.Visible(x, y)) return;
    std::uint32_t& d = c.Row(y)[x];
    d = Rop2(rop2, color, d);
}

void PlotPen(const Canvas& c, const PenInk& pen, int rop2, int x, int y, std::uint32_t color) {
    if (pen.width <= 1) {
        PlotPixel(c, rop2, x, y, color);
        return;
    }
    int half = pen.width / 2;
    // The pen is a square around the point. Width 3 at x = 10 covers 9 to 11; width 4 covers 8 to
    // 11, with the extra pixel on the left and top.
    int x0 = x - half, y0 = y - half;
    for (int yy = y0; yy < y0 + pen.width; ++yy)
        ForSpan(c, yy, x0, x0 + pen.width, [&](std::uint32_t* row, int a, int b) {
            for (int xx = a; xx < b; ++xx) row[xx] = Rop2(rop2, color, row[xx]);
        });
}

namespace {

// Dash patterns of cosmetic pens, in pixels: on, off, on, off ...
struct DashPattern {
    int count;
    int steps[6];
};
// Indexed by the pen style's own number, so the order must follow PS_SOLID to PS_DASHDOTDOT.
constexpr DashPattern kDashes[] = {
    {0, {}},                      // PS_SOLID
    {2, {18, 6}},                 // PS_DASH
    {2, {3, 3}},                  // PS_DOT
    {4, {9, 6, 3, 6}},            // PS_DASHDOT
    {6, {9, 3, 3, 3, 3, 3}},      // PS_DASHDOTDOT
};

bool DashOn(UINT style, int step) {
    if (style == PS_ALTERNATE) return (step & 1) == 0;
    if (style >= 1 && style <= 4) {
        const DashPattern& d = kDashes[style];
        int total = 0;
        for (int i = 0; i < d.count; ++i) total += d.steps[i];
        // The pattern repeats after its total. For PS_DASHDOT the total is 24, so step 34 becomes
        // 10; taking off the first dash of 9 leaves 1, which falls in the gap of 6 and is off.
        int pos = step % total;
        for (int i = 0; i < d.count; ++i) {
            if (pos < d.steps[i]) return (i & 1) == 0;
            pos -= d.steps[i];
        }
    }
    return true;
}

}  // namespace

// styleStep belongs to the caller and is advanced here, so the dashes run on across the segments
// of a polyline when the same variable is passed again.
void DrawLineSurface(const Canvas& c, const PenInk& pen, int rop2, POINT a, POINT b, int& styleStep) {
    if (pen.null) return;
    int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int x = a.x, y = a.y;
    bool dashed = pen.style != PS_SOLID && pen.style != PS_INSIDEFRAME;
    // Bresenham along the major axis; the end point is not drawn.
    int steps = std::max(dx, dy);
    // From (0,0) to (4,2) err starts at 2 and the points drawn are (0,0), (1,0), (2,1) and (3,1).
    // The next segment can start at (4,2) without drawing that point twice.
    int err = (dx > dy ? dx : -dy) / 2;
    for (int i = 0; i < steps; ++i) {
        if (!dashed) {
            PlotPen(c, pen, rop2, x, y, pen.color);
        } else if (DashOn(pen.style, styleStep)) {
            PlotPen(c, pen, rop2, x, y, pen.color);
        } else if (pen.opaqueGaps) {
            PlotPen(c, pen, rop2, x, y, pen.bkColor);
        }
        // Counts gaps and clipped pixels too, so the dash pattern does not shift when part of the
        // line is hidden.
        ++styleStep;
        // Both tests need the error from before this step, since the first one changes err.
        int e2 = err;
        if (e2 > -dx) {
            err -= dy;
            x += sx;
        }
        if (e2 < dy) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace platform::gdi
