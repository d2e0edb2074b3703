// Sixel images: the introducer's parameters and the drawing of the data
// into bands of six pixel rows, 800 units wide, in the 800 x 480 space that
// covers the text screen. Bands keep their pixels (32-bit, 0x00RRGGBB) so
// the graphics pane can stretch them onto the screen at any cell size.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr int SIXEL_SPACE_WIDTH = 800;
constexpr int SIXEL_SPACE_HEIGHT = 480;
constexpr int SIXEL_BAND = 6;
constexpr int SIXEL_REGISTERS = 256;

struct SIXELSTRIP {
    int aspect = 2;
    int background = 0;
    int x = 0;
    int y = 0;
    int height = SIXEL_BAND;
    // The sixel columns drawn (at most 800).
    int width = 0;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(SIXEL_SPACE_WIDTH * SIXEL_BAND);
    std::uint32_t Pixel(int column, int row) const { return pixels[static_cast<size_t>(row * SIXEL_SPACE_WIDTH + column)]; }
};

struct SIXELIMAGE {
    std::vector<SIXELSTRIP> strips;
    int aspect = 2;
    int background = 0;
    int x = 0;
    int y = 0;
    // Colour registers as 0x00RRGGBB; 0-15 start as the VT340's map.
    std::uint32_t registers[SIXEL_REGISTERS] = {};
};

// A new image at the cursor's place on a screen of columns x rows.
void SIXEL_BeginImage(SIXELIMAGE* image, int cursorColumn, int cursorRow, int columns, int rows);
// The parameters before "q" (omitted ones are 0): 1 accepted, with the
// aspect code and background mode set; 0 refused.
int SIXEL_ParseParameters(SIXELIMAGE* image, const char* parameters);
// Draws the data (a copy is taken) in `foreground` on `background` colours
// (0x00RRGGBB). `band` is called after each band with its strip index,
// and may answer false to stop the drawing. 1 when the data was finished.
using SixelBandDone = bool (*)(void* context, SIXELIMAGE* image, int strip);
int SIXEL_DrawData(SIXELIMAGE* image, const std::string& data, std::uint32_t foreground, std::uint32_t background,
                   SixelBandDone band = nullptr, void* context = nullptr);
// Moves every strip up by lines x 480 / rows and drops those wholly above the top.
void SIXEL_ScrollImages(SIXELIMAGE* image, int lines, int rows);
// DEC's HLS (hue 0 blue, 120 red, 240 green; percentages) as 0x00RRGGBB.
std::uint32_t SIXEL_HlsToRgb(int hue, int lightness, int saturation);

// ---- The graphics context's image (the VT340 parser's calls) -------------

struct TVREGCONTEXT;
// Makes the context's image when there is none and places the next one at
// the cursor; non-zero when the context has an image.
int SIXEL_BeginImage(TVREGCONTEXT* context);
// The introducer's parameters before "q" (omitted ones 0); 0 refused.
int SIXEL_ParseParameters(TVREGCONTEXT* context, const char* parameters);
// Draws the context's collected data (sixelData, sixelCount bytes) into the
// image and shows it; a band below the last row scrolls the screen and the
// strips up. Non-zero when done.
int SIXEL_DrawData(TVREGCONTEXT* context);
// Nothing asks a drawing to stop: the whole image is drawn at once.
int SIXEL_IsAbortRequested(TVREGCONTEXT* context);
void SIXEL_FreeImage(TVREGCONTEXT* context);
// Moves the context's strips up by text lines; the image is freed when no
// strip is left.
void SIXEL_ScrollImages(TVREGCONTEXT* context, int lines);
// Paints the context's strips that meet a pixel rectangle, the 800 x 480
// space spread over the page's cells from (originX, originY).
void SIXEL_PaintImages(TVREGCONTEXT* context, HDC dc, const RECT* rect, int cellWidth, int cellHeight);
// Prints the strips that meet the cells [firstColumn, endColumn) of a text
// row, the 800 x 480 space spread over the page; non-zero when any was.
int SIXEL_PrintImages(HDC printer, int pageWidth, int pageHeight, TVREGCONTEXT* context, int firstColumn,
                      int endColumn, int row, int flag);

// ---- Device-independent bitmaps (the sixel painting and the clipboard) ----

// A packed DIB (header, colour table, bits) of a bitmap, read through the
// palette when one is given: movable global memory, or null.
HGLOBAL SIXEL_BitmapToDib(HBITMAP bitmap, HPALETTE palette);
// A 40-byte header for width x height at 1, 4, 8 or 24 bits (the bit count
// asked for rounded up to one of them) with its image size.
void SIXEL_InitDibHeader(BITMAPINFOHEADER* header, int width, int height, int bits);
// The colours of a DIB's table: a 40-byte header's colours-used field when
// set, else 2, 16 or 256 by its bit count (0 for more bits); a 12-byte core
// header by its bit count alone.
int SIXEL_DibColorCount(const BITMAPINFOHEADER* header);
// The colour table's bytes: 4 per colour, 3 for a core header.
int SIXEL_DibColorTableSize(const BITMAPINFOHEADER* header);
// The pixel bits behind the header and its colour table.
BYTE* SIXEL_DibBits(BITMAPINFOHEADER* header);
