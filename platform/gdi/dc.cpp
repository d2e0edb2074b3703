// Device contexts: creation, saved states, attributes, mapping and clipping.
#include "gdi/objects.h"
#include "gdi/printdc.h"
#include "gdi/raster.h"

#include <cstring>
#include <strings.h>

namespace platform::gdi {

namespace {

// Creates, saves, restores and destroys device contexts and serves their attributes, coordinate
// mapping and clipping. Calls take GdiLock, look the handle up as a Dc and work on its DcState,
// mostly through WithDc and the field helpers built on it. The selection counts of the pen, brush,
// font, palette and bitmap must match the current state, so code that replaces a whole DcState
// calls Select with -1 before and +1 after. Clip regions are kept in device coordinates, and
// DeviceBounds combines them with the drawing surface for the queries.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The result is neither counted nor registered: callers run Select with +1 and then InsertObject,
// which yields the handle.
std::shared_ptr<Dc> NewDc(bool memory) {
    auto dc = std::make_shared<Dc>();
    dc->type = memory ? OBJ_MEMDC : OBJ_DC;
    dc->memory = memory;
    ResetDcState(*dc);
    return dc;
}

// Adjusts the counts for the current state only. Saved levels hold references through their shared
// pointers but add nothing to selections, which is why SaveDC and the clearing of saved need no
// call here.
void Select(DcState& s, int delta) {
    for (GdiObject* o : {static_cast<GdiObject*>(s.pen.get()), static_cast<GdiObject*>(s.brush.get()),
                         static_cast<GdiObject*>(s.font.get()), static_cast<GdiObject*>(s.palette.get()),
                         static_cast<GdiObject*>(s.bitmap.get())})
        if (o) o->selections += delta;
}

// Runs f with the lock held and the DC kept alive by the local shared pointer. T is deduced from
// failure, so that argument also fixes the return type; an unknown handle sets the last error and
// f is not run.
template <class T, class F>
T WithDc(HDC hdc, T failure, F&& f) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return failure;
    }
    return f(*dc);
}

}  // namespace

// hwnd is not set here. Once it is, DeleteDC refuses the handle and DestroyDc remains the way to
// remove it.
TV_INTERNAL HDC NewWindowDc() {
    auto dc = NewDc(false);
    Select(dc->s, +1);
    return static_cast<HDC>(InsertObject(dc));
}

// Gives up the selections before the DC is removed; otherwise its objects would go on counting as
// selected. DeleteDC calls this while already holding GdiLock, so the lock has to be re-entrant.
TV_INTERNAL void DestroyDc(HDC hdc) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return;
    Select(dc->s, -1);
    dc->saved.clear();
    RemoveObject(hdc);
}

// Puts a window DC back to its defaults (a released cache DC).
TV_INTERNAL void ResetDc(Dc& dc) {
    // The old objects must be uncounted while dc.s still points to them, since ResetDcState
    // replaces them. The defaults are then counted in their place.
    Select(dc.s, -1);
    dc.saved.clear();
    ResetDcState(dc);
    Select(dc.s, +1);
}

TV_INTERNAL HDC CreatePrinterDc(LPCSTR driver, LPCSTR device, LPCSTR port, const void* dm, bool info);

}  // namespace platform::gdi

using namespace platform::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    Guard g(GdiLock());
    // The source DC is only validated; none of its attributes carry over to the new one. A null
    // handle is accepted.
    if (hdc && !LookupDc(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = NewDc(true);
    Select(dc->s, +1);
    return static_cast<HDC>(InsertObject(dc));
}

namespace {
// The device name counts only when driver is null. With both null the answer is false, so
// CreateDCA and CreateICA take the printer path.
bool IsDisplay(LPCSTR driver, LPCSTR device) {
    return (driver && strcasecmp(driver, "DISPLAY") == 0) || (!driver && device && strcasecmp(device, "DISPLAY") == 0);
}
}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* dm) {
    // Anything but the display is a printer.
    if (!IsDisplay(driver, device)) return CreatePrinterDc(driver, device, port, dm, false);
    Guard g(GdiLock());
    auto dc = NewDc(false);
    // Each display DC gets a 1024x768 32-bit surface of its own, roughly 3 MB, held by the DC and
    // not shared with other display DCs.
    dc->screenBitmap = std::make_shared<Bitmap>();
    dc->screenBitmap->type = OBJ_BITMAP;
    dc->screenBitmap->Allocate(kScreenWidth, kScreenHeight, 32);
    Select(dc->s, +1);
    return static_cast<HDC>(InsertObject(dc));
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* dm) {
    if (!IsDisplay(driver, device)) return CreatePrinterDc(driver, device, port, dm, true);
    HDC hdc = CreateDCA(driver, device, port, dm);
    if (!hdc) return nullptr;
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    // An information context needs no surface, so the one CreateDCA allocated is dropped. The info
    // flag still makes GetDeviceCaps report the full screen size.
    dc->info = true;
    dc->screenBitmap.reset();
    return hdc;
}

BOOL DeleteDC(HDC hdc) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    // A DC tied to a window is refused like a bad handle; DestroyDc has no such test.
    if (!dc || dc->hwnd) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DestroyDc(hdc);
    return TRUE;
}

int SaveDC(HDC hdc) {
    return WithDc(hdc, 0, [](Dc& dc) {
        // The level returned is the new depth, so the first save gives 1 and 0 is free to mean
        // failure.
        dc.saved.push_back(dc.s);
        return static_cast<int>(dc.saved.size());
    });
}

BOOL RestoreDC(HDC hdc, int n) {
    return WithDc(hdc, FALSE, [n](Dc& dc) -> BOOL {
        int count = static_cast<int>(dc.saved.size());
        // With three levels saved, -1 gives 3 + (-1) + 1 = 3, the newest, and -3 gives 1. Both 0
        // and -4 fall outside the range, as -4 comes to 0, and fail with nothing changed.
        int target = n < 0 ? count + n + 1 : n;  // the level to bring back
        if (target < 1 || target > count) return FALSE;
        Select(dc.s, -1);
        dc.s = dc.saved[static_cast<size_t>(target - 1)];
        // The restored level goes too, along with those above it: restoring level 2 of 3 takes
        // saved[1] and leaves one entry.
        dc.saved.resize(static_cast<size_t>(target - 1));
        Select(dc.s, +1);
        return TRUE;
    });
}

int GetDeviceCaps(HDC hdc, int index) {
    return WithDc(hdc, 0, [index](Dc& dc) {
        if (dc.printer) return PrinterDeviceCaps(*dc.printer, index);
        Canvas c;
        bool drawable = MakeSourceCanvas(dc, c);
        int w = drawable ? c.width : kScreenWidth, h = drawable ? c.height : kScreenHeight;
        // Window, display and information DCs report the whole screen whatever their canvas
        // measures. A memory DC therefore reports the size of its canvas, if it has one.
        if (dc.hwnd || dc.screenBitmap || dc.info) {
            w = kScreenWidth;
            h = kScreenHeight;
        }
        // Only a memory DC with a 1-bit bitmap counts as monochrome; this drives BITSPIXEL and
        // NUMCOLORS below.
        bool mono = dc.memory && dc.s.bitmap && dc.s.bitmap->bpp == 1;
        switch (index) {
            case DRIVERVERSION: return 0x4000;
            case TECHNOLOGY: return DT_RASDISPLAY;
            // Millimetres at 96 dpi: 25.4 / 96 is written as 254 / 960 to stay in integers. 1024
            // pixels give 270 and, in the next case, 768 give 203, both rounded down.
            case HORZSIZE: return w * 254 / 960;
            case VERTSIZE: return h * 254 / 960;
            case HORZRES: return w;
            case VERTRES: return h;
            case BITSPIXEL: return mono ? 1 : 32;
            case PLANES: return 1;
            case NUMBRUSHES: return -1;
            case NUMPENS: return -1;
            case NUMFONTS: return 0;
            // -1 stands for more colours than the index can count.
            case NUMCOLORS: return mono ? 2 : -1;
            case RASTERCAPS:
                return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                       RC_STRETCHDIB | RC_FLOODFILL;
            case ASPECTX: return 36;
            case ASPECTY: return 36;
            // The diagonal of the two aspects above: the square root of 36² + 36² is about 50.9,
            // rounded to 51.
            case ASPECTXY: return 51;
            case LOGPIXELSX: return 96;
            case LOGPIXELSY: return 96;
            case SIZEPALETTE: return 0;
            case NUMRESERVED: return 20;
            case COLORRES: return 24;
            default: return 0;
        }
    });
}

// ---- Mapping ------------------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [mode](Dc& dc) {
        // A mode out of range returns 0 and leaves the state alone. Valid modes start at 1, so 0
        // cannot be mistaken for a previous mode.
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
        int previous = dc.s.mapMode;
        dc.s.mapMode = mode;
        // Fixed modes: logical units per device pixel at 96 dpi, y upwards.
        struct Units {
            int mode;
            LONG wx, vx;
        };
        // Each row describes one inch: 254 tenths of a millimetre, 2540 hundredths, 100 or 1000
        // fractions of an inch, or 1440 twips, all against 96 pixels.
        static constexpr Units kUnits[] = {{MM_LOMETRIC, 254, 96},   {MM_HIMETRIC, 2540, 96},
                                           {MM_LOENGLISH, 100, 96},  {MM_HIENGLISH, 1000, 96},
                                           {MM_TWIPS, 1440, 96}};
        // A printer's pixels are smaller.
        LONG dpiX = dc.printer ? dc.printer->geometry.dpiX : 96, dpiY = dc.printer ? dc.printer->geometry.dpiY : 96;
        // MM_ISOTROPIC and MM_ANISOTROPIC match no row and are not MM_TEXT either, so they keep
        // the extents of the previous mode until SetExtent changes them.
        for (const Units& u : kUnits)
            if (u.mode == mode) {
                dc.s.windowExt = SIZE{u.wx, u.wx};
                // On a 300 dpi printer 96 * 300 / 96 gives 300 pixels to the inch. The minus sign
                // makes logical y grow upwards while device y grows downwards.
                dc.s.viewportExt = SIZE{u.vx * dpiX / 96, -u.vx * dpiY / 96};
            }
        if (mode == MM_TEXT) {
            dc.s.windowExt = SIZE{1, 1};
            dc.s.viewportExt = SIZE{1, 1};
        }
        return previous;
    });
}

int GetMapMode(HDC hdc) {
    return WithDc(hdc, 0, [](Dc& dc) { return dc.s.mapMode; });
}

namespace {

// The shared body of the origin setters; field picks the POINT within DcState. The old value is
// stored before the change, and old may be null.
BOOL SetPoint(HDC hdc, LPPOINT old, POINT DcState::*field, int x, int y, bool offset) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        POINT& p = dc.s.*field;
        if (old) *old = p;
        if (offset) {
            p.x += x;
            p.y += y;
        } else {
            p = POINT{x, y};
        }
        return TRUE;
    });
}

BOOL GetPoint(HDC hdc, LPPOINT out, POINT DcState::*field) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        if (out) *out = dc.s.*field;
        return TRUE;
    });
}

BOOL SetExtent(HDC hdc, int x, int y, LPSIZE old, SIZE DcState::*field) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        SIZE& s = dc.s.*field;
        if (old) *old = s;
        // Fixed modes own their extents: the call succeeds and reports the old size but changes
        // nothing. SetMapMode must therefore select an isotropic or anisotropic mode first.
        if (dc.s.mapMode != MM_ISOTROPIC && dc.s.mapMode != MM_ANISOTROPIC) return TRUE;
        // A zero extent gives no usable scale, so the pair is rejected as a whole and the stored
        // extent survives.
        if (x == 0 || y == 0) return FALSE;
        s = SIZE{x, y};
        return TRUE;
    });
}

}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT p) { return SetPoint(hdc, p, &DcState::viewportOrg, x, y, false); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT p) { return SetPoint(hdc, p, &DcState::windowOrg, x, y, false); }
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT p) { return SetPoint(hdc, p, &DcState::viewportOrg, x, y, true); }
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT p) { return SetPoint(hdc, p, &DcState::windowOrg, x, y, true); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p) { return GetPoint(hdc, p, &DcState::viewportOrg); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p) { return GetPoint(hdc, p, &DcState::windowOrg); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT p) { return SetPoint(hdc, p, &DcState::brushOrg, x, y, false); }
BOOL GetBrushOrgEx(HDC hdc, LPPOINT p) { return GetPoint(hdc, p, &DcState::brushOrg); }
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE s) { return SetExtent(hdc, x, y, s, &DcState::viewportExt); }
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE s) { return SetExtent(hdc, x, y, s, &DcState::windowExt); }

BOOL GetViewportExtEx(HDC hdc, LPSIZE s) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        if (s) *s = dc.s.viewportExt;
        return TRUE;
    });
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE s) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        if (s) *s = dc.s.windowExt;
        return TRUE;
    });
}

BOOL LPtoDP(HDC hdc, LPPOINT pts, int n) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        // Points are converted in place, each from its own old x and y. A count of zero or less
        // touches nothing and still succeeds.
        for (int i = 0; i < n; ++i) pts[i] = ToDevice(dc.s, pts[i].x, pts[i].y);
        return TRUE;
    });
}

BOOL DPtoLP(HDC hdc, LPPOINT pts, int n) {
    return WithDc(hdc, FALSE, [&](Dc& dc) {
        for (int i = 0; i < n; ++i) pts[i] = ToLogical(dc.s, pts[i].x, pts[i].y);
        return TRUE;
    });
}

// ---- Attributes ---------------------------------------------------------------------

namespace {

// T is deduced from field, value and failure together, so all three must agree exactly; this is
// why callers cast constants such as CLR_INVALID. Values are stored unchecked, and setters with a
// limited range test them first.
template <class T>
T SetField(HDC hdc, T DcState::*field, T value, T failure) {
    return WithDc(hdc, failure, [&](Dc& dc) {
        T previous = dc.s.*field;
        dc.s.*field = value;
        return previous;
    });
}

template <class T>
T GetField(HDC hdc, T DcState::*field, T failure) {
    return WithDc(hdc, failure, [&](Dc& dc) { return dc.s.*field; });
}

}  // namespace

COLORREF SetBkColor(HDC hdc, COLORREF c) { return SetField(hdc, &DcState::bkColor, c, static_cast<COLORREF>(CLR_INVALID)); }
COLORREF GetBkColor(HDC hdc) { return GetField(hdc, &DcState::bkColor, static_cast<COLORREF>(CLR_INVALID)); }
COLORREF SetTextColor(HDC hdc, COLORREF c) { return SetField(hdc, &DcState::textColor, c, static_cast<COLORREF>(CLR_INVALID)); }
COLORREF GetTextColor(HDC hdc) { return GetField(hdc, &DcState::textColor, static_cast<COLORREF>(CLR_INVALID)); }
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) { return SetField(hdc, &DcState::dcBrushColor, c, static_cast<COLORREF>(CLR_INVALID)); }
COLORREF SetDCPenColor(HDC hdc, COLORREF c) { return SetField(hdc, &DcState::dcPenColor, c, static_cast<COLORREF>(CLR_INVALID)); }

int SetBkMode(HDC hdc, int mode) {
    // An unknown mode is refused before the handle is looked at, and the last error stays as it
    // was. 0 is not a valid mode, so it can signal failure.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return SetField(hdc, &DcState::bkMode, mode, 0);
}
int GetBkMode(HDC hdc) { return GetField(hdc, &DcState::bkMode, 0); }

int SetROP2(HDC hdc, int rop2) {
    // The raster operation codes run without gaps from R2_BLACK (1) to R2_WHITE (16), so two
    // comparisons cover them all.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return SetField(hdc, &DcState::rop2, rop2, 0);
}
int GetROP2(HDC hdc) { return GetField(hdc, &DcState::rop2, 0); }

int SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return SetField(hdc, &DcState::polyFill, mode, 0);
}
int GetPolyFillMode(HDC hdc) { return GetField(hdc, &DcState::polyFill, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return SetField(hdc, &DcState::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC hdc) { return GetField(hdc, &DcState::stretchMode, 0); }

int SetArcDirection(HDC hdc, int dir) {
    if (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return SetField(hdc, &DcState::arcDirection, dir, 0);
}
int GetArcDirection(HDC hdc) { return GetField(hdc, &DcState::arcDirection, 0); }

// 0 is a valid alignment (left and top), so failure is GDI_ERROR instead.
UINT SetTextAlign(HDC hdc, UINT align) { return SetField(hdc, &DcState::textAlign, align, static_cast<UINT>(GDI_ERROR)); }
UINT GetTextAlign(HDC hdc) { return GetField(hdc, &DcState::textAlign, static_cast<UINT>(GDI_ERROR)); }

// Zero and negative spacing are both legitimate, so the smallest int marks failure.
int SetTextCharacterExtra(HDC hdc, int extra) { return SetField(hdc, &DcState::charExtra, extra, static_cast<int>(0x80000000)); }
int GetTextCharacterExtra(HDC hdc) { return GetField(hdc, &DcState::charExtra, static_cast<int>(0x80000000)); }

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    return WithDc(hdc, static_cast<COLORREF>(CLR_INVALID), [&](Dc& dc) {
        // Converts the colour to the DC's pixel form and back, so the result shows what the device
        // would really hold.
        return ToColorref(DevicePixel(dc, color));
    });
}

// ---- Clipping -------------------------------------------------------------------------

namespace {

// The clip region in device coordinates that drawing sees, before the
// window's visible area: the whole device when none was selected.
Region DeviceBounds(Dc& dc) {
    Canvas c;
    Region r;
    if (dc.printer) {
        // A page: its printable area, within the DC's clipping.
        r = Region(RECT{0, 0, dc.printer->geometry.printableWidth, dc.printer->geometry.printableHeight});
        return dc.s.hasClip ? Region::Combine(r, dc.s.clip, RGN_AND) : r;
    }
    // If the DC has no canvas to draw on, r is returned as constructed, with no rectangles set.
    if (MakeCanvas(dc, c)) {
        Region all;
        std::vector<RECT> rects = c.clip;
        for (RECT& q : rects) {
            // The canvas clip is in canvas coordinates; taking off the origin makes it relative to
            // the DC. With an origin of (10, 20), a rectangle starting at (10, 20) moves to (0,
            // 0). The shift is made on a copy of the list.
            q.left -= c.origin.x;
            q.right -= c.origin.x;
            q.top -= c.origin.y;
            q.bottom -= c.origin.y;
        }
        r.SetRects(rects);
    }
    return r;
}

// Mapping can flip an axis, so the corners are sorted again. In MM_LOMETRIC with zero origins, (0,
// 0, 254, 254) maps to y values 0 and -96, which become top -96 and bottom 0.
RECT LogicalToDeviceRect(Dc& dc, int l, int t, int r, int b) {
    POINT a = ToDevice(dc.s, l, t), z = ToDevice(dc.s, r, b);
    return RECT{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
}

// Classifies the area that DeviceBounds reports, not the stored clip by itself, so the clip
// functions answer for what drawing can reach.
int CurrentClipType(Dc& dc) { return DeviceBounds(dc).Type(); }

}  // namespace

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    if (!hrgn) {
        // A null region means "no clipping" and makes sense only for RGN_COPY; the other modes
        // need a second operand.
        if (mode != RGN_COPY) return ERROR;
        dc->s.hasClip = false;
        dc->s.clip.SetEmpty();
        return CurrentClipType(*dc);
    }
    auto rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    if (!rgn) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    if (mode == RGN_COPY) {
        // The region is taken as device coordinates, with no mapping applied, unlike the rectangle
        // functions below.
        dc->s.clip = rgn->rgn;
    } else {
        // RGN_COPY is dealt with above, leaving the four combining modes, numbered 1 to 4. The
        // check comes before any change to the clip.
        if (mode < RGN_AND || mode > RGN_DIFF) return ERROR;
        // Without a clip the starting point is the whole device area, so that RGN_DIFF, for
        // instance, has something to cut from.
        Region current = dc->s.hasClip ? dc->s.clip : DeviceBounds(*dc);
        dc->s.clip = Region::Combine(current, rgn->rgn, mode);
    }
    dc->s.hasClip = true;
    return CurrentClipType(*dc);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return ERROR;
    Region rect(LogicalToDeviceRect(*dc, l, t, r, b));
    // With no clip yet, everything intersected with the rectangle is the rectangle itself, so
    // DeviceBounds is not needed here.
    dc->s.clip = dc->s.hasClip ? Region::Combine(dc->s.clip, rect, RGN_AND) : rect;
    dc->s.hasClip = true;
    return CurrentClipType(*dc);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return ERROR;
    Region rect(LogicalToDeviceRect(*dc, l, t, r, b));
    // Subtraction needs a region to start from. When no clip exists, the device bounds of this
    // moment become part of the stored clip.
    Region current = dc->s.hasClip ? dc->s.clip : DeviceBounds(*dc);
    dc->s.clip = Region::Combine(current, rect, RGN_DIFF);
    dc->s.hasClip = true;
    return CurrentClipType(*dc);
}

int OffsetClipRgn(HDC hdc, int x, int y) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return ERROR;
    // Without a clip there is nothing to move; the type of the current area is still returned.
    if (dc->s.hasClip) dc->s.clip.Offset(x, y);
    return CurrentClipType(*dc);
}

int GetClipBox(HDC hdc, LPRECT out) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !out) return ERROR;
    Region r = DeviceBounds(*dc);
    RECT box = r.Box();
    // The box goes back to logical units, and the corners are sorted afterwards because modes with
    // y upwards swap top and bottom.
    POINT a = ToLogical(dc->s, box.left, box.top), b = ToLogical(dc->s, box.right, box.bottom);
    *out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return r.Type();
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    auto rgn = Lookup<RegionObject>(hrgn, OBJ_REGION);
    // -1 is a bad handle, 0 means no clip is set and leaves hrgn untouched, and 1 means hrgn now
    // holds the clip, in device coordinates.
    if (!dc || !rgn) return -1;
    if (!dc->s.hasClip) return 0;
    rgn->rgn = dc->s.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // The point arrives in logical units, while the bounds it is tested against are in device
    // units.
    POINT p = ToDevice(dc->s, x, y);
    return DeviceBounds(*dc).Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* r) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !r) return FALSE;
    // One shared part is enough: the test is for overlap, not for the rectangle lying wholly
    // inside.
    return DeviceBounds(*dc).Intersects(LogicalToDeviceRect(*dc, r->left, r->top, r->right, r->bottom)) ? TRUE
                                                                                                          : FALSE;
}
