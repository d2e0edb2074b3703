// The dialog manager's keyboard interface: IsDialogMessage, tab order,
// groups and mnemonics.
#include "controls.h"

#include <vector>

using namespace platform::user::controls;

namespace {

// The controls of a dialog in tab order; children of a control parent
// (WS_EX_CONTROLPARENT) take its place.
void Collect(HWND parent, std::vector<HWND>& out) {
    // Sibling order is the tab order, and recursing at the container's position puts its children
    // exactly where it stood.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && GetWindow(c, GW_CHILD)) {
            LONG style = GetWindowLongA(c, GWL_STYLE);
            // A hidden or disabled container drops out with its children, whose own styles could
            // still look usable.
            if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) Collect(c, out);
            continue;
        }
        out.push_back(c);
    }
}

// Builds a fresh snapshot per call. Hidden and disabled leaf controls stay in it, so callers test
// Usable themselves.
std::vector<HWND> Controls(HWND dlg) {
    std::vector<HWND> v;
    Collect(dlg, v);
    return v;
}

// The control's own style decides, so that a dialog still hidden (during
// WM_INITDIALOG) has a tab order.
bool Usable(HWND c) {
    LONG style = GetWindowLongA(c, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

LONG StyleOf(HWND c) { return GetWindowLongA(c, GWL_STYLE); }

int IndexOf(const std::vector<HWND>& v, HWND c) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == c) return static_cast<int>(i);
    return -1;
}

// The control that holds `c`: the focus is often a window inside a control
// (the edit field of a combo box or of a numeric box), which is in no tab
// order of its own; its place is that of the control around it.
int IndexOfHolder(const std::vector<HWND>& v, HWND dlg, HWND c) {
    for (; c && c != dlg; c = GetParent(c)) {
        const int i = IndexOf(v, c);
        if (i >= 0) return i;
    }
    return -1;
}

// A control that takes typed characters, such as an edit, holds contents rather than a caption, so
// an ampersand in it names no mnemonic. The class is checked as well because the low style bits
// mean something else in other classes.
bool HasText(HWND c) {
    LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
    if (code & (DLGC_WANTCHARS | DLGC_HASSETSEL)) return false;
    if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX) && IsWindowOfClass(c, "STATIC")) return false;
    return true;
}

// A mnemonic typed in the dialog: the control whose text names it.
bool HandleMnemonic(HWND dlg, char ch) {
    ch = Lower(ch);
    std::vector<HWND> v = Controls(dlg);
    if (v.empty()) return false;
    HWND focus = GetFocus();
    int start = IndexOfHolder(v, dlg, focus);
    int n = static_cast<int>(v.size());
    for (int k = 1; k <= n; ++k) {
        // Starts after the focus and ends on it, so controls that share a letter and take the
        // focus are reached in turn: with n = 5 and start = 2 the order is 3, 4, 0, 1, 2. With the
        // focus elsewhere start is -1 and the scan begins at 0.
        HWND c = v[static_cast<std::size_t>((start + k + n) % n)];
        if (!Usable(c) || !HasText(c)) continue;
        if (Mnemonic(TextOf(c)) != ch) continue;
        LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC) {
            // A label hands the focus to the control after it.
            int i = IndexOf(v, c);
            for (int j = 1; j < n; ++j) {
                HWND next = v[static_cast<std::size_t>((i + j) % n)];
                if (!Usable(next)) continue;
                LRESULT nc = SendMessageA(next, WM_GETDLGCODE, 0, 0);
                if (nc & DLGC_STATIC) continue;
                DialogSetFocus(dlg, next);
                return true;
            }
            return true;
        }
        if (code & DLGC_BUTTON) {
            // A push button is clicked where it is; check boxes and radio buttons take the focus
            // before their click.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                SendMessageA(c, BM_CLICK, 0, 0);
            } else {
                DialogSetFocus(dlg, c);
                SendMessageA(c, BM_CLICK, 0, 0);
            }
            return true;
        }
        DialogSetFocus(dlg, c);
        return true;
    }
    return false;
}

void Dispatch(MSG* m) {
    TranslateMessage(m);
    DispatchMessageA(m);
}

// Reports a click to the dialog without needing the button: when there is none, WM_COMMAND still
// goes out with a null handle, so Esc sends IDCANCEL even in a dialog that has no Cancel button.
void PressButton(HWND dlg, int id) {
    HWND btn = GetDlgItem(dlg, id);
    if (btn && !IsWindowEnabled(btn)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
}

}  // namespace

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) return nullptr;
    std::vector<HWND> v = Controls(hDlg);
    int n = static_cast<int>(v.size());
    if (!n) return nullptr;
    int i = hCtl ? IndexOfHolder(v, hDlg, hCtl) : -1;
    // Chosen so that the first step lands on the first control going forward, or on the last going
    // back.
    if (i < 0) i = bPrevious ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        int j = bPrevious ? (i - k + 2 * n) % n : (i + k) % n;
        HWND c = v[static_cast<std::size_t>(j)];
        if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return hCtl;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) return nullptr;
    std::vector<HWND> v = Controls(hDlg);
    int n = static_cast<int>(v.size());
    if (!n) return nullptr;
    int i = hCtl ? IndexOfHolder(v, hDlg, hCtl) : 0;
    if (i < 0) return nullptr;
    // The group runs from the nearest WS_GROUP control at or before i up to, but not including,
    // the next one after it.
    int s = i;
    while (s > 0 && !(StyleOf(v[static_cast<std::size_t>(s)]) & WS_GROUP)) --s;
    int e = i + 1;
    while (e < n && !(StyleOf(v[static_cast<std::size_t>(e)]) & WS_GROUP)) ++e;
    int len = e - s;
    for (int k = 1; k < len; ++k) {
        // Wraps inside the group, with 2 * len keeping the dividend positive: for s = 2, len = 3
        // and i = 4, forward gives 2 + 3 % 3 = 2; from i = 2, back gives 2 + 5 % 3 = 4.
        int j = s + (bPrevious ? (i - s - k + 2 * len) % len : (i - s + k) % len);
        HWND c = v[static_cast<std::size_t>(j)];
        if (Usable(c)) return c;
    }
    return hCtl;
}

// Returns TRUE once the message has been dealt with, including by the Dispatch at the end, so the
// caller dispatches it itself only on FALSE. For WM_KEYDOWN and WM_CHAR the target control is
// first asked through WM_GETDLGCODE what it wants; a key it claims goes on to it as an ordinary
// message.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !IsWindow(hDlg)) return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
    if (CallMsgFilterA(lpMsg, MSGF_DIALOGBOX)) return TRUE;
    switch (lpMsg->message) {
    case WM_KEYDOWN: {
        LRESULT code = SendMessageA(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
        if (code & DLGC_WANTMESSAGE) break;
        switch (lpMsg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            SendMessageA(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            HWND focus = GetFocus();
            if (!focus || !IsChild(hDlg, focus)) focus = lpMsg->hwnd;
            bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(hDlg, focus, back);
            if (next && next != focus) {
                LRESULT nc = SendMessageA(next, WM_GETDLGCODE, 0, 0);
                SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                // Arrowing onto an automatic radio button also selects it; the click follows the
                // focus change.
                if ((nc & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND focus = GetFocus();
            if (focus && IsChild(hDlg, focus) && IsWindowEnabled(focus) &&
                (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                PressButton(hDlg, GetDlgCtrlID(focus));
                return TRUE;
            }
            LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
            // The high word tells whether the dialog named a default button; without one Enter
            // acts as OK.
            PressButton(hDlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
            return TRUE;
        }
        case VK_ESCAPE: PressButton(hDlg, IDCANCEL); return TRUE;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = SendMessageA(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
        if (lpMsg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
        // Space and control characters are kept out of the mnemonic search and reach the control.
        if (lpMsg->wParam > ' ' && HandleMnemonic(hDlg, static_cast<char>(lpMsg->wParam))) return TRUE;
        break;
    }
    case WM_SYSCHAR:
        // With Alt held the control is not asked, so mnemonics work even while an edit has the
        // focus.
        if (HandleMnemonic(hDlg, static_cast<char>(lpMsg->wParam))) return TRUE;
        break;
    default: break;
    }
    Dispatch(lpMsg);
    return TRUE;
}
