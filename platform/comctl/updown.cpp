// The up-down control ("msctls_updown32"): a position in a range stepped
// by its arrows (clicks, arrow keys with UDS_ARROWKEYS), asking the parent
// first (UDN_DELTAPOS), telling it after (WM_VSCROLL/WM_HSCROLL), and
// writing the position into its buddy window with UDS_SETBUDDYINT.
#include "common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::comctl {

namespace {

// The bounds are kept exactly as the caller gave them, so low may be greater than high. Code that
// needs ordered bounds goes through Lo and Hi, while Step compares the raw pair to learn which way
// is up. With the default 100 to 0, an up step subtracts 1.
struct UpDownState {
    int low = 100;  // Windows' default range runs backwards
    int high = 0;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    // The procedure the buddy had before SetBuddy replaced it. BuddyProc forwards to it and Unhook
    // puts it back.
    WNDPROC buddyProc = nullptr;
};

// Set on the buddy and holding the up-down's handle, since BuddyProc receives only the buddy's own
// handle.
constexpr char kBuddyProp[] = "tv.updown";

UpDownState* St(HWND h) { return StateOf<UpDownState>(h); }
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Base 16 prints the bit pattern, so -1 becomes 0xFFFFFFFF. Base 10 keeps its sign.
std::string Format(HWND h, UpDownState* s, int v) {
    char buf[32];
    if (s->base == 16) {
        std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
        return buf;
    }
    // The sign is left off until the commas are in, because they are placed by counting characters
    // from the right. 1234567 gets one at index 4, then at 1, giving 1,234,567. With the sign
    // included, -123 would come out as -,123.
    std::string digits = std::to_string(std::abs(v));
    if (!(StyleOf(h) & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return (v < 0 ? "-" : "") + digits;
}

void UpdateBuddy(HWND h, UpDownState* s) {
    if (s->buddy && (StyleOf(h) & UDS_SETBUDDYINT)) SetWindowTextA(s->buddy, Format(h, s, s->pos).c_str());
}

// The position as the buddy shows it, when it holds a number.
void ReadBuddy(HWND h, UpDownState* s) {
    // Without a buddy, or without UDS_SETBUDDYINT, the stored position is the only one and stays
    // as it is.
    if (!s->buddy || !(StyleOf(h) & UDS_SETBUDDYINT)) return;
    char buf[64] = "";
    GetWindowTextA(s->buddy, buf, sizeof buf);
    std::string t;
    // Format's thousands separators have to go first, since strtol would stop at the first comma
    // and read 1,234 as 1.
    for (char* p = buf; *p; ++p)
        if (*p != ',') t += *p;
    // An empty buddy keeps the old position. strtol would report 0 with its end at the terminator,
    // which the test below would accept as a number.
    if (t.empty()) return;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, s->base == 16 ? 16 : 10);
    // The whole text must parse, so "12a" changes nothing. The value is not limited to the range
    // here; Step does that after adding its delta.
    if (end && *end == 0) s->pos = static_cast<int>(v);
}

// std::clamp requires its lower bound not to exceed its upper one, which low and high alone do not
// guarantee.
int Lo(UpDownState* s) { return std::min(s->low, s->high); }
int Hi(UpDownState* s) { return std::max(s->low, s->high); }

// Clicks and arrow keys, in the control or its buddy, all end up here, with dir 1 for up and -1
// for down. Text typed into the buddy is read first so that the step starts from what the user
// sees.
void Step(HWND h, UpDownState* s, int dir) {
    ReadBuddy(h, s);
    // "Up" moves towards the range's upper value, whichever way it runs.
    int delta = s->high >= s->low ? dir : -dir;
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = delta;
    // A nonzero answer cancels the step before the position moves. The parent may also rewrite
    // iDelta, which is why the sum below reads it back from nm rather than using delta.
    if (SendNotify(h, UDN_DELTAPOS, &nm.hdr)) return;
    int next = s->pos + nm.iDelta;
    // Passing an end either stops there or, with UDS_WRAP, lands exactly on the other end, however
    // far the step overshot. In 0 to 100, stepping up from 100 gives 101, which becomes 0 with
    // wrapping and 100 without.
    if (next > Hi(s)) next = (StyleOf(h) & UDS_WRAP) ? Lo(s) : Hi(s);
    if (next < Lo(s)) next = (StyleOf(h) & UDS_WRAP) ? Hi(s) : Lo(s);
    s->pos = next;
    // Written before the parent is told, so a scroll handler that reads the buddy's text finds the
    // new value.
    UpdateBuddy(h, s);
    UINT msg = (StyleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // The position travels in the high word, so just its low 16 bits arrive: 70000 is sent as
    // 4464.
    SendMessageA(GetParent(h), msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s->pos)),
                 reinterpret_cast<LPARAM>(h));
    SendMessageA(GetParent(h), msg, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(h));
}

// Stands in for the buddy's own procedure while the two are paired. It takes the up and down keys
// for stepping and passes other messages on.
LRESULT CALLBACK BuddyProc(HWND b, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto ud = reinterpret_cast<HWND>(GetPropA(b, kBuddyProp));
    UpDownState* s = ud ? St(ud) : nullptr;
    // Fetched up front because the final WM_NCDESTROY must still reach the original procedure
    // after the hook has been removed.
    WNDPROC base = s ? s->buddyProc : nullptr;
    if (s && msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && (StyleOf(ud) & UDS_ARROWKEYS)) {
        Step(ud, s, wParam == VK_UP ? 1 : -1);
        return 0;
    }
    // The buddy is going away before the up-down. Clearing s->buddy keeps later steps from using a
    // dead handle.
    if (msg == WM_NCDESTROY) {
        RemovePropA(b, kBuddyProp);
        if (s) {
            SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
            s->buddy = nullptr;
        }
    }
    return base ? CallWindowProcA(base, b, msg, wParam, lParam) : DefWindowProcA(b, msg, wParam, lParam);
}

// Leaves s->buddy set; both callers overwrite it straight afterwards.
void Unhook(UpDownState* s) {
    if (!s->buddy || !IsWindow(s->buddy)) return;
    RemovePropA(s->buddy, kBuddyProp);
    SetWindowLongPtrA(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->buddyProc));
}

// Returns the previous buddy, which UDM_SETBUDDY hands to its caller. A null buddy just detaches
// the old one.
HWND SetBuddy(HWND h, UpDownState* s, HWND buddy) {
    HWND old = s->buddy;
    // Must come before the new hook. If the same window were set twice without it, the saved
    // procedure would be BuddyProc itself, which would then call itself without end.
    Unhook(s);
    s->buddy = buddy;
    if (!buddy) return old;
    SetPropA(buddy, kBuddyProp, h);
    s->buddyProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
    DWORD style = StyleOf(h);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        // Sits against the buddy's side, as tall as it, and the buddy gives up the room.
        RECT br;
        GetWindowRect(buddy, &br);
        HWND parent = GetParent(h);
        // GetWindowRect gives screen coordinates, while MoveWindow expects a child's position
        // relative to its parent. The RECT is converted as two points.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
        RECT mine;
        GetWindowRect(h, &mine);
        int w = mine.right - mine.left;
        if (w <= 0) w = GetSystemMetrics(SM_CXVSCROLL);
        // The pair together fills the buddy's old rectangle. A buddy 100 wide with a control 16
        // wide shrinks to 84; the control then sits at offset 84 on the right, or at 0 with the
        // buddy moved to 16.
        int bw = br.right - br.left - w;
        if (style & UDS_ALIGNRIGHT) {
            MoveWindow(buddy, br.left, br.top, bw, br.bottom - br.top, TRUE);
            MoveWindow(h, br.left + bw, br.top, w, br.bottom - br.top, TRUE);
        } else {
            MoveWindow(buddy, br.left + w, br.top, bw, br.bottom - br.top, TRUE);
            MoveWindow(h, br.left, br.top, w, br.bottom - br.top, TRUE);
        }
    }
    UpdateBuddy(h, s);
    return old;
}

void Paint(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    bool horz = (StyleOf(h) & UDS_HORZ) != 0;
    RECT a = c, b = c;
    // The halves split at the same midpoint that the mouse handler tests, so a change here needs
    // the same change there.
    if (horz) a.right = b.left = (c.left + c.right) / 2;
    else a.bottom = b.top = (c.top + c.bottom) / 2;
    FillRect(dc, &c, SysBrush(COLOR_BTNFACE));
    DrawEdge(dc, &a, EDGE_RAISED, BF_RECT);
    DrawEdge(dc, &b, EDGE_RAISED, BF_RECT);
    EndPaint(h, &ps);
}

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    UpDownState* s = St(h);
    // Messages can arrive before WM_NCCREATE attaches the state and after WM_NCDESTROY frees it,
    // and the cases below use s unchecked.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: AttachState<UpDownState>(h); break;
    case WM_CREATE:
        if (StyleOf(h) & UDS_AUTOBUDDY) {
            // The buddy is the sibling just before this one in z-order, so it has to exist
            // already.
            HWND prev = GetWindow(h, GW_HWNDPREV);
            if (prev) SetBuddy(h, s, prev);
        }
        return 0;
    // The buddy may outlive this control, so its procedure is restored while the state holding it
    // still exists.
    case WM_DESTROY: Unhook(s); s->buddy = nullptr; break;
    case WM_NCDESTROY: DetachState<UpDownState>(h); break;
    case WM_PAINT: Paint(h); return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click, and has to step too.
    case WM_LBUTTONDBLCLK: {
        RECT c;
        GetClientRect(h, &c);
        POINT p = PointOf(lParam);
        bool first = (StyleOf(h) & UDS_HORZ) ? p.x < (c.left + c.right) / 2 : p.y < (c.top + c.bottom) / 2;
        // The top (or left) arrow counts up, except that left is down for horizontal ones.
        int dir = (StyleOf(h) & UDS_HORZ) ? (first ? -1 : 1) : (first ? 1 : -1);
        Step(h, s, dir);
        return 0;
    }
    case WM_KEYDOWN:
        if ((StyleOf(h) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
            Step(h, s, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case UDM_SETRANGE:
        // The casts to short keep the sign: a word of 0xFFFF means -1, not 65535.
        s->low = static_cast<short>(HIWORD(lParam));
        s->high = static_cast<short>(LOWORD(lParam));
        s->pos = std::clamp(s->pos, Lo(s), Hi(s));
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(s->high), static_cast<WORD>(s->low));
    case UDM_SETRANGE32:
        s->low = static_cast<int>(wParam);
        s->high = static_cast<int>(lParam);
        s->pos = std::clamp(s->pos, Lo(s), Hi(s));
        return 0;
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = s->low;
        if (lParam) *reinterpret_cast<int*>(lParam) = s->high;
        return 0;
    case UDM_SETPOS: {
        int old = s->pos;
        s->pos = std::clamp(static_cast<int>(static_cast<short>(LOWORD(lParam))), Lo(s), Hi(s));
        UpdateBuddy(h, s);
        return old;
    }
    // Reading the buddy first makes a number typed there count without a step.
    case UDM_GETPOS: ReadBuddy(h, s); return MAKELONG(static_cast<WORD>(s->pos), 0);
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(h, s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETBASE: {
        int old = s->base;
        // Zero marks refusal and cannot be confused with a previous base, which is 10 or 16.
        if (wParam != 10 && wParam != 16) return 0;
        s->base = static_cast<int>(wParam);
        UpdateBuddy(h, s);
        return old;
    }
    case UDM_GETBASE: return s->base;
    case UDM_SETACCEL: return TRUE;
    case UDM_GETACCEL: return 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

void RegisterUpDownClass() { RegisterControlClass(UPDOWN_CLASSA, UpDownProc); }

}  // namespace platform::comctl
