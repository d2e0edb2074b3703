// Reading and setting the controls of a dialog by their ids.
#include "controls.h"

#include <platform/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform::user::controls;

// Reaches a dialog's controls by id and works them through window messages. GetDlgItem walks the
// direct children and returns the first match; the text, number and check functions find their
// control through it, then send that control a message and turn its answer into their result.
// CheckRadioButton walks the children itself, since it works on a range of ids. A lookup of a
// single id that finds nothing ends in a zero result, with the last error set by the search.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Ids agree when their low 16 bits do, so a search for -1 finds a control whose id is 65535;
    // among duplicates the first sibling wins.
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (static_cast<int>(static_cast<WORD>(GetWindowLongA(c, GWL_ID))) == static_cast<int>(static_cast<WORD>(nIDDlgItem)) ||
            GetWindowLongA(c, GWL_ID) == nIDDlgItem)
            return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) return 0;
    return GetWindowLongA(hWnd, GWL_ID);
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c) return FALSE;
    return SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    // Ends the buffer first, so a caller that ignores the result reads an empty string when the
    // control is missing.
    if (lpString && cchMax > 0) lpString[0] = 0;
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c || !lpString || cchMax <= 0) return 0;
    return static_cast<UINT>(SendMessageA(c, WM_GETTEXT, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(lpString)));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    char buf[16];
    if (bSigned)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
    else
        std::snprintf(buf, sizeof buf, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, buf);
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // Cleared up front, so that each early return below reports failure; a result of 0 alone could
    // also be the number 0.
    if (lpTranslated) *lpTranslated = FALSE;
    char buf[64];
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c) return 0;
    LRESULT n = SendMessageA(c, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    if (n < 0) return 0;
    buf[std::min<LRESULT>(n, sizeof buf - 1)] = 0;
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' && bSigned) {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Tested after each digit, so v stays far below the 64-bit limit however long the digits
        // run.
        if (v > 0xFFFFFFFFull) return 0;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return 0;
    if (bSigned) {
        // A signed value runs from -2147483648 to 2147483647, so the minus side allows one more;
        // "-5" comes back as 0xFFFFFFFB.
        if ((!negative && v > 0x7FFFFFFFull) || (negative && v > 0x80000000ull)) return 0;
        if (lpTranslated) *lpTranslated = TRUE;
        long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
        return static_cast<UINT>(static_cast<int>(s));
    }
    if (lpTranslated) *lpTranslated = TRUE;
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND c = GetDlgItem(hDlg, nIDButton);
    if (!c) return FALSE;
    SendMessageA(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND c = GetDlgItem(hDlg, nIDButton);
    if (!c) return 0;
    return static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg)) return FALSE;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetWindowLongA(c, GWL_ID);
        // The id range decides, not the order of the siblings; a check id outside it leaves the
        // whole range unchecked.
        if (id < nIDFirstButton || id > nIDLastButton) continue;
        SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessageA(c, Msg, wParam, lParam) : 0;
}
