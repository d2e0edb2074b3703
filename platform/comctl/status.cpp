// The status bar ("msctls_statusbar32"): parts with right edges (-1: to
// the end), text with border styles or owner-drawn, and a simple mode with
// one part of its own.
#include "common.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::comctl {

namespace {

// The largest count SB_SETPARTS accepts; a bigger request returns FALSE and leaves the parts as
// they were.
constexpr int kMaxParts = 256;
constexpr int kBorderX = 0;
constexpr int kBorderY = 2;
constexpr int kGap = 2;

struct Part {
    // In client pixels. A negative value is resolved to the client's right edge on each PartRect
    // call, so such a part follows a resize.
    int right = -1;
    std::string text;
    UINT type = 0;  // SBT_* bits
    // The lParam of an owner-drawn SB_SETTEXTA, handed back to the parent as itemData and never
    // dereferenced here.
    LPARAM data = 0;
};

struct StatusState {
    // Never empty: it starts with one part and SB_SETPARTS refuses counts below one. WM_SETTEXT
    // and WM_GETTEXT rely on that, as they index parts[0] without a check.
    std::vector<Part> parts{Part{}};
    // Held apart from the parts, so their texts survive a spell in simple mode.
    Part simple;
    bool isSimple = false;
    int minHeight = 0;
    HFONT font = nullptr;
};

StatusState* St(HWND h) { return StateOf<StatusState>(h); }

// Outside simple mode i must be a valid part index; callers check it. With edges {100, 250, -1} in
// a client 400 wide, the parts span 0 to 100, 102 to 250 and 252 to 400.
RECT PartRect(HWND h, StatusState* s, int i) {
    RECT c;
    GetClientRect(h, &c);
    if (s->isSimple) return {kBorderX, kBorderY, c.right - kBorderX, c.bottom};
    int left = kBorderX;
    for (int k = 0; k < i; ++k) {
        int r = s->parts[static_cast<size_t>(k)].right;
        // Each pass overwrites left, so only the part just before i decides it.
        left = (r < 0 ? c.right : r) + kGap;
    }
    int r = s->parts[static_cast<size_t>(i)].right;
    return {left, kBorderY, r < 0 ? c.right : r, c.bottom};
}

// A font 13 pixels high gives 13 + 4 + 4 = 21; a minimum height of 30 would win over that.
int Height(StatusState* s) { return std::max<int>(TextExtent(s->font, "").cy + 2 * kBorderY + 4, s->minHeight); }

void Reposition(HWND h, StatusState* s) {
    // With CCS_NORESIZE the owner places the bar itself, and the computed height goes unused.
    if (GetWindowLongA(h, GWL_STYLE) & CCS_NORESIZE) return;
    HWND parent = GetParent(h);
    if (!parent) return;
    RECT pr;
    GetClientRect(parent, &pr);
    int height = Height(s);
    // Spans the parent's client width along its bottom: a client 400 high and a bar 21 high give y
    // = 379.
    SetWindowPos(h, nullptr, 0, pr.bottom - height, pr.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND h, StatusState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, SysBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int n = s->isSimple ? 1 : static_cast<int>(s->parts.size());
    for (int i = 0; i < n; ++i) {
        const Part& p = s->isSimple ? s->simple : s->parts[static_cast<size_t>(i)];
        RECT r = PartRect(h, s, i);
        // BF_RECT comes without BF_ADJUST, so DrawEdge leaves r alone and the insets below are
        // measured from the outer edge.
        if (!(p.type & SBT_NOBORDERS)) DrawEdge(dc, &r, (p.type & SBT_POPOUT) ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
        if (p.type & SBT_OWNERDRAW) {
            DRAWITEMSTRUCT di{};
            di.CtlID = static_cast<UINT>(GetWindowLongA(h, GWL_ID));
            di.itemID = static_cast<UINT>(s->isSimple ? SB_SIMPLEID : i);
            di.itemAction = ODA_DRAWENTIRE;
            di.hwndItem = h;
            di.hDC = dc;
            di.rcItem = r;
            // Keeps the parent's drawing area one pixel inside the border just drawn.
            InflateRect(&di.rcItem, -1, -1);
            di.itemData = static_cast<ULONG_PTR>(p.data);
            // Sent, not posted: the parent has to draw before EndPaint releases the DC.
            SendMessageA(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            continue;
        }
        RECT tr = r;
        InflateRect(&tr, -3, -1);
        // Tabs separate left, centred and right-aligned pieces.
        std::string t = p.text;
        std::string pieces[3];
        int k = 0;
        for (char ch : t) {
            // Only the first two tabs separate; later ones stay in the right-hand piece. "A\tB\tC"
            // fills all three pieces, while "\t\tC" leaves just the right one.
            if (ch == '\t' && k < 2) ++k;
            else pieces[k] += ch;
        }
        UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
        // The pieces share one rectangle, so long ones can overlap; the transparent background
        // mode keeps a later piece from blotting out an earlier one.
        for (int j = 0; j < 3; ++j)
            if (!pieces[j].empty())
                DrawTextA(dc, pieces[j].c_str(), static_cast<int>(pieces[j].size()), &tr,
                          align[j] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT CALLBACK StatusProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StatusState* s = St(h);
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has attached the state,
    // and the cases below use s unchecked.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        s = AttachState<StatusState>(h);
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource ordinal in place of a pointer, which must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->parts[0].text = cs->lpszName;
        break;
    }
    case WM_CREATE: Reposition(h, s); return 0;
    case WM_NCDESTROY: DetachState<StatusState>(h); break;
    case WM_PAINT: Paint(h, s); return 0;
    // Paint fills the whole client area, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    // A parent can forward its own WM_SIZE here to realign the bar. SetWindowPos may send WM_SIZE
    // again, but once the size no longer changes the nesting ends.
    case WM_SIZE: Reposition(h, s); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
        s->parts[0].text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->parts[0].text.size());
    case WM_GETTEXT:
        if (!lParam || wParam == 0) return 0;
        lstrcpynA(reinterpret_cast<LPSTR>(lParam), s->parts[0].text.c_str(), static_cast<int>(wParam));
        return lstrlenA(reinterpret_cast<LPSTR>(lParam));
    case SB_SETPARTS: {
        int n = static_cast<int>(wParam);
        auto* rights = reinterpret_cast<const int*>(lParam);
        if (n < 1 || n > kMaxParts || !rights) return FALSE;
        // Parts that remain keep their text and type; surplus ones are dropped and new ones start
        // blank.
        s->parts.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s->parts[static_cast<size_t>(i)].right = rights[i];
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        int n = static_cast<int>(s->parts.size());
        auto* out = reinterpret_cast<int*>(lParam);
        // Copies no more edges than the caller has room for, yet the full count is returned, so a
        // null array serves to ask for the count alone.
        for (int i = 0; out && i < n && i < static_cast<int>(wParam); ++i) out[i] = s->parts[static_cast<size_t>(i)].right;
        return n;
    }
    case SB_SETTEXTA: {
        // The low byte selects the part and the next byte holds the style: 0x0201 means part 1
        // with SBT_POPOUT.
        int i = static_cast<int>(wParam & 0xFF);
        Part* p = i == SB_SIMPLEID ? &s->simple : (i < static_cast<int>(s->parts.size()) ? &s->parts[static_cast<size_t>(i)] : nullptr);
        if (!p) return FALSE;
        p->type = static_cast<UINT>(wParam & 0xFF00);
        if (p->type & SBT_OWNERDRAW) {
            // For an owner-drawn part lParam is an opaque value, not necessarily a string, so it
            // is stored rather than copied as text.
            p->data = lParam;
            p->text.clear();
        } else {
            p->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        }
        // SB_SIMPLEID is no index into the parts, so 0 takes its place; in simple mode PartRect
        // ignores the index anyway.
        RECT r = PartRect(h, s, i == SB_SIMPLEID ? 0 : i);
        InvalidateRect(h, &r, TRUE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        int i = static_cast<int>(wParam);
        if (i >= static_cast<int>(s->parts.size()) || i < 0) return 0;
        const Part& p = s->parts[static_cast<size_t>(i)];
        if (p.type & SBT_OWNERDRAW) return msg == SB_GETTEXTA ? p.data : 0;
        // The message carries no buffer size: the caller must provide the length from
        // SB_GETTEXTLENGTHA plus one byte for the terminator.
        if (msg == SB_GETTEXTA && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), p.text.c_str(), p.text.size() + 1);
        // Length in the low word, style in the high word: "Ready" with SBT_POPOUT gives
        // 0x02000005.
        return MAKELONG(p.text.size(), p.type);
    }
    case SB_GETBORDERS: {
        auto* b = reinterpret_cast<int*>(lParam);
        if (!b) return FALSE;
        b[0] = kBorderX;
        b[1] = kBorderY;
        b[2] = kGap;
        return TRUE;
    }
    // Does not resize the bar; the new minimum takes effect at the next Reposition, which WM_SIZE
    // triggers.
    case SB_SETMINHEIGHT: s->minHeight = static_cast<int>(wParam); return 0;
    case SB_SIMPLE:
        s->isSimple = wParam != 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case SB_ISSIMPLE: return s->isSimple;
    case SB_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        int i = static_cast<int>(wParam);
        // In simple mode any non-negative index is accepted and yields the single full-width part.
        if (!r || i < 0 || (!s->isSimple && i >= static_cast<int>(s->parts.size()))) return FALSE;
        *r = PartRect(h, s, s->isSimple ? 0 : i);
        return TRUE;
    }
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

void RegisterStatusClass() { RegisterControlClass(STATUSCLASSNAMEA, StatusProc); }

}  // namespace platform::comctl

// Created with zero size because WM_CREATE positions the bar through Reposition. With CCS_NORESIZE
// it stays empty until the caller sizes it. The style is passed on unchanged, so it must include
// WS_CHILD for wID to act as a control ID.
WINUSERAPI HWND CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID) {
    return CreateWindowExA(0, STATUSCLASSNAMEA, lpszText, static_cast<DWORD>(style), 0, 0, 0, 0, hwndParent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(wID)), nullptr, nullptr);
}
