// The "STATIC" class: text, frames, rectangles, icons and bitmaps.
#include "controls.h"

#include "state.h"

#include <unordered_map>

namespace platform::user::controls {

namespace {

struct StaticState {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

std::unordered_map<HWND, StaticState>& States() {
    static auto* m = new std::unordered_map<HWND, StaticState>;
    return *m;
}

DWORD TypeOf(HWND s) { return static_cast<DWORD>(GetWindowLongA(s, GWL_STYLE)) & SS_TYPEMASK; }
bool Notifies(HWND s) { return (GetWindowLongA(s, GWL_STYLE) & SS_NOTIFY) != 0; }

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
    PaintControl(s, WM_CTLCOLORSTATIC, !filled, [t](HDC hdc, const RECT& r, HBRUSH) {
        int color = -1;
        if (t == SS_BLACKRECT) color = COLOR_WINDOWFRAME;
        if (t == SS_GRAYRECT) color = COLOR_BTNSHADOW;
        if (t == SS_WHITERECT) color = COLOR_WINDOW;
        if (color >= 0) Fill(hdc, r, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color + 1)));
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
    case WM_NCDESTROY:
        States().erase(s);
        return DefWindowProcA(s, msg, wParam, lParam);
    case WM_NCHITTEST: return Notifies(s) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
        SetWindowFontField(s, reinterpret_cast<HFONT>(wParam));
        if (lParam) InvalidateRect(s, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetWindowFontField(s));
    case WM_SETTEXT: {
        DWORD t = TypeOf(s);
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
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(s); return 0;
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
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = StaticProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "STATIC";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
