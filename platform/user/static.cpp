// The "STATIC" class: text, frames, rectangles, icons and bitmaps.
#include "controls.h"

#include "state.h"

#include <platform/gdi.h>

#include <unordered_map>

namespace platform::user::controls {

namespace {

// The handle is borrowed: nothing here deletes an image, neither when it is replaced nor when the
// window goes. A window has an entry only once SetImage has run for it.
struct StaticState {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

// Allocated once and never freed, so it stays usable while static objects are destroyed at exit.
// StaticProc holds the big lock around each use.
std::unordered_map<HWND, StaticState>& States() {
    static auto* m = new std::unordered_map<HWND, StaticState>;
    return *m;
}

DWORD TypeOf(HWND s) { return static_cast<DWORD>(GetWindowLongA(s, GWL_STYLE)) & SS_TYPEMASK; }
bool Notifies(HWND s) { return (GetWindowLongA(s, GWL_STYLE) & SS_NOTIFY) != 0; }

// Hands back the previous image, null the first time, so the sender of STM_SETIMAGE or STM_SETICON
// can dispose of it. The type is stored as given, without a check against the window's style.
HANDLE SetImage(HWND s, UINT type, HANDLE image) {
    StaticState& st = States()[s];
    HANDLE old = st.image;
    st.image = image;
    st.imageType = type;
    InvalidateRect(s, nullptr, TRUE);
    return old;
}

void Paint(HWND s) {
    DWORD t = TypeOf(s);
    // Owner-drawn statics bypass PaintControl, so this branch needs its own BeginPaint and
    // EndPaint; without them the update area would remain and WM_PAINT would come again.
    if (t == SS_OWNERDRAW) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(s, &ps);
        RECT r;
        GetClientRect(s, &r);
        DrawItem(s, ODT_STATIC, 0, ODA_DRAWENTIRE, IsWindowEnabled(s) ? 0 : ODS_DISABLED, hdc, r, 0);
        EndPaint(s, &ps);
        return;
    }
    bool filled = t == SS_BLACKRECT || t == SS_GRAYRECT || t == SS_WHITERECT;
    LONG style = GetWindowLongA(s, GWL_STYLE);
    std::string text = TextOf(s);
    HANDLE image = nullptr;
    // Looked up with find because operator[] would add an entry for a window that never had an
    // image.
    if (auto it = States().find(s); it != States().end()) image = it->second.image;
    bool enabled = IsWindowEnabled(s) != FALSE;
    PaintControl(s, WM_CTLCOLORSTATIC, !filled, [&](HDC hdc, const RECT& r, HBRUSH) {
        // A system colour stands in for a brush as its index plus one, which keeps index 0 from
        // becoming a null handle: COLOR_WINDOW is 5, so the value passed is 6.
        auto brush = [](int color) { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color + 1)); };
        RECT e = r;
        switch (t) {
        case SS_BLACKRECT: Fill(hdc, r, brush(COLOR_WINDOWFRAME)); return;
        case SS_GRAYRECT: Fill(hdc, r, brush(COLOR_BTNSHADOW)); return;
        case SS_WHITERECT: Fill(hdc, r, brush(COLOR_WINDOW)); return;
        case SS_BLACKFRAME: FrameRect(hdc, &r, brush(COLOR_WINDOWFRAME)); return;
        case SS_GRAYFRAME: FrameRect(hdc, &r, brush(COLOR_BTNSHADOW)); return;
        case SS_WHITEFRAME: FrameRect(hdc, &r, brush(COLOR_WINDOW)); return;
        case SS_ETCHEDFRAME: DrawEdge(hdc, &e, EDGE_ETCHED, BF_RECT); return;
        case SS_ETCHEDHORZ: DrawEdge(hdc, &e, EDGE_ETCHED, BF_TOP); return;
        case SS_ETCHEDVERT: DrawEdge(hdc, &e, EDGE_ETCHED, BF_LEFT); return;
        case SS_ICON:
            if (image) DrawIcon(hdc, 0, 0, static_cast<HICON>(image));
            return;
        case SS_BITMAP:
            if (image) {
                HDC mem = CreateCompatibleDC(hdc);
                HGDIOBJ old = SelectObject(mem, image);
                BITMAP bm{};
                GetObjectA(image, sizeof bm, &bm);
                BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                // Puts the DC's own bitmap back first, so the caller's image is no longer selected
                // when the DC goes away.
                SelectObject(mem, old);
                DeleteDC(mem);
            }
            return;
        default: break;
        }
        // Left, centred and right text wraps at words. The other types that get this far, such as
        // SS_SIMPLE and SS_LEFTNOWORDWRAP, stay on one line.
        UINT format = DT_EXPANDTABS;
        if (t == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
        else if (t == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
        else if (t == SS_LEFT) format |= DT_WORDBREAK;
        else format |= DT_SINGLELINE;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        // DT_VCENTER has an effect only together with DT_SINGLELINE, so both are set even when
        // DT_WORDBREAK was chosen above.
        if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
        DrawLabel(hdc, s, text, r, format, enabled, kDcTextColor);
    });
}

LRESULT CALLBACK StaticProc(HWND s, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        DWORD t = TypeOf(s);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0]) {
            if (t == SS_ICON) SetImage(s, IMAGE_ICON, LoadIconA(cs->hInstance, cs->lpszName));
        }
        return 0;
    }
    // Dropped with the window's last message, so a later window that got the same handle value
    // could not inherit the image.
    case WM_NCDESTROY:
        States().erase(s);
        return DefWindowProcA(s, msg, wParam, lParam);
    // Without SS_NOTIFY the mouse passes through to the window underneath, so a plain label does
    // not swallow clicks meant for what lies behind it.
    case WM_NCHITTEST: return Notifies(s) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
        SetWindowFontField(s, reinterpret_cast<HFONT>(wParam));
        if (lParam) InvalidateRect(s, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetWindowFontField(s));
    case WM_SETTEXT: {
        DWORD t = TypeOf(s);
        // For an icon static the text names an icon resource in the window's own instance.
        // DefWindowProcA is not called, so the stored window text does not change.
        if (t == SS_ICON && lParam) {
            SetImage(s, IMAGE_ICON, LoadIconA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(s, GWLP_HINSTANCE)),
                                              reinterpret_cast<LPCSTR>(lParam)));
            return TRUE;
        }
        LRESULT r = DefWindowProcA(s, msg, wParam, lParam);
        InvalidateRect(s, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        if (Notifies(s)) Notify(s, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(s, nullptr, TRUE);
        return 0;
    // Claims the erase without drawing anything; covering the old content is left to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(s); return 0;
    // The click is reported on the press, not the release. A double click therefore gives
    // STN_CLICKED for the first press and STN_DBLCLK for the second.
    case WM_LBUTTONDOWN:
        if (Notifies(s)) Notify(s, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (Notifies(s)) Notify(s, STN_DBLCLK);
        return 0;
    case STM_SETICON: return reinterpret_cast<LRESULT>(SetImage(s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON: {
        auto it = States().find(s);
        return it != States().end() && it->second.imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(it->second.image) : 0;
    }
    case STM_SETIMAGE: return reinterpret_cast<LRESULT>(SetImage(s, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    // The type asked for must match the one stored: after STM_SETICON, asking for IMAGE_BITMAP
    // gives 0 even though an image is set.
    case STM_GETIMAGE: {
        auto it = States().find(s);
        return it != States().end() && it->second.imageType == wParam ? reinterpret_cast<LRESULT>(it->second.image) : 0;
    }
    default: return DefWindowProcA(s, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterStaticClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // WM_LBUTTONDBLCLK arrives only for classes with CS_DBLCLKS, so STN_DBLCLK depends on this
    // style.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = StaticProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "Static";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
