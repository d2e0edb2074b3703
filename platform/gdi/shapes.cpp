// Lines, shapes and rectangle helpers with the Windows pixel rules: the
// right and bottom edges of a bounding box are exclusive, a line's end point
// is not drawn, an outline lies inside the box.
#include "gdi/geometry.h"
#include "gdi/objects.h"
#include "gdi/printdc.h"
#include "gdi/raster.h"

#include <cmath>

#if __has_include(<platform/user.h>)
#include <platform/user.h>
#define TV_GDI_HAS_USER 1
#endif

namespace platform::gdi {

namespace {

// Default printer action: calls that pass no onPrinter do nothing on a printer DC and still return
// TRUE.
struct NoPrinter {
    void operator()(Dc&) const {}
};

// Draws into the DC's pixels with f, or on a printer DC's page with onPrinter.
template <class F, class P = NoPrinter>
BOOL Draw(HDC hdc, F&& f, P&& onPrinter = P{}) {
    // The lock is held while the callbacks run, so they may use the DC and its pixels without
    // locking again. A bad handle fails; a DC with no pixels to draw into succeeds without calling
    // f.
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (dc->printer) {
        onPrinter(*dc);
        return TRUE;
    }
    Canvas c;
    if (!MakeCanvas(*dc, c)) return TRUE;
    return f(*dc, c);
}

void FillSpans(const Canvas& c, const BrushInk& ink, int rop2, const std::vector<Span>& spans, POINT shift) {
    for (const Span& s : spans) FillSpanBrush(c, ink, rop2, s.y + shift.y, s.x0 + shift.x, s.x1 + shift.x);
}

// Plots pixel by pixel through the ROP2 in the pen's colour. Dash style plays no part here.
void PlotMask(const Canvas& c, const PenInk& pen, int rop2, const Mask& m) {
    for (const Span& s : m.Spans())
        for (int x = s.x0; x < s.x1; ++x) PlotPixel(c, rop2, x, s.y, pen.color);
}

// Fills a shape with the brush and outlines it with the pen. A pen of width
// w draws a ring w pixels wide inside the shape.
void ShapeWithPen(Dc& dc, const Canvas& c, const std::vector<Span>& shape) {
    // Shared by ellipses, rounded rectangles, chords and pies: the shape is turned into a mask,
    // the pen takes a ring from its edge and the brush gets the rest.
    PenInk pen = MakePenInk(dc, c);
    BrushInk brush = MakeBrushInk(dc, c, dc.s.brush.get());
    Mask outer = Mask::FromSpans(shape);
    Mask ring = outer.Border();
    if (pen.width > 1) {
        // Peel the shape: each further ring is the border of what is left.
        Mask rest = outer.Minus(ring);
        // Collects the rings. A pen of width 3 starts with the outer border and adds two more,
        // taken from what remains after the previous ones.
        Mask all = ring;
        for (int i = 1; i < pen.width; ++i) {
            Mask next = rest.Border();
            for (const Span& s : next.Spans())
                for (int x = s.x0; x < s.x1; ++x) all.Set(x, s.y, true);
            rest = rest.Minus(next);
        }
        ring = all;
    }
    // With no pen there is no ring to leave out, so the brush covers the whole shape, border
    // included.
    if (pen.null) {
        FillSpans(c, brush, dc.s.rop2, shape, POINT{0, 0});
        return;
    }
    // The ring is removed from the fill so that its pixels meet the ROP2 with the pen alone.
    // Filling the whole shape first would let R2_XORPEN mix brush and pen colours in the outline.
    FillSpans(c, brush, dc.s.rop2, outer.Minus(ring).Spans(), POINT{0, 0});
    PlotMask(c, pen, dc.s.rop2, ring);
}


// Surface box of a logical bounding rectangle.
RECT Box(Dc& dc, const Canvas& c, int l, int t, int r, int b) { return RectToSurface(dc, c, RECT{l, t, r, b}); }

// DrawArc passes the kind to PrintArc as an int, so the order of these values matters to the
// printer path.
enum class ArcKind { Arc, Chord, Pie };

// The box and both radial points are converted to surface coordinates before the sweep is made, so
// the angles match the pixels being tested. The printer path gets the logical values unchanged.
BOOL DrawArc(HDC hdc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT box = Box(dc, c, l, t, r, b);
        POINT s = ToSurface(dc, c, xs, ys), e = ToSurface(dc, c, xe, ye);
        ArcSweep sweep = MakeSweep(box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y,
                                   dc.s.arcDirection == AD_CLOCKWISE);
        std::vector<Span> ellipse = EllipseSpans(box.left, box.top, box.right, box.bottom);
        Mask full = Mask::FromSpans(ellipse);
        if (kind == ArcKind::Arc) {
            PenInk pen = MakePenInk(dc, c);
            // An arc has no interior to fill, so without a pen nothing is left to draw.
            if (pen.null) return TRUE;
            // Walks the one-pixel border of the full ellipse and puts a pen dot on the pixels the
            // sweep crosses. A wide pen is therefore centred on the curve, unlike the inside ring
            // of ShapeWithPen.
            Mask border = full.Border();
            for (const Span& sp : border.Spans())
                for (int x = sp.x0; x < sp.x1; ++x)
                    if (sweep.Crosses(x, sp.y)) PlotPen(c, pen, dc.s.rop2, x, sp.y, pen.color);
            return TRUE;
        }
        // Same bounds as the full ellipse, so pixels taken from its spans have a place in this
        // mask.
        Mask part(full.Left(), full.Top(), full.Right(), full.Bottom());
        if (kind == ArcKind::Pie) {
            for (const Span& sp : ellipse)
                for (int x = sp.x0; x < sp.x1; ++x)
                    if (sweep.Contains(x, sp.y)) part.Set(x, sp.y, true);
        } else {
            // Chord: the side of the line between the arc's ends that holds the arc.
            double ax = s.x, ay = s.y, bx = e.x, by = e.y;
            // Angle of the middle of the arc. A sweep of 0 stands for the full ellipse, whose half
            // turn is pi.
            double mid = sweep.start + (sweep.sweep == 0 ? 3.14159265358979 : sweep.sweep / 2);
            // A reference point in the direction of that middle angle. The centre is stored
            // doubled, hence the halving. The offset uses the full width and height, twice the
            // semi-axes, which puts the point outside the ellipse. The sine is subtracted because
            // surface y grows downwards.
            double mx = sweep.cx2 / 2.0 + std::cos(mid) * (box.right - box.left),
                   my = sweep.cy2 / 2.0 - std::sin(mid) * (box.bottom - box.top);
            // Cross product whose sign tells the side of the line through s and e. For a line from
            // (0,0) to (10,0), the point (5,3) gives 30 and (5,-3) gives -30.
            auto side = [&](double px, double py) { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); };
            double ref = side(mx, my);
            for (const Span& sp : ellipse)
                for (int x = sp.x0; x < sp.x1; ++x) {
                    // Tests the pixel's centre. Pixels exactly on the line are kept, and so are
                    // all pixels of the ellipse when the sweep is 0.
                    double v = side(x + 0.5, sp.y + 0.5);
                    if (sweep.sweep == 0 || v == 0 || (v > 0) == (ref > 0)) part.Set(x, sp.y, true);
                }
        }
        // The outline comes from the finished shape, so the straight edges of a pie or chord are
        // drawn with the pen as well.
        ShapeWithPen(dc, c, part.Spans());
        return TRUE;
    }, [&](Dc& dc) { PrintArc(dc, static_cast<int>(kind), l, t, r, b, xs, ys, xe, ye); });
}

// Takes the system colour from the user library when its header is present, and otherwise from the
// table below, where an index out of range gives black.
COLORREF SysColor(int index) {
#ifdef TV_GDI_HAS_USER
    return GetSysColor(index);
#else
    // The classic scheme, for builds of the drawing floor alone.
    static constexpr COLORREF kColors[] = {
        RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225)};
    if (index < 0 || index >= static_cast<int>(sizeof kColors / sizeof kColors[0])) return 0;
    return kColors[index];
#endif
}

// Positions in the system colour list, defined here so that they exist without the user header. In
// the built-in table 15 is (192,192,192) and 16 is (128,128,128).
constexpr int kColorBtnFace = 15;
constexpr int kColorBtnShadow = 16;
constexpr int kColorBtnHighlight = 20;
constexpr int kColor3dDkShadow = 21;
constexpr int kColor3dLight = 22;
constexpr int kColorWindow = 5;
constexpr int kColorWindowFrame = 6;

// FillRect accepts (HBRUSH)(COLOR_x + 1) as well as real brushes.
std::shared_ptr<Brush> BrushOf(HBRUSH hbr) {
    // Small handle values are read as a colour index plus one before the object table is asked, so
    // real handles must lie above 64. The value 6 gives index 5, white in the built-in table. Such
    // a brush never enters the table and is freed with its last reference.
    auto value = reinterpret_cast<std::uintptr_t>(hbr);
    if (value > 0 && value <= 64) {
        auto b = std::make_shared<Brush>();
        b->type = OBJ_BRUSH;
        b->color = SysColor(static_cast<int>(value) - 1);
        return b;
    }
    return Lookup<Brush>(hbr, OBJ_BRUSH);
}

// Paints with R2_COPYPEN whatever ROP2 the DC has set, which keeps the edge colours of DrawEdge
// exact. The brush lives on the stack just for this call.
void FillSurfaceRect(Dc& dc, const Canvas& c, const RECT& r, COLORREF color) {
    Brush b;
    b.color = color;
    FillRectBrush(c, MakeBrushInk(dc, c, &b), R2_COPYPEN, r);
}

}  // namespace

// The definition further down uses the qualified name outside the namespace, which C++ allows only
// after a declaration inside it.
TV_INTERNAL int FillRectInternal(HDC hdc, const RECT* rc, HBRUSH hbr);

}  // namespace platform::gdi

using namespace platform::gdi;

// Needs no pixels, so it does not go through Draw. The old position is handed out before it is
// replaced.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->s.current;
    // The position is kept in logical coordinates and converted when a line is drawn, so a change
    // of mapping in between also moves the start of the next line.
    dc->s.current = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT p) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !p) return FALSE;
    *p = dc->s.current;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        PenInk pen = MakePenInk(dc, c);
        // The dash position starts at 0 for a single line, so dashes begin afresh with this call.
        int step = 0;
        DrawLineSurface(c, pen, dc.s.rop2, ToSurface(dc, c, dc.s.current.x, dc.s.current.y), ToSurface(dc, c, x, y),
                        step);
        // The position moves to the end point although that pixel is not drawn. The next LineTo
        // starts there and draws it: (0,0) to (5,0) covers x 0 to 4.
        dc.s.current = POINT{x, y};
        return TRUE;
    }, [&](Dc& dc) {
        POINT line[2] = {dc.s.current, POINT{x, y}};
        PrintLine(dc, line, 2, false);
        dc.s.current = POINT{x, y};
    });
}

BOOL Polyline(HDC hdc, const POINT* pts, int n) {
    if (!pts || n < 2) return FALSE;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        PenInk pen = MakePenInk(dc, c);
        // One dash position for the whole polyline, so a dash pattern runs on around the corners.
        // The DC's current position is neither read nor changed.
        int step = 0;
        for (int i = 0; i + 1 < n; ++i)
            DrawLineSurface(c, pen, dc.s.rop2, ToSurface(dc, c, pts[i].x, pts[i].y),
                            ToSurface(dc, c, pts[i + 1].x, pts[i + 1].y), step);
        return TRUE;
    }, [&](Dc& dc) { PrintLine(dc, pts, n, false); });
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD n) {
    if (!pts) return FALSE;
    // Each point is a separate LineTo, so the current position follows along and the dashes
    // restart per segment. On failure the segments already drawn stay, and zero points succeed.
    for (DWORD i = 0; i < n; ++i)
        if (!LineTo(hdc, pts[i].x, pts[i].y)) return FALSE;
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD n) {
    if (!pts || !counts) return FALSE;
    for (DWORD i = 0; i < n; ++i) {
        // A part with fewer than two points makes Polyline fail and ends the call; the parts
        // before it remain drawn.
        if (!Polyline(hdc, pts, static_cast<int>(counts[i]))) return FALSE;
        pts += counts[i];
    }
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int n) {
    if (!pts || !counts || n <= 0) return FALSE;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        // All polygons are collected first and filled in one go, so the DC's fill mode sees them
        // together. With alternate filling, a square inside another leaves a hole, which separate
        // fills could not do.
        std::vector<std::vector<POINT>> polys;
        const POINT* p = pts;
        for (int i = 0; i < n; ++i) {
            std::vector<POINT> poly;
            for (int k = 0; k < counts[i]; ++k) poly.push_back(ToSurface(dc, c, p[k].x, p[k].y));
            p += counts[i];
            polys.push_back(std::move(poly));
        }
        BrushInk brush = MakeBrushInk(dc, c, dc.s.brush.get());
        PenInk pen = MakePenInk(dc, c);
        // The pen decides where the vertices lie for the fill: at pixel centres when an outline
        // will be drawn, at pixel corners when the fill stands alone.
        const Vertices vertices = pen.null ? Vertices::AtCorners : Vertices::AtPixelCentres;
        // The fill comes before the outlines, so the pen ends on top where they share pixels.
        FillSpans(c, brush, dc.s.rop2, PolygonSpans(polys, dc.s.polyFill, vertices), POINT{0, 0});
        for (auto& poly : polys) {
            int step = 0;
            // The modulo closes the figure: with four points the last line runs from 3 back to 0.
            // A line leaves out its end point and the next one begins there, so a shared corner is
            // covered without a gap. An empty polygon never reaches the modulo.
            for (size_t i = 0; i < poly.size(); ++i)
                DrawLineSurface(c, pen, dc.s.rop2, poly[i], poly[(i + 1) % poly.size()], step);
        }
        return TRUE;
    }, [&](Dc& dc) { PrintPolygons(dc, pts, counts, n); });
}

BOOL Polygon(HDC hdc, const POINT* pts, int n) {
    // A null pointer is left for PolyPolygon to reject. Two points are accepted and give a line
    // drawn there and back.
    if (n < 2) return FALSE;
    INT count = n;
    return PolyPolygon(hdc, pts, &count, 1);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT box = Box(dc, c, l, t, r, b);
        PenInk pen = MakePenInk(dc, c);
        BrushInk brush = MakeBrushInk(dc, c, dc.s.brush.get());
        if (pen.null) {
            // Without a pen the filled area is one pixel smaller to the right and below.
            FillRectBrush(c, brush, dc.s.rop2, RECT{box.left, box.top, box.right - 1, box.bottom - 1});
            return TRUE;
        }
        int w = pen.width;
        // The fill is inset by the pen width on all sides, so brush and pen do not meet. A 10 by
        // 10 box at the origin with a pen of 2 is filled from 2 to 8.
        FillRectBrush(c, brush, dc.s.rop2, RECT{box.left + w, box.top + w, box.right - w, box.bottom - w});
        std::vector<Span> ring;
        for (int y = box.top; y < box.bottom; ++y) {
            // Rows within the pen width of the top or bottom belong wholly to the frame. In the
            // same example these are rows 0, 1, 8 and 9; the others get [0, 2) and [8, 10).
            if (y < box.top + w || y >= box.bottom - w) {
                ring.push_back(Span{y, static_cast<int>(box.left), static_cast<int>(box.right)});
            } else {
                // The clamps keep both side pieces inside a box that is narrower than the pen.
                ring.push_back(Span{y, static_cast<int>(box.left), static_cast<int>(std::min(box.left + w, box.right))});
                ring.push_back(Span{y, static_cast<int>(std::max(box.right - w, box.left)), static_cast<int>(box.right)});
            }
        }
        for (const Span& s : ring)
            for (int x = s.x0; x < s.x1; ++x) PlotPixel(c, dc.s.rop2, x, s.y, pen.color);
        return TRUE;
    }, [&](Dc& dc) { PrintRectangle(dc, l, t, r, b); });
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT box = Box(dc, c, l, t, r, b);
        // Works on the spans of the shape, so the wide pen and null pen rules of ShapeWithPen
        // apply here too.
        ShapeWithPen(dc, c, RoundRectSpans(box.left, box.top, box.right, box.bottom, w, h));
        return TRUE;
    }, [&](Dc& dc) { PrintEllipse(dc, l, t, r, b, w, h, true); });
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT box = Box(dc, c, l, t, r, b);
        // The printer path below shares PrintEllipse with RoundRect: the last argument tells them
        // apart, and the corner size is zero here.
        ShapeWithPen(dc, c, EllipseSpans(box.left, box.top, box.right, box.bottom));
        return TRUE;
    }, [&](Dc& dc) { PrintEllipse(dc, l, t, r, b, 0, 0, false); });
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArc(hdc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}

BOOL ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (!Arc(hdc, l, t, r, b, xs, ys, xe, ye)) return FALSE;
    return MoveToEx(hdc, xe, ye, nullptr);
}

BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArc(hdc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArc(hdc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    Canvas c;
    if (!dc || !MakeCanvas(*dc, c)) return static_cast<COLORREF>(-1);
    POINT p = ToSurface(*dc, c, x, y);
    // Row does no bounds check, so this test must come before the write. A clipped pixel is
    // reported with the same value as a bad handle.
    if (!c.Visible(p.x, p.y)) return static_cast<COLORREF>(-1);
    std::uint32_t v = DevicePixel(*dc, color);
    c.Row(p.y)[p.x] = v;
    // Returns the colour converted back from the stored pixel, which can differ from the one asked
    // for when the device cannot hold it.
    return ToColorref(v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != static_cast<COLORREF>(-1) ? TRUE : FALSE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    Canvas c;
    if (!dc || !MakeCanvas(*dc, c)) return CLR_INVALID;
    POINT p = ToSurface(*dc, c, x, y);
    // The clip applies to reading as well: a pixel outside it gives CLR_INVALID even if the
    // surface has one there.
    if (!c.Visible(p.x, p.y)) return CLR_INVALID;
    return ToColorref(c.Row(p.y)[p.x]);
}

int platform::gdi::FillRectInternal(HDC hdc, const RECT* rc, HBRUSH hbr) {
    if (!rc) return 0;
    // The brush is held by a shared pointer, so it stays alive until the drawing is done. Both
    // callbacks borrow the raw pointer from it.
    auto brush = BrushOf(hbr);
    if (!brush) return 0;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        // R2_COPYPEN is fixed here, so the DC's ROP2 has no influence on the fill.
        FillRectBrush(c, MakeBrushInk(dc, c, brush.get()), R2_COPYPEN, RectToSurface(dc, c, *rc));
        return TRUE;
    }, [&](Dc& dc) {
        // A default canvas has its origin at (0,0), so the conversion yields plain device
        // coordinates for the page.
        Canvas page;
        PrintFillRects(dc, {RectToSurface(dc, page, *rc)}, brush.get());
    });
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) { return FillRectInternal(hdc, rc, hbr); }

int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
    if (!rc) return 0;
    auto brush = BrushOf(hbr);
    if (!brush) return 0;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT r = RectToSurface(dc, c, *rc);
        // An empty rectangle has no frame, and the strips below would otherwise lie outside it. It
        // still counts as success.
        if (r.left >= r.right || r.top >= r.bottom) return TRUE;
        BrushInk ink = MakeBrushInk(dc, c, brush.get());
        // Four strips, one surface pixel thick under any mapping. The corners are painted twice,
        // which changes nothing because R2_COPYPEN ignores what is there.
        FillRectBrush(c, ink, R2_COPYPEN, RECT{r.left, r.top, r.right, r.top + 1});
        FillRectBrush(c, ink, R2_COPYPEN, RECT{r.left, r.bottom - 1, r.right, r.bottom});
        FillRectBrush(c, ink, R2_COPYPEN, RECT{r.left, r.top, r.left + 1, r.bottom});
        FillRectBrush(c, ink, R2_COPYPEN, RECT{r.right - 1, r.top, r.right, r.bottom});
        return TRUE;
    }, [&](Dc& dc) {
        Canvas page;
        RECT r = RectToSurface(dc, page, *rc);
        if (r.left >= r.right || r.top >= r.bottom) return;
        PrintFillRects(dc,
                       {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                        RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}},
                       brush.get());
    });
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
    if (!rc) return FALSE;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT r = RectToSurface(dc, c, *rc);
        for (int y = r.top; y < r.bottom; ++y)
            ForSpan(c, y, r.left, r.right, [](std::uint32_t* row, int a, int b) {
                // The mask keeps the top byte of the pixel clear. 0x0000FF becomes 0xFFFF00, and a
                // second call turns it back.
                for (int x = a; x < b; ++x) row[x] = ~row[x] & 0xFFFFFF;
            });
        return TRUE;
    });
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    if (!rc) return FALSE;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT r = RectToSurface(dc, c, *rc);
        if (r.left >= r.right || r.top >= r.bottom) return TRUE;
        // Every other pixel of the frame, inverted, so a second call removes it.
        auto flip = [&](int x, int y) {
            // The parity is taken from surface coordinates, not from the corner of the rectangle.
            // Drawing the same rectangle again therefore meets the same pixels, and the XOR
            // restores them. On row 0 the pixels 0, 2, 4 change.
            if (((x + y) & 1) == 0 && c.Visible(x, y)) c.Row(y)[x] ^= 0xFFFFFF;
        };
        for (int x = r.left; x < r.right; ++x) {
            flip(x, r.top);
            // In a rectangle one row high, top and bottom are the same row; flipping it twice
            // would erase the frame at once. The test on the columns below serves the same
            // purpose.
            if (r.bottom - 1 != r.top) flip(x, r.bottom - 1);
        }
        // Starts below the top row and stops above the bottom one, because the corners were
        // already flipped there.
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            flip(r.left, y);
            if (r.right - 1 != r.left) flip(r.right - 1, y);
        }
        return TRUE;
    });
}

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT flags) {
    if (!qrc) return FALSE;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        RECT r = RectToSurface(dc, c, *qrc);
        // Colours of the outer and inner borders: top-left and bottom-right.
        struct Pair {
            int topLeft, bottomRight;
        };
        bool soft = (flags & BF_SOFT) != 0;
        // The pairs hold system colour indices, and -1 marks a border that was not asked for.
        Pair outer{-1, -1}, inner{-1, -1};
        if (edge & BDR_RAISEDOUTER) outer = Pair{soft ? kColorBtnHighlight : kColor3dLight, kColor3dDkShadow};
        if (edge & BDR_SUNKENOUTER) outer = Pair{kColorBtnShadow, soft ? kColor3dDkShadow : kColorBtnHighlight};
        if (edge & BDR_RAISEDINNER) inner = Pair{soft ? kColor3dLight : kColorBtnHighlight, kColorBtnShadow};
        if (edge & BDR_SUNKENINNER) inner = Pair{soft ? kColorBtnShadow : kColor3dDkShadow, kColor3dLight};
        if ((edge & BDR_SUNKENOUTER) && !(edge & BDR_RAISEDOUTER)) outer = Pair{kColorBtnShadow, kColorBtnHighlight};
        if ((edge & BDR_SUNKENINNER) && !(edge & BDR_RAISEDINNER)) inner = Pair{kColor3dDkShadow, kColor3dLight};
        // BF_MONO takes precedence over BF_FLAT. The tests for 0 or more recolour the borders that
        // exist and do not bring back an absent one.
        if (flags & BF_MONO) {
            if (outer.topLeft >= 0) outer = Pair{kColorWindowFrame, kColorWindowFrame};
            if (inner.topLeft >= 0) inner = Pair{kColorWindow, kColorWindow};
        } else if (flags & BF_FLAT) {
            if (outer.topLeft >= 0) outer = Pair{kColorBtnShadow, kColorBtnShadow};
            if (inner.topLeft >= 0) inner = Pair{kColorBtnFace, kColorBtnFace};
        }
        for (const Pair& p : {outer, inner}) {
            // An absent outer border does not shrink the rectangle, so the inner one then sits on
            // the outermost pixels.
            if (p.topLeft < 0) continue;
            // The outer border may have used up a tiny rectangle, which leaves no room for the
            // inner one.
            if (r.left >= r.right || r.top >= r.bottom) break;
            COLORREF tl = SysColor(p.topLeft), br = SysColor(p.bottomRight);
            if (flags & BF_LEFT) FillSurfaceRect(dc, c, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
            if (flags & BF_TOP) FillSurfaceRect(dc, c, RECT{r.left, r.top, r.right, r.top + 1}, tl);
            // Right and bottom are painted after left and top, so the top-right and bottom-left
            // corner pixels take the bottom-right colour.
            if (flags & BF_RIGHT) FillSurfaceRect(dc, c, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
            if (flags & BF_BOTTOM) FillSurfaceRect(dc, c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
            // Sides that were drawn move in by one, so the inner border and the middle start
            // inside them. With both borders on all four sides, (0,0,100,20) shrinks to
            // (2,2,98,18).
            if (flags & BF_LEFT) ++r.left;
            if (flags & BF_TOP) ++r.top;
            if (flags & BF_RIGHT) --r.right;
            if (flags & BF_BOTTOM) --r.bottom;
        }
        if ((flags & BF_MIDDLE) && r.left < r.right && r.top < r.bottom)
            FillSurfaceRect(dc, c, r, SysColor((flags & BF_MONO) ? kColorWindow : kColorBtnFace));
        if (flags & BF_ADJUST) {
            // Undoes ToSurface in reverse order: first the surface origin is taken off, then the
            // mapping. The caller gets the area left inside the drawn borders, in logical
            // coordinates.
            POINT a = ToLogical(dc.s, r.left - c.origin.x, r.top - c.origin.y);
            POINT z = ToLogical(dc.s, r.right - c.origin.x, r.bottom - c.origin.y);
            *qrc = RECT{a.x, a.y, z.x, z.y};
        }
        return TRUE;
    });
}

// ---- Region painting -----------------------------------------------------------

namespace {

BOOL PaintRegion(HDC hdc, HRGN hrgn, const std::shared_ptr<Brush>& brush, bool invert) {
    // Draw takes the same lock again inside this call, so GdiLock has to allow nested locking by
    // one thread.
    Guard g(GdiLock());
    auto rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    if (!rgn) return FALSE;
    // The drawing works from a snapshot of the region, independent of the object in the table.
    Region copy = rgn->rgn;
    return Draw(hdc, [&](Dc& dc, Canvas& c) {
        // Inverting comes without a brush. The default ink just fills the variable and is not read
        // on that path.
        BrushInk ink = brush ? MakeBrushInk(dc, c, brush.get()) : BrushInk{};
        for (const RECT& q : copy.Rects()) {
            // The region's rectangles are taken as logical coordinates and go through the DC's
            // mapping one by one.
            RECT r = RectToSurface(dc, c, q);
            if (invert) {
                for (int y = r.top; y < r.bottom; ++y)
                    ForSpan(c, y, r.left, r.right, [](std::uint32_t* row, int a, int b) {
                        for (int x = a; x < b; ++x) row[x] = ~row[x] & 0xFFFFFF;
                    });
            } else {
                // The brush is compared by identity: the one selected in the DC is drawn through
                // its ROP2, a different one is copied.
                FillRectBrush(c, ink, brush == dc.s.brush ? dc.s.rop2 : R2_COPYPEN, r);
            }
        }
        return TRUE;
    }, [&](Dc& dc) {
        // Inversion has no printed form here, so a printer DC gets nothing and the call still
        // succeeds.
        if (invert || !brush) return;
        Canvas page;
        std::vector<RECT> rects;
        for (const RECT& q : copy.Rects()) rects.push_back(RectToSurface(dc, page, q));
        PrintFillRects(dc, rects, brush.get());
    });
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    // Going through BrushOf lets callers pass a colour index plus one here as well.
    auto brush = BrushOf(hbr);
    if (!brush) return FALSE;
    return PaintRegion(hdc, hrgn, brush, false);
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
    // Locked from reading the selected brush until the painting ends, so PaintRegion finds the
    // same brush in the DC and applies the ROP2.
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    return PaintRegion(hdc, hrgn, dc->s.brush, false);
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) { return PaintRegion(hdc, hrgn, nullptr, true); }

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
    Guard g(GdiLock());
    auto rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    auto brush = BrushOf(hbr);
    if (!rgn || !brush || w <= 0 || h <= 0) return FALSE;
    // The frame is the region less the region shrunk by w and h.
    Region inner = rgn->rgn;
    // A pixel stays in inner if the pixels w to its left and w to its right are also in the
    // region. For x from 0 to 100 and w = 3, the shifted copies span -3 to 97 and 3 to 103, which
    // leaves 3 to 97.
    for (int dx : {-w, w}) {
        Region moved = rgn->rgn;
        moved.Offset(dx, 0);
        inner = Region::Combine(inner, moved, RGN_AND);
    }
    // The same test vertically with h. Starting from the horizontal result means a pixel must pass
    // both.
    for (int dy : {-h, h}) {
        Region moved = rgn->rgn;
        moved.Offset(0, dy);
        inner = Region::Combine(inner, moved, RGN_AND);
    }
    auto frame = std::make_shared<RegionObject>();
    frame->type = OBJ_REGION;
    frame->rgn = Region::Combine(rgn->rgn, inner, RGN_DIFF);
    // PaintRegion takes a handle, so the frame is entered in the table for the time of the call.
    HRGN hframe = static_cast<HRGN>(InsertObject(frame));
    // The result is kept until the temporary handle is removed, so a failed paint does not leave
    // the object in the table.
    BOOL ok = PaintRegion(hdc, hframe, brush, false);
    RemoveObject(hframe);
    return ok;
}
