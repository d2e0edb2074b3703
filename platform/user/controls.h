// What the dialog manager, the standard controls and the menus share inside
// the user floor.
#pragma once

#include <platform/internal/user_internal.h>
#include <platform/user.h>

#include <string>
#include <string_view>
#include <vector>

#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

namespace platform::user::controls {

using platform::user::IsWindowOfClass;

// WM_COMMAND from a control to its parent: (id, code), the control's handle.
void Notify(HWND control, WORD code);

// Text of a template or resource (UTF-16) in code page 1252; characters
// that have no 1252 form become '?'.
char FromUtf16(WORD unit);

// The character a mnemonic ("&x") in `text` names, lower-cased; 0 when none.
// "&&" stands for a literal ampersand.
char Mnemonic(std::string_view text);

// Window text through messages, so that subclassed controls answer.
std::string TextOf(HWND hwnd);

// Lower-casing in code page 1252 for case-insensitive comparisons.
char Lower(char c);
int CompareNoCase(std::string_view a, std::string_view b);

// Moves the focus the way the dialog manager does (selecting the text of
// an edit control, moving the default push button).
void DialogSetFocus(HWND dialog, HWND control);

// A control's painting: BeginPaint, the WM_CTLCOLOR* question to the
// parent (its answer filling the background when `erase`), then `draw`.
template <typename Draw>
void PaintControl(HWND hwnd, UINT ctlColorMsg, bool erase, Draw draw);

// Asks the parent for the colours of a control (WM_CTLCOLOR*); falls back
// to DefWindowProc's answer.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT ctlColorMsg);
// Fills a rectangle through the painting bridge when one is registered.
void Fill(HDC hdc, const RECT& r, HBRUSH brush);

// Sends WM_DRAWITEM to a control's parent.
void DrawItem(HWND control, UINT ctlType, UINT itemId, UINT action, UINT state, HDC hdc, const RECT& rect,
              ULONG_PTR data);

// Drawing with the GDI floor (control_paint.cpp). The font is the one the
// control was given (WM_SETFONT), else the system font; `color` a COLOR_*,
// or kDcTextColor for the colour the parent's WM_CTLCOLOR* answer left in
// the DC (labels, check boxes and edits take it; push buttons do not).
constexpr int kDcTextColor = -1;
HFONT ControlFont(HWND hwnd);
void DrawLabel(HDC hdc, HWND hwnd, const std::string& text, RECT r, UINT format, bool enabled, int color);
void DrawPushFace(HDC hdc, RECT r, bool pushed, bool isDefault, bool focus);
void DrawCheckMark(HDC hdc, RECT box, UINT check, bool radio, bool enabled);
void DrawListItem(HDC hdc, HWND hwnd, const std::string& text, RECT r, bool selected, bool focus, bool tabs,
                  const std::vector<int>& tabStops);

// A scroll bar's parts along its length: the arrow buttons at its ends and
// the thumb in the track between them (scrollpaint.cpp). The control and
// the scroll bars of windows measure, hit-test and draw through these.
struct ScrollBarLayout {
    int length = 0, arrow = 0, thumbAt = 0, thumb = 0;
    bool hasThumb = false;  // something to scroll and room for a thumb
};
ScrollBarLayout MeasureScrollBar(bool vertical, int length, int min, int max, UINT page, int pos);
// A raised button with a triangle pointing to `toward` (0 up, 1 down, 2 left,
// 3 right), grey when disabled: scroll bar arrows and the combo box button.
void DrawArrowButton(HDC dc, RECT r, int toward, bool enabled);
// A whole bar over `r`: the track filled with `track` (none: left as it
// is), both arrows, and the thumb when enabled and there is one.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollBarLayout& g, bool enabled, UINT disabledArrows,
                   HBRUSH track);

// Registrars of the system classes.
void RegisterDialogClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterScrollBarClass();

template <typename Draw>
void PaintControl(HWND hwnd, UINT ctlColorMsg, bool erase, Draw draw) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH brush = ctlColorMsg ? ControlBrush(hwnd, hdc, ctlColorMsg) : nullptr;
    RECT client;
    GetClientRect(hwnd, &client);
    if (erase && brush) Fill(hdc, client, brush);
    draw(hdc, client, brush);
    EndPaint(hwnd, &ps);
}

}  // namespace platform::user::controls
