// Region objects and the region calls.
#include "gdi/geometry.h"
#include "gdi/objects.h"

#include <cstring>

#if __has_include(<platform/internal/surface.h>)
#include <platform/internal/surface.h>
#define TV_GDI_HAS_SURFACE 1
#endif

namespace platform::gdi {

namespace {

// Copies the region into a new object and enters it in the handle table. An empty region still
// gets an object and a handle.
HRGN NewRegion(const Region& r) {
    auto object = std::make_shared<RegionObject>();
    object->type = OBJ_REGION;
    object->rgn = r;
    return static_cast<HRGN>(InsertObject(object));
}

// Turns a span into a rectangle one row high. SetRects then merges rows with equal ends, so ten
// identical rows become one rectangle.
Region FromSpans(const std::vector<Span>& spans) {
    std::vector<RECT> rects;
    for (const Span& s : spans) rects.push_back(RECT{s.x0, s.y, s.x1, s.y + 1});
    Region r;
    r.SetRects(rects);
    return r;
}

// The callers treat a null result as a bad handle, and use the object while they hold the GDI
// lock.
std::shared_ptr<RegionObject> Get(HRGN h) { return Lookup<RegionObject>(h, OBJ_REGION); }

}  // namespace

TV_INTERNAL bool RegionRects(HRGN region, std::vector<RECT>& out) {
    Guard g(GdiLock());
    auto r = Get(region);
    if (!r) return false;
    // The list is copied out under the lock, so the caller can use it after the region changes.
    out = r->rgn.Rects();
    return true;
}

TV_INTERNAL int SetRegionRects(HRGN region, const std::vector<RECT>& rects) {
    Guard g(GdiLock());
    auto r = Get(region);
    if (!r) return ERROR;
    r->rgn.SetRects(rects);
    return r->rgn.Type();
}

#ifdef TV_GDI_HAS_SURFACE
namespace {
// The table's address is handed over, so it has static storage. The constructor of registerBridge
// registers it during static initialisation, before main uses it.
const RegionBridge kBridge{&RegionRects, &SetRegionRects};
struct RegisterBridge {
    RegisterBridge() { SetRegionBridge(&kBridge); }
} registerBridge;
}  // namespace
#endif

}  // namespace platform::gdi

using namespace platform::gdi;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return NewRegion(Region(RECT{x1, y1, x2, y2})); }

HRGN CreateRectRgnIndirect(const RECT* r) {
    if (!r) return nullptr;
    return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) { return NewRegion(FromSpans(EllipseSpans(x1, y1, x2, y2))); }

HRGN CreateEllipticRgnIndirect(const RECT* r) {
    if (!r) return nullptr;
    return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return NewRegion(FromSpans(RoundRectSpans(x1, y1, x2, y2, w, h)));
}

HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) {
    // Fewer than three points enclose no area, so no region is made.
    if (!pts || n < 3) return nullptr;
    std::vector<std::vector<POINT>> polys{std::vector<POINT>(pts, pts + n)};
    return NewRegion(FromSpans(PolygonSpans(polys, mode)));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    Guard g(GdiLock());
    auto d = Get(dst), ra = Get(a);
    if (!d || !ra) return ERROR;
    // RGN_COPY is settled before b is looked up, because b may be null in that mode.
    if (mode == RGN_COPY) {
        d->rgn = ra->rgn;
        return d->rgn.Type();
    }
    auto rb = Get(b);
    if (!rb || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
    // The result is complete before it is assigned, so dst may be the same region as a or b.
    d->rgn = Region::Combine(ra->rgn, rb->rgn, mode);
    return d->rgn.Type();
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
    Guard g(GdiLock());
    auto d = Get(h);
    if (!d) return FALSE;
    d->rgn.SetRect(RECT{l, t, r, b});
    return TRUE;
}

int OffsetRgn(HRGN h, int x, int y) {
    Guard g(GdiLock());
    auto d = Get(h);
    if (!d) return ERROR;
    d->rgn.Offset(x, y);
    return d->rgn.Type();
}

int GetRgnBox(HRGN h, LPRECT out) {
    Guard g(GdiLock());
    auto d = Get(h);
    if (!d || !out) return ERROR;
    *out = d->rgn.Box();
    return d->rgn.Type();
}

BOOL PtInRegion(HRGN h, int x, int y) {
    Guard g(GdiLock());
    auto d = Get(h);
    return d && d->rgn.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* r) {
    Guard g(GdiLock());
    auto d = Get(h);
    if (!d || !r) return FALSE;
    // Intersects assumes ordered edges, so a reversed rectangle is swapped first. Edges that
    // merely touch do not count: [0, 10) and [10, 20) share no pixel.
    RECT n{std::min(r->left, r->right), std::min(r->top, r->bottom), std::max(r->left, r->right),
           std::max(r->top, r->bottom)};
    return d->rgn.Intersects(n) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Guard g(GdiLock());
    auto ra = Get(a), rb = Get(b);
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN h, DWORD size, LPRGNDATA data) {
    Guard g(GdiLock());
    auto d = Get(h);
    if (!d) return 0;
    const auto& rects = d->rgn.Rects();
    // With no buffer the call reports the size to allocate. A buffer that is too small gives 0 and
    // is left untouched.
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!data) return needed;
    if (size < needed) return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = d->rgn.Box();
    // An empty region writes the header alone, with nCount 0 and a zero bounding box.
    if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return needed;
}
