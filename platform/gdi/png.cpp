// PNG output of pixels, bitmaps, windows and the virtual desktop.
#include <platform/internal/gdi_support.h>

#include "gdi/objects.h"

#if __has_include(<platform/internal/surface.h>)
#include <platform/internal/surface.h>
#include <platform/user.h>
#define TV_GDI_HAS_SURFACE 1
#endif

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform::gdi {

// Encodes 0x00RRGGBB pixels as RGB PNG files and collects such pixels from windows and the
// desktop. WritePng is the one encoder: WriteBitmapPng feeds it from a bitmap handle, while
// WindowPixels and DesktopPixels fill a Pixels buffer that the caller can pass to it.
// DesktopPixels is put together from WindowPixels calls on the visible top-level windows. Without
// the surface header, both report failure.
bool WritePng(const Pixels& pixels, const std::string& hostPath) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.data.size() < static_cast<size_t>(pixels.width) * pixels.height)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(hostPath.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(pixels.width) * 3);
    // libpng reports an error by jumping back to this point, so both structs are freed here and
    // the file closes on return. row is made before it because a jump must not skip the
    // construction or cleanup of an object with a destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint32_t* src = &pixels.data[static_cast<size_t>(y) * pixels.width];
        for (int x = 0; x < pixels.width; ++x) {
            // The casts keep the low byte of each shift: 0x00123456 is stored as 0x12, 0x34, 0x56.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(src[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteBitmapPng(HBITMAP bitmap, const std::string& hostPath) {
    Pixels px;
    return BitmapPixels(bitmap, px) && WritePng(px, hostPath);
}

#ifdef TV_GDI_HAS_SURFACE
bool WindowPixels(HWND hwnd, Pixels& out) {
    if (!IsWindow(hwnd)) return false;
    ReadingSurface(hwnd);
    auto surface = GetWindowSurface(hwnd);
    if (!surface) return false;
    // Child windows share the surface of their top-level window, so the climb finds the window
    // whose corner is the surface's origin. The WS_CHILD test stops it at an owned popup, for
    // which GetParent gives the owner.
    HWND top = hwnd;
    while (GetParent(top) && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    RECT wr{}, tr{};
    GetWindowRect(hwnd, &wr);
    GetWindowRect(top, &tr);
    out.width = wr.right - wr.left;
    out.height = wr.bottom - wr.top;
    if (out.width <= 0 || out.height <= 0) return false;
    out.data.assign(static_cast<size_t>(out.width) * out.height, 0);
    // Offset of the window inside the surface: a child at screen x 130 in a top-level window at
    // 100 starts at surface column 30.
    int ox = wr.left - tr.left, oy = wr.top - tr.top;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = ox + x, sy = oy + y;
            // Parts of the window outside the surface keep the zero they were filled with.
            if (sx < 0 || sy < 0 || sx >= surface->width || sy >= surface->height) continue;
            out.data[static_cast<size_t>(y) * out.width + x] =
                surface->pixels[static_cast<size_t>(sy) * surface->stride + sx];
        }
    return true;
}

bool DesktopPixels(Pixels& out) {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (w <= 0 || h <= 0) return false;
    out.width = w;
    out.height = h;
    COLORREF desk = GetSysColor(COLOR_BACKGROUND);
    // GetSysColor gives a COLORREF with red in the low byte, so ToPixel has to swap it into pixel
    // order.
    out.data.assign(static_cast<size_t>(w) * h, ToPixel(desk));
    // Bottom of the z-order first, so upper windows cover lower ones.
    std::vector<HWND> order;
    // This walk runs from the topmost window down, which is why the drawing loop goes through the
    // list backwards.
    for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT)) order.push_back(t);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!IsWindowVisible(*it)) continue;
        Pixels win;
        if (!WindowPixels(*it, win)) continue;
        RECT r{};
        GetWindowRect(*it, &r);
        for (int y = 0; y < win.height; ++y)
            for (int x = 0; x < win.width; ++x) {
                int dx = r.left + x, dy = r.top + y;
                // Windows may hang over the screen's edges; only the part on it is copied.
                if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
                out.data[static_cast<size_t>(dy) * w + dx] = win.data[static_cast<size_t>(y) * win.width + x];
            }
    }
    return true;
}
#else
bool WindowPixels(HWND, Pixels&) { return false; }
bool DesktopPixels(Pixels&) { return false; }
#endif

}  // namespace platform::gdi
