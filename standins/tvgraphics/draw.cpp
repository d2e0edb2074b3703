// The drawing engine: per graphics context two page bitmaps, the ReGIS
// interpreter's state and a display list of everything drawn, so a new cell
// size redraws the same picture, scrolled by the rows fed since.
#include "tvregdraw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Coordinate spaces of the display list.
enum Space { kRegis, kTek, kTekWide, kCells };

// Coordinates stay in the item's own space and become pixels in DrawItem, which lets a replay fit
// a new cell size. Items are built by position, so the order of the fields matters, and Add
// overwrites shift.
struct Item {
    enum Kind { kLine, kPoint, kCircle, kClear, kEraseAll } kind;
    Space space;
    int x0, y0, x1, y1;
    int color;    // colour-map index
    int pattern;  // Tektronix line pattern (0 solid)
    int shift;    // rows scrolled before the item was drawn
};

// Everything kept for one context. Drawing goes to pages[0]; pages[1] is created and filled with
// the background but receives no items. The ReGIS fields persist between calls, so a command
// string may be cut at any character.
struct Engine {
    HDC pages[2]{nullptr, nullptr};
    HBITMAP bitmaps[2]{nullptr, nullptr};
    HGDIOBJ oldBitmaps[2]{nullptr, nullptr};
    HPALETTE palette = nullptr;
    int width = 0;
    int height = 0;
    int cellHeight = 1;
    std::vector<Item> list;
    int shift = 0;  // rows scrolled in all
    TVREGRECORD record{};
    // ReGIS state.
    int x = 0, y = 0;
    int color = 7;
    int background = 0;
    int pattern = 0;
    char command = 0;
    char quote = 0;
    int depth = 0;
    std::string token;  // bracket or option text being collected
    char collecting = 0;
    // Tektronix state.
    TVREGPOINT cursor{0, 0};
    int tekPattern = 0;
};

// Taken by the entry points; the helpers that take an Engine expect it to be held. It is not
// recursive, so one locking entry must not call another while holding it.
std::mutex g_lock;
// Keyed by the address of the context, so TVREG_Release must run before that address is used for
// another context, which would otherwise find the old list.
std::map<const TVREGCONTEXT*, Engine> g_engines;

Engine* Find(const TVREGCONTEXT* context) {
    auto it = g_engines.find(context);
    return it == g_engines.end() ? nullptr : &it->second;
}

COLORREF ColorOf(int index) {
    const int(*table)[3] = TVREG_GetColorTable();
    index &= 15;
    return RGB(table[index][0], table[index][1], table[index][2]);
}

void FreePages(Engine& e) {
    for (int i = 0; i < 2; ++i) {
        if (e.pages[i]) {
            // GDI does not delete a bitmap that is selected into a DC, so the old one goes back
            // first.
            SelectObject(e.pages[i], e.oldBitmaps[i]);
            DeleteObject(e.bitmaps[i]);
            DeleteDC(e.pages[i]);
        }
        e.pages[i] = nullptr;
        e.bitmaps[i] = nullptr;
    }
}

void Fill(Engine& e, HDC dc, RECT r) {
    HBRUSH brush = CreateSolidBrush(ColorOf(e.background));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Leaves both pages blank in the current background; a caller that wants the picture back must
// replay the list. Missing sizes count as 80 columns, 24 rows and a width of 10, which gives 800
// pixels across.
void MakePages(Engine& e, const TVREGCONTEXT* c) {
    FreePages(e);
    e.cellHeight = std::max(1, c->cellHeight);
    int columns = c->columns > 0 ? c->columns : 80;
    int rows = c->rows > 0 ? c->rows : 24;
    int cellWidth = c->cellWidth > 0 ? c->cellWidth : 10;
    e.width = std::min(columns * cellWidth, 8192);
    e.height = std::min(rows * e.cellHeight, 8192);
    // The bitmaps are made from the screen DC because a fresh memory DC holds a monochrome bitmap
    // and would yield monochrome pages.
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < 2; ++i) {
        e.pages[i] = CreateCompatibleDC(screen);
        e.bitmaps[i] = CreateCompatibleBitmap(screen, e.width, e.height);
        e.oldBitmaps[i] = SelectObject(e.pages[i], e.bitmaps[i]);
        Fill(e, e.pages[i], RECT{0, 0, e.width, e.height});
    }
    ReleaseDC(nullptr, screen);
}

// A point of an item's space in page pixels (y downwards), before scrolling.
POINT ToPixels(const Engine& e, Space space, int x, int y) {
    switch (space) {
    // The largest coordinate lands on the last pixel: with a width of 640, x 799 gives 639 and x
    // 400 gives 319.
    case kRegis: return POINT{x * (e.width - 1) / 799, y * (e.height - 1) / 479};
    case kTek: return POINT{x * (e.width - 1) / 1023, (e.height - 1) - y * (e.height - 1) / 767};
    case kTekWide: return POINT{x * (e.width - 1) / 4095, (e.height - 1) - y * (e.height - 1) / 3071};
    case kCells: return POINT{x, y * e.cellHeight};
    }
    return POINT{0, 0};
}

// Dash lengths in pixels of the five Tektronix line patterns.
bool PatternOn(int pattern, int step) {
    static const int kDashes[5][4] = {{1, 0, 1, 0}, {2, 2, 2, 2}, {6, 2, 1, 2}, {6, 6, 6, 6}, {10, 3, 3, 3}};
    const int* d = kDashes[std::clamp(pattern, 0, 4)];
    if (d[1] == 0) return true;
    // The lengths alternate ink and gap. Pattern 2 repeats every 11 steps: 0 to 5 inked, 6 and 7
    // blank, 8 inked, 9 and 10 blank.
    int period = d[0] + d[1] + d[2] + d[3];
    int p = step % period;
    return p < d[0] || (p >= d[0] + d[1] && p < d[0] + d[1] + d[2]);
}

void DrawItem(Engine& e, const Item& it) {
    HDC dc = e.pages[0];
    if (!dc) return;
    // The rows scrolled since the item was added move it up: added at shift 2 and redrawn at shift
    // 5 with 16-pixel cells, it goes 48 pixels higher. On its first drawing the distance is 0.
    int dy = (e.shift - it.shift) * e.cellHeight;
    if (it.kind == Item::kEraseAll) {
        Fill(e, dc, RECT{0, 0, e.width, e.height});
        return;
    }
    if (it.kind == Item::kClear) {
        // y1 is the last row cleared, hence the added 1: unscrolled, rows 2 to 3 at 16 pixels
        // cover y 32 up to but not including 64.
        RECT r{it.x0, it.y0 * e.cellHeight - dy, it.x1, (it.y1 + 1) * e.cellHeight - dy};
        Fill(e, dc, r);
        return;
    }
    POINT a = ToPixels(e, it.space, it.x0, it.y0);
    POINT b = ToPixels(e, it.space, it.x1, it.y1);
    a.y -= dy;
    b.y -= dy;
    COLORREF ink = ColorOf(it.color);
    if (it.kind == Item::kPoint) {
        SetPixel(dc, a.x, a.y, ink);
        return;
    }
    if (it.kind == Item::kCircle) {
        int dx = b.x - a.x, dyy = b.y - a.y;
        // The radius is measured after scaling to pixels, so the circle stays round even where x
        // and y scale differently.
        int r = static_cast<int>(std::lround(std::sqrt(double(dx) * dx + double(dyy) * dyy)));
        for (int deg = 0; deg < 720; ++deg) {
            double t = deg * 3.14159265358979 / 360.0;
            SetPixel(dc, a.x + static_cast<int>(std::lround(r * std::cos(t))),
                     a.y + static_cast<int>(std::lround(r * std::sin(t))), ink);
        }
        return;
    }
    // Bresenham, so the pattern steps pixel by pixel and both ends are inked.
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dyl = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    // dyl is negative, so err holds the balance of both directions. From (0,0) to (4,2) it starts
    // at 2 and the loop visits (0,0), (1,1), (2,1), (3,2) and (4,2).
    int err = dx + dyl, step = 0;
    int px = a.x, py = a.y;
    for (;;) {
        if (PatternOn(it.pattern, step++)) SetPixel(dc, px, py, ink);
        // Tested after drawing, so a line whose ends coincide still gets its one pixel.
        if (px == b.x && py == b.y) break;
        int e2 = 2 * err;
        if (e2 >= dyl) { err += dyl; px += sx; }
        if (e2 <= dx) { err += dx; py += sy; }
    }
}

// The single way into the list: stamps the current shift, so callers pass 0, then stores the item
// and draws it at once.
void Add(Engine& e, Item it) {
    it.shift = e.shift;
    // Nothing drawn earlier can show after an erase, so the list restarts with the erase itself.
    if (it.kind == Item::kEraseAll) e.list.clear();
    // An unbounded plot must not grow memory for ever: past the limit the
    // oldest entries go (the page bitmap keeps what they drew).
    if (e.list.size() >= 1u << 20) e.list.erase(e.list.begin(), e.list.begin() + (1 << 19));
    e.list.push_back(it);
    e.record.items = static_cast<int>(e.list.size());
    DrawItem(e, it);
}

// ---- ReGIS ----------------------------------------------------------------

// One coordinate of a position: absolute, signed relative or empty.
int Coordinate(const std::string& text, int current, int limit) {
    // A sign makes the value an offset. With current at 100, +50 gives 150, 50 gives 50 and -200
    // stops at 0; a blank text keeps 100.
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return current;
    bool relative = text[i] == '+' || text[i] == '-';
    long value = std::strtol(text.c_str() + i, nullptr, 10);
    long result = relative ? current + value : value;
    return static_cast<int>(std::clamp<long>(result, 0, limit));
}

// Applies one bracket under the current command, starting from the current position. Without a
// comma y is kept, and with nothing before the comma x is kept.
void Position(Engine& e, const std::string& text) {
    size_t comma = text.find(',');
    int nx = Coordinate(text.substr(0, comma), e.x, 799);
    int ny = comma == std::string::npos ? e.y : Coordinate(text.substr(comma + 1), e.y, 479);
    switch (e.command) {
    case 'P': break;
    case 'V':
        Add(e, Item{Item::kLine, kRegis, e.x, e.y, nx, ny, e.color, 0, 0});
        break;
    case 'C':
        // The current position is the centre; the position given lies on
        // the circle, which leaves the current position where it was.
        Add(e, Item{Item::kCircle, kRegis, e.x, e.y, nx, ny, e.color, 0, 0});
        return;
    default: ++e.record.skipped; return;
    }
    e.x = nx;
    e.y = ny;
}

// A colour given by number or as a letter in parentheses, "(R)", mapped
// onto the colour map's entries.
int ColourValue(const char* text) {
    while (*text == ' ') ++text;
    if (*text != '(') return std::atoi(text);
    ++text;
    while (*text == ' ') ++text;
    switch (std::toupper(static_cast<unsigned char>(*text))) {
    case 'D': return 0;
    case 'B': return 9;
    case 'R': return 12;
    case 'G': return 10;
    case 'M': return 13;
    case 'C': return 11;
    case 'Y': return 14;
    case 'W': return 15;
    // Digits in the parentheses are taken as the number itself, so (3) gives 3; an unlisted letter
    // gives 0.
    default: return std::atoi(text);
    }
}

void Option(Engine& e, const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    int value = ColourValue(text.c_str() + i + 1);
    if (e.command == 'W' && letter == 'I') { e.color = value & 15; return; }
    if (e.command == 'W' && letter == 'P') { e.pattern = value; return; }
    if (e.command == 'S' && letter == 'E') {
        Add(e, Item{Item::kEraseAll, kRegis, 0, 0, 0, 0, 0, 0, 0});
        return;
    }
    if (e.command == 'S' && letter == 'I') { e.background = value & 15; return; }
    // The output cursor's shape: this engine draws none.
    if (e.command == 'S' && letter == 'C') return;
    ++e.record.skipped;
}

// Works through the string character by character and returns how many known command letters it
// met. Unfinished quotes, brackets and options wait in the Engine for the next call.
int Interpret(Engine& e, const char* data) {
    int before = e.record.commands;
    for (const char* p = data; *p; ++p) {
        char ch = *p;
        if (e.quote) {
            if (ch == e.quote) e.quote = 0;
            continue;
        }
        if (e.collecting) {
            char close = e.collecting == '[' ? ']' : ')';
            if (e.collecting == '(' && ch == '(') ++e.depth;
            // A bracket ends at the first ]; a parenthesis ends when depth is back at 0, so nested
            // ones stay in the token.
            if (ch == close && (e.collecting == '[' || --e.depth == 0)) {
                if (e.collecting == '[') Position(e, e.token);
                else Option(e, e.token);
                e.collecting = 0;
                e.token.clear();
            } else if (e.token.size() < 256) {
                e.token += ch;
            }
            continue;
        }
        if (ch == '\'' || ch == '"') {
            e.quote = ch;
            if (e.command != 'T' && e.command != 'L') ++e.record.skipped;
            continue;
        }
        if (ch == '[' || ch == '(') {
            e.collecting = ch;
            e.depth = ch == '(' ? 1 : 0;
            continue;
        }
        char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper >= 'A' && upper <= 'Z') {
            // Set even for an unknown letter, so that brackets following it are counted as skipped
            // and not drawn under the previous command.
            e.command = upper;
            if (std::strchr("PVCWST", upper)) ++e.record.commands;
            else ++e.record.skipped;
        }
    }
    return e.record.commands - before;
}

}  // namespace

// A second call for the same context keeps its palette and list but blanks the pages.
int WINAPI TVREG_Init(TVREGCONTEXT* context, HPALETTE, int) {
    if (!context) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    Engine& e = g_engines[context];
    if (!e.palette) {
        // LOGPALETTE ends in an array declared with one entry, so the buffer adds room for the 16
        // used here.
        alignas(LOGPALETTE) BYTE store[sizeof(LOGPALETTE) + 16 * sizeof(PALETTEENTRY)] = {};
        auto* lp = reinterpret_cast<LOGPALETTE*>(store);
        lp->palVersion = 0x300;
        lp->palNumEntries = 16;
        const int(*table)[3] = TVREG_GetColorTable();
        for (int i = 0; i < 16; ++i)
            lp->palPalEntry[i] = PALETTEENTRY{BYTE(table[i][0]), BYTE(table[i][1]), BYTE(table[i][2]), 0};
        e.palette = CreatePalette(lp);
    }
    MakePages(e, context);
    context->initialised = 1;
    return 1;
}

void WINAPI TVREG_Release(TVREGCONTEXT* context) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e) return;
    FreePages(*e);
    if (e->palette) DeleteObject(e->palette);
    g_engines.erase(context);
}

int WINAPI TVREG_HandleNextString(TVREGCONTEXT* context, const char* data) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    return e && data ? Interpret(*e, data) : 0;
}

// page is 1 or 2. The DC belongs to the engine and is deleted when the pages are next rebuilt or
// released, so callers must not keep it across TVREG_Init, TVREG_RefreshFromBuf or TVREG_Release.
HDC WINAPI TVREG_GetMemDC(TVREGCONTEXT* context, int page) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    return e && (page == 1 || page == 2) ? e->pages[page - 1] : nullptr;
}

HPALETTE WINAPI TVREG_GetPalette(TVREGCONTEXT* context) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    return e ? e->palette : nullptr;
}

void WINAPI TVREG_Refresh(TVREGCONTEXT* context, HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e || !e->pages[0] || !dc || right <= left || bottom <= top) return;
    int ox = std::max(0, context->originX), oy = std::max(0, context->originY);
    // The rectangle is in the target's coordinates; subtracting the origin gives the page's: left
    // 30 with origin 10 copies from x 20.
    BitBlt(dc, left, top, right - left, bottom - top, e->pages[0], left - ox, top - oy, SRCCOPY);
}

// Rebuilds the pages at the context's present size and replays the list in order, since later
// items cover earlier ones.
void WINAPI TVREG_RefreshFromBuf(TVREGCONTEXT* context) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e) return;
    MakePages(*e, context);
    for (const Item& it : e->list) DrawItem(*e, it);
}

void WINAPI TVREG_LineFeed(TVREGCONTEXT* context, int lines, const RECT* rect) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e || !e->pages[0] || lines == 0) return;
    RECT area = rect ? *rect : RECT{0, 0, e->width, e->height};
    area.left = std::max(0L, long(area.left));
    area.top = std::max(0L, long(area.top));
    area.right = std::min(long(e->width), long(area.right));
    area.bottom = std::min(long(e->height), long(area.bottom));
    // Positive lines move the picture up: 2 lines of 16 pixels copy from 32 pixels lower and blank
    // the bottom 32.
    int dy = std::clamp(lines * e->cellHeight, -e->height, e->height);
    int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return;
    HDC dc = e->pages[0];
    if (dy > 0) {
        if (dy < h) BitBlt(dc, area.left, area.top, w, h - dy, dc, area.left, area.top + dy, SRCCOPY);
        // The limit matters when the scroll exceeds the area: the whole area is then blanked and
        // nothing above it.
        Fill(*e, dc, RECT{area.left, std::max(area.top, area.bottom - dy), area.right, area.bottom});
    } else {
        int d = -dy;
        if (d < h) {
            // Bottom-up so the overlapping copy reads rows not yet written.
            for (int row = h - d - 1; row >= 0; --row)
                BitBlt(dc, area.left, area.top + d + row, w, 1, dc, area.left, area.top + row, SRCCOPY);
        }
        Fill(*e, dc, RECT{area.left, area.top, area.right, std::min(area.bottom, area.top + d)});
    }
    // Only a scroll of the whole page moves the list's items; one limited to a rectangle must not
    // shift everything on replay.
    if (!rect) e->shift += lines;
}

// Stored for TVREG_GetRecord; nothing is redrawn.
void WINAPI TVREG_SetScrollRange(TVREGCONTEXT* context, int horizontal, int vertical) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) e->record.scrollRange[0] = horizontal, e->record.scrollRange[1] = vertical;
}

void WINAPI TVREG_SetScrollPos(TVREGCONTEXT* context, int column, int row) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) e->record.scrollPos[0] = column, e->record.scrollPos[1] = row;
}

void WINAPI TVREG_WindowChanged(TVREGCONTEXT* context) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) ++e->record.windowChanges;
}

int WINAPI TVREG_Print(TVREGCONTEXT* context, HDC printer, int pageWidth, int pageHeight, int firstRow, int lastRow,
                       int firstColumn, int endColumn) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e || !e->pages[0] || !printer || pageWidth <= 0 || pageHeight <= 0) return 0;
    int cw = context->cellWidth > 0 ? context->cellWidth : 1;
    int x0 = std::max(0, firstColumn * cw), x1 = std::min(e->width, endColumn * cw);
    // lastRow is inclusive while endColumn is exclusive: rows 0 to 23 at 16 pixels give y 0 up to
    // 384.
    int y0 = std::max(0, firstRow * e->cellHeight), y1 = std::min(e->height, (lastRow + 1) * e->cellHeight);
    if (x1 <= x0 || y1 <= y0) return 0;
    SetStretchBltMode(printer, COLORONCOLOR);
    return StretchBlt(printer, 0, 0, pageWidth, pageHeight, e->pages[0], x0, y0, x1 - x0, y1 - y0, SRCCOPY) ? 1 : 0;
}

int WINAPI TVREG_GetRecord(const TVREGCONTEXT* context, TVREGRECORD* record) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e || !record) return 0;
    *record = e->record;
    return 1;
}

// ---- The entries the VT340 emulation calls ---------------------------------

namespace {
// Clamps both ends to the Tektronix range, adds the item in colour 15 and leaves the cursor at the
// clamped end. An unknown context gets the end point back unchanged.
TVREGPOINT TekLine(TVREGCONTEXT* context, Item::Kind kind, int x0, int y0, int x1, int y1, int wide) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e) return TVREGPOINT{x1, y1};
    int maxX = wide ? 4095 : 1023, maxY = wide ? 3071 : 767;
    x0 = std::clamp(x0, 0, maxX), x1 = std::clamp(x1, 0, maxX);
    y0 = std::clamp(y0, 0, maxY), y1 = std::clamp(y1, 0, maxY);
    Add(*e, Item{kind, wide ? kTekWide : kTek, x0, y0, x1, y1, 15, kind == Item::kLine ? e->tekPattern : 0, 0});
    e->cursor = TVREGPOINT{x1, y1};
    return e->cursor;
}
}  // namespace

TVREGPOINT WINAPI TVREG_DrawLine(TVREGCONTEXT* context, int x0, int y0, int x1, int y1, int wide) {
    return TekLine(context, Item::kLine, x0, y0, x1, y1, wide);
}

TVREGPOINT WINAPI TVREG_DrawPoint(TVREGCONTEXT* context, int x, int y, int wide) {
    return TekLine(context, Item::kPoint, x, y, x, y, wide);
}

TVREGPOINT WINAPI TVREG_Set4010CurPos(TVREGCONTEXT* context, int x, int y, int) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (e) e->cursor = TVREGPOINT{x, y};
    return TVREGPOINT{x, y};
}

TVREGPOINT WINAPI TVREG_Get4010CurPos(TVREGCONTEXT* context, int) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    return e ? e->cursor : TVREGPOINT{0, 0};
}

void WINAPI TVREG_SetLinePattern(TVREGCONTEXT* context, int pattern) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) e->tekPattern = std::clamp(pattern, 0, 4);
}

void WINAPI TVREG_OutCursor(TVREGCONTEXT* context, int code) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) e->record.lastCursor = code;
}

void WINAPI TVREG_Erase(TVREGCONTEXT* context) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e) return;
    // Done before Add, so that the erase is stamped with shift 0 and counting starts afresh.
    e->list.clear();
    e->shift = 0;
    Add(*e, Item{Item::kEraseAll, kCells, 0, 0, 0, 0, 0, 0, 0});
    if (e->pages[1]) Fill(*e, e->pages[1], RECT{0, 0, e->width, e->height});
}

void WINAPI TVREG_ClearPage(TVREGCONTEXT* context) { TVREG_Erase(context); }

void WINAPI TVREG_SetSmooth(TVREGCONTEXT* context, int smooth) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) e->record.smooth = smooth;
}

void WINAPI TVREG_SetNrc(TVREGCONTEXT* context, int national, int set) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Engine* e = Find(context)) e->record.national = national, e->record.nationalSet = set;
}

void WINAPI TVREG_ClearRect(TVREGCONTEXT* context, int left, int top, int right, int bottom) {
    std::lock_guard<std::mutex> hold(g_lock);
    Engine* e = Find(context);
    if (!e) return;
    int cw = context->cellWidth > 0 ? context->cellWidth : 1;
    // Columns become pixels now, rows stay rows: columns 2 to 4 at width 10 cover x 20 up to 50,
    // the right one included.
    Add(*e, Item{Item::kClear, kCells, left * cw, top, (right + 1) * cw, bottom, 0, 0, 0});
}
