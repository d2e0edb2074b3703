/*
 * Reads the state of list boxes, combo boxes, buttons and edits for tests. It asks through the
 * standard control messages rather than internal tables, so the answers are what a program would
 * get.
 */
#include <platform/testing/controls.h>

#include <platform/internal/user_internal.h>

namespace platform::testing {

namespace {

bool IsCombo(HWND h) { return platform::user::IsWindowOfClass(h, "ComboBox"); }

}  // namespace

std::vector<std::string> ListItems(HWND h) {
    bool combo = IsCombo(h);
    LRESULT n = SendMessageA(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    std::vector<std::string> out;
    for (LRESULT i = 0; i < n; ++i) {
        LRESULT len = SendMessageA(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // A failed length query (-1) counts as 0. The extra bytes leave room for a pointer-sized
        // item value, which lists without strings return instead of text, plus a terminator:
        // length 3 gives 3 + 8 + 1 = 12 bytes on 64-bit.
        std::string s(static_cast<std::size_t>(std::max<LRESULT>(len, 0)) + sizeof(ULONG_PTR) + 1, '\0');
        SendMessageA(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(std::char_traits<char>::length(s.c_str()));
        out.push_back(s);
    }
    return out;
}

std::vector<int> ListSelection(HWND h) {
    std::vector<int> out;
    if (IsCombo(h)) {
        LRESULT sel = SendMessageA(h, CB_GETCURSEL, 0, 0);
        if (sel >= 0) out.push_back(static_cast<int>(sel));
        return out;
    }
    LRESULT count = SendMessageA(h, LB_GETSELCOUNT, 0, 0);
    // Single-selection lists answer LB_ERR here, so their one selected item is asked for instead.
    if (count == LB_ERR) {
        LRESULT sel = SendMessageA(h, LB_GETCURSEL, 0, 0);
        if (sel >= 0) out.push_back(static_cast<int>(sel));
        return out;
    }
    out.resize(static_cast<std::size_t>(count));
    if (count > 0) SendMessageA(h, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(out.data()));
    return out;
}

UINT CheckState(HWND button) { return static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)); }

std::pair<DWORD, DWORD> EditSelection(HWND edit) {
    DWORD a = 0, b = 0;
    // The pointers receive full 32-bit positions; the message's return value has only 16 bits for
    // each.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

int FocusedControlId(HWND dialog) {
    HWND f = GetFocus();
    if (!f || !IsChild(dialog, f)) return 0;
    return GetDlgCtrlID(f);
}

}  // namespace platform::testing
