// The sizeable list: a list box whose caption holds the titles of its
// tab-separated columns; dragging a title's right edge resizes the column,
// dragging a title moves it, and the widths drive the list's tab stops.
#include "controlres.h"
#include "core32_internal.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <new>
#include <vector>

namespace {

// Used until tab stops or widths are given; the columns then are eight average characters wide.
constexpr int kDefaultColumns = 20;
// Pixels on either side of an edge that still grab it: an edge at 100 answers from 98 to 102.
constexpr int kEdgeSlack = 2;

constexpr DWORD kNoMoving = 0x01;
constexpr DWORD kSortUp = 0x02;
constexpr DWORD kSortShown = 0x04;
// Set while a button press is kept back from the list box because the parent may turn it into a
// drag.
constexpr DWORD kPressHeld = 0x08;
// Set while the kept press is sent again, so that WM_LBUTTONDOWN passes it to the list box without
// asking the parent a second time.
constexpr DWORD kReplaying = 0x10;

// SLM_ messages are sent to the list, SLN_ ones by the list to its parent. TVSizeListProc picks
// out the SLM_ ones by the range from the first to the last, so a new one has to lie inside that
// range or the test must grow with it.
enum : UINT {
    SLM_GETCOUNT = 1124,
    SLM_GETTABSTOPS = 1125,
    SLM_GETWIDTHS = 1126,
    SLM_SETWIDTHS = 1127,
    SLM_GETORDER = 1128,
    SLM_SETORDER = 1129,
    SLM_GETEXTENTS = 1130,
    SLM_ALLOWMOVE = 1131,
    SLM_SHOWSORT = 1132,
    SLM_GETSORT = 1133,
    SLM_SETSORT = 1134,
    SLN_WIDTHS = 1144,
    SLN_MOVED = 1145,
    SLN_TITLEDBLCLK = 1146,
    SLN_SORTDBLCLK = 1147,
    SLN_CAPTIONMOVE = 1148,
    SLN_SORTHOVER = 1149,
};

WNDPROC gListProc = nullptr;  // the system list box's procedure
int gRecordOffset = 0;        // where the record's pointer lies in the extra data

// One record per window, created in WM_CREATE and deleted in WM_DESTROY. `widths` is indexed by
// column number and may be longer than `count`; `order` maps a display position to a column
// number, so {2, 0, 1} shows column 2 leftmost.
struct SizeList {
    std::vector<int> widths;
    std::vector<int> order;
    int count = 0;
    bool resizing = false;
    bool moving = false;
    int dragX = 0;
    // Distance from the pointer to the right edge of the column being moved.
    int grab = 0;
    // A column number while resizing, but a display position while moving.
    int active = 0;
    // The resize line may not go to this x or left of it.
    int leftLimit = 0;
    DWORD flags = 0;
    WPARAM heldWParam = 0;
    LPARAM heldLParam = 0;
    // What the drag has inverted on the screen, so that it can be put back.
    bool lineShown = false;
    bool outlineShown = false;
    int outlineRight = 0;
    bool markerShown = false;
    int markerX = 0;
    HICON up = nullptr;
    HICON down = nullptr;
};

// Null before WM_CREATE has stored the record and after WM_DESTROY has cleared it.
SizeList* Record(HWND list) { return reinterpret_cast<SizeList*>(GetWindowLongPtrA(list, gRecordOffset)); }

// Without this style the caption is one single title and neither resizing nor moving starts.
bool ColumnMode(HWND list) { return (GetWindowLongA(list, GWL_STYLE) & LBS_USETABSTOPS) != 0; }

LRESULT CallList(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    return gListProc ? CallWindowProcA(gListProc, list, msg, wParam, lParam) : DefWindowProcA(list, msg, wParam, lParam);
}

// The message is sent, not posted: the parent has dealt with it when this returns, and the drag
// handshake below relies on reading the parent's answer straight afterwards.
void Notify(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = GetParent(list)) SendMessageA(parent, msg, wParam, lParam);
}

WPARAM Self(HWND list) { return reinterpret_cast<WPARAM>(list); }
LPARAM Id(HWND list) { return CORE_ControlId(list); }

int AverageWidth(HWND list) {
    HDC dc = GetDC(list);
    HGDIOBJ old = nullptr;
    if (LRESULT font = SendMessageA(list, WM_GETFONT, 0, 0)) old = SelectObject(dc, reinterpret_cast<HFONT>(font));
    // Callers divide by the result, so a failed measurement, which yields 0, is raised to 1.
    const int u = std::max<int>(1, LOWORD(TVLGetCurrentDlgBaseUnits(dc)));
    if (old) SelectObject(dc, old);
    ReleaseDC(list, dc);
    return u;
}

void ResetOrder(SizeList& s) {
    s.order.resize(static_cast<size_t>(s.count));
    std::iota(s.order.begin(), s.order.end(), 0);
}

// A column without a stored width counts as 0 pixels wide.
int Width(const SizeList& s, int column) {
    return column >= 0 && column < static_cast<int>(s.widths.size()) ? s.widths[static_cast<size_t>(column)] : 0;
}

// Cumulative right edges in display order, in pixels.
std::vector<int> RightEdges(const SizeList& s) {
    // Widths {50, 30, 20} shown in the order {2, 0, 1} give the edges 20, 70 and 100.
    std::vector<int> edges;
    int x = 0;
    for (int i = 0; i < s.count; ++i) {
        x += Width(s, s.order[static_cast<size_t>(i)]);
        edges.push_back(x);
    }
    return edges;
}

// Keeps only column numbers below n (in their order), or adds the missing
// ones in ascending order.
void FitOrder(SizeList& s, int n) {
    // From {2, 0, 1}, shrinking to 2 leaves {0, 1} and growing to 4 gives {2, 0, 1, 3}.
    if (n < s.count) {
        std::vector<int> kept;
        for (int c : s.order)
            if (c < n) kept.push_back(c);
        s.order = kept;
    } else {
        for (int c = 0; c < n; ++c)
            if (std::find(s.order.begin(), s.order.end(), c) == s.order.end()) s.order.push_back(c);
    }
    // SLM_SETORDER accepts repeated numbers, so the list may come out too long or too short here;
    // the resize makes its length equal to the new count.
    s.order.resize(static_cast<size_t>(n));
    s.count = n;
}

void SetListTabStops(HWND list, const SizeList& s) {
    const int u = AverageWidth(list);
    std::vector<int> stops;
    const std::vector<int> edges = RightEdges(s);
    // The last column needs no stop behind it. List box stops count in quarters of the average
    // character width: an edge at pixel 70 with u = 7 becomes 40.
    for (int i = 0; i + 1 < s.count; ++i) stops.push_back(edges[static_cast<size_t>(i)] * 4 / u);
    // Goes straight to the system list box. Sent to the window, it would reach the LB_SETTABSTOPS
    // case below and compute the widths over again.
    CallList(list, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

// Takes new column widths either from tab stops, which are cumulative and in display order, or
// from pixel widths listed by column number. Nothing given means the default columns. The parent
// is told in either case.
void WidthsFrom(HWND list, SizeList& s, int n, const int* src, bool fromTabStops) {
    const int u = AverageWidth(list);
    if (n <= 0 || !src) {
        s.count = kDefaultColumns;
        s.widths.assign(kDefaultColumns, 8 * u);
        ResetOrder(s);
    } else if (n == 1) {
        s.count = 1;
        // Twenty widths are filled though one column is in use, so columns added later find this
        // width ready.
        s.widths.assign(kDefaultColumns, fromTabStops ? src[0] * u / 4 : src[0]);
        ResetOrder(s);
    } else {
        // n stops separate n + 1 columns. The last column has no stop of its own and keeps the
        // width it had, or gets eight characters if it is new.
        const int c = fromTabStops ? n + 1 : n;
        s.widths.resize(static_cast<size_t>(c), 8 * u);
        if (s.count < c) {
            FitOrder(s, c);
        } else if (c < s.count) {
            if (fromTabStops) {
                s.count = n + 1;
                // Fewer columns from tab stops go back to the natural order, whereas fewer from
                // widths keep the order of those that remain.
                ResetOrder(s);
            } else {
                FitOrder(s, n);
            }
        }
        if (fromTabStops) {
            for (int i = 0; i + 1 < s.count && i < n; ++i) {
                const int previous = i ? src[i - 1] : 0;
                // Each width is the distance between neighbouring stops, turned back into pixels:
                // stops 40 and 100 with u = 7 give 70 and 105. Going through `order` puts them on
                // the columns that are shown there.
                s.widths[static_cast<size_t>(s.order[static_cast<size_t>(i)])] = (src[i] - previous) * u / 4;
            }
        } else {
            for (int i = 0; i < s.count; ++i) s.widths[static_cast<size_t>(i)] = src[i];
        }
    }
    // In the other case the list box has already received the stops from the caller.
    if (!fromTabStops) SetListTabStops(list, s);
    Notify(list, SLN_WIDTHS, Self(list), Id(list));
}

int ClientWidth(HWND list) {
    RECT rc;
    GetClientRect(list, &rc);
    return rc.right;
}

// x of a point on the caption, counted like the client area's x.
int CaptionX(HWND list, LPARAM screenPoint) {
    RECT window;
    GetWindowRect(list, &window);
    // Caption messages carry screen coordinates; the one pixel is the window's border. With the
    // window at 200, a screen x of 251 gives 50.
    return GET_X_LPARAM(screenPoint) - (window.left + 1);
}

int SortBoxWidth() { return GetSystemMetrics(SM_CXHTHUMB); }

// The sort arrow answers the mouse only under the newer shell: the
// Windows 95 family, or Windows NT from build 1057 on.
bool NewerShell() {
    const DWORD version = GetVersion();
    return (version & 0x80000000u) != 0 || (HIWORD(version) & 0x7FFF) >= 1057;
}

bool OverSortBox(HWND list, const SizeList& s, int x) {
    return (s.flags & kSortShown) && NewerShell() && x >= ClientWidth(list) - SortBoxWidth();
}

// The display position whose right edge lies within the slack of x, or -1.
int EdgeAt(const SizeList& s, int x) {
    const std::vector<int> edges = RightEdges(s);
    // The leftmost match wins: with edges at 50 and 52, a point at 51 takes the first.
    for (int i = 0; i < s.count; ++i)
        if (std::abs(x - edges[static_cast<size_t>(i)]) <= kEdgeSlack) return i;
    return -1;
}

void ShowCursorOf(const char* name) {
    if (HCURSOR cursor = LoadCursorA(CORE_Instance(), name)) SetCursor(cursor);
}

// The display position under x: the last one beyond all columns.
int PositionAt(const SizeList& s, int x, bool strict) {
    if (x < 0) return 0;
    int left = 0;
    for (int i = 0; i < s.count; ++i) {
        const int right = left + Width(s, s.order[static_cast<size_t>(i)]);
        if (strict ? (x > left && x < right) : (x >= left && x < right)) return i;
        left = right;
    }
    return std::max(0, s.count - 1);
}

void RepaintFrame(HWND list) {
    // Declaring the frame changed makes the system paint it again, and WM_NCPAINT then redraws the
    // titles; the invalidation below repaints the rows with their new stops.
    SetWindowPos(list, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_DRAWFRAME);
    InvalidateRect(list, nullptr, TRUE);
}

// The caption in window coordinates, and where the client area's x = 0 lies.
struct Caption {
    RECT rect{};
    // Added to a client x, this gives the x in the window's device context.
    int offset = 0;
    int windowHeight = 0;
    bool shown = false;
};

Caption CaptionOf(HWND list) {
    Caption c;
    RECT window;
    GetWindowRect(list, &window);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    // The caption's height is measured, not asked for: a window top at 100 with the client area
    // starting at 120 gives 20, and the rectangle then runs from 1 to 19.
    const int captionBottom = origin.y - window.top;
    c.rect = RECT{1, 1, window.right - window.left - 1, captionBottom - 1};
    c.offset = origin.x - window.left;
    c.windowHeight = window.bottom - window.top;
    // WS_CAPTION consists of two style bits, one of which is plain WS_BORDER, so both have to be
    // compared.
    c.shown = captionBottom > 2 && (GetWindowLongA(list, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    return c;
}

void Bar(HDC dc, int x, int y, int width, int height, HBRUSH brush, DWORD rop) {
    if (width <= 0 || height <= 0 || !brush) return;
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, x, y, width, height, rop);
    SelectObject(dc, old);
}

// The resize line at client x: inverted, so drawing it twice removes it.
void InvertResizeLine(HWND list, int x) {
    const Caption c = CaptionOf(list);
    const CORE_ControlResources& res = CORE_PeekControlResources();
    // A window device context reaches the caption as well as the client area, so the line runs
    // over titles and rows alike.
    HDC dc = GetWindowDC(list);
    Bar(dc, c.offset + x, 0, 1, c.windowHeight, res.shadow, PATINVERT);
    Bar(dc, c.offset + x + 1, 0, 1, c.windowHeight, res.highlight, PATINVERT);
    ReleaseDC(list, dc);
}

// The outline of the moved column, its right end at client x `right`.
void InvertMoveOutline(HWND list, const SizeList& s, int right) {
    const Caption c = CaptionOf(list);
    // This is called only for a move, where `active` is a display position and has to go through
    // `order` to find the width.
    const int width = Width(s, s.order[static_cast<size_t>(s.active)]);
    RECT r{c.offset + right - width, c.rect.top, c.offset + right, c.rect.bottom};
    HDC dc = GetWindowDC(list);
    // A focus rectangle is drawn by exclusive-or, so the same call with the same rectangle takes
    // it away again.
    DrawFocusRect(dc, &r);
    ReleaseDC(list, dc);
}

// The mark of where a moved column will go, centred on client x.
void InvertMoveMarker(HWND list, int x) {
    const Caption c = CaptionOf(list);
    HDC dc = GetWindowDC(list);
    Bar(dc, c.offset + x - 1, c.rect.top, 3, c.rect.bottom - c.rect.top, CORE_PeekControlResources().highlight,
        PATINVERT);
    ReleaseDC(list, dc);
}

// Must run before the positions, widths or order it reads are changed: a mark disappears only when
// it is inverted again at the very place where it was drawn.
void HideDragMarks(HWND list, SizeList& s) {
    if (s.lineShown) InvertResizeLine(list, s.dragX);
    if (s.outlineShown) InvertMoveOutline(list, s, s.outlineRight);
    if (s.markerShown) InvertMoveMarker(list, s.markerX);
    s.lineShown = s.outlineShown = s.markerShown = false;
}

void DragTo(HWND list, SizeList& s, int x) {
    if (s.resizing) {
        // A pointer outside the allowed stretch is ignored, and the line stays where it last was.
        if (x <= s.leftLimit || x > ClientWidth(list) - 2) return;
        if (s.lineShown) InvertResizeLine(list, s.dragX);
        s.dragX = x;
        InvertResizeLine(list, x);
        s.lineShown = true;
        return;
    }
    // Old marks go first, since dragX, outlineRight and markerX are overwritten below.
    HideDragMarks(list, s);
    s.dragX = x;
    // The outline keeps its place under the pointer: a column with its right edge at 100, pressed
    // at 80, has a grab of 20, so at x = 130 the outline ends at 150.
    s.outlineRight = x + s.grab;
    InvertMoveOutline(list, s, s.outlineRight);
    s.outlineShown = true;
    const int target = PositionAt(s, x, false);
    // Over its own place the column would not move, so no marker is shown. With edges 50, 80 and
    // 100, dragging the first column over the second marks 80, and dragging the third over the
    // first marks 0.
    if (target != s.active) {
        const std::vector<int> edges = RightEdges(s);
        // Before the target when moving left, after it when moving right.
        s.markerX = target < s.active ? (target ? edges[static_cast<size_t>(target - 1)] : 0)
                                      : edges[static_cast<size_t>(target)];
        InvertMoveMarker(list, s.markerX);
        s.markerShown = true;
    }
}

std::vector<std::string> Titles(HWND list) {
    const int length = GetWindowTextLengthA(list);
    std::string all(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    all.resize(static_cast<size_t>(GetWindowTextA(list, all.data(), static_cast<int>(all.size()))));
    std::vector<std::string> titles;
    size_t start = 0;
    while (true) {
        // "Name\tSize" gives two titles; two tabs in a row give an empty one between them, and an
        // empty caption gives a single empty title.
        const size_t tab = all.find('\t', start);
        titles.push_back(all.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (!ColumnMode(list)) titles.assign(1, all);
    return titles;
}

// One title, five pixels into its cell, bottom-aligned two pixels above the
// caption's bottom; a leading '&' is shown as an underline instead.
void DrawTitle(HDC dc, std::string title, const RECT& cell) {
    const bool underline = !title.empty() && title[0] == '&';
    if (underline) title.erase(0, 1);
    // The clip region cuts long titles at the cell's edge. The device context keeps its own copy,
    // so the region can be deleted below, and the clip is lifted again for whatever is drawn next.
    HRGN clip = CreateRectRgn(cell.left, cell.top, cell.right, cell.bottom);
    SelectClipRgn(dc, clip);
    RECT text{cell.left + 5, cell.top, cell.right, cell.bottom - 2};
    DrawTextA(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
    if (underline) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &extent);
        Bar(dc, text.left, text.bottom - 1, extent.cx, 1, CORE_PeekControlResources().shadow, PATCOPY);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
}

// Draws from the bottom up: face, border lines, column dividers, titles, and last the sort box,
// which covers titles that reach under it. It draws over the frame the system list box has just
// painted, so it has to run after that.
void PaintCaption(HWND list, SizeList& s) {
    const Caption c = CaptionOf(list);
    if (!c.shown) return;
    // Whatever the drag had inverted is painted over now.
    s.outlineShown = s.markerShown = false;
    const RECT& cap = c.rect;
    const int height = cap.bottom - cap.top;
    const int clientWidth = ClientWidth(list);
    const CORE_ControlResources& res = CORE_PeekControlResources();
    HDC dc = GetWindowDC(list);
    Bar(dc, cap.left, cap.top, cap.right - cap.left, height, res.face, PATCOPY);
    Bar(dc, cap.left, cap.top, 1, height, res.highlight, PATCOPY);
    Bar(dc, cap.left, cap.top, cap.right - cap.left, 1, res.highlight, PATCOPY);
    Bar(dc, cap.right - 1, cap.top, 1, height, res.shadow, PATCOPY);
    Bar(dc, cap.left, cap.bottom - 1, cap.right - cap.left, 1, res.shadow, PATCOPY);

    const bool columns = ColumnMode(list);
    const int boxWidth = SortBoxWidth();
    if (columns) {
        const std::vector<int> edges = RightEdges(s);
        // The last column's right edge gets no divider, and neither do edges under the place of
        // the sort box.
        for (int i = 0; i + 1 < s.count; ++i) {
            const int x = c.offset + edges[static_cast<size_t>(i)];
            if (x >= cap.right - 1 - boxWidth) continue;
            Bar(dc, x, cap.top + 1, 1, height - 2, res.shadow, PATCOPY);
            Bar(dc, x + 1, cap.top + 1, 1, height - 2, res.highlight, PATCOPY);
        }
    }

    HGDIOBJ oldFont = res.fonts[3] ? SelectObject(dc, res.fonts[3]) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const std::vector<std::string> titles = Titles(list);
    int left = 0;
    for (int i = 0; i < (columns ? s.count : 1); ++i) {
        const int column = columns ? s.order[static_cast<size_t>(i)] : 0;
        const int right = columns ? left + Width(s, column) : clientWidth;
        if (left > clientWidth) break;
        // There may be fewer titles than columns, as with the twenty default ones; the remaining
        // cells stay blank.
        const std::string title = column < static_cast<int>(titles.size()) ? titles[static_cast<size_t>(column)] : "";
        const RECT cell{c.offset + left, cap.top + 1, c.offset + std::min(right, clientWidth), cap.bottom};
        DrawTitle(dc, title, cell);
        left = right;
    }
    if (oldFont) SelectObject(dc, oldFont);

    if (columns && (s.flags & kSortShown)) {
        const int boxLeft = cap.right - 1 - boxWidth;
        Bar(dc, boxLeft, cap.top + 1, 1, height - 2, res.shadow, PATCOPY);
        Bar(dc, boxLeft + 1, cap.top + 1, 1, height - 2, res.highlight, PATCOPY);
        Bar(dc, boxLeft + 2, cap.top + 1, cap.right - 1 - (boxLeft + 2), height - 2, res.face, PATCOPY);
        if (HICON icon = (s.flags & kSortUp) ? s.up : s.down) {
            ICONINFO info{};
            int iconWidth = boxWidth - 2;
            int iconHeight = height - 2;
            // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted below
            // once the size has been read.
            if (GetIconInfo(icon, &info)) {
                BITMAP bm{};
                if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm)) {
                    iconWidth = bm.bmWidth;
                    // An icon without a colour bitmap keeps its two masks one above the other in a
                    // single bitmap, so the icon is half as high as that bitmap.
                    iconHeight = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
                }
                if (info.hbmMask) DeleteObject(info.hbmMask);
                if (info.hbmColor) DeleteObject(info.hbmColor);
            }
            const RECT inside{boxLeft + 2, cap.top + 1, cap.right - 1, cap.bottom - 1};
            const int x = inside.left + (inside.right - inside.left - iconWidth) / 2;
            const int y = inside.top + (inside.bottom - inside.top - iconHeight) / 2;
            HRGN clip = CreateRectRgn(inside.left, inside.top, inside.right, inside.bottom);
            SelectClipRgn(dc, clip);
            DrawIconEx(dc, x, y, icon, iconWidth, iconHeight, 0, nullptr, DI_NORMAL);
            SelectClipRgn(dc, nullptr);
            DeleteObject(clip);
        }
    }
    ReleaseDC(list, dc);
}

void EndDrag(HWND list, SizeList& s, int x) {
    // Comes before the changes to widths and order, on which the outline's position depends.
    HideDragMarks(list, s);
    if (s.resizing) {
        s.resizing = false;
        // leftLimit already lies 2 pixels right of the column's left edge, so the narrowest result
        // is 4 pixels: left edge 50, limit 52, lowest edge 54. The inner maximum keeps the upper
        // bound from falling below the lower one in a narrow window, which std::clamp requires.
        const int edge = std::clamp(x, s.leftLimit + 2, std::max(s.leftLimit + 2, ClientWidth(list) - 3));
        int before = 0;
        // `active` is a column number here, so its place is found by walking the display order and
        // adding up the widths before it.
        for (int i = 0; i < s.count && s.order[static_cast<size_t>(i)] != s.active; ++i)
            before += Width(s, s.order[static_cast<size_t>(i)]);
        s.widths[static_cast<size_t>(s.active)] = edge - before;
        std::vector<int> widths(s.widths.begin(), s.widths.begin() + s.count);
        // The list sends itself the public message, so a finished drag sets the tab stops and
        // tells the parent just as a caller's own change does.
        SendMessageA(list, SLM_SETWIDTHS, widths.size(), reinterpret_cast<LPARAM>(widths.data()));
        RepaintFrame(list);
    } else if (s.moving) {
        s.moving = false;
        const int target = PositionAt(s, x, true);
        const int column = s.order[static_cast<size_t>(s.active)];
        s.order.erase(s.order.begin() + s.active);
        // Taking the column out first makes the one index serve both directions: in {0, 1, 2},
        // moving position 0 to 2 gives {1, 2, 0}, and moving position 2 to 0 gives {2, 0, 1}. This
        // agrees with the marker shown during the drag.
        s.order.insert(s.order.begin() + std::min(target, static_cast<int>(s.order.size())), column);
        SetListTabStops(list, s);
        Notify(list, SLN_MOVED, Self(list), Id(list));
        RepaintFrame(list);
    }
    if (GetCapture() == list) ReleaseCapture();
}

// For the array messages wParam is the number of entries and lParam the caller's int array. The
// reading ones copy no more than exist and return the number copied; a null array returns 0.
LRESULT ColumnMessage(HWND list, SizeList& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int n = static_cast<int>(wParam);
    auto* array = reinterpret_cast<int*>(lParam);
    switch (msg) {
    case SLM_GETCOUNT:
        // The answer is the number of tab stops, one fewer than the columns.
        return s.count - 1;
    case SLM_GETTABSTOPS: {
        if (!array) return 0;
        const int u = AverageWidth(list);
        const std::vector<int> edges = RightEdges(s);
        const int m = std::min(n, s.count - 1);
        for (int i = 0; i < m; ++i) array[i] = edges[static_cast<size_t>(i)] * 4 / u;
        return std::max(m, 0);
    }
    case SLM_GETWIDTHS: {
        if (!array) return 0;
        const int m = std::min({n, s.count, static_cast<int>(s.widths.size())});
        for (int i = 0; i < m; ++i) array[i] = s.widths[static_cast<size_t>(i)];
        return std::max(m, 0);
    }
    case SLM_SETWIDTHS:
        WidthsFrom(list, s, n, array, false);
        return 1;
    case SLM_GETORDER: {
        if (!array) return 0;
        const int m = std::min(n, s.count);
        for (int i = 0; i < m; ++i) array[i] = s.order[static_cast<size_t>(i)];
        return std::max(m, 0);
    }
    case SLM_SETORDER:
        if (n < 0 || !array) return 0;
        FitOrder(s, n);
        if (static_cast<int>(s.widths.size()) < n) s.widths.resize(static_cast<size_t>(n), 8 * AverageWidth(list));
        // Entries are forced into 0 to n - 1 because they are used unchecked as indexes elsewhere.
        // Repeated numbers are accepted.
        for (int i = 0; i < n; ++i) s.order[static_cast<size_t>(i)] = std::clamp(array[i], 0, n - 1);
        return 1;
    case SLM_GETEXTENTS: {
        if (!array) return 0;
        const int width = ClientWidth(list);
        const int m = std::min(n, s.count);
        // Left and right ends by column number, two ints per column, so the caller's array needs
        // room for twice the count. Widths {50, 30} in the order {1, 0} in a client area 200 wide
        // give 30, 200, 0, 30. A column that starts beyond the client area stays at -1, -1.
        std::vector<std::pair<int, int>> extents(static_cast<size_t>(s.count), {-1, -1});
        int x = 0;
        for (int i = 0; i < s.count; ++i) {
            const int column = s.order[static_cast<size_t>(i)];
            const int left = x;
            x += Width(s, column);
            auto& e = extents[static_cast<size_t>(column)];
            e.first = left > width ? -1 : left;
            e.second = e.first < 0 ? -1 : std::min(x, width);
            // The last column shown is reported as reaching to the right end, whatever its own
            // width.
            if (i == s.count - 1 && e.first >= 0 && e.second < width) e.second = width;
        }
        for (int i = 0; i < m; ++i) {
            array[2 * i] = extents[static_cast<size_t>(i)].first;
            array[2 * i + 1] = extents[static_cast<size_t>(i)].second;
        }
        return std::max(m, 0);
    }
    case SLM_ALLOWMOVE:
        if (wParam) s.flags &= ~kNoMoving;
        else s.flags |= kNoMoving;
        return 1;
    case SLM_SHOWSORT:
        if (wParam == 1) s.flags |= kSortShown;
        else s.flags &= ~kSortShown;
        return 1;
    case SLM_GETSORT:
        // The same 2 or 0 that SLN_SORTDBLCLK carries in wParam.
        return (s.flags & kSortUp) ? 2 : 0;
    case SLM_SETSORT:
        if (wParam) s.flags |= kSortUp;
        else s.flags &= ~kSortUp;
        return 1;
    default:
        return 0;
    }
}

}  // namespace

LONG TVLGetCurrentDlgBaseUnits(HDC dc) {
    TEXTMETRICA tm{};
    // A failure gives 0, which AverageWidth turns into a width of 1.
    if (!dc || !GetTextMetricsA(dc, &tm)) return 0;
    return MAKELONG(tm.tmAveCharWidth, tm.tmHeight);
}

// Has to be called before the first list is created: the procedure below forwards to `listProc`
// and keeps its record at `recordOffset`, which must lie behind the list box's own extra data.
void CORE_SetSizeListBase(WNDPROC listProc, int recordOffset) {
    gListProc = listProc;
    gRecordOffset = recordOffset;
}

// Wraps the system list box. Creation is handled first, while no record exists; then come the SLM_
// messages, then the mouse and painting. Caption presses start a drag with the mouse captured,
// WM_MOUSEMOVE follows it and WM_LBUTTONUP ends it.
LRESULT CALLBACK TVSizeListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The caption is forced on because it carries the titles. The style is written to the
        // creation data and to the window, so that readers of either see the same.
        const LONG style = (cs->style & ~LBS_MULTICOLUMN) | WS_CAPTION;
        cs->style = style;
        SetWindowLongA(list, GWL_STYLE, style);
        return CallList(list, msg, wParam, lParam);
    }
    if (msg == WM_CREATE) {
        // The list box sets itself up first; its -1 is passed on before a record is allocated.
        const LRESULT result = CallList(list, msg, wParam, lParam);
        if (result == -1) return result;
        // Failure to allocate is reported as a failed creation, not as an exception thrown through
        // the window procedure.
        auto* s = new (std::nothrow) SizeList{};
        if (!s) return -1;
        SetWindowLongPtrA(list, gRecordOffset, reinterpret_cast<LONG_PTR>(s));
        if (ColumnMode(list)) {
            s->count = kDefaultColumns;
            s->widths.assign(kDefaultColumns, 8 * AverageWidth(list));
            ResetOrder(*s);
            // Two window properties through which the parent answers the press and drag notices;
            // null means no.
            SetPropA(list, "WANTDRAG", nullptr);
            SetPropA(list, "MOUSEDRAG", nullptr);
            s->up = LoadIconA(CORE_Instance(), "UPARROW");
            s->down = LoadIconA(CORE_Instance(), "DOWNARROW");
        }
        CORE_AcquireControlResources();
        return result;
    }
    SizeList* s = Record(list);
    if (!s) return CallList(list, msg, wParam, lParam);
    if (msg >= SLM_GETCOUNT && msg <= SLM_SETSORT) return ColumnMessage(list, *s, msg, wParam, lParam);

    switch (msg) {
    case WM_DESTROY:
        RemovePropA(list, "WANTDRAG");
        RemovePropA(list, "MOUSEDRAG");
        // Cleared before the record is deleted, so that messages still to come, such as
        // WM_NCDESTROY, find none and go straight to the list box.
        SetWindowLongPtrA(list, gRecordOffset, 0);
        if (s->up) DestroyIcon(s->up);
        if (s->down) DestroyIcon(s->down);
        delete s;
        CORE_ReleaseControlResources();
        return CallList(list, msg, wParam, lParam);
    case LB_SETTABSTOPS: {
        // The list box takes the stops first; the column widths are then derived from the same
        // array.
        const LRESULT result = CallList(list, msg, wParam, lParam);
        if (ColumnMode(list))
            WidthsFrom(list, *s, static_cast<int>(wParam), reinterpret_cast<const int*>(lParam), true);
        return result;
    }
    case WM_NCPAINT: {
        const LRESULT result = CallList(list, msg, wParam, lParam);
        PaintCaption(list, *s);
        return result;
    }
    case WM_NCLBUTTONDOWN: {
        if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON) return 0;
        if (wParam != HTCAPTION || !ColumnMode(list)) return CallList(list, msg, wParam, lParam);
        const int x = CaptionX(list, lParam);
        const std::vector<int> edges = RightEdges(*s);
        // Edges are tested before titles, so a press within the slack resizes even where moving is
        // also allowed.
        if (const int i = EdgeAt(*s, x); i >= 0) {
            s->resizing = true;
            s->active = s->order[static_cast<size_t>(i)];
            s->leftLimit = (i ? edges[static_cast<size_t>(i - 1)] : 0) + 2;
            s->dragX = x;
            // With the mouse captured, the moves arrive as WM_MOUSEMOVE in client coordinates even
            // over the caption, which is why CaptionX counts from the same origin.
            SetCapture(list);
            ShowCursorOf("SZH");
            return 0;
        }
        if (!(s->flags & kNoMoving) && s->count > 0) {
            s->moving = true;
            s->active = PositionAt(*s, x, false);
            s->dragX = x;
            s->grab = edges[static_cast<size_t>(s->active)] - x;
            SetCapture(list);
            ShowCursorOf("SZCOL");
        }
        // The list box does not see a press on the caption, as its default handling would start
        // dragging the whole window.
        return 0;
    }
    case WM_NCMOUSEMOVE:
        if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
            Notify(list, SLN_SORTHOVER, Self(list), Id(list));
        } else if (wParam == HTCAPTION && ColumnMode(list)) {
            const int x = CaptionX(list, lParam);
            Notify(list, SLN_CAPTIONMOVE, Self(list), Id(list));
            if (OverSortBox(list, *s, x)) Notify(list, SLN_SORTHOVER, Self(list), Id(list));
            if (EdgeAt(*s, x) >= 0) ShowCursorOf("SZH");
        }
        return CallList(list, msg, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: {
        const bool frameButton = wParam == HTMINBUTTON || wParam == HTMAXBUTTON;
        if ((wParam != HTCAPTION && !frameButton) || !ColumnMode(list)) return CallList(list, msg, wParam, lParam);
        const int x = CaptionX(list, lParam);
        // A double click reported for a frame button counts only where the sort box is drawn over
        // it.
        if (frameButton && !OverSortBox(list, *s, x)) return 0;
        if (OverSortBox(list, *s, x)) {
            // The direction is turned before the parent is told, so the notice carries the new
            // one.
            s->flags ^= kSortUp;
            Notify(list, SLN_SORTDBLCLK, (s->flags & kSortUp) ? 2 : 0,
                   static_cast<LPARAM>(reinterpret_cast<UINT_PTR>(list) & 0xFFFF));
        } else {
            // Sends the column number, not the display position, so the parent need not know the
            // current order.
            Notify(list, SLN_TITLEDBLCLK, Self(list), s->order[static_cast<size_t>(PositionAt(*s, x, false))]);
        }
        RepaintFrame(list);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (s->flags & kReplaying) return CallList(list, msg, wParam, lParam);
        // The parent may take the press for a drag of its own.
        const LRESULT hit = CallList(list, LB_ITEMFROMPOINT, 0, lParam);
        // A zero high word means the point is inside the client area; the low word is then the
        // item's index, which goes to the parent.
        if (HIWORD(hit) == 0) {
            Notify(list, 1150, Self(list), MAKELONG(Id(list), LOWORD(hit)));
            // The parent may set this property while it handles the notice above. It is cleared
            // again so that the answer counts for this press alone.
            const bool wanted = GetPropA(list, "WANTDRAG") != nullptr;
            SetPropA(list, "WANTDRAG", nullptr);
            if (wanted) {
                s->flags |= kPressHeld;
                s->heldWParam = wParam;
                s->heldLParam = lParam;
                return 0;
            }
        }
        return CallList(list, msg, wParam, lParam);
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == list && (s->resizing || s->moving)) {
            DragTo(list, *s, GET_X_LPARAM(lParam));
            return 0;
        }
        if ((s->flags & kPressHeld) && (wParam & MK_LBUTTON)) {
            Notify(list, 1151, Self(list), lParam);
            // The value 1 means the parent has taken over the drag. The held press is then
            // forgotten, and the list box never receives it.
            const bool taken = GetPropA(list, "MOUSEDRAG") == reinterpret_cast<HANDLE>(1);
            SetPropA(list, "MOUSEDRAG", nullptr);
            if (taken) {
                s->flags &= ~kPressHeld;
                return 0;
            }
        }
        return CallList(list, msg, wParam, lParam);
    case WM_LBUTTONUP:
        if (s->resizing || s->moving) {
            EndDrag(list, *s, GET_X_LPARAM(lParam));
            return 0;
        }
        if (s->flags & kPressHeld) {
            // The button came up without a drag, so the kept press is delivered now and the
            // release after it, and the list box sees an ordinary click. kReplaying must be set
            // before the send.
            s->flags = (s->flags & ~kPressHeld) | kReplaying;
            SendMessageA(list, WM_LBUTTONDOWN, s->heldWParam, s->heldLParam);
            s->flags &= ~kReplaying;
        }
        return CallList(list, msg, wParam, lParam);
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_RBUTTONUP:
        Notify(list, 1152, Self(list), Id(list));
        return CallList(list, msg, wParam, lParam);
    default:
        return CallList(list, msg, wParam, lParam);
    }
}
