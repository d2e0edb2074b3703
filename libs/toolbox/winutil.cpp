// Setters of the system clock, the two subclassing helpers and lookups of
// top-level windows.
#include "toolbox_internal.h"

namespace {

// Sets the clock from separate date parts, hooks a list box and a button so that their parents
// hear of clicks and focus changes, and finds top-level windows by instance or class. Both clock
// setters build their SYSTEMTIME through the same helper. The hooks pass messages on to the window
// procedure of the system class, kept in globals shared by all windows hooked the same way.
SYSTEMTIME TimeOf(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute, WORD second,
                  WORD millisecond) {
    SYSTEMTIME st{};
    // Year counts from 1900 and month from 0, as in the C library's struct tm: 124 and 0 become
    // January 2024.
    st.wYear = static_cast<WORD>(year + 1900);
    st.wMonth = static_cast<WORD>(month + 1);
    st.wDayOfWeek = dayOfWeek;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    st.wMilliseconds = millisecond;
    return st;
}

HWND g_listBox = nullptr;
WNDPROC g_listBoxProc = nullptr;
WNDPROC g_buttonProc = nullptr;

// Asks for the procedure registered for the class, not the one a particular window has at the
// moment.
WNDPROC ClassProc(LPCSTR name) {
    WNDCLASSA wc{};
    return GetClassInfoA(nullptr, name, &wc) ? wc.lpfnWndProc : nullptr;
}

// Posts the click to the parent of the list box subclassed last, then lets the class procedure
// handle it as usual.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN && g_listBox) PostMessageA(GetParent(g_listBox), msg, wParam, lParam);
    if (!g_listBoxProc) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return CallWindowProcA(g_listBoxProc, hwnd, msg, wParam, lParam);
}

// Gaining and losing focus both reach the parent as WM_SETFOCUS, with the other window in wParam;
// the parent has finished before the button itself reacts.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg == WM_SETFOCUS || msg == WM_KILLFOCUS) && wParam)
        SendMessageA(GetParent(hwnd), WM_SETFOCUS, wParam, lParam);
    if (!g_buttonProc) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return CallWindowProcA(g_buttonProc, hwnd, msg, wParam, lParam);
}

}  // namespace

// The floor refuses to set the clock unless the process may; the result
// says whether it was set.
BOOL WINAPI TVSetSystemTime(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute, WORD second,
                            WORD millisecond) {
    SYSTEMTIME st = TimeOf(year, month, dayOfWeek, day, hour, minute, second, millisecond);
    return SetSystemTime(&st);
}

BOOL WINAPI TVSetLocalTime(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute, WORD second,
                           WORD millisecond) {
    SYSTEMTIME st = TimeOf(year, month, dayOfWeek, day, hour, minute, second, millisecond);
    return SetLocalTime(&st);
}

int WINAPI SubclassListBox(HWND listBox) {
    g_listBox = listBox;
    // The globals are filled before the procedure is swapped, since ListBoxProc reads them from
    // its first message on.
    g_listBoxProc = ClassProc("LISTBOX");
    SetWindowLongPtrA(listBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListBoxProc));
    return 1;
}

int WINAPI SubclassButton(HWND button) {
    g_buttonProc = ClassProc("BUTTON");
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc));
    return 1;
}

// Walks the desktop's children in Z order, so with several matches the topmost wins; hidden
// windows count too.
HWND WINAPI TVGetInstanceWindow(HINSTANCE instance) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)) == instance) return w;
    return nullptr;
}

HWND WINAPI TVGetClassWindow(LPCSTR className) {
    if (!className) return nullptr;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[80] = {};
        GetClassNameA(w, name, sizeof name);
        // Case does not matter in this comparison.
        if (lstrcmpiA(name, className) == 0) return w;
    }
    return nullptr;
}
