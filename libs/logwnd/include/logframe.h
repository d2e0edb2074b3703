// What the "Log" windows of the suite share (dialog 1900 of the module that
// shows one): the Telnet program's Log window and the APPC link's trace
// window. Both are the same frame around different ways of adding text: the
// edit in the system fixed font, the window sized to six lines and dragged
// no smaller than two, the controls stretched with it, the buttons enabled
// only while their enable flag allows, and the edit that takes no typing but
// Enter and tells its window after each left-button release, so that Copy
// follows the selection.
#pragma once

#include <platform/win32.h>

namespace logwnd {

// Controls of dialog 1900.
constexpr UINT kStop = 1906;
constexpr UINT kSave = 1907;
constexpr UINT kPrint = 1908;
constexpr UINT kCopy = 1909;
constexpr UINT kClear = 1910;
constexpr UINT kClose = 1911;
constexpr UINT kPlay = 1912;
constexpr UINT kText = 1913;
constexpr UINT kLabel = 1914;
constexpr UINT kFrame = 1915;
constexpr UINT kIcon = 1901;

// Posted by the edit to its window after a left-button release.
constexpr UINT kCopyCheck = WM_USER + 1;

struct Frame {
    int lineHeight = 1;  // of the system fixed font, with its external leading
    int charWidth = 1;
    int editWidth = 0;   // the edit's client size, kept current on resize
    int editHeight = 0;
    int minHeight = 0;   // the smallest height the window can be dragged to
    HICON icon = nullptr;
    // One per button 1906-1912: a button is enabled only while its flag is 1.
    BYTE enabled[7] = {1, 1, 1, 1, 1, 1, 1};
};

// WM_INITDIALOG: icon 1901 of `instance` becomes the window's; the edit
// gets the system fixed font, measured into `frame`; the window keeps its
// width and position and is made d + edit top + 6 lines + 2 sizing frames
// high (d: the window's height less its client height less `chromeTrim`),
// its smallest height the same with 2 lines; Clear, Save, Print and Copy are
// greyed; the edit is subclassed.
void Open(HWND window, Frame& frame, HINSTANCE instance, int chromeTrim);
// WM_DESTROY: the edit gets its own procedure back.
void Close(HWND window);

// Enables a button only while its flag is 1; greying is always done.
void Enable(HWND window, const Frame& frame, UINT id, bool on);
// Clear, Save, Print and Copy greyed, as when the text is empty.
void GreyTextButtons(HWND window, const Frame& frame);
// After text was added: Clear (and Print with it) when Clear is greyed,
// and Save when it is greyed.
void TextAdded(HWND window, const Frame& frame);
// Copy enabled only while the edit has the focus and a non-empty selection.
void UpdateCopy(HWND window, const Frame& frame);

// The messages both windows answer alike: WM_SIZE (restored or maximised:
// 1914 and 1915 take the client width, 1913 the width and height),
// WM_GETMINMAXINFO, kCopyCheck and WM_QUERYDRAGICON. True when `message` was
// one of them; `answer` is the dialog procedure's answer.
bool Common(HWND window, Frame& frame, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& answer);

}  // namespace logwnd
