// Services of the drawing floor for the rest of the floor, the presenter,
// tools and tests: pixels of bitmaps and windows, BMP and PNG files.
#pragma once

#include <platform/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gdi {

// Pixels as 0x00RRGGBB, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;
};

// A copy of a bitmap's pixels; false for a bad handle.
TV_INTERNAL bool BitmapPixels(HBITMAP bitmap, Pixels& out);

// A colour bitmap from a packed DIB (header, colour table, bits), as
// bitmap resources and the clipboard's CF_DIB hold them; null when the
// data is not a valid DIB. `size` bounds every read.
TV_INTERNAL HBITMAP BitmapFromPackedDib(const void* data, std::size_t size);

// BMP files (BITMAPFILEHEADER + packed DIB with a 40- or 12-byte header).
TV_INTERNAL HBITMAP ReadBmpFile(const std::string& hostPath);
TV_INTERNAL bool DecodeBmp(const std::vector<std::uint8_t>& bytes, Pixels& out);
// Monochrome bitmaps are written with 1 bit per pixel, others with 24.
TV_INTERNAL bool WriteBmpFile(HBITMAP bitmap, const std::string& hostPath);

// PNG files of pixels, of a bitmap, of a window (as it looks on its
// top-level surface, frame included) and of the whole virtual desktop
// (every visible top-level window in z-order on the desktop colour).
TV_INTERNAL bool WritePng(const Pixels& pixels, const std::string& hostPath);
TV_INTERNAL bool WriteBitmapPng(HBITMAP bitmap, const std::string& hostPath);
TV_INTERNAL bool WindowPixels(HWND hwnd, Pixels& out);
TV_INTERNAL bool DesktopPixels(Pixels& out);

// Icons with pixels: from the module's RT_GROUP_ICON/RT_ICON resources, or
// the standard IDI_* icons when `instance` is null. DrawIcon draws these and
// the window manager's standard-icon handles.
TV_INTERNAL HICON LoadIconImage(HINSTANCE instance, LPCSTR name);
TV_INTERNAL BOOL DestroyIconImage(HICON icon);

// Starts reading the system's font configuration on a thread of its own,
// for a program that will draw text soon: the first font that needs it
// waits for it instead of reading it then.
TV_INTERNAL void PrepareSystemFonts();

}  // namespace platform::gdi
