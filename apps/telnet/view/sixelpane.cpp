// The sixel image of a graphics context: made and drawn as the VT340 parser
// hands it the data, painted over the text by the graphics pane, moved up
// with the screen's lines.
#include "sixel.h"

#include "core/emulator.h"
#include "core/screenpage.h"
#include "graphicspane.h"

#include <tvgraphics.h>

#include <platform/user.h>

#include <algorithm>
#include <cstring>

namespace {
SIXELIMAGE* Image(TVREGCONTEXT* c) { return c ? static_cast<SIXELIMAGE*>(c->sixelImage) : nullptr; }

int Rows(const TVREGCONTEXT* c) {
    if (c->rows > 0) return c->rows;
    return c->emulator && c->emulator->Page() ? c->emulator->Page()->m_rows : 24;
}
int Columns(const TVREGCONTEXT* c) {
    if (c->columns > 0) return c->columns;
    return c->emulator && c->emulator->Page() ? c->emulator->Page()->m_columns : 80;
}

// The text row and column a strip starts in.
POINT StripCell(const TVREGCONTEXT* c, const SIXELSTRIP& s) {
    const int unitX = std::max(1, SIXEL_SPACE_WIDTH / Columns(c)), unitY = std::max(1, SIXEL_SPACE_HEIGHT / Rows(c));
    return POINT{s.x / unitX, s.y / unitY};
}

// Hands the window whatever is pending between bands, so a long image keeps
// the program answering; false when the program is to end.
bool PumpMessages() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit belongs to the main loop: it gets it again.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return true;
}

// After each band: a band that ends below the 480 units scrolls the screen
// and the strips up by whole text rows until it fits; the emulator's cursor
// then stands at the band's row and column, and that row is shown.
bool BandDone(void* context, SIXELIMAGE* image, int strip) {
    auto* c = static_cast<TVREGCONTEXT*>(context);
    const int rows = Rows(c);
    const int unit = std::max(1, SIXEL_SPACE_HEIGHT / rows);
    const SIXELSTRIP& s = image->strips[static_cast<size_t>(strip)];
    const int over = s.y + s.height - SIXEL_SPACE_HEIGHT;
    CEmulator* e = c->emulator;
    if (over > 0) {
        const int lines = (over + unit - 1) / unit;
        if (e && e->Page()) {
            // The emulator's own line feeds at the bottom row move the text
            // (and, through the view, the strips).
            const int saved = e->Page()->m_cursor.column;
            e->SetCursorPos(e->Page()->m_rows - 1, 0);
            for (int i = 0; i < lines; ++i) e->LineFeed();
            e->SetCursorPos(e->Page()->m_cursor.row, saved);
            e->FlushDisplay();
            // Scrolling the screen may have taken the last strips away.
            if (c->sixelImage != image) return false;
        }
        // Whatever the view did not move (no pane bound) moves here.
        const SIXELSTRIP& now = image->strips[static_cast<size_t>(std::min<size_t>(strip, image->strips.size() - 1))];
        if (now.y + now.height > SIXEL_SPACE_HEIGHT) SIXEL_ScrollImages(image, lines, rows);
        image->y = image->strips.back().y;
    }
    const POINT cell = StripCell(c, image->strips.back());
    if (e && e->Page() && cell.y < rows) {
        e->SetCursorPos(cell.y, cell.x);
        auto* pane = static_cast<CGraphicsPane*>(c->pane);
        POINT topLeft{};
        if (pane && c->window && pane->CursorToPixel(&topLeft, POINT{0, cell.y})) {
            // The whole row, as wide as the widest page.
            const RECT row{topLeft.x, topLeft.y, topLeft.x + 132 * std::max(1, c->cellWidth),
                           topLeft.y + std::max(1, c->cellHeight)};
            ::InvalidateRect(c->window, &row, FALSE);
            ::UpdateWindow(c->window);
        }
    }
    const SIXELIMAGE* before = image;
    if (!PumpMessages()) return false;
    // A reset or the end of graphics while the messages ran frees the image.
    return c->sixelImage == before;
}
}  // namespace

int SIXEL_BeginImage(TVREGCONTEXT* c) {
    if (!c) return 0;
    if (!c->sixelImage) c->sixelImage = new SIXELIMAGE;
    CScreenPage* page = c->emulator ? c->emulator->Page() : nullptr;
    SIXEL_BeginImage(Image(c), page ? page->m_cursor.column : 0, page ? page->m_cursor.row : 0, Columns(c), Rows(c));
    return 1;
}

int SIXEL_ParseParameters(TVREGCONTEXT* c, const char* parameters) {
    return Image(c) ? SIXEL_ParseParameters(Image(c), parameters ? parameters : "") : 0;
}

int SIXEL_DrawData(TVREGCONTEXT* c) {
    SIXELIMAGE* image = Image(c);
    if (!image || !c->sixelData) return 0;
    const int count = std::clamp(c->sixelCount, 0, std::max(0, c->sixelCapacity));
    const std::string data(reinterpret_cast<const char*>(c->sixelData), static_cast<size_t>(count));
    // Register 0 is the background, register 7 the default ink.
    const int done = SIXEL_DrawData(image, data, image->registers[7], image->registers[0], &BandDone, c);
    if (c->window) ::InvalidateRect(c->window, nullptr, FALSE);
    return done;
}

int SIXEL_IsAbortRequested(TVREGCONTEXT*) { return 0; }

void SIXEL_FreeImage(TVREGCONTEXT* c) {
    if (!c) return;
    delete Image(c);
    c->sixelImage = nullptr;
}

void SIXEL_ScrollImages(TVREGCONTEXT* c, int lines) {
    SIXELIMAGE* image = Image(c);
    if (!image) return;
    SIXEL_ScrollImages(image, lines, Rows(c));
    // The last strip gone up and out takes the image with it.
    if (image->strips.empty()) SIXEL_FreeImage(c);
}

namespace {
// Stretches the strips onto a DC where the 800 x 480 space is width x
// height from (ox, oy); only the strips meeting `rect` (null: all). Answers
// how many were drawn.
int StretchStrips(SIXELIMAGE* image, HDC dc, int ox, int oy, int width, int height, const RECT* rect) {
    int drawn = 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = SIXEL_SPACE_WIDTH;
    info.bmiHeader.biHeight = -SIXEL_BAND;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int old = SetStretchBltMode(dc, COLORONCOLOR);
    for (const SIXELSTRIP& s : image->strips) {
        if (s.width <= 0) continue;
        // Edges by the same rounding, so neighbouring bands meet exactly.
        // A strip narrower than a pixel still shows as one.
        const int x0 = ox + s.x * width / SIXEL_SPACE_WIDTH;
        const int x1 = std::max(x0 + 1, ox + (s.x + s.width) * width / SIXEL_SPACE_WIDTH);
        const int y0 = oy + s.y * height / SIXEL_SPACE_HEIGHT;
        const int y1 = std::max(y0 + 1, oy + (s.y + s.height) * height / SIXEL_SPACE_HEIGHT);
        if (x1 <= x0 || y1 <= y0) continue;
        if (rect && (x1 <= rect->left || x0 >= rect->right || y1 <= rect->top || y0 >= rect->bottom)) continue;
        StretchDIBits(dc, x0, y0, x1 - x0, y1 - y0, s.x, 0, s.width, s.height, s.pixels.data(), &info, DIB_RGB_COLORS,
                      SRCCOPY);
        ++drawn;
    }
    SetStretchBltMode(dc, old);
    return drawn;
}
}  // namespace

void SIXEL_PaintImages(TVREGCONTEXT* c, HDC dc, const RECT* rect, int cellWidth, int cellHeight) {
    SIXELIMAGE* image = Image(c);
    if (!image || !dc || image->strips.empty()) return;
    StretchStrips(image, dc, std::max(0, c->originX), std::max(0, c->originY), Columns(c) * cellWidth,
                  Rows(c) * cellHeight, rect);
}

int SIXEL_PrintImages(HDC printer, int pageWidth, int pageHeight, TVREGCONTEXT* c, int firstColumn, int endColumn,
                      int row, int) {
    SIXELIMAGE* image = Image(c);
    if (!image || !printer || image->strips.empty() || pageWidth <= 0 || pageHeight <= 0) return 0;
    const int rows = Rows(c), columns = Columns(c);
    if (row < 0 || row >= rows) return 0;
    if (endColumn < 1 || endColumn > columns) endColumn = columns;
    firstColumn = std::clamp(firstColumn, 0, endColumn);
    // The row's band of the page, the columns asked for.
    const RECT band{firstColumn * pageWidth / columns, row * pageHeight / rows, endColumn * pageWidth / columns,
                    (row + 1) * pageHeight / rows};
    const int saved = SaveDC(printer);
    IntersectClipRect(printer, band.left, band.top, band.right, band.bottom);
    const int drawn = StretchStrips(image, printer, 0, 0, pageWidth, pageHeight, &band);
    RestoreDC(printer, saved);
    return drawn > 0 ? 1 : 0;
}
