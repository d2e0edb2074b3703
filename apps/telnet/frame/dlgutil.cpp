/*
 * Wraps the Win32 messages for dialog controls, so callers pass a dialog handle and a control id
 * and deal in plain C++ values. The number reader is built on the text reader, and the combo
 * search on the item reader. Nothing is kept between calls; the controls themselves hold the
 * state. A text read that fails comes back as an empty string.
 */
#include "dlgutil.h"

#include "resource.h"
#include "tnapp.h"

#include "preferio.h"
#include "tnstrings.h"

#include <framework/afxwin.h>
#include <platform/win32.h>
#include <tvcore32.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

std::string DLG_String(UINT id) {
    char text[512];
    const int n = ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

void DLG_Help(HWND dialog, DWORD context) {
    char folder[MAX_PATH];
    TNAPP_InstallFolder(folder, sizeof folder);
    std::string file = folder;
    // Joined without adding a separator, so one of the two strings must supply the backslash.
    file += DLG_String(IDS_HELPFILE);
    ::WinHelpA(dialog, file.c_str(), HELP_CONTEXT, context);
}

// Both limits travel as 16-bit halves of one LPARAM, minimum low and maximum high, so each must
// fit in a word.
void DLG_SetNumberRange(HWND dialog, int id, int minimum, int maximum, int step) {
    ::SendDlgItemMessageA(dialog, id, NBM_SETRANGE, static_cast<WPARAM>(step),
                          MAKELPARAM(static_cast<WORD>(minimum), static_cast<WORD>(maximum)));
}

void DLG_SetNumber(HWND dialog, int id, long value) {
    char text[24];
    wsprintfA(text, "%ld", value);
    ::SetDlgItemTextA(dialog, id, text);
}

long DLG_GetNumber(HWND dialog, int id, bool* ok) {
    const std::string text = DLG_GetText(dialog, id, 32);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be consumed: "12" and " 12" give 12, while "12a", "12 " and an empty box
    // fail and return 0. Only `ok` tells such a 0 from a typed one.
    const bool good = !text.empty() && end != nullptr && *end == '\0';
    if (ok) *ok = good;
    return good ? value : 0;
}

std::string DLG_GetText(HWND dialog, int id, int limit) {
    std::vector<char> text(static_cast<size_t>(limit) + 1, '\0');
    ::GetDlgItemTextA(dialog, id, text.data(), limit + 1);
    return text.data();
}

int DLG_ComboSelection(HWND dialog, int id) {
    return static_cast<int>(::SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

std::string DLG_ComboItemText(HWND dialog, int id, int index) {
    // DLG_ComboSelection gives CB_ERR, which is negative, when nothing is selected; that index
    // yields an empty string here.
    if (index < 0) return {};
    const LRESULT n = ::SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR || n < 0) return {};
    std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
    ::SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

int DLG_ComboSelectText(HWND dialog, int id, const char* text) {
    const int count = static_cast<int>(::SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Compared as std::string, so case counts, unlike with CB_FINDSTRINGEXACT.
        if (DLG_ComboItemText(dialog, id, i) == text) {
            ::SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    return -1;
}

bool DLG_IsChecked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void DLG_Check(HWND dialog, int id, bool on) { ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void DLG_Enable(HWND dialog, int id, bool on) {
    if (HWND control = ::GetDlgItem(dialog, id)) ::EnableWindow(control, on ? TRUE : FALSE);
}

HINSTANCE DLG_Module(HWND) { return AfxGetResourceHandle(); }

void DLG_SetProfileColumns(HWND list) {
    if (list == nullptr) return;
    // The list's message that sets every column's width (the last one then
    // takes the rest of the list).
    constexpr UINT kSetColumnWidths = 1127;
    HDC dc = ::GetDC(list);
    if (dc == nullptr) return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageA(list, WM_GETFONT, 0, 0));
    // A null font means the list draws in the system font, which a fresh DC already has selected.
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    int widest = 0;
    for (UINT id : {TNSTR_TYPE_TELNET, TNSTR_TYPE_ASYNC}) {
        char name[40] = "";
        const int length = PREFERIO_LoadAppString(id, name, sizeof name);
        SIZE size{};
        if (length > 0 && ::GetTextExtentPoint32A(dc, name, length, &size)) widest = std::max(widest, static_cast<int>(size.cx));
    }
    if (old != nullptr) ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    RECT client{};
    ::GetClientRect(list, &client);
    // With a widest name of 40 and a client width of 200 the columns are 49 and 151; a list
    // narrower than the first column gives the second 0, not a negative width.
    int widths[2] = {widest + 9, 0};
    widths[1] = std::max(0, static_cast<int>(client.right - client.left) - widths[0]);
    ::SendMessageA(list, kSetColumnWidths, 2, reinterpret_cast<LPARAM>(widths));
}
