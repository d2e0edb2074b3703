// The printer choice (default printer, print set-up with printing to a
// file), the printer font (the font dialog with its hook, the face that
// replaces one the printer lacks, the job's font and its fitting to the
// page, the "Font" key) and the printer lines of the main dialog.
#include "prtjob.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the chosen printer as a pair of global memory handles in g_settings and its font as a
// LOGFONT in g_session. PRT_PrintSetup gives the system dialog duplicates and stores them only on
// success, then closes the job and resets the face, since both belong to the old printer.
// PRT_ChooseFont checks the stored face against the printer, runs the font dialog and learns the
// size and the fitting choice from FontHook through gChoice. PRT_CreatePrintFont turns the stored
// values into the job's font, searching for a height by trial when fitting is on.
constexpr WORD kDevModeSize = 156;
constexpr UINT kFontKey = 827;
constexpr UINT kPrintFilter = 909;
constexpr UINT kPrintFileTitle = 910;

// Font dialog controls (the system's ids and the template's own).
constexpr int kFaceList = 1136, kSizeList = 1138, kAdjustToWindow = 1049, kAdjustToPage = 1050;
constexpr int kSecondSizeLabel = 1099, kSecondSizeList = 1147, kApply = 1026, kColorLabel = 1091;
constexpr int kColorList = 1139, kOlderShellOnly = 1094, kSample = 1092;

LOGFONTA& PrinterFont() { return *reinterpret_cast<LOGFONTA*>(g_session->printerFont); }

// Gives the caller a separate block of the same size, or null for a null handle or when memory
// runs out. The print dialog may change or replace the handles it receives, so it must work on
// copies if Cancel is to keep the stored printer.
HGLOBAL Duplicate(HGLOBAL h) {
    if (!h) return nullptr;
    SIZE_T size = GlobalSize(h);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!copy) return nullptr;
    void* to = GlobalLock(copy);
    const void* from = GlobalLock(h);
    if (to && from) std::memcpy(to, from, size);
    GlobalUnlock(h);
    GlobalUnlock(copy);
    return copy;
}

// Frees a handle unless it is the one to be kept. StoreSelection passes old and new the other way
// round to drop what is being replaced.
void FreeIfNew(HGLOBAL h, HGLOBAL stored) {
    if (h && h != stored) GlobalFree(h);
}

std::string NamePart(HGLOBAL names, int which) {
    if (!names) return "";
    SIZE_T size = GlobalSize(names);
    const auto* block = static_cast<const char*>(GlobalLock(names));
    std::string out;
    if (block && size >= sizeof(DEVNAMES)) {
        WORD offsets[3];
        // A DEVNAMES block starts with the offsets of the driver, device and port names, so which
        // must be 0, 1 or 2.
        std::memcpy(offsets, block, sizeof offsets);
        WORD at = offsets[which];
        // An offset inside the header or past the block gives an empty name, and strnlen stops at
        // the block's end if the terminator is absent.
        if (at >= sizeof(DEVNAMES) && at < size) out.assign(block + at, strnlen(block + at, size - at));
    }
    GlobalUnlock(names);
    return out;
}

// The program's marks on a device mode: its size, the orientation and,
// when given, the device it belongs to.
void MarkDevMode(HGLOBAL mode, const std::string& device) {
    auto* dm = mode ? static_cast<DEVMODEA*>(GlobalLock(mode)) : nullptr;
    if (!dm) return;
    dm->dmSize = kDevModeSize;
    dm->dmFields |= DM_ORIENTATION;
    dm->dmOrientation = static_cast<short>(g_session->printerOrientation);
    if (!device.empty())
        lstrcpynA(reinterpret_cast<char*>(dm->dmDeviceName), device.c_str(), sizeof dm->dmDeviceName);
    GlobalUnlock(mode);
}

HGLOBAL NewDevMode() { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDevModeSize); }

// The new selection replaces the stored one; handles no longer used go.
void StoreSelection(HGLOBAL mode, HGLOBAL names) {
    FreeIfNew(g_settings.devMode, mode);
    FreeIfNew(g_settings.devNames, names);
    g_settings.devMode = mode;
    g_settings.devNames = names;
}

// Kept outside SetupHook because lCustData arrives only with WM_INITDIALOG, while Cancel comes in
// a later message. Zero means the dialog may be cancelled.
UINT gCompulsoryTitle = 0;

UINT_PTR CALLBACK SetupHook(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A compulsory set-up is left only with a printer (Escape too is Cancel).
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) return gCompulsoryTitle != 0;
    if (msg != WM_INITDIALOG) return 0;
    const auto* pd = reinterpret_cast<const PRINTDLGA*>(lParam);
    UINT title = pd ? static_cast<UINT>(pd->lCustData) : 0;
    gCompulsoryTitle = title;
    if (!title) return 0;
    SetWindowTextA(d, PRT_String(title).c_str());
    EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
    EnableMenuItem(GetSystemMenu(d, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    return 0;
}

// ---- fonts of the printer ----

struct FaceQuery {
    const char* face;
    int kind;
    bool found = false;
    LOGFONTA lf{};
    DWORD type = 0;
};

// The low two bits hold the pitch and the upper ones the family, so 0x31 gives 1, which is
// FIXED_PITCH.
bool FixedPitch(const LOGFONTA& lf) { return (lf.lfPitchAndFamily & 3) == FIXED_PITCH; }

int CALLBACK FindFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM lParam) {
    auto* q = reinterpret_cast<FaceQuery*>(lParam);
    if (strcasecmp(lf->lfFaceName, q->face) != 0) return 1;
    if (q->kind >= 0 && q->kind <= 1 && !FixedPitch(*lf)) return 1;
    q->found = true;
    q->lf = *lf;
    q->type = type;
    // Zero ends the enumeration at the first match, while the returns of 1 above go on to the next
    // family.
    return 0;
}

struct Family {
    LOGFONTA lf;
    DWORD type;
};

int CALLBACK CollectFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM lParam) {
    reinterpret_cast<std::vector<Family>*>(lParam)->push_back({*lf, type});
    return 1;
}

// Ignores case and stops at the end of the shorter name: "Courier New" and "COURIER" share 7
// characters.
size_t CommonPrefix(const char* a, const char* b) {
    size_t n = 0;
    while (a[n] && b[n] && std::tolower(static_cast<unsigned char>(a[n])) == std::tolower(static_cast<unsigned char>(b[n])))
        ++n;
    return n;
}

// ---- the font dialog's hook ----

struct FontChoice {
    HDC dc = nullptr;
    int kind = 1;
    int fitting = 0;
    int pointSize = 0;
    char face[LF_FACESIZE] = "";
};
FontChoice gChoice;

std::string SelectedFace(HWND d) {
    int at = static_cast<int>(SendDlgItemMessageA(d, kFaceList, CB_GETCURSEL, 0, 0));
    if (at < 0) return "";
    char face[LF_FACESIZE * 2] = "";
    SendDlgItemMessageA(d, kFaceList, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
    return face;
}

// While fitting is on, the size list is disabled and set to its first entry; the height is then
// found by PRT_CreatePrintFont.
void ShowFitting(HWND d, bool fitting) {
    EnableWindow(GetDlgItem(d, kSizeList), !fitting);
    if (fitting) SendDlgItemMessageA(d, kSizeList, CB_SETCURSEL, 0, 0);
}

// Fitting to the page is offered for Monospace on a TrueType face of the printer.
void ApplyKindRule(HWND d) {
    HWND box = GetDlgItem(d, kAdjustToPage);
    if (gChoice.kind != 1) {
        CheckDlgButton(d, kAdjustToPage, BST_UNCHECKED);
        EnableWindow(box, FALSE);
        EnableWindow(GetDlgItem(d, kSizeList), TRUE);
        return;
    }
    bool trueType = PRT_IsTrueTypeFace(gChoice.dc, SelectedFace(d).c_str());
    EnableWindow(box, trueType);
    // gChoice.fitting is left as it is when the face is not TrueType. Moving from a TrueType face
    // to another kind of face and back therefore restores the tick.
    bool checked = gChoice.fitting && trueType;
    CheckDlgButton(d, kAdjustToPage, checked ? BST_CHECKED : BST_UNCHECKED);
    ShowFitting(d, checked);
}

UINT_PTR CALLBACK FontHook(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        for (int id : {kAdjustToWindow, kSecondSizeLabel, kSecondSizeList, kApply, kColorLabel, kColorList})
            ShowWindow(GetDlgItem(d, id), SW_HIDE);
        if (!g_newShell) ShowWindow(GetDlgItem(d, kOlderShellOnly), SW_HIDE);
        const auto* cf = reinterpret_cast<const CHOOSEFONTA*>(lParam);
        const char* face = cf && cf->lpLogFont ? cf->lpLogFont->lfFaceName : "";
        LRESULT at = SendDlgItemMessageA(d, kFaceList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(face));
        // A face missing from the list falls back to the first entry. Setting the selection from
        // code sends no CBN_SELCHANGE, so the rule has to be applied by hand next.
        SendDlgItemMessageA(d, kFaceList, CB_SETCURSEL, at >= 0 ? static_cast<WPARAM>(at) : 0, 0);
        ApplyKindRule(d);
        return 0;
    }
    if (msg != WM_COMMAND) return 0;
    int id = LOWORD(wParam);
    if (id == kFaceList && HIWORD(wParam) == CBN_SELCHANGE) {
        if (gChoice.dc) ApplyKindRule(d);
        return 0;
    }
    if (id == kAdjustToPage && HIWORD(wParam) == BN_CLICKED) {
        gChoice.fitting = !gChoice.fitting;
        CheckDlgButton(d, kAdjustToPage, gChoice.fitting ? BST_CHECKED : BST_UNCHECKED);
        ShowFitting(d, gChoice.fitting);
        InvalidateRect(GetDlgItem(d, kSample), nullptr, TRUE);
        // Nonzero marks the click as handled, so the system's procedure does not act on it too.
        return 1;
    }
    if (id == IDOK) {
        // The box is read again because gChoice.fitting may still be set while a face that cannot
        // be fitted shows the box cleared.
        if (gChoice.kind == 1) gChoice.fitting = IsDlgButtonChecked(d, kAdjustToPage) == BST_CHECKED;
        BOOL ok = FALSE;
        UINT size = GetDlgItemInt(d, kSizeList, &ok, FALSE);
        // A size of 0 is how fitting is reported to the caller.
        gChoice.pointSize = gChoice.kind == 1 && gChoice.fitting ? 0 : static_cast<int>(size);
        PRT_SetField(gChoice.face, SelectedFace(d).c_str());
    }
    // Zero passes OK on to the dialog itself, which still does its own checking and closing.
    return 0;
}

// Rounds halves away from zero, so that 12.5 gives 13 and -12.5 gives -13; a plain cast would cut
// towards zero.
int Round(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

}  // namespace

std::string PRT_SelectedName(int which) { return NamePart(g_settings.devNames, which); }

bool PRT_AskPrintFile(HWND owner, char* out, size_t size) {
    std::string filter = PRT_String(kPrintFilter);
    // The filter string's last character separates its parts.
    if (!filter.empty()) {
        char sep = filter.back();
        std::replace(filter.begin(), filter.end(), sep, '\0');
    }
    // The dialog needs two zero bytes at the end of the list. "List|*.LST|" has its bars turned
    // into zeros, and this one closes the list.
    filter.push_back('\0');
    std::string title = PRT_String(kPrintFileTitle);
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = "LST";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    // On Cancel or an error out is left untouched.
    if (!GetSaveFileNameA(&ofn) || !file[0]) return false;
    PRT_CopyField(out, size, file);
    return true;
}

int PRT_UseDefaultPrinter(HWND owner) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    // Returns the default printer without showing a dialog. Both handles must be null on entry,
    // which the zeroed structure ensures.
    pd.Flags = PD_RETURNDEFAULT | PD_PRINTSETUP;
    if (!PrintDlgA(&pd)) return 0;
    if (!pd.hDevMode) pd.hDevMode = NewDevMode();
    MarkDevMode(pd.hDevMode, "");
    StoreSelection(pd.hDevMode, pd.hDevNames);
    return 1;
}

void PRT_FreePrinterSelection() {
    if (g_settings.devMode) GlobalFree(g_settings.devMode);
    if (g_settings.devNames) GlobalFree(g_settings.devNames);
    // Cleared after freeing, so a later set-up starts without a printer and nothing is freed
    // twice.
    g_settings.devMode = nullptr;
    g_settings.devNames = nullptr;
}

// Returns 1 once a printer is stored and 0 when the dialog was cancelled or failed. A nonzero
// titleId also makes the choice compulsory through SetupHook. The loop shows the dialog again
// after a lost printer or a cancelled file name.
int PRT_PrintSetup(HWND owner, UINT titleId) {
    for (;;) {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = owner;
        pd.hDevNames = Duplicate(g_settings.devNames);
        pd.hDevMode = Duplicate(g_settings.devMode);
        // Names without a device mode get a zeroed one, so that the orientation and the device
        // name have somewhere to go.
        if (pd.hDevNames && !pd.hDevMode) pd.hDevMode = NewDevMode();
        if (pd.hDevMode) MarkDevMode(pd.hDevMode, NamePart(pd.hDevNames, 1));
        pd.Flags = PD_PRINTSETUP | PD_NOPAGENUMS | PD_ENABLESETUPHOOK;
        pd.lCustData = titleId;
        pd.lpfnSetupHook = SetupHook;
        if (!PrintDlgA(&pd)) {
            DWORD error = CommDlgExtendedError();
            FreeIfNew(pd.hDevMode, g_settings.devMode);
            FreeIfNew(pd.hDevNames, g_settings.devNames);
            // Cancel gives error 0 and ends here, as do errors other than these two, which mean
            // that the stored printer no longer exists or does not match its device mode.
            if (error != PDERR_PRINTERNOTFOUND && error != PDERR_DNDMMISMATCH) return 0;
            // The stored printer is gone: the default takes its place.
            if (PRT_UseDefaultPrinter(owner)) return 1;
            // With no default to take either, the stale handles must go, or the next round would
            // fail on the same printer.
            PRT_FreePrinterSelection();
            continue;
        }
        g_session->modified = 1;
        PRT_ClosePrintJob(1);
        if (strcasecmp(NamePart(pd.hDevNames, 2).c_str(), "FILE:") == 0) {
            if (!PRT_AskPrintFile(owner, g_settings.printFile, sizeof g_settings.printFile)) {
                // These duplicates have not been stored yet, so they are freed here before the
                // dialog opens again from the old selection.
                FreeIfNew(pd.hDevMode, g_settings.devMode);
                FreeIfNew(pd.hDevNames, g_settings.devNames);
                g_settings.printFile[0] = '\0';
                continue;
            }
        }
        PRT_DeletePageFonts();
        // The new printer may lack the old face. Only the name changes; the other fields stay.
        PRT_SetField(PrinterFont().lfFaceName, "Courier");
        StoreSelection(pd.hDevMode, pd.hDevNames);
        if (const auto* dm = g_settings.devMode ? static_cast<const DEVMODEA*>(GlobalLock(g_settings.devMode)) : nullptr) {
            // Read back from the dialog's result so that the next MarkDevMode writes the user's
            // orientation rather than the earlier one.
            g_session->printerOrientation = static_cast<uint16_t>(dm->dmOrientation);
            GlobalUnlock(g_settings.devMode);
        }
        PRT_ShowPrinterInfo();
        return 1;
    }
}

// Compares names without regard to case. out and type are written only when the face is found, so
// callers must go by the result or preset them.
bool PRT_PrinterHasFace(HDC dc, const char* face, int kind, LOGFONTA* out, DWORD* type) {
    if (!dc || !face || !*face) return false;
    FaceQuery q;
    q.face = face;
    q.kind = kind;
    EnumFontFamiliesA(dc, nullptr, FindFace, reinterpret_cast<LPARAM>(&q));
    if (q.found && out) *out = q.lf;
    if (q.found && type) *type = q.type;
    return q.found;
}

bool PRT_IsTrueTypeFace(HDC dc, const char* face) {
    DWORD type = 0;
    // The -1 turns the pitch test off, as only the font type matters here.
    return PRT_PrinterHasFace(dc, face, -1, nullptr, &type) && (type & TRUETYPE_FONTTYPE);
}

// Picks the family sharing the longest beginning with the wanted name, passing over variable-pitch
// faces for kinds 0 and 1. Where no letter matches, the first suitable family is used, or the
// first TrueType one if that family is not TrueType. An empty wanted name or a printer without
// suitable families gives "Courier".
LOGFONTA PRT_BestFaceMatch(HDC dc, const LOGFONTA& wanted, int kind) {
    LOGFONTA candidate{};
    PRT_SetField(candidate.lfFaceName, "Courier");
    std::vector<Family> families;
    if (dc) EnumFontFamiliesA(dc, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families));
    size_t best = 0;
    bool looked = false, firstIsCandidate = false, candidateTrueType = false;
    size_t wantedLength = std::strlen(wanted.lfFaceName);
    for (const Family& f : families) {
        if (kind >= 0 && kind <= 1 && !FixedPitch(f.lf)) continue;
        // A name no longer than best cannot beat it. With an empty wanted name this skips each
        // family, since 0 <= 0.
        if (std::strlen(f.lf.lfFaceName) <= best || wantedLength <= best) continue;
        size_t count = CommonPrefix(f.lf.lfFaceName, wanted.lfFaceName);
        bool trueType = (f.type & TRUETYPE_FONTTYPE) != 0;
        if (best == 0) {
            if (!looked) {
                candidate = f.lf;
                candidateTrueType = trueType;
                firstIsCandidate = true;
            } else if (firstIsCandidate && !candidateTrueType && trueType) {
                candidate = f.lf;
                candidateTrueType = true;
                firstIsCandidate = false;
            }
        }
        looked = true;
        if (count > best) {
            candidate = f.lf;
            candidateTrueType = trueType;
            firstIsCandidate = false;
            // One less than the match, so a later family with an equal beginning still wins. For
            // "Courier New", "Courier" matches 7 and sets best to 6; another match of 7 replaces
            // it, one of 6 does not.
            best = count - 1;
        }
    }
    candidate.lfHeight = wanted.lfHeight;
    return candidate;
}

// Tries six heights, halving the step from 50 to 1, and returns the largest that fits. If each one
// fits it tries 100, 150, 175, 187, 193 and 196; if none does, 100, 50, 25, 13, 7 and 4, and the
// result is 0.
int PRT_FitFontHeight(HDC dc, const LOGFONTA& font, int columns, int rows) {
    if (!dc) return 0;
    columns = std::max(1, columns);
    rows = std::max(1, rows);
    int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    int best = 0;
    LOGFONTA lf = font;
    for (int h = 100, step = 50; h > 0 && step > 0; step /= 2) {
        lf.lfHeight = h;
        HFONT f = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a context.
        SelectObject(dc, old);
        DeleteObject(f);
        // Widened so that the products cannot overflow, and strictly smaller, so text that exactly
        // fills the page does not count as fitting.
        if (static_cast<long long>(tm.tmAveCharWidth) * columns < width &&
            static_cast<long long>(tm.tmHeight) * rows < height) {
            best = std::max(best, h);
            h += step;
        } else {
            h -= step;
        }
    }
    return best;
}

HFONT PRT_CreatePrintFont(LOGFONTA* font) {
    if (!g_job.dc) return static_cast<HFONT>(GetStockObject(DEVICE_DEFAULT_FONT));
    int kind = g_settings.fontKind;
    // Height 0 asks the system for its default height. Apart from the face name, the fields of the
    // caller's structure are overwritten here.
    font->lfHeight = kind == 0 ? 0 : g_settings.fontHeight;
    font->lfWidth = font->lfEscapement = font->lfOrientation = 0;
    font->lfWeight = FW_NORMAL;
    font->lfItalic = font->lfUnderline = font->lfStrikeOut = font->lfCharSet = 0;
    font->lfOutPrecision = font->lfClipPrecision = font->lfQuality = 0;
    font->lfPitchAndFamily = kind <= 1 ? FIXED_PITCH : DEFAULT_PITCH;
    if (kind == 1 && g_settings.adjustFontToPage) {
        const int32_t* m = g_settings.marginsCharsMono;  // left, top, right, bottom
        // Columns are what the side margins leave. For lines one is added back: 66 lines with top
        // 1 and bottom 0 give 66 - 0 - 1 + 1 = 66 rows.
        int best = PRT_FitFontHeight(g_job.dc, *font, g_settings.maxPresPos - m[2] - m[0],
                                     g_settings.maxPresLine - m[3] - m[1] + 1);
        // When no height fits, the stored fontHeight stays in use.
        if (best > 0) font->lfHeight = best;
    }
    return CreateFontIndirectA(font);
}

// Returns the point size, 0 for fitting to the page, or -1 when no font was chosen. The caller's
// font is written only on success. Without a printer context the owner dialog is ended as well.
int PRT_ChooseFont(LOGFONTA* font, HWND owner, DWORD extraFlags, int kind, int fitting) {
    LOGFONTA copy = *font;
    HDC dc = g_job.dc;
    bool opened = false;
    if (!dc) {
        dc = PRT_OpenPrintJob(0);
        // Remembered so that only a job opened here is closed at the end; one already running
        // stays open.
        opened = dc != nullptr;
    }
    if (!dc) {
        if (owner) EndDialog(owner, 0);
        return -1;
    }
    if (!PRT_PrinterHasFace(dc, copy.lfFaceName, kind)) copy = PRT_BestFaceMatch(dc, copy, kind);
    HDC screen = GetDC(owner);
    int ownerDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(owner, screen);
    // The dialog expects the starting height in screen units: 12 points at 96 dots per inch give
    // -16. The minus asks for character height, without the internal leading.
    copy.lfHeight = -Round(ownerDpi * static_cast<double>(g_settings.fontPointSize) / 72.0);

    gChoice = FontChoice{};
    gChoice.dc = dc;
    gChoice.kind = kind;
    gChoice.fitting = fitting;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.hDC = dc;
    cf.lpLogFont = &copy;
    cf.Flags = CF_PRINTERFONTS | CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT | CF_NOVECTORFONTS |
               CF_FORCEFONTEXIST | extraFlags;
    cf.lCustData = static_cast<LPARAM>(fitting);
    cf.lpfnHook = FontHook;
    cf.hInstance = g_instance;
    cf.lpTemplateName = g_newShell ? "FontDlg95" : "FontDlg";
    g_main.fontDialogOpen = 1;
    BOOL chosen = ChooseFontA(&cf);
    g_main.fontDialogOpen = 0;
    int result = -1;
    if (chosen) {
        int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        // iPointSize counts tenths of a point, and the printer's resolution replaces the screen's:
        // 120 at 300 dots per inch gives -50.
        copy.lfHeight = -Round(dpi * (cf.iPointSize / 10.0) / 72.0);
        if (!copy.lfFaceName[0]) PRT_SetField(copy.lfFaceName, gChoice.face);
        *font = copy;
        g_session->fontWidthFixed = 0;
        result = gChoice.pointSize;
    }
    if (opened) PRT_ClosePrintJob(0);
    // The context may have been closed just above, so it must not be used through gChoice again.
    gChoice.dc = nullptr;
    return result;
}

// Reads the list PRT_WriteFontKey writes, whose order must match. A missing key changes nothing,
// and a shorter list leaves the later listed fields at the caller's values, so the caller should
// preset them.
void PRT_ReadFontKey(LOGFONTA* font, const char* section, const char* file) {
    char text[256] = "";
    GetPrivateProfileStringA(section, PRT_String(kFontKey).c_str(), "", text, sizeof text, file);
    if (!text[0]) return;
    std::vector<std::string> parts;
    for (const char* p = text;;) {
        const char* comma = std::strchr(p, ',');
        parts.emplace_back(p, comma ? static_cast<size_t>(comma - p) : std::strlen(p));
        if (!comma) break;
        p = comma + 1;
    }
    // The numbers wrap around as the C library's reader gives them: a
    // negative height is stored as its unsigned 32-bit value.
    auto number = [&](size_t i) { return static_cast<uint32_t>(std::strtoul(parts[i].c_str(), nullptr, 10)); };
    PRT_SetField(font->lfFaceName, parts[0].c_str());
    size_t n = parts.size();
    if (n > 1) font->lfHeight = static_cast<LONG>(number(1));
    if (n > 2) font->lfOutPrecision = static_cast<BYTE>(number(2));
    if (n > 3) font->lfClipPrecision = static_cast<BYTE>(number(3));
    if (n > 4) font->lfQuality = static_cast<BYTE>(number(4));
    if (n > 5) font->lfPitchAndFamily = static_cast<BYTE>(number(5));
    if (n > 6) font->lfWidth = static_cast<LONG>(number(6));
    if (n > 7) font->lfWeight = static_cast<LONG>(number(7));
    if (n > 8) font->lfItalic = static_cast<BYTE>(number(8));
    if (n > 9) font->lfCharSet = static_cast<BYTE>(number(9));
    font->lfEscapement = font->lfOrientation = 0;
    font->lfUnderline = font->lfStrikeOut = 0;
    if (g_session) g_session->fontWidthFixed = 0;
}

void PRT_WriteFontKey(const LOGFONTA* font, const char* section, const char* file) {
    char face[LF_FACESIZE + 1] = "";
    PRT_CopyField(face, sizeof face, font->lfFaceName);
    char text[160];
    // Fits the buffer at its longest: 32 for the face, 9 commas, three numbers of 10 digits and
    // six bytes of 3 make 89 characters.
    std::snprintf(text, sizeof text, "%s,%u,%u,%u,%u,%u,%u,%u,%u,%u", face, static_cast<uint32_t>(font->lfHeight),
                  font->lfOutPrecision, font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily,
                  static_cast<uint32_t>(font->lfWidth), static_cast<uint32_t>(font->lfWeight), font->lfItalic,
                  font->lfCharSet);
    WritePrivateProfileStringA(section, PRT_String(kFontKey).c_str(), text, file);
}

void PRT_ShowPrinterInfo() {
    if (!g_settings.onlineInfo || !g_mainDlg || !IsWindow(g_mainDlg) || !g_settings.devNames) return;
    std::string device = PRT_SelectedName(1), port = PRT_SelectedName(2), type = device;
    if (!g_win95) {
        HANDLE printer = nullptr;
        if (OpenPrinterA(device.data(), &printer, nullptr)) {
            DWORD needed = 0;
            // The first call only asks for the needed size; the second fills the buffer. If either
            // fails, type keeps the device name.
            GetPrinterDriverA(printer, nullptr, 1, nullptr, 0, &needed);
            std::vector<BYTE> info(std::max<DWORD>(needed, sizeof(DRIVER_INFO_1A)));
            if (needed && GetPrinterDriverA(printer, nullptr, 1, info.data(), needed, &needed))
                type = reinterpret_cast<DRIVER_INFO_1A*>(info.data())->pName;
            ClosePrinter(printer);
        }
        // Off Windows 95 the last line shows the printer's name instead of its port, and the
        // driver's name goes in the first.
        port = device;
    }
    SetDlgItemTextA(g_mainDlg, 1016, type.c_str());
    bool toFile = g_settings.printFile[0] != '\0';
    SetDlgItemTextA(g_mainDlg, 1018, PRT_String(g_settings.spooled && !toFile ? IDS_YES : IDS_NO).c_str());
    if (toFile) {
        char fitted[256];
        PRT_FitPath(GetDlgItem(g_mainDlg, 1020), g_settings.printFile, fitted, sizeof fitted);
        SetDlgItemTextA(g_mainDlg, 1020, fitted);
    } else {
        SetDlgItemTextA(g_mainDlg, 1020, port.c_str());
    }
    // Separators above the "PC Status" and "Printer Status" groups.
    RECT window{}, client{};
    GetWindowRect(g_mainDlg, &window);
    GetClientRect(g_mainDlg, &client);
    int chrome = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) +
                 (GetMenu(g_mainDlg) ? GetSystemMetrics(SM_CYMENU) : 0) + 6;
    HDC dc = GetDC(g_mainDlg);
    for (int id : {1007, 1014}) {
        HWND control = GetDlgItem(g_mainDlg, id);
        if (!control) continue;
        RECT r{};
        GetWindowRect(control, &r);
        // Turns a screen position into one inside the window by taking off caption, frame, menu
        // and 6 pixels. With 48 in all, a group 120 below the window's top gets its line at 72.
        int y = r.top - window.top - chrome;
        // Drawn straight on the window rather than in its paint handler, so a later repaint of
        // that area wipes the lines until this runs again.
        MoveToEx(dc, client.left, y, nullptr);
        LineTo(dc, client.right, y);
    }
    ReleaseDC(g_mainDlg, dc);
    PRT_ShowPagesPrinted();
}

void PRT_DefaultFontForPrinter() {
    // File New: Courier at 12 points of the chosen printer.
    HDC dc = PRT_OpenPrintJob(0);
    // Falls back to 96 when the printer cannot be opened. At 300 dots per inch the height becomes
    // -50, at 96 it is -16.
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    g_settings.fontPointSize = 12;
    g_settings.fontHeight = -Round(dpi * 12 / 72.0);
    PRT_ClosePrintJob(0);
    LOGFONTA& lf = PrinterFont();
    // Cleared as a whole, so that no italic, width or character set of the previous font remains.
    lf = LOGFONTA{};
    lf.lfHeight = g_settings.fontHeight;
    lf.lfWeight = FW_NORMAL;
    PRT_SetField(lf.lfFaceName, "Courier");
    g_settings.adjustFontToPage = 1;
}
