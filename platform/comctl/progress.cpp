// The progress bar ("msctls_progress32"): a position in a range, filled
// from the left (or the bottom with PBS_VERTICAL), in blocks unless
// PBS_SMOOTH.
#include "common.h"

#include <algorithm>

namespace platform::comctl {

namespace {

// Keeps range, position, step and colours per window and repaints the bar from them. The window
// procedure attaches this state at WM_NCCREATE and detaches it at WM_NCDESTROY; the messages
// between those change it and invalidate the window, and Paint draws the result. The rule low <=
// pos <= high holds throughout.
struct ProgressState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF bk = CLR_DEFAULT;
};

ProgressState* St(HWND h) { return StateOf<ProgressState>(h); }

// Clamps, repaints only on a real change, and returns the previous position, which the PBM_*
// messages pass back.
int SetPos(HWND h, ProgressState* s, int pos) {
    int old = s->pos;
    s->pos = std::clamp(pos, s->low, s->high);
    if (s->pos != old) InvalidateRect(h, nullptr, TRUE);
    return old;
}

void Paint(HWND h, ProgressState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    HBRUSH bk = s->bk == CLR_DEFAULT ? SysBrush(COLOR_BTNFACE) : CreateSolidBrush(s->bk);
    FillRect(dc, &c, bk);
    // Only a brush created here may be deleted; the default one comes from SysBrush and is not
    // this function's own.
    if (s->bk != CLR_DEFAULT) DeleteObject(bk);
    bool vertical = (GetWindowLongA(h, GWL_STYLE) & PBS_VERTICAL) != 0;
    // An empty range would otherwise divide by zero.
    int span = std::max(s->high - s->low, 1);
    RECT in = c;
    InflateRect(&in, -1, -1);
    int length = vertical ? in.bottom - in.top : in.right - in.left;
    // The product can exceed 32 bits with a large range. In a bar 200 by 20 the inner length is
    // 198, so position 30 of 0 to 100 fills 59 pixels.
    int filled = static_cast<int>(static_cast<long long>(length) * (s->pos - s->low) / span);
    RECT f = in;
    if (vertical) f.top = in.bottom - filled;
    else f.right = in.left + filled;
    HBRUSH bar = s->bar == CLR_DEFAULT ? SysBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s->bar);
    if (GetWindowLongA(h, GWL_STYLE) & PBS_SMOOTH) {
        FillRect(dc, &f, bar);
    } else {
        // Blocks are two thirds of the bar's thickness with gaps of 2. Inner thickness 18 gives
        // blocks of 12 every 14 pixels; with 59 filled they start at 0, 14, 28, 42 and 56, and the
        // last is cut to 3.
        int block = std::max<int>((vertical ? in.right - in.left : in.bottom - in.top) * 2 / 3, 2);
        for (int at = 0; at < filled; at += block + 2) {
            RECT b = f;
            if (vertical) {
                b.bottom = in.bottom - at;
                b.top = std::max<LONG>(b.bottom - block, f.top);
            } else {
                b.left = in.left + at;
                b.right = std::min<LONG>(b.left + block, f.right);
            }
            FillRect(dc, &b, bar);
        }
    }
    if (s->bar != CLR_DEFAULT) DeleteObject(bar);
    EndPaint(h, &ps);
}

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressState* s = St(h);
    // Messages can arrive before the state exists or after it is gone.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: AttachState<ProgressState>(h); break;
    case WM_NCDESTROY: DetachState<ProgressState>(h); break;
    case WM_PAINT: Paint(h, s); return 0;
    // Paint fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The old range is packed as two 16-bit halves, so larger limits are cut off here.
        LRESULT old = MAKELONG(s->low, s->high);
        if (msg == PBM_SETRANGE) {
            // The limits are signed 16-bit values; 0xFFF6 means -10.
            s->low = static_cast<short>(LOWORD(lParam));
            s->high = static_cast<short>(HIWORD(lParam));
        } else {
            s->low = static_cast<int>(wParam);
            s->high = static_cast<int>(lParam);
        }
        // std::clamp needs low <= high.
        if (s->high < s->low) std::swap(s->low, s->high);
        s->pos = std::clamp(s->pos, s->low, s->high);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE: {
        auto* r = reinterpret_cast<PBRANGE*>(lParam);
        if (r) *r = {s->low, s->high};
        return wParam ? s->low : s->high;
    }
    case PBM_SETPOS: return SetPos(h, s, static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPos(h, s, s->pos + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        int old = s->step;
        s->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the beginning.
        int next = s->pos + s->step;
        // The overshoot carries over: 95 plus 10 in 0 to 100 gives 5. A negative step mirrors
        // this, and SetPos clamps what is still outside.
        if (next > s->high) next = s->low + (next - s->high);
        if (next < s->low) next = s->high - (s->low - next);
        return SetPos(h, s, next);
    }
    case PBM_GETPOS: return s->pos;
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        COLORREF& c = msg == PBM_SETBARCOLOR ? s->bar : s->bk;
        COLORREF old = c;
        c = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

void RegisterProgressClass() { RegisterControlClass(PROGRESS_CLASSA, ProgressProc); }

}  // namespace platform::comctl
