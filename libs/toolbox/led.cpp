// The LED indicator control "TVLEDControl32": a round lamp whose colour
// comes from a state table the owner defines, with a label beside, above or
// below it.
#include "toolbox_internal.h"

#include <cstdio>
#include <cstring>

namespace {

// Window extra data: the label position and the state table in use, each
// in a pointer-sized slot.
constexpr int kPositionSlot = 0;
// The second slot starts right after the first, so the class must reserve two pointer-sized slots,
// as RegisterLedClass does in cbWndExtra.
constexpr int kTableSlot = sizeof(LONG_PTR);

// Shared by every LED until its owner gives it a table of its own: two
// states (off, red), so LEDs on it share the current index.
SHORT g_defaultStates[] = {2, 0, 0, 2};

struct LampColours {
    COLORREF fill;
    COLORREF outline;
};

struct CodeColours {
    SHORT code;
    LampColours colours;
};

// Outlines are the fill at half strength, 255 becoming 127. Codes 3 and 4 give the same yellow.
// Code 0 is not listed and so falls through to kOff, as does any unknown code.
constexpr CodeColours kCodeColours[] = {
    {1, {RGB(0, 255, 0), RGB(0, 127, 0)}},     {2, {RGB(255, 0, 0), RGB(127, 0, 0)}},
    {3, {RGB(255, 255, 0), RGB(127, 127, 0)}}, {4, {RGB(255, 255, 0), RGB(127, 127, 0)}},
    {5, {RGB(0, 255, 255), RGB(0, 127, 127)}}, {6, {RGB(255, 0, 255), RGB(127, 0, 127)}},
};
constexpr LampColours kOff = {RGB(192, 192, 192), RGB(0, 0, 0)};

LampColours ColoursOf(SHORT code) {
    for (const CodeColours& c : kCodeColours)
        if (c.code == code) return c.colours;
    return kOff;
}

SHORT* TableOf(HWND hwnd) { return reinterpret_cast<SHORT*>(GetWindowLongPtrA(hwnd, kTableSlot)); }

// Splits the creation text at its first slash. "2/Ready" gives position 2 and label "Ready";
// "12/Ready" keeps position 0 but still loses its prefix; text without a slash is all label.
void OnCreate(HWND hwnd, const CREATESTRUCTA* cs, char* label, size_t labelSize) {
    const char* text = cs && cs->lpszName ? cs->lpszName : "";
    LONG position = 0;
    const char* slash = std::strchr(text, '/');
    if (slash) {
        if (slash - text == 1 && text[0] >= '0' && text[0] <= '3') position = text[0] - '0';
        text = slash + 1;
    }
    std::snprintf(label, labelSize, "%s", text);
    SetWindowLongPtrA(hwnd, kPositionSlot, position);
    SetWindowLongPtrA(hwnd, kTableSlot, reinterpret_cast<LONG_PTR>(g_defaultStates));
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;

    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    HGDIOBJ oldBrush = SelectObject(dc, grey);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The class has no background brush, so default erasing leaves fErase set and the grey fill
    // has to happen here.
    if (ps.fErase) FillRect(dc, &rc, grey);

    // d is the lamp's diameter, x0 and y0 its top left corner, tx and ty the label's origin. In a
    // 100 by 20 client area, position 0 gives d = 18, x0 = 1, y0 = 1 and tx = 21; position 1 moves
    // the lamp to x0 = 81 and the label to tx = 1. Positions 2 and 3 size the lamp by the width
    // instead.
    int d = 0, x0 = 0, y0 = 0, tx = 0, ty = 0;
    switch (GetWindowLongPtrA(hwnd, kPositionSlot)) {
    case 1:
        d = b - t - 2;
        x0 = r - 1 - d;
        y0 = (t + b - d) / 2;
        tx = 1;
        ty = 0;
        break;
    case 2:
        d = r - l - 2;
        x0 = (l + r - d) / 2;
        y0 = 1;
        tx = 1;
        ty = t + d + 1;
        break;
    case 3:
        d = r - l - 2;
        x0 = (l + r - d) / 2;
        y0 = b - 1 - d;
        tx = 1;
        ty = t + 1;
        break;
    default:
        d = b - t - 2;
        x0 = l + 1;
        y0 = (t + b - d) / 2;
        tx = x0 + d + 2;
        ty = 0;
        break;
    }

    char label[260];
    int length = GetWindowTextA(hwnd, label, sizeof label);
    // The label uses the parent's font, so it matches the dialog around it. A null answer keeps
    // the font already in the device context.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, tx, ty, label, length);
    SetBkMode(dc, oldMode);

    const SHORT* table = TableOf(hwnd);
    // Entry 0 of a table is the number of states, entry 1 the current index, and the colour codes
    // start at entry 2. With the default {2, 0, 0, 2}, index 0 reads entry 2 (off) and index 1
    // reads entry 3 (red).
    LampColours colours = table ? ColoursOf(table[2 + table[1]]) : kOff;
    HBRUSH fill = CreateSolidBrush(colours.fill);
    HPEN outline = CreatePen(PS_SOLID, 1, colours.outline);
    HPEN shade = CreatePen(PS_SOLID, 2, colours.outline);
    HPEN glint = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));

    SelectObject(dc, fill);
    SelectObject(dc, outline);
    Ellipse(dc, x0, y0, x0 + d - 1, y0 + d - 1);

    // Arc draws from its start point to its end point in the current direction, so the direction
    // decides which side of the circle gets the shade and the glint.
    int oldDirection = SetArcDirection(dc, AD_COUNTERCLOCKWISE);
    SelectObject(dc, shade);
    Arc(dc, x0 + 1, y0 + 1, x0 + d - 2, y0 + d - 2, x0 + (134 * d + 134) / 1000 + 1, y0 + d / 2 + (d - 2) / 4,
        x0 + d / 2, y0 + 1);
    // A quarter of the diameter insets the glint: d = 18 gives q = 4, a box from x0 + 4 to x0 +
    // 12.
    const int q = d / 4;
    SelectObject(dc, glint);
    Arc(dc, x0 + q, y0 + q, x0 + 3 * q, y0 + 3 * q, x0 + q + q / 2, (1000 * (y0 + q) + 134 * d / 4) / 1000,
        (1000 * (x0 + q) + 134 * d / 4) / 1000, y0 + q + q / 2);
    SetArcDirection(dc, oldDirection);

    // The original objects go back first, because a pen or brush must not be deleted while it is
    // selected.
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(glint);
    DeleteObject(shade);
    DeleteObject(outline);
    DeleteObject(fill);
    DeleteObject(grey);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK LedWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        char label[260];
        OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam), label, sizeof label);
        LRESULT result = DefWindowProcA(hwnd, msg, wParam, lParam);
        // The window was created with the position prefix in its text. Replacing it with the bare
        // label matters because Paint reads the window text back.
        SetWindowTextA(hwnd, label);
        return result;
    }
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

namespace tvtoolbox {

void RegisterLedClass(HINSTANCE module) {
    WNDCLASSA wc{};
    // A global class lets TV_CreateLED create the window with the parent's instance rather than
    // this library's.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = LedWndProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kLedClass;
    RegisterClassA(&wc);
}

}  // namespace tvtoolbox

// Height comes before width and y before x. The position travels in the window text as a prefix,
// which OnCreate takes off again; 4 to 6 are accepted but end up as position 0. Two prefix
// characters, 257 of label and the terminator make 260, within the buffer.
HWND WINAPI TV_CreateLED(HWND parent, int height, int width, int y, int x, LPCSTR label, int position) {
    if (!IsWindow(parent)) return nullptr;
    char text[264];
    if (position >= 0 && position <= 6)
        std::snprintf(text, sizeof text, "%d/%.257s", position, label ? label : "");
    else
        std::snprintf(text, sizeof text, "%.257s", label ? label : "");
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    return CreateWindowExA(0, tvtoolbox::kLedClass, text, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | 0x40, x, y,
                           width, height, parent, nullptr, instance, nullptr);
}

// The table is kept by pointer, not copied, so it must be writable and outlive the LED. A null
// table draws the lamp as off.
int WINAPI TV_DefineLEDStates(HWND led, SHORT* table) {
    if (!IsWindow(led)) return 0;
    SetWindowLongPtrA(led, kTableSlot, reinterpret_cast<LONG_PTR>(table));
    InvalidateRect(led, nullptr, TRUE);
    return 1;
}

// Returns the previous index, or -1 for a bad window, -2 for no table and -3 for an index outside
// the table's count. The index is stored in the table itself, so LEDs sharing a table share the
// state, though only this one is redrawn at once.
int WINAPI TV_SetLEDState(HWND led, int index) {
    if (!IsWindow(led)) return -1;
    SHORT* table = TableOf(led);
    if (!table) return -2;
    if (index < 0 || index >= table[0]) return -3;
    int previous = table[1];
    table[1] = static_cast<SHORT>(index);
    InvalidateRect(led, nullptr, TRUE);
    return previous;
}
