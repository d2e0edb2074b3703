// The tab strip "TVTABControl32" of tabbed dialogs: one tab per page over
// the page area, page changes by mouse and arrow keys. Everything it shows
// comes from the dialog's context, which the dialog attaches with
// WM_TVTABSELECT.
#include "toolbox_internal.h"

namespace {

// The extra window bytes that TV_InitTabClass reserves hold the pointer, which is null until the
// dialog sends WM_TVTABSELECT.
TVTabDialog* ContextOf(HWND hwnd) { return reinterpret_cast<TVTabDialog*>(GetWindowLongPtrA(hwnd, 0)); }

// Right edges of the tabs over a width: tab i spans [L, R] with L one past
// the previous right edge.
struct TabSpan {
    int left;
    int right;
};

// Each tab takes an equal share of the width still left, so rounding leaves no gap at the end.
// Three tabs over 100 get 0 to 32, 33 to 65 and 66 to 99.
TabSpan SpanOf(int tab, int tabs, int width) {
    int right = -1, left = 0;
    for (int i = 0; i <= tab; ++i) {
        left = right + 1;
        right = right + (width - left) / (tabs - i);
    }
    return {left, right};
}

void CallPage(const TVTabDialog* context, int page, HWND dialog, int code) {
    if (page < 0 || page >= context->count) return;
    TVTABPROC proc = context->pages[page].procedure;
    if (proc) proc(dialog, WM_COMMAND, static_cast<WPARAM>(code), 0);
}

// Tells both pages itself and then passes 1 as lParam, which keeps the dialog's Select from
// telling them again. The current page changes only inside that last message.
void SwitchTo(HWND hwnd, TVTabDialog* context, int page) {
    HWND dialog = GetParent(hwnd);
    CallPage(context, context->current, dialog, TVTABN_KILLACTIVE);
    CallPage(context, page, dialog, TVTABN_SETACTIVE);
    SendMessageA(dialog, WM_TVTABSELECT, static_cast<WPARAM>(page), 1);
}

// The focus rectangle around a label of size `text` inside the tab's box.
RECT FocusAround(const TabSpan& span, int top, int bottom, SIZE text, int verticalRoom) {
    RECT focus{span.left, top, span.right, bottom};
    // With a span of 0 to 99 and a label 40 wide, dx is 29 and the rectangle runs from 29 to 70. A
    // label that nearly fills the tab leaves the full width in place.
    if (span.right - span.left - 6 > text.cx) {
        int dx = (span.right - span.left - text.cx) / 2;
        focus.left += dx;
        focus.right -= dx;
    }
    int dy = (verticalRoom - text.cy) / 2;
    focus.top += dy;
    focus.bottom -= dy;
    return focus;
}

// Needs at least one point. LineTo leaves out the end pixel, so an outline goes one step further
// where that pixel has to show.
void Line(HDC dc, std::initializer_list<POINT> points) {
    const POINT* p = points.begin();
    MoveToEx(dc, p->x, p->y, nullptr);
    for (++p; p != points.end(); ++p) LineTo(dc, p->x, p->y);
}

void Paint(HWND hwnd, TVTabDialog* context) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    const int h = context->tabHeight;
    // Entry 0 is the frame and has no tab; tab i stands for page i + 1.
    const int tabs = context->count - 1;

    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, face);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    RECT top{c.left, c.top, c.right, c.top + h + 3};
    FillRect(dc, &top, face);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    // Selected before the loop so that oldFont keeps the original, however often the loop changes
    // fonts.
    HGDIOBJ oldFont = SelectObject(dc, context->boldFont);
    HGDIOBJ white = GetStockObject(WHITE_PEN);
    HGDIOBJ black = GetStockObject(BLACK_PEN);

    for (int i = 0; i < tabs; ++i) {
        TabSpan span = SpanOf(i, tabs, c.right);
        const bool last = i == tabs - 1;
        if (last) span.right = c.right;
        // The last tab has its right line at R - 1, inside the window, whereas the others draw
        // theirs at R + 1; R1 ends the top edge to match.
        const int L = span.left, R = span.right, R1 = last ? R - 1 : R;
        const int page = i + 1;
        if (page != context->current) {
            SelectObject(dc, white);
            Line(dc, {{L + 2, h}, {L + 2, 6}, {L + 4, 2}, {R1, 2}});
            SelectObject(dc, black);
            if (last)
                Line(dc, {{R - 1, 4}, {R - 1, h}});
            else
                Line(dc, {{R + 1, 4}, {R + 1, h}});
            SelectObject(dc, context->normalFont);
        } else {
            SelectObject(dc, white);
            // The current tab starts at 0 where the others start at 2, so it stands taller. The
            // line at h runs up to its left edge and goes on from its right one, leaving the tab
            // open towards the page.
            Line(dc, {{c.left, c.bottom}, {c.left, h}, {L, h}, {L, 4}, {L + 1, 0}, {R1, 0}});
            Line(dc, {{R, h}, {c.right - 1, h}});
            SelectObject(dc, black);
            if (last)
                Line(dc, {{R - 1, 3}, {R - 1, c.bottom + 1}});
            else
                Line(dc, {{R + 1, 3}, {R + 1, h}});
            Line(dc, {{c.right - 1, h + 2}, {c.right - 1, c.bottom - 1}, {c.left + 1, c.bottom - 1}});
            SelectObject(dc, context->boldFont);
        }
        SetTextColor(dc, context->pages[page].enabled ? GetSysColor(COLOR_BTNTEXT) : RGB(128, 128, 128));
        LPCSTR label = context->pages[page].label ? context->pages[page].label : "";
        RECT box{L, 2, R, h};
        DrawTextA(dc, label, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (page == context->current) {
            SIZE text{};
            GetTextExtentPoint32A(dc, label, lstrlenA(label), &text);
            // Kept in the context because OnKillFocus needs the rectangle again to remove it.
            context->focus = FocusAround({L, R}, 2, h, text, h - 2);
            if (GetFocus() == hwnd) DrawFocusRect(dc, &context->focus);
        }
    }

    SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldPen);
    // The brush must be out of the device context before it can be deleted.
    SelectObject(dc, oldBrush);
    DeleteObject(face);
    EndPaint(hwnd, &ps);
}

void OnSetFocus(HWND hwnd, TVTabDialog* context) {
    const int tabs = context->count - 1;
    if (context->current < 1 || context->current > tabs) return;
    RECT c;
    GetClientRect(hwnd, &c);
    HDC dc = GetDC(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, context->boldFont);
    LPCSTR label = context->pages[context->current].label ? context->pages[context->current].label : "";
    SIZE text{};
    GetTextExtentPoint32A(dc, label, lstrlenA(label), &text);
    context->focus = FocusAround(SpanOf(context->current - 1, tabs, c.right), 0, context->tabHeight, text,
                                 context->tabHeight);
    DrawFocusRect(dc, &context->focus);
    SelectObject(dc, oldFont);
    ReleaseDC(hwnd, dc);
}

void OnKillFocus(HWND hwnd, TVTabDialog* context) {
    HDC dc = GetDC(hwnd);
    // DrawFocusRect inverts, so drawing the stored rectangle once more erases it.
    DrawFocusRect(dc, &context->focus);
    ReleaseDC(hwnd, dc);
}

void OnClick(HWND hwnd, TVTabDialog* context) {
    POINT cursor;
    RECT w;
    GetCursorPos(&cursor);
    GetWindowRect(hwnd, &w);
    // Clicks below the tab row fall on the page area and select nothing.
    if (cursor.y - w.top > context->tabHeight) return;
    const int tabs = context->count - 1;
    const int x = cursor.x - w.left;
    for (int i = 0; i < tabs; ++i) {
        // The first tab whose right edge reaches x is the one hit: with three tabs over 100, x =
        // 33 is past 32 and gives the second.
        if (SpanOf(i, tabs, w.right - w.left).right < x) continue;
        int page = i + 1;
        if (context->pages[page].enabled && page != context->current) SwitchTo(hwnd, context, page);
        return;
    }
}

// The next enabled page from the current one in a direction, wrapping past
// either end; the current page itself when no other is enabled.
int StepPage(const TVTabDialog* context, int direction) {
    // With three pages and page 2 disabled, going right from 1 skips 2 and returns 3. As many
    // steps as there are pages bring the search back to its start, so it ends even when nothing is
    // enabled.
    const int last = context->count - 1;
    int page = context->current;
    for (int tried = 0; tried < last; ++tried) {
        page += direction;
        if (page < 1) page = last;
        if (page > last) page = 1;
        if (context->pages[page].enabled) return page;
    }
    return context->current;
}

void OnKeyUp(HWND hwnd, TVTabDialog* context, WPARAM key) {
    if (!IsWindowEnabled(hwnd) || GetFocus() != hwnd) return;
    int direction = 0;
    if (key == VK_LEFT || key == VK_UP) direction = -1;
    if (key == VK_RIGHT || key == VK_DOWN) direction = 1;
    if (!direction) return;
    int page = StepPage(context, direction);
    if (page != context->current) SwitchTo(hwnd, context, page);
    // A page's activation may have moved the focus; taking it back lets the next arrow key reach
    // the strip.
    SetFocus(hwnd);
}

}  // namespace

LRESULT CALLBACK TVTabWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TVTabDialog* context = ContextOf(hwnd);
    switch (msg) {
    case WM_TVTABSELECT:
        SetWindowLongPtrA(hwnd, 0, lParam);
        return 0;
    case WM_GETDLGCODE:
        // Without this answer the dialog manager would use the arrow keys to move between
        // controls.
        return DLGC_WANTARROWS;
    case WM_PAINT:
        // Until a context is attached, the default procedure handles the paint message and
        // validates the window.
        if (!context || context->count < 2) break;
        Paint(hwnd, context);
        return 1;
    case WM_SETFOCUS:
        if (context && context->count >= 2) OnSetFocus(hwnd, context);
        return 0;
    case WM_KILLFOCUS:
        if (context) OnKillFocus(hwnd, context);
        return 0;
    case WM_LBUTTONDOWN:
        // Comes before the click is handled, so a page activated by it can still move the focus to
        // one of its controls.
        SetFocus(hwnd);
        if (context && context->count >= 2) OnClick(hwnd, context);
        break;
    case WM_KEYUP:
        if (context && context->count >= 2) OnKeyUp(hwnd, context, wParam);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void WINAPI TV_InitTabClass(HINSTANCE module) {
    WNDCLASSA wc{};
    // The global class lets templates of other modules in the process name the strip. The redraw
    // styles repaint it whole on a size change, since the tab spans depend on the width.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = TVTabWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = tvtoolbox::kTabStripClass;
    RegisterClassA(&wc);
}

namespace tvtoolbox {

// Looks at direct children only and returns the first match in Z order, or null.
HWND ChildById(HWND parent, int id) {
    if (!IsWindow(parent)) return nullptr;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (ControlId(w) == id) return w;
    return nullptr;
}

// Windows refuses to unregister a class that still has windows, so the controls must be destroyed
// first.
void UnregisterControlClasses(HINSTANCE module) {
    for (LPCSTR name : {kLedClass, kBitmapButtonClass, kIconButtonClass, kToggleButtonClass, kTabStripClass,
                        kCommandPickerClass})
        UnregisterClassA(name, module);
}

}  // namespace tvtoolbox
