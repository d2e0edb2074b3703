// Window device contexts made for the window manager, and the drawing it
// asks of this floor: background fills, frames and captions, control
// colours and the caret.
#include "gdi/objects.h"
#include "gdi/raster.h"

#if __has_include(<platform/internal/surface.h>) && __has_include(<platform/internal/user_internal.h>)
#include <platform/internal/surface.h>
#include <platform/internal/user_internal.h>
#include <platform/user.h>

#include <cstring>
#include <map>

namespace platform::gdi {

TV_INTERNAL HDC NewWindowDc();
TV_INTERNAL void DestroyDc(HDC hdc);
TV_INTERNAL int FillRectInternal(HDC hdc, const RECT* rc, HBRUSH hbr);

namespace {

// Windows of CS_OWNDC classes keep one DC for their lifetime, with its
// selected objects and palette.
std::map<HWND, HDC>& OwnDcs() {
    static auto* map = new std::map<HWND, HDC>();
    return *map;
}

HDC Acquire(const WindowDcRequest& r) {
    Guard g(GdiLock());
    // Own DCs of windows that are gone are let go first.
    for (auto it = OwnDcs().begin(); it != OwnDcs().end();) {
        if (!IsWindow(it->first)) {
            DestroyDc(it->second);
            it = OwnDcs().erase(it);
        } else {
            ++it;
        }
    }
    bool own = !r.windowDc && r.hwnd && (GetClassLongA(r.hwnd, GCL_STYLE) & CS_OWNDC) != 0;
    HDC hdc = nullptr;
    if (own) {
        auto it = OwnDcs().find(r.hwnd);
        if (it != OwnDcs().end()) hdc = it->second;
    }
    if (!hdc) hdc = NewWindowDc();
    auto dc = LookupDc(hdc);
    if (!dc) return nullptr;
    dc->hwnd = r.hwnd;
    dc->surface = r.surface;
    dc->origin = r.origin;
    dc->visible = r.clip;
    dc->ownDc = own;
    // A fresh paint or GetDC always starts without a clip region of its own.
    dc->s.hasClip = false;
    dc->s.clip.SetEmpty();
    if (own) OwnDcs()[r.hwnd] = hdc;
    return hdc;
}

bool Release(HWND, HDC hdc) {
    Guard g(GdiLock());
    auto dc = LookupDc(hdc);
    if (!dc || !dc->hwnd) return false;
    if (dc->ownDc) return true;
    DestroyDc(hdc);
    return true;
}

void PaintNonClient(HWND hwnd, HDC hdc) {
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    int w = window.right - window.left, h = window.bottom - window.top;
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    RECT r{0, 0, w, h};
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    int cx = origin.x - window.left, cy = origin.y - window.top;
    // Everything outside the client area: frame colour, then the edges.
    HRGN all = CreateRectRgn(0, 0, w, h);
    HRGN inner = CreateRectRgn(cx, cy, cx + client.right, cy + client.bottom);
    CombineRgn(all, all, inner, RGN_DIFF);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRgn(hdc, all, face);
    DeleteObject(face);
    DeleteObject(all);
    DeleteObject(inner);
    if (style & (WS_THICKFRAME | WS_DLGFRAME | WS_BORDER)) {
        if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME))
            DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        else
            DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_MONO | BF_ADJUST);
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int captionHeight = GetSystemMetrics(SM_CYCAPTION);
        RECT bar{r.left, r.top, r.right, std::min<LONG>(r.top + captionHeight - 1, cy)};
        bool active = GetActiveWindow() == hwnd;
        HBRUSH b = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        FillRect(hdc, &bar, b);
        DeleteObject(b);
        char title[256] = {};
        GetWindowTextA(hwnd, title, sizeof title);
        HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT text = bar;
        text.left += 4;
        DrawTextA(hdc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(hdc, old);
    }
    platform::user::PaintScrollBars(hwnd, hdc);
}

// Control colours answer with real brushes (callers may select them), one
// per system colour, rebuilt when the colour changes.
HBRUSH SystemBrush(int index) {
    static std::map<int, std::pair<COLORREF, HBRUSH>> brushes;
    COLORREF color = GetSysColor(index);
    auto& slot = brushes[index];
    if (!slot.second || slot.first != color) {
        if (slot.second) DeleteObject(slot.second);
        slot = {color, CreateSolidBrush(color)};
    }
    return slot.second;
}

HBRUSH CtlColor(HDC hdc, UINT message) {
    Guard g(GdiLock());
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        return SystemBrush(COLOR_WINDOW);
    }
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    return SystemBrush(COLOR_BTNFACE);
}

// The caret is drawn by inverting its rectangle (or through its bitmap),
// so drawing it twice removes it.
void PaintCaret(HWND hwnd, const RECT& rect, HBITMAP bitmap, bool) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    if (bitmap && reinterpret_cast<ULONG_PTR>(bitmap) > 1) {
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, bitmap);
        BitBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (reinterpret_cast<ULONG_PTR>(bitmap) == 1) {
        // A grey caret: every other pixel.
        HBRUSH grey = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        HGDIOBJ old = SelectObject(hdc, grey);
        PatBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
        SelectObject(hdc, old);
    } else {
        InvertRect(hdc, &rect);
    }
    ReleaseDC(hwnd, hdc);
}

const WindowDcProvider kProvider{&Acquire, &Release};
const platform::user::PaintBridge kPainting{&FillRectInternal, &PaintNonClient, &CtlColor, &PaintCaret};

struct Register {
    Register() {
        SetWindowDcProvider(&kProvider);
        platform::user::SetPaintBridge(&kPainting);
    }
} registerProvider;

}  // namespace

}  // namespace platform::gdi
#endif
