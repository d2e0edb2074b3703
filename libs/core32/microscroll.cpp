// The micro scroll bar: two arrow halves that step a 16-bit position inside
// a range and report every step to an associate window.
#include "core32_internal.h"

#include <new>

namespace {

constexpr WORD kDisabled = 0x01;
constexpr WORD kHidden = 0x02;
// Set while the button is held but the pointer has left the pressed half. The press itself stays
// recorded, so coming back in resumes it.
constexpr WORD kOutside = 0x04;
constexpr WORD kFirstPressed = 0x08;
constexpr WORD kSecondPressed = 0x10;

// The delay timer fires once, 400 ms after the press, and hands over to the repeat timer, which
// then steps every 50 ms, about 20 steps a second.
constexpr UINT_PTR kDelayTimer = 500;
constexpr UINT_PTR kRepeatTimer = 501;
constexpr UINT kDelayMs = 400;
constexpr UINT kRepeatMs = 50;

// Sizes the colour table and bounds the index that MSM_CRCOLORSET and MSM_CRCOLORGET accept, so
// valid indexes run from 0 to 4.
constexpr int kColours = 5;
// The scroll code sent after the range or the position was set.
constexpr WORD kPositionSet = 5;

// One record per window, owned by the window: WM_NCCREATE allocates it and stores its pointer in
// the window's extra bytes at offset 0, and WM_NCDESTROY frees it. The window class must therefore
// reserve room for a pointer there.
struct MicroScroll {
    HWND associate;
    DWORD style;
    WORD minimum;
    WORD maximum;
    WORD position;
    WORD state;
    COLORREF colours[kColours];
};

// Null until WM_NCCREATE has stored the record and again once WM_NCDESTROY has cleared it.
MicroScroll* Record(HWND window) { return reinterpret_cast<MicroScroll*>(GetWindowLongPtrA(window, 0)); }

bool Vertical(const MicroScroll& ms) { return (ms.style & MSS_VERTICAL) != 0; }

// An entry of -1 means "follow the system". It is looked up at each paint and not when it is set,
// so a changed system colour shows at the next repaint.
COLORREF Resolve(const MicroScroll& ms, int index) {
    if (ms.colours[index] != static_cast<COLORREF>(-1)) return ms.colours[index];
    switch (index) {
    case MSCOLOR_FACE: return GetSysColor(COLOR_BTNFACE);
    case MSCOLOR_ARROW: return GetSysColor(COLOR_BTNTEXT);
    case MSCOLOR_SHADOW: return GetSysColor(COLOR_BTNSHADOW);
    case MSCOLOR_HIGHLIGHT: return RGB(255, 255, 255);
    default: return GetSysColor(COLOR_WINDOWFRAME);
    }
}

// The halves split the client area at its middle; the first reaches one
// pixel past the middle line so that both share it.
RECT HalfRect(HWND window, const MicroScroll& ms, bool first) {
    RECT rc;
    GetClientRect(window, &rc);
    if (Vertical(ms)) {
        // With a height of 20 the middle is 10: the first half covers rows 0 to 10 and the second
        // rows 10 to 19, because a RECT excludes its bottom edge.
        const int middle = rc.bottom / 2;
        if (first) rc.bottom = middle + 1;
        else rc.top = middle;
    } else {
        const int middle = rc.right / 2;
        if (first) rc.right = middle + 1;
        else rc.left = middle;
    }
    return rc;
}

// UpdateWindow paints before returning, so a pressed half already looks pressed when the associate
// starts handling the step that follows.
void RepaintHalf(HWND window, const MicroScroll& ms, bool first) {
    RECT rc = HalfRect(window, ms, first);
    InvalidateRect(window, &rc, FALSE);
    UpdateWindow(window);
}

// The position travels in the low word of lParam and the scroll code alone in wParam. The high
// word of lParam holds the low 16 bits of the control's handle for a step, but 0 for kPositionSet.
// SendMessageA returns only after the associate has handled the message.
void SendScroll(HWND window, const MicroScroll& ms, WORD code) {
    const WORD high = code == kPositionSet ? 0 : static_cast<WORD>(reinterpret_cast<UINT_PTR>(window) & 0xFFFF);
    SendMessageA(ms.associate, Vertical(ms) ? WM_VSCROLL : WM_HSCROLL, code, MAKELONG(ms.position, high));
}

// The target is passed in and not read from the record, so that a change of associate can notify
// both the old and the new window.
void NotifyCommand(HWND window, HWND target, WORD code) {
    SendMessageA(target, WM_COMMAND, MAKEWPARAM(CORE_ControlId(window), code), reinterpret_cast<LPARAM>(window));
}

// The first half lowers the position and the second raises it; MSS_INVERTRANGE swaps the two. In
// the range 0 to 9 at position 5, the first half gives 4, or 6 when inverted. One of the pressed
// flags must be set, as a clear kFirstPressed is taken for the second half.
void Step(HWND window, MicroScroll& ms) {
    const bool first = (ms.state & kFirstPressed) != 0;
    bool down = first;
    if (ms.style & MSS_INVERTRANGE) down = !down;
    const WORD bound = down ? ms.minimum : ms.maximum;
    if (ms.position == bound) {
        // At the end of the range the position stays put, yet the step is still reported unless
        // MSS_NOPEGSCROLL is set.
        if (ms.style & MSS_NOPEGSCROLL) return;
    } else {
        ms.position = static_cast<WORD>(down ? ms.position - 1 : ms.position + 1);
    }
    // The code names the half that was pressed, not the direction, so MSS_INVERTRANGE does not
    // change it.
    SendScroll(window, ms, first ? 0 : 1);
}

// Three decimal fields separated by commas: minimum, maximum, position.
bool ParseRange(const char* text, WORD values[3]) {
    // "0,9,5" gives 0, 9 and 5. An empty first or second field counts as 0, while blanks, signs
    // and a fourth field make the text invalid.
    int field = 0;
    values[0] = values[1] = values[2] = 0;
    for (const char* p = text;; ++p) {
        if (*p == ',') {
            if (++field > 2) return false;
        } else if (*p == '\0') {
            // A text ending in a comma leaves its last field out.
            return field == 2 && p > text && p[-1] != ',';
        } else if (*p >= '0' && *p <= '9') {
            // Values wrap at 16 bits, so 65537 is read as 1.
            values[field] = static_cast<WORD>(values[field] * 10 + (*p - '0'));
        } else {
            return false;
        }
    }
}

void StopTracking(HWND window) {
    // Either timer may be running, depending on how long the button was held, so both are stopped.
    KillTimer(window, kDelayTimer);
    KillTimer(window, kRepeatTimer);
    // Capture is released only while this window still holds it, so another window's capture is
    // left alone.
    if (GetCapture() == window) ReleaseCapture();
}

// LineTo leaves out its end pixel, which is why callers pass one more than the last pixel they
// want drawn. The old pen is put back so that the caller can delete its own.
void Line(HDC dc, HPEN pen, int x1, int y1, int x2, int y2) {
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
}

// The arrow of one half, 7 pixels across its base and 4 deep, pointing up
// (left) for the first half and down (right) for the second. It is drawn
// row by row so that outline and fill agree to the pixel.
void Arrow(HDC dc, const MicroScroll& ms, const RECT& client, bool first, bool sunk, COLORREF arrow,
           COLORREF highlight) {
    const bool vertical = Vertical(ms);
    const int axis = vertical ? client.bottom : client.right;
    // The arrow sits at the centre of its half. With an axis of 40 the first arrow has along 10,
    // apex 8 and base 11; the second has along 30, apex 31 and base 28.
    int along = first ? axis / 4 : axis * 3 / 4;
    int across = (vertical ? client.right : client.bottom) / 2;
    if (sunk) {
        // A pressed arrow moves one pixel right and down together with its sunken edges.
        ++along;
        ++across;
    }
    const int apex = first ? along - 2 : along + 1;
    const int base = first ? along + 1 : along - 2;
    const int direction = first ? 1 : -1;  // from the apex toward the base
    // Takes coordinates along and across the bar's axis, so one drawing loop serves both
    // orientations.
    auto dot = [&](int a, int c, COLORREF colour) {
        if (vertical) SetPixel(dc, c, a, colour);
        else SetPixel(dc, a, c, colour);
    };
    const bool disabled = (ms.state & kDisabled) != 0;
    for (int k = 0; k <= 3; ++k) {
        const int a = apex + direction * k;
        if (!disabled) {
            // Row k is 2k + 1 pixels wide: 1 at the apex and 7 at the base.
            for (int c = across - k; c <= across + k; ++c) dot(a, c, arrow);
            continue;
        }
        // Edges facing up or left in the arrow colour, those facing down or
        // right in the highlight colour; the others stay undrawn.
        if (a == base) {
            for (int c = across - k; c <= across + k; ++c) dot(a, c, first ? highlight : arrow);
        } else if (first) {
            dot(a, across - k, arrow);
        } else {
            dot(a, across + k, highlight);
        }
    }
}

void Paint(HWND window, MicroScroll& ms) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HPEN pens[kColours];
    // Pens are made for each paint, indexed by the MSCOLOR_ values, so they pick up the current
    // colours without any cached state.
    for (int i = 0; i < kColours; ++i) pens[i] = CreatePen(PS_SOLID, 1, Resolve(ms, i));
    HBRUSH face = CreateSolidBrush(Resolve(ms, MSCOLOR_FACE));

    RECT client;
    GetClientRect(window, &client);
    HGDIOBJ oldPen = SelectObject(dc, pens[MSCOLOR_FRAME]);
    HGDIOBJ oldBrush = SelectObject(dc, face);
    // Frame and face cover the whole client area, which is why WM_ERASEBKGND can skip erasing.
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    if (Vertical(ms)) {
        MoveToEx(dc, 0, client.bottom / 2, nullptr);
        LineTo(dc, client.right, client.bottom / 2);
    } else {
        MoveToEx(dc, client.right / 2, 0, nullptr);
        LineTo(dc, client.right / 2, client.bottom);
    }
    // The pen and brush must be out of the device context before they are deleted below.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);

    for (bool first : {true, false}) {
        const RECT half = HalfRect(window, ms, first);
        // A half held down with the pointer outside it is drawn raised, to show that it is not
        // stepping.
        const bool sunk = (ms.state & (first ? kFirstPressed : kSecondPressed)) && !(ms.state & kOutside);
        // These are the first and last pixels inside the frame lines. A half 16 pixels wide has
        // its frame at 0 and 15, so l is 1 and r is 14.
        const int l = half.left + 1, t = half.top + 1, r = half.right - 2, b = half.bottom - 2;
        if (sunk) {
            Line(dc, pens[MSCOLOR_SHADOW], l, b, l, t);
            Line(dc, pens[MSCOLOR_SHADOW], l, t, r + 1, t);
        } else {
            // Raised look: one highlight line at the left and top, and a shadow two pixels thick
            // at the bottom and right. The order matters, since later lines overwrite the corners.
            Line(dc, pens[MSCOLOR_HIGHLIGHT], l, b, l, t);
            Line(dc, pens[MSCOLOR_HIGHLIGHT], l, t, r + 1, t);
            Line(dc, pens[MSCOLOR_SHADOW], l, b, r + 1, b);
            Line(dc, pens[MSCOLOR_SHADOW], l + 1, b - 1, r + 1, b - 1);
            Line(dc, pens[MSCOLOR_SHADOW], r, t, r, b + 1);
            Line(dc, pens[MSCOLOR_SHADOW], r - 1, t + 1, r - 1, b + 1);
        }
        Arrow(dc, ms, client, first, sunk, Resolve(ms, MSCOLOR_ARROW), Resolve(ms, MSCOLOR_HIGHLIGHT));
    }

    for (HPEN pen : pens) DeleteObject(pen);
    DeleteObject(face);
    EndPaint(window, &ps);
}

// Setters return the previous value. A window, range or position that is refused returns -1 and
// changes nothing.
LRESULT ControlMessage(HWND window, MicroScroll& ms, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case MSM_HWNDASSOCIATESET: {
        HWND next = reinterpret_cast<HWND>(wParam);
        if (!IsWindow(next)) return -1;
        HWND previous = ms.associate;
        // The old associate hears of its loss while it is still the one on record, and the new one
        // is told only after it has been stored. A query made from either handler thus names the
        // window being notified.
        NotifyCommand(window, previous, MSN_ASSOCIATELOSS);
        ms.associate = next;
        NotifyCommand(window, next, MSN_ASSOCIATEGAIN);
        return reinterpret_cast<LRESULT>(previous);
    }
    case MSM_HWNDASSOCIATEGET:
        return reinterpret_cast<LRESULT>(ms.associate);
    case MSM_DWRANGESET: {
        const WORD minimum = LOWORD(lParam), maximum = HIWORD(lParam);
        // The range needs at least two positions, so equal bounds are refused too.
        if (maximum <= minimum) return -1;
        const LRESULT previous = MAKELONG(ms.minimum, ms.maximum);
        // Sent before the new bounds are stored, so an associate that asks for the range while
        // handling this still gets the old one.
        NotifyCommand(window, ms.associate, MSN_RANGECHANGE);
        ms.minimum = minimum;
        ms.maximum = maximum;
        // A position equal to a new bound counts as outside here and is recentred as well. With
        // the new range 0 to 9, position 9 becomes 4 and the associate is told. The sum is formed
        // as an int, so it cannot overflow 16 bits.
        if (!(ms.position > minimum && ms.position < maximum)) {
            ms.position = static_cast<WORD>((minimum + maximum) / 2);
            SendScroll(window, ms, kPositionSet);
        }
        return previous;
    }
    case MSM_DWRANGEGET:
        return MAKELONG(ms.minimum, ms.maximum);
    case MSM_WCURRENTPOSSET: {
        const WORD position = LOWORD(wParam);
        // Unlike the check after a range change, both bounds are allowed here.
        if (position < ms.minimum || position > ms.maximum) return -1;
        const LRESULT previous = ms.position;
        ms.position = position;
        SendScroll(window, ms, kPositionSet);
        return previous;
    }
    case MSM_WCURRENTPOSGET:
        return ms.position;
    case MSM_FNOPEGSCROLLSET:
    case MSM_FINVERTRANGESET: {
        const DWORD bit = msg == MSM_FNOPEGSCROLLSET ? MSS_NOPEGSCROLL : MSS_INVERTRANGE;
        // The previous setting comes back as 0 or 1, while the two getters return the raw style
        // bit, which callers should compare with zero.
        const LRESULT previous = (ms.style & bit) ? 1 : 0;
        if (wParam) ms.style |= bit;
        else ms.style &= ~bit;
        return previous;
    }
    case MSM_FNOPEGSCROLLGET:
        return ms.style & MSS_NOPEGSCROLL;
    case MSM_FINVERTRANGEGET:
        return ms.style & MSS_INVERTRANGE;
    case MSM_CRCOLORSET: {
        const UINT index = LOWORD(wParam);
        if (index >= kColours) return 0;
        const COLORREF previous = ms.colours[index];
        // Storing -1 returns this colour to the system's choice.
        ms.colours[index] = static_cast<COLORREF>(lParam);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        // Going through LONG extends the sign, so an unset colour comes back as -1 in a 64-bit
        // result too.
        return static_cast<LRESULT>(static_cast<LONG>(previous));
    }
    case MSM_CRCOLORGET: {
        const UINT index = LOWORD(wParam);
        if (index >= kColours) return 0;
        return static_cast<LRESULT>(static_cast<LONG>(ms.colours[index]));
    }
    default:
        return 0;
    }
}

}  // namespace

LRESULT CALLBACK MicroScrollWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* record = new (std::nothrow) MicroScroll{};
        // Returning FALSE makes the window's creation fail.
        if (!record) return FALSE;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    MicroScroll* ms = Record(window);
    // Windows can send messages before WM_NCCREATE, such as WM_GETMINMAXINFO, when there is no
    // record yet.
    if (!ms) return DefWindowProcA(window, msg, wParam, lParam);
    if (msg >= WM_USER) return ControlMessage(window, *ms, msg, wParam, lParam);

    switch (msg) {
    case WM_NCDESTROY:
        // Cleared before the delete so that a later message finds null and not a dangling pointer.
        SetWindowLongPtrA(window, 0, 0);
        delete ms;
        return DefWindowProcA(window, msg, wParam, lParam);
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The parent hears the scrolling until MSM_HWNDASSOCIATESET names another window.
        ms->associate = cs->hwndParent;
        ms->style = static_cast<DWORD>(cs->style);
        // Vertical wins when both orientation styles are given.
        if (ms->style & MSS_VERTICAL) ms->style &= ~static_cast<DWORD>(MSS_HORIZONTAL);
        ms->state = 0;
        for (COLORREF& c : ms->colours) c = static_cast<COLORREF>(-1);
        WORD values[3];
        // With MSS_TEXTHASRANGE the window text supplies the starting values; a text that does not
        // parse falls back to 0, 9 and 5.
        if ((ms->style & MSS_TEXTHASRANGE) && cs->lpszName && ParseRange(cs->lpszName, values)) {
            ms->minimum = values[0];
            ms->maximum = values[1];
            ms->position = values[2];
            // "0,9,20" starts at 4, the middle of its range.
            if (ms->position < ms->minimum || ms->position > ms->maximum)
                ms->position = static_cast<WORD>((ms->minimum + ms->maximum) / 2);
        } else {
            ms->minimum = 0;
            ms->maximum = 9;
            ms->position = 5;
        }
        return 0;
    }
    case WM_ENABLE:
        if (wParam) ms->state &= ~kDisabled;
        else ms->state |= kDisabled;
        // The arrows are drawn differently when disabled, so the whole control is repainted.
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        return 0;
    case WM_SHOWWINDOW:
        if (wParam) ms->state &= ~kHidden;
        else ms->state |= kHidden;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(window, *ms);
        return 0;
    case WM_LBUTTONDOWN:
    // In a class with CS_DBLCLKS the second of two quick clicks arrives as a double click;
    // treating it as a press keeps that step.
    case WM_LBUTTONDBLCLK: {
        RECT client;
        GetClientRect(window, &client);
        const int coordinate = Vertical(*ms) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        const int size = Vertical(*ms) ? client.bottom : client.right;
        // The shared middle line counts as the first half: with a size of 20, coordinate 10 still
        // belongs to it.
        const bool first = coordinate <= size / 2;
        // Clearing the old flags first leaves exactly one half pressed and the pointer counted as
        // inside.
        ms->state = static_cast<WORD>((ms->state & ~(kFirstPressed | kSecondPressed | kOutside)) |
                                      (first ? kFirstPressed : kSecondPressed));
        RepaintHalf(window, *ms, first);
        // The first step happens at once. Capture then keeps the mouse messages coming when the
        // pointer leaves the window, which the outside check and the release depend on.
        Step(window, *ms);
        SetCapture(window);
        SetTimer(window, kDelayTimer, kDelayMs, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kDelayTimer) {
            // Windows timers repeat by themselves, so the delay timer must be stopped when the
            // repeat timer takes over. Its tick also falls through to a step.
            KillTimer(window, kDelayTimer);
            SetTimer(window, kRepeatTimer, kRepeatMs, nullptr);
        } else if (wParam != kRepeatTimer) {
            return 0;
        }
        // The timer keeps running while the pointer is outside, and stepping resumes with the next
        // tick after it returns.
        if ((ms->state & (kFirstPressed | kSecondPressed)) && !(ms->state & kOutside)) Step(window, *ms);
        return 0;
    case WM_MOUSEMOVE: {
        if (!(ms->state & (kFirstPressed | kSecondPressed))) return 0;
        const bool first = (ms->state & kFirstPressed) != 0;
        const RECT half = HalfRect(window, *ms, first);
        // The macros keep the sign, which matters under capture, where coordinates left of or
        // above the window are negative.
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const WORD outside = PtInRect(&half, pt) ? 0 : kOutside;
        // Repaints only when the pointer crosses the edge of the half, not on every move.
        if ((ms->state & kOutside) != outside) {
            ms->state = static_cast<WORD>((ms->state & ~kOutside) | outside);
            RepaintHalf(window, *ms, first);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!(ms->state & (kFirstPressed | kSecondPressed))) return 0;
        // Read before the flags are cleared, since the repaint below needs to know which half was
        // pressed.
        const bool first = (ms->state & kFirstPressed) != 0;
        StopTracking(window);
        ms->state &= ~(kFirstPressed | kSecondPressed | kOutside);
        RepaintHalf(window, *ms, first);
        return 0;
    }
    case WM_CANCELMODE:
        // Ends the press without waiting for a button release, so that no timer goes on stepping.
        ms->state &= ~(kFirstPressed | kSecondPressed);
        StopTracking(window);
        return 0;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

namespace {
LRESULT Send(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageA(control, msg, wParam, lParam); }
}  // namespace

LRESULT MSHwndAssociateSet(HWND control, HWND associate) {
    return Send(control, MSM_HWNDASSOCIATESET, reinterpret_cast<WPARAM>(associate), 0);
}
LRESULT MSHwndAssociateGet(HWND control) { return Send(control, MSM_HWNDASSOCIATEGET, 0, 0); }
LRESULT MSDwRangeSet(HWND control, WORD minimum, WORD maximum) {
    return Send(control, MSM_DWRANGESET, 0, MAKELONG(minimum, maximum));
}
LRESULT MSDwRangeGet(HWND control) { return Send(control, MSM_DWRANGEGET, 0, 0); }
LRESULT MSWCurrentPosSet(HWND control, WORD position) { return Send(control, MSM_WCURRENTPOSSET, position, 0); }
LRESULT MSWCurrentPosGet(HWND control) { return Send(control, MSM_WCURRENTPOSGET, 0, 0); }
LRESULT MSFNoPegScrollSet(HWND control, BOOL flag) { return Send(control, MSM_FNOPEGSCROLLSET, flag, 0); }
LRESULT MSFNoPegScrollGet(HWND control) { return Send(control, MSM_FNOPEGSCROLLGET, 0, 0); }
LRESULT MSFInvertRangeSet(HWND control, BOOL flag) { return Send(control, MSM_FINVERTRANGESET, flag, 0); }
LRESULT MSFInvertRangeGet(HWND control) { return Send(control, MSM_FINVERTRANGEGET, 0, 0); }
LRESULT MSCrColorSet(HWND control, UINT index, COLORREF colour) {
    // The sign is extended as in the getter's result, and the control cuts the value back to 32
    // bits. Passing -1 restores the system colour.
    return Send(control, MSM_CRCOLORSET, index, static_cast<LPARAM>(static_cast<LONG>(colour)));
}
LRESULT MSCrColorGet(HWND control, UINT index) { return Send(control, MSM_CRCOLORGET, index, 0); }
