// The colour box of the colour-scheme dialog, and the profile section that
// keeps the dialog's sixteen custom colours.
#include "core32_internal.h"

#include <cstdio>

namespace {

// Extra data of a box: its colour, then the has-focus and selected words.
constexpr int kColour = 0;
// The colour is a LONG in bytes 0 to 3 and the two words follow, so the window class must reserve
// at least 8 extra bytes.
constexpr int kFocus = 4;
constexpr int kSelected = 6;

// For kSetColour, lParam is the colour and a nonzero wParam asks for a repaint; for kSetSelected,
// wParam is the new state.
constexpr UINT kSetColour = 1025;
constexpr UINT kSetSelected = 1026;

constexpr UINT IDS_TEMPLATE_SECTION = 20070;
constexpr UINT IDS_TEMPLATE_KEY = 20071;

// LineTo leaves out the end point, so callers pass a coordinate one past the last pixel they want
// drawn.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void Paint(HWND box, HDC dc) {
    RECT rc{};
    GetClientRect(box, &rc);
    if (GetWindowWord(box, kFocus)) DrawFocusRect(dc, &rc);
    // The three-pixel margin keeps the focus rectangle clear of the black frame.
    RECT frame{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
    if (frame.right <= frame.left || frame.bottom <= frame.top) return;
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const bool selected = GetWindowWord(box, kSelected) != 0;
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    // These are the outermost pixels inside the black frame, inclusive. In a 20 by 20 box the
    // frame runs from 3 to 17, so l and t are 4, r and b are 15.
    const int l = frame.left + 1, t = frame.top + 1, r = frame.right - 2, b = frame.bottom - 2;
    // White above and left with grey below and right looks raised; swapping the pens makes a
    // selected box look pressed in.
    HGDIOBJ old = SelectObject(dc, selected ? grey : white);
    Line(dc, l, t, r + 1, t);
    Line(dc, l, t, l, b + 1);
    SelectObject(dc, selected ? white : grey);
    for (int i = 0; i < 2; ++i) {
        Line(dc, l, b - i, r + 1, b - i);
        Line(dc, r - i, t, r - i, b + 1);
    }
    // The pens can be deleted only once neither is selected in the device context.
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(grey);
    // This leaves out the one-pixel upper-left edge and the two-pixel lower-right edge; in the 20
    // by 20 box it covers pixels 5 to 13.
    RECT inside{l + 1, t + 1, r - 1, b - 1};
    if (inside.right > inside.left && inside.bottom > inside.top) {
        HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongA(box, kColour)));
        FillRect(dc, &inside, fill);
        DeleteObject(fill);
    }
}

// The box marks itself selected before telling its parent, and SendMessageA returns only after the
// parent has handled the command. No other box is deselected here; that takes a kSetSelected
// message with wParam 0.
void Press(HWND box) {
    SetWindowWord(box, kSelected, 1);
    InvalidateRect(box, nullptr, FALSE);
    SendMessageA(GetParent(box), WM_COMMAND, static_cast<WPARAM>(CORE_ControlId(box)), reinterpret_cast<LPARAM>(box));
}

}  // namespace

LRESULT CALLBACK CboxWndProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kSetColour:
        SetWindowLongA(box, kColour, static_cast<LONG>(lParam));
        if (wParam) InvalidateRect(box, nullptr, FALSE);
        return 1;
    case kSetSelected:
        SetWindowWord(box, kSelected, static_cast<WORD>(wParam));
        InvalidateRect(box, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(box, &ps);
        Paint(box, dc);
        EndPaint(box, &ps);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        SetWindowWord(box, kFocus, msg == WM_SETFOCUS);
        // The background is erased because Paint draws nothing in the outer margin when focus is
        // gone, so the old focus rectangle would stay visible.
        InvalidateRect(box, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        Press(box);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            Press(box);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(box, msg, wParam, lParam);
}

// A null array just asks for the number of colours. Otherwise the array must hold 16 entries,
// which are filled when read is set and stored when it is not.
int TVGetPrivateProfileTemplate(LPCSTR profile, COLORREF* colours, BOOL read) {
    if (!colours) return 16;
    const std::string section = CORE_String(IDS_TEMPLATE_SECTION);
    const std::string prefix = CORE_String(IDS_TEMPLATE_KEY);
    for (int i = 0; i < 16; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "%s%d", prefix.c_str(), i);
        if (read) {
            char text[40] = "";
            // A missing key yields the text "0X0", so its entry is parsed like a stored one.
            GetPrivateProfileStringA(section.c_str(), key, "0X0", text, sizeof text, profile);
            colours[i] = static_cast<COLORREF>(TVatolH(text, nullptr));
        } else {
            char text[40];
            // RGB(255, 128, 0) is written as 0X000080FF, red being the low byte. Zero becomes
            // 00000000, since the # flag adds no prefix to a zero value.
            std::snprintf(text, sizeof text, "%#.8lX", static_cast<unsigned long>(colours[i]));
            WritePrivateProfileStringA(section.c_str(), key, text, profile);
        }
    }
    return 16;
}
