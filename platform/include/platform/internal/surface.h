// Pixels of windows and the bridge to the GDI floor.
//
// Every top-level window owns one 32-bit surface of its window size; child
// windows draw into their top-level's surface at their offset, clipped to
// their visible part. The user floor decides where and within which
// rectangles a device context may draw; the GDI floor makes the device
// context itself. Until a provider is registered, GetDC, GetWindowDC and
// BeginPaint hand out placeholder device contexts that draw nothing.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Pixels are 0x00RRGGBB, rows top to bottom, `stride` pixels per row.
struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint32_t> pixels;
};

// What a device context of a window covers.
struct WindowDcRequest {
    HWND hwnd = nullptr;                // the window the DC belongs to
    std::shared_ptr<Surface> surface;   // its top-level window's surface
    POINT origin{};                     // surface position of the DC's (0,0)
    std::vector<RECT> clip;             // visible rectangles, surface coordinates
    bool windowDc = false;              // GetWindowDC: origin is the window corner
    bool paint = false;                 // BeginPaint: clip is limited to the update area
    DWORD flags = 0;                    // DCX_* given to GetDCEx
};

struct WindowDcProvider {
    // Creates a device context for the request; null on failure.
    HDC (*acquire)(const WindowDcRequest& request) = nullptr;
    // Releases a device context made by acquire; false when it is not one.
    bool (*release)(HWND hwnd, HDC hdc) = nullptr;
};

// Registers the GDI floor's provider (null restores placeholders). The
// provider must stay valid while registered.
TV_INTERNAL void SetWindowDcProvider(const WindowDcProvider* provider);

// The surface a window draws into (its top-level window's), or null.
TV_INTERNAL std::shared_ptr<Surface> GetWindowSurface(HWND hwnd);

// The window's visible rectangles in its top-level surface's coordinates:
// the client area (or the whole window), less clipped children and siblings
// as its styles ask.
TV_INTERNAL std::vector<RECT> GetWindowClipRects(HWND hwnd, bool wholeWindow, DWORD dcxFlags);

// The update area of a window as rectangles in client coordinates (empty
// when there is none). The GDI floor turns these into regions for
// GetUpdateRgn and accepts regions for InvalidateRgn through the two calls
// below.
TV_INTERNAL std::vector<RECT> GetUpdateRects(HWND hwnd);
TV_INTERNAL bool InvalidateRects(HWND hwnd, const std::vector<RECT>& rects, bool erase);
TV_INTERNAL bool ValidateRects(HWND hwnd, const std::vector<RECT>& rects);

// Region hooks: the GDI floor registers how to read an HRGN as rectangles and
// how to fill an HRGN from rectangles, which makes InvalidateRgn, ValidateRgn
// and GetUpdateRgn work.
struct RegionBridge {
    bool (*toRects)(HRGN region, std::vector<RECT>& out) = nullptr;
    int (*fromRects)(HRGN region, const std::vector<RECT>& rects) = nullptr;  // region type result
};
TV_INTERNAL void SetRegionBridge(const RegionBridge* bridge);

// Called after something changed a top-level window's pixels, size,
// position, z-order, visibility or title, so the presenter can show it. One
// observer; null removes it.
using SurfaceObserver = void (*)(HWND topLevel);
TV_INTERNAL void SetSurfaceObserver(SurfaceObserver observer);

// Called before a top-level window's pixels are read as a picture (the
// presenter showing them, a capture, a PNG of the window), so that windows
// which draw a burst of changes at once bring their pixels up to date
// first. One hook; null removes it. ReadingSurface calls it.
using SurfaceReadHook = void (*)(HWND topLevel);
TV_INTERNAL void SetSurfaceReadHook(SurfaceReadHook hook);
TV_INTERNAL void ReadingSurface(HWND hwnd);
// True while an observer (the presenter) shows the windows' pixels.
TV_INTERNAL bool SurfacesShown();

}  // namespace platform
