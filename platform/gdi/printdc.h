// Printer device contexts: a DC whose drawing becomes the vector pages of a
// PDF document (cairo), spooled to a private file and handed to CUPS at
// EndDoc. The drawing calls of the floor ask PrinterOf() first and, for a
// printer DC, draw through the functions below instead of into pixels.
#pragma once

#include "gdi/dib.h"
#include "gdi/objects.h"
#include "print/spool.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::gdi {

struct FontFace;
struct PrinterPage;  // the cairo side, printdc.cpp
struct PrinterPageDeleter {
    void operator()(PrinterPage* page) const;
};
using PrinterPagePtr = std::unique_ptr<PrinterPage, PrinterPageDeleter>;

struct PrinterDevice {
    ~PrinterDevice();
    std::string destination;  // the CUPS queue; empty for a file printer
    std::string port;
    bool takesNoRaw = false;  // the queue makes its documents itself
    DEVMODEA dm{};
    print::PageGeometry geometry;

    // The document under way.
    bool inDoc = false;
    bool inPage = false;
    bool raw = false;     // the document's bytes are the job (PASSTHROUGH, datatype RAW)
    bool drawn = false;   // something was drawn on a page of this document
    bool pageDrawn = false;     // ... on the page now open
    bool implicitPage = false;  // the page was opened by the STARTDOC or NEWFRAME escape
    int pages = 0;
    int fd = -1;          // the spool file
    std::string title;
    std::string output;   // a file to receive the document instead of CUPS
    ABORTPROC abortProc = nullptr;
    PrinterPagePtr page;

    void CloseDocument();  // drops everything of the document
};

// The DC's printer when it is a printer DC that has a page to draw on;
// nullptr otherwise. Calls outside a page draw nothing.
inline PrinterDevice* PrinterOf(Dc& dc) { return dc.printer.get(); }

// Device capabilities of a printer DC.
int PrinterDeviceCaps(const PrinterDevice& p, int index);

// Drawing on the page; coordinates are logical, the DC's mapping applies.
void PrintText(Dc& dc, FontFace& f, int left, int top, int baseline, int width, const int* positions,
               const unsigned char* s, UINT n, UINT options, const RECT* deviceRect, bool clipped);
void PrintLine(Dc& dc, const POINT* logical, int n, bool closed);
void PrintPolygons(Dc& dc, const POINT* logical, const INT* counts, int n);
void PrintRectangle(Dc& dc, int l, int t, int r, int b);
void PrintEllipse(Dc& dc, int l, int t, int r, int b, int cornerW, int cornerH, bool round);
// kind: 0 arc, 1 chord, 2 pie; from the start radial to the end radial in
// the DC's arc direction.
void PrintArc(Dc& dc, int kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
// Fills device rectangles with a brush (FillRect, FillRgn ...).
void PrintFillRects(Dc& dc, const std::vector<RECT>& device, const Brush* brush);
// A block transfer: `image` is the source (may be null), (sx, sy, sw, sh)
// the source area, negative extents mirror.
void PrintTransfer(Dc& dc, int xd, int yd, int wd, int hd, const Image* image, bool perPixelValid, bool fromDib,
                   int sx, int sy, int sw, int sh, DWORD rop);

}  // namespace platform::gdi
