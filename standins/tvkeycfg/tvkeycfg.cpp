// The keyboard-mapping window lists the map in force; the national dialog
// chooses a country; the macro builder edits a macro's name and text.
#include <tvkeycfg.h>

#include <platform/win32.h>

#include <string>

namespace {

constexpr int kList = 100;
constexpr int kName = 101;
constexpr int kText = 102;
constexpr const char* kWindowClass = "TVKeyMapWindow";

// Set at process attach; the window class and the dialog templates are looked up under this
// module, not the program's.
HINSTANCE gModule;

BOOL WINAPI KeycfgMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gModule = instance;
    // Windows does not drop a DLL's window classes when it unloads; one left behind would still
    // point at a procedure that is gone.
    if (reason == DLL_PROCESS_DETACH) UnregisterClassA(kWindowClass, instance);
    return TRUE;
}

// State owned by one mapping window: allocated in WM_CREATE, kept in GWLP_USERDATA, deleted in
// WM_NCDESTROY. The config is a copy, so the caller's block need only last through KC_Config; the
// map it points at is not copied.
struct MapWindow {
    KCCONFIG config;
    HWND list;
};

void FillList(HWND list, KMMAP* map) {
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    char key[64], text[300];
    for (int i = 0; KM_GetMapRow(map, i, key, sizeof key, text, sizeof text); ++i) {
        const std::string line = std::string(key) + "\t" + text;
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

LRESULT CALLBACK MapWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Null for messages that come before WM_CREATE, such as WM_NCCREATE, so the branches that read
    // it test it first.
    auto* state = reinterpret_cast<MapWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (m) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        state = new MapWindow{*static_cast<KCCONFIG*>(cs->lpCreateParams), nullptr};
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        // cx and cy are the window's outer size; a later WM_SIZE fits the list to the client area.
        state->list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_USETABSTOPS, 0, 0,
                                      cs->cx, cs->cy, w, reinterpret_cast<HMENU>(kList), gModule, nullptr);
        FillList(state->list, state->config.map);
        return 0;
    }
    case WM_SIZE:
        if (state && state->list) MoveWindow(state->list, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    // Only this path reports the closing; a window destroyed directly, or along with its owner,
    // goes without the WM_COMMAND.
    case WM_CLOSE:
        // The program saves the map and frees this library when told.
        if (state)
            SendMessageA(state->config.mainWindow, WM_COMMAND,
                         MAKEWPARAM(state->config.closeCommand, state->config.closeCode), reinterpret_cast<LPARAM>(w));
        DestroyWindow(w);
        return 0;
    case WM_NCDESTROY:
        delete state;
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

INT_PTR CALLBACK CountryProc(HWND dialog, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        auto* map = reinterpret_cast<KMMAP*>(lp);
        HWND list = GetDlgItem(dialog, kList);
        INLCOUNTRY c{};
        for (int i = 0; INL_GetCtyByIndex(i, &c); ++i) {
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
            // If several countries share a code, the last of them ends up selected; with no match
            // nothing is selected here.
            if (c.code == map->country) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto* map = reinterpret_cast<KMMAP*>(GetWindowLongPtrA(dialog, DWLP_USER));
            const LRESULT index = SendMessageA(GetDlgItem(dialog, kList), LB_GETCURSEL, 0, 0);
            INLCOUNTRY c{};
            // With no selection LB_GETCURSEL gives LB_ERR (-1); OK is then ignored and the dialog
            // stays open.
            if (index < 0 || !INL_GetCtyByIndex(static_cast<int>(index), &c)) return TRUE;
            INL_SetCurCty(map, c.id);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

struct MacroEdit {
    KMMAP* map;
};

// A buffer's text, up to its size or its terminator.
std::string Text(const char* buffer, WORD size) {
    if (!buffer) return {};
    // Size 0 means the text runs to its zero; otherwise strnlen stops at the size, so a full
    // buffer without a zero is not read past its end.
    return size ? std::string(buffer, strnlen(buffer, size)) : std::string(buffer);
}

// The size counts the zero: 8 stores at most 7 characters. With size 0 the room is unknown and the
// buffer stays as it was, although Text still shows it.
void Store(HWND edit, char* buffer, WORD size) {
    if (!buffer || size == 0) return;
    GetWindowTextA(edit, buffer, size);
}

INT_PTR CALLBACK MacroProc(HWND dialog, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        auto* map = reinterpret_cast<KMMAP*>(lp);
        SetDlgItemTextA(dialog, kName, Text(map->nameBuffer, map->nameSize).c_str());
        SetDlgItemTextA(dialog, kText, Text(map->macro, map->macroSize).c_str());
        // Leaves room for the zero, so a size of 16 lets the user type 15 characters.
        if (map->nameSize) SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, map->nameSize - 1u, 0);
        if (map->macroSize) SendDlgItemMessageA(dialog, kText, EM_LIMITTEXT, map->macroSize - 1u, 0);
        if (!map->nameBuffer) EnableWindow(GetDlgItem(dialog, kName), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto* map = reinterpret_cast<KMMAP*>(GetWindowLongPtrA(dialog, DWLP_USER));
            Store(GetDlgItem(dialog, kName), map->nameBuffer, map->nameSize);
            Store(GetDlgItem(dialog, kText), map->macro, map->macroSize);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

TV_MODULE_ENTRY(KeycfgMain);

HWND KC_Config(KCCONFIG* config) {
    if (!config || !config->map) return nullptr;
    WNDCLASSA wc{};
    // The first window opened registers the class; later calls find it and skip this.
    if (!GetClassInfoA(gModule, kWindowClass, &wc)) {
        wc.lpfnWndProc = MapWindowProc;
        wc.hInstance = gModule;
        wc.lpszClassName = kWindowClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        if (!RegisterClassA(&wc)) return nullptr;
    }
    // The prefix takes 19 characters, a full mapFile 259 and the zero 1: 279 of the 292 bytes.
    char title[KM_FILE_SIZE + 32];
    wsprintfA(title, "Keyboard Mapping - %s", config->map->mapFile);
    // The main window becomes the owner, so destroying it destroys this window too. WM_CREATE runs
    // inside this call and receives config as lpCreateParams.
    return CreateWindowExA(0, kWindowClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 420,
                           320, config->mainWindow, nullptr, gModule, config);
}

int INL_DlgGetCountry(HWND owner, KMMAP* map, int, int) {
    if (!map) return 0;
    // DialogBoxParamA gives -1 when the dialog cannot be made, so only the 1 that CountryProc
    // passes to EndDialog counts as OK.
    return DialogBoxParamA(gModule, "COUNTRY", owner, CountryProc, reinterpret_cast<LPARAM>(map)) == 1 ? 1 : 0;
}

int KC_BuildMacro(HINSTANCE, HWND, KMMAP* map, HWND owner, int, int) {
    // Either buffer alone is enough: without a name buffer MacroProc disables the name field and
    // edits just the text.
    if (!map || (!map->macro && !map->nameBuffer)) return 0;
    return DialogBoxParamA(gModule, "MACRO", owner, MacroProc, reinterpret_cast<LPARAM>(map)) == 1 ? 1 : 0;
}

const char* KC_Version() { return "TVKEYCFG 1.0 (stand-in)"; }
