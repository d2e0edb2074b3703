// "Terminal Preferences": a copy of the whole settings record, edited and
// written back on OK, with some choices applied to the emulator at once.
#include "prefdlg.h"

#include "dlgres.h"
#include "dlgutil.h"
#include "keyboard.h"
#include "keymaps.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tnsettings.h"
#include "tvstatus.h"

#include "prefemu.h"

#include <platform/win32.h>
#include <tvkeycfg.h>
#include <tvkeymap.h>

#include <cstdlib>
#include <cstring>
#include <string>

void PORTING_GetLanguageAbbrev(char* buffer, int size);
void TNCOLORS_GetNormalColors(COLORREF* foreground, COLORREF* background);

namespace {

// State of one dialog run. It lives on the stack of PREFER_DoTerminalPreferences, and the dialog
// procedure reaches it through DWLP_USER. Init fills the copy, Store edits it, and the caller
// still reads it after the dialog has closed.
struct PrefRun {
    TNSETTINGS copy{};
    // The Keys dialog edits these three flags directly. They reach the copy and the emulator only
    // in Store, so cancelling the preferences drops a change already confirmed in the Keys dialog.
    int backspace = 0, keypad = 0, cursor = 0;
    // Set before the dialog is created, because it also picks the template. The encoding and kana
    // controls are touched only when it is true.
    bool japanese = false;
    HMODULE keyConfig = nullptr;
};

// The keyboard configuration library stays loaded once loaded, until the
// session ends.
HMODULE gKeyConfig = nullptr;

PrefRun* Run(HWND dialog) { return reinterpret_cast<PrefRun*>(::GetWindowLongPtrA(dialog, DWLP_USER)); }

// A range test, so it relies on the emulation types from EMU_ANSI to EMU_VT420 keeping consecutive
// values with nothing unrelated between them.
bool KeysAllowed(int emulation) { return emulation >= EMU_ANSI && emulation <= EMU_VT420; }
// Also decides the switch between 24 and 25 rows when another emulation is picked.
bool BlackAllowed(int emulation) { return emulation == EMU_ANSIBBS || emulation == EMU_ANSISCO || emulation == EMU_AT386; }
// Takes a position in the encoding list, which is also the value kept in hostEncoding: 1 to 4
// count as JIS, while 0, 5 and the -1 of an empty selection do not.
bool IsJis(int encoding) { return encoding >= 1 && encoding <= 4; }

// Strings are added in id order, so the item for id s sits at position s - first. Callers save
// that position as the setting itself: the string at IDS_EMULATION_FIRST + 2 stands for emulation
// 2. A sorted list box or reordered string ids would break this.
void FillList(HWND dialog, int id, UINT first, UINT last) {
    for (UINT s = first; s <= last; ++s) {
        const std::string text = DLG_String(s);
        ::SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}
// An index of -1 clears the selection.
void Select(HWND dialog, int id, int index) {
    ::SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
// CheckRadioButton clears every button with an id from first to second before checking one, so the
// two ids of a pair must not enclose those of another pair.
void Radio(HWND dialog, int first, int second, bool secondOn) {
    ::CheckRadioButton(dialog, first, second, secondOn ? second : first);
}

void EnableForEmulation(HWND dialog) {
    const int e = DLG_ComboSelection(dialog, IDC_PRF_EMULATION);
    DLG_Enable(dialog, IDC_PRF_KEYS, KeysAllowed(e));
    DLG_Enable(dialog, IDC_PRF_BLACK, BlackAllowed(e));
}
// The two options exclude each other: while one is checked the other is greyed, and unchecking it
// makes the other available again. Call this after either box changes.
void EnableNrcAndFull8(HWND dialog) {
    DLG_Enable(dialog, IDC_PRF_NRC, !DLG_IsChecked(dialog, IDC_PRF_FULL8));
    DLG_Enable(dialog, IDC_PRF_FULL8, !DLG_IsChecked(dialog, IDC_PRF_NRC));
}
void EnableKana(HWND dialog) {
    const bool jis = IsJis(DLG_ComboSelection(dialog, IDC_PRF_ENCODING));
    DLG_Enable(dialog, IDC_PRF_KANA7, jis);
    DLG_Enable(dialog, IDC_PRF_KANA8, jis);
}

// Fills the controls from a fresh snapshot. The lists must be filled before an entry is selected,
// and the enabling helpers run after the controls they read have been set.
void Init(HWND dialog, PrefRun& run) {
    TNSETTINGS& c = run.copy;
    PORTING_GetSettingsSnapshot(&c);
    // With an emulator present, its live state is shown for columns, rows, national mode, wrap and
    // the key modes. The saved record supplies these only when there is none.
    const bool emu = PREFEMU_Exists();
    const DWORD modes = PREFEMU_Modes();
    FillList(dialog, IDC_PRF_EMULATION, IDS_EMULATION_FIRST, IDS_EMULATION_LAST);
    // A saved type outside the list leaves nothing selected, and Store then neither switches the
    // emulation nor changes the saved one.
    Select(dialog, IDC_PRF_EMULATION, c.emulation < EMU_COUNT ? c.emulation : -1);
    DLG_Check(dialog, IDC_PRF_BLACK, c.ansiBlackBackground != 0);
    DLG_Check(dialog, IDC_PRF_CR_IN, (c.options & TNOPT_CRLF_RECEIVE) != 0);
    DLG_Check(dialog, IDC_PRF_CR_OUT, (c.options & TNOPT_CRLF_TRANSMIT) != 0);
    const bool columns132 = emu ? (modes & PREFEMU_COLUMNS132) != 0 : (c.options & TNOPT_COLUMNS132) != 0;
    Radio(dialog, IDC_PRF_COLS80, IDC_PRF_COLS132, columns132);
    FillList(dialog, IDC_PRF_ROWS, IDS_ROWS_FIRST, IDS_ROWS_LAST);
    const int rows = emu ? PREFEMU_Rows() : c.screenRows;
    // A row count missing from the list falls back to the first entry, and that entry is what OK
    // would then save.
    if (DLG_ComboSelectText(dialog, IDC_PRF_ROWS, std::to_string(rows).c_str()) < 0) Select(dialog, IDC_PRF_ROWS, 0);
    // The low four bits of the cursor byte hold the shape, with 1 for a line, and 0x80 is the dim
    // flag. So 0x81 shows as a dim line and 0x00 as a block that is not dim.
    Radio(dialog, IDC_PRF_CURSOR_BLOCK, IDC_PRF_CURSOR_LINE, (c.cursor & 0x0F) == 1);
    DLG_Check(dialog, IDC_PRF_DIM, (c.cursor & 0x80) != 0);
    DLG_Check(dialog, IDC_PRF_NRC, emu ? (modes & PREFEMU_NATIONAL) != 0 : (c.options & TNOPT_NRC) != 0);
    Radio(dialog, IDC_PRF_SMOOTH, IDC_PRF_JUMP, c.scrollMode == 1);
    ::SendDlgItemMessageA(dialog, IDC_PRF_ANSWERBACK, EM_LIMITTEXT, 255, 0);
    ::SetDlgItemTextA(dialog, IDC_PRF_ANSWERBACK, std::string(c.answerBack, strnlen(c.answerBack, 255)).c_str());
    FillList(dialog, IDC_PRF_TOPLINE, IDS_STATUSLINE_FIRST, IDS_STATUSLINE_LAST);
    FillList(dialog, IDC_PRF_BOTLINE, IDS_STATUSLINE_FIRST, IDS_STATUSLINE_LAST);
    // Only 0 to 2 are accepted here; a larger saved value is shown as the first entry.
    Select(dialog, IDC_PRF_TOPLINE, c.topStatusLine <= 2 ? c.topStatusLine : 0);
    Select(dialog, IDC_PRF_BOTLINE, c.botStatusLine <= 2 ? c.botStatusLine : 0);
    DLG_Check(dialog, IDC_PRF_ECHO, (c.options & TNOPT_LOCALECHO) != 0);
    DLG_Check(dialog, IDC_PRF_SOUND, (c.options & TNOPT_SOUND) != 0);
    DLG_Check(dialog, IDC_PRF_EXIT, (c.options & TNOPT_EXITONDISCONNECT) != 0);
    DLG_Check(dialog, IDC_PRF_WRAP, emu ? (modes & PREFEMU_AUTOWRAP) != 0
                                        : (c.options & TNOPT_LINEWRAP) == TNOPT_LINEWRAP);
    DLG_Check(dialog, IDC_PRF_FULL8, PORTING_GetInt(TNSET_VTFULL8BIT) != 0);
    if (run.japanese) {
        FillList(dialog, IDC_PRF_ENCODING, IDS_ENCODING_FIRST, IDS_ENCODING_LAST);
        Select(dialog, IDC_PRF_ENCODING, c.hostEncoding <= 6 ? c.hostEncoding : 0);
        Radio(dialog, IDC_PRF_KANA7, IDC_PRF_KANA8, c.jisSendingMode != 0);
        EnableKana(dialog);
    }
    run.backspace = c.backspaceMode;
    if (emu) {
        // The flags run opposite to the mode bits: a set bit means application mode and gives 0, a
        // clear bit means numeric keypad or normal cursor keys and gives 1. Store turns them back.
        run.keypad = (modes & PREFEMU_KEYPAD) ? 0 : 1;
        run.cursor = (modes & PREFEMU_CURSORKEYS) ? 0 : 1;
    } else {
        run.keypad = c.keypadMode;
        run.cursor = c.cursorMode;
    }
    EnableForEmulation(dialog);
    EnableNrcAndFull8(dialog);
}

void SetBits(DWORD& word, DWORD bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

// Carries out OK: reads the controls into the copy, applies some choices to the emulator on the
// way, then writes the whole record back. Settings without a control here keep their values from
// the snapshot.
void Store(HWND dialog, PrefRun& run) {
    TNSETTINGS& c = run.copy;
    const int emulation = DLG_ComboSelection(dialog, IDC_PRF_EMULATION);
    if (emulation >= 0) {
        PREFEMU_SwitchEmulation(emulation);
        char name[80] = "";
        PREFERIO_GetEmulationName(dialog, name, sizeof name);
        TVSTATUS_SetTerminalType(name);
        c.emulation = static_cast<BYTE>(emulation);
    }
    // Asked after the switch, so that the mode changes below go to the emulator that is current
    // once the new emulation is in.
    const bool emu = PREFEMU_Exists();
    c.ansiBlackBackground = DLG_IsChecked(dialog, IDC_PRF_BLACK) ? 1 : 0;
    SetBits(c.options, TNOPT_LOCALECHO, DLG_IsChecked(dialog, IDC_PRF_ECHO));
    c.backspaceMode = run.backspace;
    c.keypadMode = run.keypad;
    c.cursorMode = run.cursor;
    if (emu) {
        KEYBOARD_SetBackspaceGroup(run.backspace);
        PREFEMU_SetModes(PREFEMU_CURSORKEYS, run.cursor != 1);
        KEYBOARD_SetCursorKeyGroup(run.cursor == 1 ? 0 : 1);
        PREFEMU_SetModes(PREFEMU_KEYPAD, run.keypad != 1);
        KEYBOARD_SetKeypadGroup(run.keypad == 1 ? 1 : 0);
    }
    SetBits(c.options, TNOPT_SOUND, DLG_IsChecked(dialog, IDC_PRF_SOUND));
    const bool wrap = DLG_IsChecked(dialog, IDC_PRF_WRAP);
    // Does nothing without an emulator; the option bit on the next line is saved either way.
    PREFEMU_SetAutoWrap(wrap ? 1 : 0);
    SetBits(c.options, TNOPT_LINEWRAP, wrap);
    SetBits(c.options, TNOPT_CRLF_RECEIVE, DLG_IsChecked(dialog, IDC_PRF_CR_IN));
    SetBits(c.options, TNOPT_CRLF_TRANSMIT, DLG_IsChecked(dialog, IDC_PRF_CR_OUT));
    const bool columns132 = DLG_IsChecked(dialog, IDC_PRF_COLS132);
    // The column mode is set only when the choice differs from the saved option, so pressing OK
    // with that choice unchanged does not make the call with its reset argument.
    if (columns132 != ((c.options & TNOPT_COLUMNS132) != 0)) {
        SetBits(c.options, TNOPT_COLUMNS132, columns132);
        PREFEMU_SetColumnMode(columns132 ? 1 : 0, 1);
    }
    const std::string answer = DLG_GetText(dialog, IDC_PRF_ANSWERBACK, 255);
    // Clears what a longer old answer would leave behind the new one. The copy below writes at
    // most 255 characters and a terminator, so the field must hold 256 bytes.
    std::memset(c.answerBack, 0, sizeof c.answerBack);
    lstrcpynA(c.answerBack, answer.c_str(), 256);
    SetBits(c.options, TNOPT_NRC, DLG_IsChecked(dialog, IDC_PRF_NRC));
    // Bits 0x70 have no control here and are kept; the shape and dim bits are rebuilt. An old
    // value of 0x95 with line and dim checked becomes 0x10 | 0x01 | 0x80 = 0x91.
    c.cursor = static_cast<BYTE>((c.cursor & 0x70) | (DLG_IsChecked(dialog, IDC_PRF_CURSOR_LINE) ? 1 : 0) |
                                 (DLG_IsChecked(dialog, IDC_PRF_DIM) ? 0x80 : 0));
    int rows = 24;
    const int rowSel = DLG_ComboSelection(dialog, IDC_PRF_ROWS);
    if (rowSel >= 0) {
        const std::string text = DLG_ComboItemText(dialog, IDC_PRF_ROWS, rowSel);
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        // The whole item must be a number, and 24 is the minimum: "43" gives 43, "20" gives 24,
        // and an item with trailing text or no selection leaves the default of 24.
        if (end && *end == '\0' && !text.empty()) rows = n < 24 ? 24 : static_cast<int>(n);
    }
    c.screenRows = rows;
    c.scrollMode = DLG_IsChecked(dialog, IDC_PRF_JUMP) ? 1 : 0;
    SetBits(c.options, TNOPT_EXITONDISCONNECT, DLG_IsChecked(dialog, IDC_PRF_EXIT));
    const int top = DLG_ComboSelection(dialog, IDC_PRF_TOPLINE), bottom = DLG_ComboSelection(dialog, IDC_PRF_BOTLINE);
    if (top >= 0) c.topStatusLine = static_cast<BYTE>(top);
    if (bottom >= 0) c.botStatusLine = static_cast<BYTE>(bottom);
    if (run.japanese) {
        const int encoding = DLG_ComboSelection(dialog, IDC_PRF_ENCODING);
        if (encoding >= 0) c.hostEncoding = static_cast<BYTE>(encoding);
        c.jisSendingMode = DLG_IsChecked(dialog, IDC_PRF_KANA7) ? 0 : 1;
    }
    PORTING_RestoreSettingsSnapshot(&c);
    // Setting 69 lives beside the record, so writing the copy back cannot
    // undo it; it is written once the copy is in.
    const DWORD full8 = DLG_IsChecked(dialog, IDC_PRF_FULL8) ? 1 : 0;
    PORTING_SetSetting(TNSET_VTFULL8BIT, &full8);
    // Comes after the write above, so the saved record already holds the new row count.
    PREFEMU_ApplyRowsSetting();
}

// Lets the macro builder edit the answerback text. The result goes only into the edit field and is
// saved with the rest on OK.
void OnBuild(HWND dialog) {
    // A failed load leaves the handle null, so the next click tries again.
    if (!gKeyConfig) gKeyConfig = TN_LoadLibraryById(dialog, TVLIBID_KEYCFG);
    if (!gKeyConfig) return;
    auto build = reinterpret_cast<PFN_KC_BuildMacro>(::GetProcAddress(gKeyConfig, "KC_BuildMacro"));
    KMMAP* map = KEYBOARD_MapRecord();
    if (!build || !map) return;
    char buffer[256] = "";
    const std::string answer = DLG_GetText(dialog, IDC_PRF_ANSWERBACK, 255);
    lstrcpynA(buffer, answer.c_str(), sizeof buffer);
    // The map record carries the text to the builder for the call only.
    CHAR* const macro = map->macro;
    // These fields must be put back straight after the call, whatever it returns. The map outlives
    // this function, and its macro pointer would otherwise keep pointing at the local buffer.
    CHAR* const name = map->nameBuffer;
    const WORD macroSize = map->macroSize, nameSize = map->nameSize;
    map->macro = buffer;
    map->macroSize = sizeof buffer;
    map->nameBuffer = nullptr;
    map->nameSize = 0;
    const int changed = build(PORTING_GetInstance(), ::GetDlgItem(dialog, IDC_PRF_BUILD), map, dialog, 8, 123);
    map->macro = macro;
    map->macroSize = macroSize;
    map->nameBuffer = name;
    map->nameSize = nameSize;
    if (!changed) return;
    // Makes sure the text ends within the buffer before it is used as a string.
    buffer[255] = '\0';
    ::SetDlgItemTextA(dialog, IDC_PRF_ANSWERBACK, buffer);
}

// Works on an array of three pointers in the order backspace, keypad, cursor. The array belongs to
// PREFER_DoKeysDialog, which stays on the stack while the modal dialog runs. The flags are written
// only on OK.
INT_PTR CALLBACK KeysDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    int** flags = reinterpret_cast<int**>(::GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The value read at the top predates the store just made, so the local has to be set as
        // well.
        flags = reinterpret_cast<int**>(lParam);
        Radio(dialog, IDC_KEY_BACKSPACE, IDC_KEY_DELETE, *flags[0] != 0);
        // The keypad and cursor flags select the second button when zero, the reverse of the
        // backspace flag above.
        Radio(dialog, IDC_KEY_NUMERIC, IDC_KEY_APPKEYPAD, *flags[1] == 0);
        Radio(dialog, IDC_KEY_NORMAL, IDC_KEY_APPCURSOR, *flags[2] == 0);
        return TRUE;
    }
    if (message != WM_COMMAND || !flags) return FALSE;
    const WORD id = LOWORD(wParam);
    switch (id) {
    case IDC_KEY_BACKSPACE:
    case IDC_KEY_DELETE: Radio(dialog, IDC_KEY_BACKSPACE, IDC_KEY_DELETE, id == IDC_KEY_DELETE); return TRUE;
    case IDC_KEY_NUMERIC:
    case IDC_KEY_APPKEYPAD: Radio(dialog, IDC_KEY_NUMERIC, IDC_KEY_APPKEYPAD, id == IDC_KEY_APPKEYPAD); return TRUE;
    case IDC_KEY_NORMAL:
    case IDC_KEY_APPCURSOR: Radio(dialog, IDC_KEY_NORMAL, IDC_KEY_APPCURSOR, id == IDC_KEY_APPCURSOR); return TRUE;
    case IDOK:
        *flags[0] = DLG_IsChecked(dialog, IDC_KEY_DELETE) ? 1 : 0;
        *flags[1] = DLG_IsChecked(dialog, IDC_KEY_NUMERIC) ? 1 : 0;
        *flags[2] = DLG_IsChecked(dialog, IDC_KEY_NORMAL) ? 1 : 0;
        ::EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    case IDC_KEY_HELP: DLG_Help(dialog, 20); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

// Any result other than IDOK becomes 0, including the -1 that DialogBoxParam returns when the
// dialog cannot be created.
int PREFER_DoKeysDialog(HWND owner, int* backspace, int* keypad, int* cursor) {
    if (!backspace || !keypad || !cursor) return 0;
    int* flags[3] = {backspace, keypad, cursor};
    return ::DialogBoxParamA(DLG_Module(owner), MAKEINTRESOURCE(IDD_KEYS), owner, KeysDlgProc,
                             reinterpret_cast<LPARAM>(flags)) == IDOK
               ? IDOK
               : 0;
}

INT_PTR CALLBACK PREFER_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The pointer is stored first because setting the controls can already send WM_COMMAND
        // back to this procedure.
        Init(dialog, *reinterpret_cast<PrefRun*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    PrefRun* run = Run(dialog);
    if (!run) return FALSE;
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDC_PRF_CURSOR_BLOCK:
    case IDC_PRF_CURSOR_LINE: Radio(dialog, IDC_PRF_CURSOR_BLOCK, IDC_PRF_CURSOR_LINE, id == IDC_PRF_CURSOR_LINE); return TRUE;
    case IDC_PRF_SMOOTH:
    case IDC_PRF_JUMP: Radio(dialog, IDC_PRF_SMOOTH, IDC_PRF_JUMP, id == IDC_PRF_JUMP); return TRUE;
    case IDC_PRF_COLS80:
    case IDC_PRF_COLS132: Radio(dialog, IDC_PRF_COLS80, IDC_PRF_COLS132, id == IDC_PRF_COLS132); return TRUE;
    case IDC_PRF_KANA7:
    case IDC_PRF_KANA8: Radio(dialog, IDC_PRF_KANA7, IDC_PRF_KANA8, id == IDC_PRF_KANA8); return TRUE;
    case IDC_PRF_DIM:
    case IDC_PRF_CR_IN:
    case IDC_PRF_CR_OUT:
    case IDC_PRF_ECHO:
    case IDC_PRF_SOUND:
    case IDC_PRF_EXIT:
    case IDC_PRF_WRAP:
    case IDC_PRF_NRC:
        // The state is flipped by code, so these boxes must not be of the automatic kind, which
        // would flip twice and appear stuck.
        DLG_Check(dialog, id, !DLG_IsChecked(dialog, id));
        if (id == IDC_PRF_NRC) EnableNrcAndFull8(dialog);
        return TRUE;
    // Only read here, not flipped, so this box has to change its own state before the click
    // arrives.
    case IDC_PRF_FULL8: EnableNrcAndFull8(dialog); return TRUE;
    case IDC_PRF_EMULATION:
        if (code == CBN_SELCHANGE) {
            EnableForEmulation(dialog);
            const int e = DLG_ComboSelection(dialog, IDC_PRF_EMULATION);
            const std::string rows = DLG_ComboItemText(dialog, IDC_PRF_ROWS, DLG_ComboSelection(dialog, IDC_PRF_ROWS));
            // Moves the usual row count along with the emulation: 24 becomes 25 for the types that
            // allow the black background, and 25 becomes 24 for the others. Another choice, such
            // as 43, stays.
            if (BlackAllowed(e) && rows == "24") DLG_ComboSelectText(dialog, IDC_PRF_ROWS, "25");
            if (!BlackAllowed(e) && rows == "25") DLG_ComboSelectText(dialog, IDC_PRF_ROWS, "24");
        }
        return TRUE;
    case IDC_PRF_ENCODING:
        if (code == CBN_SELCHANGE && run->japanese) EnableKana(dialog);
        return TRUE;
    case IDC_PRF_KEYS: PREFER_DoKeysDialog(dialog, &run->backspace, &run->keypad, &run->cursor); return TRUE;
    case IDC_PRF_BUILD: OnBuild(dialog); return TRUE;
    case IDC_PRF_HELP: DLG_Help(dialog, 9); return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    case IDOK:
        Store(dialog, *run);
        ::EndDialog(dialog, IDOK);
        return TRUE;
    default: return FALSE;
    }
}

int PREFER_DoTerminalPreferences(HWND owner) {
    PrefRun run;
    // Both status line settings are read before the dialog opens, since Store overwrites them.
    // They are compared at the end to see whether the display has to change.
    const int top = static_cast<int>(PORTING_GetInt(TNSET_TOPSTATUS));
    const int bottom = static_cast<int>(PORTING_GetInt(TNSET_BOTSTATUS));
    char language[8] = "";
    PORTING_GetLanguageAbbrev(language, sizeof language);
    // Needs both a double-byte Windows and the language "JPN"; either one alone gives the ordinary
    // template.
    run.japanese = ::GetSystemMetrics(SM_DBCSENABLED) && std::strcmp(language, "JPN") == 0;
    const INT_PTR r = ::DialogBoxParamA(DLG_Module(owner), MAKEINTRESOURCE(run.japanese ? IDD_PREFERENCES_JPN : IDD_PREFERENCES),
                                        owner, PREFER_DlgProc, reinterpret_cast<LPARAM>(&run));
    if (r != IDOK) return 0;
    COLORREF foreground = 0, background = 0;
    // Taken before the terminal settings are applied, for comparison with the colours afterwards.
    TNCOLORS_GetNormalColors(&foreground, &background);
    PORTING_RestoreSettingsSnapshot(&run.copy);
    PORTING_SetSetting(TNSET_EMULATION, &run.copy.emulation);
    PREFEMU_ApplyTerminalSettings();
    // Without an emulator the owner is repainted only if a normal colour changed. With one, the
    // status lines are set again only if either choice changed.
    if (!PREFEMU_Exists()) {
        COLORREF f2 = 0, b2 = 0;
        TNCOLORS_GetNormalColors(&f2, &b2);
        if ((f2 != foreground || b2 != background) && owner) ::InvalidateRect(owner, nullptr, TRUE);
    } else if (top != run.copy.topStatusLine || bottom != run.copy.botStatusLine) {
        PREFEMU_SetStatusLineDisplay();
    }
    return 1;
}
