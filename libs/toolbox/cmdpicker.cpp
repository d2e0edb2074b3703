// The menu-command picker: a bare window with a copy of a program's menu
// over its caption and menu bar; the item the user chooses is returned as
// its command id, without the program running it.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

namespace {

constexpr int kTextSize = 80;

// What one picking hands to the picker's window: kept by the caller, so it
// outlives the window.
struct Choice {
    bool done = false;
    WPARAM command = 0;
};

Choice* ChoiceOf(HWND hwnd) { return reinterpret_cast<Choice*>(GetWindowLongPtrA(hwnd, 0)); }

void CopyMenu(HMENU target, HMENU source, int depth) {
    const int count = GetMenuItemCount(source);
    for (int i = 0; i < count; ++i) {
        char text[kTextSize] = "";
        GetMenuStringA(source, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        HMENU sub = GetSubMenu(source, i);
        if (sub && depth < 64) {
            HMENU popup = CreatePopupMenu();
            CopyMenu(popup, sub, depth + 1);
            AppendMenuA(target, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
        } else if (text[0]) {
            AppendMenuA(target, MF_STRING, GetMenuItemID(source, i), text);
        } else {
            AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
        }
    }
}

HWND MenuOwner(HWND window) {
    for (HWND w = window; w; w = GetParent(w))
        if (GetMenu(w)) return w;
    return nullptr;
}

}  // namespace

LRESULT CALLBACK TVCommandWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (Choice* choice = ChoiceOf(hwnd)) {
            choice->command = wParam;
            choice->done = true;
        }
        return 0;
    case WM_CLOSE:
        if (Choice* choice = ChoiceOf(hwnd)) choice->done = true;
        break;
    case WM_GETMINMAXINFO:
        if (IsWindowVisible(hwnd)) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            RECT r;
            GetWindowRect(hwnd, &r);
            POINT size{r.right - r.left, r.bottom - r.top};
            info->ptMaxSize = size;
            info->ptMinTrackSize = size;
            info->ptMaxTrackSize = size;
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void WINAPI TVCmd_RegisterClass(HINSTANCE module) {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = TVCommandWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = tvtoolbox::kCommandPickerClass;
    RegisterClassA(&wc);
}

// The picker's loop ends on a choice or a close. A quit message meant for
// the program ends it as a close and is posted again for the program's own
// loop.
int WINAPI TV_GetCommandID(HWND window) {
    if (!IsWindow(window)) return -1;
    HWND owner = MenuOwner(window);
    if (!owner) return -1;
    HMENU copy = CreateMenu();
    CopyMenu(copy, GetMenu(owner), 0);
    char title[kTextSize] = "";
    LoadStringA(tvtoolbox::Module(), IDS_PICKER_TITLE, title, sizeof title);

    RECT r;
    GetWindowRect(owner, &r);
    DWORD style = static_cast<DWORD>(GetWindowLongA(owner, GWL_STYLE)) &
                  ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    int height = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYFRAME) +
                 GetSystemMetrics(SM_CYMENU);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    HWND picker = CreateWindowExA(0, tvtoolbox::kCommandPickerClass, title, style & ~WS_VISIBLE, r.left, r.top,
                                  r.right - r.left, height, owner, copy, instance, nullptr);
    if (!picker) {
        DestroyMenu(copy);
        return 0;
    }
    Choice choice;
    SetWindowLongPtrA(picker, 0, reinterpret_cast<LONG_PTR>(&choice));
    ShowWindow(picker, SW_SHOWNORMAL);
    const bool disabledHere = IsWindowEnabled(owner) != FALSE;
    if (disabledHere) EnableWindow(owner, FALSE);

    while (!choice.done) {
        MSG msg;
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageA(&msg);
    }

    if (IsWindow(picker)) {
        SetWindowLongPtrA(picker, 0, 0);
        DestroyWindow(picker);
    }
    if (disabledHere) EnableWindow(owner, TRUE);
    SetFocus(window);
    return static_cast<int>(choice.command);
}
