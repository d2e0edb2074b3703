// ChooseColor: 48 basic colours, 16 custom colours (the caller's array),
// and the custom-colour part with hue/saturation/luminosity (0..240) and
// red/green/blue fields, each kept in step with the others.
#include <platform/commdlg.h>
#include <platform/kernel.h>

#include "template.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::commdlg {

void SetExtendedError(DWORD code);

namespace {

constexpr int kBasicCols = 8;
constexpr int kBasicRows = 6;
constexpr int kCustomCols = 8;
constexpr int kCustomRows = 2;
constexpr int kHslMax = 240;

constexpr COLORREF kBasic[kBasicCols * kBasicRows] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// State of one open dialog. It lives on ChooseColorA's stack for as long as the modal dialog runs,
// and the window procedures reach it through a window property. The colour is held as RGB only;
// hue, saturation and luminosity are worked out from it when needed.
struct ColorDialog {
    CHOOSECOLORA* cc = nullptr;
    COLORREF current = 0;
    COLORREF custom[16] = {};
    // Slot that the next "Add to Custom Colors" overwrites, 0..15.
    int nextCustom = 0;
    // True while Show fills the fields, so that their change notifications are ignored.
    bool updating = false;
    UINT colorOk = 0, setRgb = 0;
};

constexpr char kStateProp[] = "tv.colordlg";
// Null before WM_INITDIALOG has stored the state and after WM_NCDESTROY has removed it; callers
// must check.
ColorDialog* StateOf(HWND d) { return reinterpret_cast<ColorDialog*>(GetPropA(d, kStateProp)); }

struct Hsl {
    int h, s, l;
};

// The largest and smallest channels give luminosity and saturation, and which channel is largest
// picks the sector of the hue circle. RGB(255, 128, 0) has max 1 and min 0, so l = 0.5, s = 1 and
// h = 0.502 / 6, which scales to 20, 240, 120.
Hsl ToHsl(COLORREF c) {
    double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    // Greys have equal channels: hue and saturation stay 0, and the divisions by the difference
    // are skipped.
    if (mx != mn) {
        double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        // Adding 6 when green is below blue keeps the hue from going negative.
        if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
    }
    // The remainder folds a hue that rounds up to 240 back to 0: RGB(255, 0, 1) gives 239.84, then
    // 240, then 0.
    return {static_cast<int>(std::lround(h * kHslMax)) % kHslMax, static_cast<int>(std::lround(s * kHslMax)),
            static_cast<int>(std::lround(l * kHslMax))};
}

// Reverses ToHsl up to rounding. For 0, 240, 60: l = 0.25 and s = 1 give q = 0.5 and p = 0; red
// gets q, green and blue get p, and 0.5 * 255 rounds to 128, so the result is RGB(128, 0, 0).
COLORREF FromHsl(Hsl v) {
    double h = v.h / static_cast<double>(kHslMax), s = v.s / static_cast<double>(kHslMax),
           l = v.l / static_cast<double>(kHslMax);
    // One channel's level at position t on the hue circle: it climbs from p to q, holds, falls
    // back and stays at p. Red and blue are read a third of a turn either side of green, hence the
    // wrap into 0..1.
    auto hue = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double r = l, g = l, b = l;
    if (s > 0) {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        double p = 2 * l - q;
        r = hue(p, q, h + 1.0 / 3);
        g = hue(p, q, h);
        b = hue(p, q, h - 1.0 / 3);
    }
    auto byte = [](double x) { return static_cast<BYTE>(std::clamp(std::lround(x * 255), 0L, 255L)); };
    return RGB(byte(r), byte(g), byte(b));
}

// Brings the fields and the sample in line with the current colour. `except` is the field being
// typed in, which is left alone so that the user's text is not rewritten under the caret; 0 skips
// none.
void Show(HWND d, ColorDialog* s, int except = 0) {
    // SetDlgItemInt raises EN_CHANGE before it returns. Without this flag FieldChanged would run
    // for each field and rebuild the colour from rounded values.
    s->updating = true;
    Hsl v = ToHsl(s->current);
    // The order must match the control ids, which run consecutively from COLOR_HUE to COLOR_BLUE.
    int values[] = {v.h, v.s, v.l, GetRValue(s->current), GetGValue(s->current), GetBValue(s->current)};
    for (int i = 0; i < 6; ++i)
        if (COLOR_HUE + i != except) SetDlgItemInt(d, COLOR_HUE + i, static_cast<UINT>(values[i]), FALSE);
    s->updating = false;
    InvalidateRect(GetDlgItem(d, COLOR_CURRENT), nullptr, TRUE);
}

void FieldChanged(HWND d, ColorDialog* s, int id) {
    if (s->updating) return;
    BOOL ok = FALSE;
    int v = static_cast<int>(GetDlgItemInt(d, id, &ok, FALSE));
    // An emptied field does not parse, so the colour stays as it is until a digit is typed.
    if (!ok) return;
    if (id >= COLOR_RED) {
        // A typed 300 counts as 255, though the field goes on showing 300 because Show skips it.
        v = std::clamp(v, 0, 255);
        int r = GetRValue(s->current), g = GetGValue(s->current), b = GetBValue(s->current);
        (id == COLOR_RED ? r : id == COLOR_GREEN ? g : b) = v;
        s->current = RGB(r, g, b);
    } else {
        // The two values not being edited come from the current colour, not from the text of their
        // fields.
        Hsl h = ToHsl(s->current);
        if (id == COLOR_HUE) h.h = std::clamp(v, 0, kHslMax - 1);
        if (id == COLOR_SAT) h.s = std::clamp(v, 0, kHslMax);
        if (id == COLOR_LUM) h.l = std::clamp(v, 0, kHslMax);
        s->current = FromHsl(h);
    }
    Show(d, s, id);
}

// Cells are numbered row by row, and drawing and hit testing share this function so that they
// agree. In a 210 by 140 box of 8 by 6, cells are 26 by 23 and index 9 is column 1, row 1: {26,
// 23, 52, 46}. The 2 spare pixels at the right and bottom belong to no cell.
RECT Cell(HWND box, int cols, int rows, int index) {
    RECT c;
    GetClientRect(box, &c);
    int w = c.right / cols, h = c.bottom / rows;
    int x = index % cols, y = index / cols;
    return {x * w, y * h, x * w + w, y * h + h};
}

// The colour grids and the sample are owner-drawn statics.
void DrawGrid(const DRAWITEMSTRUCT* di, const COLORREF* colours, int cols, int rows, COLORREF current) {
    FillRect(di->hDC, &di->rcItem, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    for (int i = 0; i < cols * rows; ++i) {
        RECT r = Cell(di->hwndItem, cols, rows, i);
        InflateRect(&r, -3, -3);
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(di->hDC, &r, b);
        DeleteObject(b);
        DrawEdge(di->hDC, &r, EDGE_SUNKEN, BF_RECT);
        // The match is by value, so equal colours are framed together. The frame grows by 2 after
        // the shrink by 3 and so stays inside its own cell.
        if (colours[i] == current) {
            InflateRect(&r, 2, 2);
            FrameRect(di->hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
}

// `p` is in the box's client coordinates. A click on the spare pixels past the last cell finds
// nothing and changes nothing.
void Pick(HWND d, ColorDialog* s, int id, POINT p) {
    HWND box = GetDlgItem(d, id);
    int cols = id == COLOR_BOX1 ? kBasicCols : kCustomCols, rows = id == COLOR_BOX1 ? kBasicRows : kCustomRows;
    for (int i = 0; i < cols * rows; ++i) {
        RECT r = Cell(box, cols, rows, i);
        if (!PtInRect(&r, p)) continue;
        s->current = id == COLOR_BOX1 ? kBasic[i] : s->custom[i];
        // Clicking a custom cell also makes it the slot that the next Add replaces.
        if (id == COLOR_CUSTOM1) s->nextCustom = i;
        Show(d, s);
        // The frame may move from one grid to the other, so both are redrawn.
        InvalidateRect(GetDlgItem(d, COLOR_BOX1), nullptr, TRUE);
        InvalidateRect(GetDlgItem(d, COLOR_CUSTOM1), nullptr, TRUE);
        return;
    }
}

// Replaces the window procedure of both grids to turn clicks into picks; the original procedure is
// kept in a window property and gets the other messages.
LRESULT CALLBACK GridProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto base = reinterpret_cast<WNDPROC>(GetPropA(h, "tv.colorgrid"));
    if (msg == WM_LBUTTONDOWN) {
        HWND d = GetParent(h);
        if (ColorDialog* s = StateOf(d))
            Pick(d, s, GetDlgCtrlID(h), {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        // `base` was read above, so this last message can still be passed on after the property is
        // gone.
        RemovePropA(h, "tv.colorgrid");
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
    }
    return base ? CallWindowProcA(base, h, msg, wParam, lParam) : DefWindowProcA(h, msg, wParam, lParam);
}

void HookGrid(HWND d, int id) {
    HWND g = GetDlgItem(d, id);
    if (!g) return;
    LONG_PTR old = SetWindowLongPtrA(g, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridProc));
    // A message arriving before this property is set finds no original procedure, and GridProc
    // then uses DefWindowProcA.
    SetPropA(g, "tv.colorgrid", reinterpret_cast<HANDLE>(old));
}

// Returns 0 when no hook is enabled, which callers read as "not handled".
UINT_PTR CallHook(ColorDialog* s, HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!(s->cc->Flags & CC_ENABLEHOOK) || !s->cc->lpfnHook) return 0;
    return s->cc->lpfnHook(d, msg, wParam, lParam);
}

INT_PTR CALLBACK ColorProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* s = reinterpret_cast<ColorDialog*>(lParam);
        SetPropA(d, kStateProp, s);
        HookGrid(d, COLOR_BOX1);
        HookGrid(d, COLOR_CUSTOM1);
        if (!(s->cc->Flags & CC_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
        if (s->cc->Flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(d, COLOR_MIX), FALSE);
        // The fields are filled before the hook runs, so the hook can change a finished dialog. It
        // receives the caller's CHOOSECOLORA in lParam, not the internal state.
        Show(d, s);
        CallHook(s, d, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(s->cc));
        return TRUE;
    }
    ColorDialog* s = StateOf(d);
    if (!s) return FALSE;
    if (msg == WM_NCDESTROY) {
        RemovePropA(d, kStateProp);
        return FALSE;
    }
    // Lets a hook set the colour by message. It is handled before the hook is called, and the mask
    // keeps only the three colour bytes.
    if (msg == s->setRgb) {
        s->current = static_cast<COLORREF>(lParam) & 0xFFFFFF;
        Show(d, s);
        return TRUE;
    }
    // A nonzero answer from the hook replaces the handling below, including drawing and buttons.
    if (CallHook(s, d, msg, wParam, lParam)) return TRUE;
    switch (msg) {
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam == COLOR_BOX1) DrawGrid(di, kBasic, kBasicCols, kBasicRows, s->current);
        else if (wParam == COLOR_CUSTOM1) DrawGrid(di, s->custom, kCustomCols, kCustomRows, s->current);
        else if (wParam == COLOR_CURRENT) {
            HBRUSH b = CreateSolidBrush(s->current);
            FillRect(di->hDC, &di->rcItem, b);
            DeleteObject(b);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The hook can refuse the colour: a nonzero result keeps the dialog open.
            if (CallHook(s, d, s->colorOk, 0, reinterpret_cast<LPARAM>(s->cc))) return TRUE;
            EndDialog(d, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case COLOR_ADD:
            s->custom[s->nextCustom] = s->current;
            // Wraps, so after slot 15 the next colour goes into slot 0.
            s->nextCustom = (s->nextCustom + 1) % 16;
            InvalidateRect(GetDlgItem(d, COLOR_CUSTOM1), nullptr, TRUE);
            return TRUE;
        case COLOR_HUE:
        case COLOR_SAT:
        case COLOR_LUM:
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
            if (HIWORD(wParam) == EN_CHANGE) FieldChanged(d, s, LOWORD(wParam));
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

TemplateWriter StandardTemplate() {
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 300, 190, "Color");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 4, 4, 140, 9, "&Basic colors:");
    // Without SS_NOTIFY a static control lets clicks fall through to its parent, and GridProc
    // would not see them.
    t.Item(kStatic, COLOR_BOX1, WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY | WS_TABSTOP, 4, 14, 140, 86, "");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 4, 106, 140, 9, "&Custom colors:");
    t.Item(kStatic, COLOR_CUSTOM1, WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY | WS_TABSTOP, 4, 116, 140, 28, "");
    t.Item(kButton, COLOR_MIX, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 4, 150, 140, 14, "&Define Custom Colors >>");
    t.Item(kButton, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 170, 44, 14, "OK");
    t.Item(kButton, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 52, 170, 44, 14, "Cancel");
    t.Item(kButton, pshHelp, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 100, 170, 44, 14, "&Help");
    t.Item(kStatic, COLOR_CURRENT, WS_VISIBLE | SS_OWNERDRAW, 152, 110, 40, 26, "");
    static const char* labels[] = {"Hu&e:", "&Sat:", "&Lum:", "&Red:", "&Green:", "Bl&ue:"};
    for (int i = 0; i < 6; ++i) {
        // Two columns of three: i = 4 gives x = 248 and y = 124, the green field. The labels must
        // therefore follow the order of the ids.
        short x = static_cast<short>(i < 3 ? 196 : 248), y = static_cast<short>(110 + (i % 3) * 14);
        t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_RIGHT, x, static_cast<short>(y + 2), 24, 9, labels[i]);
        t.Item(kEdit, COLOR_HUE + i, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, static_cast<short>(x + 26), y,
               20, 12, "");
    }
    t.Item(kButton, COLOR_ADD, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 152, 170, 142, 14, "&Add to Custom Colors");
    return t;
}

}  // namespace

}  // namespace platform::commdlg

WINUSERAPI BOOL ChooseColorA(LPCHOOSECOLORA cc) {
    using namespace platform::commdlg;
    // Cleared first, so that FALSE with no error code can mean the user cancelled.
    SetExtendedError(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    ColorDialog s;
    s.cc = cc;
    s.current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0xFFFFFF : 0;
    // The dialog edits a copy of the caller's sixteen colours; without an array they start out
    // white.
    if (cc->lpCustColors) std::copy(cc->lpCustColors, cc->lpCustColors + 16, s.custom);
    else std::fill(std::begin(s.custom), std::end(s.custom), RGB(255, 255, 255));
    // Registered names give the same message numbers to each program that asks, so the caller's
    // hook can recognise them.
    s.colorOk = RegisterWindowMessageA(COLOROKSTRINGA);
    s.setRgb = RegisterWindowMessageA(SETRGBSTRINGA);
    TemplateWriter standard = StandardTemplate();
    const DLGTEMPLATE* tmpl = standard.Get();
    HINSTANCE inst = nullptr;
    if (cc->Flags & CC_ENABLETEMPLATEHANDLE) {
        // With this flag hInstance carries the template itself, not a module. It wins if both
        // template flags are set.
        tmpl = reinterpret_cast<const DLGTEMPLATE*>(cc->hInstance);
    } else if (cc->Flags & CC_ENABLETEMPLATE) {
        inst = reinterpret_cast<HINSTANCE>(cc->hInstance);
        HRSRC res = cc->lpTemplateName ? FindResourceA(inst, cc->lpTemplateName, RT_DIALOG) : nullptr;
        HGLOBAL mem = res ? LoadResource(inst, res) : nullptr;
        tmpl = mem ? static_cast<const DLGTEMPLATE*>(LockResource(mem)) : nullptr;
        if (!tmpl) {
            // A missing name counts as not found; a resource that was found but could not be
            // loaded or locked gets the load error.
            SetExtendedError(res ? CDERR_LOADRESFAILURE : CDERR_FINDRESFAILURE);
            return FALSE;
        }
    }
    if (!tmpl) {
        SetExtendedError(CDERR_NOTEMPLATE);
        return FALSE;
    }
    // The call returns only after the dialog has closed, so passing the address of the local state
    // is valid.
    INT_PTR r = DialogBoxIndirectParamA(inst, tmpl, cc->hwndOwner, ColorProc, reinterpret_cast<LPARAM>(&s));
    if (r == -1) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    // Custom colours are kept even when the dialog is cancelled.
    if (cc->lpCustColors) std::copy(std::begin(s.custom), std::end(s.custom), cc->lpCustColors);
    // On cancel rgbResult keeps the caller's value.
    if (r != IDOK) return FALSE;
    cc->rgbResult = s.current;
    return TRUE;
}
