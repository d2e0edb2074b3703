// The "COMBOBOX" class: an edit field (or a selection field) with a list,
// shown always (CBS_SIMPLE) or dropped down; the list is a "ComboLBox".
#include "controls.h"

#include "state.h"

#include <platform/gdi.h>

#include <algorithm>
#include <unordered_map>

namespace platform::user::controls {

namespace {

// WM_COMMAND tells the children apart by window handle, so these ids matter only to code that
// looks windows up by id.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

// An entry is made in OnCreate and erased at WM_NCDESTROY. Messages and notifications can run
// application code that destroys the combo box, so a pointer from Find may be stale after them and
// has to be looked up again. Other combo boxes coming and going do not move an entry.
struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    bool dropped = false;
    bool extendedUi = false;
    // Height inside the frame; CB_SETITEMHEIGHT with index -1 changes it.
    int fieldHeight = 17;
    // OnCreate and Layout keep this at 40 or more.
    int droppedHeight = 100;
    // A minimum: the dropped list is never narrower than the combo box, so 0 means the same width.
    int droppedWidth = 0;
    // The edit control's own procedure, to which EditOfCombo passes what it does not handle.
    WNDPROC editProc = nullptr;
    bool updating = false;  // the combo box itself sets the edit text
};

std::unordered_map<HWND, ComboState>& States() {
    static auto* m = new std::unordered_map<HWND, ComboState>;
    return *m;
}

// Within this namespace it hides the window lookup of the same name. Null means the window has no
// combo state, either not yet or no longer.
ComboState* Find(HWND cb) {
    auto it = States().find(cb);
    return it == States().end() ? nullptr : &it->second;
}

// The low two bits hold the type as a number: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST
// 3, so they must be compared as a whole, not tested bit by bit.
DWORD TypeOf(HWND cb) { return static_cast<DWORD>(GetWindowLongA(cb, GWL_STYLE)) & 3; }
bool HasEdit(HWND cb) { return TypeOf(cb) != CBS_DROPDOWNLIST; }

LRESULT ToList(HWND cb, UINT msg, WPARAM wParam, LPARAM lParam) {
    ComboState* s = Find(cb);
    // CB_ERR and LB_ERR are both -1, so callers need not know whether the list failed or is
    // absent.
    return s && s->list ? SendMessageA(s->list, msg, wParam, lParam) : CB_ERR;
}

// The edit field (or the selection field of a drop-down list) shows the
// selected item.
void ShowSelection(HWND cb) {
    ComboState* s = Find(cb);
    if (!s) return;
    LRESULT sel = ToList(cb, LB_GETCURSEL, 0, 0);
    std::string text;
    if (sel >= 0) {
        LRESULT n = ToList(cb, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
        // Owner-drawn items without CBS_HASSTRINGS have no text, only the application's value, so
        // the field is left empty for them.
        if (n > 0 && (!(GetWindowLongA(cb, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) ||
                      (GetWindowLongA(cb, GWL_STYLE) & CBS_HASSTRINGS))) {
            // LB_GETTEXT writes a terminator too: for 5 characters the string grows to 6 and is
            // then cut back to 5.
            text.resize(static_cast<std::size_t>(n) + 1);
            ToList(cb, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(n));
        }
    }
    if (s->edit) {
        // Setting the text makes the edit control report EN_UPDATE and EN_CHANGE; the flag keeps
        // ComboProc from passing these on as typing by the user.
        s->updating = true;
        HWND edit = s->edit;
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (GetFocus() == edit) SendMessageA(edit, EM_SETSEL, 0, -1);
        // The state is looked up again because the messages above may have destroyed the combo
        // box.
        if ((s = Find(cb))) s->updating = false;
    }
    InvalidateRect(cb, nullptr, TRUE);
}

void Layout(HWND cb) {
    ComboState* s = Find(cb);
    if (!s) return;
    RECT r;
    if (TypeOf(cb) != CBS_SIMPLE) {
        // A drop-down combo box is as tall as its field; the height it was
        // given beyond that is the height of its dropped list.
        RECT outer;
        GetWindowRect(cb, &outer);
        GetClientRect(cb, &r);
        const int frame = (outer.bottom - outer.top) - r.bottom;
        const int height = outer.bottom - outer.top;
        const int fieldHeight = s->fieldHeight + frame;
        if (height != fieldHeight) {
            // With a field of 17, a frame of 4 and a window height of 121, the field takes 21 and
            // the list gets 100. A window lower than its field is only enlarged, and the list
            // height stays.
            if (height > fieldHeight) s->droppedHeight = std::max(height - fieldHeight, 40);
            // This brings WM_SIZE and so Layout again; the nested call finds the height already
            // right and does not resize, which ends the recursion.
            SetWindowPos(cb, nullptr, 0, 0, outer.right - outer.left, fieldHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (!(s = Find(cb))) return;
        }
    }
    GetClientRect(cb, &r);
    int button = TypeOf(cb) == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    if (s->edit) MoveWindow(s->edit, 0, 0, r.right - button, s->fieldHeight, FALSE);
    // Only the list of a simple combo box is placed here; a dropped list gets its place in Drop.
    if (TypeOf(cb) == CBS_SIMPLE && s->list)
        MoveWindow(s->list, 0, s->fieldHeight, r.right, std::max(0, static_cast<int>(r.bottom) - s->fieldHeight), FALSE);
}

void Drop(HWND cb, bool down) {
    ComboState* s = Find(cb);
    // A request for the state the list is already in does nothing, so CBN_DROPDOWN and CBN_CLOSEUP
    // are not sent twice.
    if (!s || TypeOf(cb) == CBS_SIMPLE || s->dropped == down) return;
    if (down) {
        // Sent before the list is measured and shown, so the parent can still fill it or change
        // its width in the handler.
        Notify(cb, CBN_DROPDOWN);
        if (!(s = Find(cb))) return;
        RECT r;
        GetWindowRect(cb, &r);
        int w = std::max<int>(s->droppedWidth, r.right - r.left);
        s->dropped = true;
        // The gap of 2 must match the rectangle reported by CB_GETDROPPEDCONTROLRECT.
        SetWindowPos(s->list, HWND_TOPMOST, r.left, r.top + s->fieldHeight + 2, w, s->droppedHeight,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // With the capture the list also receives mouse input that falls outside it.
        SetCapture(s->list);
    } else {
        // Cleared first, so that messages caused by releasing the capture or hiding the list find
        // it closed and Close returns at once.
        s->dropped = false;
        // The capture may have passed to another window meanwhile, which must keep it.
        if (GetCapture() == s->list) ReleaseCapture();
        ShowWindow(s->list, SW_HIDE);
        Notify(cb, CBN_CLOSEUP);
    }
}

// The choice is reported before the list closes up.
void Close(HWND cb, bool ok) {
    ComboState* s = Find(cb);
    if (!s || !s->dropped) return;
    Notify(cb, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The handler of the notification may have destroyed the combo box.
    if (IsWindow(cb)) Drop(cb, false);
}

void Step(HWND cb, int delta) {
    LRESULT n = ToList(cb, LB_GETCOUNT, 0, 0);
    if (n <= 0) return;
    LRESULT cur = ToList(cb, LB_GETCURSEL, 0, 0);
    // With no selection, either direction picks item 0. Otherwise the target is clamped: in a list
    // of 5, item 3 plus 0x7FFF gives 4, and minus 0x7FFF gives 0.
    LRESULT next = cur < 0 ? 0 : std::clamp<LRESULT>(cur + delta, 0, n - 1);
    // At either end nothing moves, so no CBN_SELCHANGE is sent.
    if (next == cur) return;
    ToList(cb, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    ShowSelection(cb);
    Notify(cb, CBN_SELCHANGE);
}

// True means the key is used up; on false the caller passes it to the default handling. The order
// of the tests matters: toggling keys first, then Return and Escape, then the open list, then
// stepping in the closed one.
bool OnKey(HWND cb, WPARAM vk, bool alt) {
    ComboState* s = Find(cb);
    if (!s) return false;
    // The extended interface lets a plain Down open the list but not close it, since in an open
    // list Down has to move the selection.
    bool toggle = vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP)) || (s->extendedUi && vk == VK_DOWN && !s->dropped);
    if (toggle && TypeOf(cb) != CBS_SIMPLE) {
        if (s->dropped) Close(cb, true);
        else Drop(cb, true);
        return true;
    }
    if (s->dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        Close(cb, vk == VK_RETURN);
        return true;
    }
    if (s->dropped && s->list) {
        // The open list moves its own selection; the change comes back as LBN_SELCHANGE in
        // WM_COMMAND, which updates the field.
        SendMessageA(s->list, WM_KEYDOWN, vk, 0);
        return true;
    }
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        // In an edit field Left and Right move the caret, so they are left to it.
        if (vk == VK_LEFT && HasEdit(cb)) return false;
        Step(cb, -1);
        return true;
    case VK_DOWN:
    case VK_RIGHT:
        if (vk == VK_RIGHT && HasEdit(cb)) return false;
        Step(cb, 1);
        return true;
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        if (HasEdit(cb)) return false;
        // The large distance relies on the clamping in Step, so Page Up and Page Down go to the
        // ends just like Home and End.
        Step(cb, vk == VK_HOME || vk == VK_PRIOR ? -0x7FFF : 0x7FFF);
        return true;
    default: return false;
    }
}

LRESULT CALLBACK EditOfCombo(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND cb = GetParent(e);
    ComboState* s = Find(cb);
    WNDPROC base = s ? s->editProc : nullptr;
    // Without state there is no saved procedure to call. Past this line `s` is not null.
    if (!base) return DefWindowProcA(e, msg, wParam, lParam);
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Left, Right, Home and End are not in the list, so they stay with the edit field even
        // while the list is open. Return and Escape belong to the list only while it is dropped.
        if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 || wParam == VK_PRIOR || wParam == VK_NEXT ||
            (s->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE))) {
            // Bit 29 of lParam is set when Alt is held down.
            if (OnKey(cb, wParam, (lParam & (1 << 29)) != 0)) return 0;
        }
        break;
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcA(base, e, msg, wParam, lParam);
        auto* m = reinterpret_cast<const MSG*>(lParam);
        // Without this a dialog would take Return and Escape for its default and cancel buttons
        // instead of letting them close the list. The message pointer is null when the question is
        // a general one.
        if (s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    default: break;
    }
    return CallWindowProcA(base, e, msg, wParam, lParam);
}

void OnCreate(HWND cb, const CREATESTRUCTA* cs) {
    ComboState& s = States()[cb];
    DWORD style = static_cast<DWORD>(cs->style);
    // LBS_NOTIFY is required: without it the list would not report selections and the field would
    // not follow them.
    DWORD lbs = LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
    if (style & CBS_SORT) lbs |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED) lbs |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) lbs |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS) lbs |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL) lbs |= LBS_DISABLENOSCROLL;
    // The height given at creation includes the list: 120 leaves 103 below a field of 17, while 20
    // would leave 3 and is raised to 40.
    s.droppedHeight = std::max(cs->cy - s.fieldHeight, 40);
    HINSTANCE inst = cs->hInstance;
    if ((style & 3) == CBS_SIMPLE) {
        s.list = CreateWindowExA(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | lbs, 0, s.fieldHeight, cs->cx,
                                 std::max(0, cs->cy - s.fieldHeight), cb,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), inst, cb);
    } else {
        RECT r{cs->x, cs->y, cs->x, cs->y};
        // A popup, because a child would be clipped to the combo box. Its owner is the top-level
        // window, so only the last argument names the combo box. The position is provisional; Drop
        // sets the real one before showing it.
        s.list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | lbs, r.left, r.top, cs->cx,
                                 s.droppedHeight, GetAncestor(cb, GA_ROOT),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), inst, cb);
    }
    // Creating the list runs other window procedures, so the reference from above may no longer be
    // valid.
    ComboState* live = Find(cb);
    if (!live) return;
    if ((style & 3) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        HWND e = CreateWindowExA(0, "Edit", "", es, 0, 0, cs->cx, live->fieldHeight, cb,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), inst, nullptr);
        if ((live = Find(cb)) && e) {
            live->edit = e;
            // Must be saved before the procedure is replaced, since EditOfCombo depends on it for
            // every message.
            live->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(e, GWLP_WNDPROC));
            SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditOfCombo));
        }
    }
    // For the drop-down types this also shrinks the window from its creation height to the height
    // of the field.
    Layout(cb);
}

LRESULT CALLBACK ComboProc(HWND cb, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    if (msg == WM_NCCREATE) {
        // WS_VSCROLL and WS_HSCROLL are for the list: the combo box itself
        // has no scroll bars beside its field.
        SetWindowLongA(cb, GWL_STYLE, GetWindowLongA(cb, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
        return DefWindowProcA(cb, msg, wParam, lParam);
    }
    ComboState* s = Find(cb);
    // Messages that arrive before WM_CREATE or after the state is erased end here, so the cases
    // below other than WM_CREATE start with a valid `s`.
    if (!s && msg != WM_CREATE) return DefWindowProcA(cb, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        OnCreate(cb, reinterpret_cast<const CREATESTRUCTA*>(lParam));
        // Without a list the control is useless; -1 makes the window creation fail.
        return Find(cb) && Find(cb)->list ? 0 : -1;
    case WM_DESTROY:
        // The popup list is not a child, so it does not go down with the combo box and is
        // destroyed here. The list of a simple combo box is a child and needs no help.
        if (s->list && IsWindow(s->list) && TypeOf(cb) != CBS_SIMPLE) DestroyWindow(s->list);
        if ((s = Find(cb))) s->list = TypeOf(cb) == CBS_SIMPLE ? s->list : nullptr;
        return 0;
    case WM_NCDESTROY:
        // Done only at this late message, so that messages sent during destruction still find the
        // state.
        States().erase(cb);
        return DefWindowProcA(cb, msg, wParam, lParam);
    case WM_SIZE: Layout(cb); return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        auto* m = reinterpret_cast<const MSG*>(lParam);
        if (s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFONT:
        SetWindowFontField(cb, reinterpret_cast<HFONT>(wParam));
        if (s->edit) SendMessageA(s->edit, WM_SETFONT, wParam, lParam);
        if ((s = Find(cb)) && s->list) SendMessageA(s->list, WM_SETFONT, wParam, lParam);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetWindowFontField(cb));
    case WM_SETFOCUS:
        // Passing the focus on makes the edit field report EN_SETFOCUS, which becomes
        // CBN_SETFOCUS; sending it here too would report it twice.
        if (s->edit) {
            SetFocus(s->edit);
            SendMessageA(s->edit, EM_SETSEL, 0, -1);
        } else {
            InvalidateRect(cb, nullptr, TRUE);
            Notify(cb, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        if (!s->edit) {
            // wParam is the window that gets the focus; a move to the combo box's own list must
            // not close it.
            if (s->dropped && reinterpret_cast<HWND>(wParam) != s->list) Close(cb, false);
            InvalidateRect(cb, nullptr, TRUE);
            Notify(cb, CBN_KILLFOCUS);
        }
        return 0;
    case WM_ENABLE:
        if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
        InvalidateRect(cb, nullptr, TRUE);
        return 0;
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        WORD code = HIWORD(wParam);
        if (from == s->edit) {
            switch (code) {
            case EN_CHANGE:
                // Only changes that did not come from ShowSelection are reported as edits.
                if (!s->updating) Notify(cb, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!s->updating) Notify(cb, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS: Notify(cb, CBN_SETFOCUS); break;
            case EN_KILLFOCUS:
                // The list closes before the loss of focus is reported.
                if (s->dropped) Close(cb, false);
                Notify(cb, CBN_KILLFOCUS);
                break;
            default: break;
            }
        } else if (from == s->list) {
            if (code == LBN_SELCHANGE) {
                // The field is updated first, so a handler that reads the text sees the new
                // choice.
                ShowSelection(cb);
                Notify(cb, CBN_SELCHANGE);
            } else if (code == LBN_DBLCLK) {
                Notify(cb, CBN_DBLCLK);
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey(cb, wParam, (lParam & (1 << 29)) != 0)) return 0;
        return DefWindowProcA(cb, msg, wParam, lParam);
    case WM_CHAR:
        if (!s->edit && s->list) {
            LRESULT before = ToList(cb, LB_GETCURSEL, 0, 0);
            char want[2] = {static_cast<char>(wParam), 0};
            // The search begins after the current item, so typing the same letter again moves on
            // to the next match. With no selection it begins at the top.
            LRESULT i = ToList(cb, LB_FINDSTRING, static_cast<WPARAM>(before), reinterpret_cast<LPARAM>(want));
            if (i >= 0 && i != before) {
                ToList(cb, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                ShowSelection(cb);
                Notify(cb, CBN_SELCHANGE);
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (TypeOf(cb) == CBS_SIMPLE) return 0;
        if (GetFocus() != cb && !s->edit) SetFocus(cb);
        // Changing the focus can run application code, so the state is looked up again.
        if ((s = Find(cb))) {
            if (s->dropped) Close(cb, true);
            else Drop(cb, true);
        }
        return 0;
    // Claims the background is already erased and leaves all drawing to WM_PAINT, which avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        bool field = !s->edit, simple = TypeOf(cb) == CBS_SIMPLE, focus = GetFocus() == cb;
        std::string text = field ? TextOf(cb) : std::string();
        // Copied into a local so that the drawing callback does not need `s`.
        int fieldHeight = s->fieldHeight;
        bool enabled = IsWindowEnabled(cb) != FALSE;
        PaintControl(cb, s->edit ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, true, [&](HDC hdc, const RECT& r, HBRUSH) {
            if (!hdc || simple) return;
            int bw = GetSystemMetrics(SM_CXVSCROLL);
            RECT button{r.right - bw, 0, r.right, fieldHeight};
            DrawArrowButton(hdc, button, 1, enabled);
            if (!field) return;
            // With a client width of 120, a button width of 17 and a field height of 17, the
            // button covers 103 to 120 and the text area runs from 2 to 101 across and from 2 to
            // 15 down.
            RECT sel{2, 2, r.right - bw - 2, fieldHeight - 2};
            // GDI accepts a system colour number plus one in place of a brush; the one keeps
            // colour 0 from looking like a null handle.
            if (focus) FillRect(hdc, &sel, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
            DrawLabel(hdc, cb, text, sel, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled,
                      focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            if (focus) DrawFocusRect(hdc, &sel);
        });
        return 0;
    }
    case WM_SETTEXT:
        if (s->edit) return SendMessageA(s->edit, WM_SETTEXT, wParam, lParam);
        {
            // Without an edit field the text can only be that of an item. The index -1 searches
            // the whole list, and if no item matches exactly the selection stays as it was.
            LRESULT i = ToList(cb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
            if (i < 0) return CB_ERR;
            ToList(cb, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            ShowSelection(cb);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s->edit) return SendMessageA(s->edit, msg, wParam, lParam);
        LRESULT sel = ToList(cb, LB_GETCURSEL, 0, 0);
        if (sel < 0) {
            if (msg == WM_GETTEXT && wParam && lParam) reinterpret_cast<LPSTR>(lParam)[0] = 0;
            return 0;
        }
        LRESULT n = ToList(cb, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
        if (msg == WM_GETTEXTLENGTH) return std::max<LRESULT>(n, 0);
        if (!wParam || !lParam || n < 0) return 0;
        // LB_GETTEXT is not told the size of the buffer, so the text goes into one that surely
        // fits and is then cut to the caller's.
        std::string t(static_cast<std::size_t>(n) + 1, '\0');
        ToList(cb, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(t.data()));
        // wParam counts the terminator: 8 characters and a size of 5 give 4 characters and the
        // result 4. The test above rules out 0, for which the subtraction would wrap.
        std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), wParam - 1);
        std::copy_n(t.data(), len, reinterpret_cast<LPSTR>(lParam));
        reinterpret_cast<LPSTR>(lParam)[len] = 0;
        return static_cast<LRESULT>(len);
    }
    // The results are returned unchanged, since the list's error codes have the same values as
    // those of the combo box.
    case CB_ADDSTRING: return ToList(cb, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(cb, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return ToList(cb, LB_DELETESTRING, wParam, lParam);
    case CB_GETCOUNT: return ToList(cb, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return ToList(cb, LB_GETCURSEL, 0, 0);
    case CB_GETLBTEXT: return ToList(cb, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(cb, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return ToList(cb, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(cb, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return ToList(cb, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(cb, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(cb, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(cb, LB_SETTOPINDEX, wParam, 0);
    case CB_SETLOCALE: return ToList(cb, LB_SETLOCALE, wParam, 0);
    case CB_GETLOCALE: return ToList(cb, LB_GETLOCALE, 0, 0);
    case CB_INITSTORAGE: return ToList(cb, LB_INITSTORAGE, wParam, lParam);
    case CB_GETHORIZONTALEXTENT: return ToList(cb, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT: return ToList(cb, LB_SETHORIZONTALEXTENT, wParam, 0);
    case CB_RESETCONTENT:
        ToList(cb, LB_RESETCONTENT, 0, 0);
        if ((s = Find(cb)) && s->edit) SendMessageA(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        InvalidateRect(cb, nullptr, TRUE);
        return CB_OKAY;
    case CB_SETCURSEL: {
        // A selection made by the program updates the field but sends no CBN_SELCHANGE; that is
        // kept for the user's keys and clicks. Index -1 clears the selection, and ShowSelection
        // then empties the field.
        LRESULT r = ToList(cb, LB_SETCURSEL, wParam, 0);
        ShowSelection(cb);
        return r;
    }
    case CB_SELECTSTRING: {
        LRESULT i = ToList(cb, LB_FINDSTRING, wParam, lParam);
        if (i < 0) return CB_ERR;
        ToList(cb, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(cb);
        return i;
    }
    case CB_SETITEMHEIGHT:
        // Index -1 means the field itself, other values an item of the list. A height of 0 is
        // refused.
        if (static_cast<int>(wParam) == -1) {
            if (LOWORD(lParam) == 0) return CB_ERR;
            s->fieldHeight = LOWORD(lParam);
            Layout(cb);
            return 0;
        }
        return ToList(cb, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) return s->fieldHeight;
        return ToList(cb, LB_GETITEMHEIGHT, wParam, 0);
    case CB_GETEDITSEL:
        if (!s->edit) return CB_ERR;
        return SendMessageA(s->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        if (!s->edit) return CB_ERR;
        // Sign extension keeps the special value: a word of 0xFFFF becomes -1, not 65535, as
        // EM_SETSEL expects.
        SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                     static_cast<SHORT>(HIWORD(lParam)));
        return TRUE;
    case CB_LIMITTEXT:
        if (!s->edit) return CB_ERR;
        SendMessageA(s->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_SHOWDROPDOWN:
        // Hiding the list this way counts as a cancel: CBN_SELENDCANCEL and then CBN_CLOSEUP are
        // sent.
        if (wParam) Drop(cb, true);
        else Close(cb, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        RECT r;
        GetWindowRect(cb, &r);
        // Covers field and list, with the same sums as in Drop: top 100, field 17, gap 2 and list
        // 100 give a bottom of 219. It holds whether or not the list is open.
        r.bottom = r.top + s->fieldHeight + 2 + s->droppedHeight;
        r.right = r.left + std::max<int>(s->droppedWidth, r.right - r.left);
        *reinterpret_cast<RECT*>(lParam) = r;
        return TRUE;
    }
    case CB_SETEXTENDEDUI: s->extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUi ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH: {
        RECT r;
        GetWindowRect(cb, &r);
        return std::max<int>(s->droppedWidth, r.right - r.left);
    }
    case CB_SETDROPPEDWIDTH:
        // Stored as given; the places that use it take the larger of this and the window's width.
        s->droppedWidth = static_cast<int>(wParam);
        return s->droppedWidth;
    case CB_DIR: return CB_ERR;
    default: return DefWindowProcA(cb, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterComboBoxClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS brings WM_LBUTTONDBLCLK, which ComboProc treats as one more click, so fast
    // clicking keeps opening and closing the list. The redraw styles repaint the whole field on
    // resizing, as the arrow button moves with the right edge.
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ComboProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "ComboBox";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
