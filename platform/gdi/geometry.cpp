#include "gdi/geometry.h"

#include <platform/gdi.h>

#include <algorithm>
#include <cmath>

namespace platform::gdi {

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
}

std::vector<Span> EllipseSpans(int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    std::vector<Span> spans;
    long long w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return spans;
    // Doubled coordinates keep pixel centres and the centre integral:
    // pixel x has centre 2(x-l)+1, the ellipse centre is w, radii are w and h.
    long long limit = w * w * h * h;
    for (int y = t; y < b; ++y) {
        long long Y = 2LL * (y - t) + 1 - h;
        long long rest = limit - Y * Y * w * w;
        if (rest < 0) continue;
        // Largest |X| with X*X*h*h <= rest, X of the parity of w+1.
        long long X = static_cast<long long>(std::sqrt(static_cast<double>(rest) / static_cast<double>(h * h)));
        while (X * X * h * h > rest) --X;
        while ((X + 1) * (X + 1) * h * h <= rest) ++X;
        if (((X + w) & 1) == 0) --X;  // X must equal 2(x-l)+1-w for an integer x
        if (X < 0) continue;
        int x0 = static_cast<int>(l + (w - 1 - X) / 2);
        int x1 = static_cast<int>(l + (w - 1 + X) / 2) + 1;
        spans.push_back(Span{y, x0, x1});
    }
    return spans;
}

std::vector<Span> RoundRectSpans(int l, int t, int r, int b, int ew, int eh) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    ew = std::min(std::abs(ew), r - l);
    eh = std::min(std::abs(eh), b - t);
    std::vector<Span> spans;
    if (ew < 2 || eh < 2) {
        for (int y = t; y < b; ++y) spans.push_back(Span{y, l, r});
        return spans;
    }
    std::vector<Span> corner = EllipseSpans(0, 0, ew, eh);
    std::vector<int> inset(static_cast<size_t>(eh), ew / 2);
    for (const Span& s : corner) inset[static_cast<size_t>(s.y)] = s.x0;
    int half = eh / 2;
    for (int y = t; y < b; ++y) {
        int in = 0;
        if (y - t < half)
            in = inset[static_cast<size_t>(y - t)];
        else if (b - 1 - y < half)
            in = inset[static_cast<size_t>(eh - (b - y))];
        if (l + in < r - in) spans.push_back(Span{y, l + in, r - in});
    }
    return spans;
}

std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& polygons, int mode, Vertices vertices) {
    // With vertices at pixel centres the whole figure sits half a pixel
    // further right and down: rows are sampled on the vertices' grid.
    const double half = vertices == Vertices::AtCorners ? 0.5 : 0.0;
    std::vector<Span> spans;
    int top = 0x7FFFFFFF, bottom = -0x7FFFFFFF;
    for (auto& poly : polygons)
        for (auto& p : poly) {
            top = std::min(top, static_cast<int>(p.y));
            bottom = std::max(bottom, static_cast<int>(p.y));
        }
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    for (int y = top; y < bottom; ++y) {
        double cy = y + half;
        xs.clear();
        for (auto& poly : polygons) {
            size_t n = poly.size();
            for (size_t i = 0; i < n; ++i) {
                POINT a = poly[i], z = poly[(i + 1) % n];
                if (a.y == z.y) continue;
                int dir = a.y < z.y ? 1 : -1;
                if (dir < 0) std::swap(a, z);
                if (cy < a.y || cy >= z.y) continue;
                double x = a.x + (cy - a.y) * (z.x - a.x) / static_cast<double>(z.y - a.y);
                xs.push_back(Cross{x, dir});
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].dir;
            bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside) continue;
            // Pixel x is inside when its centre lies in [xa, xb).
            int x0 = static_cast<int>(std::ceil(xs[i].x - half));
            int x1 = static_cast<int>(std::ceil(xs[i + 1].x - half));
            if (x0 < x1) spans.push_back(Span{y, x0, x1});
        }
    }
    return spans;
}

Mask::Mask(int l, int t, int r, int b) : l_(l), t_(t), r_(std::max(l, r)), b_(std::max(t, b)) {
    bits_.assign(static_cast<size_t>(r_ - l_) * (b_ - t_), 0);
}

Mask Mask::FromSpans(const std::vector<Span>& spans) {
    if (spans.empty()) return Mask();
    int l = spans[0].x0, t = spans[0].y, r = spans[0].x1, b = spans[0].y + 1;
    for (const Span& s : spans) {
        l = std::min(l, s.x0);
        r = std::max(r, s.x1);
        t = std::min(t, s.y);
        b = std::max(b, s.y + 1);
    }
    Mask m(l, t, r, b);
    for (const Span& s : spans)
        for (int x = s.x0; x < s.x1; ++x) m.Set(x, s.y, true);
    return m;
}

Mask Mask::Border() const {
    Mask m(l_, t_, r_, b_);
    for (int y = t_; y < b_; ++y)
        for (int x = l_; x < r_; ++x)
            if (At(x, y) && (!At(x - 1, y) || !At(x + 1, y) || !At(x, y - 1) || !At(x, y + 1))) m.Set(x, y, true);
    return m;
}

Mask Mask::Minus(const Mask& other) const {
    Mask m = *this;
    for (int y = t_; y < b_; ++y)
        for (int x = l_; x < r_; ++x)
            if (other.At(x, y)) m.Set(x, y, false);
    return m;
}

std::vector<Span> Mask::Spans() const {
    std::vector<Span> spans;
    for (int y = t_; y < b_; ++y) {
        int x = l_;
        while (x < r_) {
            while (x < r_ && !At(x, y)) ++x;
            int start = x;
            while (x < r_ && At(x, y)) ++x;
            if (start < x) spans.push_back(Span{y, start, x});
        }
    }
    return spans;
}

ArcSweep MakeSweep(int l, int t, int r, int b, int xs, int ys, int xe, int ye, bool clockwise) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    ArcSweep s;
    s.cx2 = l + r;
    s.cy2 = t + b;
    // Screen y grows downwards; angles are taken with y upwards so that a
    // growing angle turns counter-clockwise on screen.
    double a0 = std::atan2(-(2.0 * ys - s.cy2), 2.0 * xs - s.cx2);
    double a1 = std::atan2(-(2.0 * ye - s.cy2), 2.0 * xe - s.cx2);
    if (clockwise) std::swap(a0, a1);
    double sweep = std::fmod(a1 - a0 + 2 * kTwoPi, kTwoPi);
    s.start = a0;
    s.sweep = sweep;
    return s;
}

bool ArcSweep::Contains(int x, int y) const {
    if (sweep == 0) return true;
    double a = std::atan2(-(2.0 * y + 1 - cy2), 2.0 * x + 1 - cx2);
    double d = std::fmod(a - start + 2 * kTwoPi, kTwoPi);
    return d <= sweep;
}

bool ArcSweep::Crosses(int x, int y) const {
    if (sweep == 0) return true;
    // Doubled coordinates, y upwards, relative to the centre.
    const double left = 2.0 * x - cx2, right = left + 2, top = -(2.0 * y - cy2), bottom = top - 2;
    if (left <= 0 && right >= 0 && bottom <= 0 && top >= 0) return true;  // the pixel holds the centre
    // The pixel's angles form an interval shorter than half a turn around
    // the angle of its centre.
    const double mid = std::atan2(top - 1, left + 1);
    double lo = 0, hi = 0;
    for (double cx : {left, right})
        for (double cy : {top, bottom}) {
            double d = std::atan2(cy, cx) - mid;
            if (d > kTwoPi / 2) d -= kTwoPi;
            if (d < -kTwoPi / 2) d += kTwoPi;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    constexpr double kTouch = 1e-9;  // meeting at an edge or corner only is not crossing
    const double from = std::fmod(mid + lo - start + 2 * kTwoPi, kTwoPi);
    return from < sweep - kTouch || from + (hi - lo) > kTwoPi + kTouch;
}

}  // namespace platform::gdi
