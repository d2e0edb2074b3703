// ChooseFont: the font families GDI knows, four styles, point sizes (typed
// or picked), and with CF_EFFECTS underline, strikeout and one of sixteen
// colours; the answer goes back as a LOGFONT for the screen's resolution.
#include <platform/commdlg.h>
#include <platform/kernel.h>

#include "template.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform::commdlg {

// Checks the caller's CHOOSEFONTA, gathers the font families into a FontDialog and runs a modal
// dialog whose fields become a LOGFONTA again on OK. ChooseFontA keeps the FontDialog on its
// stack; Fill has to run before the dialog, since Init and Current need the families and the
// resolution. FontProc ties that state to the window through a property and offers later messages
// to the caller's hook first. OK and WM_CHOOSEFONT_GETLOGFONT both read the fields through
// Current. The caller's structure is filled in on an accepted OK, while failures go out through
// SetExtendedError.
void SetExtendedError(DWORD code);

namespace {

// a * b / c, rounded, in 64 bits.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long p = static_cast<long long>(a) * b;
    // Half the divisor is added away from zero before the truncating division, so 10 points at 96
    // dpi give (960 + 36) / 72 = 13, and 13 pixels give (936 + 48) / 96 = 10 points again.
    long long q = p >= 0 ? (p + std::abs(c) / 2) / c : (p - std::abs(c) / 2) / c;
    return static_cast<int>(q);
}

// Suggestions for the size list; the standard combo box also takes typed sizes, which Current
// checks against the limits.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The index is a pair of bits, 1 for italic and 2 for bold, which Init composes and Current takes
// apart. Reordering the names would break both.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
struct NamedColour {
    COLORREF rgb;
    const char* name;
};
// The position in this table is also the position in cmb4, so the list must stay in this order and
// the combo box must not sort.
constexpr NamedColour kColours[] = {
    {RGB(0, 0, 0), "Black"},       {RGB(128, 0, 0), "Maroon"},   {RGB(0, 128, 0), "Green"},
    {RGB(128, 128, 0), "Olive"},   {RGB(0, 0, 128), "Navy"},     {RGB(128, 0, 128), "Purple"},
    {RGB(0, 128, 128), "Teal"},    {RGB(128, 128, 128), "Gray"}, {RGB(192, 192, 192), "Silver"},
    {RGB(255, 0, 0), "Red"},       {RGB(0, 255, 0), "Lime"},     {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 0, 255), "Blue"},      {RGB(255, 0, 255), "Fuchsia"}, {RGB(0, 255, 255), "Aqua"},
    {RGB(255, 255, 255), "White"},
};

// Character set and pitch are kept beside the name because the combo box holds names alone, and
// Current has to put the matching values into the LOGFONT.
struct Family {
    std::string name;
    BYTE charSet = ANSI_CHARSET;
    BYTE pitchAndFamily = 0;
};

struct FontDialog {
    CHOOSEFONTA* cf = nullptr;
    std::vector<Family> families;
    // Vertical dots per inch, set by Fill; it converts between points and lfHeight in both
    // directions and must not be zero.
    int dpi = 96;
};

constexpr char kStateProp[] = "tv.fontdlg";
// Null until WM_INITDIALOG has stored the pointer and again after WM_NCDESTROY, which FontProc has
// to allow for.
FontDialog* StateOf(HWND d) { return reinterpret_cast<FontDialog*>(GetPropA(d, kStateProp)); }

// Enumeration callback: a return of 1 asks GDI for the next family, so a family that is skipped
// also returns 1 instead of ending the enumeration.
int CALLBACK AddFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM lParam) {
    auto* s = reinterpret_cast<FontDialog*>(lParam);
    // The low two bits of lfPitchAndFamily hold the pitch; the family bits above them are masked
    // off before the comparison.
    if ((s->cf->Flags & CF_FIXEDPITCHONLY) && (lf->lfPitchAndFamily & 3) != FIXED_PITCH) return 1;
    // A name that differs from a listed one in case alone counts as a duplicate, and the first one
    // found keeps its character set and pitch.
    for (const auto& f : s->families)
        if (lstrcmpiA(f.name.c_str(), lf->lfFaceName) == 0) return 1;
    s->families.push_back({lf->lfFaceName, lf->lfCharSet, lf->lfPitchAndFamily});
    return 1;
}

void Fill(FontDialog* s) {
    // The caller's DC is used only when CF_PRINTERFONTS comes with it; otherwise the screen DC
    // gives the fonts and the resolution.
    HDC dc = s->cf->hDC && (s->cf->Flags & CF_PRINTERFONTS) ? s->cf->hDC : GetDC(nullptr);
    s->dpi = GetDeviceCaps(dc, LOGPIXELSY);
    if (s->dpi <= 0) s->dpi = 96;
    EnumFontFamiliesA(dc, nullptr, AddFamily, reinterpret_cast<LPARAM>(s));
    // A DC taken from GetDC is given back here, while the caller's own stays with the caller.
    if (dc != s->cf->hDC) ReleaseDC(nullptr, dc);
    std::sort(s->families.begin(), s->families.end(),
              [](const Family& a, const Family& b) { return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0; });
}

int Select(HWND d, int id, const char* text) {
    // The start index -1 makes the search begin at the top of the list. A failed search gives a
    // negative result, which leaves the selection as it was and tells the caller to fall back.
    int i = static_cast<int>(SendDlgItemMessageA(d, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    if (i >= 0) SendDlgItemMessageA(d, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return i;
}

std::string Text(HWND d, int id) {
    char buf[LF_FACESIZE * 2] = "";
    GetDlgItemTextA(d, id, buf, sizeof buf);
    return buf;
}

// The LOGFONT the fields describe; false (with the field focused) when the
// size is not a number within the limits.
bool Current(HWND d, FontDialog* s, LOGFONTA& lf, int& points, bool complain) {
    CHOOSEFONTA* cf = s->cf;
    // Starting from the caller's LOGFONT carries through the fields the dialog has no control for,
    // such as the escapement.
    lf = cf->lpLogFont ? *cf->lpLogFont : LOGFONTA{};
    int fi = static_cast<int>(SendDlgItemMessageA(d, cmb1, CB_GETCURSEL, 0, 0));
    if (fi >= 0) {
        char face[LF_FACESIZE] = "";
        SendDlgItemMessageA(d, cmb1, CB_GETLBTEXT, static_cast<WPARAM>(fi), reinterpret_cast<LPARAM>(face));
        lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
        // The list index can't be used on families, because a combo box or template may order the
        // names differently; the entry is looked up by its text.
        for (const auto& f : s->families)
            if (f.name == face) {
                lf.lfCharSet = f.charSet;
                lf.lfPitchAndFamily = f.pitchAndFamily;
            }
    }
    int style = static_cast<int>(SendDlgItemMessageA(d, cmb2, CB_GETCURSEL, 0, 0));
    // Without a selection the style counts as Regular, index 0.
    if (style < 0) style = 0;
    lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & 1) ? 1 : 0;
    std::string size = Text(d, cmb3);
    char* end = nullptr;
    long v = std::strtol(size.c_str(), &end, 10);
    int lo = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMin : 1, hi = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMax : 1638;
    // strtol stops at the first character it can't use, so "12pt" leaves *end at 'p' and is
    // refused, as is an empty field. By this point lf already has the face and style, but still
    // the old height.
    if (size.empty() || !end || *end || v < lo || v > hi) {
        if (complain) {
            char msg[96];
            if (size.empty() || !end || *end) lstrcpynA(msg, "Size must be a number.", sizeof msg);
            else wsprintfA(msg, "Size must be between %d and %d points.", lo, hi);
            MessageBoxA(d, msg, "Font", MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(d, cmb3));
        }
        return false;
    }
    points = static_cast<int>(v);
    // A negative lfHeight asks for character height without internal leading, which is what a
    // point size means: 12 points at 96 dpi become -16.
    lf.lfHeight = -MulDiv(points, s->dpi, 72);
    // Zero lets GDI pick the width that suits the new height; a width kept from the old font would
    // distort it.
    lf.lfWidth = 0;
    if (cf->Flags & CF_EFFECTS) {
        lf.lfUnderline = IsDlgButtonChecked(d, chx2) ? 1 : 0;
        lf.lfStrikeOut = IsDlgButtonChecked(d, chx1) ? 1 : 0;
    }
    return true;
}

// Returns 0 when no hook is enabled, which FontProc reads as "not handled"; a nonzero answer ends
// the processing of the message.
UINT_PTR Hook(FontDialog* s, HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!(s->cf->Flags & CF_ENABLEHOOK) || !s->cf->lpfnHook) return 0;
    return s->cf->lpfnHook(d, msg, wParam, lParam);
}

void Init(HWND d, FontDialog* s) {
    CHOOSEFONTA* cf = s->cf;
    for (const auto& f : s->families) SendDlgItemMessageA(d, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
    for (const char* st : kStyles) SendDlgItemMessageA(d, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(st));
    for (int sz : kSizes) {
        if ((cf->Flags & CF_LIMITSIZE) && (sz < cf->nSizeMin || sz > cf->nSizeMax)) continue;
        SendDlgItemMessageA(d, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(sz).c_str()));
    }
    for (const auto& c : kColours) SendDlgItemMessageA(d, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
    int colour = 0;
    // The high byte of the COLORREF is masked off before comparing. A colour outside the table
    // leaves index 0, Black, selected.
    for (size_t i = 0; i < std::size(kColours); ++i)
        if (kColours[i].rgb == (cf->rgbColors & 0xFFFFFF)) colour = static_cast<int>(i);
    SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, static_cast<WPARAM>(colour), 0);
    bool effects = (cf->Flags & CF_EFFECTS) != 0;
    for (int id : {grp1, chx1, chx2, stc4, cmb4}) ShowWindow(GetDlgItem(d, id), effects ? SW_SHOW : SW_HIDE);
    if (!(cf->Flags & CF_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
    if (!(cf->Flags & CF_APPLY)) ShowWindow(GetDlgItem(d, psh3), SW_HIDE);
    // iPointSize is in tenths of a point, so 120 means 12; without a usable value the dialog
    // starts at 10.
    int points = cf->iPointSize > 0 ? cf->iPointSize / 10 : 10;
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
        const LOGFONTA& lf = *cf->lpLogFont;
        if (Select(d, cmb1, lf.lfFaceName) < 0) SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, 0, 0);
        int style = (lf.lfItalic ? 1 : 0) + (lf.lfWeight >= FW_BOLD ? 2 : 0);
        SendDlgItemMessageA(d, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
        // The height overrides iPointSize. Its sign is dropped, so -16 at 96 dpi gives (1152 + 48)
        // / 96 = 12 points.
        if (lf.lfHeight) points = MulDiv(std::abs(lf.lfHeight), 72, s->dpi);
        CheckDlgButton(d, chx2, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, chx1, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    } else {
        SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageA(d, cmb2, CB_SETCURSEL, 0, 0);
    }
    // A size missing from the list, such as 13, is put into the edit part as text.
    if (Select(d, cmb3, std::to_string(points).c_str()) < 0) SetDlgItemTextA(d, cmb3, std::to_string(points).c_str());
}

INT_PTR CALLBACK FontProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* s = reinterpret_cast<FontDialog*>(lParam);
        SetPropA(d, kStateProp, s);
        Init(d, s);
        // The hook runs after Init, so it finds the controls filled and can change them; it gets
        // the CHOOSEFONTA in lParam, not the internal state.
        Hook(s, d, msg, wParam, reinterpret_cast<LPARAM>(s->cf));
        return TRUE;
    }
    FontDialog* s = StateOf(d);
    if (!s) return FALSE;
    if (msg == WM_NCDESTROY) {
        RemovePropA(d, kStateProp);
        return FALSE;
    }
    if (Hook(s, d, msg, wParam, lParam)) return TRUE;
    if (msg == WM_CHOOSEFONT_GETLOGFONT) {
        LOGFONTA lf{};
        int points = 0;
        // Asked by message, Current stays silent about a bad size, and the caller still gets what
        // was filled in so far.
        Current(d, s, lf, points, false);
        if (lParam) *reinterpret_cast<LOGFONTA*>(lParam) = lf;
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        LOGFONTA lf{};
        int points = 0;
        // A refused size keeps the dialog open, before anything has been written to the caller's
        // structure.
        if (!Current(d, s, lf, points, true)) return TRUE;
        CHOOSEFONTA* cf = s->cf;
        if (cf->lpLogFont) *cf->lpLogFont = lf;
        cf->iPointSize = points * 10;
        int colour = static_cast<int>(SendDlgItemMessageA(d, cmb4, CB_GETCURSEL, 0, 0));
        if ((cf->Flags & CF_EFFECTS) && colour >= 0) cf->rgbColors = kColours[colour].rgb;
        // The type bits come from the finished lf: Bold Italic sets both bold and italic, and
        // regular is set when neither applies.
        cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (lf.lfWeight >= FW_BOLD ? BOLD_FONTTYPE : 0) |
                                          (lf.lfItalic ? ITALIC_FONTTYPE : 0) |
                                          (lf.lfWeight < FW_BOLD && !lf.lfItalic ? REGULAR_FONTTYPE : 0));
        if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle) {
            int style = static_cast<int>(SendDlgItemMessageA(d, cmb2, CB_GETCURSEL, 0, 0));
            // The caller's style buffer must have room for LF_FACESIZE characters.
            lstrcpynA(cf->lpszStyle, kStyles[std::max(style, 0)], LF_FACESIZE);
        }
        EndDialog(d, IDOK);
        return TRUE;
    }
    case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

// The item order is the tab order, and each label stands right before its combo box so that its
// mnemonic moves the focus there. Styles, sizes and colours go without CBS_SORT: the first and
// last are read back by index, and sorting sizes as text would put "10" before "8".
TemplateWriter StandardTemplate() {
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 264, 150, "Font");
    t.Item(kStatic, stc1, WS_VISIBLE | SS_LEFT, 6, 3, 94, 9, "&Font:");
    t.Item(kComboBox, cmb1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 6, 13, 94, 80, "");
    t.Item(kStatic, stc2, WS_VISIBLE | SS_LEFT, 108, 3, 64, 9, "Font st&yle:");
    t.Item(kComboBox, cmb2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 108, 13, 64, 60, "");
    t.Item(kStatic, stc3, WS_VISIBLE | SS_LEFT, 179, 3, 32, 9, "&Size:");
    t.Item(kComboBox, cmb3, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 179, 13, 32, 80, "");
    t.Item(kButton, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 218, 6, 40, 14, "OK");
    t.Item(kButton, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 218, 23, 40, 14, "Cancel");
    t.Item(kButton, psh3, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 218, 40, 40, 14, "&Apply");
    t.Item(kButton, pshHelp, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 218, 57, 40, 14, "&Help");
    t.Item(kButton, grp1, WS_VISIBLE | BS_GROUPBOX, 6, 72, 84, 64, "Effects");
    t.Item(kButton, chx1, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 82, 76, 10, "Stri&keout");
    t.Item(kButton, chx2, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 94, 76, 10, "&Underline");
    t.Item(kStatic, stc4, WS_VISIBLE | SS_LEFT, 10, 106, 30, 9, "&Color:");
    t.Item(kComboBox, cmb4, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 116, 74, 100, "");
    t.Item(kButton, grp2, WS_VISIBLE | BS_GROUPBOX, 98, 72, 160, 49, "Sample");
    t.Item(kStatic, stc5, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 104, 86, 149, 30, "AaBbYyZz");
    return t;
}

}  // namespace

}  // namespace platform::commdlg

WINUSERAPI BOOL ChooseFontA(LPCHOOSEFONTA cf) {
    using namespace platform::commdlg;
    // Clearing the code first lets the caller tell a cancel, FALSE with code 0, from a failure.
    SetExtendedError(0);
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
        SetExtendedError(CFERR_MAXLESSTHANMIN);
        return FALSE;
    }
    FontDialog s;
    s.cf = cf;
    Fill(&s);
    if (s.families.empty()) {
        SetExtendedError(CFERR_NOFONTS);
        return FALSE;
    }
    TemplateWriter standard = StandardTemplate();
    const DLGTEMPLATE* tmpl = standard.Get();
    HINSTANCE inst = nullptr;
    if (cf->Flags & CF_ENABLETEMPLATEHANDLE) {
        // With this flag hInstance carries the template itself, not a module, so inst stays null.
        // It is tested first and wins over CF_ENABLETEMPLATE.
        tmpl = reinterpret_cast<const DLGTEMPLATE*>(cf->hInstance);
    } else if (cf->Flags & CF_ENABLETEMPLATE) {
        inst = cf->hInstance;
        HRSRC res = cf->lpTemplateName ? FindResourceA(inst, cf->lpTemplateName, RT_DIALOG) : nullptr;
        HGLOBAL mem = res ? LoadResource(inst, res) : nullptr;
        tmpl = mem ? static_cast<const DLGTEMPLATE*>(LockResource(mem)) : nullptr;
    }
    if (!tmpl) {
        SetExtendedError(CDERR_NOTEMPLATE);
        return FALSE;
    }
    // The call returns once the dialog has closed, so the pointer to the local s stays valid for
    // as long as FontProc uses it.
    INT_PTR r = DialogBoxIndirectParamA(inst, tmpl, cf->hwndOwner, FontProc, reinterpret_cast<LPARAM>(&s));
    if (r == -1) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return r == IDOK;
}
