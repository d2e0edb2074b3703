// The hourglass state of a window: the wait cursor is shown and the window
// disabled, and the window that had the focus gets it back at the end.
#include "core32_internal.h"

namespace {

constexpr char kCursorProperty[] = "TVHourglass";
constexpr char kFocusProperty[] = "TVHourFocus";

}  // namespace

HCURSOR TVEnableHourglass(HWND window) {
    if (!IsWindow(window)) return nullptr;
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    SetPropA(window, kCursorProperty, wait);
    SetPropA(window, kFocusProperty, GetFocus());
    EnableWindow(window, FALSE);
    return SetCursor(wait);
}

BOOL TVShowHourglass(HWND window) {
    if (!IsWindow(window)) return FALSE;
    HCURSOR wait = static_cast<HCURSOR>(GetPropA(window, kCursorProperty));
    if (!wait) return FALSE;
    SetCursor(wait);
    return TRUE;
}

HWND TVDisableHourglass(HWND window, HCURSOR cursor) {
    if (!IsWindow(window)) return nullptr;
    HWND focus = static_cast<HWND>(GetPropA(window, kFocusProperty));
    RemovePropA(window, kCursorProperty);
    RemovePropA(window, kFocusProperty);
    EnableWindow(window, TRUE);
    SetCursor(cursor);
    // The remembered window may have gone meanwhile.
    if (!focus || !IsWindow(focus)) focus = window;
    SetFocus(focus);
    return focus;
}
