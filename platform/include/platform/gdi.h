// Drawing services of the floor: device contexts on 32-bit pixel buffers,
// pens, brushes, regions, bitmaps and DIBs, raster operations, fonts and
// text, palettes, icons. Pixels are laid out as 0x00RRGGBB in memory.
#pragma once

#include <platform/types.h>

// ---- Colours -----------------------------------------------------------------------
#define RGB(r, g, b)                                                                      \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
// The top byte tells how the rest is read: 2 asks for the nearest palette entry to a colour, 1
// names an entry by index, 0 is a plain colour. PALETTERGB(255, 0, 0) is 0x020000FF.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
// The cast to WORD keeps the index clear of the marker byte, so a larger number wraps: 65541
// becomes entry 5.
#define PALETTEINDEX(i) (static_cast<COLORREF>(0x01000000 | static_cast<DWORD>(static_cast<WORD>(i))))
// A COLORREF holds red in its lowest byte, so RGB(0x11, 0x22, 0x33) is 0x00332211. The pixel
// buffers hold 0x00RRGGBB, so red and blue must be swapped when moving between the two.
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// RGB leaves the top byte zero, so no colour made by it can equal this value.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// This is a handle with all bits set, not null, so a null test alone misses it.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// ---- Object types and stock objects ------------------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// The numbers index GetStockObject across brushes, pens, fonts and the palette. Number 9 is
// unassigned here, so a loop over the range must expect a gap.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// This brush and DC_PEN take their colour from the device context, through SetDCBrushColor and
// SetDCPenColor, so one stock handle can serve for many colours.
#define DC_BRUSH 18
#define DC_PEN 19

WINGDIAPI HGDIOBJ GetStockObject(int i);
// The result is the object that was selected before. Keep it and select it back before deleting
// the new one, because an object must not be deleted while a context uses it. For a region the
// result is a complexity code instead.
WINGDIAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
WINGDIAPI BOOL DeleteObject(HGDIOBJ ho);
// The struct written depends on the kind of object, and c is the size of the caller's buffer. For
// a DIB section, sizeof(BITMAP) obtains the basic description and sizeof(DIBSECTION) the full one.
WINGDIAPI int GetObjectA(HANDLE h, int c, LPVOID pv);
#define GetObject GetObjectA
WINGDIAPI DWORD GetObjectType(HGDIOBJ h);
WINGDIAPI HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// On Windows drawing may be batched, so this belongs between GDI calls on a DIB section and direct
// access to its pixels.
WINGDIAPI BOOL GdiFlush(void);
WINGDIAPI BOOL UnrealizeObject(HGDIOBJ h);

// ---- Device contexts ----------------------------------------------------------------
WINGDIAPI HDC CreateCompatibleDC(HDC hdc);
WINGDIAPI HDC CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm);
#define CreateDC CreateDCA
WINGDIAPI HDC CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm);
#define CreateIC CreateICA
WINGDIAPI BOOL DeleteDC(HDC hdc);
WINGDIAPI int SaveDC(HDC hdc);
// A positive nSavedDC is a level returned by SaveDC; a negative one counts back from the latest,
// so -1 undoes the last save. Levels saved after the restored one are dropped as well.
WINGDIAPI BOOL RestoreDC(HDC hdc, int nSavedDC);

#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
// Point sizes become pixels through this value over 72: 10 points at 96 per inch is 960 / 72,
// about 13 pixels.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
// The three device kinds are values to compare with the TECHNOLOGY result. They share a prefix and
// numbers with the DrawText flags further down, so DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
// The RC_ constants are bits to test in the RASTERCAPS result, not indexes for GetDeviceCaps.
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
WINGDIAPI int GetDeviceCaps(HDC hdc, int index);

// Only MM_ISOTROPIC and MM_ANISOTROPIC use extents set by the caller. In MM_TEXT y grows
// downwards, while in the metric, English and twips modes it grows upwards.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
WINGDIAPI int SetMapMode(HDC hdc, int iMode);
WINGDIAPI int GetMapMode(HDC hdc);
// The viewport origin is in device units and the window origin in logical units. In MM_TEXT,
// device = logical - window origin + viewport origin: with origins 10 and 100, logical 25 lands on
// device 115.
WINGDIAPI BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
WINGDIAPI BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
WINGDIAPI BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// Only the ratio of viewport to window extent scales. A window extent of 100 and a viewport extent
// of 200 map a length of 30 to 60; opposite signs flip the axis.
WINGDIAPI BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINGDIAPI BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINGDIAPI BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize);
WINGDIAPI BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize);
// The points are converted in place. A RECT can be passed as two points with c = 2.
WINGDIAPI BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
WINGDIAPI BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);
// The origin sets where a pattern starts repeating. Areas painted separately join without a seam
// only if their patterns share the same alignment.
WINGDIAPI BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL GetBrushOrgEx(HDC hdc, LPPOINT lppt);

// ---- Colours, modes -------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
// The setters return the previous value, so callers can restore it later; CLR_INVALID marks
// failure.
WINGDIAPI COLORREF SetBkColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF GetBkColor(HDC hdc);
WINGDIAPI COLORREF SetTextColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF GetTextColor(HDC hdc);
WINGDIAPI int SetBkMode(HDC hdc, int mode);
WINGDIAPI int GetBkMode(HDC hdc);
WINGDIAPI COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF SetDCPenColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF GetNearestColor(HDC hdc, COLORREF color);

// Each code less one is a truth table indexed by (pen << 1 | destination). R2_COPYPEN is 13, so 12
// or binary 1100: the result is 1 exactly where the pen is 1. R2_XORPEN gives 6, binary 0110.
// Renumbering would break this relation.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
WINGDIAPI int SetROP2(HDC hdc, int rop2);
WINGDIAPI int GetROP2(HDC hdc);

// ALTERNATE fills where a ray outwards crosses an odd number of edges; WINDING fills where the
// signed crossings do not cancel. For two nested squares drawn the same way round, ALTERNATE
// leaves a hole and WINDING fills it.
#define ALTERNATE 1
#define WINDING 2
WINGDIAPI int SetPolyFillMode(HDC hdc, int mode);
WINGDIAPI int GetPolyFillMode(HDC hdc);

// When shrinking, BLACKONWHITE combines dropped pixels with AND and keeps black, WHITEONBLACK uses
// OR and keeps white, and COLORONCOLOR discards them. HALFTONE averages, and after choosing it the
// brush origin must be set again.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
WINGDIAPI int SetStretchBltMode(HDC hdc, int mode);
WINGDIAPI int GetStretchBltMode(HDC hdc);

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2
WINGDIAPI int SetArcDirection(HDC hdc, int dir);
WINGDIAPI int GetArcDirection(HDC hdc);

// ---- Pens and brushes --------------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// The line style is a number in the low four bits, not a set of flags, so mask it before
// comparing. End cap, join and pen type occupy separate bits above it.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // Although this is a POINT, only x gives the pen width; y is not used.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // The meaning follows lbStyle: an HS_ number for a hatched brush, a bitmap handle for
    // BS_PATTERN. Hence the integer is as wide as a pointer.
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// A width of 0 gives a line one pixel wide whatever the mapping mode.
WINGDIAPI HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
WINGDIAPI HPEN CreatePenIndirect(const LOGPEN* plpen);
// The dash array and its count apply only to PS_USERSTYLE; other styles take 0 and null.
WINGDIAPI HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                            const DWORD* pstyle);
WINGDIAPI HBRUSH CreateSolidBrush(COLORREF color);
WINGDIAPI HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
WINGDIAPI HBRUSH CreatePatternBrush(HBITMAP hbm);
WINGDIAPI HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
// A packed DIB is one block, with the header followed directly by its colour table and then the
// pixels. The pixel address must be worked out from the header.
WINGDIAPI HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);

// ---- Lines and shapes ------------------------------------------------------------------
WINGDIAPI BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// The end point is not drawn but becomes the current position: a line from x = 0 to x = 10 covers
// pixels 0 to 9. Connected segments therefore do not draw their joints twice.
WINGDIAPI BOOL LineTo(HDC hdc, int x, int y);
WINGDIAPI BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
WINGDIAPI BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
WINGDIAPI BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
// The points of all lines lie in one array and asz tells how many belong to each: counts 2 and 3
// consume five points, so apt must hold the sum of the counts.
WINGDIAPI BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
WINGDIAPI BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
WINGDIAPI BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// The right and bottom edges are exclusive in device space: 0, 0, 10, 10 covers pixels 0 to 9 each
// way.
WINGDIAPI BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
WINGDIAPI BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The first four numbers bound the ellipse. The last two points need not lie on it: the arc runs
// between the rays from the centre through them, in the direction set by SetArcDirection.
WINGDIAPI BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
WINGDIAPI BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
WINGDIAPI BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
WINGDIAPI BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
WINGDIAPI COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// Unlike SetPixel, which returns the colour actually set, this reports only success.
WINGDIAPI BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
WINGDIAPI COLORREF GetPixel(HDC hdc, int x, int y);

// These are drawing helpers of the window manager on Windows; here they live
// with the rest of the drawing code.
WINGDIAPI int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINGDIAPI int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Inverting twice restores the pixels, so calling it again with the same rectangle removes the
// mark. DrawFocusRect is undone in the same way.
WINGDIAPI BOOL InvertRect(HDC hDC, const RECT* lprc);
WINGDIAPI BOOL DrawFocusRect(HDC hDC, const RECT* lprc);

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// The outer edge uses bits 0 and 1 and the inner edge bits 2 and 3, and a style takes one from
// each pair. EDGE_ETCHED is sunken outside and raised inside, 2 | 4 = 6; EDGE_BUMP is the reverse,
// 1 | 8 = 9.
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// With this flag the rectangle is shrunk to the area inside the edges, which is why DrawEdge takes
// a pointer it can write through.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
WINGDIAPI BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

// ---- Regions and clipping ---------------------------------------------------------------
#define ERROR 0
// Region and clipping calls return these codes, so a nonzero result is no proof of a non-empty
// area: NULLREGION is 1, success with nothing inside.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// Order matters for this mode alone: it keeps the part of the first source that is outside the
// second. RGN_COPY ignores the second source.
#define RGN_DIFF 4
#define RGN_COPY 5

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    // The rectangles start here and run past the declared length. Three of them take 32 + 3 * 16 =
    // 80 bytes, so allocate from the header's size and the count, not from sizeof(RGNDATA), which
    // includes padding.
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;
#define RDH_RECTANGLES 1

WINGDIAPI HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
WINGDIAPI HRGN CreateRectRgnIndirect(const RECT* lprect);
WINGDIAPI HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
WINGDIAPI HRGN CreateEllipticRgnIndirect(const RECT* lprect);
WINGDIAPI HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
WINGDIAPI HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// hrgnDst must already be a valid region, since its contents are replaced and no new handle is
// made. It may be one of the sources.
WINGDIAPI int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
WINGDIAPI BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
WINGDIAPI int OffsetRgn(HRGN hrgn, int x, int y);
WINGDIAPI int GetRgnBox(HRGN hrgn, LPRECT lprc);
WINGDIAPI BOOL PtInRegion(HRGN hrgn, int x, int y);
WINGDIAPI BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
WINGDIAPI BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
// Call it with a null buffer to learn the size, then again with that much room.
WINGDIAPI DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
WINGDIAPI BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINGDIAPI BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
WINGDIAPI BOOL PaintRgn(HDC hdc, HRGN hrgn);
WINGDIAPI BOOL InvertRgn(HDC hdc, HRGN hrgn);

// The context takes a copy, so the caller still owns and deletes hrgn. A null region removes the
// clipping. The region is in device units, unlike the logical coordinates of IntersectClipRect.
WINGDIAPI int SelectClipRgn(HDC hdc, HRGN hrgn);
WINGDIAPI int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
WINGDIAPI int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI int OffsetClipRgn(HDC hdc, int x, int y);
WINGDIAPI int GetClipBox(HDC hdc, LPRECT lprect);
// The result is 1 when a clip region was copied, 0 when there is none and -1 on failure, not the
// region codes used by its neighbours. hrgn must exist beforehand.
WINGDIAPI int GetClipRgn(HDC hdc, HRGN hrgn);
WINGDIAPI BOOL PtVisible(HDC hdc, int x, int y);
WINGDIAPI BOOL RectVisible(HDC hdc, const RECT* lprect);
WINGDIAPI BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
                        LPRECT lprcUpdate);

// ---- Bitmaps and DIBs -------------------------------------------------------------------
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // This is the distance between rows, padding included. Step through pixels with it and not
    // with width times pixel size.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

#pragma pack(push, 2)
// The packing of 2 is essential to match the file format: with natural alignment two bytes would
// slip in before bfSize and the struct would grow from 14 to 16.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

typedef struct tagBITMAPCOREHEADER {
    // The size field distinguishes this header from BITMAPINFOHEADER: 12 here, 40 there. Read it
    // before any other field, because width and height differ in type and offset.
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER, *PBITMAPCOREHEADER;
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means the bottom row is stored first, a negative one the top row. Use the
    // absolute value for sizes. Rows are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes stored
    // as 12.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // It may be 0 for uncompressed BI_RGB images, and the size must then be computed from the
    // padded row and the height.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // At 8 bits per pixel or fewer, 0 means the full table of 2 to the power of biBitCount
    // entries, so 256 at 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

// With blue first, the four bytes read on a little-endian host as 0x00RRGGBB. That matches the
// pixel buffers but is the reverse of a COLORREF.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // One entry is declared but the table runs on. A 256-colour DIB needs 40 + 256 * 4 = 1064
    // bytes before its pixels.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagBITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    // Entries here are three bytes, not four, so a 256-colour table takes 768 bytes after the
    // 12-byte header.
    RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *LPBITMAPCOREINFO;

typedef struct tagDIBSECTION {
    // The BITMAP comes first, so a caller asking GetObjectA for only that many bytes gets a valid
    // prefix.
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// With this mode the colour table position holds three DWORD masks for red, green and blue, which
// move the pixels of a packed DIB by 12 bytes.
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
// The colour table then consists of 16-bit indexes into the palette of the device context instead
// of RGBQUADs, so it has half the size.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// Rows of lpBits are padded to 2 bytes, unlike the 4 bytes of a DIB: a monochrome row of 9 pixels
// takes 2 bytes here and 4 there.
WINGDIAPI HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
WINGDIAPI HBITMAP CreateBitmapIndirect(const BITMAP* pbm);
// The format follows the bitmap selected in hdc. A fresh memory context holds a monochrome one, so
// passing it yields a monochrome bitmap; pass the original window or screen context for colour.
WINGDIAPI HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WINGDIAPI HBITMAP CreateDiscardableBitmap(HDC hdc, int cx, int cy);
// When hSection is null the pixel memory belongs to the bitmap. The pointer stored in ppvBits ends
// with DeleteObject and must not be freed separately.
WINGDIAPI HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                   DWORD offset);
WINGDIAPI HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                 const BITMAPINFO* pbmi, UINT iUsage);
// With null bits and a zero bit count the header is filled in, which allows sizing the buffer
// before a second call. The bitmap should not be selected into a context meanwhile.
WINGDIAPI int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                        UINT usage);
WINGDIAPI int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                        UINT ColorUse);
WINGDIAPI int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                UINT ColorUse);
WINGDIAPI int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                            int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                            DWORD rop);
WINGDIAPI LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
WINGDIAPI LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);
WINGDIAPI BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
WINGDIAPI BOOL SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz);
// The table is that of the DIB section selected in hdc, so select the bitmap first.
WINGDIAPI UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
WINGDIAPI UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);

// Ternary raster operations: the high word's low byte is the truth table
// indexed by (pattern << 2 | source << 1 | destination).
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// This and CAPTUREBLT are modifiers above the truth table, so mask the operation with 0xFF after
// shifting by 16 when extracting the table.
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT 0x40000000
// The background's truth table moves into the top byte: MAKEROP4(SRCCOPY, PATCOPY) is 0xF0CC0020.
// The foreground operation applies where the mask is 1 and the background one where it is 0.
#define MAKEROP4(fore, back) (static_cast<DWORD>((((back) << 8) & 0xFF000000) | (fore)))

WINGDIAPI BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// Source and destination sizes with opposite signs mirror the image along that axis.
WINGDIAPI BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                          int wSrc, int hSrc, DWORD rop);
WINGDIAPI BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
WINGDIAPI BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                       HBITMAP hbmMask, int xMask, int yMask, DWORD rop);

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
WINGDIAPI HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
#define LoadBitmap LoadBitmapA
// The handle's kind follows `type`, so a bitmap and an icon need different release calls.
// LR_LOADFROMFILE makes `name` a path instead of a resource, and LR_SHARED handles must not be
// destroyed by the caller.
WINGDIAPI HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
#define LoadImage LoadImageA

// ---- Icons and cursors ------------------------------------------------------------------
typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // For an icon without a colour bitmap the mask is twice as high, with the AND half above the
    // XOR half. The icon's height is then half of the mask's.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008
// These are resource numbers disguised as string pointers by MAKEINTRESOURCE. They must not be
// read as text.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

WINGDIAPI HICON CreateIconIndirect(PICONINFO piconinfo);
// The two bitmaps returned are copies that the caller has to delete; otherwise each query leaks
// them.
WINGDIAPI BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
WINGDIAPI HICON CopyIcon(HICON hIcon);
WINGDIAPI HICON CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                                         int cyDesired, UINT Flags);
WINGDIAPI HICON CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer);
WINGDIAPI BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
WINGDIAPI BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                          HBRUSH hbrFlickerFreeDraw, UINT diFlags);

// ---- Palettes ---------------------------------------------------------------------------
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

typedef struct tagPALETTEENTRY {
    // Red comes first here but blue comes first in RGBQUAD, so converting a palette to a colour
    // table means copying field by field.
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // More entries follow the declared one. A palette of 256 needs 4 + 256 * 4 = 1028 bytes.
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

WINGDIAPI HPALETTE CreatePalette(const LOGPALETTE* plpal);
// Selecting maps nothing by itself; RealizePalette has to follow before drawing relies on the
// colours. SelectObject does not accept palettes.
WINGDIAPI HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
WINGDIAPI UINT RealizePalette(HDC hdc);
// Only entries marked PC_RESERVED change; others in the range stay as they are.
WINGDIAPI BOOL AnimatePalette(HPALETTE hPal, UINT iStartIndex, UINT cEntries, const PALETTEENTRY* ppe);
WINGDIAPI UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WINGDIAPI UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
WINGDIAPI BOOL ResizePalette(HPALETTE hpal, UINT n);
WINGDIAPI UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color);
WINGDIAPI UINT GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WINGDIAPI HPALETTE CreateHalftonePalette(HDC hdc);

// ---- Fonts ------------------------------------------------------------------------------
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

typedef struct tagLOGFONTA {
    // The sign chooses the measure: negative asks for the character height without internal
    // leading, positive for the whole cell, and 0 for a default size.
    LONG lfHeight;
    LONG lfWidth;
    // Angles are in tenths of a degree, so 900 turns the baseline upright.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The name is limited to 31 characters plus the terminator.
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;
typedef PLOGFONTA PLOGFONT;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");

typedef struct tagTEXTMETRICA {
    // Height is ascent plus descent. The distance between lines adds tmExternalLeading, which is
    // not part of the height.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;
typedef PTEXTMETRICA PTEXTMETRIC;

// The fields up to tmCharSet repeat TEXTMETRICA in the same order, so a pointer to this struct can
// be read as that one. Keep the two in step.
typedef struct tagNEWTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICA, *LPNEWTEXTMETRICA;
typedef NEWTEXTMETRICA NEWTEXTMETRIC;

typedef struct tagENUMLOGFONTA {
    // Being first, this member lets a font callback cast its LOGFONTA pointer to ENUMLOGFONTA when
    // the enumeration supplies the larger struct.
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
} ENUMLOGFONTA, *LPENUMLOGFONTA;
typedef ENUMLOGFONTA ENUMLOGFONT;

typedef struct tagABC {
    // The advance is A + B + C. A and C are signed because a glyph may reach beyond its cell: -1,
    // 8 and 1 give an advance of 8 although the ink starts one unit early.
    int abcA;
    UINT abcB;
    int abcC;
} ABC, *LPABC;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family fills the high four bits and the pitch the low two, so they combine in one byte:
// FIXED_PITCH | FF_MODERN is 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// In TEXTMETRIC the meaning of the pitch bit is inverted: set means variable.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// The arguments follow the fields of LOGFONTA in order, including the meaning of a negative
// height.
WINGDIAPI HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                            DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                            DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
#define CreateFont CreateFontA
WINGDIAPI HFONT CreateFontIndirectA(const LOGFONTA* lplf);
#define CreateFontIndirect CreateFontIndirectA
WINGDIAPI BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
#define GetTextMetrics GetTextMetricsA
WINGDIAPI int GetTextFaceA(HDC hdc, int c, LPSTR lpName);
#define GetTextFace GetTextFaceA
// The length is explicit, so the string needs no terminator and the extent can be taken of part of
// a text.
WINGDIAPI BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
#define GetTextExtentPoint32 GetTextExtentPoint32A
WINGDIAPI BOOL GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
#define GetTextExtentPoint GetTextExtentPointA
// lpnDx receives running totals, not single widths: advances 5, 6 and 7 give 5, 11 and 18.
// ExtTextOutA expects one advance per character, so take differences before passing them on.
WINGDIAPI BOOL GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                     LPINT lpnDx, LPSIZE lpSize);
#define GetTextExtentExPoint GetTextExtentExPointA
// Both ends of the range are included, so A to C needs room for three widths.
WINGDIAPI BOOL GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
#define GetCharWidth GetCharWidthA
WINGDIAPI BOOL GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
#define GetCharWidth32 GetCharWidth32A
WINGDIAPI BOOL GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
#define GetCharABCWidths GetCharABCWidthsA
WINGDIAPI int SetTextCharacterExtra(HDC hdc, int extra);
WINGDIAPI int GetTextCharacterExtra(HDC hdc);

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
// The horizontal settings overlap: TA_CENTER is 6 and contains this bit. Mask with TA_CENTER and
// compare the result; a bare test for TA_RIGHT also accepts centred text. TA_BASELINE contains
// TA_BOTTOM in the same way.
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
WINGDIAPI UINT SetTextAlign(HDC hdc, UINT align);
WINGDIAPI UINT GetTextAlign(HDC hdc);

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
// With this flag lpDx holds a pair of horizontal and vertical advances per character, so the array
// is twice as long.
#define ETO_PDY 0x2000
WINGDIAPI BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
#define TextOut TextOutA
WINGDIAPI BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                           const INT* lpDx);
#define ExtTextOut ExtTextOutA
// The result packs the text's width in the low word and its height in the high word.
WINGDIAPI LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                              const INT* lpnTabStopPositions, int nTabOrigin);
#define TabbedTextOut TabbedTextOutA
WINGDIAPI DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                     const INT* lpnTabStopPositions);
#define GetTabbedTextExtent GetTabbedTextExtentA

// The values for top and left are 0, so they are the defaults and cannot be tested as bits.
// DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// The text is measured instead of drawn and the rectangle is changed to fit it. Pass a copy if the
// original is still needed.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Together with an ellipsis flag this writes the shortened text back into the caller's buffer
// despite the const parameter, so never combine it with a string literal.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000
// A length of -1 means the text ends at its terminator. Unless DT_NOPREFIX is given, `&`
// underlines the next character and `&&` prints one ampersand.
WINGDIAPI int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
#define DrawText DrawTextA

// Returning 0 stops the enumeration, and the last value returned becomes the result of the
// enumerating call.
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM);
typedef FONTENUMPROCA FONTENUMPROC;
WINGDIAPI int EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
#define EnumFontFamilies EnumFontFamiliesA
WINGDIAPI int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam,
                                  DWORD dwFlags);
#define EnumFontFamiliesEx EnumFontFamiliesExA
WINGDIAPI int EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
#define EnumFonts EnumFontsA

#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20
WINGDIAPI int AddFontResourceA(LPCSTR lpFileName);
#define AddFontResource AddFontResourceA
WINGDIAPI BOOL RemoveFontResourceA(LPCSTR lpFileName);
#define RemoveFontResource RemoveFontResourceA
// Remove the font with the same name and flags as it was added with, or the removal does not
// match.
WINGDIAPI int AddFontResourceExA(LPCSTR name, DWORD fl, PVOID res);
#define AddFontResourceEx AddFontResourceExA
WINGDIAPI BOOL RemoveFontResourceExA(LPCSTR name, DWORD fl, PVOID pdv);
#define RemoveFontResourceEx RemoveFontResourceExA

#ifndef WM_FONTCHANGE
#define WM_FONTCHANGE 0x001D
#endif
