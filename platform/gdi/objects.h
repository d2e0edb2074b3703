// The GDI floor's objects and their handle table. Every HGDIOBJ (and HDC,
// HICON) value is an index into one process-wide table, kept below 2^32.
#pragma once

#include <platform/gdi.h>
#include <platform/kernel.h>

#include "gdi/region.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
struct Surface;
}

namespace platform::gdi {

constexpr DWORD kObjIcon = 0x100;  // internal type of HICON entries

// One lock for all of the floor's tables and drawing: the floor is used
// from one user-interface thread, but must stay sound when it is not.
std::recursive_mutex& GdiLock();
using Guard = std::lock_guard<std::recursive_mutex>;

struct GdiObject {
    virtual ~GdiObject() = default;
    DWORD type = 0;
    bool stock = false;
    int selections = 0;  // device contexts that have it selected now
    HGDIOBJ handle = nullptr;
};

struct Pen : GdiObject {
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;
};

// Pixels are 0x00RRGGBB; a monochrome bitmap holds only 0 and 0xFFFFFF.
struct Bitmap : GdiObject {
    int width = 0;
    int height = 0;
    int bpp = 32;           // 1 for monochrome, 32 otherwise
    std::uint32_t* bits = nullptr;
    int stride = 0;         // pixels from one row to the next (negative: bottom-up memory)
    std::vector<std::uint32_t> storage;
    // DIB sections keep the caller-visible memory here.
    bool dibSection = false;
    BITMAPINFOHEADER dibHeader{};
    std::unique_ptr<std::uint8_t[]> dibMemory;
    SIZE dimension{};

    std::uint32_t* Row(int y) { return bits + static_cast<std::ptrdiff_t>(y) * stride; }
    void Allocate(int w, int h, int depth);
};

struct Brush : GdiObject {
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<Bitmap> pattern;  // a private copy for pattern brushes
    bool dcBrush = false;
};

struct Palette : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

struct FontFace;
struct PrinterDevice;  // gdi/printdc.h
struct Font : GdiObject {
    LOGFONTA lf{};
    std::shared_ptr<FontFace> realized;  // made on first use
};

struct RegionObject : GdiObject {
    Region rgn;
};

struct Icon : GdiObject {
    bool isIcon = true;
    POINT hotspot{};
    std::shared_ptr<Bitmap> mask;   // monochrome: AND mask (or AND+XOR stacked when no colour)
    std::shared_ptr<Bitmap> color;  // may be null for monochrome icons
};

// State that SaveDC keeps.
struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Palette> palette;
    std::shared_ptr<Bitmap> bitmap;  // memory DCs only
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFill = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    int mapMode = MM_TEXT;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    POINT windowOrg{};
    POINT viewportOrg{};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    POINT brushOrg{};
    POINT current{};
    bool hasClip = false;
    Region clip;  // device coordinates
};

struct Dc : GdiObject {
    DcState s;
    std::vector<DcState> saved;
    bool memory = false;
    bool info = false;  // CreateIC: may be asked, never drawn on
    // Window device contexts draw into their top-level window's surface.
    HWND hwnd = nullptr;
    std::shared_ptr<Surface> surface;
    POINT origin{};                // surface position of device (0,0)
    std::vector<RECT> visible;     // surface coordinates
    bool ownDc = false;            // kept across ReleaseDC
    std::shared_ptr<Bitmap> screenBitmap;  // a display DC without a window draws into this
    // Printer DCs draw on the pages of a document instead of pixels.
    std::shared_ptr<PrinterDevice> printer;
};

// ---- Handle table ----------------------------------------------------------------
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
bool RemoveObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ handle, DWORD type) {
    auto object = LookupObject(handle);
    if (!object || object->type != type) return nullptr;
    return std::static_pointer_cast<T>(object);
}

std::shared_ptr<Dc> LookupDc(HDC hdc);
std::shared_ptr<Bitmap> LookupBitmap(HGDIOBJ h);

// The stock object behind GetStockObject(i), made on first use.
std::shared_ptr<GdiObject> StockObject(int index);
std::shared_ptr<Bitmap> StockMonoBitmap();
void ResetDcState(Dc& dc);

// ---- Colours -----------------------------------------------------------------------
inline std::uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorref(std::uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
// Resolves PALETTEINDEX and PALETTERGB through the DC's palette.
COLORREF ResolveColor(const Dc& dc, COLORREF color);
// The pixel value a colour draws as on this DC (black or white on monochrome).
std::uint32_t DevicePixel(const Dc& dc, COLORREF color);
std::uint32_t MonoOf(std::uint32_t pixel);

}  // namespace platform::gdi
