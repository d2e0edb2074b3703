// The tabbed "Options" dialog of command 232: the Copy and Paste pages over
// settings 24, 34, 35, 36 and 37.
#include "dlgres.h"
#include "dlgutil.h"
#include "session_calls.h"
#include "tnsettings.h"

#include <platform/win32.h>
#include <tvtoolbox.h>

#include <string>

namespace {

// Bits of the one flags setting that both pages share. For example, 6 means tab stops and
// conversion are on and kIgnoreRest is off.
constexpr DWORD kIgnoreRest = 0x1, kTabStops = 0x2, kConvert = 0x4;

// Working state shared by the frame and both pages during one run of the dialog. Flag changes stay
// here until OK stores them, which is why Cancel has nothing to undo.
struct OptionsState {
    HWND dialog = nullptr;
    DWORD flags = 0;
    DWORD helpContext = 15;
} g;

// Turns a control's id in its page template into its id in the combined tab dialog. It reads
// g.dialog, so each handler sets that before calling it.
int Id(int page, int control) {
    return TV_TabGetID(g.dialog, static_cast<WORD>(control), MAKEINTRESOURCE(page));
}

// PORTING_SetSetting reads through a pointer; the parameter gives the value an address for the
// length of the call.
void SetInt(UINT id, DWORD value) { PORTING_SetSetting(id, &value); }

// The notifications compared here carry template ids, while the DLG_ calls need the ids from Id().
void OnCopy(HWND dialog, WORD id) {
    g.dialog = dialog;
    const int box = Id(IDD_OPTIONS_COPY, IDC_OPT_BLANK2TAB);
    switch (id) {
    case TVTABN_INIT: {
        g.flags = PORTING_GetInt(TNSET_COPYPASTEFLAGS);
        DLG_SetNumberRange(dialog, box, 1, 80);
        DLG_SetNumber(dialog, box, static_cast<long>(PORTING_GetInt(TNSET_BLANK2TAB)));
        DLG_Check(dialog, Id(IDD_OPTIONS_COPY, IDC_OPT_CONVERT), (g.flags & kConvert) != 0);
        // The number can be edited only while conversion is on, and Store reads it under the same
        // condition.
        DLG_Enable(dialog, box, (g.flags & kConvert) != 0);
        const bool block = PORTING_GetInt(TNSET_SELECTIONMODE) != 0;
        DLG_Check(dialog, Id(IDD_OPTIONS_COPY, IDC_OPT_LINE), !block);
        DLG_Check(dialog, Id(IDD_OPTIONS_COPY, IDC_OPT_BLOCK), block);
        return;
    }
    case TVTABN_SETACTIVE: g.helpContext = 15; return;
    case IDC_OPT_CONVERT:
        // The flag is the truth and the check box is redrawn from it. With flags 5, a click gives
        // 5 ^ 4 = 1, so the box is cleared and the number disabled.
        g.flags ^= kConvert;
        DLG_Check(dialog, Id(IDD_OPTIONS_COPY, IDC_OPT_CONVERT), (g.flags & kConvert) != 0);
        DLG_Enable(dialog, box, (g.flags & kConvert) != 0);
        return;
    default: return;
    }
}

// Mirrors OnCopy for the paste settings. The ignore and continue buttons have no case here: their
// state is read from the dialog when OK is pressed.
void OnPaste(HWND dialog, WORD id) {
    g.dialog = dialog;
    const int box = Id(IDD_OPTIONS_PASTE, IDC_OPT_TAB2BLANK);
    switch (id) {
    case TVTABN_INIT: {
        g.flags = PORTING_GetInt(TNSET_COPYPASTEFLAGS);
        DLG_SetNumberRange(dialog, box, 1, 80);
        DLG_SetNumber(dialog, box, static_cast<long>(PORTING_GetInt(TNSET_TAB2BLANK)));
        DLG_Check(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_TABSTOPS), (g.flags & kTabStops) != 0);
        DLG_Enable(dialog, box, (g.flags & kTabStops) != 0);
        const bool block = PORTING_GetInt(TNSET_PASTEMODE) != 0;
        DLG_Check(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_PASTELINE), !block);
        DLG_Check(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_PASTEBLOCK), block);
        // One bit drives two opposite buttons, so exactly one of them starts checked.
        const bool ignore = (g.flags & kIgnoreRest) != 0;
        DLG_Check(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_IGNORE), ignore);
        DLG_Check(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_CONTINUE), !ignore);
        return;
    }
    case TVTABN_SETACTIVE: g.helpContext = 16; return;
    case IDC_OPT_TABSTOPS:
        g.flags ^= kTabStops;
        DLG_Check(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_TABSTOPS), (g.flags & kTabStops) != 0);
        DLG_Enable(dialog, box, (g.flags & kTabStops) != 0);
        return;
    default: return;
    }
}

INT_PTR CALLBACK CopyPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) OnCopy(dialog, LOWORD(wParam));
    return 0;
}
INT_PTR CALLBACK PastePageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) OnPaste(dialog, LOWORD(wParam));
    return 0;
}

// Writes the settings of both pages. A number is stored only if its option is on and DLG_GetNumber
// reports success; otherwise the old value stays.
void Store(HWND dialog) {
    g.dialog = dialog;
    SetInt(TNSET_COPYPASTEFLAGS, g.flags);
    bool ok = false;
    if (g.flags & kConvert) {
        const long n = DLG_GetNumber(dialog, Id(IDD_OPTIONS_COPY, IDC_OPT_BLANK2TAB), &ok);
        if (ok) SetInt(TNSET_BLANK2TAB, static_cast<DWORD>(n));
    }
    SetInt(TNSET_SELECTIONMODE, DLG_IsChecked(dialog, Id(IDD_OPTIONS_COPY, IDC_OPT_LINE)) ? 0 : 1);
    if (g.flags & kTabStops) {
        const long n = DLG_GetNumber(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_TAB2BLANK), &ok);
        if (ok) SetInt(TNSET_TAB2BLANK, static_cast<DWORD>(n));
    }
    SetInt(TNSET_PASTEMODE, DLG_IsChecked(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_PASTELINE)) ? 0 : 1);
    // kIgnoreRest is settled only now, from the button, so the flags are written once more below.
    // Flags 6 with the ignore button checked are stored as 7.
    if (DLG_IsChecked(dialog, Id(IDD_OPTIONS_PASTE, IDC_OPT_IGNORE))) {
        g.flags |= kIgnoreRest;
    } else {
        g.flags &= ~kIgnoreRest;
    }
    SetInt(TNSET_COPYPASTEFLAGS, g.flags);
}

INT_PTR CALLBACK OptionsFrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        g.dialog = dialog;
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        // Must come before EndDialog, because Store reads the controls.
        Store(dialog);
        ::EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    // Opens the topic of the page last activated: 15 for Copy, 16 for Paste.
    case IDC_OPT_HELP: DLG_Help(dialog, g.helpContext); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void TNCFG_DoOptions(HWND window) {
    // Clears what an earlier run left behind, including the help topic, which starts at 15 again.
    g = OptionsState{};
    // The page table keeps pointers into these strings, so they must be filled before the table is
    // built and stay unchanged while the dialog runs.
    static std::string labels[2];
    labels[0] = DLG_String(IDS_OPT_COPY);
    labels[1] = DLG_String(IDS_OPT_PASTE);
    TVTabPage pages[3] = {{MAKEINTRESOURCE(IDD_OPTIONS), OptionsFrameProc, nullptr, 0, 1},
                          {MAKEINTRESOURCE(IDD_OPTIONS_COPY), CopyPageProc, labels[0].c_str(), 1, 1},
                          {MAKEINTRESOURCE(IDD_OPTIONS_PASTE), PastePageProc, labels[1].c_str(), 2, 1}};
    int current = 1;
    TV_TabDialogBox(DLG_Module(window), window, pages, 3, 10, &current);
}
