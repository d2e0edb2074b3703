// What the common controls share: class registration, per-window state and
// WM_NOTIFY to the parent.
#pragma once

#include <platform/commctrl.h>
#include <platform/internal/user_internal.h>
#include <platform/kernel.h>
#include <platform/strings.h>

#include <string>

namespace platform::comctl {

// Registers a control class once per process (system classes, every
// module sees them). The window keeps a pointer to its state in its first
// extra bytes.
void RegisterControlClass(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_GLOBALCLASS);
void RegisterAllClasses();

template <typename State>
State* StateOf(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrA(hwnd, 0));
}
template <typename State>
State* AttachState(HWND hwnd) {
    auto* s = new State;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    return s;
}
template <typename State>
void DetachState(HWND hwnd) {
    delete StateOf<State>(hwnd);
    SetWindowLongPtrA(hwnd, 0, 0);
}

// Sends WM_NOTIFY with `hdr` (its hwndFrom, idFrom and code filled here) to
// `target` (the control's parent when null).
LRESULT SendNotify(HWND control, UINT code, NMHDR* hdr, HWND target = nullptr);
LRESULT SendSimpleNotify(HWND control, UINT code, HWND target = nullptr);

// The font a control draws with: the one given by WM_SETFONT, else the
// default GUI font.
HFONT ControlFont(HFONT given);
SIZE TextExtent(HFONT font, const std::string& text);

// The signed client point of a mouse message.
inline POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
// The brush of a system colour (the class-brush form GDI accepts).
inline HBRUSH SysBrush(int index) { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(index + 1)); }

}  // namespace platform::comctl
