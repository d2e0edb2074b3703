// The sizeable list: a list box whose caption holds the titles of its
// tab-separated columns; dragging a title's right edge resizes the column,
// dragging a title moves it, and the widths drive the list's tab stops.
#include "controlres.h"
#include "core32_internal.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <new>
#include <vector>

namespace {

constexpr int kDefaultColumns = 20;
constexpr int kEdgeSlack = 2;

constexpr DWORD kNoMoving = 0x01;
constexpr DWORD kSortUp = 0x02;
constexpr DWORD kSortShown = 0x04;
constexpr DWORD kPressHeld = 0x08;
constexpr DWORD kReplaying = 0x10;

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
};

WNDPROC gListProc = nullptr;  // the system list box's procedure
int gRecordOffset = 0;        // where the record's pointer lies in the extra data

struct SizeList {
    std::vector<int> widths;
    std::vector<int> order;
    int count = 0;
    bool resizing = false;
    bool moving = false;
    int dragX = 0;
    int grab = 0;
    int active = 0;
    int leftLimit = 0;
    DWORD flags = 0;
    WPARAM heldWParam = 0;
    LPARAM heldLParam = 0;
};

SizeList* Record(HWND list) { return reinterpret_cast<SizeList*>(GetWindowLongPtrA(list, gRecordOffset)); }

bool ColumnMode(HWND list) { return (GetWindowLongA(list, GWL_STYLE) & LBS_USETABSTOPS) != 0; }

LRESULT CallList(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    return gListProc ? CallWindowProcA(gListProc, list, msg, wParam, lParam) : DefWindowProcA(list, msg, wParam, lParam);
}

void Notify(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = GetParent(list)) SendMessageA(parent, msg, wParam, lParam);
}

WPARAM Self(HWND list) { return reinterpret_cast<WPARAM>(list); }
LPARAM Id(HWND list) { return CORE_ControlId(list); }

int AverageWidth(HWND list) {
    HDC dc = GetDC(list);
    HGDIOBJ old = nullptr;
    if (LRESULT font = SendMessageA(list, WM_GETFONT, 0, 0)) old = SelectObject(dc, reinterpret_cast<HFONT>(font));
    const int u = std::max<int>(1, LOWORD(TVLGetCurrentDlgBaseUnits(dc)));
    if (old) SelectObject(dc, old);
    ReleaseDC(list, dc);
    return u;
}

void ResetOrder(SizeList& s) {
    s.order.resize(static_cast<size_t>(s.count));
    std::iota(s.order.begin(), s.order.end(), 0);
}

int Width(const SizeList& s, int column) {
    return column >= 0 && column < static_cast<int>(s.widths.size()) ? s.widths[static_cast<size_t>(column)] : 0;
}

// Cumulative right edges in display order, in pixels.
std::vector<int> RightEdges(const SizeList& s) {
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
    if (n < s.count) {
        std::vector<int> kept;
        for (int c : s.order)
            if (c < n) kept.push_back(c);
        s.order = kept;
    } else {
        for (int c = 0; c < n; ++c)
            if (std::find(s.order.begin(), s.order.end(), c) == s.order.end()) s.order.push_back(c);
    }
    s.order.resize(static_cast<size_t>(n));
    s.count = n;
}

void SetListTabStops(HWND list, const SizeList& s) {
    const int u = AverageWidth(list);
    std::vector<int> stops;
    const std::vector<int> edges = RightEdges(s);
    for (int i = 0; i + 1 < s.count; ++i) stops.push_back(edges[static_cast<size_t>(i)] * 4 / u);
    CallList(list, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

void WidthsFrom(HWND list, SizeList& s, int n, const int* src, bool fromTabStops) {
    const int u = AverageWidth(list);
    if (n <= 0 || !src) {
        s.count = kDefaultColumns;
        s.widths.assign(kDefaultColumns, 8 * u);
        ResetOrder(s);
    } else if (n == 1) {
        s.count = 1;
        s.widths.assign(kDefaultColumns, fromTabStops ? src[0] * u / 4 : src[0]);
        ResetOrder(s);
    } else {
        const int c = fromTabStops ? n + 1 : n;
        s.widths.resize(static_cast<size_t>(c), 8 * u);
        if (s.count < c) {
            FitOrder(s, c);
        } else if (c < s.count) {
            if (fromTabStops) {
                s.count = n + 1;
                ResetOrder(s);
            } else {
                FitOrder(s, n);
            }
        }
        if (fromTabStops) {
            for (int i = 0; i + 1 < s.count && i < n; ++i) {
                const int previous = i ? src[i - 1] : 0;
                s.widths[static_cast<size_t>(s.order[static_cast<size_t>(i)])] = (src[i] - previous) * u / 4;
            }
        } else {
            for (int i = 0; i < s.count; ++i) s.widths[static_cast<size_t>(i)] = src[i];
        }
    }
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
    return GET_X_LPARAM(screenPoint) - (window.left + 1);
}

int SortBoxWidth() { return GetSystemMetrics(SM_CXHTHUMB); }

bool OverSortBox(HWND list, const SizeList& s, int x) {
    return (s.flags & kSortShown) && x >= ClientWidth(list) - SortBoxWidth();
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
    SetWindowPos(list, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_DRAWFRAME);
    InvalidateRect(list, nullptr, TRUE);
}

void PaintCaption(HWND list, const SizeList& s) {
    RECT window, client;
    GetWindowRect(list, &window);
    GetClientRect(list, &client);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    const int captionBottom = origin.y - window.top;
    if (captionBottom <= 2) return;
    HDC dc = GetWindowDC(list);
    RECT caption{1, 1, window.right - window.left - 1, captionBottom - 1};
    FillRect(dc, &caption, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    const CORE_ControlResources& res = CORE_PeekControlResources();
    HGDIOBJ oldFont = res.fonts[3] ? SelectObject(dc, res.fonts[3]) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    char text[512] = "";
    GetWindowTextA(list, text, sizeof text);
    const std::string all = text;
    std::vector<std::string> titles;
    size_t start = 0;
    while (true) {
        const size_t tab = all.find('\t', start);
        titles.push_back(all.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    const int offset = origin.x - window.left;
    int left = 0;
    for (int i = 0; i < (ColumnMode(list) ? s.count : 1); ++i) {
        const int column = ColumnMode(list) ? s.order[static_cast<size_t>(i)] : 0;
        const int right = ColumnMode(list) ? left + Width(s, column) : client.right;
        if (left > client.right) break;
        std::string title = column < static_cast<int>(titles.size()) ? titles[static_cast<size_t>(column)] : "";
        if (!ColumnMode(list)) title = all;
        if (!title.empty() && title[0] == '&') title.erase(0, 1);
        RECT cell{offset + left + 5, caption.top, offset + std::min(right, static_cast<int>(client.right)), caption.bottom - 2};
        DrawTextA(dc, title.c_str(), -1, &cell, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
        left = right;
    }
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(list, dc);
}

void EndDrag(HWND list, SizeList& s, int x) {
    if (s.resizing) {
        s.resizing = false;
        const int edge = std::clamp(x, s.leftLimit + 2, std::max(s.leftLimit + 2, ClientWidth(list) - 3));
        int before = 0;
        for (int i = 0; i < s.count && s.order[static_cast<size_t>(i)] != s.active; ++i)
            before += Width(s, s.order[static_cast<size_t>(i)]);
        s.widths[static_cast<size_t>(s.active)] = edge - before;
        std::vector<int> widths(s.widths.begin(), s.widths.begin() + s.count);
        SendMessageA(list, SLM_SETWIDTHS, widths.size(), reinterpret_cast<LPARAM>(widths.data()));
        RepaintFrame(list);
    } else if (s.moving) {
        s.moving = false;
        const int target = PositionAt(s, x, true);
        const int column = s.order[static_cast<size_t>(s.active)];
        s.order.erase(s.order.begin() + s.active);
        s.order.insert(s.order.begin() + std::min(target, static_cast<int>(s.order.size())), column);
        SetListTabStops(list, s);
        Notify(list, SLN_MOVED, Self(list), Id(list));
        RepaintFrame(list);
    }
    if (GetCapture() == list) ReleaseCapture();
}

LRESULT ColumnMessage(HWND list, SizeList& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int n = static_cast<int>(wParam);
    auto* array = reinterpret_cast<int*>(lParam);
    switch (msg) {
    case SLM_GETCOUNT:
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
        for (int i = 0; i < n; ++i) s.order[static_cast<size_t>(i)] = std::clamp(array[i], 0, n - 1);
        return 1;
    case SLM_GETEXTENTS: {
        if (!array) return 0;
        const int width = ClientWidth(list);
        const int m = std::min(n, s.count);
        std::vector<std::pair<int, int>> extents(static_cast<size_t>(s.count), {-1, -1});
        int x = 0;
        for (int i = 0; i < s.count; ++i) {
            const int column = s.order[static_cast<size_t>(i)];
            const int left = x;
            x += Width(s, column);
            auto& e = extents[static_cast<size_t>(column)];
            e.first = left > width ? -1 : left;
            e.second = e.first < 0 ? -1 : std::min(x, width);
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
    if (!dc || !GetTextMetricsA(dc, &tm)) return 0;
    return MAKELONG(tm.tmAveCharWidth, tm.tmHeight);
}

void CORE_SetSizeListBase(WNDPROC listProc, int recordOffset) {
    gListProc = listProc;
    gRecordOffset = recordOffset;
}

LRESULT CALLBACK TVSizeListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        const LONG style = (cs->style & ~LBS_MULTICOLUMN) | WS_CAPTION;
        cs->style = style;
        SetWindowLongA(list, GWL_STYLE, style);
        return CallList(list, msg, wParam, lParam);
    }
    if (msg == WM_CREATE) {
        const LRESULT result = CallList(list, msg, wParam, lParam);
        if (result == -1) return result;
        auto* s = new (std::nothrow) SizeList{};
        if (!s) return -1;
        SetWindowLongPtrA(list, gRecordOffset, reinterpret_cast<LONG_PTR>(s));
        if (ColumnMode(list)) {
            s->count = kDefaultColumns;
            s->widths.assign(kDefaultColumns, 8 * AverageWidth(list));
            ResetOrder(*s);
            SetPropA(list, "WANTDRAG", nullptr);
            SetPropA(list, "MOUSEDRAG", nullptr);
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
        SetWindowLongPtrA(list, gRecordOffset, 0);
        delete s;
        CORE_ReleaseControlResources();
        return CallList(list, msg, wParam, lParam);
    case LB_SETTABSTOPS: {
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
        for (int i = 0; i < s->count; ++i) {
            if (std::abs(x - edges[static_cast<size_t>(i)]) <= kEdgeSlack) {
                s->resizing = true;
                s->active = s->order[static_cast<size_t>(i)];
                s->leftLimit = (i ? edges[static_cast<size_t>(i - 1)] : 0) + 2;
                s->dragX = x;
                SetCapture(list);
                return 0;
            }
        }
        if (!(s->flags & kNoMoving) && s->count > 0) {
            s->moving = true;
            s->active = PositionAt(*s, x, false);
            s->dragX = x;
            s->grab = edges[static_cast<size_t>(s->active)] - x;
            SetCapture(list);
        }
        return 0;
    }
    case WM_NCMOUSEMOVE:
        if (wParam == HTCAPTION && ColumnMode(list)) Notify(list, SLN_CAPTIONMOVE, Self(list), Id(list));
        return CallList(list, msg, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: {
        if (wParam != HTCAPTION || !ColumnMode(list)) return CallList(list, msg, wParam, lParam);
        const int x = CaptionX(list, lParam);
        if (OverSortBox(list, *s, x)) {
            s->flags ^= kSortUp;
            Notify(list, SLN_SORTDBLCLK, (s->flags & kSortUp) ? 2 : 0,
                   static_cast<LPARAM>(reinterpret_cast<UINT_PTR>(list) & 0xFFFF));
        } else {
            Notify(list, SLN_TITLEDBLCLK, Self(list), s->order[static_cast<size_t>(PositionAt(*s, x, false))]);
        }
        RepaintFrame(list);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (s->flags & kReplaying) return CallList(list, msg, wParam, lParam);
        // The parent may take the press for a drag of its own.
        const LRESULT hit = CallList(list, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(hit) == 0) {
            Notify(list, 1150, Self(list), MAKELONG(Id(list), LOWORD(hit)));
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
            const int x = GET_X_LPARAM(lParam);
            if (s->moving || (x > s->leftLimit && x <= ClientWidth(list) - 2)) s->dragX = x;
            return 0;
        }
        if ((s->flags & kPressHeld) && (wParam & MK_LBUTTON)) {
            Notify(list, 1151, Self(list), lParam);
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
