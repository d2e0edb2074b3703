// Regions as sorted bands of non-overlapping rectangles: the form clipping,
// update areas and region calls share.
#pragma once

#include <platform/types.h>

#include <vector>

namespace platform::gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { SetRect(r); }

    void SetEmpty() { rects_.clear(); }
    void SetRect(const RECT& r);
    // Rectangles in any order and overlapping; they are normalised.
    void SetRects(const std::vector<RECT>& rects);
    const std::vector<RECT>& Rects() const { return rects_; }
    bool Empty() const { return rects_.empty(); }
    RECT Box() const;
    int Type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    void Offset(int dx, int dy);

    // mode: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF
    static Region Combine(const Region& a, const Region& b, int mode);
    bool operator==(const Region& other) const;

private:
    std::vector<RECT> rects_;
};

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace platform::gdi
