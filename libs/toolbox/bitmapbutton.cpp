// The bitmap, icon and toggle buttons "TVBBControl32", "TVIBControl32" and
// "TVTBControl32": owner-painted buttons whose images are named in their
// window text, sharing one message engine.
#include "toolbox_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs three kinds of owner-painted buttons through one window procedure, told apart by Kind.
// Their state lives in the window's extra slots: pressed or checked, the image handles, and a
// fifth slot that is a flag for push buttons and an image for toggles. Showing the button loads
// the images named in its text and sizes it to fit; mouse, key and focus messages then change the
// slots and ask for a repaint, which Paint draws from them. Clicks reach the parent as posted
// WM_COMMAND messages, and the images go with the window.
enum class Kind { Bitmap, Icon, Toggle };

// Window extra data: five pointer-sized slots.
enum Slot { kState = 0, kImage1, kImage2, kImage3, kFifth, kSlotCount };

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// Computes P ^ (S & (D ^ P)): where the source bit is 0 the brush is drawn, where it is 1 the
// destination stays.
constexpr DWORD kPatternWhereSourceBlack = 0x00B8074A;  // PSDPxax

LONG_PTR Get(HWND hwnd, Slot slot) { return GetWindowLongPtrA(hwnd, slot * static_cast<int>(sizeof(LONG_PTR))); }
void Set(HWND hwnd, Slot slot, LONG_PTR value) {
    SetWindowLongPtrA(hwnd, slot * static_cast<int>(sizeof(LONG_PTR)), value);
}
HBITMAP Image(HWND hwnd, Slot slot) { return reinterpret_cast<HBITMAP>(Get(hwnd, slot)); }

// Posted and not sent, so the parent handles it after the engine is done with the message and
// finds a toggle already in its new state.
void Notify(HWND hwnd) {
    PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(tvtoolbox::ControlId(hwnd), 0), 0);
}

bool CursorInside(HWND hwnd) {
    POINT p;
    RECT w;
    GetCursorPos(&p);
    GetWindowRect(hwnd, &w);
    return PtInRect(&w, p) != FALSE;
}

// "up/down/grey" gives three names, "up//grey" has an empty one in the middle, and an empty text
// gives one empty name. The buffer cuts the text at 79 characters.
std::vector<std::string> ImageNames(HWND hwnd) {
    char text[80];
    GetWindowTextA(hwnd, text, sizeof text);
    std::vector<std::string> names;
    const char* p = text;
    for (;;) {
        const char* slash = std::strchr(p, '/');
        names.emplace_back(p, slash ? static_cast<size_t>(slash - p) : std::strlen(p));
        if (!slash) break;
        p = slash + 1;
    }
    return names;
}

HINSTANCE InstanceOf(HWND hwnd) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)); }

// Adds the frame of 3 pixels on each side that Paint leaves around the image: a 32 by 32 image
// makes a 38 by 38 window.
void ResizeTo(HWND hwnd, int width, int height) {
    SetWindowPos(hwnd, nullptr, 0, 0, width + 6, height + 6, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBITMAP IconBitmap(HWND hwnd, HICON icon) {
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    HDC windowDc = GetDC(hwnd);
    // Made from the window's DC, because a fresh memory DC holds a monochrome bitmap and would
    // give a monochrome result. The caller owns the bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, cx, cy);
    HDC memory = CreateCompatibleDC(windowDc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, cx, cy};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    DrawIcon(memory, 0, 0, icon);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(hwnd, windowDc);
    return bitmap;
}

// Only icons the module has: the window manager hands out placeholder
// handles for names it does not know.
HICON LoadNamedIcon(HINSTANCE instance, LPCSTR name) {
    return FindResourceA(instance, name, RT_GROUP_ICON) ? LoadIconA(instance, name) : nullptr;
}

// Loads the images named in the window text; false when the first one is
// missing, which leaves the button without images.
bool LoadImages(HWND hwnd, Kind kind) {
    std::vector<std::string> names = ImageNames(hwnd);
    names.resize(kind == Kind::Toggle ? 4 : 3);
    HINSTANCE instance = InstanceOf(hwnd);
    HBITMAP images[4] = {};
    if (kind == Kind::Icon) {
        HICON icons[3] = {};
        for (int i = 0; i < 3; ++i)
            if (!names[i].empty()) icons[i] = LoadNamedIcon(instance, names[i].c_str());
        if (!icons[0]) return false;
        // A missing icon falls back to a bitmap of its own made from the
        // normal icon, so that a button without a disabled icon shows its
        // normal one when disabled instead of an embossed copy.
        for (int i = 0; i < 3; ++i) {
            // Equal icon handles share one bitmap, so a name given twice costs one bitmap and
            // DeleteImages has to expect repeated handles.
            for (int j = 0; j < i && !images[i]; ++j)
                if (icons[i] && icons[j] == icons[i]) images[i] = images[j];
            if (!images[i]) images[i] = IconBitmap(hwnd, icons[i] ? icons[i] : icons[0]);
        }
        for (int i = 0; i < 3; ++i) {
            bool seen = false;
            for (int j = 0; j < i; ++j) seen |= icons[j] == icons[i];
            if (icons[i] && !seen) DestroyIcon(icons[i]);
        }
        ResizeTo(hwnd, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    } else {
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty()) images[i] = LoadBitmapA(instance, names[i].c_str());
        if (!images[0]) return false;
        BITMAP bm{};
        GetObjectA(images[0], sizeof bm, &bm);
        ResizeTo(hwnd, bm.bmWidth, bm.bmHeight);
    }
    // Unnamed images borrow an earlier one. A toggle with "off/on" ends up with off, on, off, on:
    // its disabled images equal the normal ones, which Paint takes as the sign to emboss. The
    // second must be filled before the fourth copies it.
    if (!images[1]) images[1] = images[0];
    if (!images[2]) images[2] = images[0];
    if (kind == Kind::Toggle && !images[3]) images[3] = images[1];
    Set(hwnd, kImage1, reinterpret_cast<LONG_PTR>(images[0]));
    Set(hwnd, kImage2, reinterpret_cast<LONG_PTR>(images[1]));
    Set(hwnd, kImage3, reinterpret_cast<LONG_PTR>(images[2]));
    if (kind == Kind::Toggle) Set(hwnd, kFifth, reinterpret_cast<LONG_PTR>(images[3]));
    return true;
}

// Slots may share a handle, so each bitmap is deleted once while each slot is cleared. For push
// buttons the range stops before kFifth, which holds a flag there and not a handle.
void DeleteImages(HWND hwnd, Kind kind) {
    std::vector<HBITMAP> seen;
    Slot last = kind == Kind::Toggle ? kFifth : kImage3;
    for (int s = kImage1; s <= last; ++s) {
        HBITMAP b = Image(hwnd, static_cast<Slot>(s));
        if (!b) continue;
        bool again = false;
        for (HBITMAP o : seen) again |= o == b;
        if (!again) {
            DeleteObject(b);
            seen.push_back(b);
        }
        Set(hwnd, static_cast<Slot>(s), 0);
    }
}

void Polyline3(HDC dc, HPEN pen, POINT a, POINT b, POINT c) {
    SelectObject(dc, pen);
    POINT points[3] = {a, b, c};
    Polyline(dc, points, 3);
}

// The image's pixels that are neither light grey nor white, drawn white one
// pixel down and right and then grey in place over a light-grey field.
void DrawEmbossed(HDC dc, HDC imageDc, const RECT& area) {
    int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return;
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // Copying colour to monochrome turns pixels equal to the source's background colour into 1 and
    // the others into 0. The first copy marks light grey, the second adds white with OR, so 0 is
    // left just where the image has something to emboss.
    COLORREF oldBk = SetBkColor(imageDc, kLightGrey);
    BitBlt(maskDc, 0, 0, w, h, imageDc, 0, 0, SRCCOPY);
    SetBkColor(imageDc, RGB(255, 255, 255));
    BitBlt(maskDc, 0, 0, w, h, imageDc, 0, 0, SRCPAINT);
    SetBkColor(imageDc, oldBk);

    HBRUSH grey = CreateSolidBrush(kLightGrey);
    FillRect(dc, &area, grey);
    DeleteObject(grey);
    // A monochrome source is expanded with these colours: 0 bits to the text colour, 1 bits to the
    // background colour. Black and white give the raster operation pure masks.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldDcBk = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    BitBlt(dc, area.left + 1, area.top + 1, w - 1, h - 1, maskDc, 0, 0, kPatternWhereSourceBlack);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    BitBlt(dc, area.left, area.top, w, h, maskDc, 0, 0, kPatternWhereSourceBlack);
    SelectObject(dc, oldBrush);
    SetBkColor(dc, oldDcBk);
    SetTextColor(dc, oldText);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

void Paint(HWND hwnd, Kind kind) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    bool pressed = Get(hwnd, kState) != 0;
    // A push button held down looks pressed only while the cursor is over it; a toggle shows its
    // stored state wherever the cursor is.
    if (kind != Kind::Toggle) pressed = pressed && CursorInside(hwnd);

    HPEN white2 = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
    HPEN black2 = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN grey = CreatePen(PS_SOLID, 1, kLightGrey);
    HGDIOBJ oldPen = SelectObject(dc, grey);
    Polyline3(dc, pressed ? black2 : white2, {l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1});
    Polyline3(dc, grey, {l, b - 2}, {l, t}, {r - 1, t});
    Polyline3(dc, pressed ? white : black, {r - 2, t + 3}, {r - 2, b - 2}, {l + 3, b - 2});
    Polyline3(dc, grey, {r - 3, t + 3}, {r - 3, b - 3}, {l + 3, b - 3});
    SelectObject(dc, oldPen);

    HBITMAP chosen = Image(hwnd, pressed ? kImage2 : kImage1);
    bool emboss = false;
    if (!IsWindowEnabled(hwnd) && chosen) {
        Slot disabledSlot = kind == Kind::Toggle && Get(hwnd, kState) ? kFifth : kImage3;
        HBITMAP disabled = Image(hwnd, disabledSlot);
        // The same handle in both slots means the disabled image was only borrowed, so there is no
        // picture for this state and the chosen one is embossed.
        if (disabled && disabled != chosen)
            chosen = disabled;
        else
            emboss = true;
    }
    if (chosen) {
        HDC imageDc = CreateCompatibleDC(dc);
        HGDIOBJ oldImage = SelectObject(imageDc, chosen);
        RECT area{3, 3, r - 3, b - 3};
        if (emboss)
            DrawEmbossed(dc, imageDc, area);
        else
            BitBlt(dc, 3, 3, area.right - area.left, area.bottom - area.top, imageDc, 0, 0, SRCCOPY);
        SelectObject(imageDc, oldImage);
        DeleteDC(imageDc);
    }
    if (GetFocus() == hwnd) {
        RECT focus{l + 4, t + 4, r - 4, b - 4};
        if (pressed) OffsetRect(&focus, 1, 1);
        DrawFocusRect(dc, &focus);
    }
    DeleteObject(grey);
    DeleteObject(black);
    DeleteObject(white);
    DeleteObject(black2);
    DeleteObject(white2);
    EndPaint(hwnd, &ps);
}

bool IsStatic(HWND hwnd) {
    char name[16];
    GetClassNameA(hwnd, name, sizeof name);
    return lstrcmpiA(name, "Static") == 0;
}

// Walks the siblings in window order and passes over static labels. It does not wrap: with no
// candidate left in that direction the focus stays put.
void MoveFocus(HWND hwnd, bool forward) {
    UINT direction = forward ? GW_HWNDNEXT : GW_HWNDPREV;
    for (HWND w = GetWindow(hwnd, direction); w; w = GetWindow(w, direction))
        if (!IsStatic(w)) {
            SetFocus(w);
            return;
        }
}

// The part all three buttons share; the caller passes every message on to
// the default procedure afterwards.
void Engine(HWND hwnd, UINT msg, WPARAM wParam, Kind kind) {
    const bool push = kind != Kind::Toggle;
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (push) {
            Set(hwnd, kState, 1);
            SetFocus(hwnd);
            // Capture brings the moves and the release here even when the cursor has left the
            // button. The press began inside, so the flag in kFifth starts at 1.
            SetCapture(hwnd);
            Set(hwnd, kFifth, 1);
        } else {
            Set(hwnd, kState, 1 - Get(hwnd, kState));
            Notify(hwnd);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_MOUSEMOVE:
        if (push && Get(hwnd, kState) == 1) {
            LONG_PTR inside = CursorInside(hwnd) ? 1 : 0;
            // Repaints only when the cursor crosses the button's edge, not on each move.
            if (inside != Get(hwnd, kFifth)) {
                Set(hwnd, kFifth, inside);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        break;
    case WM_LBUTTONUP:
        // Only a release that ends a press on this button clicks it: the
        // release after a double click, or of a press made elsewhere, does not.
        if (push) {
            bool wasPressed = Get(hwnd, kState) == 1;
            Set(hwnd, kState, 0);
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, FALSE);
            if (wasPressed && CursorInside(hwnd)) Notify(hwnd);
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_SPACE) {
            if (!push) {
                Set(hwnd, kState, 1 - Get(hwnd, kState));
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            Notify(hwnd);
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_LEFT || wParam == VK_UP) MoveFocus(hwnd, false);
        if (wParam == VK_RIGHT || wParam == VK_DOWN) MoveFocus(hwnd, true);
        break;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_KILLFOCUS:
        // Losing the focus cancels a press, so a later release does not click. A toggle's state is
        // its check mark and stays.
        if (push) Set(hwnd, kState, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_DESTROY:
        DeleteImages(hwnd, kind);
        break;
    default:
        break;
    }
}

LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Kind kind) {
    switch (msg) {
    case WM_SHOWWINDOW:
        // Tried again on each show as long as the first slot is empty; a button whose first image
        // is missing skips the default handling of this message.
        if (!Image(hwnd, kImage1) && !LoadImages(hwnd, kind)) return 0;
        break;
    case WM_GETDLGCODE:
        return kind == Kind::Bitmap ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTARROWS
                                    : DLGC_BUTTON | DLGC_WANTARROWS;
    case WM_PAINT:
        Paint(hwnd, kind);
        return 0;
    default:
        Engine(hwnd, msg, wParam, kind);
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Register(HINSTANCE module, LPCSTR name, WNDPROC proc) {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules create these buttons. With CS_DBLCLKS the second press of
    // a double click arrives as WM_LBUTTONDBLCLK, which Engine ignores, so it does not flip a
    // toggle again.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    // Five pointer-sized slots, 40 bytes in a 64-bit build. The system zeroes them, and the null
    // tests on the image slots rely on that.
    wc.cbWndExtra = kSlotCount * sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace

LRESULT CALLBACK TVBBWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Procedure(hwnd, msg, wParam, lParam, Kind::Bitmap);
}
LRESULT CALLBACK TVIBWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Procedure(hwnd, msg, wParam, lParam, Kind::Icon);
}
LRESULT CALLBACK TVTBWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Procedure(hwnd, msg, wParam, lParam, Kind::Toggle);
}

// Also 0 when no such child is found, so unchecked and missing look the same to the caller.
int WINAPI TV_IsTBChecked(HWND dialog, WORD id) {
    HWND button = tvtoolbox::ChildById(dialog, id);
    return button ? static_cast<int>(Get(button, kState)) : 0;
}

// Stores the state and repaints without notifying the parent. Engine flips with 1 - state, so the
// value has to be 0 or 1 for a later click to toggle it.
int WINAPI TV_CheckTB(HWND dialog, WORD id, int state) {
    HWND button = tvtoolbox::ChildById(dialog, id);
    if (!button) return 0;
    int previous = static_cast<int>(Get(button, kState));
    Set(button, kState, state);
    InvalidateRect(button, nullptr, FALSE);
    return previous;
}

namespace tvtoolbox {

void RegisterButtonClasses(HINSTANCE module) {
    Register(module, kBitmapButtonClass, TVBBWndProc);
    Register(module, kIconButtonClass, TVIBWndProc);
    Register(module, kToggleButtonClass, TVTBWndProc);
}

}  // namespace tvtoolbox
