// Pixel geometry of filled shapes, shared by drawing and region creation.
// Shapes are sets of pixels given as row spans [x0, x1); outlines are the
// set's pixels that have a 4-neighbour outside it, which makes them thin
// and 8-connected.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <vector>

namespace platform::gdi {

struct Span {
    int y;
    int x0;
    int x1;
};

// A filled ellipse inscribed in [l, r) x [t, b).
std::vector<Span> EllipseSpans(int l, int t, int r, int b);
// A rectangle [l, r) x [t, b) with corners rounded by an ellipse of ew x eh.
std::vector<Span> RoundRectSpans(int l, int t, int r, int b, int ew, int eh);
// Polygon fill by pixel centres; mode ALTERNATE or WINDING. A region's
// vertices are pixel corners. Under an outline the vertices are where the
// outline's lines run, through pixel centres, so that the fill reaches the
// outline everywhere and never crosses it.
enum class Vertices { AtCorners, AtPixelCentres };
std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& polygons, int mode,
                               Vertices vertices = Vertices::AtCorners);

class Mask {
public:
    Mask() = default;
    Mask(int l, int t, int r, int b);
    static Mask FromSpans(const std::vector<Span>& spans);
    bool At(int x, int y) const {
        if (x < l_ || x >= r_ || y < t_ || y >= b_) return false;
        return bits_[static_cast<size_t>(y - t_) * (r_ - l_) + (x - l_)] != 0;
    }
    void Set(int x, int y, bool on) {
        if (x < l_ || x >= r_ || y < t_ || y >= b_) return;
        bits_[static_cast<size_t>(y - t_) * (r_ - l_) + (x - l_)] = on;
    }
    int Left() const { return l_; }
    int Top() const { return t_; }
    int Right() const { return r_; }
    int Bottom() const { return b_; }
    // The pixels with a 4-neighbour outside the set.
    Mask Border() const;
    // Pixels of this set not in `other`.
    Mask Minus(const Mask& other) const;
    std::vector<Span> Spans() const;

private:
    int l_ = 0, t_ = 0, r_ = 0, b_ = 0;
    std::vector<std::uint8_t> bits_;
};

// Angles of an elliptic arc: the sweep runs counter-clockwise on screen
// from the radial through (xs, ys) to the radial through (xe, ye).
struct ArcSweep {
    double start = 0;
    double sweep = 0;  // 0 means the whole ellipse
    int cx2 = 0, cy2 = 0;  // centre, doubled
    bool Contains(int x, int y) const;  // by the pixel's centre
    // Whether the sweep passes through pixel (x, y) at all: an arc shorter
    // than a pixel still has the pixels it runs through.
    bool Crosses(int x, int y) const;
};
ArcSweep MakeSweep(int l, int t, int r, int b, int xs, int ys, int xe, int ye, bool clockwise);

}  // namespace platform::gdi
