// ScrollDC: moves the bits of a rectangle and reports what the move left
// uncovered, which the caller must repaint.
#include "gdi/objects.h"
#include "gdi/raster.h"

#include <algorithm>
#include <cstring>

using namespace platform::gdi;

namespace {

Region RectRegion(const RECT& r) {
    RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
           std::max(r.top, r.bottom)};
    return Region(n);
}

}  // namespace

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clipRect, HRGN hrgnUpdate, LPRECT update) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Canvas c;
    if (!MakeCanvas(*dc, c)) {
        if (update) *update = RECT{0, 0, 0, 0};
        return TRUE;
    }
    // Everything in surface coordinates; the visible area is the DC's clip.
    Region visible;
    visible.SetRects(c.clip);
    Region all(RECT{0, 0, c.width, c.height});
    Region s = scroll ? RectRegion(RectToSurface(*dc, c, *scroll)) : visible;
    Region limit = clipRect ? RectRegion(RectToSurface(*dc, c, *clipRect)) : all;
    Region source = Region::Combine(s, visible, RGN_AND);
    Region moved = source;
    moved.Offset(dx, dy);
    Region dest = Region::Combine(Region::Combine(moved, limit, RGN_AND), visible, RGN_AND);
    // Copy through a buffer so overlapping source and destination work.
    RECT box = dest.Box();
    const auto& destRects = dest.Rects();
    if (!dest.Empty() && dx == 0 && destRects.size() == 1 && box.top - dy >= 0 && box.bottom - dy <= c.height) {
        // A vertical move of one rectangle (a terminal scrolling): rows move
        // in place, in the order that reads each source row before it is
        // overwritten.
        const size_t bytes = static_cast<size_t>(box.right - box.left) * 4;
        if (dy < 0)
            for (int y = box.top; y < box.bottom; ++y) std::memmove(c.Row(y) + box.left, c.Row(y - dy) + box.left, bytes);
        else
            for (int y = box.bottom - 1; y >= box.top; --y)
                std::memmove(c.Row(y) + box.left, c.Row(y - dy) + box.left, bytes);
    } else if (!dest.Empty()) {
        int w = box.right - box.left, h = box.bottom - box.top;
        std::vector<std::uint32_t> buffer(static_cast<size_t>(w) * h);
        // Row by row: the part of each source row inside the surface.
        const int x0 = std::max(0, box.left - dx), x1 = std::min(c.width, box.right - dx);
        for (int y = 0; y < h && x1 > x0; ++y) {
            const int sy = box.top + y - dy;
            if (sy < 0 || sy >= c.height) continue;
            std::memcpy(buffer.data() + static_cast<size_t>(y) * w + (x0 + dx - box.left), c.Row(sy) + x0,
                        static_cast<size_t>(x1 - x0) * 4);
        }
        for (const RECT& r : dest.Rects())
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(c.Row(y) + r.left, &buffer[static_cast<size_t>(y - box.top) * w + (r.left - box.left)],
                            static_cast<size_t>(r.right - r.left) * 4);
    }
    // Uncovered: what the scroll area shows inside the clip rectangle less
    // what received moved bits.
    Region area = Region::Combine(Region::Combine(s, limit, RGN_AND), visible, RGN_AND);
    Region uncovered = Region::Combine(area, dest, RGN_DIFF);
    // Back to logical coordinates (device less the surface origin, then the
    // mapping); MM_TEXT offsets only.
    POINT shift = ToLogical(dc->s, 0, 0);
    uncovered.Offset(shift.x - c.origin.x, shift.y - c.origin.y);
    if (hrgnUpdate) {
        auto rgn = Lookup<RegionObject>(hrgnUpdate, OBJ_REGION);
        if (rgn) rgn->rgn = uncovered;
    }
    if (update) *update = uncovered.Box();
    return TRUE;
}
