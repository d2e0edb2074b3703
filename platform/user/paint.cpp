// The painting protocol: update areas, WM_PAINT, BeginPaint/EndPaint,
// window device contexts through the GDI floor's provider, and the
// top-level surfaces.
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace platform::user {

namespace {

// These hooks are null until their setters run, and the pointers are stored as given, so an
// installed table has to outlive its use here.
const WindowDcProvider* g_provider = nullptr;
const RegionBridge* g_regions = nullptr;
const PaintBridge* g_painting = nullptr;
SurfaceObserver g_observer = nullptr;
SurfaceReadHook g_readHook = nullptr;

// A placeholder is a handle value made up in MakeDc; it must not reach the provider's release,
// which never issued it.
struct DcRecord {
    HWND hwnd = nullptr;
    bool placeholder = false;
};

// The counter feeds the placeholder values and only its low 16 bits are used, so values repeat and
// have to be checked against the live ones.
struct DcTable {
    std::map<HDC, DcRecord> live;
    std::uint32_t next = 1;
};

// Never deleted, so the table stays usable while static objects are destroyed at exit.
DcTable& Dcs() {
    static DcTable* t = new DcTable;
    return *t;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Keeps the list free of rectangles that lie inside another. Partial overlaps stay: adding
// {0,0,10,10} replaces {2,2,5,5}, but adding {5,5,15,15} afterwards leaves both, so areas must not
// be summed from this list.
void AddRect(std::vector<RECT>& list, const RECT& r) {
    if (Empty(r)) return;
    for (auto& e : list)
        if (Contains(e, r)) return;
    std::erase_if(list, [&](const RECT& e) { return Contains(r, e); });
    list.push_back(r);
}

// Removes `cut` from every rectangle of `list`.
void CutRect(std::vector<RECT>& list, const RECT& cut) {
    std::vector<RECT> out;
    for (const RECT& r : list) {
        RECT i;
        // An empty cut intersects nothing and leaves the list as it was.
        if (!IntersectRect(&i, &r, &cut)) {
            out.push_back(r);
            continue;
        }
        // Top and bottom strips take the full width, and left and right take just the cut's rows,
        // so the pieces do not overlap. Cutting {2,2,4,4} from {0,0,10,10} gives {0,0,10,2},
        // {0,4,10,10}, {0,2,2,4} and {4,2,10,4}.
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    list = std::move(out);
}

// The start value is an empty rectangle, which UnionRect ignores, so an empty list gives all zeros
// and no false pull towards the origin.
RECT Bounds(const std::vector<RECT>& list) {
    RECT b{};
    for (auto& r : list) UnionRect(&b, &b, &r);
    return b;
}

RECT ClientBox(const Window* w) { return {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

// RDW_ALLCHILDREN wins when both child flags are set; RedrawImpl relies on this when it adds it
// for the desktop. With neither flag the window's own clipping style decides.
bool ChildrenIncluded(const Window* w, UINT flags) {
    if (flags & RDW_ALLCHILDREN) return true;
    if (flags & RDW_NOCHILDREN) return false;
    return !(w->style & WS_CLIPCHILDREN);
}

// Surface position of a window's top-left corner.
POINT SurfaceOrigin(const Window* w) {
    POINT o = WindowOriginScreen(w);
    HWND top = TopLevelOf(w->hwnd);
    Window* t = Find(top);
    if (!t) return {0, 0};
    POINT to = WindowOriginScreen(t);
    return {o.x - to.x, o.y - to.y};
}

// Surfaces belong to top-level windows, so a change in a child is reported for its top-level one.
// The observer is called without letting go of any lock the caller holds.
void Notify(HWND hwnd) {
    if (g_observer) {
        HWND top = TopLevelOf(hwnd);
        if (top) g_observer(top);
    }
}

// `window` picks the window's corner rather than its client corner as origin. `limit` is in client
// coordinates and narrows the clip; null means no narrowing. Returns null when the window is gone
// or every placeholder value is in use.
HDC MakeDc(HWND hwnd, bool window, bool paint, DWORD flags, const std::vector<RECT>* limit) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    HDC hdc = nullptr;
    bool placeholder = true;
    if (g_provider && g_provider->acquire) {
        WindowDcRequest req;
        req.hwnd = hwnd;
        req.surface = GetWindowSurface(hwnd);
        POINT o = SurfaceOrigin(w);
        if (!window) {
            o.x += w->client.left;
            o.y += w->client.top;
        }
        req.origin = o;
        req.clip = GetWindowClipRects(hwnd, window, flags);
        if (limit) {
            std::vector<RECT> limited;
            for (const RECT& c : req.clip)
                for (RECT u : *limit) {
                    // Clip rectangles are in surface coordinates, so the limit is shifted by the
                    // DC's origin before the two are intersected pair by pair. An empty limit
                    // leaves an empty clip.
                    OffsetRect(&u, o.x, o.y);
                    RECT i;
                    if (IntersectRect(&i, &c, &u)) limited.push_back(i);
                }
            req.clip = std::move(limited);
        }
        req.windowDc = window;
        req.paint = paint;
        req.flags = flags;
        hdc = g_provider->acquire(req);
        placeholder = hdc == nullptr;
    }
    auto& t = Dcs();
    if (!hdc) {
        // A value that no GDI object has: it draws nothing and is accepted
        // back by ReleaseDC and EndPaint.
        for (int tries = 0; tries < 0x10000 && !hdc; ++tries) {
            // Values run from 0x00DC0000 to 0x00DCFFFF, the first being 0x00DC0001. The counter
            // wraps, so a value still live is passed over.
            auto candidate = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x00DC0000u | (t.next++ & 0xffff)));
            if (!t.live.count(candidate)) hdc = candidate;
        }
        if (!hdc) return nullptr;
    }
    t.live[hdc] = {hwnd, placeholder};
    return hdc;
}

// A null `hwnd` accepts the handle whatever window it was made for; otherwise the two must match.
// An unknown or already released handle gives false and changes nothing.
bool DropDc(HWND hwnd, HDC hdc) {
    auto& t = Dcs();
    auto it = t.live.find(hdc);
    if (it == t.live.end()) return false;
    if (hwnd && it->second.hwnd != hwnd) return false;
    // Copied because the erase invalidates the iterator, and erased first so that the handle is
    // already gone from the table if the provider calls back.
    DcRecord rec = it->second;
    t.live.erase(it);
    if (!rec.placeholder && g_provider && g_provider->release) g_provider->release(rec.hwnd, hdc);
    // Releasing the DC is the point at which drawing done through it is reported to the observer.
    Notify(rec.hwnd);
    return true;
}

// Parents come before their children, and a hidden window leaves out its whole subtree.
void CollectPaintable(HWND hwnd, std::vector<HWND>& out) {
    Window* w = Find(hwnd);
    if (!w || !(w->style & WS_VISIBLE)) return;
    out.push_back(hwnd);
    for (HWND c : w->children) CollectPaintable(c, out);
}

bool NeedsPaint(const Window* w) { return !w->update.empty() || w->internalPaint || w->ncPaint; }

// Paints by sending messages directly, parent first. A window procedure may destroy windows, so
// the pointer is looked up again after WM_PAINT and before the children. The `painting` test keeps
// a window between BeginPaint and EndPaint from being sent a nested WM_PAINT.
void PaintNow(HWND hwnd, bool children, bool eraseOnly) {
    Window* w = Find(hwnd);
    if (!w || !IsReallyVisible(w)) return;
    if (eraseOnly) {
        if (w->ncPaint) {
            w->ncPaint = false;
            Send(hwnd, WM_NCPAINT, 1, 0);
        }
    } else if (NeedsPaint(w) && !w->painting) {
        // BeginPaint sets this again. It tells a procedure that ignored the message from one that
        // painted and was then invalidated anew, whose new area must survive.
        w->beganPaint = false;
        Send(hwnd, WM_PAINT, 0, 0);
        if ((w = Find(hwnd)) != nullptr && !w->beganPaint && NeedsPaint(w)) {
            // A procedure that did not paint is validated, as DispatchMessage does.
            w->update.clear();
            w->erase = false;
            w->internalPaint = false;
            w->ncPaint = false;
        }
    }
    if (!children) return;
    if (!(w = Find(hwnd))) return;
    // Iterates over a copy, as the procedures called may add or remove children.
    for (HWND c : std::vector<HWND>(w->children)) PaintNow(c, true, eraseOnly);
}

}  // namespace

const PaintBridge* Painting() { return g_painting; }

void NotifySurface(HWND hwnd) { Notify(hwnd); }

bool SurfaceObserved() { return g_observer != nullptr; }

// Only records what needs painting and sends no message. `clientRect` is in client coordinates,
// null meaning the whole window. When both flags are given, validation runs second and so has the
// last word.
void InvalidateWindowArea(HWND hwnd, const RECT* clientRect, UINT flags) {
    Window* w = Find(hwnd);
    if (!w || hwnd == DesktopHandle()) return;
    RECT box = ClientBox(w);
    RECT area = box;
    // A rectangle outside the client area becomes empty, which adds nothing, cuts nothing and
    // reaches no child.
    if (clientRect && !IntersectRect(&area, clientRect, &box)) area = {};
    if (flags & RDW_INVALIDATE) {
        AddRect(w->update, area);
        if (!Empty(area) && (flags & RDW_ERASE)) w->erase = true;
        if ((flags & RDW_FRAME) && !clientRect) w->ncPaint = true;
        if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    }
    if (flags & RDW_VALIDATE) {
        if (clientRect)
            CutRect(w->update, area);
        else
            w->update.clear();
        // A pending erase is dropped once nothing is left to paint, as it would have no area to
        // apply to.
        if (w->update.empty() || (flags & RDW_NOERASE)) w->erase = false;
        if (flags & RDW_NOFRAME) w->ncPaint = false;
        if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    }
    if (!ChildrenIncluded(w, flags)) return;
    for (HWND c : std::vector<HWND>(w->children)) {
        Window* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT in;
        RECT src = clientRect ? area : box;
        if (!IntersectRect(&in, &src, &cw->rect)) continue;
        // True when the child lies entirely inside the area; it then gets null instead of a
        // rectangle, which lets its frame be marked too.
        bool whole = Contains(in, cw->rect);
        // Goes from the parent's client coordinates to the child's. For a child at {10,10,60,60}
        // with its client area 2 in from the corner, area {0,0,30,30} overlaps in {10,10,30,30}
        // and becomes {-2,-2,18,18}; the recursive call clips that to {0,0,18,18}.
        OffsetRect(&in, -(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
        // Below the first level the whole subtree is included, whatever the clipping style of the
        // windows in it.
        UINT childFlags = flags | RDW_ALLCHILDREN;
        if (!whole) childFlags &= ~static_cast<UINT>(RDW_FRAME);
        InvalidateWindowArea(c, whole ? nullptr : &in, childFlags);
        // A partly covered child has its frame marked as a whole, since ncPaint carries no area.
        if (!whole && (flags & RDW_FRAME) && (flags & RDW_INVALIDATE))
            if (Window* again = Find(c)) again->ncPaint = true;
    }
}

// `parentRect` is in the parent's client coordinates. Windows directly on the desktop have nothing
// to repaint beneath them here.
void InvalidateParentArea(HWND hwnd, const RECT& parentRect) {
    Window* w = Find(hwnd);
    if (!w || !w->parent || w->parent == DesktopHandle()) return;
    InvalidateWindowArea(w->parent, &parentRect, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Children own no surface and draw into that of their top-level window. A new object replaces the
// old one, so whoever still holds the old shared pointer keeps valid pixels of the old size.
void ResizeSurface(Window* w) {
    if (!IsTopLevel(w)) {
        w->surface.reset();
        return;
    }
    int width = std::max<int>(0, w->rect.right - w->rect.left);
    int height = std::max<int>(0, w->rect.bottom - w->rect.top);
    auto s = std::make_shared<Surface>();
    s->width = width;
    s->height = height;
    // The stride counts pixels, not bytes.
    s->stride = width;
    s->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (w->surface) {
        // Keep what both sizes share, so growing a window repaints only
        // the new strips.
        int cw = std::min(width, w->surface->width), ch = std::min(height, w->surface->height);
        // Copied row by row because the old and new strides differ.
        for (int y = 0; y < ch; ++y)
            std::memcpy(&s->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->stride)],
                        &w->surface->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w->surface->stride)],
                        static_cast<std::size_t>(cw) * sizeof(std::uint32_t));
    }
    w->surface = std::move(s);
    Notify(w->hwnd);
}

// Picks the next window of the thread for WM_PAINT, in child-list order with parents first.
// Windows already painting are skipped, so a message loop run inside WM_PAINT is not handed the
// same window again.
bool FindPaintWindow(ThreadQueue& q, HWND filter, HWND& out) {
    // A filter of -1 asks for thread messages only, and WM_PAINT belongs to a window.
    if (filter == reinterpret_cast<HWND>(-1)) return false;
    std::vector<HWND> list;
    for (HWND top : Desktop()->children) {
        Window* w = Find(top);
        if (!w || w->thread != q.thread) continue;
        CollectPaintable(top, list);
    }
    for (HWND h : list) {
        Window* w = Find(h);
        if (!w || !NeedsPaint(w) || w->painting) continue;
        if (filter && h != filter && !IsDescendant(filter, h)) continue;
        out = h;
        return true;
    }
    return false;
}

// Handles are gathered first because DropDc erases from the map being walked.
void DropDcsOf(HWND hwnd) {
    auto& t = Dcs();
    std::vector<HDC> mine;
    for (auto& [hdc, rec] : t.live)
        if (rec.hwnd == hwnd) mine.push_back(hdc);
    for (HDC h : mine) DropDc(hwnd, h);
}

}  // namespace platform::user

namespace platform {

using namespace platform::user;

// Null goes back to placeholder DCs. DCs already live are released through whichever provider is
// installed at that time.
void SetWindowDcProvider(const WindowDcProvider* provider) {
    Locked lock;
    g_provider = provider;
}

// Without a bridge, calls that are given a region to invalidate or validate fail with
// ERROR_INVALID_HANDLE.
void SetRegionBridge(const RegionBridge* bridge) {
    Locked lock;
    g_regions = bridge;
}

void user::SetPaintBridge(const user::PaintBridge* bridge) {
    Locked lock;
    g_painting = bridge;
}

void SetSurfaceObserver(SurfaceObserver observer) {
    Locked lock;
    g_observer = observer;
}

void SetSurfaceReadHook(SurfaceReadHook hook) {
    Locked lock;
    g_readHook = hook;
}

bool SurfacesShown() {
    Locked lock;
    return g_observer != nullptr;
}

// The lock nests, so a caller that already holds it still holds it while the hook runs.
void ReadingSurface(HWND hwnd) {
    SurfaceReadHook hook = nullptr;
    HWND top = nullptr;
    {
        Locked lock;
        hook = g_readHook;
        top = TopLevelOf(hwnd);
    }
    // Outside the lock: the hook paints.
    if (hook && top) hook(top);
}

// The surface is made on first request, and a child yields the one of its top-level window.
std::shared_ptr<Surface> GetWindowSurface(HWND hwnd) {
    Locked lock;
    Window* t = Find(TopLevelOf(hwnd));
    if (!t) return nullptr;
    if (!t->surface) ResizeSurface(t);
    return t->surface;
}

// Returns the drawable parts in surface coordinates: the base rectangle bounded by the ancestors,
// less visible children, less covering siblings. An empty result means nothing can be drawn.
std::vector<RECT> GetWindowClipRects(HWND hwnd, bool wholeWindow, DWORD dcxFlags) {
    Locked lock;
    Window* w = Find(hwnd);
    std::vector<RECT> out;
    if (!w) return out;
    POINT o = SurfaceOrigin(w);
    RECT base = wholeWindow ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : w->client;
    OffsetRect(&base, o.x, o.y);
    // Ancestors' client areas bound what a child can reach.
    for (Window* a = w; a && !IsTopLevel(a);) {
        Window* p = Find(a->parent);
        if (!p) break;
        if (p->hwnd == DesktopHandle()) break;
        POINT po = SurfaceOrigin(p);
        RECT pc = p->client;
        OffsetRect(&pc, po.x, po.y);
        if (!IntersectRect(&base, &base, &pc)) return out;
        a = p;
    }
    out.push_back(base);
    if ((w->style & WS_CLIPCHILDREN) || (dcxFlags & DCX_CLIPCHILDREN)) {
        POINT co{o.x + w->client.left, o.y + w->client.top};
        for (HWND c : w->children) {
            Window* cw = Find(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            RECT r = cw->rect;
            OffsetRect(&r, co.x, co.y);
            CutRect(out, r);
        }
    }
    // Siblings above a window (or above an ancestor) cover it when it clips
    // siblings.
    for (Window* a = w; a && !IsTopLevel(a);) {
        Window* p = Find(a->parent);
        if (!p) break;
        // The DCX flag applies to the window itself; its ancestors go by their own style.
        if ((a->style & WS_CLIPSIBLINGS) || (a == w && (dcxFlags & DCX_CLIPSIBLINGS))) {
            POINT po = SurfaceOrigin(p);
            POINT co{po.x + p->client.left, po.y + p->client.top};
            if (p->hwnd == DesktopHandle()) co = {0, 0};
            for (HWND s : p->children) {
                // Children are listed topmost first, so those before the window lie above it and
                // the rest cannot cover it.
                if (s == a->hwnd) break;
                Window* sw = Find(s);
                if (!sw || !(sw->style & WS_VISIBLE)) continue;
                RECT r = sw->rect;
                OffsetRect(&r, co.x, co.y);
                CutRect(out, r);
            }
        }
        a = p;
    }
    return out;
}

std::vector<RECT> GetUpdateRects(HWND hwnd) {
    Locked lock;
    Window* w = Find(hwnd);
    return w ? w->update : std::vector<RECT>{};
}

bool InvalidateRects(HWND hwnd, const std::vector<RECT>& rects, bool erase) {
    Locked lock;
    if (!Need(hwnd)) return false;
    for (const RECT& r : rects) InvalidateWindowArea(hwnd, &r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return true;
}

// Also validates children unless the window has WS_CLIPCHILDREN, whereas ValidateRect on a window
// leaves them alone.
bool ValidateRects(HWND hwnd, const std::vector<RECT>& rects) {
    Locked lock;
    if (!Need(hwnd)) return false;
    for (const RECT& r : rects) InvalidateWindowArea(hwnd, &r, RDW_VALIDATE);
    return true;
}

}  // namespace platform

using namespace platform::user;

namespace {

// `rects` takes precedence over `rect`, and with both null the whole window is meant. A null
// window or the desktop stands for all top-level windows.
bool RedrawImpl(HWND hWnd, const RECT* rect, const std::vector<RECT>* rects, UINT flags) {
    if (!hWnd || hWnd == DesktopHandle()) {
        for (HWND h : std::vector<HWND>(Desktop()->children)) RedrawImpl(h, rect, rects, flags | RDW_ALLCHILDREN);
        return true;
    }
    if (!Need(hWnd)) return false;
    if (rects) {
        // The frame flag is held back here and applied once below, because InvalidateWindowArea
        // does not mark a window's own frame when given a rectangle.
        for (const RECT& r : *rects) InvalidateWindowArea(hWnd, &r, flags & ~static_cast<UINT>(RDW_FRAME));
        if (flags & (RDW_FRAME | RDW_NOFRAME))
            if (Window* w = Find(hWnd)) {
                if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) w->ncPaint = true;
                if (flags & RDW_NOFRAME) w->ncPaint = false;
            }
    } else {
        InvalidateWindowArea(hWnd, rect, flags);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        Window* w = Find(hWnd);
        bool children = w && ChildrenIncluded(w, flags);
        // RDW_UPDATENOW wins over RDW_ERASENOW, as erase-only mode is used just when the former is
        // absent.
        PaintNow(hWnd, children, !(flags & RDW_UPDATENOW));
    }
    return true;
}

}  // namespace

// Takes over the pending paint state before the background is erased, so whatever is invalidated
// from then on collects in a fresh update area for the next WM_PAINT.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !lpPaint) return nullptr;
    if (w->ncPaint) {
        w->ncPaint = false;
        Send(hWnd, WM_NCPAINT, 1, 0);
        // The procedure may have destroyed the window while painting its frame.
        if (!(w = Find(hWnd))) return nullptr;
    }
    std::vector<RECT> area = std::move(w->update);
    // A moved-from vector has no promised contents, so it is emptied explicitly.
    w->update.clear();
    bool erase = w->erase;
    w->erase = false;
    w->internalPaint = false;
    w->painting = true;
    w->beganPaint = true;
    // Remembers whether hiding succeeded, so that EndPaint shows the caret only to undo a hide
    // made here.
    w->caretHiddenByPaint = HideCaret(hWnd) != FALSE;
    HDC hdc = MakeDc(hWnd, false, true, 0, &area);
    std::memset(lpPaint, 0, sizeof *lpPaint);
    lpPaint->hdc = hdc;
    // The bounding box can be larger than the clip: {0,0,10,10} and {20,20,30,30} give
    // {0,0,30,30}, while the DC reaches just the two squares.
    lpPaint->rcPaint = Bounds(area);
    lpPaint->fErase = FALSE;
    // fErase is TRUE when the procedure returned 0 for WM_ERASEBKGND, telling the painter that the
    // background is still its job.
    if (erase && !area.empty()) lpPaint->fErase = Send(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

// The DC is released even if the window has gone, since the table is searched by handle. The caret
// comes back after the release, so it is not shown while the paint DC is live.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    Locked lock;
    Window* w = Find(hWnd);
    bool caret = w && w->caretHiddenByPaint;
    if (w) {
        w->painting = false;
        w->caretHiddenByPaint = false;
    }
    if (lpPaint && lpPaint->hdc) DropDc(hWnd, lpPaint->hdc);
    if (caret) ShowCaret(hWnd);
    return TRUE;
}

HDC GetDCEx(HWND hWnd, HRGN, DWORD flags) {
    Locked lock;
    if (!hWnd) hWnd = DesktopHandle();
    if (!Need(hWnd)) return nullptr;
    return MakeDc(hWnd, (flags & DCX_WINDOW) != 0, false, flags, nullptr);
}

HDC GetDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, 0); }

HDC GetWindowDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND hWnd, HDC hDC) {
    Locked lock;
    // The second try lets a handle go even when `hWnd` is not the window it was made for.
    return DropDc(hWnd ? hWnd : nullptr, hDC) || DropDc(nullptr, hDC) ? 1 : 0;
}

HWND WindowFromDC(HDC hDC) {
    Locked lock;
    auto& t = Dcs();
    auto it = t.live.find(hDC);
    return it == t.live.end() ? nullptr : it->second.hwnd;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    Locked lock;
    return RedrawImpl(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0)) ? TRUE : FALSE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
    Locked lock;
    // For a null window RedrawImpl adds RDW_ALLCHILDREN, which overrides RDW_NOCHILDREN, so
    // children are validated in that case.
    return RedrawImpl(hWnd, lpRect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN) ? TRUE : FALSE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    Locked lock;
    UINT flags = RDW_INVALIDATE | (bErase ? RDW_ERASE : 0);
    if (!hRgn) return RedrawImpl(hWnd, nullptr, nullptr, flags) ? TRUE : FALSE;
    std::vector<RECT> rects;
    if (!g_regions || !g_regions->toRects || !g_regions->toRects(hRgn, rects)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return RedrawImpl(hWnd, nullptr, &rects, flags) ? TRUE : FALSE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
    Locked lock;
    if (!hRgn) return RedrawImpl(hWnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOCHILDREN) ? TRUE : FALSE;
    std::vector<RECT> rects;
    if (!g_regions || !g_regions->toRects || !g_regions->toRects(hRgn, rects)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return RedrawImpl(hWnd, nullptr, &rects, RDW_VALIDATE | RDW_NOCHILDREN) ? TRUE : FALSE;
}

// Only reports the area; it stays pending until BeginPaint or a validation takes it away.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return FALSE;
    RECT b = Bounds(w->update);
    if (lpRect) *lpRect = b;
    // Read before the message goes out, as the procedure may change the area or destroy the
    // window.
    bool any = !w->update.empty();
    if (any && bErase && w->erase) {
        // Cleared before sending, so a following BeginPaint does not erase a second time.
        w->erase = false;
        HDC hdc = MakeDc(hWnd, false, false, 0, &w->update);
        Send(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        DropDc(hWnd, hdc);
    }
    return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return 0;  // ERROR
    // Copied so that the region reflects the area as it was before the erase message.
    std::vector<RECT> rects = w->update;
    if (bErase && w->erase && !rects.empty()) GetUpdateRect(hWnd, nullptr, TRUE);
    if (!g_regions || !g_regions->fromRects) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    return g_regions->fromRects(hRgn, rects);
}

BOOL UpdateWindow(HWND hWnd) {
    Locked lock;
    if (!Need(hWnd)) return FALSE;
    // Sends WM_PAINT directly, bypassing the queue, and leaves the children alone. With nothing to
    // paint it still succeeds.
    PaintNow(hWnd, false, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    Locked lock;
    if (hrgnUpdate) {
        std::vector<RECT> rects;
        if (!g_regions || !g_regions->toRects || !g_regions->toRects(hrgnUpdate, rects)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        return RedrawImpl(hWnd, nullptr, &rects, flags) ? TRUE : FALSE;
    }
    return RedrawImpl(hWnd, lprcUpdate, nullptr, flags) ? TRUE : FALSE;
}

BOOL LockWindowUpdate(HWND hWndLock) {
    Locked lock;
    static HWND locked = nullptr;
    // One window can be locked at a time, but a handle whose window no longer exists does not
    // block a new lock.
    if (hWndLock && locked && Find(locked)) return FALSE;
    if (!hWndLock && locked) InvalidateWindowArea(locked, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    locked = hWndLock;
    return TRUE;
}

// Moves pixels, pending update area and, on request, children, then works out what the move
// uncovered. With area {0,0,100,100} and dy = -10, rows 0 to 89 are read from 10 rows lower and
// {0,90,100,100} is uncovered.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w) return 0;
    RECT box = ClientBox(w);
    RECT area = box;
    if (prcScroll) IntersectRect(&area, prcScroll, &box);
    RECT clip = box;
    if (prcClip) IntersectRect(&clip, prcClip, &box);
    // Move the pixels inside the top-level surface.
    if (auto s = platform::GetWindowSurface(hWnd)) {
        POINT o = SurfaceOrigin(w);
        o.x += w->client.left;
        o.y += w->client.top;
        RECT src = area;
        RECT dst = area;
        OffsetRect(&dst, dx, dy);
        RECT moved;
        // `moved` is the destination, kept inside both the clip and the scrolled area; sources are
        // found by subtracting the offset.
        if (IntersectRect(&moved, &dst, &clip) && IntersectRect(&moved, &moved, &area)) {
            int width = moved.right - moved.left;
            // Source and destination may overlap within a row on a horizontal scroll, so each row
            // passes through this buffer.
            std::vector<std::uint32_t> row(static_cast<std::size_t>(std::max(width, 0)));
            auto copyRow = [&](int y) {
                int sy = y - dy + o.y, ty = y + o.y;
                int sx = moved.left - dx + o.x, tx = moved.left + o.x;
                // A row that would reach outside the surface is skipped whole.
                if (sy < 0 || ty < 0 || sy >= s->height || ty >= s->height || sx < 0 || tx < 0 ||
                    sx + width > s->width || tx + width > s->width)
                    return;
                std::memcpy(row.data(), &s->pixels[static_cast<std::size_t>(sy) * s->stride + sx], row.size() * 4);
                std::memcpy(&s->pixels[static_cast<std::size_t>(ty) * s->stride + tx], row.data(), row.size() * 4);
            };
            // Scrolling down copies from the bottom up, so that a source row is read before it is
            // overwritten; scrolling up needs the reverse.
            if (dy > 0)
                for (int y = moved.bottom - 1; y >= moved.top; --y) copyRow(y);
            else
                for (int y = moved.top; y < moved.bottom; ++y) copyRow(y);
            (void)src;
        }
    }
    // The old update area moves with the contents.
    if (!(w = Find(hWnd))) return 0;
    for (RECT& r : w->update) {
        RECT in;
        if (IntersectRect(&in, &r, &area)) OffsetRect(&r, dx, dy);
    }
    std::vector<RECT> exposed{clip};
    // What is still covered by moved contents; the rest of the clip, limited to the scrolled area,
    // is the uncovered part.
    RECT kept = area;
    OffsetRect(&kept, dx, dy);
    IntersectRect(&kept, &kept, &area);
    CutRect(exposed, kept);
    std::vector<RECT> inArea;
    for (RECT r : exposed) {
        RECT i;
        if (IntersectRect(&i, &r, &area)) inArea.push_back(i);
    }
    if (flags & SW_SCROLLCHILDREN || !prcScroll) {
        if (flags & SW_SCROLLCHILDREN)
            for (HWND c : std::vector<HWND>(w->children))
                if (Window* cw = Find(c)) {
                    RECT r = cw->rect;
                    // No redraw is requested, since the children's pixels were already moved with
                    // the surface.
                    SetPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
                }
    }
    if (prcUpdate) *prcUpdate = Bounds(inArea);
    if (hrgnUpdate && g_regions && g_regions->fromRects) g_regions->fromRects(hrgnUpdate, inArea);
    if (flags & SW_INVALIDATE)
        for (const RECT& r : inArea)
            InvalidateWindowArea(hWnd, &r, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    Notify(hWnd);
    return inArea.empty() ? 1 /* NULLREGION */ : (inArea.size() == 1 ? 2 /* SIMPLEREGION */ : 3 /* COMPLEXREGION */);
}

BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
    // Without a rectangle the whole client area scrolls and the children go along; with one they
    // stay where they are.
    UINT flags = SW_INVALIDATE | SW_ERASE | (lpRect ? 0u : static_cast<UINT>(SW_SCROLLCHILDREN));
    return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr, flags) != 0;
}
