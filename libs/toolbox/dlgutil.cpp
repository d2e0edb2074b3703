// Helpers the suite's dialogs share: fields, combo and list boxes filled
// from string tables or the hosts table, resizing, and message boxes whose
// texts are string ids.
#include "toolbox_internal.h"

#include <platform/win32.h>

namespace {

// What tvcore32's host-table reader hands out; only the name is read.
struct HostEntry {
    char* h_name;
};
typedef int (*SetHostEntFn)(int);
typedef HostEntry* (*GetHostEntFn)(void);
typedef void (*EndHostEntFn)(void);

HINSTANCE ModuleOf(HWND hwnd) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)); }

}  // namespace

// Focuses a field with its whole text selected. A combo box needs its own message, where the end
// value 0xFFFF means up to the last character. Returns the window that had the focus before.
HWND WINAPI TVDlgEditField(HWND dialog, int id, BOOL combo) {
    HWND field = GetDlgItem(dialog, id);
    if (combo)
        SendMessageA(field, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    else
        SendMessageA(field, EM_SETSEL, 0, -1);
    return SetFocus(field);
}

// Covers both ends of the id range and skips ids the dialog lacks.
void WINAPI TVDlgShowFields(HWND dialog, int first, int last, BOOL show) {
    for (int id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, show ? SW_SHOWNORMAL : SW_HIDE);
}

// Sends combo box messages, so the control must be a combo box. Strings come from the dialog's own
// module, and missing ids are skipped. A negative selection selects nothing and returns
// lastString.
int WINAPI TV_FillListBox(HWND dialog, int id, UINT firstString, UINT lastString, int selection) {
    HINSTANCE module = ModuleOf(dialog);
    for (UINT s = firstString; s <= lastString; ++s) {
        char text[256];
        if (LoadStringA(module, s, text, sizeof text) > 0) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0,
                                                                              reinterpret_cast<LPARAM>(text));
        // At the highest id the increment would wrap to 0 and the loop would never end.
        if (s == 0xFFFFFFFFu) break;
    }
    if (selection >= 0) return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_SETCURSEL, selection, 0));
    return static_cast<int>(lastString);
}

// Appends to what the combo box already holds. The box gets no new entries when the library or one
// of its three functions cannot be had, but the focus is still set.
void WINAPI TV_FillHostList(HWND dialog, int id, BOOL focus) {
    DWORD error = 0;
    HINSTANCE core = TVLoadLibraryById(TVLIBID_CORE32, TVLIB_KIND_WIN32, FALSE, &error);
    if (core) {
        auto set = reinterpret_cast<SetHostEntFn>(GetProcAddress(core, "TV_sethostent"));
        auto get = reinterpret_cast<GetHostEntFn>(GetProcAddress(core, "TV_gethostent"));
        auto end = reinterpret_cast<EndHostEntFn>(GetProcAddress(core, "TV_endhostent"));
        if (set && get && end) {
            set(0);
            while (HostEntry* entry = get())
                if (entry->h_name)
                    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->h_name));
            end();
        }
        // Released only after the last call through the function pointers, which point into this
        // library.
        FreeLibrary(core);
    }
    if (focus) SetFocus(GetDlgItem(dialog, id));
}

// Puts the control at the left edge and stretches it from its present top down to bottom: top 40
// and bottom 200 give a height of 160. A missing control, or one starting at or below bottom, is
// left alone.
int WINAPI TVResizeControl(HWND dialog, int id, int width, int bottom) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return bottom;
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (r.top >= bottom) return bottom;
    return MoveWindow(control, 0, r.top, width, bottom - r.top, TRUE);
}

// Windows answers LB_SETCURSEL with -1 by LB_ERR even when it worked, so the result must not be
// read as a failure.
int WINAPI TV_LBUnselectItem(HWND dialog, int id) {
    if (SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0) == LB_ERR) return -1;
    return static_cast<int>(SendDlgItemMessageA(dialog, id, LB_SETCURSEL, static_cast<WPARAM>(-1), 0));
}

// Asks with a combo box message, so it suits combo boxes only.
int WINAPI TV_LBHasSelection(HWND dialog, int id) {
    return SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0) != CB_ERR ? 1 : 0;
}

// An argument of 0 means the string is shown as it stands; any other value is put into it, so the
// string may hold no more than one integer placeholder.
int WINAPI TV_MsgBoxById(HWND owner, UINT style, UINT titleId, UINT textId, int argument) {
    HINSTANCE module = ModuleOf(owner);
    char title[128] = "";
    LoadStringA(module, titleId, title, sizeof title);
    char text[256] = "";
    if (argument) {
        char format[128] = "";
        LoadStringA(module, textId, format, sizeof format);
        wsprintfA(text, format, argument);
    } else {
        LoadStringA(module, textId, text, sizeof text);
    }
    return MessageBoxA(owner, text, title, style);
}
