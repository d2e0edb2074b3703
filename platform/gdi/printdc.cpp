// Printer device contexts. CreateDC on a CUPS destination gives a DC at the
// destination's resolution whose pages are vector PDF drawn with cairo:
// text stays text in the screen's FreeType faces (embedded, with a Unicode
// map) at the advances GDI measured, lines and fills are paths, bitmaps
// are images. Raster operations other than copy are worked out against
// white paper: what leaves the paper as it was is transparent, the rest is
// painted (docs/printing.md). The document goes to a private spool file that EndDoc hands to
// CUPS (or copies to the output file named by the document).
#include "gdi/printdc.h"

#include "gdi/font.h"
#include "gdi/raster.h"

#include <platform/commdlg.h>
#include <platform/print.h>

#include <platform/internal/late_cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <map>
#include <optional>
#include <strings.h>
#include <unistd.h>

namespace platform::gdi {

// Replays GDI drawing calls as cairo operations on a PDF that is streamed into a spool descriptor.
// A document runs through NewPdfDocument, then PdfStartPage and PdfEndPage around each page, then
// PdfFinish, and PrinterPage carries the cairo objects, font faces and write-failure flag through
// all of them. The Print functions ask Begin for a saved and clipped context, set a pen, brush or
// image as its source, draw in device pixels and hand it to End. Once Begin has returned a
// context, End must follow, or the saved state stays on cairo's stack.
struct PrinterPage {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int fd = -1;
    // Set by WriteSpool and not cleared again, so a failed write makes PdfEndPage and PdfFinish
    // report failure from then on.
    bool writeFailed = false;
    bool discard = false;  // an abandoned document writes nothing more
    // Faces already opened for this document, under the key that FaceFor builds. The map holds one
    // reference to each, released in the destructor.
    std::map<std::string, cairo_font_face_t*> faces;

    ~PrinterPage() {
        // Destroying an unfinished surface makes cairo write out the rest of the PDF through
        // WriteSpool. The flag must be up before that, so those bytes are dropped.
        discard = true;
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        for (auto& [key, face] : faces) cairo_font_face_destroy(face);
    }
};

namespace {

cairo_status_t WriteSpool(void* closure, const unsigned char* data, unsigned int length) {
    auto* page = static_cast<PrinterPage*>(closure);
    // Reporting success lets cairo finish its teardown in the ordinary way while nothing reaches
    // the descriptor.
    if (page->discard) return CAIRO_STATUS_SUCCESS;
    while (length > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped. A call
        // interrupted by a signal is simply repeated.
        ssize_t n = write(page->fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            page->writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

void SetPixelSource(cairo_t* cr, std::uint32_t pixel) {
    cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
}

// What a pen or brush colour becomes on white paper through a binary
// raster operation; nothing when the operation leaves the paper alone.
std::optional<std::uint32_t> OnPaper2(int rop2, std::uint32_t p) {
    // The operation is tried on a white and on a black destination. If both come back unchanged it
    // leaves the paper alone; otherwise the result on white is painted. R2_MASKPEN with red gives
    // red, while with white it gives white and black again, so nothing is drawn.
    std::uint32_t w = Rop2(rop2, p, 0xFFFFFF), b = Rop2(rop2, p, 0);
    if (w == 0xFFFFFF && b == 0) return std::nullopt;
    return w;
}

std::optional<std::uint32_t> OnPaper3(unsigned rop, std::uint32_t p, std::uint32_t s) {
    // The same test with a source pixel added: SRCAND with a white source changes neither
    // destination and is left out, while a black source gives black on both and is painted.
    std::uint32_t w = Rop3(rop, p, s, 0xFFFFFF), b = Rop3(rop, p, s, 0);
    if (w == 0xFFFFFF && b == 0) return std::nullopt;
    return w;
}

// The page's cairo context for one drawing call, with the DC's clipping;
// nullptr when there is no page to draw on.
cairo_t* Begin(Dc& dc) {
    PrinterDevice* p = dc.printer.get();
    // Passthrough documents and calls outside a page get no context; the callers then return
    // without drawing and without calling End.
    if (!p || !p->inPage || p->raw || !p->page || !p->page->cr) return nullptr;
    cairo_t* cr = p->page->cr;
    cairo_save(cr);
    // cairo_save doesn't cover the current path, so leftovers are cleared by hand.
    cairo_new_path(cr);
    // A clip region without rectangles leaves an empty path, and clipping to that hides
    // everything, as an empty region should.
    if (dc.s.hasClip) {
        for (const RECT& r : dc.s.clip.Rects())
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    return cr;
}

void End(Dc& dc, cairo_t* cr) {
    cairo_new_path(cr);
    cairo_restore(cr);
    // Both flags are set even when the pen or brush turned out to paint nothing. PrintText reads
    // drawn to recognise a blank that comes before any output.
    dc.printer->drawn = true;
    dc.printer->pageDrawn = true;
}

// A brush as a cairo source; false for the null brush.
bool SetBrushSource(Dc& dc, cairo_t* cr, const Brush* brush, int rop2) {
    // An empty canvas is passed because there are no destination pixels here; the ink is worked
    // out from the DC and the brush alone.
    Canvas none;
    BrushInk ink = MakeBrushInk(dc, none, brush);
    if (ink.null) return false;
    if (ink.solid) {
        auto color = OnPaper2(rop2, ink.color);
        if (!color) return false;
        SetPixelSource(cr, *color);
        return true;
    }
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ink.pw, ink.ph);
    cairo_surface_flush(tile);
    auto* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < ink.ph; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < ink.pw; ++x) {
            size_t i = static_cast<size_t>(y) * ink.pw + x;
            // Background pixels of a transparent brush get zero alpha so the paper shows through.
            // The rest are fully opaque, so cairo's premultiplied format needs no change to their
            // colour.
            bool skip = ink.transparentBackground && ink.background[i];
            row[x] = skip ? 0 : (0xFF000000u | ink.pattern[i]);
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile, and cr holds one to the pattern after
    // cairo_set_source, so both can be let go here.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern matrix maps from the page to the tile, hence the minus signs: with brushOrg (3,
    // 5), page point (3, 5) lands on tile pixel (0, 0).
    cairo_matrix_init_translate(&m, -dc.s.brushOrg.x, -dc.s.brushOrg.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

// Pen width in device pixels under the DC's mapping.
int DeviceWidth(const Dc& dc, int width) {
    // Subtracting two mapped points cancels the window and viewport origins and leaves only the
    // scale. At six device pixels to a logical unit, a width of 2 gives 12; anything that maps to
    // zero still gives 1.
    POINT a = ToDevice(dc.s, 0, 0), b = ToDevice(dc.s, width, 0);
    return std::max(1, static_cast<int>(std::abs(b.x - a.x)));
}

// Sets the pen up for stroking; false for the null pen or a pen that
// leaves the paper alone.
bool SetPenSource(Dc& dc, cairo_t* cr, int& width) {
    Canvas none;
    PenInk pen = MakePenInk(dc, none);
    if (pen.null) return false;
    auto color = OnPaper2(dc.s.rop2, pen.color);
    if (!color) return false;
    SetPixelSource(cr, *color);
    // The caller gets the device width back as well; the return value alone says whether there is
    // anything to stroke.
    width = DeviceWidth(dc, pen.width);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Dashes keep the screen's proportions at the printer's resolution.
    double unit = dc.printer->geometry.dpiX / 96.0;
    std::vector<double> dashes;
    switch (pen.style) {
        case PS_DASH: dashes = {18, 6}; break;
        case PS_DOT: dashes = {3, 3}; break;
        case PS_DASHDOT: dashes = {9, 6, 3, 6}; break;
        case PS_DASHDOTDOT: dashes = {9, 3, 3, 3, 3, 3}; break;
        case PS_ALTERNATE: dashes = {1, 1}; break;
        default: break;
    }
    // At 600 dpi the unit is 6.25, so PS_DASH becomes 112.5 pixels on and 37.5 off. Styles without
    // an entry leave the list empty, and a count of zero turns dashing off.
    for (double& d : dashes) d *= unit;
    cairo_set_dash(cr, dashes.empty() ? nullptr : dashes.data(), static_cast<int>(dashes.size()), 0);
    return true;
}

void FillDeviceRect(cairo_t* cr, const RECT& r) {
    // Empty and inverted rectangles must stop here, since cairo would fill one with a negative
    // size. PrintRectangle relies on this when the pen is thicker than the box.
    if (r.right <= r.left || r.bottom <= r.top) return;
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
}

RECT DeviceBox(const Dc& dc, int l, int t, int r, int b) {
    // Either axis may be flipped by the mapping or by the caller's corner order, so the corners
    // are sorted after mapping.
    POINT a = ToDevice(dc.s, l, t), z = ToDevice(dc.s, r, b);
    return RECT{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
}

// The face file of a realised font, opened for cairo on a FreeType library
// of the printer's own (cairo locks and sizes the face as it draws, so it
// is never the one GDI measures with). The face lives as long as cairo
// keeps the font.
FT_Library PrinterLibrary() {
    // Set up once, on first use, and kept for the life of the process. A failed start is
    // remembered as null, and FaceFor then falls back to a generic face.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// Only the address of this key matters: cairo uses it to tell user data entries apart.
const cairo_user_data_key_t kFaceKey{};

cairo_font_face_t* FaceFor(PrinterPage& page, const FontFace& f) {
    // Synthetic bold is set on the cairo face itself, so it needs its own cache entry: face 0 of a
    // file gets a key ending in "#0" or "#0b".
    std::string key = f.path + "#" + std::to_string(f.faceIndex) + (f.syntheticBold ? "b" : "");
    auto it = page.faces.find(key);
    if (it != page.faces.end()) return it->second;
    FT_Face face = nullptr;
    cairo_font_face_t* cf = nullptr;
    if (PrinterLibrary() && FT_New_Face(PrinterLibrary(), f.path.c_str(), f.faceIndex, &face) == 0) {
        cf = cairo_ft_font_face_create_for_ft_face(face, 0);
        // From here cairo owns the FreeType face and closes it when the last reference to cf goes.
        // If registering the callback fails, nothing would close it, so cf is destroyed first and
        // the FreeType face by hand after it.
        if (cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
            CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(cf);
            FT_Done_Face(face);
            cf = nullptr;
        } else if (f.syntheticBold) {
            cairo_ft_font_face_set_synthesize(cf, CAIRO_FT_SYNTHESIZE_BOLD);
        }
    }
    if (!cf) cf = cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // The cache keeps the reference, so callers must not destroy the face they are given.
    page.faces[key] = cf;
    return cf;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    // Each further byte carries six bits, lowest last. U+20AC falls in the three-byte range and
    // becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

TV_INTERNAL PrinterPagePtr NewPdfDocument(int fd, double widthPoints, double heightPoints,
                                                         const std::string& title) {
    PrinterPagePtr page(new PrinterPage);
    page->fd = fd;
    // cairo keeps page.get() as the closure for later writes. The object stays at that heap
    // address when the pointer is handed on, so the closure remains good until the surface is
    // destroyed.
    page->surface = cairo_pdf_surface_create_for_stream(WriteSpool, page.get(), widthPoints, heightPoints);
    if (cairo_surface_status(page->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (!title.empty()) cairo_pdf_surface_set_metadata(page->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(page->surface, CAIRO_PDF_METADATA_CREATOR, "Tarvic printing");
    return page;
}

TV_INTERNAL bool PdfStartPage(PrinterPage& page, const print::PageGeometry& g) {
    // The size has to be set before anything is drawn on the page, since cairo applies it to the
    // current page and those after it.
    cairo_pdf_surface_set_size(page.surface, g.widthPoints(), g.heightPoints());
    // One context serves the whole document, so its matrix and clip are put back below for each
    // new page.
    if (!page.cr) page.cr = cairo_create(page.surface);
    if (cairo_status(page.cr) != CAIRO_STATUS_SUCCESS) return false;
    // Device units are the printer's pixels from the printable area's corner.
    cairo_identity_matrix(page.cr);
    // PDF space is in points, 72 to the inch: at 600 dpi a pixel is 0.12 points. The translation
    // comes after the scale so that the offsets count in pixels; an offset of 100 moves the origin
    // by 12 points.
    cairo_scale(page.cr, 72.0 / g.dpiX, 72.0 / g.dpiY);
    cairo_translate(page.cr, g.offsetX, g.offsetY);
    cairo_reset_clip(page.cr);
    return true;
}

TV_INTERNAL bool PdfEndPage(PrinterPage& page) {
    if (page.cr) cairo_show_page(page.cr);
    // Both kinds of error stick, so a failure from an earlier page is reported here too.
    return !page.writeFailed && (!page.cr || cairo_status(page.cr) == CAIRO_STATUS_SUCCESS);
}

namespace {

// cairo marks every page a transparency group. Print pipelines that turn
// PDF into PostScript (a PPD queue's filters) then rasterise the whole page,
// fonts and all, though nothing on it is transparent. The marks are blanked
// out in the spooled file, byte for byte, so offsets stay valid.
bool DropPageGroups(int fd) {
    // The text has to match cairo's output byte for byte. If it is spelled otherwise, nothing is
    // found and the file stays as it is.
    static constexpr char kGroup[] =
        "/Group <<\n      /Type /Group\n      /S /Transparency\n      /I true\n      /CS /DeviceRGB\n   >>\n";
    constexpr size_t kLength = sizeof kGroup - 1;
    std::vector<char> block(1 << 16);
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd, block.data(), block.size(), at);
        if (n < 0) return false;
        // What is left is too short to hold a mark, which also ends the scan of a file that
        // stopped exactly at a block's end.
        if (static_cast<size_t>(n) < kLength) return true;
        size_t size = static_cast<size_t>(n);
        for (size_t i = 0; i + kLength <= size;) {
            const char* hit = static_cast<const char*>(memmem(block.data() + i, size - i, kGroup, kLength));
            if (!hit) break;
            size_t offset = static_cast<size_t>(hit - block.data());
            std::string blank(kLength - 1, ' ');
            blank += '\n';
            // pread and pwrite take absolute positions, so the descriptor's own file offset isn't
            // moved by the scan.
            if (pwrite(fd, blank.data(), blank.size(), at + static_cast<off_t>(offset)) != static_cast<ssize_t>(kLength))
                return false;
            i = offset + kLength;
        }
        if (size < block.size()) return true;
        // The step keeps the last kLength - 1 bytes for the next block. The mark is 93 bytes long,
        // so a 65536-byte block advances by 65444 and re-reads 92.
        at += static_cast<off_t>(size - kLength + 1);  // a mark across the block's end is seen in the next
    }
}

}  // namespace

TV_INTERNAL bool PdfFinish(PrinterPage& page) {
    if (page.cr) {
        cairo_destroy(page.cr);
        page.cr = nullptr;
    }
    // Finishing writes the remaining objects and the trailer through WriteSpool, so the failure
    // check and the patching of the file must both come after it.
    cairo_surface_finish(page.surface);
    if (page.writeFailed || cairo_surface_status(page.surface) != CAIRO_STATUS_SUCCESS) return false;
    return DropPageGroups(page.fd);
}

void PrinterPageDeleter::operator()(PrinterPage* page) const { delete page; }

PrinterDevice::~PrinterDevice() { CloseDocument(); }

void PrinterDevice::CloseDocument() {
    // The page goes before the descriptor is closed, because tearing down the surface can still
    // call WriteSpool, which knows that descriptor. Running this twice does no harm: the page is
    // then null and fd is -1.
    page.reset();
    if (fd >= 0) close(fd);
    fd = -1;
    inDoc = inPage = raw = drawn = pageDrawn = implicitPage = false;
    pages = 0;
    output.clear();
    title.clear();
}

int PrinterDeviceCaps(const PrinterDevice& p, int index) {
    const print::PageGeometry& g = p.geometry;
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return DT_RASPRINTER;
        // Sizes are in millimetres of the printable area: 4800 pixels at 600 dpi are 203.2,
        // reported as 203. The PHYSICAL indexes below describe the whole sheet in pixels instead.
        case HORZSIZE: return static_cast<int>(std::lround(g.printableWidth * 25.4 / g.dpiX));
        case VERTSIZE: return static_cast<int>(std::lround(g.printableHeight * 25.4 / g.dpiY));
        case HORZRES: return g.printableWidth;
        case VERTRES: return g.printableHeight;
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMFONTS: return 0;
        case NUMCOLORS: return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                   RC_STRETCHDIB;
        case ASPECTX: return g.dpiX;
        case ASPECTY: return g.dpiY;
        case ASPECTXY: return static_cast<int>(std::lround(std::hypot(g.dpiX, g.dpiY)));
        case LOGPIXELSX: return g.dpiX;
        case LOGPIXELSY: return g.dpiY;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 0;
        case COLORRES: return 24;
        case PHYSICALWIDTH: return g.physicalWidth;
        case PHYSICALHEIGHT: return g.physicalHeight;
        case PHYSICALOFFSETX: return g.offsetX;
        case PHYSICALOFFSETY: return g.offsetY;
        default: return 0;
    }
}

void PrintText(Dc& dc, FontFace& f, int left, int top, int baseline, int width, const int* positions,
               const unsigned char* s, UINT n, UINT options, const RECT* deviceRect, bool clipped) {
    bool opaqueRect = deviceRect && (options & ETO_OPAQUE);
    // A blank drawn to wake a driver up is not output: passthrough may follow it.
    bool blank = !opaqueRect && std::all_of(s, s + n, [](unsigned char c) { return c == ' '; });
    // Spaces in transparent mode without underline or strikeout leave no mark. Returning before
    // Begin also keeps the drawn flags untouched; an empty string counts as blank too.
    if (blank && dc.s.bkMode == TRANSPARENT && !f.underline && !f.strikeOut) return;
    if (blank && dc.printer && !dc.printer->drawn && left == 0 && top == 0) return;
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    std::uint32_t bk = DevicePixel(dc, dc.s.bkColor), fg = DevicePixel(dc, dc.s.textColor);
    // The rectangle is painted before the text clip is set and takes the place of the text's own
    // background box further down.
    if (opaqueRect) {
        SetPixelSource(cr, bk);
        FillDeviceRect(cr, *deviceRect);
    }
    if (clipped && deviceRect) {
        cairo_rectangle(cr, deviceRect->left, deviceRect->top, deviceRect->right - deviceRect->left,
                        deviceRect->bottom - deviceRect->top);
        cairo_clip(cr);
    }
    if (dc.s.bkMode == OPAQUE && !opaqueRect) {
        SetPixelSource(cr, bk);
        FillDeviceRect(cr, RECT{left, top, left + width, top + f.tm.tmHeight});
    }
    SetPixelSource(cr, fg);
    if (n > 0) {
        cairo_set_font_face(cr, FaceFor(*dc.printer->page, f));
        cairo_matrix_t m;
        // The em size of the face in pixels is used where it is known, with the text height as the
        // fallback on either axis.
        double sx = f.ppemX > 0 ? f.ppemX : f.tm.tmHeight, sy = f.ppemY > 0 ? f.ppemY : f.tm.tmHeight;
        cairo_matrix_init_scale(&m, sx, sy);
        cairo_set_font_matrix(cr, &m);
        cairo_font_options_t* o = cairo_font_options_create();
        // With hinting off, outlines and metrics scale evenly at the printer's resolution and
        // cairo doesn't shift glyphs to its own grid.
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, o);
        cairo_font_options_destroy(o);
        std::vector<cairo_glyph_t> glyphs(n);
        std::vector<cairo_text_cluster_t> clusters(n);
        std::string utf8;
        for (UINT i = 0; i < n; ++i) {
            glyphs[i].index = f.GlyphIndexOf(s[i]);
            // positions holds offsets from left, so the spacing is the caller's and cairo's own
            // advances play no part.
            glyphs[i].x = left + positions[i];
            glyphs[i].y = baseline;
            size_t before = utf8.size();
            std::uint32_t u = f.UnicodeOf(s[i]);
            // A character without a Unicode value is written as U+FFFD, so no cluster is left
            // without text.
            AppendUtf8(utf8, u ? u : 0xFFFD);
            // A cluster ties one glyph to its bytes in utf8, which is what makes the PDF text
            // searchable. "A" followed by a euro sign gives byte counts 1 and 3, and the counts
            // must add up to the length of utf8.
            clusters[i].num_bytes = static_cast<int>(utf8.size() - before);
            clusters[i].num_glyphs = 1;
        }
        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), static_cast<int>(n),
                               clusters.data(), static_cast<int>(n), static_cast<cairo_text_cluster_flags_t>(0));
    }
    // y grows downwards, so the underline is added to the baseline and the strikeout taken from
    // it. Both use the text colour still set as the source.
    if (f.underline)
        FillDeviceRect(cr, RECT{left, baseline + f.underlinePos, left + width,
                                baseline + f.underlinePos + f.underlineThickness});
    if (f.strikeOut)
        FillDeviceRect(cr, RECT{left, baseline - f.strikePos, left + width,
                                baseline - f.strikePos + f.underlineThickness});
    End(dc, cr);
}

void PrintLine(Dc& dc, const POINT* logical, int n, bool closed) {
    if (n < 2) return;
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    int width = 1;
    if (SetPenSource(dc, cr, width)) {
        for (int i = 0; i < n; ++i) {
            POINT p = ToDevice(dc.s, logical[i].x, logical[i].y);
            // Pixel centres, so a one-pixel line covers the pixels GDI would.
            if (i == 0)
                cairo_move_to(cr, p.x + 0.5, p.y + 0.5);
            else
                cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
        }
        // Closing joins the last point to the first with a proper corner, where a repeated first
        // point would leave two butt ends.
        if (closed) cairo_close_path(cr);
        cairo_stroke(cr);
    }
    End(dc, cr);
}

void PrintPolygons(Dc& dc, const POINT* logical, const INT* counts, int n) {
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    const POINT* p = logical;
    // All the polygons go into one path before filling, so the fill rule works across them: with
    // the alternate rule, a polygon inside another cuts a hole.
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < counts[k]; ++i) {
            POINT d = ToDevice(dc.s, p[i].x, p[i].y);
            if (i == 0)
                cairo_move_to(cr, d.x + 0.5, d.y + 0.5);
            else
                cairo_line_to(cr, d.x + 0.5, d.y + 0.5);
        }
        if (counts[k] > 0) cairo_close_path(cr);
        p += counts[k];
    }
    cairo_set_fill_rule(cr, dc.s.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // The path is kept after the fill so the pen can follow the same outline; End clears it.
    if (SetBrushSource(dc, cr, dc.s.brush.get(), dc.s.rop2)) cairo_fill_preserve(cr);
    int width = 1;
    if (SetPenSource(dc, cr, width)) cairo_stroke_preserve(cr);
    End(dc, cr);
}

void PrintRectangle(Dc& dc, int l, int t, int r, int b) {
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    RECT box = DeviceBox(dc, l, t, r, b);
    Canvas none;
    PenInk pen = MakePenInk(dc, none);
    // A null pen and a pen that leaves the paper alone are different cases: the second paints no
    // frame but still takes its width from the filled area.
    std::optional<std::uint32_t> penColor = pen.null ? std::nullopt : OnPaper2(dc.s.rop2, pen.color);
    if (pen.null) {
        // Without a pen the filled area is one pixel smaller to the right and below.
        if (SetBrushSource(dc, cr, dc.s.brush.get(), dc.s.rop2))
            FillDeviceRect(cr, RECT{box.left, box.top, box.right - 1, box.bottom - 1});
    } else {
        // The frame lies wholly inside the box. For a box from (0, 0) to (100, 50) and w 2, the
        // brush fills (2, 2) to (98, 48).
        int w = DeviceWidth(dc, pen.width);
        if (SetBrushSource(dc, cr, dc.s.brush.get(), dc.s.rop2))
            FillDeviceRect(cr, RECT{box.left + w, box.top + w, box.right - w, box.bottom - w});
        if (penColor) {
            SetPixelSource(cr, *penColor);
            // The top and bottom strips take the full width and the side strips run between them,
            // so corners are painted once. The min and max keep a pen wider than the box from
            // spilling out.
            FillDeviceRect(cr, RECT{box.left, box.top, box.right, std::min(box.top + w, box.bottom)});
            FillDeviceRect(cr, RECT{box.left, std::max(box.bottom - w, box.top), box.right, box.bottom});
            FillDeviceRect(cr, RECT{box.left, box.top + w, std::min(box.left + w, box.right), box.bottom - w});
            FillDeviceRect(cr, RECT{std::max(box.right - w, box.left), box.top + w, box.right, box.bottom - w});
        }
    }
    End(dc, cr);
}

void PrintEllipse(Dc& dc, int l, int t, int r, int b, int cornerW, int cornerH, bool round) {
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    RECT box = DeviceBox(dc, l, t, r, b);
    Canvas none;
    PenInk pen = MakePenInk(dc, none);
    // The outline is pulled in by half the pen width, because cairo strokes centred on the path
    // and the ink must stay within the box.
    double half = pen.null ? 0 : DeviceWidth(dc, pen.width) / 2.0;
    double x0 = box.left + half, y0 = box.top + half, x1 = box.right - half, y1 = box.bottom - half;
    // A box no larger than the pen has no outline left and draws nothing.
    if (x1 > x0 && y1 > y0) {
        auto quarter = [&](double cx, double cy, double rx, double ry, double from) {
            if (rx <= 0 || ry <= 0) {
                cairo_line_to(cr, cx, cy);
                return;
            }
            // The unit circle is stretched only while the arc is added. The path outlives the
            // restore, so the later stroke has an even width all round.
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
            cairo_restore(cr);
        };
        double rx = round ? std::min<double>(std::abs(cornerW) / 2.0, (x1 - x0) / 2) : (x1 - x0) / 2;
        double ry = round ? std::min<double>(std::abs(cornerH) / 2.0, (y1 - y0) / 2) : (y1 - y0) / 2;
        if (round) {
            // The corner size is mapped as a difference of two points, which drops the origins.
            // Each radius is held to half the box, so large corners meet in the middle.
            POINT a = ToDevice(dc.s, 0, 0), z = ToDevice(dc.s, cornerW, cornerH);
            rx = std::min<double>(std::abs(z.x - a.x) / 2.0, (x1 - x0) / 2);
            ry = std::min<double>(std::abs(z.y - a.y) / 2.0, (y1 - y0) / 2);
        }
        cairo_new_sub_path(cr);
        // With y downwards, growing angles run clockwise on the page: lower right, lower left,
        // upper left, upper right. cairo_arc joins each quarter to the one before with a straight
        // side.
        quarter(x1 - rx, y1 - ry, rx, ry, 0);
        quarter(x0 + rx, y1 - ry, rx, ry, M_PI / 2);
        quarter(x0 + rx, y0 + ry, rx, ry, M_PI);
        quarter(x1 - rx, y0 + ry, rx, ry, 3 * M_PI / 2);
        cairo_close_path(cr);
        if (SetBrushSource(dc, cr, dc.s.brush.get(), dc.s.rop2)) cairo_fill_preserve(cr);
        int width = 1;
        if (SetPenSource(dc, cr, width)) cairo_stroke_preserve(cr);
    }
    End(dc, cr);
}

void PrintArc(Dc& dc, int kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    RECT box = DeviceBox(dc, l, t, r, b);
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // The ellipse's radii divide below, so an empty box must be left out.
    if (rx > 0 && ry > 0) {
        POINT s = ToDevice(dc.s, xs, ys), e = ToDevice(dc.s, xe, ye);
        // Angles of the radials on the unit circle the ellipse is scaled from
        // (y downwards, so the screen's counter-clockwise is decreasing angle).
        double from = std::atan2((s.y - cy) / ry, (s.x - cx) / rx), to = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        // Starting at the centre makes a pie: the arc call draws the first radial and closing the
        // path draws the second. Other nonzero kinds close straight across, and kind 0 stays open
        // and unfilled.
        if (kind == 2) cairo_move_to(cr, 0, 0);
        // The end angle is moved by a full turn where needed so the sweep has the right sign. From
        // 0 to -90 degrees is a quarter counter-clockwise but 270 degrees clockwise; equal angles
        // give the whole ellipse.
        if (dc.s.arcDirection == AD_CLOCKWISE)
            cairo_arc(cr, 0, 0, 1, from, to > from ? to : to + 2 * M_PI);
        else
            cairo_arc_negative(cr, 0, 0, 1, from, to < from ? to : to - 2 * M_PI);
        if (kind != 0) cairo_close_path(cr);
        // The scale has to be undone before stroking, or the pen would be stretched with the
        // ellipse.
        cairo_restore(cr);
        if (kind != 0 && SetBrushSource(dc, cr, dc.s.brush.get(), dc.s.rop2)) cairo_fill_preserve(cr);
        int width = 1;
        if (SetPenSource(dc, cr, width)) cairo_stroke_preserve(cr);
    }
    End(dc, cr);
}

void PrintFillRects(Dc& dc, const std::vector<RECT>& device, const Brush* brush) {
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    // The rectangles are in device pixels already and the DC's rop2 is not consulted.
    if (SetBrushSource(dc, cr, brush, R2_COPYPEN)) {
        for (const RECT& r : device)
            if (r.right > r.left && r.bottom > r.top) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr);
    }
    End(dc, cr);
}

void PrintTransfer(Dc& dc, int xd, int yd, int wd, int hd, const Image* image, bool perPixelValid, bool fromDib,
                   int sx, int sy, int sw, int sh, DWORD rop) {
    (void)fromDib;
    // The ternary operation sits in the third byte: SRCCOPY, 0x00CC0020, gives 0xCC.
    unsigned code = (rop >> 16) & 0xFF;
    bool needSource = RopUsesSource(code), needPattern = RopUsesPattern(code);
    if (needSource && !image) return;
    POINT a = ToDevice(dc.s, xd, yd), z = ToDevice(dc.s, xd + wd, yd + hd);
    int dx0 = std::min(a.x, z.x), dy0 = std::min(a.y, z.y);
    int dw = std::abs(z.x - a.x), dh = std::abs(z.y - a.y);
    if (dw == 0 || dh == 0) return;
    cairo_t* cr = Begin(dc);
    if (!cr) return;
    Canvas none;
    BrushInk ink = needPattern ? MakeBrushInk(dc, none, dc.s.brush.get()) : BrushInk{};
    std::uint32_t p = 0;
    // Outside the patterned PATCOPY below, a patterned brush enters the operation as its first
    // pixel, so the result is one colour.
    if (needPattern && !ink.null) p = ink.solid ? ink.color : ink.pattern.empty() ? 0 : ink.pattern[0];
    if (!needSource) {
        if (code == 0xF0 && !ink.null && !ink.solid) {
            // A patterned PATCOPY keeps its pattern.
            if (SetBrushSource(dc, cr, dc.s.brush.get(), R2_COPYPEN)) FillDeviceRect(cr, RECT{dx0, dy0, dx0 + dw, dy0 + dh});
        } else if (auto color = OnPaper3(code, p, 0)) {
            SetPixelSource(cr, *color);
            FillDeviceRect(cr, RECT{dx0, dy0, dx0 + dw, dy0 + dh});
        }
        End(dc, cr);
        return;
    }
    // A flip in the mapping and a negative source size cancel each other, so the picture is
    // mirrored only when exactly one of them holds.
    bool mirrorX = (z.x < a.x) != (sw < 0), mirrorY = (z.y < a.y) != (sh < 0);
    int w = std::abs(sw), h = std::abs(sh);
    // A negative size counts back from the start: sx 100 with sw -20 reads columns 80 to 99.
    int x0 = sw < 0 ? sx + sw : sx, y0 = sh < 0 ? sy + sh : sy;
    std::uint32_t textPixel = DevicePixel(dc, dc.s.textColor), bkPixel = DevicePixel(dc, dc.s.bkColor);
    // The picture is built at the source's resolution and left to cairo to scale, which keeps the
    // spooled image small.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        End(dc, cr);
        return;
    }
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        int iy = y0 + y;
        for (int x = 0; x < w; ++x) {
            int ix = x0 + x;
            row[x] = 0;
            // Source positions outside the image stay fully transparent, so the paper shows there.
            if (ix < 0 || iy < 0 || ix >= image->width || iy >= image->height) {
                anyTransparent = true;
                continue;
            }
            size_t i = static_cast<size_t>(iy) * image->width + ix;
            // valid holds one flag per pixel or one per row, as perPixelValid says, and has to be
            // indexed to match.
            if (perPixelValid ? !image->valid[i] : !image->valid[static_cast<size_t>(iy)]) {
                anyTransparent = true;
                continue;
            }
            std::uint32_t s = image->pixels[i];
            // Monochrome sources take the DC's colours, set bits the background and clear bits the
            // text colour, before the raster operation is applied.
            if (image->mono) s = s ? bkPixel : textPixel;
            // SRCINVERT follows a SRCAND that blackened the shape (icons,
            // transparent bitmaps): the source shows where it is not black.
            auto color = code == 0x66 ? (s ? std::optional<std::uint32_t>(s) : std::nullopt) : OnPaper3(code, p, s);
            if (!color) {
                anyTransparent = true;
                continue;
            }
            row[x] = 0xFF000000u | *color;
        }
    }
    cairo_surface_mark_dirty(img);
    // source is either img itself or the opaque copy that replaces it, so the single destroy at
    // the end covers both.
    cairo_surface_t* source = img;
    if (!anyTransparent) {
        // Opaque images go without a mask.
        source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* copy = cairo_create(source);
        cairo_set_source_surface(copy, img, 0, 0);
        cairo_paint(copy);
        cairo_destroy(copy);
        cairo_surface_destroy(img);
    }
    // The context is moved and scaled first, so the mirroring below counts in source pixels: with
    // w 20, column x lands at 20 - x. A 20-pixel source on 120 device pixels is scaled by 6.
    cairo_translate(cr, dx0, dy0);
    cairo_scale(cr, static_cast<double>(dw) / w, static_cast<double>(dh) / h);
    if (mirrorX) {
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    if (mirrorY) {
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
    }
    cairo_set_source_surface(cr, source, 0, 0);
    // Without smoothing, each source pixel stays a sharp block when enlarged.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_surface_destroy(source);
    End(dc, cr);
}

}  // namespace platform::gdi
