// The "BUTTON" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include "controls.h"

#include "state.h"

#include <platform/gdi.h>

#include <unordered_map>

namespace platform::user::controls {

namespace {

// Runs every kind of button through one window procedure. What a button remembers sits in a map
// keyed by its window, filled on first use and erased at WM_NCDESTROY, while its type is read from
// the window style each time, so a style change takes effect at once. Mouse and space bar both
// press through SetPushed; a release that counts as a click goes to Clicked, which updates the
// check of the automatic types and then notifies. Painting reads the same state, and owner-drawn
// buttons get DrawItem calls instead.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    bool spaceDown = false;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

std::unordered_map<HWND, ButtonState>& States() {
    static auto* m = new std::unordered_map<HWND, ButtonState>;
    return *m;
}

// Asking for an unknown window creates a default entry, so code that runs after a call which may
// destroy the button tests IsWindow first. A reference stays good while other buttons are added,
// but not once this entry is erased.
ButtonState& StateOf(HWND b) { return States()[b]; }

UINT TypeOf(HWND b) { return static_cast<UINT>(GetWindowLongA(b, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckType(UINT t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
           t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// CheckInGroup finds the members of a group by DLGC_RADIOBUTTON, so both radio types must keep
// reporting it. Check boxes take the default.
LRESULT DlgCode(UINT t) {
    switch (t) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_OWNERDRAW:
    case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

UINT DrawState(HWND b, const ButtonState& s) {
    UINT st = 0;
    if (s.pushed) st |= ODS_SELECTED;
    if (s.focus) st |= ODS_FOCUS;
    if (!IsWindowEnabled(b)) st |= ODS_DISABLED;
    return st;
}

void Redraw(HWND b) { InvalidateRect(b, nullptr, TypeOf(b) != BS_OWNERDRAW); }

// An owner-drawn button is told about focus changes alone; others repaint.
void FocusChanged(HWND b) {
    if (TypeOf(b) != BS_OWNERDRAW) {
        Redraw(b);
        return;
    }
    // Draws at once instead of waiting for WM_PAINT, because Paint reports ODA_DRAWENTIRE and the
    // owner would not learn that only the focus changed.
    HDC hdc = GetDC(b);
    RECT r;
    GetClientRect(b, &r);
    DrawItem(b, ODT_BUTTON, 0, ODA_FOCUS, DrawState(b, StateOf(b)), hdc, r, 0);
    ReleaseDC(b, hdc);
}

void SetPushed(HWND b, bool pushed) {
    ButtonState& s = StateOf(b);
    // An unchanged state ends here, so a drag that stays inside the button neither redraws nor
    // notifies on each mouse move.
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    if (TypeOf(b) == BS_OWNERDRAW) {
        HDC hdc = GetDC(b);
        RECT r;
        GetClientRect(b, &r);
        DrawItem(b, ODT_BUTTON, 0, ODA_SELECT, DrawState(b, s), hdc, r, 0);
        ReleaseDC(b, hdc);
    } else {
        Redraw(b);
    }
    if (GetWindowLongA(b, GWL_STYLE) & BS_NOTIFY) Notify(b, pushed ? BN_HILITE : BN_UNHILITE);
}

void SetCheck(HWND b, UINT check) {
    UINT t = TypeOf(b);
    if (!IsCheckType(t)) return;
    // Only the three-state types can be indeterminate: a 2 sent to a plain check box or radio
    // button is stored as 1.
    if (t != BS_3STATE && t != BS_AUTO3STATE && check > BST_CHECKED) check = BST_CHECKED;
    ButtonState& s = StateOf(b);
    bool changed = s.check != check;
    s.check = check;
    if (IsRadio(t)) {
        LONG style = GetWindowLongA(b, GWL_STYLE);
        // The tab stop follows the check, so the Tab key enters a radio group at its checked
        // button. This is done even when the check itself did not change.
        LONG want = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (want != style) SetWindowLongA(b, GWL_STYLE, want);
    }
    if (changed) Redraw(b);
}

// An automatic radio button that is clicked becomes the checked one of its
// group.
void CheckInGroup(HWND b) {
    HWND parent = GetParent(b);
    SetCheck(b, BST_CHECKED);
    if (!parent) return;
    // The walk goes round the group and ends on coming back to b. With A, B and C in a group and B
    // clicked, C is cleared first and then A.
    for (HWND c = GetNextDlgGroupItem(parent, b, FALSE); c && c != b; c = GetNextDlgGroupItem(parent, c, FALSE)) {
        // The others are asked and cleared by message, not through StateOf, so a radio button with
        // another window procedure takes part too. BM_SETCHECK also removes their tab stop and
        // sends no BN_CLICKED.
        if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The check changes before the notification, so a handler of BN_CLICKED reads the new value. Types
// that are not automatic only notify and leave the check to the program.
void Clicked(HWND b) {
    UINT t = TypeOf(b);
    switch (t) {
    case BS_AUTOCHECKBOX: SetCheck(b, StateOf(b).check ? BST_UNCHECKED : BST_CHECKED); break;
    // Goes round from unchecked (0) to checked (1), indeterminate (2) and back to 0.
    case BS_AUTO3STATE: SetCheck(b, (StateOf(b).check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(b); break;
    default: break;
    }
    Notify(b, BN_CLICKED);
}

// The halves are signed: while the mouse is captured it can be left of or above the button, and
// 0xFFFB must read as -5, not 65531.
POINT PointOf(LPARAM lParam) { return {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

bool Inside(HWND b, POINT p) {
    RECT r;
    GetClientRect(b, &r);
    return PtInRect(&r, p) != FALSE;
}

void Paint(HWND b) {
    UINT t = TypeOf(b);
    if (t == BS_OWNERDRAW) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(b, &ps);
        RECT r;
        GetClientRect(b, &r);
        DrawItem(b, ODT_BUTTON, 0, ODA_DRAWENTIRE, DrawState(b, StateOf(b)), hdc, r, 0);
        EndPaint(b, &ps);
        return;
    }
    LONG style = GetWindowLongA(b, GWL_STYLE);
    bool push = t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || (style & BS_PUSHLIKE);
    // A copy, so the whole paint shows one state even if the entry changes meanwhile.
    const ButtonState st = StateOf(b);
    std::string text = TextOf(b);
    bool enabled = IsWindowEnabled(b) != FALSE;
    PaintControl(b, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, true, [&](HDC hdc, const RECT& r, HBRUSH) {
        if (push) {
            // A check box or radio button with BS_PUSHLIKE has no mark; it shows its check by
            // staying pressed.
            bool pushed = st.pushed || (IsCheckType(t) && st.check);
            DrawPushFace(hdc, r, pushed, t == BS_DEFPUSHBUTTON, st.focus);
            RECT tr = r;
            if (pushed) OffsetRect(&tr, 1, 1);
            DrawLabel(hdc, b, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled, COLOR_BTNTEXT);
            return;
        }
        if (t == BS_GROUPBOX) {
            // The frame starts 6 pixels down so that its top edge runs through the middle of the
            // 13-pixel caption line.
            RECT frame{r.left, r.top + 6, r.right, r.bottom};
            DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
            RECT tr{r.left + 8, r.top, r.right - 8, r.top + 13};
            if (!text.empty()) {
                RECT calc = tr;
                // DT_CALCRECT only measures. The measured text, widened by 2 pixels on both sides,
                // is filled with the face colour to break the frame behind the caption; without
                // text the edge stays whole.
                DrawLabel(hdc, b, text, calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT, enabled, kDcTextColor);
                RECT gap{calc.left - 2, calc.top, calc.right + 2, calc.bottom};
                FillRect(hdc, &gap, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
            }
            DrawLabel(hdc, b, text, tr, DT_LEFT | DT_SINGLELINE, enabled, kDcTextColor);
            return;
        }
        bool leftText = (style & BS_LEFTTEXT) != 0;
        int mid = (r.top + r.bottom) / 2;
        // The mark is 13 pixels square around the middle: in a client area 20 high, mid is 10 and
        // the box reaches from 4 to 17. The label keeps 4 pixels away from it, hence the 17 below.
        RECT box = leftText ? RECT{r.right - 13, mid - 6, r.right, mid + 7} : RECT{r.left, mid - 6, r.left + 13, mid + 7};
        DrawCheckMark(hdc, box, st.check, IsRadio(t), enabled);
        RECT tr = leftText ? RECT{r.left, r.top, r.right - 17, r.bottom} : RECT{r.left + 17, r.top, r.right, r.bottom};
        DrawLabel(hdc, b, text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled, kDcTextColor);
        if (st.focus && !text.empty()) {
            RECT calc = tr;
            DrawLabel(hdc, b, text, calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT, enabled, kDcTextColor);
            int h = calc.bottom - calc.top;
            // The measured rectangle starts at the top because DT_VCENTER was left out, so only
            // its height is used and centred on mid. With text 13 high and mid 10 the focus frame
            // runs from 3 to 18.
            RECT f{calc.left - 1, mid - h / 2 - 1, calc.right + 1, mid - h / 2 + h + 1};
            DrawFocusRect(hdc, &f);
        }
    });
}

LRESULT CALLBACK ButtonProc(HWND b, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    switch (msg) {
    case WM_CREATE: StateOf(b); return 0;
    case WM_NCDESTROY:
        States().erase(b);
        return DefWindowProcA(b, msg, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(TypeOf(b));
    case WM_SETFONT:
        SetWindowFontField(b, reinterpret_cast<HFONT>(wParam));
        if (lParam) Redraw(b);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetWindowFontField(b));
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(b, msg, wParam, lParam);
        Redraw(b);
        return r;
    }
    case WM_ENABLE: Redraw(b); return 0;
    case WM_NCHITTEST:
        // A group box frames other controls: the mouse goes to what it frames.
        if (TypeOf(b) == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProcA(b, msg, wParam, lParam);
    // Reports the background as erased, which leaves all drawing to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(b); return 0;
    case WM_LBUTTONDBLCLK: {
        UINT t = TypeOf(b);
        // These buttons report the second press of a double click as such, with no press or
        // capture, so the release that follows is ignored. For the rest it is an ordinary press,
        // and two fast clicks toggle a check box twice.
        if (IsRadio(t) || t == BS_OWNERDRAW || (GetWindowLongA(b, GWL_STYLE) & BS_NOTIFY)) {
            Notify(b, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
        if (TypeOf(b) == BS_GROUPBOX) return 0;
        SetCapture(b);
        SetFocus(b);
        // Moving the focus runs other window code, which may have destroyed the button.
        if (IsWindow(b)) SetPushed(b, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button raises it and dragging back lowers it again. A press by the
        // space bar does not follow the mouse.
        if (GetCapture() == b && !StateOf(b).spaceDown) SetPushed(b, Inside(b, PointOf(lParam)));
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != b) return 0;
        // Must be worked out before SetPushed clears the state. The button is raised before the
        // capture goes, so WM_CAPTURECHANGED finds nothing left to undo.
        bool click = StateOf(b).pushed && Inside(b, PointOf(lParam));
        SetPushed(b, false);
        ReleaseCapture();
        if (click && IsWindow(b)) Clicked(b);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture lost to something else cancels the press without a click.
        if (IsWindow(b) && StateOf(b).pushed && !StateOf(b).spaceDown) SetPushed(b, false);
        return 0;
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down, so auto-repeat does not press again.
        if (wParam == VK_SPACE && !(lParam & (1 << 30)) && TypeOf(b) != BS_GROUPBOX) {
            StateOf(b).spaceDown = true;
            SetPushed(b, true);
            return 0;
        }
        return DefWindowProcA(b, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && StateOf(b).spaceDown) {
            StateOf(b).spaceDown = false;
            bool click = StateOf(b).pushed;
            SetPushed(b, false);
            if (click) Clicked(b);
            return 0;
        }
        return DefWindowProcA(b, msg, wParam, lParam);
    case WM_SETFOCUS:
        StateOf(b).focus = true;
        FocusChanged(b);
        if (GetWindowLongA(b, GWL_STYLE) & BS_NOTIFY) Notify(b, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        ButtonState& s = StateOf(b);
        s.focus = false;
        // Forgetting the space bar here keeps a key-up that arrives later from counting as a
        // click.
        s.spaceDown = false;
        if (s.pushed) {
            SetPushed(b, false);
            if (GetCapture() == b) ReleaseCapture();
        }
        FocusChanged(b);
        if (GetWindowLongA(b, GWL_STYLE) & BS_NOTIFY) Notify(b, BN_KILLFOCUS);
        return 0;
    }
    case BM_GETCHECK: return IsCheckType(TypeOf(b)) ? StateOf(b).check : 0;
    case BM_SETCHECK: SetCheck(b, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE: {
        const ButtonState& s = StateOf(b);
        // The check value and the two flags use separate bits: a checked button with the focus
        // gives 1 | 8 = 9.
        return (IsCheckType(TypeOf(b)) ? s.check : 0) | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: SetPushed(b, wParam != 0); return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLongA(b, GWL_STYLE);
        // Only the low word holds button styles; the window styles above it, WS_TABSTOP among
        // them, are kept.
        LONG want = (style & ~0xFFFF) | static_cast<LONG>(wParam & 0xFFFF);
        if (want != style) SetWindowLongA(b, GWL_STYLE, want);
        if (lParam) Redraw(b);
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(b)) return 0;
        // Plays a whole click at the client origin, so it takes the capture and the focus as a
        // real one does.
        SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(b, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE: {
        const ButtonState& s = StateOf(b);
        return s.imageType == wParam ? reinterpret_cast<LRESULT>(s.image) : 0;
    }
    case BM_SETIMAGE: {
        ButtonState& s = StateOf(b);
        HANDLE old = s.image;
        s.image = reinterpret_cast<HANDLE>(lParam);
        s.imageType = static_cast<UINT>(wParam);
        Redraw(b);
        // The previous handle goes back to the caller; the button does not delete it.
        return reinterpret_cast<LRESULT>(old);
    }
    default: return DefWindowProcA(b, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterButtonClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive. The redraw styles repaint the whole
    // button on a size change, since labels and marks are placed relative to its edges and middle.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
    wc.lpfnWndProc = ButtonProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "Button";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
