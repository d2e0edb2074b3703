/*
 * Set algebra on rectangle lists, done by cutting the plane along the edges of the inputs. Combine
 * and SetRects both go through Build, which slices y into bands, takes the x spans of both inputs
 * in a band from SpansAt and lets CombineSpans apply the mode to them. The result in rects_ runs
 * top to bottom and left to right, without overlaps and with matching neighbours merged. Equality
 * and Type rely on a shape having one such form, so code that writes rects_ must keep it.
 */
#include "gdi/region.h"

#include <platform/gdi.h>

#include <algorithm>

namespace platform::gdi {

namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

// The x spans that cover row band [y0, y1) of a normalised rectangle list.
Spans SpansAt(const std::vector<RECT>& rects, LONG y) {
    Spans spans;
    for (const RECT& r : rects)
        if (r.top <= y && y < r.bottom) spans.emplace_back(r.left, r.right);
    return spans;
}

// Cuts x at the edges of both inputs, so membership cannot change within a piece and testing its
// left end is enough. For a = [0, 10) and b = [5, 15) the cuts are 0, 5, 10, 15: RGN_AND keeps [5,
// 10), RGN_XOR keeps [0, 5) and [10, 15).
Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
    std::vector<LONG> xs;
    for (auto& s : a) { xs.push_back(s.first); xs.push_back(s.second); }
    for (auto& s : b) { xs.push_back(s.first); xs.push_back(s.second); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    auto inside = [](const Spans& spans, LONG x) {
        for (auto& s : spans)
            if (s.first <= x && x < s.second) return true;
        return false;
    };
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        bool ia = inside(a, xs[i]);
        bool ib = inside(b, xs[i]);
        bool keep = false;
        switch (mode) {
            case RGN_AND: keep = ia && ib; break;
            case RGN_OR: keep = ia || ib; break;
            case RGN_XOR: keep = ia != ib; break;
            case RGN_DIFF: keep = ia && !ib; break;
            default: keep = ia; break;
        }
        if (!keep) continue;
        // Kept pieces that touch are joined: RGN_OR of the same example gives one span [0, 15),
        // not three.
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// Builds bands from the y edges of both inputs and merges equal neighbours.
std::vector<RECT> Build(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    std::vector<LONG> ys;
    for (auto& r : a) { ys.push_back(r.top); ys.push_back(r.bottom); }
    for (auto& r : b) { ys.push_back(r.top); ys.push_back(r.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> out;
    Spans previous;
    size_t previousStart = 0;
    LONG previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        Spans spans = CombineSpans(SpansAt(a, ys[i]), SpansAt(b, ys[i]), mode);
        if (spans.empty()) {
            // An empty band ends the run, so bands above and below a gap stay separate.
            previous.clear();
            continue;
        }
        if (!previous.empty() && spans == previous && previousBottom == ys[i]) {
            // The same spans continue directly below, so the rectangles from previousStart on grow
            // downwards: {0,0,10,5} and {0,5,10,10} end as {0,0,10,10}.
            for (size_t k = previousStart; k < out.size(); ++k) out[k].bottom = ys[i + 1];
        } else {
            previousStart = out.size();
            for (auto& s : spans) out.push_back(RECT{s.first, ys[i], s.second, ys[i + 1]});
        }
        previous = spans;
        previousBottom = ys[i + 1];
    }
    return out;
}

}  // namespace

void Region::SetRect(const RECT& r) {
    rects_.clear();
    RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
           std::max(r.top, r.bottom)};
    // Reversed corners were swapped above; zero width or height leaves the region empty.
    if (n.left < n.right && n.top < n.bottom) rects_.push_back(n);
}

void Region::SetRects(const std::vector<RECT>& rects) {
    std::vector<RECT> valid;
    for (const RECT& r : rects)
        if (r.left < r.right && r.top < r.bottom) valid.push_back(r);
    rects_ = Build(valid, {}, RGN_OR);
}

RECT Region::Box() const {
    if (rects_.empty()) return RECT{0, 0, 0, 0};
    RECT box = rects_.front();
    for (const RECT& r : rects_) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

int Region::Type() const {
    if (rects_.empty()) return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects_)
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return true;
    return false;
}

bool Region::Intersects(const RECT& q) const {
    for (const RECT& r : rects_)
        if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom) return true;
    return false;
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool Region::operator==(const Region& other) const {
    // Comparing in order is enough because equal shapes have equal lists.
    if (rects_.size() != other.rects_.size()) return false;
    for (size_t i = 0; i < rects_.size(); ++i)
        if (!SameRect(rects_[i], other.rects_[i])) return false;
    return true;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
    // The result is built apart from a and b, so a caller may assign it back to either.
    Region out;
    out.rects_ = Build(a.rects_, b.rects_, mode);
    return out;
}

}  // namespace platform::gdi
