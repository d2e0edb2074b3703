// Drawing shared by the standard controls: fonts, labels, check marks,
// button faces, list items and the menu bar.
#include "controls.h"

#include <platform/gdi.h>

namespace platform::user::controls {

namespace {

// Draws the parts of the standard controls with GDI: text in the control's own font, button faces,
// check and radio marks, and list rows. The functions keep no state between calls; a font, pen or
// brush they select into the DC is put back, while text colour and background mode stay changed.
// Rectangles are filled through SysBrush, which encodes a COLOR_* index plus one as a brush
// handle, so no brush has to be created or deleted.
HBRUSH SysBrush(int color) { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color + 1)); }

}  // namespace

HFONT ControlFont(HWND hwnd) {
    auto f = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void DrawLabel(HDC hdc, HWND hwnd, const std::string& text, RECT r, UINT format, bool enabled, int color) {
    if (!hdc || text.empty()) return;
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled) {
        // Disabled text: embossed, white below and grey on top.
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        // One pixel right and down: a label at (10, 5) is drawn first at (11, 6), and the grey
        // pass then covers all but its lower right edge.
        RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    } else if (color != kDcTextColor) {
        SetTextColor(hdc, GetSysColor(color));
    }
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
    // A font still selected in a DC cannot be deleted, so the control's font must not stay behind.
    SelectObject(hdc, old);
}

void DrawPushFace(HDC hdc, RECT r, bool pushed, bool isDefault, bool focus) {
    if (!hdc) return;
    FillRect(hdc, &r, SysBrush(COLOR_BTNFACE));
    if (isDefault) {
        FrameRect(hdc, &r, SysBrush(COLOR_WINDOWFRAME));
        // Edge and focus rectangle move inside the default frame: {0,0,75,23} becomes {1,1,74,22},
        // and the focus then lands on {5,5,70,18}.
        InflateRect(&r, -1, -1);
    }
    if (pushed) {
        FrameRect(hdc, &r, SysBrush(COLOR_BTNSHADOW));
    } else {
        RECT e = r;
        DrawEdge(hdc, &e, EDGE_RAISED, BF_RECT);
    }
    if (focus) {
        RECT f = r;
        InflateRect(&f, -4, -4);
        // DrawFocusRect inverts pixels, so it has to follow the fill; repeated over an old face it
        // would erase itself.
        DrawFocusRect(hdc, &f);
    }
}

void DrawCheckMark(HDC hdc, RECT box, UINT check, bool radio, bool enabled) {
    if (!hdc) return;
    if (radio) {
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(enabled ? WHITE_BRUSH : LTGRAY_BRUSH));
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        Ellipse(hdc, box.left, box.top, box.right, box.bottom);
        if (check) {
            SelectObject(hdc, GetStockObject(BLACK_BRUSH));
            Ellipse(hdc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
        }
        SelectObject(hdc, oldPen);
        // oldBrush was saved before the first selection, so it is still right after the black
        // brush replaced the white or grey one.
        SelectObject(hdc, oldBrush);
        return;
    }
    FillRect(hdc, &box, SysBrush(check == BST_INDETERMINATE || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
    RECT e = box;
    DrawEdge(hdc, &e, EDGE_SUNKEN, BF_RECT);
    if (!check) return;
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(check == BST_INDETERMINATE ? WHITE_PEN : BLACK_PEN));
    // A tick: down to the lower third, then up to the right.
    for (int d = 0; d < 3; ++d) {
        // Three strokes, one pixel apart, thicken the tick. In a box {0,0,13,13} the first runs
        // (3,5), (5,7), (10,3).
        MoveToEx(hdc, box.left + 3, box.top + 5 + d, nullptr);
        LineTo(hdc, box.left + 5, box.top + 7 + d);
        LineTo(hdc, box.right - 3, box.top + 3 + d);
    }
    SelectObject(hdc, oldPen);
}

void DrawListItem(HDC hdc, HWND hwnd, const std::string& text, RECT r, bool selected, bool focus, bool tabs,
                  const std::vector<int>& tabStops) {
    if (!hdc) return;
    // An unselected row is not filled, so its background must already be painted.
    if (selected) FillRect(hdc, &r, SysBrush(COLOR_HIGHLIGHT));
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (tabs) {
        // Tab stops are in dialog units: a quarter of the 6-pixel average character.
        std::vector<int> px;
        // Integer division drops the fraction: 32 units give 48 pixels, 5 give 7.
        for (int t : tabStops) px.push_back(t * 6 / 4);
        TabbedTextOutA(hdc, r.left + 2, r.top, text.c_str(), static_cast<int>(text.size()), static_cast<int>(px.size()),
                       px.empty() ? nullptr : px.data(), r.left + 2);
    } else {
        TextOutA(hdc, r.left + 2, r.top, text.c_str(), static_cast<int>(text.size()));
    }
    SelectObject(hdc, old);
    if (focus) DrawFocusRect(hdc, &r);
}

}  // namespace platform::user::controls
